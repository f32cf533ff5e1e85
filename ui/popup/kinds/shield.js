// "shield": the ad blocker's hover card. No commands: the button under it acts.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;

  window.PopupKinds.shield = {
    render: function (d) {
      var host = typeof d.host === 'string' ? d.host : '';
      var title, sub, on;
      if (!d.global) {
        title = 'Chặn quảng cáo đang tắt';
        sub = 'Quảng cáo và trình theo dõi được hiển thị trên mọi trang.';
        on = false;
      } else if (!d.site) {
        title = 'Đã tắt cho trang này';
        sub = host + ' được hiển thị quảng cáo.';
        on = false;
      } else {
        title = 'Chặn quảng cáo đang bật';
        sub = d.web ? host : 'Quảng cáo, trình theo dõi và cookie bên thứ ba bị chặn.';
        on = true;
      }
      var html = B.head({ icon: on ? 'shieldCheck' : 'shieldOff', tone: on ? 'on' : '', title: title, sub: sub });
      if (d.web && on) {
        html += B.stats([{ n: d.ads, label: 'Quảng cáo &amp; theo dõi' }, { n: d.cookies, label: 'Cookie bên thứ ba' }]);
      }
      html += '<div class="sd-total"><span>Tổng đã chặn</span><span class="sd-figs">' + esc(F.number(d.totalAds)) +
        ' quảng cáo<i class="sd-dot"></i>' + esc(F.number(d.totalCookies)) + ' cookie</span></div>';
      html += '<div class="sd-hint">' + B.icon('click') + '<span>' +
        (!d.global ? 'Bấm để bật lại' : !d.site ? 'Bấm để bật lại cho trang này' : 'Bấm để tắt') + '</span>' +
        (d.web ? '<span class="sd-right">Chuột phải: tuỳ chọn trang</span>' : '') + '</div>';
      return html;
    }
  };
})();
