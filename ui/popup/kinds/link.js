// "link": the card of a link the pointer rests on. No commands.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;

  function text(v) { return typeof v === 'string' ? v : ''; }

  window.PopupKinds.link = {
    render: function (d) {
      var pic = F.picture(d.image);
      var html = '<div class="lk">';
      if (pic) html += '<div class="lk-pic"><img src="' + esc(pic) + '" alt=""></div>';
      if (text(d.site)) html += '<div class="lk-site">' + B.icon('globe') + '<span>' + esc(d.site) + '</span></div>';
      if (text(d.title)) html += '<div class="lk-title">' + esc(d.title) + '</div>';
      if (text(d.description)) html += '<div class="lk-desc">' + esc(d.description) + '</div>';
      if (text(d.display)) html += '<div class="lk-url">' + esc(d.display) + '</div>';
      return html + '</div>';
    },
    onImageError: function (img) {
      var box = img.closest('.lk-pic');
      if (box) box.remove();
    }
  };
})();
