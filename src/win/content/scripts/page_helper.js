// Given to every page shown in a tab, in its top frame, before the page's own scripts. It
// reports what the browser needs of the page (context-menu picture, link hover, dismissals,
// scrolling, whether it reads as an article, its colour) and carries out what the browser asks
// (media commands, the time-limit veil, the extension store's add button).
(function () {
  'use strict';
  if (window.top !== window || window.__talvoHelper) return;
  window.__talvoHelper = true;

  var config = /*__TALVO_PAGE_CONFIG__*/{};

  // Taken now, before the page's own scripts run: what the page does later cannot change it.
  var post = window.__talvoSend;
  function send(message) {
    try {
      if (post) post(message);
    } catch (e) { /* nothing to report to */ }
  }

  window.__talvoSetConfig = function (next) {
    if (next && typeof next === 'object') config = next;
  };

/*__TALVO_COSMETIC__*/
/*__TALVO_ARTICLE__*/

  // ---- Context menu: dismissing it. The picture under the pointer is noted by a script of
  // the program's own world, where the page cannot plant one.
  var lastRightClick = 0;

  window.addEventListener('contextmenu', function () {
    lastRightClick = Date.now();
  }, { capture: true, passive: true });

  var dismissSent = false;
  function maybeDismiss() {
    if (!lastRightClick || dismissSent) return;
    if (Date.now() - lastRightClick <= 250) return;
    dismissSent = true;
    lastRightClick = 0;
    send({ t: 'dismiss' });
  }
  window.addEventListener('contextmenu', function () { dismissSent = false; }, true);
  window.addEventListener('pointerdown', maybeDismiss, true);
  window.addEventListener('wheel', maybeDismiss, { capture: true, passive: true });
  window.addEventListener('keydown', function (e) { if (e.key === 'Escape') maybeDismiss(); }, true);

  // ---- Link hover: a link the pointer has rested on for 650 ms.
  var lastScroll = 0;
  var hoverTimer = 0;
  var hoverLink = null;
  var reported = null;
  var scrollTimer = 0;
  window.addEventListener('scroll', function () {
    lastScroll = Date.now();
    clearTimeout(scrollTimer);
    scrollTimer = setTimeout(function () { send({ t: 'scroll' }); }, 300);
  }, { capture: true, passive: true });

  function linkOf(node) {
    while (node && node !== document) {
      if (node.tagName === 'A' && node.href && /^https?:/.test(node.href)) return node;
      node = node.parentNode;
    }
    return null;
  }

  function endHover() {
    if (reported) {
      reported = null;
      send({ t: 'linkHoverEnd' });
    }
  }

  document.addEventListener('pointerover', function (e) {
    var link = linkOf(e.target);
    if (link === hoverLink) return;
    hoverLink = link;
    clearTimeout(hoverTimer);
    if (!link) { endHover(); return; }
    if (!config.linkPreview) return;
    hoverTimer = setTimeout(function () {
      if (hoverLink !== link || document.hidden || Date.now() - lastScroll < 400) return;
      var r = link.getBoundingClientRect();
      reported = link;
      send({ t: 'linkHover', url: link.href, x: r.left, y: r.top, w: r.width, h: r.height,
             dpr: window.devicePixelRatio || 1 });
    }, 650);
  }, { capture: true, passive: true });

  // ---- Media commands of the browser's media controls.
  function largestMedia() {
    var best = null, area = -1;
    var list = document.querySelectorAll('video, audio');
    for (var i = 0; i < list.length; i++) {
      var r = list[i].getBoundingClientRect();
      var a = r.width * r.height;
      if (a > area) { area = a; best = list[i]; }
    }
    return best;
  }

  window.__talvoMedia = function (action, value) {
    var m = largestMedia();
    if (!m) return;
    var n = Number(value) || 0;
    switch (action) {
      case 'play': m.play(); break;
      case 'pause': m.pause(); break;
      case 'toggle': if (m.paused) m.play(); else m.pause(); break;
      case 'seek': m.currentTime = n; break;
      case 'seekBy': m.currentTime = Math.max(0, m.currentTime + n); break;
      case 'next':
      case 'prev':
        if ('mediaSession' in navigator && trySessionAction(action === 'next' ? 'nexttrack' : 'previoustrack')) break;
        m.currentTime = Math.max(0, m.currentTime + (action === 'next' ? 10 : -10));
        break;
    }
  };

  function trySessionAction(name) {
    var press = document.querySelector(name === 'nexttrack' ? '.ytp-next-button' : '.ytp-prev-button');
    if (press) { press.click(); return true; }
    return false;
  }

  // ---- The time-limit veil.
  var veil = null;
  var veilInfo = null;
  var watcher = null;
  function swallow(e) {
    if (veil && e.target === veil.host) return;
    e.stopImmediatePropagation();
    e.preventDefault();
  }
  var swallowed = ['keydown', 'keyup', 'keypress', 'click', 'mousedown', 'mouseup', 'pointerdown',
                   'wheel', 'touchstart', 'touchmove', 'contextmenu'];

  function pauseAll() {
    var list = document.querySelectorAll('video, audio');
    for (var i = 0; i < list.length; i++) list[i].pause();
  }

  function buildVeil(info) {
    var host = document.createElement('div');
    host.style.cssText = 'position:fixed;inset:0;z-index:2147483647;';
    var root = host.attachShadow({ mode: 'closed' });
    var dark = window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches;
    root.innerHTML =
      '<style>.v{position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;' +
      'justify-content:center;gap:12px;font:15px system-ui,sans-serif;text-align:center;padding:24px;' +
      (dark ? 'background:#161A1F;color:#EEF2F6;' : 'background:#F7F8FA;color:#111827;') + '}' +
      '.b{font-size:48px}.t{font-size:22px;font-weight:600}.n{opacity:.7;font-size:13px}' +
      'button{font:inherit;padding:8px 16px;border-radius:8px;border:1px solid #8A94A6;' +
      'background:transparent;color:inherit;cursor:pointer}</style>' +
      '<div class="v"><div class="b">⏰</div><div class="t"></div><div class="u"></div>' +
      '<button type="button"></button><div class="n"></div></div>';
    root.querySelector('.t').textContent = 'Hết thời gian cho hôm nay';
    root.querySelector('.u').textContent = 'Bạn đã dùng ' + info.host + ' ' + info.used +
      ' — hạn mức mỗi ngày bạn đặt là ' + info.limit + '.';
    var button = root.querySelector('button');
    button.textContent = 'Thêm thời gian hoặc bỏ qua hôm nay…';
    button.addEventListener('click', function (e) { e.stopPropagation(); send({ t: 'limitMenu' }); });
    root.querySelector('.n').textContent = 'Giới hạn do bạn đặt trong Talvo › Cài đặt › Giới hạn thời gian.';
    return { host: host, button: button };
  }

  function cover() {
    if (!veil) return;
    if (!veil.host.isConnected) (document.body || document.documentElement).appendChild(veil.host);
    document.documentElement.style.setProperty('overflow', 'hidden', 'important');
    pauseAll();
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen();
  }

  window.__talvoLimit = function (info) {
    if (info && info.over) {
      if (!veil) {
        veil = buildVeil(info);
        veilInfo = info;
        for (var i = 0; i < swallowed.length; i++) window.addEventListener(swallowed[i], swallow, true);
        document.addEventListener('play', pauseAll, true);
        watcher = new MutationObserver(cover);
        watcher.observe(document.documentElement, { childList: true, subtree: true });
      }
      cover();
      return;
    }
    if (!veil) return;
    if (watcher) watcher.disconnect();
    for (var j = 0; j < swallowed.length; j++) window.removeEventListener(swallowed[j], swallow, true);
    document.removeEventListener('play', pauseAll, true);
    veil.host.remove();
    veil = null;
    veilInfo = null;
    document.documentElement.style.removeProperty('overflow');
  };
  // ---- Whether the page reads as an article: judged a few times while it settles, again
  // after the address changes. The browser starts each page at "no".
  var readerSent = false;
  var readerTimers = [];
  function judgeReader() {
    var verdict = !!findArticle();
    if (verdict === readerSent) return;
    readerSent = verdict;
    send({ t: 'reader', available: verdict });
  }
  function judgeSoon() {
    for (var i = 0; i < readerTimers.length; i++) clearTimeout(readerTimers[i]);
    readerTimers = [600, 2000, 5000].map(function (ms) { return setTimeout(judgeReader, ms); });
  }

  // ---- The page's colour, for the tab: its theme-color, else its background.
  var themeSent = null;
  var paint = null;
  // "#rrggbb", or '' for what is no colour or mostly transparent.
  function hexColour(text) {
    if (!text) return '';
    if (!paint) paint = document.createElement('canvas').getContext('2d');
    if (!paint) return '';
    paint.fillStyle = '#000000';
    paint.fillStyle = text;
    var first = String(paint.fillStyle);
    paint.fillStyle = '#ffffff';
    paint.fillStyle = text;
    if (String(paint.fillStyle) !== first) return '';  // refused: each start value stayed
    if (/^#[0-9a-f]{6}$/.test(first)) return first;
    var m = /^rgba\((\d+), (\d+), (\d+), ([\d.]+)\)$/.exec(first);
    if (!m || Number(m[4]) < 0.5) return '';
    return '#' + [m[1], m[2], m[3]].map(function (n) { return ('0' + Number(n).toString(16)).slice(-2); }).join('');
  }
  function pageColour() {
    var metas = document.querySelectorAll('meta[name="theme-color" i]');
    for (var i = 0; i < metas.length; i++) {
      var media = metas[i].getAttribute('media');
      if (media && !(window.matchMedia && window.matchMedia(media).matches)) continue;
      var c = hexColour(metas[i].getAttribute('content') || '');
      if (c) return c;
    }
    var found = document.body ? hexColour(getComputedStyle(document.body).backgroundColor) : '';
    return found || hexColour(getComputedStyle(document.documentElement).backgroundColor);
  }
  function checkTheme() {
    var c = pageColour();
    if (c === themeSent) return;
    themeSent = c;
    send({ t: 'theme', color: c });
  }

  // ---- The extension store's page of one extension: an add button of the browser's own.
  var STORE_ID = /^[a-p]{32}$/;
  var storeButton = null;
  function storeExtension() {
    if (location.protocol !== 'https:') return null;
    var parts = location.pathname.split('/').slice(1);
    var first;
    if (location.host === 'chromewebstore.google.com' && parts[0] === 'detail') first = 1;
    else if (location.host === 'chrome.google.com' && parts[0] === 'webstore' && parts[1] === 'detail') first = 2;
    else return null;
    for (var i = first; i < parts.length; i++) if (STORE_ID.test(parts[i])) return parts[i];
    return null;
  }
  var STORE_WORDS = { add: 'Thêm vào Talvo', busy: 'Đang thêm…', installed: 'Đã thêm vào Talvo' };
  function buildStoreButton() {
    var host = document.createElement('div');
    host.style.cssText = 'all:initial;position:fixed;right:24px;bottom:24px;z-index:2147483646;';
    var root = host.attachShadow({ mode: 'closed' });
    root.innerHTML =
      '<style>button{font:600 14px system-ui,"Segoe UI",sans-serif;padding:10px 18px;border-radius:999px;' +
      'border:0;background:#0b57d0;color:#fff;cursor:pointer;box-shadow:0 6px 20px rgba(0,0,0,.25)}' +
      'button:hover{background:#0a4cb8}button:disabled{background:#5f6b7a;cursor:default}' +
      'button:focus-visible{outline:2px solid #fff;outline-offset:2px}</style><button type="button"></button>';
    var b = root.querySelector('button');
    b.addEventListener('click', function (e) {
      e.stopPropagation();
      send({ t: 'extStorePrompt' });
    });
    return { host: host, button: b };
  }
  function showStoreButton() {
    var id = storeExtension();
    if (!id) {
      if (storeButton) storeButton.host.remove();
      storeButton = null;
      return;
    }
    if (!storeButton) {
      storeButton = buildStoreButton();
      window.__talvoStore('add');
    }
    if (!storeButton.host.isConnected) document.documentElement.appendChild(storeButton.host);
  }
  window.__talvoStore = function (word) {
    if (!storeButton || !STORE_WORDS[word]) return;
    storeButton.button.textContent = STORE_WORDS[word];
    storeButton.button.disabled = word !== 'add';
  };

  var lastAddress = location.href;
  function everySecond() {
    if (location.href !== lastAddress) {
      lastAddress = location.href;
      judgeSoon();
      showStoreButton();
    }
    checkTheme();
  }
  function whenReady() {
    judgeSoon();
    checkTheme();
    showStoreButton();
    setInterval(everySecond, 1000);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', whenReady, { once: true });
  else whenReady();
})();
