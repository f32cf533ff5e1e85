// The downloads page: every record of the download list under day headings, filtered and
// searched here; a running download updates its row in place. Names, addresses and errors are
// only ever text on the page. Only the rows in sight are in the document (vlist.js).
(function () {
  'use strict';

  var T = window.Talvo;
  var L = window.DownloadsLogic;

  var items = [];
  var filter = 'all';
  var query = '';
  var seen = null; // ids shown so far; null until the first render
  var parts = new WeakMap(); // row -> {status, fill, shape}
  var vlist = null; // the virtual list while records are shown

  var list = document.getElementById('list');
  var box = document.getElementById('q');
  var summary = document.getElementById('summary');
  var filters = document.getElementById('filters');
  var clear = document.getElementById('clear');
  var folder = document.getElementById('folder');
  var foot = document.getElementById('foot');
  var dir = document.getElementById('dir');

  function el(tag, cls, text) {
    var node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function iconInto(node, name) {
    node.insertAdjacentHTML('afterbegin', T.icon(name));
  }

  function drawFilters() {
    filters.textContent = '';
    L.FILTERS.forEach(function (f) {
      var b = el('button', f.id === filter ? 'on' : '');
      b.type = 'button';
      b.setAttribute('role', 'tab');
      b.setAttribute('data-filter', f.id);
      b.appendChild(el('span', '', f.label));
      if (f.id === 'active') {
        var badge = el('span', 'badge');
        badge.id = 'active-count';
        b.appendChild(badge);
      }
      b.addEventListener('click', function () {
        filter = f.id;
        filters.querySelectorAll('button').forEach(function (x) {
          x.classList.toggle('on', x.getAttribute('data-filter') === filter);
        });
        render();
      });
      filters.appendChild(b);
    });
  }

  function copyText(text) {
    var fallback = function () {
      var area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.style.position = 'fixed';
      area.style.opacity = '0';
      document.body.appendChild(area);
      area.select();
      var ok = false;
      try {
        ok = document.execCommand('copy');
      } catch (e) {
        ok = false;
      }
      area.remove();
      T.toast(ok ? 'Đã sao chép liên kết tải' : 'Không sao chép được');
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(function () { T.toast('Đã sao chép liên kết tải'); }, fallback);
    } else {
      fallback();
    }
  }

  function act(d, action) {
    if (action === 'copy') copyText(String(d.url || ''));
    else T.send({ cmd: 'downloadAction', id: d.id, action: action });
  }

  function fillBar(bar, fill, d) {
    var width = L.barWidth(d);
    bar.classList.toggle('indeterminate', width === null);
    fill.style.width = width === null ? '' : width + '%';
  }

  function makeRow(d, fresh) {
    var off = d.state !== 'done' && !L.isActive(d);
    var row = el('div', 'entry');
    if (off || d.missing) row.classList.add('off');
    if (d.state === 'cancelled' || d.missing) row.classList.add('struck');
    if (fresh) row.classList.add('new');
    row.setAttribute('data-id', String(d.id));
    row.appendChild(el('span', 'ext', L.extension(d.file)));
    var body = el('div', 'grow');
    var name;
    var file = String(d.file || '') || String(d.url || '');
    if (L.present(d)) {
      name = el('button', 'name', file);
      name.type = 'button';
      name.title = 'Mở\n' + String(d.path || '');
      name.addEventListener('click', function () { act(d, 'open'); });
    } else {
      name = el('div', 'name', file);
    }
    body.appendChild(name);
    body.appendChild(el('div', 'sub', L.host(d.url)));
    var status = el('div', 'status', L.status(d));
    body.appendChild(status);
    var fill = null;
    if (L.isActive(d)) {
      var bar = el('div', 'bar');
      fill = el('div', 'fill');
      bar.appendChild(fill);
      fillBar(bar, fill, d);
      body.appendChild(bar);
    }
    row.appendChild(body);
    var acts = el('div', 'acts');
    L.buttons(d).forEach(function (b) {
      var button = el('button', 'btn', b.label);
      button.type = 'button';
      button.setAttribute('data-action', b.action);
      button.addEventListener('click', function () { act(d, b.action); });
      acts.appendChild(button);
    });
    row.appendChild(acts);
    parts.set(row, { status: status, fill: fill, shape: L.shape(d) });
    return row;
  }

  // A heading, or a record's row with its part of its day's card.
  function entryElement(entry) {
    if (entry.label !== undefined) return el('h2', 'day' + (entry.top ? ' top' : ''), entry.label);
    var row = makeRow(entry.d, entry.fresh);
    entry.fresh = false;  // the drop-in plays once, not each time the row scrolls back in
    row.classList.add('vcard');
    if (entry.first) row.classList.add('first');
    if (entry.last) row.classList.add('last');
    return row;
  }

  // A running download's row keeps its element: only its status and bar change.
  function refreshRow(row, entry) {
    var p = parts.get(row);
    if (!p || entry.label !== undefined || p.shape !== L.shape(entry.d) ||
        row.classList.contains('first') !== !!entry.first || row.classList.contains('last') !== !!entry.last) {
      return false;
    }
    p.status.textContent = L.status(entry.d);
    if (p.fill) fillBar(p.fill.parentNode, p.fill, entry.d);
    return true;
  }

  function entryKind(entry) {
    if (entry.label !== undefined) return entry.top ? 'day-top' : 'day';
    return (L.isActive(entry.d) ? 'bar' : 'row') + (entry.first ? '-first' : '') + (entry.last ? '-last' : '');
  }

  function emptyState(title, line) {
    var box = el('div', 'empty');
    iconInto(box, 'download');
    box.appendChild(el('div', 'title', title));
    box.appendChild(el('div', '', line));
    return box;
  }

  function render() {
    var counts = L.counts(items);
    summary.textContent = L.summary(items);
    var badge = document.getElementById('active-count');
    if (badge) {
      badge.textContent = String(counts.active);
      badge.hidden = counts.active === 0;
    }
    clear.disabled = counts.finished === 0;

    var visible = L.visible(items, filter, query);
    if (!visible.length) {
      if (vlist) vlist.destroy();
      vlist = null;
      list.textContent = '';
      if (!items.length) {
        list.appendChild(emptyState('Chưa có tệp nào được tải',
          'Tệp bạn tải bằng Talvo sẽ nằm ở đây, kể cả sau khi đóng trình duyệt.'));
      } else {
        list.appendChild(emptyState('Không có lượt tải nào khớp', 'Thử từ khoá khác hoặc chọn “Tất cả”.'));
      }
      return;
    }
    var first = seen === null;
    if (first) seen = {};
    var entries = [];
    L.groups(visible).forEach(function (g, gi) {
      entries.push({ label: g.label, key: 'g:' + g.key, top: gi === 0 });
      g.items.forEach(function (d, i) {
        entries.push({ d: d, fresh: !first && !seen[d.id], first: i === 0, last: i === g.items.length - 1 });
        seen[d.id] = true;
      });
    });
    if (!vlist) {
      vlist = window.TalvoVList.create(list, {
        render: entryElement,
        key: function (entry) { return entry.label !== undefined ? entry.key : entry.d.id; },
        kind: entryKind,
        refresh: refreshRow,
        estimate: 64
      });
    }
    vlist.set(entries);
  }

  T.on('downloads', function (m) {
    items = Array.isArray(m.items) ? m.items : [];
    var folderText = typeof m.dir === 'string' ? m.dir : '';
    dir.textContent = folderText;
    foot.hidden = folderText === '';
    render();
  });

  box.addEventListener('input', function () {
    query = box.value;
    render();
  });
  document.addEventListener('keydown', function (e) {
    if (e.key === '/' && document.activeElement !== box && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      box.focus();
    }
  });
  folder.addEventListener('click', function () { T.send({ cmd: 'downloadsMenu', action: 'folder' }); });
  clear.addEventListener('click', function () {
    T.send({ cmd: 'downloadsMenu', action: 'clearAll' });
    T.toast('Đã xoá danh sách — các tệp đã tải vẫn còn trên máy');
  });
  // Files may have been moved or deleted while the page was out of sight.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'visible') T.send({ cmd: 'downloadsRequest' });
  });

  T.fillIcons(document);
  drawFilters();
  render();
  T.ready('downloads');
})();
