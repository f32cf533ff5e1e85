// "restore": the offer to reopen the tabs of a run that ended without closing.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;

  window.PopupKinds.restore = {
    render: function (d) {
      var n = Math.max(0, Math.floor(F.num(d.tabs)));
      return B.head({ icon: 'warning', tone: 'warn', title: 'Talvo đã bị đóng đột ngột',
                      sub: 'Có thể do lỗi, mất điện hoặc tắt máy ngang.' }) +
        B.note(n + ' tab của lần trước chưa được mở lại. Khôi phục để mở lại chúng (trang chỉ tải khi bạn bấm vào tab).') +
        B.buttons([{ label: 'Để sau', act: F.act({ cmd: 'popupClose' }) },
                   { label: 'Khôi phục ' + n + ' tab', primary: true, act: F.act({ cmd: 'restoreCrashedSession' }) }]);
    }
  };
})();
