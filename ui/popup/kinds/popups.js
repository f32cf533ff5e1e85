// "popups": the windows a page tried to open and the program held back.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;

  window.PopupKinds.popups = {
    render: function (d) {
      var urls = (Array.isArray(d.urls) ? d.urls : []).filter(function (u) { return typeof u === 'string'; });
      var host = typeof d.host === 'string' ? d.host : '';
      var html = B.head({ icon: 'popup', tone: 'pb', title: 'Đã chặn cửa sổ bật lên',
        sub: urls.length + ' cửa sổ quảng cáo hoặc tự bật trên ' + (host || 'trang này') });
      urls.forEach(function (u) {
        html += '<div class="pu" title="' + esc(u) + '"><span class="pu-url">' + esc(F.shortUrl(u)) + '</span>' +
          B.button({ label: 'Mở', cls: 'small', act: F.act({ cmd: 'openBlockedPopup', url: u }) }) + '</div>';
      });
      if (host) {
        html += B.sep();
        html += B.toggleRow({ icon: 'popup', label: 'Luôn cho phép trên ' + host, on: !!d.allowed,
          sub: 'Không chặn cửa sổ bật lên của trang này nữa',
          act: F.act({ cmd: 'allowPopups', host: host, allow: !d.allowed }, true) });
      }
      return html;
    }
  };
})();
