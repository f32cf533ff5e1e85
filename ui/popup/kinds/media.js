// "media": a player card for everything that plays, and the floating player's switch.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;

  // The cards' controls keep the list open, except going to the page that plays.
  function attr(cmd) { return F.act(cmd, cmd.action !== 'focus'); }

  window.PopupKinds.media = {
    render: function (d) {
      var sources = (Array.isArray(d.sources) ? d.sources : []).filter(function (s) { return s && typeof s === 'object'; });
      var html = sources.length
        ? '<div class="md-cards">' + sources.map(function (s) { return window.TalvoNP.card(s, attr); }).join('') + '</div>'
        : '<div class="md-empty">' + B.icon('music') + '<b>Chưa có gì đang phát</b><span>Mở nhạc hoặc video ở một thẻ — nút điều khiển sẽ hiện ở đây, dù bạn đang xem thẻ nào.</span></div>';
      html += B.sep();
      html += B.row({ icon: 'pip', label: d.mini ? 'Đóng trình phát nổi' : 'Mở trình phát nổi', hint: 'luôn ở trên',
                      act: F.act({ cmd: 'miniPlayer', action: 'toggle' }) });
      html += '<div class="md-note">' + B.icon('moon') + '<span>' + (d.youtubeBackground
        ? 'YouTube vẫn phát khi bạn chuyển tab hoặc thu nhỏ cửa sổ'
        : 'Phát YouTube trong nền đang tắt (Cài đặt › Đa phương tiện)') + '</span></div>';
      return html;
    }
  };
})();
