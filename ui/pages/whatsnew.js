// The what's-new page: the release history, the releases since the last update in front.
(function () {
  'use strict';
  var T = window.Talvo;

  // Newest first; one entry per released version.
  var RELEASES = [
    {
      version: '0.1.29', date: '2026-12-20', title: 'Tiện ích theo hồ sơ và cập nhật gọn hơn',
      highlights: [
        { art: 'ext', title: 'Tiện ích riêng cho từng hồ sơ', text: 'Cài tiện ích từ gói .crx, .zip hoặc thư mục; mỗi hồ sơ giữ danh sách của riêng mình.', how: 'Cài đặt › Tiện ích' },
        { art: 'update', title: 'Thẻ cập nhật mới', text: 'Trang Giới thiệu cho biết Talvo đang kiểm tra, tải hay đã sẵn sàng bản mới.', how: 'menu ⋯ › Giới thiệu Talvo' },
        { art: 'side', title: 'Ứng dụng bên cạnh gọn gàng', text: 'Danh sách ứng dụng bên cạnh bỏ mục trùng và địa chỉ không hợp lệ khi mở lại.' }
      ],
      improved: ['Giải nén tiện ích không làm đứng cửa sổ.', 'Trang Có gì mới mở sau mỗi lần cập nhật.'],
      fixed: ['Cài lại một tiện ích không còn làm mất bản cũ khi ổ đĩa báo lỗi.']
    },
    {
      version: '0.1.28', date: '2026-11-30', title: 'Tab thật sự và lịch sử',
      highlights: [
        { art: 'tearoff', title: 'Tab hiện trang web thật', text: 'Mở, chuyển, đóng và khôi phục tab; mỗi hồ sơ dùng kho cookie riêng.' },
        { art: 'address', title: 'Lịch sử và dấu trang', text: 'Trang Lịch sử và Dấu trang tìm kiếm, xoá và đổi tên ngay trong trình duyệt.', how: 'Ctrl+H, Ctrl+Shift+O' }
      ],
      improved: ['Trang nội bộ mở nhanh hơn.', 'Biểu tượng trang web được lưu lại.']
    },
    {
      version: '0.1.27', date: '2026-11-08', title: 'Chặn quảng cáo ngay trong trình duyệt',
      highlights: [
        { art: 'badge', title: 'Bộ chặn tích hợp', text: 'Quảng cáo và trình theo dõi bị chặn trước khi tải, không cần cài thêm gì.' },
        { art: 'glass', title: 'Giao diện kính mờ', text: 'Thanh công cụ và bảng nổi dùng nền mờ theo màu hệ thống.' },
        { art: 'tint', title: 'Màu nhấn tuỳ chọn', text: 'Chọn màu nhấn cho cả giao diện.', how: 'Cài đặt › Giao diện' }
      ],
      improved: ['Chế độ tối theo hệ thống.'],
      fixed: ['Cửa sổ nhớ đúng vị trí khi mở lại.']
    },
    {
      version: '0.1.26', date: '2026-10-18', title: 'Nhập dữ liệu từ trình duyệt khác',
      highlights: [
        { art: 'sync', title: 'Nhập dấu trang và lịch sử', text: 'Chuyển dữ liệu từ trình duyệt khác trên máy sang hồ sơ Talvo.', how: 'Cài đặt › Nhập dữ liệu' }
      ],
      improved: [],
      fixed: ['Tên hồ sơ có dấu hiển thị đúng.']
    },
    {
      version: '0.1.25', date: '2026-09-27', title: 'Bản đầu tiên cho Linux',
      highlights: [
        { art: 'recover', title: 'Khởi động an toàn', text: 'Sau nhiều lần thoát bất thường, Talvo mở ở chế độ an toàn và giữ phiên cũ.' },
        { art: 'unified', title: 'Một cửa sổ, nhiều hồ sơ', text: 'Mỗi hồ sơ có dữ liệu riêng trong cùng một cửa sổ.' }
      ],
      improved: ['Cài đặt được lưu an toàn qua tệp tạm.']
    }
  ];

  var ARTS = ['badge', 'glass', 'menu', 'unified', 'address', 'tint', 'signin', 'reload', 'update', 'motion', 'sync',
    'news', 'ext', 'side', 'player', 'mac', 'tearoff', 'tasks', 'hung', 'scroll', 'recover', 'spaces', 'limit',
    'preload', 'split', 'picture'];

  function parts(v) {
    return String(v || '').split('.').slice(0, 3).map(function (p) {
      var n = /^\d+$/.test(p) ? parseInt(p, 10) : 0;
      return isFinite(n) ? n : 0;
    }).concat([0, 0, 0]).slice(0, 3);
  }
  function compare(a, b) {
    var x = parts(a), y = parts(b);
    for (var i = 0; i < 3; i++) if (x[i] !== y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
  }

  // Which releases are fresh and which go under "Các phiên bản trước".
  function choose(releases, version, from, justUpdated) {
    var all = releases.slice().sort(function (a, b) { return compare(b.version, a.version); });
    if (version) all = all.filter(function (r) { return compare(r.version, version) <= 0; });
    var fresh;
    if (typeof from === 'string' && from !== '') fresh = all.filter(function (r) { return compare(r.version, from) > 0; });
    else if (justUpdated === true) fresh = all.slice(0, 3);
    else fresh = all.slice(0, 1);
    if (!fresh.length) fresh = all.slice(0, 1);
    var older = all.filter(function (r) { return fresh.indexOf(r) < 0; });
    return { fresh: fresh, older: older };
  }

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function dmy(date) {
    var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date || '');
    return m ? m[3] + '/' + m[2] + '/' + m[1] : '';
  }

  function art(name) {
    var box = el('div', 'art');
    if (ARTS.indexOf(name) < 0) return box;
    box.classList.add('art-' + name);
    box.appendChild(el('i'));
    box.appendChild(el('b'));
    return box;
  }

  function release(r, fresh) {
    var sec = el('section', 'rel' + (fresh ? ' fresh' : ''));
    var head = el('div', 'rel-head');
    head.appendChild(el('span', 'pill', r.version));
    head.appendChild(el('span', 'rel-title', r.title));
    head.appendChild(el('span', 'rel-date muted', dmy(r.date)));
    sec.appendChild(head);
    var hl = r.highlights || [];
    if (hl.length) {
      var grid = el('div', 'grid n' + Math.min(3, hl.length));
      hl.forEach(function (h) {
        var card = el('div', 'hl');
        card.appendChild(art(h.art));
        card.appendChild(el('h3', '', h.title));
        card.appendChild(el('p', '', h.text));
        if (h.how) card.appendChild(el('div', 'how', h.how));
        grid.appendChild(card);
      });
      sec.appendChild(grid);
    }
    var items = (r.improved || []).concat(r.fixed || []);
    if (items.length) {
      var box = el('div', 'card fixes');
      box.appendChild(el('h4', '', 'Cải thiện & sửa lỗi'));
      var ul = el('ul');
      items.forEach(function (t) {
        var li = el('li');
        li.insertAdjacentHTML('beforeend', T.icon('check'));
        li.appendChild(el('span', '', t));
        ul.appendChild(li);
      });
      box.appendChild(ul);
      sec.appendChild(box);
    }
    return sec;
  }

  function draw(m) {
    var version = typeof m.version === 'string' ? m.version : '';
    var from = typeof m.from === 'string' ? m.from : '';
    var just = m.justUpdated === true;
    var picked = choose(RELEASES, version, from, just);
    document.getElementById('kicker').textContent = just ? 'Talvo vừa được cập nhật' : 'Nhật ký thay đổi';
    var shown = version || (picked.fresh[0] ? picked.fresh[0].version : '');
    var lead;
    if (just && from) lead = 'Bạn đã lên phiên bản ' + version + ' (từ ' + from + '). Đây là những thay đổi bạn sẽ thấy khi duyệt web.';
    else if (just) lead = 'Bạn đang dùng phiên bản ' + version + '. Đây là những thay đổi gần đây bạn sẽ thấy khi duyệt web.';
    else lead = 'Bạn đang dùng phiên bản ' + shown + '.';
    document.getElementById('lead').textContent = lead;
    var fresh = document.getElementById('fresh');
    fresh.textContent = '';
    picked.fresh.forEach(function (r) { fresh.appendChild(release(r, true)); });
    var older = document.getElementById('older');
    var list = document.getElementById('older-list');
    list.textContent = '';
    picked.older.forEach(function (r) { list.appendChild(release(r, false)); });
    older.hidden = picked.older.length === 0;
  }

  document.getElementById('start').addEventListener('click', function () { T.send({ cmd: 'openUrl', url: 'talvo://newtab' }); });
  document.getElementById('about').addEventListener('click', function () { T.send({ cmd: 'openUrl', url: 'talvo://about' }); });
  T.on('whatsnew', draw);
  window.TalvoWhatsNew = { choose: choose, releases: RELEASES };
  T.ready('whatsnew');
})();
