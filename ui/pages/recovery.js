// The recovery page: what went wrong in the last run, the features switched off because of it
// (each can be switched back on), the tabs of that run to reopen, and the crash report to copy.
// The report comes from the log and may hold addresses and titles: every text goes in as text.
(function () {
  'use strict';
  var T = window.Talvo;

  // The engine's name as the user knows it on this system.
  var ENGINE = T.linux ? 'Chromium' : 'Microsoft Edge WebView2';
  var FEATURES = {
    tabPreviews: ['Xem trước tab khi di chuột',
      'Lần trước Talvo dừng đột ngột đúng lúc hiện ảnh xem trước của tab, nên tính năng này đã được tắt trên máy này.'],
    thumbnails: ['Ảnh thu nhỏ của trang',
      'Lần trước Talvo dừng đột ngột khi chụp ảnh thu nhỏ của trang, nên việc chụp ảnh đã được tắt trên máy này.'],
    tabMemory: ['Dung lượng bộ nhớ của tab',
      'Lần trước Talvo dừng đột ngột khi đo bộ nhớ của tab, nên phần này đã được tắt trên máy này.'],
    pageFrames: ['Bộ nhớ riêng của từng tab',
      'Lần trước Talvo dừng đột ngột khi hỏi ' + ENGINE + ' tab nào dùng tiến trình nào — lỗi của bản ' +
      (T.linux ? 'Chromium' : 'WebView2') + ' đang cài. Talvo vẫn đo bộ nhớ, chỉ thôi chia theo từng tab cho tới khi ' +
      (T.linux ? 'Chromium' : 'WebView2') + ' được cập nhật.']
  };
  var EARLIER = 'Talvo đã tắt phần này sau một lần dừng đột ngột trên máy này.';
  var AGAIN = ' Bạn có thể bật lại; nếu lỗi tái diễn Talvo sẽ lại tắt.';
  var LEAD_CLEAN = 'Lần chạy trước của Talvo kết thúc bình thường. Không có gì cần khôi phục.';
  var LEAD_SAFE = 'Talvo đã dừng đột ngột hai lần liên tiếp, nên lần này mở ở chế độ an toàn: chưa mở lại các tab cũ ' +
    'và tạm tắt thanh công cụ nhìn xuyên, ảnh xem trước tab. Dữ liệu của bạn vẫn còn nguyên.';
  var LEAD_CRASH = 'Lần chạy trước của Talvo đã dừng đột ngột. Xin lỗi vì sự gián đoạn — dưới đây là những gì Talvo ' +
    'đã làm để tránh lặp lại.';
  var NO_REPORT = 'Không tìm thấy báo cáo lỗi trong nhật ký (Talvo có thể đã bị tắt từ bên ngoài, hoặc lỗi xảy ra ở ' +
    'một tiến trình khác). Thư mục nhật ký vẫn có thể giúp ích.';

  var $ = function (id) { return document.getElementById(id); };
  var copyText = '';

  function row(title, text, button) {
    var r = document.createElement('div');
    r.className = 'row';
    var body = document.createElement('div');
    body.className = 'grow';
    var t = document.createElement('div');
    t.className = 'title';
    t.textContent = title;
    var s = document.createElement('div');
    s.className = 'sub';
    s.textContent = text;
    body.appendChild(t);
    body.appendChild(s);
    r.appendChild(body);
    if (button) r.appendChild(button);
    return r;
  }

  function button(label, primary, command) {
    var b = document.createElement('button');
    b.type = 'button';
    b.className = primary ? 'btn primary' : 'btn';
    b.textContent = label;
    b.addEventListener('click', function () {
      b.disabled = true;
      T.send(command);
    });
    return b;
  }

  // The switched-off features in the order to offer them: this start's first, then any other
  // still off (the user's own tabPreviews switch is theirs to keep).
  function offered(m) {
    var names = Array.isArray(m.disabled) ? m.disabled.filter(function (n) { return typeof n === 'string'; }) : [];
    var features = m.features && typeof m.features === 'object' ? m.features : null;
    if (features) {
      Object.keys(features).forEach(function (n) {
        if (features[n] === false && n !== 'tabPreviews' && names.indexOf(n) < 0) names.push(n);
      });
    }
    return names;
  }

  function render(m) {
    var crashed = m.crashed === true;
    var ic = $('ic');
    ic.className = crashed ? 'rc-ic' : 'rc-ic ok';
    ic.innerHTML = T.icon(crashed ? 'warning' : 'shieldCheck');
    $('title').textContent = crashed ? 'Talvo vừa gặp sự cố' : 'Sự cố & khôi phục';
    $('lead').textContent = !crashed ? LEAD_CLEAN : m.safeMode === true ? LEAD_SAFE : LEAD_CRASH;

    var rows = [];
    var disabled = Array.isArray(m.disabled) ? m.disabled : [];
    offered(m).forEach(function (name) {
      var f = Object.prototype.hasOwnProperty.call(FEATURES, name) ? FEATURES[name] : null;
      if (!f) return;
      var reason = disabled.indexOf(name) >= 0 ? f[1] : EARLIER;
      rows.push(row('Đã tắt: ' + f[0], reason + AGAIN, button('Bật lại', false, { cmd: 'reenableFeature', name: name })));
    });
    var restorable = typeof m.restorable === 'number' && isFinite(m.restorable) ? m.restorable : 0;
    if (restorable > 0) {
      rows.push(row(restorable + ' tab của lần trước',
        'Các tab được mở lại ở trạng thái ngủ: trang chỉ tải khi bạn bấm vào tab.',
        button('Mở lại các tab', true, { cmd: 'restoreCrashedSession' })));
    }
    if (m.safeMode === true) {
      rows.push(row('Chế độ an toàn chỉ áp dụng cho lần chạy này',
        'Đóng rồi mở lại Talvo để quay về bình thường. Nếu lại dừng đột ngột, Talvo sẽ tiếp tục mở ở chế độ an toàn.'));
    }
    var card = $('actions');
    card.textContent = '';
    rows.forEach(function (r) { card.appendChild(r); });
    card.hidden = rows.length === 0;

    var report = typeof m.report === 'string' ? m.report : '';
    $('report-sec').hidden = !crashed;
    $('report').textContent = report !== '' ? report : NO_REPORT;
    $('copied').textContent = '';
    copyText = 'Talvo ' + (typeof m.version === 'string' ? m.version : '') + '\n' +
      (report !== '' ? report : '(không có báo cáo lỗi)');
  }

  // The page's own clipboard first; failing that, the selection and the document's copy.
  function copyByHand() {
    var range = document.createRange();
    range.selectNodeContents($('report'));
    var sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    var ok = false;
    try { ok = document.execCommand('copy'); } catch (e) { ok = false; }
    $('copied').textContent = ok ? 'Đã sao chép.' : 'Đã chọn văn bản — nhấn Ctrl+C để sao chép.';
  }

  $('copy').addEventListener('click', function () {
    var clip = navigator.clipboard;
    if (!clip || typeof clip.writeText !== 'function') { copyByHand(); return; }
    clip.writeText(copyText).then(function () { $('copied').textContent = 'Đã sao chép.'; }, copyByHand);
  });
  $('logs').addEventListener('click', function () { T.send({ cmd: 'openLogs' }); });
  $('go').addEventListener('click', function () { T.send({ cmd: 'openUrl', url: 'talvo://newtab' }); });

  T.on('recovery', render);
  T.ready('recovery');
})();
