// The tab overview: the window's tabs as cards with their page pictures, in the place of the
// page. The program keeps the page views out of the way while it is open and says when the
// pictures are ready; the chosen tab's picture flies into the page area when it closes.
(function () {
  'use strict';

  var Shell = window.Shell;
  var S = Shell.S;
  var L = Shell.L;
  var B = window.BarLogic;
  var icons = window.TalvoIcons;
  var $ = Shell.$;
  var send = Shell.send;
  var esc = L.esc;

  var STAGGER_MS = 22;
  var STAGGER_MAX = 14;
  var FLIGHT_MAX_MS = 650;
  var LEFTOVER_MS = 120;

  S.ov = { open: false, sel: null, closing: false, hideActive: false };

  var box, body, search, count;

  function st() { return S.st || {}; }
  function tabs() { return Array.isArray(st().tabs) ? st().tabs : []; }
  function tabOf(id) { return tabs().filter(function (t) { return t.id === id; })[0] || null; }
  function cardOf(id) { return body.querySelector('.ov-card[data-id="' + Number(id) + '"]'); }
  function thumbUrl(tab) {
    var id = L.checkedInt(tab && tab.id), v = L.checkedInt(tab && tab.thumb);
    return tab && !tab.sleeping && id !== null && v ? '/thumb/' + id + '?v=' + v : null;
  }

  function build() {
    box = $('overview');
    box.innerHTML =
      '<div class="ov-bar"><h2 class="ov-title">Tất cả tab <span id="ov-count"></span></h2>' +
      '<label class="ov-search">' + icons.icon('search') +
      '<input id="ov-q" type="text" spellcheck="false" autocomplete="off" placeholder="Tìm tab theo tên hoặc địa chỉ"></label>' +
      '<button id="ov-new" class="ov-bbtn" type="button">' + icons.icon('plus') + '<span>Tab mới</span></button>' +
      '<button id="ov-close" class="btn-icon" type="button" title="Đóng (Esc)" aria-label="Đóng">' + icons.icon('close') +
      '</button></div><div id="ov-body"></div>';
    body = $('ov-body');
    search = $('ov-q');
    count = $('ov-count');
    search.addEventListener('input', function () { S.ov.sel = null; render(); });
    $('ov-new').addEventListener('click', function () { send({ cmd: 'newTab' }); });
    $('ov-close').addEventListener('click', function () { close(null); });
    body.addEventListener('click', onClick);
    body.addEventListener('mousedown', function (e) { if (e.button === 1) e.preventDefault(); });
    var again = Shell.perFrame(place);
    body.addEventListener('scroll', again, { passive: true });
    if (typeof ResizeObserver === 'function') new ResizeObserver(again).observe(body);
    body.addEventListener('auxclick', function (e) {
      var card = e.target.closest && e.target.closest('.ov-card');
      if (e.button === 1 && card) send({ cmd: 'closeTab', id: Number(card.dataset.id) });
    });
  }

  function onClick(e) {
    var add = e.target.closest('.ov-add');
    if (add) {
      var profile = add.dataset.profile;
      if (profile === L.INCOGNITO.id) send({ cmd: 'newTab', profile: '', incognito: true });
      else send({ cmd: 'newTab', profile: profile });
      return;
    }
    var card = e.target.closest('.ov-card');
    if (!card) return;
    var id = Number(card.dataset.id);
    if (e.target.closest('.ov-x')) send({ cmd: 'closeTab', id: id });
    else close(id);
  }

  // ---- Drawing.

  function placeholderIcon(tab) {
    var fav = Shell.strip.faviconUrl(tab);
    if (fav) return '<img class="ov-bigfav" src="' + fav + '" width="30" height="30" alt="">';
    if (L.isInternal(tab.url)) return '<img class="ov-bigfav" src="/ui/brand/logo.svg" width="30" height="30" alt="">';
    var tile = L.tileOf(tab);
    return '<span class="letter ov-bigletter" style="background:' + tile.color + '">' + esc(tile.letter) + '</span>';
  }

  function cardHtml(tab, n, activeId) {
    var pic = thumbUrl(tab);
    var note = tab.sleeping ? 'Đang ngủ' : L.isInternalAddress(tab.url) ? 'Trang Talvo' : 'Chưa có ảnh xem trước';
    var groups = (st().groups || []).filter(function (g) { return g && g.id === tab.group; });
    var color = groups.length ? L.hexColor(groups[0].color) : null;
    var cls = 'ov-card' + (tab.id === activeId ? ' active' : '') + (tab.id === S.ov.sel ? ' sel' : '') +
      (tab.incognito ? ' incog' : '') + (color ? ' grouped' : '') +
      (tab.id === activeId && S.ov.hideActive ? ' hold' : '');
    var style = '--d:' + Math.min(n, STAGGER_MAX) * STAGGER_MS + 'ms' + (color ? ';--group:' + color : '');
    var sound = tab.audible || tab.muted ? '<span class="ov-snd">' + icons.icon(tab.muted ? 'mute' : 'volume') + '</span>' : '';
    return '<div class="' + cls + '" data-id="' + Number(tab.id) + '" style="' + style + '">' +
      '<div class="ov-pic">' + (pic ? '<img src="' + pic + '" alt="">' :
        '<div class="ov-ph">' + placeholderIcon(tab) + '<span class="ov-note">' + esc(note) + '</span></div>') + '</div>' +
      '<div class="ov-meta"><span class="ov-fav">' + Shell.strip.favHtml(tab) + '</span>' +
      '<span class="ov-t">' + esc(L.tabTitle(tab)) + '</span>' + (tab.pinned ? '<span class="ov-pin">' + icons.icon('pin') + '</span>' : '') +
      sound + '</div>' +
      '<button class="ov-x btn-icon" type="button" title="Đóng tab" aria-label="Đóng tab">' + icons.icon('close') + '</button></div>';
  }

  // ---- Windowing: with many tabs only the rows of cards in sight, and a view's height above
  // and below, are elements; the rows out of it are one spacer at each end of a grid. Every
  // card is as tall as every other and the grid's columns are all as wide, so where a card
  // stands follows from its index, the number of columns and one measured row pitch.

  var WINDOW_FROM = 120;
  var GAP = 16;
  var CARD_MIN = 212;
  var META = 36;

  var grids = [];      // {el, sec, add, range}: one per section, in order
  var cards = new Map();  // tab id -> {el, html}: elements kept while their drawing holds
  var shown = [];      // the ids of the visible tabs, in order
  var windowing = false;
  var geo = { cols: 1, pitch: 0 };
  var activeId = null;

  function cardElement(tab, n) {
    var html = cardHtml(tab, n, activeId);
    var kept = cards.get(tab.id);
    if (kept && kept.html === html) return kept.el;
    var holder = document.createElement('div');
    holder.innerHTML = html;
    var el = holder.firstElementChild;
    // A card that comes while the entrance plays (scrolled to, or a tab just opened) is simply
    // there: the rise belongs to the cards the overview opened with.
    if (box.classList.contains('enter')) el.classList.add('late');
    cards.set(tab.id, { el: el, html: html });
    return el;
  }

  function addCard(g) {
    if (!g.addEl) {
      var holder = document.createElement('div');
      holder.innerHTML = '<button class="ov-add" type="button" data-profile="' + esc(g.sec.profile) + '">' +
        icons.icon('plus') + '<span>Tab mới</span></button>';
      g.addEl = holder.firstElementChild;
    }
    return g.addEl;
  }

  function spacer(g, end, rows) {
    var key = end ? 'after' : 'before';
    var el = g[key] || (g[key] = document.createElement('div'));
    el.className = 'ov-gap';
    el.setAttribute('aria-hidden', 'true');
    Shell.setStyle(el, 'height', (rows * geo.pitch - GAP) + 'px');
    return el;
  }

  function countOf(g) { return g.sec.tabs.length + (g.add ? 1 : 0); }

  // Rows [first, end) of the grid, at its place in the body's scroll.
  function fill(g, range) {
    var n = g.sec.tabs.length;
    var total = countOf(g);
    var kids = [];
    var from = range ? range.first * geo.cols : 0;
    var to = range ? Math.min(total, range.end * geo.cols) : total;
    if (range && range.first > 0) kids.push(spacer(g, false, range.first));
    for (var i = from; i < to; i++) kids.push(i === n ? addCard(g) : cardElement(g.sec.tabs[i], i));
    var rows = Math.ceil(total / geo.cols);
    if (range && range.end < rows) kids.push(spacer(g, true, rows - range.end));
    var same = kids.length === g.el.children.length;
    for (var k = 0; same && k < kids.length; k++) same = g.el.children[k] === kids[k];
    if (!same) g.el.replaceChildren.apply(g.el, kids);
  }

  function measureGeometry() {
    var grid = grids[0].el;
    var tracks = getComputedStyle(grid).gridTemplateColumns.split(' ').filter(function (t) { return t; }).length;
    var card = body.querySelector('.ov-card');
    var cols = Math.max(1, tracks || Math.floor((grid.clientWidth + GAP) / (CARD_MIN + GAP)) || 1);
    var width = (grid.clientWidth - (cols - 1) * GAP) / cols;
    // The computed height: unrounded (rows add up) and free of the entrance's scaling.
    var pitch = card ? parseFloat(getComputedStyle(card).height) + GAP : width * 10 / 16 + META + GAP;
    geo = { cols: cols, pitch: pitch > GAP ? pitch : 1 + GAP };
  }

  // Places every grid's window by the page as it stands; true when one moved.
  function placeOnce() {
    measureGeometry();
    var viewTop = body.scrollTop;
    var height = body.clientHeight || window.innerHeight;
    var origin = body.getBoundingClientRect().top - viewTop;
    var moved = false;
    grids.forEach(function (g) {
      var top = g.el.getBoundingClientRect().top - origin;
      var rows = Math.ceil(countOf(g) / geo.cols);
      var first = Math.max(0, Math.min(rows, Math.floor((viewTop - height - top) / geo.pitch)));
      var end = Math.max(first, Math.min(rows, Math.ceil((viewTop + 2 * height - top) / geo.pitch)));
      var key = first + ':' + end + ':' + geo.cols + ':' + geo.pitch;
      if (g.key === key) return;
      g.key = key;
      fill(g, { first: first, end: end });
      moved = true;
    });
    return moved;
  }

  function place() {
    if (!S.ov.open || !windowing) return;
    // The second pass places the rows by the pitch the first one drew; a third settles a grid
    // that the second one moved.
    for (var pass = 0; pass < 3 && placeOnce(); pass++) { /* again */ }
    cards.forEach(function (c, id) { if (!c.el.isConnected) cards.delete(id); });
  }

  // Scrolls the card into the view, as little as it takes, drawing it first when it is out of
  // the window.
  function reveal(id) {
    var at = -1, g = null;
    for (var i = 0; i < grids.length && at < 0; i++) {
      at = grids[i].sec.tabs.findIndex(function (t) { return t.id === id; });
      g = grids[i];
    }
    if (at < 0) return;
    if (windowing) {
      var origin = body.getBoundingClientRect().top - body.scrollTop;
      var top = g.el.getBoundingClientRect().top - origin + Math.floor(at / geo.cols) * geo.pitch;
      var bottom = top + geo.pitch - GAP;
      if (top < body.scrollTop) body.scrollTop = top;
      else if (bottom > body.scrollTop + body.clientHeight) body.scrollTop = bottom - body.clientHeight;
      place();
    }
    var card = cardOf(id);
    if (card && card.scrollIntoView) card.scrollIntoView({ block: 'nearest' });
  }

  function render() {
    if (!S.ov.open || !body) return;
    var state = st();
    var q = search.value;
    var sections = B.overviewSections(state, q);
    var active = tabOf(state.active);
    var profiles = Array.isArray(state.profiles) ? state.profiles : [];
    var heads = profiles.length > 1 || sections.some(function (s) { return s.incognito; });
    var visible = [];
    sections.forEach(function (s) { s.tabs.forEach(function (t) { visible.push(t.id); }); });
    var has = new Set(visible);
    if (!has.has(S.ov.sel)) {
      S.ov.sel = active && has.has(active.id) ? active.id : visible.length ? visible[0] : null;
    }
    activeId = state.active;
    shown = visible;
    var here = active ? L.profileKey(active) : null;
    var html = '';
    sections.forEach(function (sec) {
      if (heads) {
        var dot = sec.incognito ? '<span class="ov-dot incog">' + icons.icon('incognito') + '</span>' :
          '<span class="ov-dot" style="background:' + (L.hexColor(sec.color) || 'var(--accent)') + '"></span>';
        html += '<div class="ov-head">' + dot + '<span class="ov-name">' + esc(sec.name) + '</span><span class="ov-n">' +
          sec.tabs.length + ' tab</span></div>';
      }
      html += '<div class="ov-grid"></div>';
    });
    if (!visible.length) html = '<div class="ov-none">' + esc('Không có tab nào khớp “' + q + '”') + '</div>';
    var top = body.scrollTop;
    Shell.setHtml(body, html);
    var els = body.querySelectorAll('.ov-grid');
    var was = grids;
    grids = sections.map(function (sec, i) {
      var g = was[i] && was[i].el === els[i] ? was[i] : { el: els[i] };
      g.sec = sec;
      g.add = !q.trim() && sec.profile === here;
      if (g.addEl && g.addEl.dataset.profile !== sec.profile) g.addEl = null;
      g.key = null;
      return g;
    });
    windowing = visible.length >= WINDOW_FROM;
    if (!windowing) {
      geo = { cols: 1, pitch: 0 };
      grids.forEach(function (g) { fill(g, null); });
      cards.forEach(function (c, id) { if (!c.el.isConnected) cards.delete(id); });
    } else {
      place();
    }
    body.scrollTop = top;
    if (windowing) place();
    Shell.setText(count, '(' + tabs().length + ')');
  }

  // ---- Opening and closing.

  function lit(on) {
    ['h-overview', 'v-overview'].forEach(function (id) { Shell.setClass($(id), 'on', on); });
  }

  function open(native) {
    if (S.ov.open || !S.st) return;
    Shell.strip.endHover(true);
    S.ov = { open: true, sel: st().active, closing: false, hideActive: true };
    document.body.classList.add('overview-open');
    search.value = '';
    box.hidden = false;
    box.classList.remove('enter');
    lit(true);
    render();
    Shell.render();
    if (!native) send({ cmd: 'overview', open: true });
  }

  function ready() {
    if (!S.ov.open) return;
    box.classList.remove('enter');
    void box.offsetWidth;
    box.classList.add('enter');
    var active = tabOf(st().active);
    var pic = thumbUrl(active);
    search.focus();
    if (active && pic) reveal(active.id);
    var card = active ? cardOf(active.id) : null;
    if (card && pic) {
      fly(pic, contentRect(), card.querySelector('.ov-pic').getBoundingClientRect(), function () {
        S.ov.hideActive = false;
        var c = cardOf(active.id);
        if (c) c.classList.remove('hold');
      });
    } else {
      S.ov.hideActive = false;
      render();
    }
  }

  function close(id) {
    if (!S.ov.open || S.ov.closing) return;
    S.ov.closing = true;
    var show = id == null ? st().active : id;
    var tab = tabOf(show);
    var card = tab ? cardOf(tab.id) : null;
    var pic = thumbUrl(tab);
    var finish = function () {
      send({ cmd: 'overview', open: false, activate: show });
      hide();
    };
    if (card && pic) {
      var from = card.querySelector('.ov-pic').getBoundingClientRect();
      card.classList.add('hold');
      fly(pic, from, contentRect(), finish);
    } else {
      finish();
    }
  }

  function hide() {
    S.ov = { open: false, sel: null, closing: false, hideActive: false };
    cards.clear();
    if (box) {
      box.hidden = true;
      box.classList.remove('enter');
    }
    document.body.classList.remove('overview-open');
    lit(false);
    setTimeout(function () {
      Array.prototype.forEach.call(document.querySelectorAll('.ov-fly'), function (el) { el.remove(); });
    }, LEFTOVER_MS);
    if (S.st) Shell.render();
  }

  function toggle() {
    if (S.ov.open) close(null);
    else open(false);
  }

  function contentRect() { return $('content').getBoundingClientRect(); }

  // A picture moved from one rectangle to another; `done` runs once, at the transition's end
  // or at the latest when the motion should long be over.
  function fly(src, from, to, done) {
    var el = document.createElement('div');
    el.className = 'ov-fly';
    el.style.backgroundImage = 'url("' + src + '")';
    var placeAt = function (r, radius) {
      el.style.left = r.left + 'px';
      el.style.top = r.top + 'px';
      el.style.width = r.width + 'px';
      el.style.height = r.height + 'px';
      el.style.borderRadius = radius + 'px';
    };
    placeAt(from, 10);
    document.body.appendChild(el);
    var ended = false;
    var end = function () {
      if (ended) return;
      ended = true;
      el.remove();
      done();
    };
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        el.classList.add('moving');
        placeAt(to, 14);
      });
    });
    el.addEventListener('transitionend', end);
    setTimeout(end, FLIGHT_MAX_MS);
  }

  // ---- Keys while open: true when the key was handled.

  function firstRow() {
    if (windowing) return Math.max(1, Math.min(geo.cols, grids[0].sec.tabs.length));
    var cards = body.querySelectorAll('.ov-grid .ov-card');
    if (!cards.length) return 1;
    var top = cards[0].offsetTop, n = 0;
    for (var i = 0; i < cards.length && cards[i].offsetTop === top && cards[i].parentNode === cards[0].parentNode; i++) n++;
    return Math.max(1, n);
  }

  function move(by) {
    var ids = shown;
    if (!ids.length) return;
    var at = ids.indexOf(S.ov.sel);
    var next = Math.max(0, Math.min(ids.length - 1, (at < 0 ? 0 : at) + by));
    S.ov.sel = ids[next];
    Array.prototype.forEach.call(body.querySelectorAll('.ov-card'), function (c) {
      c.classList.toggle('sel', Number(c.dataset.id) === S.ov.sel);
    });
    reveal(S.ov.sel);
  }

  function key(e) {
    var typing = document.activeElement === search && search.value !== '';
    if (e.key === 'Escape') {
      if (search.value) { search.value = ''; S.ov.sel = null; render(); }
      else close(null);
      return true;
    }
    if (e.key === 'Enter') {
      if (S.ov.sel != null) close(S.ov.sel);
      return true;
    }
    if ((e.key === 'ArrowRight' || e.key === 'ArrowLeft') && !typing) {
      move(e.key === 'ArrowRight' ? 1 : -1);
      return true;
    }
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      move((e.key === 'ArrowDown' ? 1 : -1) * firstRow());
      return true;
    }
    if ((e.key === 'Delete' && !typing) || (e.ctrlKey && e.code === 'KeyW')) {
      if (S.ov.sel != null) send({ cmd: 'closeTab', id: S.ov.sel });
      return true;
    }
    return false;
  }

  Shell.on('overview', function (m) {
    if (m.open === true) open(true);
    else if (m.open === false && S.ov.open) hide();
  });
  Shell.on('overviewReady', ready);
  Shell.on('overviewToggle', toggle);
  Shell.hooks.afterState.push(function (m) {
    if (S.ov.open) render();
    else if (m.overview === true) open(true);
  });
  Shell.hooks.overviewOpen = function () { return S.ov.open; };
  Shell.hooks.toggleOverview = toggle;

  Shell.overview = {
    isOpen: function () { return S.ov.open; },
    key: key,
    toggle: toggle,
    close: close
  };
  build();
})();
