// The task manager page: draws the program's task report (tabs and processes with their
// memory and CPU, pages that hang) and sends the actions on them. The report is asked for
// every 2 s while the page is visible; elements are kept per row and rewritten only when their
// markup changes, so the list never flickers, and only the rows in sight are in the document.
(function () {
  'use strict';

  var T = window.Talvo;
  var REQUEST_EVERY_MS = 2000;
  var SECOND_REPORT_MS = 1000;
  var AFTER_ACTION_MS = 350;
  var REPEAT_GUARD_MS = 1200;
  var MIB = 1048576;

  var SYSTEM_ICONS = {
    talvo: 'layers', ui: 'sidebar', browser: 'globe', gpu: 'monitor', utility: 'gear',
    aux: 'puzzle', spare: 'bolt', embed: 'duplicate'
  };
  var GROUPS = [['tabs', 'Thẻ'], ['browser', 'Trình duyệt']];
  var COLUMNS = [['', 'Tác vụ'], ['memory', 'Bộ nhớ'], ['cpu', 'CPU']];
  var TOASTS = { taskEndProcess: 'Đã dừng tiến trình', closeTab: 'Đã đóng thẻ' };

  var state = {
    data: null,
    sort: '',
    known: Object.create(null),  // keys of the rows shown so far
    list: null,
    acted: Object.create(null),
    shown: false,
    first: true,
    alertsKey: null,
    reason: null,
    tiles: null
  };

  var statsBox = document.getElementById('stats');
  var alertsBox = document.getElementById('alerts');
  var noteBox = document.getElementById('note');
  var colsBox = document.getElementById('cols');
  var rowsBox = document.getElementById('rows');
  var live = document.getElementById('live');
  var liveText = document.getElementById('live-text');

  // ---- Formatting (vi-VN).

  function nf(x, d) {
    return Number(x).toLocaleString('vi-VN', { minimumFractionDigits: d, maximumFractionDigits: d });
  }

  function memoryParts(bytes, atLeastOne) {
    var b = Number(bytes) || 0;
    if (b <= 0) return ['—', ''];
    var mib = b / MIB;
    if (mib < 1024) {
      var whole = Math.round(mib);
      return [nf(atLeastOne ? Math.max(1, whole) : whole, 0), 'MB'];
    }
    return [nf(mib / 1024, 2), 'GB'];
  }

  function fmtMemory(bytes) {
    var p = memoryParts(bytes, true);
    return p[1] ? p[0] + ' ' + p[1] : p[0];
  }

  function fmtCpu(v) {
    if (v === null || v === undefined || !isFinite(v)) return '—';
    if (v < 0.05) return '0%';
    return nf(v, 1) + '%';
  }

  function fmtCpuTile(v) {
    if (v === null || v === undefined || !isFinite(v)) return '—';
    return nf(v, v < 10 ? 1 : 0) + '%';
  }

  // ---- Requests and actions.

  function request() {
    if (document.visibilityState === 'hidden') return;
    T.send({ cmd: 'tasksRequest' });
  }

  function act(text) {
    var command;
    try {
      command = JSON.parse(text);
    } catch (e) {
      return;
    }
    if (!command || typeof command !== 'object' || typeof command.cmd !== 'string') return;
    var now = Date.now();
    // A double click never ends two processes.
    if (state.acted[text] !== undefined && now - state.acted[text] < REPEAT_GUARD_MS) return;
    state.acted[text] = now;
    delete command._tab;
    T.send(command);
    var toast = TOASTS[command.cmd];
    if (command.cmd === 'stopTab') toast = command.reload ? 'Đang dừng và tải lại trang…' : 'Đang dừng trang…';
    if (toast) T.toast(toast);
    setTimeout(request, AFTER_ACTION_MS);
  }

  function actionAttr(command) {
    return ' data-act="' + T.esc(JSON.stringify(command)) + '"';
  }

  function button(icon, tip, command, red) {
    return '<button class="tm-act' + (red ? ' red' : '') + '" type="button" title="' + T.esc(tip) + '"' +
      ' aria-label="' + T.esc(tip) + '"' + actionAttr(command) + '>' + T.icon(icon) + '</button>';
  }

  function textButton(icon, label, command, cls) {
    return '<button class="btn' + (cls ? ' ' + cls : '') + '" type="button"' + actionAttr(command) + '>' +
      (icon ? T.icon(icon) : '') + T.esc(label) + '</button>';
  }

  // ---- Tabs.

  function safeFavicon(path) {
    return typeof path === 'string' && /^\/favicon\/\d+\?v=\d+$/.test(path) ? path : null;
  }

  function tabName(tab) {
    if (tab.title && /\S/.test(tab.title)) return tab.title;
    return tab.host || 'Thẻ mới';
  }

  function tabPicture(tab) {
    if (!tab) return '<span class="tm-pic">' + T.icon('globe') + '</span>';
    if (tab.sleeping) return '<span class="tm-pic">' + T.icon('moon') + '</span>';
    var icon = safeFavicon(tab.favicon);
    if (icon) return '<span class="tm-pic"><img src="' + T.esc(icon) + '" alt=""></span>';
    return '<span class="tm-pic">' + T.icon(tab.incognito ? 'incognito' : tab.internal ? 'layers' : 'globe') + '</span>';
  }

  function chip(text, cls, icon) {
    return '<span class="chip' + (cls ? ' ' + cls : '') + '">' + (icon ? T.icon(icon) : '') + T.esc(text) + '</span>';
  }

  function chips(tab, status) {
    if (!tab) return '';
    var out = '';
    if (status === 'unresponsive' || tab.unresponsive) out += chip('Không phản hồi', 'red', 'warning');
    else if (status === 'crashed' || tab.crashed) out += chip('Đã dừng', 'amber');
    else if (tab.sleeping) out += chip('Đang ngủ', 'grey');
    if (tab.active) out += chip('Đang xem');
    if (tab.audible) out += chip('Đang phát', '', 'volume');
    if (tab.incognito) out += chip('Ẩn danh', 'grey', 'incognito');
    return out;
  }

  function tabActions(tab, pid, shared, hung) {
    var out = '';
    if (!tab.active) {
      out += tab.sleeping
        ? button('play', 'Đánh thức và chuyển tới thẻ này', { cmd: 'activateTab', id: tab.id })
        : button('external', 'Chuyển tới thẻ này', { cmd: 'activateTab', id: tab.id });
    }
    if (!tab.sleeping) {
      out += hung
        ? button('reload', 'Dừng trang rồi tải lại', { cmd: 'stopTab', id: tab.id, reload: true })
        : button('reload', 'Tải lại', { cmd: 'reloadTab', id: tab.id });
    }
    if (!tab.sleeping && !tab.crashed && (pid || hung)) {
      var tip = shared ? 'Dừng trang — các thẻ dùng chung tiến trình này cũng dừng theo'
        : 'Dừng trang (kết thúc tiến trình của trang)';
      out += button('stopCircle', tip, pid ? { cmd: 'taskEndProcess', pid: pid, _tab: tab.id } : { cmd: 'stopTab', id: tab.id }, true);
    }
    out += button('close', 'Đóng thẻ', { cmd: 'closeTab', id: tab.id }, true);
    return out;
  }

  // ---- Rows.

  function tabsById() {
    var map = Object.create(null);
    (state.data && state.data.tabs || []).forEach(function (t) { map[t.id] = t; });
    return map;
  }

  function cpuCell(v) {
    var cls = 'num';
    if (v === null || v === undefined) cls += ' dim';
    else if (v >= 50) cls += ' cpu-hot';
    else if (v >= 15) cls += ' cpu-mid';
    return '<div class="' + cls + '">' + T.esc(fmtCpu(v)) + '</div>';
  }

  function memoryCell(bytes, largest) {
    var b = Number(bytes) || 0;
    var html = '<div class="num' + (b ? '' : ' dim') + '">' + T.esc(fmtMemory(b));
    if (b && largest > 0) {
      var width = Math.max(3, Math.round(b / largest * 100));
      html += '<div class="tm-bar"><div class="fill" style="width:' + width + '%"></div></div>';
    }
    return html + '</div>';
  }

  function nameCell(picture, title, detail, chipsHtml) {
    return '<div class="tm-name">' + picture + '<div class="tm-text">' +
      '<div class="tm-title" title="' + T.esc(title) + '">' + T.esc(title) + '</div>' +
      (detail ? '<div class="tm-detail">' + T.esc(detail) + '</div>' : '') +
      '<div class="tm-chips">' + (chipsHtml || '') + '</div></div></div>';
  }

  function rowParts(row, tabs, largest) {
    var rowTabs = (row.tabs || []).map(function (id) { return tabs[id]; }).filter(Boolean);
    var isTab = row.kind === 'tab' || row.kind === 'sleeping';
    var first = rowTabs[0];
    var shared = rowTabs.length > 1;
    var hung = row.kind === 'tab' && (row.status === 'unresponsive' || rowTabs.some(function (t) { return t.unresponsive; }));
    var cls = 'tm-row' + (hung ? ' hung' : '') + (row.kind === 'sleeping' ? ' sleeping' : '');

    var picture;
    if (isTab) picture = tabPicture(first);
    else picture = '<span class="tm-pic sys">' + T.icon(SYSTEM_ICONS[row.kind] || 'cpu') + '</span>';
    var firstChips = isTab ? chips(first, shared ? null : row.status) : '';
    var actions = '';
    if (isTab && first) {
      var firstHung = first.unresponsive || (!shared && row.status === 'unresponsive');
      actions = tabActions(first, row.canEnd ? row.pid : 0, shared, firstHung);
    } else if (row.canEnd && row.pid) {
      actions = button('stopCircle', 'Kết thúc tiến trình này', { cmd: 'taskEndProcess', pid: row.pid }, true);
    }
    var html = '<div class="tm-line">' + nameCell(picture, row.title || '', row.detail || '', firstChips) +
      memoryCell(row.memory, largest) + cpuCell(row.cpu) +
      '<div class="num pid">' + (row.pid ? T.esc(String(row.pid)) : '—') + '</div>' +
      '<div class="tm-acts">' + actions + '</div></div>';
    if (isTab) {
      rowTabs.slice(1).forEach(function (t) {
        html += '<div class="tm-line sub">' + nameCell(tabPicture(t), tabName(t), '', chips(t, null)) +
          '<div class="num"></div><div class="num"></div><div class="num pid"></div>' +
          '<div class="tm-acts">' + tabActions(t, 0, true, t.unresponsive) + '</div></div>';
      });
    }
    return { cls: cls, html: html };
  }

  function sortedRows(rows) {
    if (!state.sort) return rows;
    var value = state.sort === 'memory'
      ? function (r) { return Number(r.memory) || 0; }
      : function (r) { return r.cpu === null || r.cpu === undefined ? -1 : Number(r.cpu); };
    return rows.map(function (r, i) { return [r, i]; }).sort(function (a, b) {
      return value(b[0]) - value(a[0]) || a[1] - b[1];
    }).map(function (p) { return p[0]; });
  }

  // One element per key, rewritten only when its markup changes; new ones drop in once the
  // list has been shown. Only the rows in sight are in the document (vlist.js).
  function fill(el, item) {
    var parts = item.parts();
    if (el.__html !== parts.html) {
      el.innerHTML = parts.html;
      el.__html = parts.html;
    }
    var cls = parts.cls + (el.__entering ? ' enter' : '');
    if (el.className !== cls) el.className = cls;
    el.__entering = false;
    return true;
  }

  function make(item) {
    var el = document.createElement('div');
    if (state.shown && !state.known[item.key] && !document.documentElement.classList.contains('no-motion')) {
      el.addEventListener('animationend', function () { el.classList.remove('enter'); }, { once: true });
      el.__entering = true;
    }
    state.known[item.key] = true;
    fill(el, item);
    return el;
  }


  function place(items) {
    if (!state.list) {
      state.list = window.TalvoVList.create(rowsBox, {
        render: make,
        key: function (item) { return item.key; },
        kind: function (item) { return item.kind; },
        refresh: fill,
        estimate: 51
      });
    }
    var keep = Object.create(null);
    items.forEach(function (item) { keep[item.key] = true; });
    // A row that went and comes back later drops in again.
    Object.keys(state.known).forEach(function (key) { if (!keep[key]) delete state.known[key]; });
    state.list.set(items);
  }

  function fixed(key, cls, html) {
    var parts = { cls: cls, html: html };
    return { key: key, kind: cls, parts: function () { return parts; } };
  }

  // A row's markup is made only when the row comes in sight. Rows of one kind are as tall as
  // each other: the lines they hold and whether a detail and chips are on them.
  function lazyRow(r, tabs, largest) {
    var made = null;
    var rowTabs = (r.tabs || []).map(function (id) { return tabs[id]; }).filter(Boolean);
    var isTab = r.kind === 'tab' || r.kind === 'sleeping';
    var marked = isTab && (r.status === 'unresponsive' || r.status === 'crashed' || rowTabs.some(function (t) {
      return t.unresponsive || t.crashed || t.sleeping || t.active || t.audible || t.incognito;
    }));
    return {
      key: String(r.key),
      kind: 'tm-row:' + Math.max(1, isTab ? rowTabs.length : 1) + ':' + !!r.detail + ':' + marked,
      parts: function () { return made || (made = rowParts(r, tabs, largest)); }
    };
  }

  function drawRows() {
    var rows = state.data && state.data.rows || [];
    var tabs = tabsById();
    var largest = 0;
    rows.forEach(function (r) { largest = Math.max(largest, Number(r.memory) || 0); });
    var items = [];
    GROUPS.forEach(function (g) {
      var mine = sortedRows(rows.filter(function (r) { return r.group === g[0]; }));
      if (!mine.length) return;
      items.push(fixed('g:' + g[0], 'tm-group', T.esc(g[1]) + '<span class="count">' + mine.length + '</span>'));
      mine.forEach(function (r) { items.push(lazyRow(r, tabs, largest)); });
    });
    if (!items.length) items.push(fixed('empty', 'tm-empty', 'Chưa có số liệu.'));
    place(items);
    state.shown = true;
  }

  function drawColumns() {
    var html = COLUMNS.map(function (c) {
      var on = state.sort === c[0];
      var tip = c[0] ? 'Xếp theo ' + c[1].toLowerCase() + ', nhiều nhất trước' : 'Xếp theo thứ tự thẻ';
      return '<div class="' + (c[0] ? 'num' : '') + '"><button type="button" class="' + (on ? 'on' : '') +
        '" data-sort="' + c[0] + '" title="' + T.esc(tip) + '">' + T.esc(c[1]) +
        (on && c[0] ? T.icon('chevronDown') : '') + '</button></div>';
    }).join('') +
      '<div class="num pid" title="Mã tiến trình — trùng với cột PID của trình giám sát hệ thống">PID</div><div></div>';
    if (colsBox.innerHTML !== html) colsBox.innerHTML = html;
  }

  // ---- Tiles, alerts, note, pill.

  function buildTiles() {
    var defs = [['memory', 'layers', 'Bộ nhớ'], ['cpu', 'cpu', 'CPU'], ['tabs', 'duplicate', 'Thẻ'], ['processes', 'grid', 'Tiến trình']];
    statsBox.innerHTML = defs.map(function (d) {
      return '<div class="tm-stat" data-tile="' + d[0] + '"><div class="label">' + T.icon(d[1]) + T.esc(d[2]) + '</div>' +
        '<div class="value"></div><div class="small"></div>' +
        (d[0] === 'cpu' ? '<div class="tm-meter"><div class="fill"></div></div>' : '') + '</div>';
    }).join('');
    state.tiles = {};
    defs.forEach(function (d) {
      var el = statsBox.querySelector('[data-tile="' + d[0] + '"]');
      state.tiles[d[0]] = { value: el.querySelector('.value'), small: el.querySelector('.small'), fill: el.querySelector('.fill') };
    });
  }

  function setTile(name, valueHtml, small) {
    var t = state.tiles[name];
    if (t.value.innerHTML !== valueHtml) t.value.innerHTML = valueHtml;
    if (t.small.textContent !== small) t.small.textContent = small;
  }

  function drawTiles() {
    if (!state.tiles) buildTiles();
    var d = state.data;
    var totals = d.totals || {};
    var mem = memoryParts(totals.memory, false);
    setTile('memory', T.esc(mem[0]) + (mem[1] ? '<span class="unit">' + mem[1] + '</span>' : ''),
      d.measured ? 'Talvo cùng mọi thẻ đang mở' : d.available ? 'Đang đo…' : 'Không đo trên máy này');
    var cpu = totals.cpu;
    var noCpu = cpu === null || cpu === undefined;
    setTile('cpu', T.esc(fmtCpuTile(cpu)),
      noCpu ? (d.available ? 'Đang đo…' : 'Không đo trên máy này') : 'trên toàn bộ CPU của máy');
    var share = noCpu ? 0 : Math.min(100, Math.round(cpu));
    state.tiles.cpu.fill.style.width = share + '%';
    state.tiles.cpu.fill.classList.toggle('hot', share >= 60);
    var tabs = d.tabs || [];
    var asleep = tabs.filter(function (t) { return t.sleeping; }).length;
    setTile('tabs', T.esc(String(tabs.length)), asleep ? asleep + ' thẻ đang ngủ, không tốn bộ nhớ' : 'Tất cả đang hoạt động');
    setTile('processes', d.measured ? T.esc(String(totals.processes)) : '—', 'Mỗi trang chạy tách riêng');
  }

  function drawAlerts() {
    var hung = (state.data.tabs || []).filter(function (t) { return t.unresponsive; });
    var key = JSON.stringify(hung.map(function (t) { return [t.id, t.title]; }));
    if (key === state.alertsKey) return;
    state.alertsKey = key;
    alertsBox.innerHTML = hung.map(function (t) {
      var name = t.title || t.host || 'Thẻ';
      return '<div class="tm-alert">' + T.icon('warning') + '<div class="grow">' +
        '<div class="what">' + T.esc('“' + name + '” không phản hồi') + '</div>' +
        '<div class="why">Trang này đang quá bận hoặc đã treo. Các thẻ khác và Talvo vẫn hoạt động bình thường.</div></div>' +
        '<div class="acts">' + textButton('reload', 'Dừng và tải lại', { cmd: 'stopTab', id: t.id, reload: true }) +
        textButton('', 'Dừng trang', { cmd: 'stopTab', id: t.id }, 'danger') +
        textButton('', 'Đóng thẻ', { cmd: 'closeTab', id: t.id }) + '</div></div>';
    }).join('');
  }

  function drawNote() {
    var d = state.data;
    if (d.available) {
      noteBox.hidden = true;
      state.reason = null;
      return;
    }
    noteBox.hidden = false;
    if (state.reason === d.reason) return;
    state.reason = d.reason;
    noteBox.innerHTML = d.reason === 'safeMode'
      ? T.icon('warning') + '<div class="grow">Talvo đang ở chế độ an toàn sau sự cố nên tạm không đo bộ nhớ và CPU. Bạn vẫn dừng, tải lại hoặc đóng từng thẻ ở đây được.</div>'
      : T.icon('warning') + '<div class="grow">Việc đo bộ nhớ và CPU đang tắt trên máy này, vì lần trước Talvo đã dừng đột ngột đúng lúc đo. Bạn vẫn dừng, tải lại hoặc đóng từng thẻ ở đây được.</div>' +
        textButton('', 'Bật lại', { cmd: 'reenableFeature', name: 'tabMemory' }, 'primary');
  }

  function drawPill() {
    var on = !!state.data.available;
    live.classList.toggle('off', !on);
    liveText.textContent = on ? 'Trực tiếp' : 'Không đo';
  }

  function draw() {
    if (!state.data) return;
    drawTiles();
    drawAlerts();
    drawNote();
    drawColumns();
    drawRows();
    drawPill();
  }

  // ---- Wiring.

  document.addEventListener('click', function (e) {
    var sort = e.target.closest && e.target.closest('[data-sort]');
    if (sort) {
      var wanted = sort.getAttribute('data-sort');
      state.sort = wanted && wanted !== state.sort ? wanted : '';
      draw();
      return;
    }
    var target = e.target.closest && e.target.closest('[data-act]');
    if (target) act(target.getAttribute('data-act'));
  });

  document.addEventListener('visibilitychange', request);

  T.on('tasks', function (m) {
    state.data = m;
    draw();
    if (state.first) {
      state.first = false;
      // CPU shares need two measurements.
      setTimeout(request, SECOND_REPORT_MS);
    }
  });
  T.on('settings', request);

  setInterval(request, REQUEST_EVERY_MS);
  T.ready('tasks');

})();
