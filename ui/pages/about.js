// The about page: version and runtime, the blocked count, the shared update card and the
// feature list.
(function () {
  'use strict';
  var T = window.Talvo;

  var FEATURES = [
    ['shield', 'Chặn quảng cáo & trình theo dõi', 'Bộ chặn chạy ngay trong trình duyệt, trước khi trang kịp tải quảng cáo.'],
    ['cookie', 'Chặn cookie & banner cookie', 'Cookie bên thứ ba bị chặn, hộp thoại cookie bị ẩn.'],
    ['lock', 'Kiểm tra bảo mật HTTPS', 'Biểu tượng khoá, chi tiết chứng chỉ, chế độ chỉ HTTPS.'],
    ['layoutV', 'Tab ngang hoặc dọc', 'Đổi bố cục bất cứ lúc nào: Ctrl+Shift+,'],
    ['sync', 'Đồng bộ từ trình duyệt khác', 'Chrome, Edge, Cốc Cốc, Brave, Opera, Vivaldi, Firefox.'],
    ['layers', 'Xem trước tab', 'Rê chuột lên tab để xem ảnh thu nhỏ.'],
    ['play', 'YouTube chạy nền', 'Nghe tiếp khi chuyển tab hay thu nhỏ cửa sổ.'],
    ['incognito', 'Tab ẩn danh', 'Không lưu lịch sử, cookie bị xoá khi đóng.'],
    ['users', 'Nhiều hồ sơ', 'Tách biệt đăng nhập, cookie, lịch sử — tab gộp theo hồ sơ.'],
    ['pin', 'Ghim & nhóm tab', 'Ghim tab hay dùng, gộp tab thành nhóm có màu.']
  ];

  var box = document.getElementById('features');
  FEATURES.forEach(function (f) {
    var card = document.createElement('div');
    card.className = 'feature';
    var ico = document.createElement('div');
    ico.className = 'ico';
    ico.innerHTML = T.icon(f[0]);
    var text = document.createElement('div');
    var h = document.createElement('h3');
    h.textContent = f[1];
    var p = document.createElement('p');
    p.textContent = f[2];
    text.appendChild(h);
    text.appendChild(p);
    card.appendChild(ico);
    card.appendChild(text);
    box.appendChild(card);
  });

  document.getElementById('tagline').textContent = '“' + T.tagline + '.”';
  var showUpdate = T.mountUpdate(document.getElementById('update'));
  var status = null;
  var autoUpdate = true;
  showUpdate(status, autoUpdate);

  // The engine's name as the user knows it on this system.
  var RUNTIME = T.linux ? 'Chromium' : 'WebView2';

  T.on('about', function (m) {
    var rt = typeof m.webview2 === 'string' && m.webview2 !== '' ? m.webview2 : '—';
    var blocked = m.stats && typeof m.stats.totalBlocked === 'number' ? m.stats.totalBlocked : 0;
    document.getElementById('version').textContent = 'Phiên bản ' + m.version + ' · ' + RUNTIME + ' ' + rt +
      ' · đã chặn ' + T.num(blocked) + ' quảng cáo & trình theo dõi';
    status = m.update || null;
    autoUpdate = m.autoUpdate !== false;
    showUpdate(status, autoUpdate);
  });
  T.on('update', function (m) {
    status = m.update || null;
    autoUpdate = m.autoUpdate !== false;
    showUpdate(status, autoUpdate);
  });
  T.on('settings', function (m) {
    if (m.settings) autoUpdate = m.settings.autoUpdate !== false;
    showUpdate(status, autoUpdate);
  });

  function link(id, url) {
    var a = document.getElementById(id);
    var go = function () { T.send({ cmd: 'openUrl', url: url }); };
    a.addEventListener('click', go);
    a.addEventListener('keydown', function (e) { if (e.key === 'Enter') go(); });
  }
  link('whatsnew', 'talvo://whatsnew');
  link('recovery', 'talvo://recovery');
  T.ready('about');
})();
