// "extensions": the extensions turned on, each opening its own panel.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;
  var STORE = 'https://chromewebstore.google.com/category/extensions';

  function text(v) { return typeof v === 'string' ? v : ''; }

  function item(it) {
    var pic = F.picture(it.icon);
    var lead = pic ? '<img src="' + esc(pic) + '" alt="">' : B.icon('puzzle');
    var panel = it.hasPopup || it.hasOptions;
    var page = it.hasPopup ? 'popup' : 'options';
    var gear = it.hasPopup && it.hasOptions
      ? B.iconButton('gear', 'Tuỳ chọn', F.act({ cmd: 'extOpen', dir: it.dir, page: 'options' }), 'ex-opt') : '';
    return B.row({ lead: lead, label: text(it.name), cls: 'ex' + (panel ? '' : ' disabled'),
                   title: panel ? 'Mở bảng điều khiển của tiện ích' : 'Tiện ích này không có bảng điều khiển',
                   act: panel ? F.act({ cmd: 'extOpen', dir: it.dir, page: page }) : '', tail: gear });
  }

  window.PopupKinds.extensions = {
    render: function (d) {
      var items = (Array.isArray(d.items) ? d.items : []).filter(function (it) { return it && typeof it === 'object'; });
      return B.hdr('Tiện ích') + (items.length ? items.map(item).join('') : B.empty('Chưa có tiện ích nào đang bật.')) +
        B.sep() + window.PopupKinds.extInstall.manageRow() +
        B.row({ icon: 'plus', label: 'Thêm từ Chrome Web Store', act: F.act({ cmd: 'openUrl', url: STORE, newTab: true }) });
    },
    onImageError: function (img) {
      var cell = img.parentNode;
      if (cell) cell.innerHTML = B.icon('puzzle');
    }
  };
})();
