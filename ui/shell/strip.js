// The tab strip: the horizontal strip (also the unified layout's row) and the sidebar's
// vertical list. Items come fresh from each state (logic.js); elements are kept by item key and
// only what changed is written. Pressing, clicking, dragging and hovering send commands.
(function () {
  'use strict';

  var Shell = window.Shell;
  var S = Shell.S;
  var L = Shell.L;
  var icons = window.TalvoIcons;
  var $ = Shell.$;
  var send = Shell.send;

  var DRAG_START = 6;
  var PULL_OUT = 40;
  var HOVER_MS = 480;
  var LEAVE_MS = 220;
  var POPUP_LEAVE_MS = 200;
  var CLICK_AFTER_DRAG_MS = 300;
  var GROUP_CLICK_MS = 200;
  var NARROW = 78;
  var NARROW_AGAIN_MS = 360;
  var LOGO_CACHE = 400;
  // From this many tabs in a container only those near the view are in the document.
  var WINDOW_FROM = 120;
  // A tab's length plus the gap along each strip, and the gap, until the first layout tells.
  var PITCH_GUESS = { 'tabs-h': 46, 'tabs-v': 36 };
  var GAP_GUESS = 2;

  S.press = null;
  S.drag = null;
  S.dragGroup = null;
  S.dragEndedAt = -Infinity;
  S.splitZone = null;
  S.pendingGroup = null;
  S.pendingSpace = null;
  S.hoverEl = null;
  S.hoverTimer = null;
  S.leaveTimer = null;
  S.suppressHover = false;

  var byKey = { 'tabs-h': new Map(), 'tabs-v': new Map() };
  var itemOf = new WeakMap();
  var tabsById = new Map();
  var unread = new Map();
  var groupClick = null;
  var dropMark = null;
  var ghost = null;

  function settings() { return Shell.settings(); }
  function st() { return S.st || {}; }
  function vertical() { return Shell.layout() === 'v'; }

  // ---- Logo colours, once per icon version.

  var logoCache = new Map();

  function faviconUrl(tab) {
    var id = L.checkedInt(tab.id), v = L.checkedInt(tab.favicon);
    return id !== null && v ? '/favicon/' + id + '?v=' + v : null;
  }

  function logoColorOf(tab) {
    if (L.isInternal(tab.url)) return null;
    var url = faviconUrl(tab);
    if (!url) return null;
    var key = tab.id + ':' + tab.favicon;
    if (logoCache.has(key)) return logoCache.get(key);
    if (logoCache.size > LOGO_CACHE) logoCache.clear();
    logoCache.set(key, null);
    var img = new Image();
    img.onload = function () {
      var color = null;
      try {
        var canvas = document.createElement('canvas');
        canvas.width = 32;
        canvas.height = 32;
        var ctx = canvas.getContext('2d');
        ctx.drawImage(img, 0, 0, 32, 32);
        var rgb = L.vividColor(ctx.getImageData(0, 0, 32, 32).data);
        if (rgb) color = L.calmColor(rgb[0], rgb[1], rgb[2]);
      } catch (e) {
        color = null;
      }
      logoCache.set(key, color);
      if (color) Shell.render();
    };
    img.src = url;
    return null;
  }

  function tintOf(tab) {
    return L.tintOf(tab, { tabTint: settings().tabTint, dark: Shell.win().dark === true, logo: tab ? logoColorOf(tab) : null });
  }

  window.__talvoNotifOf = L.notifOf;
  window.__talvoTintOf = tintOf;

  // ---- Drawing a tab.

  function favHtml(tab) {
    if (tab.loading && !tab.sleeping) return '<span class="spin"></span>';
    if (tab.crashed || tab.unresponsive) return icons.icon('warning', 'warn');
    var url = faviconUrl(tab);
    if (url) return '<img class="favicon" src="' + url + '" width="16" height="16" loading="lazy" alt="">';
    if (L.isInternal(tab.url)) return '<img class="favicon" src="/ui/brand/logo.svg" width="16" height="16" alt="">';
    var tile = L.tileOf(tab);
    return '<span class="letter" style="background:' + tile.color + '">' + L.esc(tile.letter) + '</span>';
  }

  function ensureChild(el, cls, tag) {
    var child = el.__parts && el.__parts[cls];
    if (child) return child;
    child = document.createElement(tag || 'span');
    child.className = cls;
    el.__parts = el.__parts || {};
    el.__parts[cls] = child;
    el.appendChild(child);
    return child;
  }

  function makeTab() {
    var el = document.createElement('div');
    el.className = 'tab';
    el.setAttribute('role', 'tab');
    var fav = ensureChild(el, 'fav');
    ensureChild(fav, 'fav-img');
    ensureChild(fav, 'badge');
    ensureChild(el, 'title');
    var snd = ensureChild(el, 'tab-btn snd', 'button');
    snd.type = 'button';
    snd.dataset.act = 'mute';
    var x = ensureChild(el, 'tab-btn x', 'button');
    x.type = 'button';
    x.dataset.act = 'close';
    x.title = 'Đóng (Ctrl+W)';
    x.innerHTML = icons.icon('close');
    return el;
  }

  function updateTab(el, item, container, known) {
    var tab = item.tab;
    var state = st();
    var set = settings();
    var split = state.split || {};
    var active = tab.id === state.active;
    var omni = active && S.unified && container === 'tabs-h';
    var pair = split.enabled !== false && Array.isArray(split.pair) ? split.pair : null;
    var paired = !!pair && pair.indexOf(tab.id) >= 0;
    var tint = active ? tintOf(tab) : null;
    var groupColor = item.group ? L.hexColor(item.group.color) : null;

    Shell.setClass(el, 'active', active);
    Shell.setClass(el, 'omni-host', omni);
    Shell.setClass(el, 'pinned', !!tab.pinned && !omni);
    Shell.setClass(el, 'sleeping', !!tab.sleeping);
    Shell.setClass(el, 'crashed', !!tab.crashed);
    Shell.setClass(el, 'hung', !!tab.unresponsive);
    Shell.setClass(el, 'incog', !!tab.incognito);
    Shell.setClass(el, 'grouped', !!item.group);
    Shell.setClass(el, 'tinted', !!tint);
    Shell.setClass(el, 'ink-dark', !!tint && tint.ink === 'dark');
    Shell.setClass(el, 'ink-light', !!tint && tint.ink === 'light');
    Shell.setClass(el, 'drag-member', S.dragGroup != null && tab.group === S.dragGroup);
    Shell.setClass(el, 'paired', paired);
    Shell.setClass(el, 'pair-on', paired && pair.indexOf(state.active) >= 0);
    Shell.setStyle(el, '--group', groupColor);
    Shell.setStyle(el, '--tint', tint ? tint.color : null);
    el.dataset.id = String(tab.id);
    el.setAttribute('aria-selected', active ? 'true' : 'false');

    var title = L.tabTitle(tab);
    Shell.setTitle(el, omni || set.tabPreviews === true ? '' : title);
    Shell.setText(el.__parts.title, title);
    Shell.setHtml(el.__parts.fav.__parts['fav-img'], favHtml(tab));

    var notif = L.notifOf(tab);
    var badge = el.__parts.fav.__parts.badge;
    var count = notif ? notif.n : 0;
    Shell.setText(badge, count ? L.badgeText(count) : '');
    Shell.setHidden(badge, !count);
    Shell.setClass(badge, 'wide', count > 99);
    var before = unread.get(tab.id) || 0;
    unread.set(tab.id, count);
    // A tab coming into the window is not news: its count grew out of sight.
    if (count > before && before > 0 && known) popBadge(badge);

    var snd = el.__parts['tab-btn snd'];
    var sound = !!tab.audible || !!tab.muted;
    Shell.setHidden(snd, !sound);
    if (sound) {
      var muted = !!tab.muted;
      Shell.setHtml(snd, icons.icon(muted ? 'mute' : 'volume'));
      Shell.setTitle(snd, muted ? 'Bật tiếng' : 'Tắt tiếng');
      Shell.setClass(snd, 'playing', !!tab.audible && !muted);
    }
    Shell.setHidden(el.__parts['tab-btn x'], !!tab.pinned && !omni);
  }

  // ---- Chips: sections, spaces, groups.

  function markHtml(away) {
    if (!away) return '';
    if (away.unread > 0) return '<span class="mark unread">' + L.esc(L.badgeText(away.unread)) + '</span>';
    if (away.sound) return '<span class="mark sound">' + icons.icon('volume') + '</span>';
    return '';
  }

  function awayLine(away, suffix) {
    if (!away || !(away.tabs > 0)) return '';
    var line = '\n' + away.tabs + suffix;
    if (away.unread > 0) line += ', ' + away.unread + ' thông báo chưa đọc';
    if (away.sound) line += ', đang phát âm thanh';
    return line;
  }

  function dotHtml(color) {
    var c = L.hexColor(color);
    return '<span class="dot"' + (c ? ' style="--dot:' + c + '"' : '') + '></span>';
  }

  function updateSection(el, item) {
    var oneAtATime = !!item.away;
    Shell.setClass(el, 'space', oneAtATime);
    Shell.setClass(el, 'incog', item.incognito);
    Shell.setClass(el, 'collapsed', item.collapsed);
    var html = (item.incognito ? icons.icon('incognito', 'sec-ico') : dotHtml(item.color)) +
      '<span class="name">' + L.esc(item.name) + '</span>' +
      (item.collapsed ? '<span class="cnt">' + item.tabs.length + '</span>' : '') +
      markHtml(item.away) + icons.icon('chevronDown', 'chev');
    Shell.setHtml(el, html);
    var title = '';
    if (oneAtATime) {
      title = (item.incognito ? 'Tab ẩn danh' : 'Hồ sơ “' + item.name + '”') + ' — bấm để chuyển hồ sơ' +
        awayLine(item.away, ' tab đang mở ở hồ sơ khác');
    }
    Shell.setTitle(el, title);
  }

  function updateSpace(el, item) {
    var space = item.space;
    Shell.setHtml(el, dotHtml(space.color) + '<span class="name">' + L.esc(space.name) + '</span>' +
      markHtml(item.away) + icons.icon('chevronDown', 'chev'));
    Shell.setTitle(el, 'Space “' + space.name + '” — bấm để chuyển space (Alt+1…9), chuột phải để đổi tên, màu' +
      awayLine(item.away, ' tab ở space khác'));
  }

  function updateGroup(el, item, container) {
    var g = item.group;
    var name = typeof g.name === 'string' ? g.name : '';
    var collapsed = g.collapsed === true;
    Shell.setClass(el, 'collapsed', collapsed);
    Shell.setStyle(el, '--group', L.hexColor(g.color));
    if (container === 'tabs-v') {
      Shell.setClass(el, 'grp-v', true);
      Shell.setHtml(el, dotHtml(g.color) + '<span class="name">' + L.esc(name || 'Nhóm') + '</span>' +
        '<span class="cnt">' + item.count + '</span>' + icons.icon('chevronDown', 'chev'));
      Shell.setTitle(el, (collapsed ? 'Bấm để mở rộng' : 'Bấm để thu gọn') +
        ' · kéo để di chuyển nhóm · chuột phải để đổi tên, màu');
    } else {
      Shell.setClass(el, 'grp-h', true);
      Shell.setClass(el, 'unnamed', !name);
      Shell.setHtml(el, (name ? '<span class="name">' + L.esc(name) + '</span>' : '') +
        (collapsed ? '<span class="cnt">' + item.count + '</span>' : ''));
      Shell.setTitle(el, (name || 'Nhóm') + ' — ' + (collapsed ? 'bấm để mở rộng' : 'bấm để thu gọn') +
        ' · kéo để di chuyển · chuột phải để đổi tên, màu');
    }
  }

  var CLASS_OF = { sec: 'sec', spc: 'spc', pins: 'pins', tab: 'tab', group: 'grp', divider: 'divider', gap: 'tab-gap' };

  function make(item) {
    var el = item.kind === 'tab' ? makeTab() : document.createElement('div');
    el.className = CLASS_OF[item.kind];
    el.dataset.key = item.key;
    if (item.kind === 'gap') el.setAttribute('aria-hidden', 'true');
    return el;
  }

  // A run of tabs out of sight stands as long as the tabs would.
  function updateGap(el, item, container) {
    var v = view[container];
    el.__gap = item;
    Shell.setStyle(el, container === 'tabs-v' ? 'height' : 'width', (item.count * v.used - v.gap) + 'px');
  }

  // On a delta only the tabs it names, the tabs whose item changed and the tabs the active
  // change touches are drawn again; `touched` is null when every element is.
  var touched = null;
  var drawn = [];

  function needsDrawing(el, item) {
    if (!touched) return true;
    var was = itemOf.get(el);
    return !was || was.tab !== item.tab || was.group !== item.group || touched.has(item.tab.id);
  }

  function update(el, item, container) {
    if (item.kind === 'tab' && !needsDrawing(el, item)) {
      itemOf.set(el, item);
      return;
    }
    var known = itemOf.has(el);
    itemOf.set(el, item);
    if (item.kind === 'tab') {
      updateTab(el, item, container, known);
      drawn.push(el);
    }
    else if (item.kind === 'gap') updateGap(el, item, container);
    else if (item.kind === 'sec') updateSection(el, item);
    else if (item.kind === 'spc') updateSpace(el, item);
    else if (item.kind === 'group') updateGroup(el, item, container);
    else if (item.kind === 'pins') updatePins(el, item, container);
  }

  function updatePins(el, item, container) {
    var cells = el.__cells || (el.__cells = new Map());
    var keep = new Set();
    item.tabs.forEach(function (tab, i) {
      var key = 't:' + tab.id;
      keep.add(key);
      var cell = cells.get(key);
      if (!cell) {
        cell = makeTab();
        cell.className = 'tab cell';
        cell.dataset.key = key;
        cells.set(key, cell);
      }
      update(cell, { kind: 'tab', key: key, tab: tab, group: null }, container);
      if (el.children[i] !== cell) el.insertBefore(cell, el.children[i] || null);
    });
    cells.forEach(function (cell, key) {
      if (!keep.has(key)) { cell.remove(); cells.delete(key); }
    });
  }

  // ---- Reconciling a container with motion.

  function motionOn() {
    if (settings().motion === false || S.drag != null || S.dragGroup != null) return false;
    return !window.TalvoCommon.reducedMotion();
  }

  function animate(el, frames, duration, easing) {
    if (!el.animate) return null;
    try { return el.animate(frames, { duration: duration, easing: easing }); } catch (e) { return null; }
  }

  function popBadge(badge) {
    if (!motionOn()) return;
    animate(badge, [{ transform: 'scale(.3)' }, { transform: 'scale(1)' }], 420, 'cubic-bezier(.34, 1.5, .64, 1)');
  }

  // The items stand in one row (or one column) in order, so the ones in sight are found by
  // halving, a few boxes read whatever the number of tabs; a few on each side are taken too,
  // for what slides in from just out of sight.
  var SIGHT_MARGIN = 4;

  function childrenInSight(box, vert) {
    var kids = box.children;
    var n = kids.length;
    var sight = box.getBoundingClientRect();
    var start = vert ? sight.top : sight.left, end = vert ? sight.bottom : sight.right;
    var firstEnding = function (limit, past) {
      var lo = 0, hi = n;
      while (lo < hi) {
        var mid = (lo + hi) >> 1;
        var r = kids[mid].getBoundingClientRect();
        if (past(r, limit)) hi = mid; else lo = mid + 1;
      }
      return lo;
    };
    var from = firstEnding(start, function (r, at) { return (vert ? r.bottom : r.right) >= at; });
    var to = firstEnding(end, function (r, at) { return (vert ? r.top : r.left) > at; });
    var out = [];
    for (var i = Math.max(0, from - SIGHT_MARGIN); i < Math.min(n, to + SIGHT_MARGIN); i++) out.push(kids[i]);
    return out;
  }

  // What a render reads of the boxes as they stand, taken before the shell writes anything in
  // it (the page is still laid out from the last frame, so the reads cost no layout): whether
  // each box shows, and where the items in sight stand, for the motion.
  function measure(id) {
    var box = $(id);
    var map = byKey[id];
    var visible = box.offsetParent !== null || box.getClientRects().length > 0;
    var old = null;
    if (motionOn() && visible && box.children.length > 0) {
      old = new Map();
      childrenInSight(box, id === 'tabs-v').forEach(function (el) {
        if (el.dataset.key && map.get(el.dataset.key) === el && !el.__gap) old.set(el.dataset.key, el.getBoundingClientRect());
      });
    }
    return old;
  }

  var before = null;
  function beforeRender() {
    before = { 'tabs-h': measure('tabs-h'), 'tabs-v': measure('tabs-v'), sight: { 'tabs-h': sight('tabs-h'), 'tabs-v': sight('tabs-v') } };
  }

  // ---- Windowing: with many tabs only those in sight, and a view's length of them on each
  // side, are elements; the runs between are spacers (logic.js windowItems). Every tab out of
  // the window has the size of every other (chips, the active and the pinned tabs always
  // stay), so a spacer's length and a place inside it follow from one measured pitch.

  var view = {};
  ['tabs-h', 'tabs-v'].forEach(function (id) {
    view[id] = { items: [], index: new Map(), tabs: 0, range: null, readAt: null, pitch: 0, gap: GAP_GUESS,
                used: PITCH_GUESS[id] };
  });

  function indexOf(items) {
    var index = new Map();
    var tabs = 0;
    for (var i = 0; i < items.length; i++) {
      index.set(items[i].key, i);
      if (items[i].kind === 'tab') tabs++;
    }
    return { index: index, tabs: tabs };
  }

  // The items the view shows, as the page stands laid out from the last frame: {key and index
  // of the first, how many}; none when the container shows nothing.
  function sight(id) {
    var box = $(id);
    var v = view[id];
    if (!box.firstElementChild) return null;
    var vert = id === 'tabs-v';
    var r = box.getBoundingClientRect();
    var start = vert ? r.top : r.left, end = vert ? r.bottom : r.right;
    if (!(end > start)) return null;
    var first = null, last = null;
    for (var c = box.firstElementChild; c; c = c.nextElementSibling) {
      var cr = c.getBoundingClientRect();
      var a = vert ? cr.top : cr.left, b = vert ? cr.bottom : cr.right;
      if (b < start) continue;
      if (a > end) break;
      var lo, hi;
      if (c.__gap) {
        lo = c.__gap.first + Math.max(0, Math.floor((start - a) / v.used));
        hi = c.__gap.first + Math.min(c.__gap.count - 1, Math.floor((end - a) / v.used));
      } else {
        var k = v.index.get(c.dataset.key);
        if (k === undefined) continue;
        lo = hi = k;
      }
      if (first === null) first = lo;
      last = hi;
    }
    if (first === null) return null;
    return { key: v.items[first].key, index: first, span: last - first + 1 };
  }

  function viewSpan(id) {
    var extent = id === 'tabs-v' ? window.innerHeight : window.innerWidth;
    return Math.max(20, Math.ceil(extent / view[id].used) + 1);
  }

  // The window of item indices for the new items: around what is in sight, unless the active
  // tab just changed to one out of it (Ctrl+Tab to a far tab), which the shell then scrolls
  // into view. A strip that shows nothing yet (the first state) gets only the view's length of
  // tabs that ends with the active one, where scrolling it into view from the start puts it,
  // and the scroll's own step adds the rest once the strip is drawn.
  function windowFor(id, items, index, seen, activeKey, activeMoved) {
    var v = view[id];
    if (v.tabs < WINDOW_FROM || v.pitch < 0) return null;
    var span = viewSpan(id);
    var at = activeKey !== null && index.has(activeKey) ? index.get(activeKey) : null;
    var from = null, to = null;
    if (seen) {
      from = index.has(seen.key) ? index.get(seen.key) : Math.min(seen.index, items.length - 1);
      to = from + seen.span;
      if (activeMoved && at !== null && (at < from || at >= to)) from = null;
    }
    if (from === null && seen) {
      from = at - span;
      to = at + 1;
    }
    if (from !== null) return { from: Math.max(0, from - span), to: to + span };
    to = at === null ? span : Math.max(at + 1, span);
    return { from: Math.max(0, to - span - 2), to: to + 2 };
  }

  function keeper() {
    var state = st();
    var keys = new Set();
    if (S.press && S.press.hit) keys.add(S.press.hit.dataset.key);
    if (S.hoverEl) keys.add(S.hoverEl.dataset.key);
    var focus = document.activeElement && document.activeElement.closest ? document.activeElement.closest('.tab') : null;
    if (focus) keys.add(focus.dataset.key);
    return function (item) { return item.tab.id === state.active || !!item.tab.pinned || keys.has(item.key); };
  }

  function windowed(id, items) {
    var v = view[id];
    return v.range ? L.windowItems(items, v.range.from, v.range.to, keeper()) : items;
  }

  // Scrolling moves the window once the view has gone a quarter of a view from its middle: a
  // few tabs made and dropped at a time, so no frame takes many. While scrolling, the boxes are
  // read only once the view has gone two tabs since the last reading, so most frames of a
  // scroll do nothing here; a box that changed its size is read at once.
  function rewindow(id, scrolling) {
    var v = view[id];
    if (!v.range) return;
    var box = $(id);
    var pos = id === 'tabs-v' ? box.scrollTop : box.scrollLeft;
    if (scrolling && v.readAt !== null && Math.abs(pos - v.readAt) < 2 * v.used) return;
    v.readAt = pos;
    var seen = sight(id);
    if (!seen) return;
    var span = viewSpan(id);
    var low = v.range.from > 0 && seen.index - v.range.from < span * 3 / 4;
    var high = v.range.to < v.items.length && v.range.to - (seen.index + seen.span) < span * 3 / 4;
    if (!low && !high) return;
    v.range = { from: Math.max(0, seen.index - span), to: seen.index + seen.span + span };
    touched = new Set();
    drawn = [];
    reconcile(id, windowed(id, v.items), null, v.index, v.index);
    if (id === 'tabs-h') markNarrow(drawn);
    touched = null;
  }

  // The pitch from two neighbouring tabs of the common size (in the horizontal strip only
  // while they are at their least width, that is while the strip overflows: wider tabs share
  // the strip's width, and nothing is out of sight); spacers are set again when it moved.
  function measurePitch(id) {
    var v = view[id];
    if (v.tabs < WINDOW_FROM) return;
    var box = $(id);
    var vert = id === 'tabs-v';
    var pitch = 0, size = 0;
    for (var c = box.firstElementChild; c && c.nextElementSibling; c = c.nextElementSibling) {
      var n = c.nextElementSibling;
      if (!ordinary(c) || !ordinary(n) || c.classList.contains('omni-host') || n.classList.contains('omni-host')) continue;
      var a = c.getBoundingClientRect(), b = n.getBoundingClientRect();
      size = vert ? a.height : a.width;
      pitch = vert ? b.top - a.top : b.left - a.left;
      if (!vert && size > parseFloat(getComputedStyle(c).minWidth) + 0.5) pitch = -1;
      break;
    }
    if (!pitch) return;
    v.pitch = pitch;
    if (pitch < 0) {
      // Tabs wider than their least: every one shows; the next render draws them all.
      if (v.range) { v.range = null; Promise.resolve().then(function () { Shell.render(); }); }
      return;
    }
    var gap = pitch - size;
    if (Math.abs(pitch - v.used) < 0.01 && Math.abs(gap - v.gap) < 0.01) return;
    v.used = pitch;
    v.gap = gap;
    byKey[id].forEach(function (el) { if (el.__gap) updateGap(el, el.__gap, id); });
  }

  // Writes only; what needs the new boxes (the motion) is handed back to run once the page is
  // laid out. `known` and `now` map the keys of the items before and after (every item, shown or
  // not): an element made for a tab that was there all along comes into the window, and one
  // taken away for a tab still there leaves it, both without motion.
  function reconcile(id, items, was, known, now) {
    var box = $(id);
    var map = byKey[id];
    var vert = id === 'tabs-v';
    var moving = !!was;
    var old = was || new Map();

    var keep = new Set();
    items.forEach(function (item) { keep.add(item.key); });
    // What leaves goes first: left in place, an element leaving ahead of the ones that stay
    // (the tabs above the view as it scrolls down) would hold the cursor back, and every
    // element after it would be taken out and put in again, its style and layout made anew.
    var gone = [];
    map.forEach(function (el, key) {
      if (keep.has(key)) return;
      map.delete(key);
      gone.push({ el: el, rect: now.has(key) ? null : old.get(key) });
    });
    gone.forEach(function (g) {
      if (moving && g.rect) leaveGhost(g.el, g.rect);
      g.el.remove();
    });
    var fresh = [];
    // A cursor rather than an index: each insertion would have the box's child list counted
    // again from its start.
    var at = box.firstElementChild;
    items.forEach(function (item) {
      var el = map.get(item.key);
      if (!el) {
        el = make(item);
        map.set(item.key, el);
        if (item.kind !== 'gap' && !known.has(item.key)) fresh.push(el);
      }
      update(el, item, id);
      if (at === el) at = el.nextElementSibling;
      else box.insertBefore(el, at);
    });
    if (!moving) return null;
    return function () { move(box, vert, fresh, old, map); };
  }

  function move(box, vert, fresh, old, map) {
    // Every box is read before the first animation starts (each start would have the next read
    // work the styles out again), and only what is or was in sight moves.
    var sight = box.getBoundingClientRect();
    var inSight = function (r) {
      return r.right >= sight.left && r.left <= sight.right && r.bottom >= sight.top && r.top <= sight.bottom;
    };
    var freshSet = new Set(fresh);
    var arriving = fresh.filter(function (el) { return inSight(el.getBoundingClientRect()); });
    var moved = [];
    old.forEach(function (was, key) {
      var el = map.get(key);
      if (el && !freshSet.has(el)) moved.push({ el: el, was: was, now: el.getBoundingClientRect() });
    });
    arriving.forEach(function (el) {
      if (el.classList.contains('tab')) {
        animate(el, [
          { clipPath: 'inset(0 100% 0 0 round 10px)', transform: vert ? 'translateY(-6px)' : 'translateX(-8px)', opacity: 0 },
          { clipPath: 'inset(0 0 0 0 round 10px)', transform: 'none', opacity: 1 }
        ], 360, 'cubic-bezier(.22, 1, .36, 1)');
      } else if (!el.classList.contains('divider')) {
        animate(el, [{ transform: 'scale(.9)', opacity: 0 }, { transform: 'none', opacity: 1 }], 360,
                'cubic-bezier(.22, 1, .36, 1)');
      }
    });
    moved.forEach(function (m) {
      if (!inSight(m.was) && !inSight(m.now)) return;
      var dx = m.was.left - m.now.left, dy = m.was.top - m.now.top;
      var dist = Math.sqrt(dx * dx + dy * dy);
      if (dist < 1 || dist > 1500) return;
      var far = dist > 260;
      animate(m.el, [{ transform: 'translate(' + dx + 'px, ' + dy + 'px)' }, { transform: 'none' }], far ? 460 : 320,
              far ? 'cubic-bezier(.05, .7, .1, 1)' : 'cubic-bezier(.22, 1, .36, 1)');
    });
  }

  function leaveGhost(el, rect) {
    var copy = el.cloneNode(true);
    copy.classList.add('leaving');
    copy.removeAttribute('data-key');
    copy.style.left = rect.left + 'px';
    copy.style.top = rect.top + 'px';
    copy.style.width = rect.width + 'px';
    copy.style.height = rect.height + 'px';
    document.body.appendChild(copy);
    var a = animate(copy, [{ transform: 'none', opacity: 1 }, { transform: 'scale(.82)', opacity: 0 }], 240,
                    'cubic-bezier(.3, .7, .4, 1)');
    var done = function () { copy.remove(); };
    if (a) a.onfinish = done;
    setTimeout(done, 400);
  }

  // ---- Render.

  function ordinary(el) {
    return el.classList.contains('tab') && !el.classList.contains('pinned') && !el.classList.contains('active');
  }

  // Every tab of the row that is neither pinned nor active has the same flex rules, so one box
  // tells the width of them all: one layout, whatever the number of tabs. The tabs drawn again
  // get the last answer as they are written (so the mark costs no layout of its own); every tab
  // is written again only when the answer changed.
  var narrowNow = null;
  function markNarrow(els) {
    var box = $('tabs-h');
    Array.prototype.forEach.call(els || box.querySelectorAll('.tab'), function (el) {
      if (el.parentNode === box) Shell.setClass(el, 'narrow', narrowNow === true && ordinary(el));
    });
  }
  function measureNarrow() {
    var box = $('tabs-h');
    var probe = null;
    for (var c = box.firstElementChild; c && !probe; c = c.nextElementSibling) if (ordinary(c)) probe = c;
    var narrow = !!probe && probe.getBoundingClientRect().width < NARROW;
    if (narrow === narrowNow) return;
    narrowNow = narrow;
    markNarrow(null);
  }

  var narrowTimer = null;
  var lastContext = null;
  var lastActive = null;

  // What every tab's look depends on beyond its own record.
  function contextOf(state) {
    var split = state.split || {};
    var set = settings();
    return JSON.stringify([Shell.layout(), S.unified, split.enabled !== false && Array.isArray(split.pair) ? split.pair : null,
                           set.tabPreviews === true, set.tabTint, Shell.win().dark === true]);
  }

  function render(change) {
    var state = st();
    var lay = Shell.layout();
    var vert = lay === 'v';
    var context = contextOf(state);
    var activeMoved = state.active !== lastActive;
    touched = null;
    if (change && context === lastContext) {
      touched = new Set(change.tabs);
      if (state.active !== lastActive) {
        touched.add(lastActive);
        touched.add(state.active);
        var pair = (state.split || {}).pair;
        if (Array.isArray(pair)) pair.forEach(function (tabId) { touched.add(tabId); });
      }
    }
    lastContext = context;
    lastActive = state.active;
    drawn = [];
    tabsById = new Map();
    (state.tabs || []).forEach(function (t) { tabsById.set(t.id, t); });
    var items = lay === 'c' ? [] : L.buildItems(state, vert);
    var was = before || { 'tabs-h': measure('tabs-h'), 'tabs-v': measure('tabs-v'),
                          sight: { 'tabs-h': sight('tabs-h'), 'tabs-v': sight('tabs-v') } };
    before = null;
    var moves = ['tabs-h', 'tabs-v'].map(function (id) {
      var mine = id === 'tabs-v' ? (vert ? items : []) : (vert || lay === 'c' ? [] : items);
      var v = view[id];
      var known = v.index;
      var next = indexOf(mine);
      v.items = mine;
      v.index = next.index;
      v.tabs = next.tabs;
      v.range = windowFor(id, mine, next.index, was.sight[id], state.active == null ? null : 't:' + state.active, activeMoved);
      v.readAt = null;
      // A windowed list always overflows: it takes the sidebar's room outright, so its layout
      // never measures its content first and never finds its scroll bar changed halfway.
      if (id === 'tabs-v') Shell.setClass($(id), 'long', !!v.range);
      return reconcile(id, windowed(id, mine), was[id], known, next.index);
    });
    if (!tabsById.has(S.drag)) { if (S.drag != null) endDrag(); }
    markNarrow(touched ? drawn : null);
    settle = { moves: moves };
    touched = null;
  }

  // After a render, once the page has been laid out for its own reasons (the shell reads the
  // content area's box): the motion and the narrow marks read the new boxes without laying the
  // strip out a second time. A render with nothing after it settles at the next one.
  var settle = null;
  function afterLayout() {
    var s = settle;
    settle = null;
    if (!s) return;
    s.moves.forEach(function (m) { if (m) m(); });
    measurePitch('tabs-h');
    measurePitch('tabs-v');
    measureNarrow();
    clearTimeout(narrowTimer);
    // Once the motion has settled the widths are read again.
    narrowTimer = setTimeout(measureNarrow, NARROW_AGAIN_MS);
  }

  function elementOf(id) {
    if (id == null) return null;
    var box = vertical() ? $('tabs-v') : $('tabs-h');
    return box.querySelector('.tab[data-key="t:' + Number(id) + '"]');
  }

  // ---- Pressing and clicking.

  function itemElement(target) {
    var el = target && target.closest ? target.closest('.tab, .sec, .spc, .grp') : null;
    if (!el) return null;
    var box = el.closest('#tabs-h, #tabs-v');
    return box ? { el: el, box: box, item: itemOf.get(el) } : null;
  }

  function placement(box) { return box.id === 'tabs-v' ? 'right' : 'below'; }

  function addressFocused() {
    var a = document.activeElement;
    return !!a && a.tagName === 'INPUT' && !!a.closest('#toolbar, .omni-host');
  }

  function onPointerDown(e) {
    var hit = itemElement(e.target);
    if (!hit || !hit.item || e.button !== 0) return;
    if (e.target.closest('.tab-btn')) return;
    var item = hit.item;
    var omni = hit.el.classList.contains('omni-host');
    if (item.kind === 'tab') {
      endHover(true);
      if (item.tab.id !== st().active) send({ cmd: 'activateTab', id: item.tab.id });
    }
    if (omni && !e.target.closest('.o-site')) return;
    if (item.kind !== 'tab' && item.kind !== 'group') return;
    S.press = { container: hit.box, vertical: hit.box.id === 'tabs-v', hit: hit.el, item: item, x: e.clientX, y: e.clientY,
                pointer: e.pointerId, started: false, ghost: null, offset: null };
  }

  function onClick(e) {
    var hit = itemElement(e.target);
    if (!hit || !hit.item) return;
    // The address bar inside the active tab of the unified layout is not the tab's to click.
    if (e.target.closest('#omnibox')) return;
    if (Date.now() - S.dragEndedAt < CLICK_AFTER_DRAG_MS) {
      e.preventDefault();
      e.stopPropagation();
      return;
    }
    var item = hit.item;
    if (item.kind === 'tab') {
      var act = e.target.closest('.tab-btn');
      if (act && act.dataset.act === 'close') send({ cmd: 'closeTab', id: item.tab.id });
      else if (act && act.dataset.act === 'mute') send({ cmd: 'muteTab', id: item.tab.id, muted: !item.tab.muted });
      else if (!addressFocused()) send({ cmd: 'focusContent' });
    } else if (item.kind === 'spc') {
      Shell.popups.togglePopup('menu', hit.el, Shell.menus.spaceMenu(item.profile), { placement: placement(hit.box) });
    } else if (item.kind === 'sec') {
      var profiles = st().profiles || [];
      if (item.away) {
        Shell.popups.togglePopup('profiles', hit.el, Shell.menus.profiles('switch'), { placement: placement(hit.box) });
      } else if (profiles.length < 2 && !item.incognito) {
        Shell.popups.togglePopup('profiles', hit.el, Shell.menus.profiles('new'), { placement: placement(hit.box) });
      } else {
        send({ cmd: 'toggleProfileCollapsed', profile: item.profile });
      }
    } else if (item.kind === 'group') {
      clearTimeout(groupClick);
      var g = item.group;
      groupClick = setTimeout(function () {
        groupClick = null;
        send({ cmd: 'updateGroup', id: g.id, collapsed: g.collapsed !== true });
      }, GROUP_CLICK_MS);
    }
  }

  function onDoubleClick(e) {
    var hit = itemElement(e.target);
    if (!hit || !hit.item || hit.item.kind !== 'group') return;
    clearTimeout(groupClick);
    groupClick = null;
    Shell.popups.openPopup('group', hit.el, Shell.menus.group(hit.item.group.id), { placement: placement(hit.box) });
  }

  function onAuxClick(e) {
    if (e.button !== 1) return;
    var hit = itemElement(e.target);
    if (!hit || !hit.item || hit.item.kind !== 'tab') return;
    e.preventDefault();
    send({ cmd: 'closeTab', id: hit.item.tab.id });
  }

  function onContextMenu(e) {
    var hit = itemElement(e.target);
    if (!hit || !hit.item) return;
    e.preventDefault();
    endHover(true);
    var item = hit.item;
    var where = { placement: placement(hit.box) };
    if (item.kind === 'tab') {
      if (hit.el.classList.contains('omni-host')) return;
      Shell.popups.openPopup('menu', hit.el, Shell.menus.tabMenu(item.tab.id), where);
    } else if (item.kind === 'sec') {
      Shell.popups.openPopup('menu', hit.el, Shell.menus.sectionMenu(item.profile), where);
    } else if (item.kind === 'spc') {
      Shell.popups.openPopup('space', hit.el, Shell.menus.space(item.profile, item.space.id), where);
    } else if (item.kind === 'group') {
      Shell.popups.openPopup('group', hit.el, Shell.menus.group(item.group.id), where);
    }
  }

  // ---- Dragging.

  function sameSpaceKey(tab) { return L.profileKey(tab); }

  function canSplit(tab) {
    var split = st().split || {};
    if (split.enabled === false || !split.drop) return false;
    var key = sameSpaceKey(tab);
    return (st().tabs || []).some(function (t) { return t.id !== tab.id && sameSpaceKey(t) === key; });
  }

  function startDrag(e) {
    var p = S.press;
    p.started = true;
    if (p.item.kind === 'group') {
      S.dragGroup = p.item.group.id;
      Array.prototype.forEach.call(p.container.querySelectorAll('.tab'), function (el) {
        var it = itemOf.get(el);
        if (it && it.tab && it.tab.group === S.dragGroup) el.classList.add('drag-member');
      });
    } else {
      S.drag = p.item.tab.id;
    }
    p.hit.classList.add('dragging');
    endHover(true);
    Shell.capture(p.hit, e);
    var rect = p.hit.getBoundingClientRect();
    p.offset = { x: p.x - rect.left, y: p.y - rect.top };
    var copy;
    if (p.hit.classList.contains('omni-host')) {
      copy = makeTab();
      update(copy, { kind: 'tab', key: 'ghost', tab: Object.assign({}, p.item.tab, { id: -1 }), group: null }, 'ghost');
      copy.style.width = '200px';
    } else {
      copy = p.hit.cloneNode(true);
      copy.style.width = rect.width + 'px';
    }
    copy.classList.add('drag-ghost');
    copy.classList.remove('dragging', 'active');
    copy.style.height = rect.height + 'px';
    copy.removeAttribute('data-key');
    document.body.appendChild(copy);
    ghost = copy;
    moveGhost(e.clientX, e.clientY);
    document.body.classList.add('tab-dragging');
  }

  function moveGhost(x, y) {
    if (!ghost || !S.press) return;
    ghost.style.left = (x - S.press.offset.x) + 'px';
    ghost.style.top = (y - S.press.offset.y) + 'px';
  }

  function clearMark() {
    if (!dropMark) return;
    dropMark.el.classList.remove('drop-before', 'drop-after', 'drop-merge');
    dropMark = null;
  }

  function setMark(el, zone, target) {
    dropMark = { el: el, zone: zone, target: target };
    el.classList.add('drop-' + zone);
  }

  function setSplitZone(zone) {
    if (zone === S.splitZone) return;
    S.splitZone = zone;
    send(zone ? { cmd: 'split', action: 'drag', id: S.drag, side: zone } : { cmd: 'split', action: 'drag', id: S.drag });
  }

  function pullOut() {
    var id = S.drag;
    endDrag();
    send({ cmd: 'detachTab', id: id });
  }

  function along(p, el, x, y) {
    var r = el.getBoundingClientRect();
    var byHeight = p.vertical && !el.classList.contains('cell');
    return byHeight ? { at: y - r.top, size: r.height } : { at: x - r.left, size: r.width };
  }

  function moveDrag(e) {
    var p = S.press;
    var x = e.clientX, y = e.clientY;
    moveGhost(x, y);
    clearMark();
    var tab = S.drag != null ? tabsById.get(S.drag) : null;
    if (tab && canSplit(tab)) {
      var split = st().split;
      var d = split.drop, wins = split.win || {};
      var w = typeof wins.w === 'number' ? wins.w : window.innerWidth;
      var h = typeof wins.h === 'number' ? wins.h : window.innerHeight;
      if (x < 0 || y < 0 || x > w || y > h) { pullOut(); return; }
      var inside = x >= d.x && x <= d.x + d.w && y >= d.y && y <= d.y + d.h;
      setSplitZone(inside ? (x < d.x + d.w / 2 ? 'left' : 'right') : null);
      if (inside) return;
    } else if (tab) {
      var box = p.container.getBoundingClientRect();
      var out = p.vertical ? (x < box.left - PULL_OUT || x > box.right + PULL_OUT)
        : (y < box.top - PULL_OUT || y > box.bottom + PULL_OUT);
      if (out) { pullOut(); return; }
    }
    var under = document.elementFromPoint(x, y);
    var hit = under ? itemElement(under) : null;
    if (!hit || hit.box !== p.container || !hit.item) return;
    var item = hit.item;
    if (S.dragGroup != null) {
      var dragged = p.item.group;
      var targetTab = null;
      if (item.kind === 'tab' && !item.tab.incognito && item.tab.profile === dragged.profile && item.tab.group !== dragged.id) {
        targetTab = item.tab;
      } else if (item.kind === 'group' && item.group.id !== dragged.id && item.group.profile === dragged.profile) {
        targetTab = (st().tabs || []).filter(function (t) { return t.group === item.group.id; })[0] || null;
      }
      if (!targetTab) return;
      var a = along(p, hit.el, x, y);
      setMark(hit.el, L.dropZone(a.at, a.size, false), targetTab.id);
      return;
    }
    if (!tab) return;
    if (item.kind === 'group') {
      if (L.mayJoinGroup(tab, item.group)) setMark(hit.el, 'merge', item.group.id);
      return;
    }
    if (item.kind !== 'tab' || item.tab.id === tab.id) return;
    var at = along(p, hit.el, x, y);
    setMark(hit.el, L.dropZone(at.at, at.size, L.mayMerge(tab, item.tab)), item.tab.id);
  }

  function drop() {
    var tab = S.drag != null ? tabsById.get(S.drag) : null;
    if (tab && S.splitZone) {
      S.splitZone = null;
      send({ cmd: 'split', action: 'drop', id: tab.id });
      return;
    }
    if (!dropMark) return;
    var m = dropMark;
    var after = m.zone === 'after';
    if (S.dragGroup != null) {
      send({ cmd: 'moveGroup', id: S.dragGroup, target: m.target, after: after });
      return;
    }
    if (!tab) return;
    var item = itemOf.get(m.el);
    if (m.zone === 'merge' && item && item.kind === 'group') {
      send({ cmd: 'setTabGroup', id: tab.id, group: item.group.id });
    } else if (m.zone === 'merge' && item && item.kind === 'tab') {
      if (item.tab.group != null) {
        send({ cmd: 'setTabGroup', id: tab.id, group: item.tab.group });
      } else {
        S.pendingGroup = [item.tab.id, tab.id];
        send({ cmd: 'createGroup', tabIds: [item.tab.id, tab.id], name: '' });
      }
    } else {
      send({ cmd: 'moveTab', id: tab.id, target: m.target, after: after });
    }
  }

  function endDrag(e) {
    var p = S.press;
    S.press = null;
    if (!p || !p.started) return;
    if (S.splitZone) {
      S.splitZone = null;
      send({ cmd: 'split', action: 'cancel' });
    }
    if (e) Shell.release(p.hit, e);
    p.hit.classList.remove('dragging');
    Array.prototype.forEach.call(document.querySelectorAll('.drag-member'), function (el) { el.classList.remove('drag-member'); });
    clearMark();
    if (ghost) { ghost.remove(); ghost = null; }
    document.body.classList.remove('tab-dragging');
    S.drag = null;
    S.dragGroup = null;
    S.dragEndedAt = Date.now();
  }

  function onPointerMove(e) {
    var p = S.press;
    if (!p) return;
    if (!p.started) {
      if (!(e.buttons & 1)) { S.press = null; return; }
      var dx = e.clientX - p.x, dy = e.clientY - p.y;
      if (Math.sqrt(dx * dx + dy * dy) >= DRAG_START) startDrag(e);
      else return;
    }
    if (!(e.buttons & 1)) { endDrag(e); return; }
    moveDrag(e);
  }

  function onPointerUp(e) {
    var p = S.press;
    if (!p) return;
    if (p.started) drop();
    if (p.started) endDrag(e);
    else S.press = null;
  }

  function onLeaveDocument() {
    var tab = S.drag != null ? tabsById.get(S.drag) : null;
    if (S.press && S.press.started && tab && !canSplit(tab)) pullOut();
  }

  // ---- Hover previews.

  function previewsAllowed() {
    return settings().tabPreviews === true && st().safeMode !== true && !S.press && S.drag == null &&
      S.dragGroup == null && (S.popup == null || S.popup === 'preview');
  }

  function clearTimers() {
    clearTimeout(S.hoverTimer);
    clearTimeout(S.leaveTimer);
    S.hoverTimer = null;
    S.leaveTimer = null;
  }

  function showPreview(el) {
    var item = itemOf.get(el);
    if (!item || !item.tab || !el.isConnected) return;
    var r = el.getBoundingClientRect();
    send({ cmd: 'hoverTab', id: item.tab.id, anchor: { x: r.left, y: r.top, w: r.width, h: r.height } });
    S.popup = 'preview';
    S.popupKey = 'preview';
  }

  function closePreview() {
    if (S.popup === 'preview') {
      S.popup = null;
      S.popupKey = null;
      send({ cmd: 'hoverEnd' });
    }
  }

  // Ends the preview at once; with `suppress`, none comes back until the pointer leaves the tab.
  function endHover(suppress) {
    clearTimers();
    closePreview();
    if (suppress) S.suppressHover = true;
  }

  function onPointerOver(e) {
    var el = e.target.closest ? e.target.closest('.tab') : null;
    if (!el || !el.closest('#tabs-h, #tabs-v') || el === S.hoverEl) return;
    S.hoverEl = el;
    S.suppressHover = false;
    clearTimeout(S.leaveTimer);
    S.leaveTimer = null;
    clearTimeout(S.hoverTimer);
    S.hoverTimer = null;
    if (el.classList.contains('omni-host') || !previewsAllowed()) return;
    if (S.popup === 'preview') { showPreview(el); return; }
    S.hoverTimer = setTimeout(function () {
      S.hoverTimer = null;
      if (S.hoverEl === el && !S.suppressHover && previewsAllowed()) showPreview(el);
    }, HOVER_MS);
  }

  function onPointerOut(e) {
    var el = e.target.closest ? e.target.closest('.tab') : null;
    if (!el || el !== S.hoverEl) return;
    if (e.relatedTarget && el.contains(e.relatedTarget)) return;
    S.hoverEl = null;
    S.suppressHover = false;
    clearTimeout(S.hoverTimer);
    S.hoverTimer = null;
    scheduleClose(LEAVE_MS);
  }

  function scheduleClose(ms) {
    if (S.popup !== 'preview') return;
    clearTimeout(S.leaveTimer);
    S.leaveTimer = setTimeout(function () {
      S.leaveTimer = null;
      if (!S.hoverEl && !S.popupInside) closePreview();
    }, ms);
  }

  function popupHover(inside) {
    if (inside) {
      clearTimeout(S.leaveTimer);
      S.leaveTimer = null;
    } else {
      scheduleClose(POPUP_LEAVE_MS);
    }
  }

  // ---- After each state: the editor of a group just made by a drag.

  function afterState() {
    var pair = S.pendingGroup;
    if (!pair) return;
    var a = tabsById.get(pair[0]), b = tabsById.get(pair[1]);
    if (!a || !b) { S.pendingGroup = null; return; }
    if (a.group == null || a.group !== b.group) return;
    S.pendingGroup = null;
    var group = a.group;
    setTimeout(function () {
      var box = vertical() ? $('tabs-v') : $('tabs-h');
      var chip = box.querySelector('.grp[data-key="g:' + Number(group) + '"]');
      if (chip) Shell.popups.openPopup('group', chip, Shell.menus.group(group), { placement: placement(box) });
    }, 60);
  }

  function setUp() {
    ['tabs-h', 'tabs-v'].forEach(function (id) {
      var box = $(id);
      box.addEventListener('pointerdown', onPointerDown);
      box.addEventListener('click', onClick, true);
      box.addEventListener('dblclick', onDoubleClick);
      box.addEventListener('auxclick', onAuxClick);
      box.addEventListener('contextmenu', onContextMenu);
      box.addEventListener('pointerover', onPointerOver);
      box.addEventListener('pointerout', onPointerOut);
      box.addEventListener('mousedown', function (e) { if (e.button === 1) e.preventDefault(); });
    });
    // A box that grows (a taller window) shows more than the window held, with no scroll.
    ['tabs-h', 'tabs-v'].forEach(function (id) {
      $(id).addEventListener('scroll', Shell.perFrame(function () { rewindow(id, true); }), { passive: true });
      var grown = Shell.perFrame(function () { rewindow(id, false); });
      if (typeof ResizeObserver === 'function') new ResizeObserver(grown).observe($(id));
    });
    // More tabs than fit: the wheel runs along the strip.
    $('tabs-h').addEventListener('wheel', function (e) {
      var box = $('tabs-h');
      if (box.scrollWidth <= box.clientWidth || Math.abs(e.deltaX) > Math.abs(e.deltaY)) return;
      box.scrollLeft += e.deltaY;
      e.preventDefault();
    }, { passive: false });
    document.addEventListener('pointermove', onPointerMove);
    document.addEventListener('pointerup', onPointerUp);
    document.addEventListener('pointercancel', function (e) { endDrag(e); });
    document.documentElement.addEventListener('mouseleave', onLeaveDocument);
    window.addEventListener('blur', function () { endDrag(); });
    Shell.hooks.afterState.push(afterState);
  }

  Shell.strip = {
    setUp: setUp,
    beforeRender: beforeRender,
    render: render,
    afterLayout: afterLayout,
    elementOf: elementOf,
    endHover: endHover,
    popupHover: popupHover,
    endDrag: endDrag,
    tintOf: tintOf,
    favHtml: favHtml,
    faviconUrl: faviconUrl
  };
})();
