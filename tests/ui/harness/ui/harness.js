// A page that shows what the harness gives it: the time it started at, its timers, the
// messages it receives, and commands it posts.
(function () {
  'use strict';
  var send = function (m) { window.ipc.postMessage(JSON.stringify(m)); };
  window.__started = { now: Date.now(), date: new Date().getTime(), perf: performance.now(),
                       os: document.documentElement.dataset.os, report: typeof window.__talvoReport };
  window.__fired = [];
  setTimeout(function () { window.__fired.push(['t500', Date.now() - window.__started.now]); }, 500);
  setTimeout(function () { window.__fired.push(['t100', Date.now() - window.__started.now]); }, 100);
  var ticks = 0;
  var every = setInterval(function () { if (++ticks === 3) clearInterval(every); window.__fired.push(['i', ticks]); }, 200);
  requestAnimationFrame(function (t) { window.__fired.push(['frame', t >= window.__started.perf]); });
  window.__talvoReceive = function (m) {
    if (m && m.type === 'say') document.getElementById('said').textContent = m.text;
    if (m && m.type === 'throw') throw new Error('asked to');
    if (m && m.type === 'throwLater') setTimeout(function () { null.x(); }, 10);
    if (m && m.type === 'echo') send({ cmd: 'echoed', value: m.value });
  };
  document.getElementById('go').addEventListener('click', function () { send({ cmd: 'go', at: Date.now() }); });
  send({ cmd: 'ready' });
})();
