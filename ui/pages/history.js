// The history page: the profile's visited pages, newest first under day headings, a search
// that asks the program, "Xem thêm" for the next page of results and the clearing menu. Only
// the rows in sight are in the document (vlist.js), however many pages were asked for.
(function () {
  'use strict';

  var T = window.Talvo;
  var SEARCH_DELAY_MS = 150;

  var items = [];
  var query = '';
  var timer = null;
  var rows = null;  // the virtual list while items are shown
  var shown = [];  // its rows: day headings and items

  var box = document.getElementById('q');
  var list = document.getElementById('list');
  var more = document.getElementById('more');
  var clear = document.getElementById('clear');
  var menu = document.getElementById('clear-menu');

  function dayOf(ms) {
    var d = new Date(ms);
    return d.getFullYear() + '-' + d.getMonth() + '-' + d.getDate();
  }

  function row(entry) {
    var item = entry.item;
    var count = Number(item.visitCount) > 1 ? ' · ' + Number(item.visitCount) + ' lần' : '';
    return '<div class="entry vcard' + (entry.first ? ' first' : '') + (entry.last ? ' last' : '') +
      '" data-index="' + entry.index + '">' +
      '<span class="time">' + T.esc(T.fmtTime(item.lastVisit)) + '</span>' +
      T.tile(item.url, item.title, 28) +
      '<div class="grow"><div class="name">' + T.esc(item.title || item.url) + '</div>' +
      '<div class="sub">' + T.esc(T.hostOf(item.url) + count) + '</div></div>' +
      '<div class="acts"><button class="btn-icon del" type="button" title="Xoá khỏi lịch sử">' +
      T.icon('close') + '</button></div></div>';
  }

  function heading(entry) {
    return '<h2 class="day' + (entry.index ? '' : ' top') + '">' + T.esc(T.fmtDay(entry.at)) + '</h2>';
  }

  // The rows of the list: a heading where the day changes, then that day's items, drawn as
  // one card. Items appended to the list add to the rows already made (`from` on).
  function addEntries(out, from) {
    var last = out.length ? out[out.length - 1] : null;
    var day = last ? (last.day !== undefined ? last.day : dayOf(last.item.lastVisit)) : null;
    for (var i = from; i < items.length; i++) {
      var item = items[i];
      var d = dayOf(item.lastVisit);
      if (d !== day) {
        if (out.length) out[out.length - 1].last = true;
        out.push({ day: d, at: item.lastVisit, index: i });
        day = d;
      } else if (out.length && out[out.length - 1].last) {
        // The row that ended the card goes on: a copy, so that the list draws it again.
        var open = Object.assign({}, out[out.length - 1]);
        open.last = false;
        out[out.length - 1] = open;
      }
      out.push({ item: item, index: i, first: out[out.length - 1].day !== undefined });
    }
    if (out.length) out[out.length - 1].last = true;
    return out;
  }

  function kind(entry) {
    if (entry.day !== undefined) return entry.index ? 'day' : 'day-top';
    return 'row' + (entry.first ? '-first' : '') + (entry.last ? '-last' : '');
  }

  function draw() {
    if (!items.length) {
      if (rows) rows.destroy();
      rows = null;
      list.innerHTML = '<div class="empty">' + T.icon('history') + '<div>' +
        (query ? 'Không tìm thấy kết quả' : 'Lịch sử trống') + '</div></div>';
      return;
    }
    if (!rows) {
      rows = window.TalvoVList.create(list, {
        render: function (entry) { return entry.day !== undefined ? heading(entry) : row(entry); },
        key: function (entry) { return entry.day !== undefined ? 'd:' + entry.day : entry.item.url; },
        kind: kind,
        estimate: 47
      });
    }
    rows.set(shown);
  }

  function closeMenu() {
    menu.classList.remove('open');
  }

  T.on('history', function (m) {
    // A late answer for an earlier text, or to a clearing made while a text is searched.
    if (String(m.query == null ? '' : m.query) !== query) return;
    var got = Array.isArray(m.items) ? m.items : [];
    var appended = Number(m.offset) > 0;
    var from = appended ? items.length : 0;
    items = appended ? items.concat(got) : got;
    shown = addEntries(appended ? shown : [], from);
    more.hidden = !!m.done;
    draw();
  });

  box.addEventListener('input', function () {
    clearTimeout(timer);
    timer = setTimeout(function () {
      query = box.value;
      T.send({ cmd: 'historyQuery', query: query, offset: 0 });
    }, SEARCH_DELAY_MS);
  });

  more.addEventListener('click', function () {
    T.send({ cmd: 'historyQuery', query: query, offset: items.length });
  });

  list.addEventListener('click', function (e) {
    var el = e.target.closest('.entry');
    if (!el) return;
    var item = items[Number(el.getAttribute('data-index'))];
    if (!item) return;
    if (e.target.closest('.del')) {
      T.send({ cmd: 'historyDelete', url: item.url });
      items = items.filter(function (other) { return other.url !== item.url; });
      shown = addEntries([], 0);
      draw();
      return;
    }
    T.send({ cmd: 'openUrl', url: item.url, newTab: !!e.ctrlKey });
  });

  clear.addEventListener('click', function (e) {
    e.stopPropagation();
    menu.classList.toggle('open');
  });

  menu.addEventListener('click', function (e) {
    var choice = e.target.closest('[data-span]');
    if (!choice) return;
    e.stopPropagation();
    var span = Number(choice.getAttribute('data-span'));
    T.send({ cmd: 'historyClear', since: span ? Date.now() - span : 0 });
    T.toast('Đã xoá lịch sử');
    closeMenu();
  });

  document.addEventListener('click', closeMenu);
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') closeMenu();
  });

  T.fillIcons(document);
  T.ready('history');
})();
