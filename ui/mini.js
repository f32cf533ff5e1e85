// The floating mini player: one player card for the source the program names first (or the
// one picked with the dots), a close button, and the window dragged from anywhere else. The
// page keeps nothing but what it shows; every change arrives as the program's media state.
(function () {
  'use strict';

  var NP = window.TalvoNP;
  var icons = window.TalvoIcons;
  var root = document.documentElement;
  var cardBox = document.getElementById('card');
  var dotsBox = document.getElementById('dots');
  var closeBtn = document.getElementById('close');

  // Where the page does not run in the system's web view there is no glass behind the window.
  root.classList.toggle('on-linux', !(window.chrome && window.chrome.webview));

  var S = {
    sources: [],
    picked: null,
    cardHtml: null,
    dotsHtml: null,
    track: undefined,
    ready: false
  };

  function send(message) {
    try {
      window.ipc.postMessage(JSON.stringify(message));
    } catch (e) {
      console.warn('Không gửi được lệnh tới chương trình:', e);
    }
  }

  // The attribute a card's control carries: the command it sends when clicked.
  function attr(command) { return 'data-cmd="' + NP.esc(JSON.stringify(command)) + '"'; }

  function shown() {
    if (S.picked !== null) {
      for (var i = 0; i < S.sources.length; i++) {
        if (S.sources[i].id === S.picked) return S.sources[i];
      }
    }
    return S.sources[0] || null;
  }

  function emptyHtml() {
    return '<div class="mini-empty"><div class="np-pic mini-empty-pic">' + icons.icon('music', 'np-ph') + '</div>' +
      '<div class="np-body"><div class="np-title">Chưa có gì đang phát</div>' +
      '<div class="np-sub mini-hint">Mở nhạc hoặc video trong Talvo, nút điều khiển sẽ hiện ở đây.</div></div></div>';
  }

  function renderDots(source) {
    var html = '';
    if (S.sources.length > 1) {
      S.sources.forEach(function (s, i) {
        var on = source && s.id === source.id;
        var title = (typeof s.title === 'string' && s.title) || (typeof s.name === 'string' ? s.name : '');
        html += '<button type="button" class="dot' + (on ? ' on' : '') + '" data-pick="' + i + '" title="' +
          NP.esc(title) + '" aria-label="' + NP.esc(title) + '"></button>';
      });
    }
    if (html === S.dotsHtml) return;
    S.dotsHtml = html;
    dotsBox.innerHTML = html;
  }

  function render() {
    var source = shown();
    var html = source ? NP.card(source, attr, { cls: 'mini-card' }) : emptyHtml();
    if (html !== S.cardHtml) {
      S.cardHtml = html;
      cardBox.innerHTML = html;
      NP.guardImages(cardBox);
      var track = source ? [source.id, source.title, source.artist].join('|') : '';
      if (S.track !== undefined && track !== S.track && source && cardBox.firstElementChild) {
        cardBox.firstElementChild.classList.add('np-next');
      }
      S.track = track;
    }
    renderDots(source);
  }

  function receive(message) {
    if (!message || typeof message !== 'object' || message.type !== 'media') return;
    S.sources = Array.isArray(message.sources) ? message.sources.filter(function (s) {
      return s && typeof s === 'object';
    }) : [];
    if (typeof message.accent === 'string' && /^#[0-9a-fA-F]{6}$/.test(message.accent)) {
      root.style.setProperty('--accent', message.accent);
    }
    root.classList.toggle('no-motion', message.motion === false);
    render();
  }

  window.__talvoReceive = receive;

  closeBtn.innerHTML = icons.icon('close');
  closeBtn.addEventListener('click', function () { send({ cmd: 'miniPlayer', action: 'close' }); });

  dotsBox.addEventListener('click', function (e) {
    var dot = e.target.closest('[data-pick]');
    if (!dot) return;
    var s = S.sources[Number(dot.getAttribute('data-pick'))];
    if (!s) return;
    S.picked = s.id;
    render();
  });

  cardBox.addEventListener('click', function (e) {
    var bar = e.target.closest('.np-bar');
    if (bar) {
      var at = NP.seekAt(bar, e);
      if (at) send({ cmd: 'media', action: 'seek', id: at.id, value: at.value });
      return;
    }
    var el = e.target.closest('[data-cmd]');
    if (!el) return;
    var command;
    try {
      command = JSON.parse(el.getAttribute('data-cmd'));
    } catch (err) {
      return;
    }
    send(command);
  });

  // A primary press anywhere but on a control, the bar or the picture moves the window.
  document.addEventListener('pointerdown', function (e) {
    if (e.button !== 0) return;
    if (e.target.closest && e.target.closest('button, .np-bar, .np-pic:not(.mini-empty-pic)')) return;
    send({ cmd: 'miniPlayer', action: 'drag' });
  });

  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  setInterval(function () { NP.tick(cardBox); }, 500);

  render();
  if (!S.ready) {
    S.ready = true;
    send({ cmd: 'miniPlayer', action: 'ready' });
  }
})();
