// The element zapper, run in a page when the user asks for it: the element under the pointer
// is outlined, a click hides it and the browser keeps its selector for the site. While it is
// on, clicks belong to the zapper, not to the page.
(function () {
  'use strict';
  if (window.__talvoZapper) return;

  function send(message) {
    try {
      if (window.__talvoSend) window.__talvoSend(message);
    } catch (e) { /* nothing to report to */ }
  }

  var SANE_ID = /^[A-Za-z][A-Za-z0-9_-]{0,63}$/;
  var SANE_CLASS = /^[A-Za-z_-][A-Za-z0-9_-]{0,39}$/;
  var MAX_DEPTH = 12;
  var SWALLOWED = ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'dblclick', 'auxclick'];

  var on = null;  // {host, box, undo}
  var hovered = null;
  var hidden = [];  // {el, display, priority, selector}, the last hiding last

  // Ids that look made up by a build tool or a counter are not kept: they change between visits.
  function saneId(el) {
    var id = el.id;
    if (!id || !SANE_ID.test(id) || /\d{4}/.test(id)) return null;
    try {
      return document.querySelectorAll('#' + CSS.escape(id)).length === 1 ? '#' + CSS.escape(id) : null;
    } catch (e) {
      return null;
    }
  }

  function step(el) {
    var part = el.tagName.toLowerCase();
    var classes = [];
    for (var i = 0; i < el.classList.length && classes.length < 2; i++) {
      var c = el.classList[i];
      if (SANE_CLASS.test(c) && !/\d{3}/.test(c)) classes.push('.' + CSS.escape(c));
    }
    part += classes.join('');
    var parent = el.parentElement;
    if (parent) {
      var same = 0, index = 0;
      for (var s = parent.firstElementChild; s; s = s.nextElementSibling) {
        if (s.tagName === el.tagName) {
          same++;
          if (s === el) index = same;
        }
      }
      if (same > 1) part += ':nth-of-type(' + index + ')';
    }
    return part;
  }

  function matchesOnly(selector, el) {
    try {
      var all = document.querySelectorAll(selector);
      return all.length === 1 && all[0] === el;
    } catch (e) {
      return false;
    }
  }

  // The shortest path up from the element that names it alone: an id where one is unique
  // and sane, else tags with their classes and places among their siblings.
  function selectorFor(el) {
    var id = saneId(el);
    if (id) return id;
    var parts = [];
    for (var n = el, depth = 0; n && n !== document.documentElement && depth < MAX_DEPTH; n = n.parentElement, depth++) {
      var anchor = n !== el ? saneId(n) : null;
      if (anchor) {
        parts.unshift(anchor);
        break;
      }
      parts.unshift(n === document.body ? 'body' : step(n));
      if (matchesOnly(parts.join(' > '), el)) return parts.join(' > ');
      if (n === document.body) break;
    }
    var selector = parts.join(' > ');
    return matchesOnly(selector, el) ? selector : null;
  }

  // ---- The bar and the outline, in a layer of their own that the pointer passes through.
  var STYLE =
    ':host{all:initial}' +
    '.box{position:fixed;pointer-events:none;box-sizing:border-box;border:2px solid #e5484d;' +
    'background:rgba(229,72,77,.14);border-radius:3px;display:none}' +
    '.bar{position:fixed;left:0;right:0;margin:0 auto;width:max-content;bottom:24px;pointer-events:auto;display:flex;' +
    'align-items:center;gap:10px;padding:8px 8px 8px 16px;border-radius:12px;background:rgba(24,26,31,.94);' +
    'color:#f1f3f5;font:13px system-ui,"Segoe UI",sans-serif;box-shadow:0 8px 28px rgba(0,0,0,.35);' +
    'border:1px solid rgba(255,255,255,.12);max-width:calc(100vw - 32px);box-sizing:border-box}' +
    '.text{line-height:1.35}.text b{font-weight:600}' +
    'button{font:inherit;color:inherit;background:rgba(255,255,255,.1);border:0;border-radius:8px;' +
    'padding:6px 12px;cursor:pointer;white-space:nowrap}' +
    'button:hover{background:rgba(255,255,255,.18)}button:disabled{opacity:.4;cursor:default}' +
    'button.done{background:#e5484d;color:#fff}button.done:hover{background:#d13d42}' +
    'button:focus-visible{outline:2px solid #fff;outline-offset:1px}';

  function build() {
    var host = document.createElement('div');
    host.style.cssText = 'all:initial;position:fixed;inset:0;z-index:2147483647;pointer-events:none;';
    var shadow = host.attachShadow({ mode: 'closed' });
    var style = document.createElement('style');
    style.textContent = STYLE;
    var box = document.createElement('div');
    box.className = 'box';
    var bar = document.createElement('div');
    bar.className = 'bar';
    bar.setAttribute('role', 'toolbar');
    var text = document.createElement('div');
    text.className = 'text';
    var lead = document.createElement('b');
    lead.textContent = 'Bấm vào phần tử muốn ẩn.';
    text.appendChild(lead);
    text.appendChild(document.createTextNode(' Ctrl+Z để hoàn tác, Esc khi xong.'));
    var undo = document.createElement('button');
    undo.type = 'button';
    undo.textContent = 'Hoàn tác';
    undo.addEventListener('click', undoLast);
    var done = document.createElement('button');
    done.type = 'button';
    done.className = 'done';
    done.textContent = 'Xong';
    done.addEventListener('click', stop);
    // The bar's own presses stay with it.
    SWALLOWED.forEach(function (type) { bar.addEventListener(type, function (e) { e.stopPropagation(); }); });
    bar.appendChild(text);
    bar.appendChild(undo);
    bar.appendChild(done);
    shadow.appendChild(style);
    shadow.appendChild(box);
    shadow.appendChild(bar);
    return { host: host, box: box, undo: undo };
  }

  function target(e) {
    var el = e.target;
    if (!on || !el || el === on.host || el.nodeType !== 1) return null;
    if (el === document.documentElement || el === document.body) return null;
    return el;
  }

  function outline(el) {
    hovered = el;
    if (!on) return;
    if (!el) {
      on.box.style.display = 'none';
      return;
    }
    var r = el.getBoundingClientRect();
    var s = on.box.style;
    s.display = 'block';
    s.left = r.left + 'px';
    s.top = r.top + 'px';
    s.width = r.width + 'px';
    s.height = r.height + 'px';
  }

  function onMove(e) { outline(target(e)); }
  function onScroll() { if (hovered) outline(hovered); }

  function onPress(e) {
    if (!on || e.target === on.host) return;  // the bar's own buttons
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.type !== 'click' || e.button !== 0) return;
    var el = target(e);
    if (!el) return;
    var selector = selectorFor(el);
    if (!selector) return;
    hidden.push({ el: el, display: el.style.getPropertyValue('display'),
                  priority: el.style.getPropertyPriority('display'), selector: selector });
    el.style.setProperty('display', 'none', 'important');
    on.undo.disabled = false;
    outline(null);
    send({ t: 'zap', selector: selector });
  }

  function onKey(e) {
    if (!on || e.type !== 'keydown') return;
    var undoKey = (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && (e.key === 'z' || e.key === 'Z');
    if (e.key !== 'Escape' && !undoKey) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (undoKey) undoLast();
    else stop();
  }

  function undoLast() {
    var last = hidden.pop();
    if (!last) return;
    if (last.display) last.el.style.setProperty('display', last.display, last.priority);
    else last.el.style.removeProperty('display');
    if (on) on.undo.disabled = hidden.length === 0;
    send({ t: 'zapUndo', selector: last.selector });
  }

  function start() {
    if (on) return;
    on = build();
    on.undo.disabled = true;
    hidden = [];
    document.documentElement.appendChild(on.host);
    window.addEventListener('mousemove', onMove, true);
    window.addEventListener('scroll', onScroll, { capture: true, passive: true });
    for (var i = 0; i < SWALLOWED.length; i++) window.addEventListener(SWALLOWED[i], onPress, true);
    window.addEventListener('keydown', onKey, true);
  }

  function stop() {
    if (!on) return;
    window.removeEventListener('mousemove', onMove, true);
    window.removeEventListener('scroll', onScroll, { capture: true, passive: true });
    for (var i = 0; i < SWALLOWED.length; i++) window.removeEventListener(SWALLOWED[i], onPress, true);
    window.removeEventListener('keydown', onKey, true);
    on.host.remove();
    on = null;
    hovered = null;
    hidden = [];
    send({ t: 'zapDone' });
  }

  window.__talvoZapper = { start: start, stop: stop };
})();
