// The shared script of the program's internal pages, loaded before each page's own script:
// window.Talvo sends commands, dispatches the program's messages by type and carries the
// small helpers every page draws with.
(function () {
  'use strict';

  var handlers = {};
  var toastTimer = null;
  var TILE_COLORS = ['#3A7BD5', '#2C8F8A', '#3B9154', '#C8673A', '#C95F59', '#C98A06', '#8A5CC9', '#5B6675'];
  var PHASE_TEXT = {
    idle: 'Chưa kiểm tra cập nhật',
    checking: 'Đang kiểm tra cập nhật…',
    available: 'Có phiên bản mới',
    downloading: 'Đang tải bản cập nhật…',
    ready: 'Bản cập nhật đã sẵn sàng',
    upToDate: 'Bạn đang dùng phiên bản mới nhất',
    error: 'Không cập nhật được',
    unsupported: 'Bản này không tự cập nhật được'
  };

  function send(message) {
    try {
      window.ipc.postMessage(JSON.stringify(message));
    } catch (e) {
      console.warn('Không gửi được lệnh tới chương trình:', e);
    }
  }

  function on(type, handler) {
    (handlers[type] = handlers[type] || []).push(handler);
  }

  function setMotion(motion) {
    if (!document.documentElement) return;
    document.documentElement.classList.toggle('no-motion', motion === false);
  }

  function receive(message) {
    if (!message || typeof message !== 'object') return;
    if (message.type === 'ui' && 'motion' in message) setMotion(message.motion);
    if (message.settings && typeof message.settings === 'object' && 'motion' in message.settings) {
      setMotion(message.settings.motion);
    }
    if (message.type === 'toast' && typeof message.text === 'string') toast(message.text);
    (handlers[message.type] || []).forEach(function (h) {
      try {
        h(message);
      } catch (e) {
        console.error(e);
      }
    });
  }

  function ready(page) {
    var go = function () { send({ cmd: 'pageReady', page: page }); };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', go, { once: true });
    else go();
  }

  function applyAccent(color) {
    if (typeof color !== 'string' || !/^#[0-9a-fA-F]{6}$/.test(color)) return;
    var n = parseInt(color.slice(1), 16);
    var soft = 'rgba(' + (n >> 16) + ', ' + ((n >> 8) & 255) + ', ' + (n & 255) + ', 0.16)';
    document.documentElement.style.setProperty('--accent', color);
    document.documentElement.style.setProperty('--accent-soft', soft);
  }

  function toast(text) {
    var el = document.getElementById('talvo-toast');
    if (!el) {
      el = document.createElement('div');
      el.id = 'talvo-toast';
      el.className = 'toast';
      el.setAttribute('role', 'status');
      document.body.appendChild(el);
    }
    el.textContent = String(text);
    el.classList.add('show');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { el.classList.remove('show'); }, 2200);
  }

  function num(n) {
    var v = Number(n);
    if (!isFinite(v)) v = 0;
    return v.toLocaleString('vi-VN');
  }

  var esc = window.TalvoCommon.esc;

  function icon(name, cls) {
    return window.TalvoIcons ? window.TalvoIcons.icon(name, cls) : '';
  }

  var hostOf = window.TalvoCommon.hostOf;

  function colorFor(text) {
    var s = String(text == null ? '' : text);
    var h = 0;
    for (var i = 0; i < s.length; i++) h = (h * 31 + s.charCodeAt(i)) >>> 0;
    return TILE_COLORS[h % TILE_COLORS.length];
  }

  function tile(url, title, size) {
    var host = hostOf(url);
    var letter = (host || String(title || '') || '?').charAt(0).toUpperCase();
    var px = Number(size) > 0 ? Number(size) : 32;
    return '<span class="tile" style="width:' + px + 'px;height:' + px + 'px;line-height:' + px +
      'px;background:' + colorFor(host || title) + '">' + esc(letter) + '</span>';
  }

  function fmtTime(ms) {
    return new Date(ms).toLocaleTimeString('vi-VN', { hour: '2-digit', minute: '2-digit' });
  }

  function fmtDay(ms) {
    var d = new Date(ms);
    var today = new Date();
    var start = new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime();
    var day = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
    if (day === start) return 'Hôm nay';
    if (day === new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1).getTime()) return 'Hôm qua';
    return d.toLocaleDateString('vi-VN', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
  }

  // Puts the named icon in place of every element of the markup that asks for one with
  // data-icon, so static markup can carry icons too.
  function fillIcons(root) {
    root.querySelectorAll('[data-icon]').forEach(function (el) {
      el.outerHTML = icon(el.getAttribute('data-icon'));
    });
  }

  function dropdownOpen() {
    return !!document.querySelector('.dropdown.open, select:focus');
  }

  // The updater card: its state line, its buttons and the automatic-update switch.
  function mountUpdate(el) {
    el.innerHTML = '<div class="card update-card"><div class="row"><div class="grow">' +
      '<div class="update-title"></div><div class="update-sub muted"></div>' +
      '<div class="bar" hidden><div class="fill"></div></div></div>' +
      '<button class="btn primary update-act" type="button"></button></div>' +
      '<label class="row switch-row"><span class="grow">Tự động cập nhật</span>' +
      '<input class="switch update-auto" type="checkbox"></label></div>';
    var title = el.querySelector('.update-title');
    var sub = el.querySelector('.update-sub');
    var bar = el.querySelector('.bar');
    var fill = el.querySelector('.fill');
    var act = el.querySelector('.update-act');
    var auto = el.querySelector('.update-auto');
    var status = { phase: 'idle' };
    act.addEventListener('click', function () {
      if (status.phase === 'ready') send({ cmd: 'restart' });
      else if (status.phase === 'available' && status.manual) send({ cmd: 'updateDownloadPage' });
      else send({ cmd: 'checkUpdate' });
    });
    auto.addEventListener('change', function () {
      send({ cmd: 'setSetting', key: 'autoUpdate', value: auto.checked });
    });
    return function (s, autoUpdate) {
      status = s || { phase: 'idle' };
      title.textContent = PHASE_TEXT[status.phase] || PHASE_TEXT.idle;
      var lines = [];
      if (status.version && status.phase !== 'upToDate') lines.push('Phiên bản ' + status.version);
      if (status.message) lines.push(status.message);
      sub.textContent = lines.join(' · ');
      bar.hidden = status.phase !== 'downloading';
      var pct = status.total > 0 ? Math.min(100, Math.round(100 * status.received / status.total)) : 0;
      fill.style.width = pct + '%';
      act.hidden = status.phase === 'checking' || status.phase === 'downloading';
      act.textContent = status.phase === 'ready' ? 'Khởi động lại'
        : status.phase === 'available' ? (status.manual ? 'Tải về' : 'Cài đặt')
          : 'Kiểm tra cập nhật';
      auto.checked = autoUpdate !== false;
    };
  }

  // The product's line, from the folk verses: the about page and the new-tab footer show it.
  var TAGLINE = 'Bầu ơi thương lấy bí cùng';

  // The pages run in Qt WebEngine on this system, never in WebView2.
  var linux = !(window.chrome && window.chrome.webview);
  if (linux && document.documentElement) document.documentElement.classList.add('on-linux');

  window.__talvoReceive = receive;
  window.Talvo = Object.freeze({
    send: send,
    on: on,
    ready: ready,
    applyAccent: applyAccent,
    toast: toast,
    num: num,
    esc: esc,
    icon: icon,
    fillIcons: fillIcons,
    hostOf: hostOf,
    colorFor: colorFor,
    tile: tile,
    fmtTime: fmtTime,
    fmtDay: fmtDay,
    dropdownOpen: dropdownOpen,
    mountUpdate: mountUpdate,
    tagline: TAGLINE,
    linux: linux
  });
})();
