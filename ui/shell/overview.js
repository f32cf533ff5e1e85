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
    if (visible.indexOf(S.ov.sel) < 0) {
      S.ov.sel = active && visible.indexOf(active.id) >= 0 ? active.id : visible.length ? visible[0] : null;
    }
    var here = active ? L.profileKey(active) : null;
    var html = '';
    sections.forEach(function (sec) {
      if (heads) {
        var dot = sec.incognito ? '<span class="ov-dot incog">' + icons.icon('incognito') + '</span>' :
          '<span class="ov-dot" style="background:' + (L.hexColor(sec.color) || 'var(--accent)') + '"></span>';
        html += '<div class="ov-head">' + dot + '<span class="ov-name">' + esc(sec.name) + '</span><span class="ov-n">' +
          sec.tabs.length + ' tab</span></div>';
      }
      html += '<div class="ov-grid">';
      sec.tabs.forEach(function (t, n) { html += cardHtml(t, n, state.active); });
      if (!q.trim() && sec.profile === here) {
        html += '<button class="ov-add" type="button" data-profile="' + esc(sec.profile) + '">' + icons.icon('plus') +
          '<span>Tab mới</span></button>';
      }
      html += '</div>';
    });
    if (!visible.length) html = '<div class="ov-none">' + esc('Không có tab nào khớp “' + q + '”') + '</div>';
    var top = body.scrollTop;
    Shell.setHtml(body, html);
    body.scrollTop = top;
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
    var card = active ? cardOf(active.id) : null;
    var pic = thumbUrl(active);
    search.focus();
    if (card && pic) {
      if (card.scrollIntoView) card.scrollIntoView({ block: 'nearest' });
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

  function cardIds() {
    return Array.prototype.map.call(body.querySelectorAll('.ov-card'), function (c) { return Number(c.dataset.id); });
  }

  function firstRow() {
    var cards = body.querySelectorAll('.ov-grid .ov-card');
    if (!cards.length) return 1;
    var top = cards[0].offsetTop, n = 0;
    for (var i = 0; i < cards.length && cards[i].offsetTop === top && cards[i].parentNode === cards[0].parentNode; i++) n++;
    return Math.max(1, n);
  }

  function move(by) {
    var ids = cardIds();
    if (!ids.length) return;
    var at = ids.indexOf(S.ov.sel);
    var next = Math.max(0, Math.min(ids.length - 1, (at < 0 ? 0 : at) + by));
    S.ov.sel = ids[next];
    Array.prototype.forEach.call(body.querySelectorAll('.ov-card'), function (c) {
      c.classList.toggle('sel', Number(c.dataset.id) === S.ov.sel);
    });
    var card = cardOf(S.ov.sel);
    if (card && card.scrollIntoView) card.scrollIntoView({ block: 'nearest' });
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
