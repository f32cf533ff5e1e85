// The shell of one browser window: the page state, the messages of the program, the render
// loop and the frame (layouts, window buttons and edges, the content-area report, the side
// panel's edge, the split divider and ring, the ambient backdrop, long-task reports). The
// strip is strip.js, the popups popups.js, the toolbar toolbar.js, the keys keys.js and the
// tab overview overview.js; they plug into `Shell.hooks`.
(function () {
  'use strict';

  var L = window.ShellLogic;
  var icons = window.TalvoIcons;
  var root = document.documentElement;

  // Where the page does not run in the system's web view there is no glass: every Linux rule
  // keys on this class.
  var linux = !(window.chrome && window.chrome.webview);
  root.classList.toggle('on-linux', linux);

  var PANEL_GAP = 6;
  var DOUBLE_PRESS_MS = 380;
  var SLOW_TASK_MS = 250;
  var SLOW_REPORT_EVERY_MS = 3000;

  var S = {
    st: null,
    seq: null,
    askedWhole: false,
    lastInsets: '',
    sideReserve: 0,
    lastDown: 0,
    unified: false,
    winKind: 'normal',
    lastActive: null,
    panelDrag: null,
    splitDrag: null,
    ambientWant: null,
    ambientShown: null,
    ambientFrame: 0,
    lastSlow: -Infinity
  };

  function $(id) { return document.getElementById(id); }

  // Fields that are undefined are left out by JSON.stringify itself.
  function send(message) {
    try {
      window.ipc.postMessage(JSON.stringify(message));
    } catch (e) {
      console.warn('ipc: ' + e);
    }
  }

  // ---- Writing only what changed.

  function written(el) { return el.__w || (el.__w = {}); }
  function setClass(el, cls, on) {
    on = !!on;
    if (el.classList.contains(cls) !== on) el.classList.toggle(cls, on);
  }
  function setText(el, text) {
    text = String(text);
    if (written(el).text !== text) { written(el).text = text; el.textContent = text; }
  }
  function setHtml(el, html) {
    if (written(el).html !== html) { written(el).html = html; el.innerHTML = html; }
  }
  function setTitle(el, title) {
    title = title == null ? '' : String(title);
    if (el.title !== title) el.title = title;
  }
  function setStyle(el, prop, value) {
    value = value == null ? '' : String(value);
    if (written(el)['s:' + prop] !== value) {
      written(el)['s:' + prop] = value;
      if (value) el.style.setProperty(prop, value); else el.style.removeProperty(prop);
    }
  }
  function setHidden(el, hidden) {
    hidden = !!hidden;
    if (el.hidden !== hidden) el.hidden = hidden;
  }

  // ---- Messages of the program.

  var handlers = {};
  function on(type, handler) { (handlers[type] = handlers[type] || []).push(handler); }

  window.__talvoReceive = function (message) {
    if (!message || typeof message !== 'object') return;
    (handlers[message.type] || []).forEach(function (h) { h(message); });
  };

  var hooks = {
    // The toolbar's parts that render() drives, and the address bar after the strip.
    toolbar: function () {},
    omnibox: function () {},
    // Whether the tab overview is open, and its toggle.
    overviewOpen: function () { return !!(S.st && S.st.overview); },
    toggleOverview: function () {},
    // Steps that run before and after each render of a "state".
    beforeState: [],
    afterState: []
  };

  // `change` says what a delta touched (ShellLogic.applyDelta); a whole state has none, and
  // every part is drawn again from it.
  function showState(message, change) {
    S.st = message;
    hooks.beforeState.forEach(function (step) { step(message); });
    render(change);
    hooks.afterState.forEach(function (step) { step(message); });
  }

  on('state', function (message) {
    S.seq = typeof message.seq === 'number' ? message.seq : null;
    S.askedWhole = false;
    showState(message, null);
  });

  // A delta that does not follow the last message (or finds no state) cannot be applied: the
  // page asks for the whole state as a page just loaded does, once, and waits for it.
  on('stateDelta', function (delta) {
    var next = S.seq !== null && delta.base === S.seq ? L.applyDelta(S.st, delta) : null;
    if (!next) {
      if (!S.askedWhole) {
        S.askedWhole = true;
        send({ cmd: 'ready' });
      }
      return;
    }
    S.seq = delta.seq;
    showState(next.state, next.change);
  });

  // ---- Render.

  var LAYOUTS = { horizontal: 'h', vertical: 'v', unified: 'u' };
  var GLASSES = ['none', 'mica', 'acrylic', 'blur'];

  function settings() { return (S.st && S.st.settings) || {}; }
  function win() { return (S.st && S.st.window) || {}; }
  function activeTab() {
    var st = S.st;
    if (!st || !Array.isArray(st.tabs)) return null;
    for (var i = 0; i < st.tabs.length; i++) if (st.tabs[i].id === st.active) return st.tabs[i];
    return null;
  }
  function layout() {
    if (S.winKind === 'small' || S.winKind === 'peek') return 'c';
    return LAYOUTS[settings().tabLayout] || 'h';
  }

  function render(change) {
    var st = S.st;
    if (!st) return;
    Shell.strip.beforeRender();
    var set = settings();
    var w = win();
    S.winKind = w.kind === 'small' || w.kind === 'peek' ? w.kind : 'normal';
    var lay = layout();
    S.unified = lay === 'u';
    var body = document.body;
    var active = activeTab();

    ['h', 'v', 'u', 'c'].forEach(function (k) { setClass(body, 'layout-' + k, lay === k); });
    setClass(body, 'win-small', S.winKind === 'small');
    setClass(body, 'win-peek', S.winKind === 'peek');
    setClass(body, 'url-short', set.urlDisplay !== 'full');
    setClass(body, 'side-collapsed', lay === 'v' && set.sidebarCollapsed === true);
    setClass(body, 'compact', set.compact === true);
    setClass(body, 'maximized', w.maximized === true);
    setClass(body, 'fullscreen', w.fullscreen === true);
    setClass(body, 'float-chrome', w.float === true);
    renderLayoutHeight();
    setClass(body, 'no-motion', set.motion === false);
    setClass(root, 'no-motion', set.motion === false);
    GLASSES.forEach(function (g) { setClass(body, 'glass-' + g, w.glass === g); });
    setClass(body, 'incog-active', !!(active && active.incognito));

    // Qt's engine cannot switch the preferred scheme at run time: the state says which.
    var scheme = w.dark === true ? 'dark' : 'light';
    if (root.dataset.scheme !== scheme) root.dataset.scheme = scheme;

    var accent = L.hexColor(set.accent);
    setStyle(root, '--accent', accent);
    setStyle(root, '--accent-soft', accent ? L.accentSoft(accent) : null);
    var width = Number(set.sidebarWidth);
    setStyle(root, '--sidebar-w', isFinite(width) && width > 0 ? Math.round(width) + 'px' : null);

    hooks.toolbar(st);
    renderWindowButtons();
    renderCollapseButton();
    renderAmbient();
    Shell.strip.render(change);
    hooks.omnibox(st);
    renderSideRoom();
    sendInsets();
    Shell.strip.afterLayout();

    var activeId = st.active == null ? null : st.active;
    if (activeId !== S.lastActive) {
      S.lastActive = activeId;
      var el = Shell.strip.elementOf(activeId);
      if (el && el.scrollIntoView) el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }
  }

  // ---- Window buttons, drag areas, edges.

  var WINDOW_BUTTONS = [
    { act: 'minimize', title: 'Thu nhỏ', icon: 'minimize' },
    { act: 'maximize', title: 'Phóng to', icon: 'maximize' },
    { act: 'close', title: 'Đóng', icon: 'winClose' }
  ];

  function buildWindowButtons(box) {
    WINDOW_BUTTONS.forEach(function (b) {
      var el = document.createElement('button');
      el.type = 'button';
      el.className = 'wb wb-' + b.act;
      el.dataset.act = b.act;
      el.title = b.title;
      el.setAttribute('aria-label', b.title);
      el.innerHTML = icons.icon(b.icon);
      el.addEventListener('click', function () { send({ cmd: 'window', action: b.act }); });
      box.appendChild(el);
    });
  }

  function renderWindowButtons() {
    var maximized = win().maximized === true;
    ['winctl-h', 'winctl-v'].forEach(function (id) {
      var box = $(id);
      var max = box.querySelector('.wb-maximize');
      var min = box.querySelector('.wb-minimize');
      setHidden(max, S.winKind !== 'normal');
      setHidden(min, S.winKind === 'peek');
      setTitle(max, maximized ? 'Khôi phục' : 'Phóng to');
      max.setAttribute('aria-label', max.title);
      setHtml(max, icons.icon(maximized ? 'restore' : 'maximize'));
    });
  }

  function renderCollapseButton() {
    var collapsed = settings().sidebarCollapsed === true;
    var b = $('v-collapse');
    var title = collapsed ? 'Mở rộng thanh bên' : 'Thu gọn thanh bên';
    setTitle(b, title);
    b.setAttribute('aria-label', title);
  }

  function onDragPress(e) {
    if (e.button !== 0 || !e.target || !e.target.hasAttribute || !e.target.hasAttribute('data-drag')) return;
    var now = Date.now();
    if (now - S.lastDown < DOUBLE_PRESS_MS) {
      S.lastDown = 0;
      send({ cmd: 'window', action: 'maximize' });
    } else {
      S.lastDown = now;
      send({ cmd: 'window', action: 'drag' });
    }
  }

  function setUpEdges() {
    document.addEventListener('pointerdown', onDragPress);
    Array.prototype.forEach.call(document.querySelectorAll('.rz'), function (h) {
      h.addEventListener('pointerdown', function (e) {
        if (e.button !== 0) return;
        e.preventDefault();
        send({ cmd: 'window', action: 'resize', dir: h.dataset.dir });
      });
    });
  }

  // Pointer capture is a nicety: a synthetic or already-ended pointer cannot be captured.
  function capture(el, e) { try { el.setPointerCapture(e.pointerId); } catch (err) { /* not capturable */ } }
  function release(el, e) { try { el.releasePointerCapture(e.pointerId); } catch (err) { /* not captured */ } }

  // At most one call per animation frame, the last arguments winning.
  function perFrame(fn) {
    var pending = null;
    return function () {
      var args = arguments;
      if (pending) { pending.args = args; return; }
      pending = { args: args };
      requestAnimationFrame(function () {
        var p = pending;
        pending = null;
        fn.apply(null, p.args);
      });
    };
  }

  // ---- Sidebar.

  function setUpSidebar() {
    var resizer = $('side-resizer');
    var dragging = null;
    resizer.addEventListener('pointerdown', function (e) {
      if (e.button !== 0) return;
      e.preventDefault();
      capture(resizer, e);
      dragging = { width: null };
      document.body.classList.add('sidebar-resizing');
    });
    // Moves and the release are followed on the document: a captured pointer's events reach it too.
    document.addEventListener('pointermove', function (e) {
      if (!dragging) return;
      dragging.width = Math.max(200, Math.min(420, e.clientX));
      root.style.setProperty('--sidebar-w', dragging.width + 'px');
      written(root)['s:--sidebar-w'] = dragging.width + 'px';
    });
    var end = function (e) {
      if (!dragging) return;
      release(resizer, e);
      document.body.classList.remove('sidebar-resizing');
      if (dragging.width !== null) send({ cmd: 'setSetting', key: 'sidebarWidth', value: Math.round(dragging.width) });
      dragging = null;
    };
    document.addEventListener('pointerup', end);
    document.addEventListener('pointercancel', end);

    $('v-collapse').addEventListener('click', function () {
      send({ cmd: 'setSetting', key: 'sidebarCollapsed', value: !(settings().sidebarCollapsed === true) });
    });
    $('v-layout').addEventListener('click', function () { send({ cmd: 'setSetting', key: 'tabLayout', value: 'horizontal' }); });
    $('v-settings').addEventListener('click', function () { send({ cmd: 'shortcut', name: 'settings' }); });
  }

  function setUpButtons() {
    Array.prototype.forEach.call(document.querySelectorAll('[data-icon]'), function (el) {
      el.innerHTML = icons.icon(el.dataset.icon);
    });
    buildWindowButtons($('winctl-h'));
    buildWindowButtons($('winctl-v'));
    ['h-newtab', 'v-newtab'].forEach(function (id) {
      var b = $(id);
      b.addEventListener('click', function () { send({ cmd: 'newTab', incognito: false }); });
      b.addEventListener('contextmenu', function (e) {
        e.preventDefault();
        Shell.popups.openPopup('profiles', b, Shell.menus.profiles('new'), { placement: 'below' });
      });
    });
    ['h-incog', 'v-incog'].forEach(function (id) {
      $(id).addEventListener('click', function () { send({ cmd: 'newTab', incognito: true }); });
    });
    ['h-overview', 'v-overview'].forEach(function (id) {
      $(id).addEventListener('click', function () {
        Shell.strip.endHover(true);
        hooks.toggleOverview();
      });
    });
  }

  // ---- The content area.

  function sideState() { return (S.st && S.st.side) || {}; }

  function renderSideRoom() {
    var side = sideState();
    var reserve = 0;
    if (side.here === true && win().float !== true) reserve = Math.max(0, Math.round(Number(side.reserve) || 0));
    if (reserve !== S.sideReserve) {
      S.sideReserve = reserve;
      setStyle($('content'), 'margin-right', reserve > 0 ? (PANEL_GAP + reserve) + 'px' : null);
    }
  }

  // In the floating window the view is only as tall as that window shows, the toolbar most of
  // the time: the page is laid out for the whole window, so the insets and the edges come out
  // as in a view of the window's size. The view is as wide as the window, and the window's
  // shape comes from the state: the shell's zoom, which the core learns from this page's own
  // reports, may lag behind, the shape never does. Whole pixels, as a viewport's height is.
  function layoutHeight() {
    var size = S.st && win().float === true && S.st.split && S.st.split.win;
    var h = size ? Math.round(Number(size.h) * window.innerWidth / Number(size.w)) : NaN;
    return isFinite(h) && h > 0 ? h : window.innerHeight;
  }

  function renderLayoutHeight() {
    var px = win().float === true ? layoutHeight() + 'px' : null;
    setStyle(root, 'height', px);
    setStyle(root, '--layout-h', px);
  }

  function sendInsets() {
    var content = $('content');
    var rect = content.getBoundingClientRect();
    var vw = window.innerWidth, vh = layoutHeight();
    if (rect.width === 0 || rect.height === 0 || vw < 200 || vh < 100) return;
    var insets = {
      left: rect.left,
      top: rect.top,
      right: vw - rect.right - S.sideReserve,
      bottom: vh - rect.bottom,
      dpr: window.devicePixelRatio || 1,
      vw: vw
    };
    var text = JSON.stringify(insets);
    if (text !== S.lastInsets) {
      S.lastInsets = text;
      send({ cmd: 'contentInsets', left: insets.left, top: insets.top, right: insets.right, bottom: insets.bottom,
             dpr: insets.dpr, vw: insets.vw });
    }
    placePanelEdge(rect, insets);
    placeSplit();
  }

  // ---- The side panel's edge.

  function placePanelEdge(rect, insets) {
    var edge = $('panel-resizer');
    var side = sideState();
    var show = side.here === true && S.sideReserve > PANEL_GAP && rect.width > 0 && !hooks.overviewOpen();
    setHidden(edge, !show);
    if (!show) return;
    setStyle(edge, 'left', (window.innerWidth - insets.right - S.sideReserve) + 'px');
    setStyle(edge, 'top', rect.top + 'px');
    setStyle(edge, 'height', rect.height + 'px');
  }

  function setUpPanelEdge() {
    var edge = $('panel-resizer');
    var sendResize = perFrame(function (value) { send({ cmd: 'sidePanel', action: 'resize', value: value }); });
    edge.addEventListener('pointerdown', function (e) {
      if (e.button !== 0) return;
      e.preventDefault();
      capture(edge, e);
      S.panelDrag = { x: e.clientX, start: Math.max(0, (Number(sideState().reserve) || 0) - 6), moved: false, want: 0 };
    });
    document.addEventListener('pointermove', function (e) {
      var d = S.panelDrag;
      if (!d) return;
      d.want = d.start + (d.x - e.clientX);
      if (!d.moved && Math.abs(e.clientX - d.x) > 1) d.moved = true;
      if (d.moved) sendResize(Math.round(d.want));
    });
    var end = function (e) {
      var d = S.panelDrag;
      if (!d) return;
      S.panelDrag = null;
      release(edge, e);
      if (d.moved) send({ cmd: 'sidePanel', action: 'resize', value: Math.round(d.want), app: 'done' });
    };
    document.addEventListener('pointerup', end);
    document.addEventListener('pointercancel', end);
    edge.addEventListener('dblclick', function () { send({ cmd: 'sidePanel', action: 'resize', value: 380, app: 'done' }); });
  }

  // ---- Split view.

  function splitState() { return (S.st && S.st.split) || {}; }

  function rectOk(r) {
    return !!r && [r.x, r.y, r.w, r.h].every(function (v) { return typeof v === 'number' && isFinite(v); });
  }

  function place(el, r) {
    setStyle(el, 'left', Math.round(r.x) + 'px');
    setStyle(el, 'top', Math.round(r.y) + 'px');
    setStyle(el, 'width', Math.round(r.w) + 'px');
    setStyle(el, 'height', Math.round(r.h) + 'px');
  }

  function placeSplit() {
    var split = splitState();
    var shown = split.shown === true && !hooks.overviewOpen();
    setClass(document.body, 'split-on', shown);
    var float = win().float === true;
    var divider = $('split-divider');
    var ring = $('split-ring');
    var showDivider = shown && !float && rectOk(split.gap);
    setHidden(divider, !showDivider);
    if (showDivider) place(divider, split.gap);
    var pane = S.st && S.st.active === split.a ? split.left : split.right;
    var showRing = showDivider && split.preview == null && rectOk(pane);
    setHidden(ring, !showRing);
    if (showRing) place(ring, pane);
  }

  function setUpSplitDivider() {
    var divider = $('split-divider');
    var sendMove = perFrame(function (x) { send({ cmd: 'split', action: 'divider', x: x, done: false }); });
    divider.addEventListener('pointerdown', function (e) {
      if (e.button !== 0) return;
      e.preventDefault();
      capture(divider, e);
      S.splitDrag = { x: e.clientX, moved: false };
    });
    document.addEventListener('pointermove', function (e) {
      var d = S.splitDrag;
      if (!d) return;
      if (!d.moved && Math.abs(e.clientX - d.x) > 1) d.moved = true;
      d.last = e.clientX;
      if (d.moved) sendMove(e.clientX);
    });
    var end = function (e) {
      var d = S.splitDrag;
      if (!d) return;
      S.splitDrag = null;
      release(divider, e);
      if (d.moved) send({ cmd: 'split', action: 'divider', x: d.last, done: true });
    };
    document.addEventListener('pointerup', end);
    document.addEventListener('pointercancel', end);
    divider.addEventListener('dblclick', function () { send({ cmd: 'split', action: 'even' }); });
  }

  // ---- Ambient backdrop.

  function renderAmbient() {
    var set = settings();
    var page = S.st && S.st.page;
    var want = set.ambientChrome !== false && page && typeof page.ambient === 'string' &&
      /^\/thumb\/\d+\?v=\d+$/.test(page.ambient) ? page.ambient : null;
    var box = $('ambient');
    setClass(box, 'on', !!want);
    if (!want || want === S.ambientWant) return;
    S.ambientWant = want;
    var img = new Image();
    img.onload = function () {
      if (S.ambientWant !== want || S.ambientShown === want) return;
      S.ambientShown = want;
      var frames = box.querySelectorAll('.amb-f');
      S.ambientFrame = 1 - S.ambientFrame;
      var next = frames[S.ambientFrame];
      var url = 'url("' + want + '")';
      next.querySelector('.amb-top').style.backgroundImage = url;
      next.querySelector('.amb-side').style.backgroundImage = url;
      next.classList.add('shown');
      frames[1 - S.ambientFrame].classList.remove('shown');
    };
    img.src = want;
  }

  // ---- Long tasks.

  function watchLongTasks() {
    if (typeof PerformanceObserver !== 'function') return;
    try {
      new PerformanceObserver(function (list) {
        list.getEntries().forEach(function (entry) {
          if (entry.duration < SLOW_TASK_MS) return;
          var now = Date.now();
          if (now - S.lastSlow < SLOW_REPORT_EVERY_MS) return;
          S.lastSlow = now;
          send({ cmd: 'uiSlow', ms: Math.round(entry.duration) });
        });
      }).observe({ entryTypes: ['longtask'] });
    } catch (e) {
      // No long-task timing in this engine: nothing to report.
    }
  }

  // ---- Start-up.

  function start() {
    setUpButtons();
    setUpEdges();
    setUpSidebar();
    setUpPanelEdge();
    setUpSplitDivider();
    Shell.strip.setUp();
    Shell.popups.setUp();
    Shell.toolbar.setUp();
    Shell.keys.setUp();
    if (typeof ResizeObserver === 'function') new ResizeObserver(function () { if (S.st) sendInsets(); }).observe($('content'));
    window.addEventListener('resize', function () {
      if (!S.st) return;
      renderLayoutHeight();
      sendInsets();
    });
    // A page taller than its view scrolls when something below the view takes the focus or is
    // scrolled into it; the chrome must stay where the window puts it.
    window.addEventListener('scroll', function () { if (window.scrollX || window.scrollY) window.scrollTo(0, 0); });
    watchLongTasks();
    send({ cmd: 'ready' });
  }

  window.Shell = {
    S: S,
    L: L,
    $: $,
    send: send,
    on: on,
    hooks: hooks,
    render: render,
    sendInsets: sendInsets,
    layoutHeight: layoutHeight,
    settings: settings,
    win: win,
    layout: layout,
    activeTab: activeTab,
    setClass: setClass,
    setText: setText,
    setHtml: setHtml,
    setTitle: setTitle,
    setStyle: setStyle,
    setHidden: setHidden,
    capture: capture,
    release: release,
    perFrame: perFrame
  };

  // The page's scripts are deferred, fetched together: the last of them has run by the time the
  // document's content is loaded.
  if (document.readyState === 'complete') Promise.resolve().then(start);
  else document.addEventListener('DOMContentLoaded', start, { once: true });
})();
