// The popup layer's page: one window per browser window in which the program shows every menu,
// panel, bubble, tab preview and suggestion list. The program asks for a kind with its data,
// the page draws it, reports the size it needs, and eases the panel in once the window has been
// placed. Every answer carries the sequence number of the popup it is for, and every call for
// an older popup is ignored, so a late message never reaches the popup now shown.
(function () {
  'use strict';

  var F = window.PopupFormat;
  var KINDS = window.PopupKinds || {};
  var NP = window.TalvoNP;
  var root = document.documentElement;

  // Where the page does not run in the system's web view there is no glass behind the window:
  // the Linux look keys on this class.
  root.classList.toggle('on-linux', !(window.chrome && window.chrome.webview));

  var WIDTHS = {
    menu: 316, context: 284, preview: 316, link: 320, boost: 340, site: 340, media: 400, mediadl: 360,
    restore: 356, update: 356, space: 280, group: 270, profiles: 290, shield: 316, popups: 340,
    downloads: 380, bookmarks: 300, extensions: 300, extInstall: 340, hung: 372, limit: 340
  };
  var OTHER_WIDTH = 280;
  var REVEAL_FALLBACK_MS = 450;
  var ENTER_MS = 560;
  var SWAP_MS = 380;
  var MEDIA_TICK_MS = 500;

  var SEQ = 0;
  var KIND = null;
  var DATA = null;
  var SEL = -1;
  var folders = [];
  var RENDERED = -1;
  var PLACED = -1;
  var LAST_HTML = '';
  var LAST_SIZE = '';
  var MODE = 'enter';
  var timer = 0;
  var revealTimer = 0;
  var mediaTimer = 0;
  var noted = [];
  var box = null;

  function el() { return box || (box = document.getElementById('root')); }

  function post(message) {
    try {
      window.ipc.postMessage(JSON.stringify(message));
    } catch (e) {
      console.warn('ipc: ' + e);
    }
  }

  function motionOn() {
    if (root.dataset.motion === 'off') return false;
    return !window.TalvoCommon.reducedMotion();
  }

  function widthOf(kind, data) {
    if (kind === 'suggest') {
      var w = data && Number(data.width);
      return w > 0 && isFinite(w) ? Math.max(360, Math.round(w)) : 480;
    }
    return WIDTHS[kind] || OTHER_WIDTH;
  }

  function stopTimer() {
    clearTimeout(timer);
    timer = 0;
  }

  function later(ms, fn) {
    stopTimer();
    timer = setTimeout(function () { timer = 0; fn(); }, ms);
  }

  // ---- What the kinds use.

  function run(action, keepOpen) {
    post({ cmd: 'popupAction', action: action, keepOpen: keepOpen === true });
  }

  function runAttr(text) {
    var v = F.readAct(text);
    if (v) run(v.a, v.k);
  }

  var ctx = {
    run: run,
    close: function () { post({ cmd: 'popupClose' }); },
    data: function () { return DATA || {}; },
    kind: function () { return KIND; },
    folders: function () { return folders; },
    redraw: function () { draw(); }
  };

  // ---- Drawing.

  function rows() {
    return Array.prototype.filter.call(el().querySelectorAll('.mi'), function (r) {
      return !r.classList.contains('disabled');
    });
  }

  function mark() {
    var list = el().querySelectorAll('.mi');
    var enabled = rows();
    for (var i = 0; i < list.length; i++) list[i].classList.toggle('sel', SEL >= 0 && list[i] === enabled[SEL]);
    if (SEL >= 0 && enabled[SEL] && enabled[SEL].scrollIntoView) enabled[SEL].scrollIntoView({ block: 'nearest' });
  }

  function fragment(html) {
    var t = document.createElement('template');
    t.innerHTML = html;
    return Array.prototype.slice.call(t.content.childNodes);
  }

  function markupOf(node) { return node.nodeType === 1 ? node.outerHTML : node.textContent; }

  // A field the user is in stays the same element, with its text, selection and binding, even
  // when the rest of its part is drawn again.
  function keepFields(oldNode, newNode) {
    if (oldNode.nodeType !== 1 || newNode.nodeType !== 1) return;
    var fields = oldNode.querySelectorAll('[data-field]');
    for (var i = 0; i < fields.length; i++) {
      var old = fields[i];
      var fresh = newNode.querySelector('[data-field="' + old.dataset.field + '"]');
      if (fresh && old.__bound) fresh.parentNode.replaceChild(old, fresh);
    }
  }

  function patch(html) {
    var b = el();
    var next = fragment(html);
    var nextMarkup = next.map(markupOf);
    var focused = document.activeElement;
    var selStart = focused && 'selectionStart' in focused ? focused.selectionStart : null;
    var selEnd = focused && 'selectionEnd' in focused ? focused.selectionEnd : null;
    var current = Array.prototype.slice.call(b.childNodes);
    for (var i = 0; i < next.length; i++) {
      var old = current[i];
      if (old && noted[i] === nextMarkup[i]) continue;
      if (old) {
        keepFields(old, next[i]);
        b.replaceChild(next[i], old);
      } else {
        b.appendChild(next[i]);
      }
    }
    for (var j = next.length; j < current.length; j++) b.removeChild(current[j]);
    noted = nextMarkup;
    if (focused && focused !== document.activeElement && focused.isConnected) {
      focused.focus();
      if (selStart != null && focused.setSelectionRange) {
        try { focused.setSelectionRange(selStart, selEnd); } catch (e) { /* not a text field */ }
      }
    }
  }

  function draw() {
    var b = el();
    var kind = KIND ? KINDS[KIND] : null;
    if (!kind) {
      stopTimer();
      b.innerHTML = '';
      b.className = '';
      LAST_HTML = '';
      noted = [];
      return;
    }
    var data = DATA || {};
    var html = kind.render(data, ctx);
    var width = widthOf(KIND, data) + 'px';

    if (RENDERED !== SEQ) {
      RENDERED = SEQ;
      stopTimer();
      if (MODE === 'swap') {
        b.className = 'pop pop-' + KIND + ' placed' + (motionOn() ? ' swap' : '');
        if (motionOn()) later(SWAP_MS, function () { b.classList.remove('swap'); });
      } else {
        b.className = 'pop pop-' + KIND + ' pre';
      }
      b.style.width = width;
      b.innerHTML = html;
      noted = Array.prototype.map.call(b.childNodes, markupOf);
      SEL = -1;
      LAST_SIZE = '';
      var seq = SEQ;
      clearTimeout(revealTimer);
      revealTimer = setTimeout(function () { if (seq === SEQ) reveal(); }, REVEAL_FALLBACK_MS);
    } else {
      if (html === LAST_HTML && b.style.width === width) return;
      b.style.width = width;
      patch(html);
      if (SEL >= rows().length) SEL = -1;
      mark();
    }
    LAST_HTML = html;
    if (kind.bind) kind.bind(b, ctx);
    measure();
    guardImages(b);
    clearInterval(mediaTimer);
    mediaTimer = 0;
    if (KIND === 'media' && NP) mediaTimer = setInterval(function () { if (KIND === 'media') NP.tick(b); }, MEDIA_TICK_MS);
  }

  // Images the data names may be gone: each kind says what stands in for one that fails.
  function guardImages(b) {
    if (KIND === 'media') {
      if (NP) NP.guardImages(b);
      return;
    }
    var kind = KINDS[KIND];
    if (!kind || !kind.onImageError) return;
    var imgs = b.querySelectorAll('img');
    for (var i = 0; i < imgs.length; i++) {
      var img = imgs[i];
      if (img.__guarded) continue;
      img.__guarded = true;
      var fail = kind.onImageError.bind(null, img);
      if (img.complete && img.naturalWidth === 0 && img.getAttribute('src')) fail();
      else img.addEventListener('error', fail, { once: true });
    }
  }

  function measure() {
    var b = el();
    var placed = b.classList.contains('placed');
    if (placed) b.classList.remove('placed');
    var r = b.getBoundingClientRect();
    if (placed) b.classList.add('placed');
    var size = Math.ceil(r.width) + 'x' + Math.ceil(r.height);
    if (PLACED === SEQ && size === LAST_SIZE) return;
    LAST_SIZE = size;
    post({ cmd: 'popupSize', seq: SEQ, width: Math.ceil(r.width), height: Math.ceil(r.height),
           dpr: window.devicePixelRatio || 1 });
  }

  function reveal() {
    var b = el();
    if (!b.classList.contains('pre')) return;
    b.classList.remove('pre');
    if (KIND === 'suggest' || !motionOn()) return;
    b.classList.add('enter');
    later(ENTER_MS, function () { b.classList.remove('enter'); });
  }

  // ---- Keys.

  function key(name) {
    if (!KIND) return false;
    if (name === 'Escape') {
      post({ cmd: 'popupClose' });
      return true;
    }
    var enabled = rows();
    var n = enabled.length;
    if (!n) return false;
    if (name === 'ArrowDown') {
      SEL = (SEL + 1) % n;
      mark();
      return true;
    }
    if (name === 'ArrowUp') {
      SEL = SEL <= 0 ? n - 1 : SEL - 1;
      mark();
      return true;
    }
    if (name === 'Enter') {
      if (SEL < 0 || !enabled[SEL]) return false;
      activate(enabled[SEL], {});
      return true;
    }
    return false;
  }

  function inField(t) {
    return !!t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT' || t.isContentEditable);
  }

  document.addEventListener('keydown', function (e) {
    if (inField(e.target) && e.key !== 'Escape') return;
    if (key(e.key)) e.preventDefault();
  });

  // ---- The pointer.

  function activate(target, e) {
    var kind = KINDS[KIND];
    if (kind && kind.click && kind.click(target, e, ctx)) return;
    var a = target.closest('[data-act]');
    if (a && el().contains(a)) runAttr(a.getAttribute('data-act'));
  }

  document.addEventListener('mousedown', function (e) {
    var d = e.target.closest && e.target.closest('[data-down]');
    if (!d || !el().contains(d)) return;
    e.preventDefault();
    runAttr(d.getAttribute('data-down'));
  });

  document.addEventListener('click', function (e) {
    if (!KIND || !e.target.closest) return;
    var bar = e.target.closest('.np-bar');
    if (bar && NP) {
      var at = NP.seekAt(bar, e);
      if (at) run({ cmd: 'media', action: 'seek', id: at.id, value: at.value }, true);
      return;
    }
    activate(e.target, e);
  });

  document.addEventListener('mouseover', function (e) {
    var r = e.target.closest && e.target.closest('.mi');
    if (!r) return;
    var list = el().querySelectorAll('.mi.sel');
    for (var i = 0; i < list.length; i++) if (list[i] !== r) list[i].classList.remove('sel');
  });

  // The shell keeps a preview open while the pointer is on it.
  function hover(inside) {
    if (KIND === 'preview') post({ cmd: 'toShell', payload: { t: 'hover', inside: inside } });
  }
  root.addEventListener('mouseenter', function () { hover(true); });
  root.addEventListener('mouseleave', function () { hover(false); });

  // ---- The program's calls.

  window.__popupRender = function (seq, kind, data) {
    var b = el();
    var showing = PLACED === SEQ && !b.classList.contains('pre') && !b.classList.contains('leave');
    MODE = kind === 'preview' && KIND === 'preview' && showing ? 'swap' : 'enter';
    SEQ = seq;
    KIND = typeof kind === 'string' ? kind : null;
    DATA = data && typeof data === 'object' ? data : null;
    folders = [];
    draw();
  };

  window.__popupUpdate = function (seq, data) {
    if (seq !== SEQ) return;
    DATA = data && typeof data === 'object' ? data : null;
    draw();
  };

  window.__popupPlaced = function (seq) {
    if (seq !== SEQ) return;
    PLACED = seq;
    el().classList.add('placed');
    reveal();
  };

  window.__popupKey = function (name) { key(String(name)); };

  window.__popupLeave = function () {
    if (!KIND) return;
    stopTimer();
    var b = el();
    b.classList.remove('enter', 'swap', 'pre');
    b.classList.add('leave');
  };

  window.__popupClear = function () {
    KIND = null;
    DATA = null;
    RENDERED = -1;
    PLACED = -1;
    LAST_HTML = '';
    noted = [];
    stopTimer();
    clearTimeout(revealTimer);
    clearInterval(mediaTimer);
    mediaTimer = 0;
    var b = el();
    b.innerHTML = '';
    b.className = '';
    b.removeAttribute('style');
  };

  window.__talvoReceive = function () {};

  post({ cmd: 'popupReady' });
})();
