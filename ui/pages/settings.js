// The settings page: thirteen sections drawn from the program's messages. It keeps nothing of
// its own: every change goes out as a command and shows once the program sends the settings
// (or the message of the part changed) back.
(function () {
  'use strict';

  var T = window.Talvo;
  var L = window.SettingsLogic;
  var USAGE_EVERY_MS = 20000;
  var STORE_URL = 'https://chromewebstore.google.com/category/extensions';

  var st = {
    settings: null,
    profiles: [],
    colors: [],
    current: '',
    defaultDir: '',
    presets: [],
    update: null,
    usage: { rows: [], presets: [] },
    browsers: [],
    limitsStale: false,
  };

  var nav = document.getElementById('nav');
  var main = document.getElementById('main');
  var updateCard = null;

  function $(id) { return document.getElementById(id); }
  function arr(v) { return Array.isArray(v) ? v : []; }
  function str(v) { return v == null ? '' : String(v); }
  function obj(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function hex(v) { return typeof v === 'string' && /^#[0-9a-fA-F]{6}$/.test(v) ? v : null; }
  function btn(id, text, cls) {
    return '<button class="btn' + (cls ? ' ' + cls : '') + '" type="button"' + (id ? ' id="' + id + '"' : '') + '>' +
      T.esc(text) + '</button>';
  }
  function group(title, inner, id) {
    return '<div' + (id ? ' id="' + id + '"' : '') + '>' + (title ? '<div class="group-title">' + T.esc(title) + '</div>' : '') +
      inner + '</div>';
  }

  // ---- Building the page.

  var CUSTOM = {
    'download-dir': { html: btn('dl-open', 'Mở') + btn('dl-reset', 'Mặc định') + btn('dl-change', 'Thay đổi…') },
    accents: { html: '<div class="swatches" id="accents"></div>' },
    'chips-shield': { wide: true, html: '<div class="chips" id="chips-shield"></div>' },
    'chips-boosts': { wide: true, html: '<div class="chips" id="chips-boosts"></div>' },
    'chips-hidden': { wide: true, html: '<div class="chips" id="chips-hidden"></div>' },
    'clear-data': { html: btn('clear-data', 'Xoá dữ liệu', 'danger') },
    'ext-store': { html: btn('ext-store', 'Mở Chrome Web Store') },
    'ext-paste': {
      wide: true,
      html: '<div class="add-row" style="margin-top:0;width:100%"><input type="text" id="ext-input" spellcheck="false" ' +
        'placeholder="https://chromewebstore.google.com/detail/ten-tien-ich/abcdefghijklmnopabcdefghijklmnop">' +
        btn('ext-install', 'Cài đặt', 'primary') + '</div>',
      tail: '<div class="status" id="ext-status" hidden></div>',
    },
    'ext-local': { html: btn('ext-file', 'Chọn tệp…') + btn('ext-folder', 'Chọn thư mục…') },
    'side-add': {
      wide: true,
      html: '<div style="width:100%"><div class="presets" id="side-presets"></div><div class="add-row">' +
        '<input type="text" id="side-name" maxlength="40" placeholder="Tên (tuỳ chọn)">' +
        '<input type="text" id="side-url" spellcheck="false" placeholder="Địa chỉ, ví dụ: https://web.whatsapp.com">' +
        btn('side-pin', 'Ghim', 'primary') + '</div></div>',
    },
    'limit-add': {
      wide: true,
      html: '<div style="width:100%"><div class="presets" id="limit-presets"></div><div class="add-row">' +
        '<input type="text" id="limit-url" spellcheck="false" placeholder="Địa chỉ, ví dụ: facebook.com">' +
        '<select id="limit-minutes">' + L.ADD_MINUTES.map(function (m) {
          return '<option value="' + m[0] + '"' + (m[0] === 30 ? ' selected' : '') + '>' + T.esc(m[1]) + '</option>';
        }).join('') + '</select>' + btn('limit-add', 'Thêm', 'primary') + '</div></div>',
    },
    'import-scan': {
      html: btn('import-scan-btn', ''),
      tail: '<div id="import-found"></div><div class="import-opts" id="import-opts" hidden>' +
        '<label><input type="checkbox" id="import-bookmarks" checked>Dấu trang</label>' +
        '<label><input type="checkbox" id="import-history" checked>Lịch sử</label>' +
        '<label>vào hồ sơ <select id="import-profile"></select></label>' +
        '<label><input type="checkbox" id="import-remember">Tự động đồng bộ mỗi lần mở Talvo</label>' +
        btn('import-run', 'Nhập ngay', 'primary') + '</div><div class="status" id="import-result" hidden></div>',
    },
    'data-dir': { html: '<span class="mono" id="data-dir"></span>' },
    stats: { html: '<div class="figures" id="stats"></div>' },
  };

  // What a section holds beyond its table rows: before its groups, and after them.
  var BEFORE = {
    filters: '<div class="card" id="filter-lists"></div>' +
      '<div style="margin-top:12px"><button class="btn primary" type="button" id="filters-update"></button></div>',
    profiles: group('Hồ sơ của bạn', '<div class="card" id="profile-list"></div>') +
      group('Thêm hồ sơ', '<div class="card"><div class="row"><input type="text" id="new-profile" class="grow" maxlength="40" ' +
        'placeholder="Tên hồ sơ mới (ví dụ: Công việc)"><button class="btn primary" type="button" id="create-profile"></button></div></div>'),
    sidebar: group('Ứng dụng đã ghim', '<div class="card" id="side-list"></div>'),
    about: '<div class="card"><div class="about-head"><img src="/ui/brand/logo.svg" alt=""><div>' +
      '<div class="name">Talvo Browser</div><div class="muted" id="version"></div></div></div></div>' +
      '<div id="update-card"></div>',
  };
  var AFTER = {
    extensions: group('Đã cài', '<div class="card" id="ext-list"></div>', 'ext-installed'),
    limits: group('Trang đang giới hạn', '<div class="card" id="limit-list"></div>'),
  };

  function controlHtml(c) {
    if (c.kind === 'switch') return '<input class="switch" type="checkbox" data-key="' + c.key + '">';
    if (c.kind === 'seg') {
      return '<div class="segmented" data-key="' + c.key + '">' + c.opts.map(function (o) {
        return '<button type="button" data-value="' + T.esc(o[1]) + '">' + T.esc(o[0]) + '</button>';
      }).join('') + '</div>';
    }
    if (c.kind === 'select') return '<select data-key="' + c.key + '">' + options(c.opts, null) + '</select>';
    if (c.kind === 'text') return '<input type="text" data-key="' + c.key + '" spellcheck="false">';
    return CUSTOM[c.id].html;
  }

  function options(opts, selected) {
    return opts.map(function (o) {
      return '<option value="' + T.esc(o[1]) + '"' + (selected === o[1] ? ' selected' : '') + '>' + T.esc(o[0]) + '</option>';
    }).join('');
  }

  function rowHtml(r) {
    var custom = r.control.kind === 'custom' ? CUSTOM[r.control.id] : null;
    var id = r.id || (custom ? r.control.id : '');
    return '<div class="row' + (custom && custom.wide ? ' wide' : '') + (r.winOnly ? ' win-only' : '') + '"' +
      (id ? ' id="row-' + id + '"' : '') + '><div class="text"><div class="title">' + T.esc(r.title) + '</div>' +
      (r.help === null ? '' : '<div class="sub">' + T.esc(r.help) + '</div>') + '</div>' +
      '<div class="ctl">' + controlHtml(r.control) + '</div></div>' + (custom && custom.tail ? custom.tail : '');
  }

  function build() {
    nav.insertAdjacentHTML('beforeend', L.SECTIONS.map(function (s) {
      return '<button type="button" data-nav="' + s.id + '">' + T.icon(s.icon) + '<span>' + T.esc(s.label) + '</span></button>';
    }).join(''));
    main.innerHTML = L.SECTIONS.map(function (s) {
      var html = '<section id="s-' + s.id + '" hidden><h1>' + T.esc(s.heading) + '</h1><p class="intro" id="intro-' + s.id +
        '">' + T.esc(s.intro) + '</p>' + (BEFORE[s.id] || '');
      var groups = [];
      L.ROWS.forEach(function (r) {
        if (r.section !== s.id) return;
        var last = groups[groups.length - 1];
        if (!last || last.name !== r.group) groups.push(last = { name: r.group, rows: [] });
        last.rows.push(r);
      });
      groups.forEach(function (g) {
        var shown = g.rows.some(function (r) { return !r.winOnly; });
        html += '<div' + (shown ? '' : ' class="win-only"') + '>' + (g.name ? '<div class="group-title">' + T.esc(g.name) + '</div>' : '') +
          '<div class="card">' + g.rows.map(rowHtml).join('') + '</div></div>';
      });
      html += AFTER[s.id] || '';
      if (L.HINTS[s.id]) html += '<p class="hint">' + T.esc(L.HINTS[s.id]) + '</p>';
      return html + '</section>';
    }).join('');
    T.fillIcons(document);
    $('filters-update').textContent = 'Cập nhật bộ lọc ngay';
    $('create-profile').textContent = 'Tạo hồ sơ';
    $('import-scan-btn').textContent = 'Quét';
    $('row-glass').querySelector('.sub').id = 'glass-help';
    $('row-preload').insertAdjacentHTML('afterend', '<div class="row"><div class="sub" id="preload-note"></div></div>');
    $('ext-installed').hidden = true;
    updateCard = T.mountUpdate($('update-card'));
  }

  // ---- Sections.

  function showSection() {
    var id = L.sectionOf(location.hash);
    L.SECTIONS.forEach(function (s) { $('s-' + s.id).hidden = s.id !== id; });
    nav.querySelectorAll('[data-nav]').forEach(function (b) { b.classList.toggle('on', b.getAttribute('data-nav') === id); });
    window.scrollTo(0, 0);
    requestAnimationFrame(function () { window.scrollTo(0, 0); });
    return id;
  }

  // ---- Drawing the settings.

  function applyScheme(theme) {
    var root = document.documentElement;
    if (theme === 'dark' || theme === 'light') root.setAttribute('data-scheme', theme);
    else root.removeAttribute('data-scheme');
  }

  function chip(label, title, removeTitle, attr, value) {
    return '<span class="chip"' + (title ? ' title="' + T.esc(title) + '"' : '') + '>' + T.esc(label) +
      '<button type="button" title="' + T.esc(removeTitle) + '" ' + attr + '="' + T.esc(value) + '">' + T.icon('close') +
      '</button></span>';
  }

  function drawChips(s) {
    var shield = arr(s.shieldExceptions);
    $('chips-shield').innerHTML = shield.length ? shield.map(function (h) {
      return chip(h, '', 'Bật lại lá chắn', 'data-shield', h);
    }).join('') : '<span class="none">Chưa có trang nào.</span>';
    var boosts = obj(s.boosts);
    var bh = Object.keys(boosts);
    $('chips-boosts').innerHTML = bh.length ? bh.map(function (h) {
      return chip(L.boostLabel(h, boosts[h]), L.boostTooltip(boosts[h]), 'Bỏ tuỳ chỉnh của trang này', 'data-boost', h);
    }).join('') : '<span class="none">Chưa tuỳ chỉnh trang nào.</span>';
    var hidden = obj(s.hiddenElements);
    var hh = Object.keys(hidden);
    $('chips-hidden').innerHTML = hh.length ? hh.map(function (h) {
      return chip(h + ' · ' + arr(hidden[h]).length, '', 'Hiện lại các phần tử đã ẩn', 'data-zap', h);
    }).join('') : '<span class="none">Chưa ẩn phần tử nào.</span>';
  }

  function drawSettings() {
    var s = st.settings;
    if (!s) return;
    T.applyAccent(s.accent);
    applyScheme(s.theme);
    var focus = document.activeElement;
    main.querySelectorAll('input.switch[data-key]').forEach(function (el) { el.checked = s[el.getAttribute('data-key')] === true; });
    main.querySelectorAll('.segmented[data-key]').forEach(function (el) {
      var v = str(s[el.getAttribute('data-key')]);
      el.querySelectorAll('button').forEach(function (b) { b.classList.toggle('on', b.getAttribute('data-value') === v); });
    });
    main.querySelectorAll('select[data-key], input[type="text"][data-key]').forEach(function (el) {
      if (el !== focus) el.value = str(s[el.getAttribute('data-key')]);
    });
    var accent = str(s.accent).toUpperCase();
    $('accents').querySelectorAll('.swatch').forEach(function (b) {
      b.classList.toggle('on', str(b.getAttribute('data-color')).toUpperCase() === accent);
    });
    drawChips(s);
    var dir = str(s.downloadDir);
    $('row-download-dir').querySelector('.sub').textContent = dir || st.defaultDir || 'Thư mục Tải xuống của máy';
    $('dl-reset').hidden = !dir;
    $('preload-note').textContent = L.preloadNote(s.preload, speculationRules());
    $('row-group-by-profile').hidden = s.profileSpaces === true;
    var on = arr(s.filterLists);
    $('filter-lists').querySelectorAll('input[data-list]').forEach(function (el) {
      el.checked = on.indexOf(el.getAttribute('data-list')) >= 0;
    });
    $('row-auto-sync').querySelector('.sub').textContent = L.syncLine(s.syncSource);
    drawSideApps();
    drawLimits();
  }

  function speculationRules() {
    try {
      return typeof HTMLScriptElement.supports === 'function' && HTMLScriptElement.supports('speculationrules');
    } catch (e) {
      return false;
    }
  }

  // ---- Filters.

  function drawFilterLists(lists) {
    $('filter-lists').innerHTML = arr(lists).map(function (l) {
      return '<div class="item"><div class="grow"><div class="name">' + T.esc(l.name) + '</div><div class="sub">' +
        T.esc(L.filterLine(l)) + '</div></div><input class="switch" type="checkbox" data-list="' + T.esc(l.id) + '"></div>';
    }).join('');
  }

  function drawFilterStatus(f) {
    if (!f || typeof f !== 'object') return;
    $('intro-filters').textContent = L.filterStatus(f);
    $('filters-update').disabled = f.busy === true;
  }

  // ---- Profiles.

  function drawProfiles() {
    var lone = st.profiles.length <= 1;
    $('profile-list').innerHTML = st.profiles.map(function (p) {
      var name = str(p.name);
      var letter = (name.charAt(0) || '?').toUpperCase();
      var color = hex(p.color) || '#5B6675';
      return '<div class="item" data-pid="' + T.esc(p.id) + '"><span class="tile" style="width:32px;height:32px;line-height:32px;background:' +
        color + '">' + T.esc(letter) + '</span><input type="text" class="profile-name" maxlength="40" value="' + T.esc(name) + '">' +
        '<div class="swatches grow">' + st.colors.filter(hex).map(function (c) {
          return '<button type="button" class="swatch' + (str(c).toUpperCase() === str(p.color).toUpperCase() ? ' on' : '') +
            '" data-pcolor="' + c + '" style="background:' + c + '"></button>';
        }).join('') + '</div>' + (p.id === st.current ? '<span class="tag">Đang dùng</span>' : '') +
        '<button class="btn-icon btn del-profile" type="button" title="Xoá hồ sơ"' + (lone ? ' disabled' : '') + '>' + T.icon('trash') +
        '</button></div>';
    }).join('');
    var target = $('import-profile');
    target.innerHTML = st.profiles.map(function (p) {
      return '<option value="' + T.esc(p.id) + '"' + (p.id === st.current ? ' selected' : '') + '>' + T.esc(p.name) + '</option>';
    }).join('');
  }

  function profileOf(el) {
    var item = el.closest('[data-pid]');
    var id = item ? item.getAttribute('data-pid') : null;
    return st.profiles.filter(function (p) { return p.id === id; })[0] || null;
  }

  function createProfile() {
    var field = $('new-profile');
    var name = field.value.trim();
    if (!name) return;
    T.send({ cmd: 'createProfile', name: name });
    field.value = '';
  }

  // ---- Import.

  function scan() {
    $('row-import-scan').querySelector('.sub').textContent = 'Đang tìm…';
    T.send({ cmd: 'importScan' });
  }

  function drawBrowsers() {
    var found = st.browsers;
    $('row-import-scan').querySelector('.sub').textContent = found.length
      ? 'Tìm thấy ' + found.length + ' trình duyệt.' : 'Không tìm thấy trình duyệt nào hỗ trợ.';
    var first = true;
    $('import-found').innerHTML = found.map(function (b, bi) {
      return '<div class="browser"><div class="name">' + T.esc(b.name) + '</div>' + arr(b.profiles).map(function (p, pi) {
        var checked = first ? ' checked' : '';
        first = false;
        return '<label><input type="radio" name="import-source" value="' + bi + ':' + pi + '"' + checked + '>' +
          T.esc(L.importLabel(p)) + '</label>';
      }).join('') + '</div>';
    }).join('');
    $('import-opts').hidden = !found.length;
  }

  function runImport() {
    var pick = document.querySelector('input[name="import-source"]:checked');
    if (!pick) return;
    var at = pick.value.split(':');
    var b = st.browsers[Number(at[0])];
    var p = b && arr(b.profiles)[Number(at[1])];
    if (!p) return;
    $('import-run').disabled = true;
    var result = $('import-result');
    result.hidden = false;
    result.textContent = 'Đang nhập từ ' + str(b.name) + '…';
    T.send({ cmd: 'importRun', browser: str(b.id), path: str(p.path), bookmarks: $('import-bookmarks').checked,
             history: $('import-history').checked, profile: $('import-profile').value, remember: $('import-remember').checked });
  }

  // ---- Extensions.

  function extStatus(text, error, spinning) {
    var el = $('ext-status');
    el.hidden = !text;
    el.classList.toggle('error', !!error);
    el.innerHTML = (spinning ? '<span class="spinner"></span>' : '') + T.esc(text);
  }

  function drawExtensions(m) {
    var items = arr(m.items);
    $('ext-installed').hidden = !items.length;
    $('ext-list').innerHTML = items.map(function (x) {
      var icon = str(x.icon);
      var pic = /^\/ext-icon\//.test(icon) || /^data:image\/(png|jpeg|gif|webp);/.test(icon)
        ? '<img class="icon" alt="" src="' + T.esc(icon) + '">' : '<span class="puzzle">' + T.icon('puzzle') + '</span>';
      var line = x.error ? 'Không nạp được: ' + str(x.error)
        : x.description ? str(x.description) : x.fromStore ? 'Từ Chrome Web Store' : 'Cài từ máy tính';
      var on = x.enabled !== false;
      return '<div class="item' + (on ? '' : ' off') + '" data-dir="' + T.esc(x.dir) + '">' + pic + '<div class="grow"><div class="name">' +
        T.esc(x.name) + ' <span class="muted">' + T.esc(x.version) + '</span></div><div class="sub">' + T.esc(line) + '</div></div>' +
        '<div class="acts">' + ((x.hasOptions || x.hasPopup) && on ? btn('', 'Tuỳ chọn', 'ext-options') : '') +
        btn('', 'Gỡ', 'ext-remove') + '<input class="switch ext-enabled" type="checkbox"' + (on ? ' checked' : '') + '></div></div>';
    }).join('');
    $('ext-install').disabled = m.busy === true;
    if (m.safeMode === true) extStatus('Talvo đang ở chế độ an toàn: tiện ích tạm không được nạp trong lần chạy này.', true);
    else if (m.busy === true) extStatus('Đang tải từ Chrome Web Store…', false, true);
  }

  function installFromStore() {
    var field = $('ext-input');
    var input = field.value.trim();
    if (!input) {
      field.focus();
      return;
    }
    T.send({ cmd: 'extInstallStore', input: input });
  }

  // ---- Side apps.

  function hostOfUrl(url) {
    var h = T.hostOf(url);
    return h || str(url);
  }

  function iconOrTile(host, size) {
    return '<img class="icon site-icon" alt="" data-host="' + T.esc(host) + '" src="/site-icon/' + encodeURIComponent(host) + '?v=1">';
  }

  function drawSideApps() {
    var apps = arr(st.settings && st.settings.sideApps);
    $('side-list').innerHTML = apps.length ? apps.map(function (a, i) {
      var host = hostOfUrl(a.url);
      return '<div class="item" data-app="' + T.esc(a.id) + '">' + iconOrTile(host, 28) + '<div class="grow"><div class="name">' +
        T.esc(a.name) + '</div><div class="sub">' + T.esc(host) + '</div></div><div class="acts">' +
        '<button class="btn side-up" type="button" title="Lên"' + (i === 0 ? ' disabled' : '') + '>↑</button>' +
        '<button class="btn side-down" type="button" title="Xuống"' + (i === apps.length - 1 ? ' disabled' : '') + '>↓</button>' +
        btn('', 'Mở', 'side-open') + btn('', 'Gỡ', 'side-remove') + '</div></div>';
    }).join('') : '<div class="row none">Chưa ghim ứng dụng nào. Chọn ở bên dưới để thêm.</div>';
    var pinnedIds = apps.map(function (a) { return str(a.id); });
    var pinnedHosts = apps.map(function (a) { return T.hostOf(a.url); });
    var left = st.presets.filter(function (p) {
      return pinnedIds.indexOf(str(p.id)) < 0 && pinnedHosts.indexOf(T.hostOf(p.url)) < 0;
    });
    $('side-presets').innerHTML = left.length ? left.map(function (p) {
      return '<button class="btn" type="button" data-preset="' + T.esc(p.id) + '">' + T.esc(p.name) + '</button>';
    }).join('') : '<span class="none">Bạn đã ghim hết các ứng dụng gợi ý.</span>';
  }

  function pinApp() {
    var name = $('side-name');
    var url = $('side-url');
    var address = url.value.trim();
    if (!address) return;
    T.send({ cmd: 'sideAppAdd', name: name.value.trim(), url: address });
    name.value = '';
    url.value = '';
  }

  // ---- Time limits.

  function limitListBusy() {
    var el = document.activeElement;
    return !!el && el.tagName === 'SELECT' && $('limit-list').contains(el);
  }

  function drawLimits() {
    var list = $('limit-list');
    if (limitListBusy()) {
      st.limitsStale = true;
      return;
    }
    st.limitsStale = false;
    var rows = arr(st.usage.rows);
    list.classList.toggle('dim', !!st.settings && st.settings.timeLimitsOn === false);
    list.innerHTML = rows.length ? rows.map(function (r) {
      var host = str(r.host);
      var allowed = Number(r.allowed) || 0;
      var pct = allowed > 0 ? Math.min(100, Math.round(100 * (Number(r.used) || 0) / allowed)) : 0;
      var status = L.limitStatus(r);
      return '<div class="item" data-host="' + T.esc(host) + '">' + T.tile('https://' + host + '/', host, 32) +
        '<div class="grow"><div class="name">' + T.esc(host) + '</div><div class="sub">' + T.esc(L.usedLine(r)) +
        (status ? ' · <span class="state' + (r.state === 'over' ? ' over' : '') + '">' + T.esc(status) + '</span>' : '') +
        '</div><div class="usage-bar' + (r.state === 'over' ? ' over' : '') + '"><div style="width:' + pct + '%"></div></div></div>' +
        '<select class="limit-row-minutes">' + L.minuteChoices(r.minutes).map(function (m) {
          return '<option value="' + m + '"' + (m === Number(r.minutes) ? ' selected' : '') + '>' + T.esc(L.minutesText(m) + ' mỗi ngày') +
            '</option>';
        }).join('') + '</select>' + btn('', 'Gỡ', 'limit-remove') + '</div>';
    }).join('') : '<div class="row none">Chưa giới hạn trang nào.</div>';
    var limited = rows.map(function (r) { return str(r.host); });
    var left = arr(st.usage.presets).filter(function (p) { return limited.indexOf(str(p.host)) < 0; });
    $('limit-presets').innerHTML = left.length ? left.map(function (p) {
      return '<button class="btn" type="button" data-limit="' + T.esc(p.host) + '">' + T.esc(p.name || p.host) + '</button>';
    }).join('') : '<span class="none">Bạn đã đặt hạn mức cho mọi trang gợi ý.</span>';
  }

  function addLimit(host) {
    var h = str(host).trim();
    if (!h) return false;
    T.send({ cmd: 'limitSet', host: h, minutes: Number($('limit-minutes').value) });
    return true;
  }

  function usageTick() {
    if (!document.hidden && arr(st.usage.rows).length) T.send({ cmd: 'usageRequest' });
  }

  // ---- Messages.

  T.on('settingsData', function (m) {
    st.settings = obj(m.settings);
    st.profiles = arr(m.profiles);
    st.colors = arr(m.profileColors);
    st.current = str(m.currentProfile);
    st.defaultDir = str(m.defaultDownloadDir);
    st.presets = arr(m.sidePresets);
    st.update = m.update || null;
    T.send({ cmd: 'usageRequest' });
    main.querySelector('select[data-key="sidePanelWidth"]').innerHTML = options(L.widthChoices(m.sideWidths), null);
    main.querySelector('select[data-key="searchEngine"]').innerHTML = options(arr(m.engines).map(function (e) {
      return [str(e.name), str(e.id)];
    }), null);
    $('accents').innerHTML = arr(m.accents).filter(function (a) { return hex(a.color); }).map(function (a) {
      return '<button type="button" class="swatch" data-color="' + a.color + '" title="' + T.esc(a.name) + '" style="background:' +
        a.color + '"></button>';
    }).join('');
    if (m.win11 === false) $('glass-help').textContent = L.GLASS_HELP_WIN10;
    drawFilterLists(m.lists);
    drawFilterStatus(m.filters);
    drawProfiles();
    $('version').textContent = L.versionLine(m.version, m.webview2, T.linux);
    $('data-dir').textContent = str(m.dataDir);
    updateCard(st.update, st.settings.autoUpdate);
    var s = obj(m.stats);
    $('stats').innerHTML = '<span><b>' + T.esc(T.num(s.totalBlocked)) + '</b> quảng cáo &amp; trình theo dõi</span>' +
      '<span><b>' + T.esc(T.num(s.totalCookiesBlocked)) + '</b> cookie bên thứ ba</span>' +
      '<span><b>' + T.esc(T.num(s.totalHttpsUpgrades)) + '</b> lần nâng cấp HTTPS</span>';
    drawSettings();
    if (showSection() === 'import') scan();
  });

  T.on('settings', function (m) {
    if (!m.settings || typeof m.settings !== 'object') return;
    st.settings = m.settings;
    if (Array.isArray(m.profiles)) {
      st.profiles = m.profiles;
      drawProfiles();
    }
    drawSettings();
    if (updateCard) updateCard(st.update, st.settings.autoUpdate);
  });

  T.on('update', function (m) {
    st.update = m.update || null;
    updateCard(st.update, m.autoUpdate);
  });

  T.on('filters', drawFilterStatus);

  T.on('importSources', function (m) {
    st.browsers = arr(m.browsers);
    drawBrowsers();
  });

  T.on('importDone', function (m) {
    var r = obj(m.result);
    $('import-run').disabled = false;
    var el = $('import-result');
    el.hidden = false;
    el.textContent = 'Đã nhập ' + T.num(r.bookmarks) + ' dấu trang và ' + T.num(r.history) + ' mục lịch sử.' +
      arr(r.errors).map(function (e) { return '\n' + str(e); }).join('');
    el.style.whiteSpace = 'pre-line';
    T.toast('Nhập dữ liệu xong');
  });

  T.on('extensions', function (m) {
    if (str(m.profile) !== st.current) return;
    drawExtensions(m);
  });

  T.on('extensionInstalled', function (m) {
    if (str(m.profile) !== st.current) return;
    $('ext-install').disabled = false;
    extStatus('Đã cài “' + str(m.name) + '”. Tải lại các trang đang mở (F5) để tiện ích hoạt động trên đó.');
    $('ext-input').value = '';
  });

  T.on('extensionError', function (m) {
    if (str(m.profile) !== st.current) return;
    $('ext-install').disabled = false;
    extStatus(str(m.message), true);
  });

  T.on('usage', function (m) {
    st.usage = { rows: arr(m.rows), presets: arr(m.presets) };
    drawLimits();
  });

  // ---- Input.

  function setSetting(key, value) { T.send({ cmd: 'setSetting', key: key, value: value }); }

  main.addEventListener('change', function (e) {
    var el = e.target;
    var key = el.getAttribute('data-key');
    if (key) {
      if (el.classList.contains('switch')) setSetting(key, el.checked);
      else if (el.tagName === 'SELECT') setSetting(key, L.NUMERIC_KEYS[key] ? Number(el.value) : el.value);
      else setSetting(key, el.value.trim());
      return;
    }
    if (el.hasAttribute('data-list') && st.settings) {
      setSetting('filterLists', L.toggledIds(st.settings.filterLists, el.getAttribute('data-list'), el.checked));
    } else if (el.classList.contains('profile-name')) {
      var p = profileOf(el);
      var name = el.value.trim();
      if (p && name) T.send({ cmd: 'updateProfile', id: p.id, name: name });
      else if (p) el.value = str(p.name);
    } else if (el.classList.contains('ext-enabled')) {
      T.send({ cmd: 'extSetEnabled', dir: el.closest('[data-dir]').getAttribute('data-dir'), enabled: el.checked });
    } else if (el.classList.contains('limit-row-minutes')) {
      T.send({ cmd: 'limitSet', host: el.closest('[data-host]').getAttribute('data-host'), minutes: Number(el.value) });
    }
  });

  main.addEventListener('focusout', function (e) {
    if (st.limitsStale && e.target.classList && e.target.classList.contains('limit-row-minutes')) {
      setTimeout(function () { if (st.limitsStale) drawLimits(); }, 0);
    }
  });

  var CLICKS = {
    'dl-open': function () { T.send({ cmd: 'downloadsMenu', action: 'folder' }); },
    'dl-reset': function () { T.send({ cmd: 'pickDownloadDir', reset: true }); },
    'dl-change': function () { T.send({ cmd: 'pickDownloadDir' }); },
    'clear-data': function () {
      if (window.confirm('Xoá cookie, bộ nhớ đệm và toàn bộ lịch sử của hồ sơ hiện tại?')) T.send({ cmd: 'clearBrowsingData' });
    },
    'filters-update': function (el) {
      T.send({ cmd: 'updateFilters' });
      el.disabled = true;
      T.toast('Đang cập nhật bộ lọc…');
    },
    'create-profile': createProfile,
    'import-scan-btn': scan,
    'import-run': runImport,
    'ext-store': function () { T.send({ cmd: 'openUrl', url: STORE_URL, newTab: true }); },
    'ext-install': installFromStore,
    'ext-file': function () { T.send({ cmd: 'extInstallFile' }); },
    'ext-folder': function () { T.send({ cmd: 'extInstallFolder' }); },
    'side-pin': pinApp,
    'limit-add': function () {
      if (addLimit($('limit-url').value)) $('limit-url').value = '';
    },
  };

  main.addEventListener('click', function (e) {
    var el = e.target.closest('button');
    if (!el || el.disabled) return;
    if (CLICKS[el.id]) return CLICKS[el.id](el);
    var seg = el.closest('.segmented[data-key]');
    if (seg) return setSetting(seg.getAttribute('data-key'), el.getAttribute('data-value'));
    if (el.hasAttribute('data-color')) return setSetting('accent', el.getAttribute('data-color'));
    if (el.hasAttribute('data-shield')) return T.send({ cmd: 'toggleShield', host: el.getAttribute('data-shield') });
    if (el.hasAttribute('data-boost')) return T.send({ cmd: 'removeBoost', host: el.getAttribute('data-boost') });
    if (el.hasAttribute('data-zap')) return T.send({ cmd: 'zapReset', host: el.getAttribute('data-zap') });
    if (el.hasAttribute('data-preset')) return T.send({ cmd: 'sideAppAdd', preset: el.getAttribute('data-preset') });
    if (el.hasAttribute('data-limit')) return addLimit(el.getAttribute('data-limit'));
    var p = profileOf(el);
    if (p && el.hasAttribute('data-pcolor')) return T.send({ cmd: 'updateProfile', id: p.id, color: el.getAttribute('data-pcolor') });
    if (p && el.classList.contains('del-profile')) {
      if (window.confirm('Xoá hồ sơ “' + str(p.name) + '”? Tất cả tab, cookie, lịch sử và dấu trang của hồ sơ này sẽ bị xoá.')) {
        T.send({ cmd: 'deleteProfile', id: p.id });
      }
      return;
    }
    var ext = el.closest('[data-dir]');
    if (ext && el.classList.contains('ext-options')) return T.send({ cmd: 'extOpen', dir: ext.getAttribute('data-dir'), page: 'options' });
    if (ext && el.classList.contains('ext-remove')) {
      if (window.confirm('Gỡ tiện ích này khỏi hồ sơ? Cài đặt riêng của tiện ích có thể bị xoá.')) {
        T.send({ cmd: 'extRemove', dir: ext.getAttribute('data-dir') });
      }
      return;
    }
    var app = el.closest('[data-app]');
    if (app) {
      var id = app.getAttribute('data-app');
      if (el.classList.contains('side-up')) T.send({ cmd: 'sideAppMove', id: id, delta: -1 });
      else if (el.classList.contains('side-down')) T.send({ cmd: 'sideAppMove', id: id, delta: 1 });
      else if (el.classList.contains('side-open')) T.send({ cmd: 'sidePanel', action: 'open', app: id });
      else if (el.classList.contains('side-remove')) T.send({ cmd: 'sideAppRemove', id: id });
      return;
    }
    var limit = el.closest('[data-host]');
    if (limit && el.classList.contains('limit-remove')) T.send({ cmd: 'limitRemove', host: limit.getAttribute('data-host') });
  });

  main.addEventListener('keydown', function (e) {
    if (e.key !== 'Enter') return;
    var id = e.target.id;
    if (id === 'new-profile') createProfile();
    else if (id === 'ext-input') installFromStore();
    else if (id === 'side-url') pinApp();
    else if (id === 'limit-url' && addLimit(e.target.value)) e.target.value = '';
  });

  // A site icon that does not load becomes a letter tile; an extension's icon becomes the puzzle.
  main.addEventListener('error', function (e) {
    var img = e.target;
    if (!img || img.tagName !== 'IMG') return;
    if (img.classList.contains('site-icon')) {
      var host = str(img.getAttribute('data-host'));
      img.outerHTML = T.tile('https://' + host + '/', host, 28);
    } else if (img.classList.contains('icon')) {
      img.outerHTML = '<span class="puzzle">' + T.icon('puzzle') + '</span>';
    }
  }, true);

  nav.addEventListener('click', function (e) {
    var b = e.target.closest('[data-nav]');
    if (!b) return;
    var id = b.getAttribute('data-nav');
    if (location.hash === '#' + id) showSection();
    else location.hash = id;
  });

  window.addEventListener('hashchange', showSection);
  document.addEventListener('visibilitychange', function () {
    if (!document.hidden && st.settings) T.send({ cmd: 'usageRequest' });
  });
  setInterval(usageTick, USAGE_EVERY_MS);

  build();
  showSection();
  T.ready('settings');
})();
