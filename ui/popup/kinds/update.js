// "update": a new version being fetched, waiting to be fetched, or installed and waiting for
// a restart.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;
  var MAX_NOTES = 5;
  var MB = 1048576;

  function text(v) { return typeof v === 'string' ? v : ''; }

  function notes(u) {
    var lines = F.noteLines(u.notes);
    if (!lines.length) return '';
    var html = '<ul class="up-notes">' + lines.slice(0, MAX_NOTES).map(function (l) { return '<li>' + esc(l) + '</li>'; }).join('');
    if (lines.length > MAX_NOTES) html += '<li class="more">và ' + (lines.length - MAX_NOTES) + ' thay đổi khác</li>';
    return html + '</ul>';
  }

  window.PopupKinds.update = {
    render: function (d) {
      var u = d.update && typeof d.update === 'object' ? d.update : {};
      var version = text(u.version);
      var current = text(u.current) ? 'Bạn đang dùng ' + u.current : '';
      var later = { label: d.snoozed ? 'Đóng' : 'Để sau', act: F.act({ cmd: 'updateSnooze' }) };
      if (u.phase === 'downloading') {
        var got = Math.max(0, F.num(u.received)), total = F.num(u.total);
        var pct = F.percent(got, total);
        var sub = total > 0 ? F.number(got / MB, 1) + ' / ' + F.number(total / MB, 1) + ' MB · ' + pct + '%' : 'Đang bắt đầu…';
        return B.head({ icon: 'download', tone: 'on', title: 'Đang tải Talvo ' + version, sub: sub }) +
          '<div class="up-bar"><i style="width:' + pct + '%"></i></div>' +
          B.note('Talvo tải và cài bản mới trong nền — bạn cứ duyệt web bình thường.');
      }
      if (u.phase === 'available') {
        return B.head({ icon: 'arrowUp', tone: 'on', title: 'Đã có Talvo ' + version, sub: current }) + notes(u) +
          B.note(u.manual
            ? 'Bản Talvo này không tự cập nhật được (không cài bằng Talvo Browser Setup). Bạn có thể tải bộ cài mới về.'
            : 'Tự động cập nhật đang tắt nên Talvo chưa tải gì. Tải về mất chừng một phút và không làm gián đoạn việc duyệt web.') +
          B.buttons([Object.assign({ primary: true }, later), u.manual
            ? { label: 'Mở trang tải về', primary: true, act: F.act({ cmd: 'updateDownloadPage' }) }
            : { label: 'Tải và cài đặt', primary: true, act: F.act({ cmd: 'checkUpdate' }, true) }]);
      }
      return B.head({ icon: 'check', tone: 'ok', title: 'Talvo ' + version + ' đã sẵn sàng', sub: current }) + notes(u) +
        B.note('Bản mới đã được cài trong nền. Khởi động lại là dùng được ngay, các thẻ đang mở sẽ được mở lại. Chưa tiện thì cứ dùng tiếp — lần mở Talvo tới sẽ là bản mới.') +
        B.buttons([later, { label: 'Khởi động lại', primary: true, act: F.act({ cmd: 'restart' }) }]);
    }
  };
})();
