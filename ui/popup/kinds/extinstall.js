// "extInstall": adding the extension of the store page shown, and how that went.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;

  function text(v) { return typeof v === 'string' ? v : ''; }
  var manage = function () {
    return B.row({ icon: 'gear', label: 'Quản lý tiện ích',
                   act: F.act({ cmd: 'openUrl', url: 'talvo://settings#extensions', newTab: true }) });
  };

  window.PopupKinds.extInstall = {
    manageRow: manage,
    render: function (d) {
      var ext = d.ext && typeof d.ext === 'object' ? d.ext : {};
      var r = d.result && typeof d.result === 'object' ? d.result : null;
      if (r && r.ok) {
        return B.head({ icon: 'check', tone: 'ok', title: 'Đã thêm vào Talvo', sub: text(r.text) }) +
          B.note('Tải lại các trang đang mở (F5) để tiện ích hoạt động trên đó.') + B.sep() + manage();
      }
      if (r) return B.head({ icon: 'warning', tone: 'pb', title: 'Chưa cài được tiện ích', sub: text(r.text) });
      if (ext.installed) {
        return B.head({ icon: 'check', tone: 'ok', title: 'Đã có trong Talvo', sub: text(ext.name) || 'Tiện ích này' }) +
          B.sep() + manage();
      }
      if (ext.busy) return B.head({ icon: 'download', tone: 'on', title: 'Đang tải và cài…', sub: text(ext.name) });
      return B.head({ icon: 'puzzle', tone: 'on', title: 'Thêm tiện ích vào Talvo?',
                      sub: text(ext.name) || 'Tiện ích từ Chrome Web Store' }) +
        B.note('Tiện ích có thể đọc và thay đổi nội dung các trang bạn mở. Chỉ cài tiện ích bạn tin tưởng.') +
        B.buttons([{ label: 'Huỷ', act: F.act({ cmd: 'popupClose' }) },
                   { label: 'Thêm vào Talvo', primary: true, act: F.act({ cmd: 'extInstallStore', input: text(d.url) }) }]);
    }
  };
})();
