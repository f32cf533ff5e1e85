// "limit": a site's time limit for today: how much is used and left, and more time.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;

  window.PopupKinds.limit = {
    render: function (d) {
      var l = d.limit && typeof d.limit === 'object' ? d.limit : {};
      var host = typeof l.host === 'string' ? l.host : '';
      var used = Math.max(0, F.num(l.used)), allowed = Math.max(0, F.num(l.allowed));
      var over = l.state === 'over', warning = l.state === 'warning', skipped = l.state === 'skipped';
      var tone = over ? 'pb' : warning ? 'warn' : 'on';
      var pct = F.percent(used, allowed);
      var html = B.head({ icon: 'clock', tone: tone, title: over ? 'Hết thời gian hôm nay' : 'Giới hạn thời gian', sub: host });
      var status = skipped ? 'Hôm nay không tính giới hạn' : over ? 'Đã hết thời gian hôm nay'
        : warning ? 'Sắp hết — còn ' + F.minutes(allowed - used) : 'Còn ' + F.minutes(allowed - used);
      html += '<div class="lm ' + (over ? 'over' : warning ? 'warning' : 'ok') + '" title="Đã dùng ' + F.minutes(used) +
        ' trong ' + F.minutes(allowed) + ' hôm nay"><div class="lm-fig"><span class="lm-used">' + F.minutes(used) +
        '</span><span class="lm-of">/ ' + F.minutes(allowed) + ' hôm nay</span></div>' +
        '<div class="lm-bar"><i style="width:' + pct + '%"></i></div><div class="lm-status">' +
        (over || warning ? B.icon('warning') : '') + '<span>' + esc(status) + '</span></div></div>';
      if (over) html += B.note('Trang này đang được che lại. Nếu thật sự cần, bạn có thể thêm ít phút; còn không thì hẹn mai.');
      if (!skipped) {
        html += B.buttons([
          { label: 'Thêm 5 phút', primary: over, act: F.act({ cmd: 'limitAction', action: 'extend5', host: host }, true) },
          { label: 'Thêm 15 phút', primary: over, act: F.act({ cmd: 'limitAction', action: 'extend15', host: host }, true) }
        ]);
        html += B.sep();
        html += B.row({ icon: 'close', label: 'Bỏ qua giới hạn hôm nay',
                        act: F.act({ cmd: 'limitAction', action: 'skip', host: host }, true) });
      }
      html += B.row({ icon: 'gear', label: 'Cài đặt giới hạn thời gian',
                      act: F.act({ cmd: 'openUrl', url: 'talvo://settings#limits', newTab: true }) });
      return html;
    }
  };
})();
