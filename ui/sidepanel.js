// The side panel's title bar: one button per pinned app (picture, unread badge, sound mark),
// the grip that resizes the panel, and the panel's own buttons. It keeps nothing but what it
// shows: the program sends the panel's state, every click answers with a sidePanel command.
(function () {
  'use strict';

  var icons = window.TalvoIcons;
  var root = document.documentElement;
  var body = document.body;
  var appsBox = document.getElementById('apps');
  var stateBox = document.getElementById('state');
  var reloadBtn = document.getElementById('reload');
  var widthBtn = document.getElementById('width');
  var grip = document.getElementById('grip');

  // Where the page does not run in the system's web view there is no backdrop behind it.
  root.classList.toggle('on-linux', !(window.chrome && window.chrome.webview));

  var LETTER_COLOURS = ['#5291DE', '#4DA6A1', '#5BAA6F', '#D47A4F', '#D8746D', '#E3A008', '#E8668F', '#5B6675'];
  var ICON_URL = /^\/favicon\/\d+\?v=\d+$|^\/site-icon\/[A-Za-z0-9%._~-]+$/;
  var ACCENT = /^#[0-9a-fA-F]{6}$/;

  var S = {
    st: null,
    html: '',
    failed: new Set(),
    counts: Object.create(null),
    first: true,
    drag: null
  };

  function send(message) {
    try {
      window.ipc.postMessage(JSON.stringify(message));
    } catch (e) {
      console.warn('Không gửi được lệnh tới chương trình:', e);
    }
  }

  function panel(action, extra) {
    var m = { cmd: 'sidePanel', action: action };
    if (extra) Object.keys(extra).forEach(function (k) { m[k] = extra[k]; });
    send(m);
  }

  var esc = window.TalvoCommon.esc;

  function str(value) { return typeof value === 'string' ? value : ''; }
  function count(value) {
    var n = Number(value);
    return isFinite(n) && n > 0 ? Math.floor(n) : 0;
  }

  function letterColour(s) {
    var h = 0;
    for (var i = 0; i < s.length; i++) h = (Math.imul(h, 31) + s.charCodeAt(i)) >>> 0;
    return LETTER_COLOURS[h % 8];
  }

  // The first character of the text, whole even outside the basic plane.
  function firstChar(s) { return Array.from(s)[0] || ''; }

  function motionOn() {
    if (root.classList.contains('no-motion')) return false;
    return !window.TalvoCommon.reducedMotion();
  }

  function picture(app) {
    var icon = str(app.icon);
    if (icon && ICON_URL.test(icon) && !S.failed.has(icon)) {
      return '<img src="' + esc(icon) + '" alt="" draggable="false">';
    }
    var name = str(app.name).trim();
    var host = str(app.host);
    var letter = firstChar(name) || firstChar(host) || '?';
    return '<span class="letter" style="background:' + letterColour(host || str(app.name)) + '">' +
      esc(letter.toUpperCase()) + '</span>';
  }

  function badge(app) {
    var unread = count(app.unread);
    if (unread > 0) return '<span class="badge">' + (unread > 99 ? '99+' : unread) + '</span>';
    if (app.dot === true) return '<span class="badge dot"></span>';
    return '';
  }

  function tooltip(app) {
    var t = str(app.name);
    var unread = count(app.unread);
    if (unread > 0) t += ' — ' + unread + ' chưa đọc';
    if (app.loaded !== true) t += ' (chưa mở)';
    return t + '\nBấm chuột giữa để tắt ứng dụng';
  }

  function buttonClass(app) {
    return 'app' + (app.id === S.st.open ? ' on' : '') + (app.loaded === true ? ' loaded' : '');
  }

  function inner(app) {
    return picture(app) + badge(app) + (app.audible === true ? '<span class="sound">' + icons.icon('volume') + '</span>' : '');
  }

  function appList() { return Array.isArray(S.st.apps) ? S.st.apps.filter(function (a) { return a && typeof a === 'object'; }) : []; }

  function rowHtml(apps) {
    return apps.map(function (a, n) {
      return '<button type="button" class="' + buttonClass(a) + '" data-app="' + esc(str(a.id)) + '" style="--n:' + n +
        '" title="' + esc(tooltip(a)) + '">' + inner(a) + '</button>';
    }).join('');
  }

  function sameIds(apps) {
    var buttons = appsBox.children;
    if (buttons.length !== apps.length) return false;
    for (var i = 0; i < apps.length; i++) {
      if (buttons[i].dataset.app !== str(apps[i].id)) return false;
    }
    return true;
  }

  function patch(apps) {
    var buttons = appsBox.children;
    apps.forEach(function (a, i) {
      var b = buttons[i];
      var cls = buttonClass(a);
      if (b.className !== cls) b.className = cls;
      var title = tooltip(a);
      if (b.title !== title) b.title = title;
      var html = inner(a);
      if (b.dataset.inner !== html) {
        b.innerHTML = html;
        b.dataset.inner = html;
      }
    });
  }

  function guardImages() {
    appsBox.querySelectorAll('img').forEach(function (img) {
      if (img.dataset.guarded) return;
      img.dataset.guarded = '1';
      img.addEventListener('error', function () {
        S.failed.add(img.getAttribute('src'));
        S.html = '';
        build();
      }, { once: true });
    });
  }

  function popBadges(apps) {
    var motion = motionOn();
    apps.forEach(function (a) {
      var id = str(a.id);
      var now = count(a.unread);
      var before = S.counts[id] || 0;
      if (motion && now > before) {
        var b = appsBox.querySelector('.app[data-app="' + CSS.escape(id) + '"] .badge');
        if (b) b.animate([{ transform: 'scale(.4)' }, { transform: 'scale(1)' }],
          { duration: 420, easing: 'cubic-bezier(.34, 1.5, .64, 1)' });
      }
    });
    S.counts = Object.create(null);
    apps.forEach(function (a) { S.counts[str(a.id)] = count(a.unread); });
  }

  function showState() {
    var cur = null;
    appList().forEach(function (a) { if (a.id === S.st.open) cur = a; });
    var bad = !!cur && (cur.hung === true || cur.crashed === true);
    stateBox.hidden = !bad;
    if (bad) stateBox.textContent = cur.hung === true ? 'Không phản hồi' : 'Đã dừng';
    reloadBtn.classList.toggle('warn', bad);
    var spinning = !!cur && cur.loading === true && !bad;
    var want = spinning ? '<span class="spinner"></span>' : icons.icon('reload');
    if (reloadBtn.dataset.shows !== (spinning ? 'spin' : 'icon')) {
      reloadBtn.innerHTML = want;
      reloadBtn.dataset.shows = spinning ? 'spin' : 'icon';
    }
    var tip = bad ? 'Mở lại ứng dụng này' : 'Tải lại';
    reloadBtn.title = tip;
    reloadBtn.setAttribute('aria-label', tip);
    widthBtn.title = 'Đổi độ rộng bảng (đang ' + count(S.st.width) + 'px)';
  }

  function build() {
    if (!S.st) return;
    var apps = appList();
    var html = rowHtml(apps);
    if (html !== S.html) {
      if (S.html !== '' && sameIds(apps)) {
        patch(apps);
      } else {
        appsBox.innerHTML = html;
        Array.prototype.forEach.call(appsBox.children, function (b) { b.dataset.inner = b.innerHTML; });
        appsBox.classList.toggle('fresh', S.first && apps.length > 0);
        if (apps.length > 0) S.first = false;
      }
      S.html = html;
      popBadges(apps);
      guardImages();
    }
    showState();
  }

  window.__talvoReceive = function (message) {
    if (!message || message.type !== 'side') return;
    S.st = message;
    if (typeof message.accent === 'string' && ACCENT.test(message.accent)) {
      root.style.setProperty('--accent', message.accent);
    }
    root.classList.toggle('no-motion', message.motion === false);
    build();
  };

  // ---- Input.
  appsBox.addEventListener('click', function (e) {
    var b = e.target.closest('.app');
    if (b) panel('open', { app: b.dataset.app });
  });
  appsBox.addEventListener('auxclick', function (e) {
    if (e.button !== 1) return;
    var b = e.target.closest('.app');
    if (b) {
      e.preventDefault();
      panel('unload', { app: b.dataset.app });
    }
  });
  // A middle press would start the engine's autoscroll.
  appsBox.addEventListener('mousedown', function (e) { if (e.button === 1) e.preventDefault(); });

  var ACTIONS = { add: 'settings', reload: 'reload', pop: 'popOut', width: 'width', close: 'close' };
  Object.keys(ACTIONS).forEach(function (id) {
    var b = document.getElementById(id);
    b.innerHTML = icons.icon(b.dataset.icon);
    b.addEventListener('click', function () { panel(ACTIONS[id]); });
  });

  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // The title bar moves and grows with the panel while it is dragged: distances are measured
  // on the screen.
  function endDrag() {
    var d = S.drag;
    if (!d) return;
    S.drag = null;
    try { grip.releasePointerCapture(d.pointer); } catch (e) { /* already released */ }
    body.classList.remove('resizing');
    grip.removeEventListener('pointermove', onMove);
    grip.removeEventListener('pointerup', endDrag);
    grip.removeEventListener('pointercancel', endDrag);
    if (d.frame) cancelAnimationFrame(d.frame);
    if (d.moved) panel('resizeTo', { value: Math.round(d.want), app: 'done' });
  }

  function onMove(e) {
    var d = S.drag;
    if (!d) return;
    d.want = d.startWidth + (d.startX - e.screenX);
    if (Math.abs(e.screenX - d.startX) > 1) d.moved = true;
    if (d.moved && !d.frame) {
      d.frame = requestAnimationFrame(function () {
        d.frame = 0;
        if (S.drag === d) panel('resizeTo', { value: Math.round(d.want) });
      });
    }
  }

  grip.addEventListener('pointerdown', function (e) {
    if (e.button !== 0 || S.drag) return;
    e.preventDefault();
    try { grip.setPointerCapture(e.pointerId); } catch (err) { /* the pointer is gone */ }
    body.classList.add('resizing');
    S.drag = { pointer: e.pointerId, startX: e.screenX, startWidth: window.innerWidth, want: window.innerWidth,
      moved: false, frame: 0 };
    grip.addEventListener('pointermove', onMove);
    grip.addEventListener('pointerup', endDrag);
    grip.addEventListener('pointercancel', endDrag);
  });
  grip.addEventListener('dblclick', function () { panel('resizeTo', { value: 380, app: 'done' }); });

  panel('ready');
})();
