// "menu" and "context": rows, separators, headers, the zoom row and rows of choices. A row runs
// its command and closes the popup, unless the entry asks to keep it open.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;

  function zoomRow(item) {
    var z = Number(item.zoom);
    if (!isFinite(z) || z <= 0) z = 1;
    return '<div class="mz"><span class="mz-label">Thu phóng</span><span class="mz-ctl">' +
      B.iconButton('zoomOut', 'Thu nhỏ', F.act({ cmd: 'zoom', delta: -0.1 }, true)) +
      '<span class="mz-val">' + Math.round(z * 100) + '%</span>' +
      B.iconButton('zoomIn', 'Phóng to', F.act({ cmd: 'zoom', delta: 0.1 }, true)) +
      B.iconButton('maximize', 'Toàn màn hình (F11)', F.act({ cmd: 'window', action: 'fullscreen' }), 'mz-full') +
      '</span></div>';
  }

  function segmentRow(item) {
    var options = Array.isArray(item.options) ? item.options : [];
    return '<div class="mseg"><span class="mseg-label">' + esc(item.label) + '</span><span class="seg">' +
      options.map(function (o) {
        o = o || {};
        return '<button type="button" class="seg-b' + (o.on ? ' on' : '') + '"' +
          (o.act && typeof o.act === 'object' ? ' ' + F.act(o.act, o.keep === true) : '') + '>' +
          (o.icon ? B.icon(o.icon) : '') + '<span>' + esc(o.label) + '</span></button>';
      }).join('') + '</span></div>';
  }

  function entry(item) {
    if (!item || typeof item !== 'object') return '';
    if (item.sep) return B.sep();
    if (item.header != null) return B.hdr(item.header);
    if (item.type === 'zoom') return zoomRow(item);
    if (item.type === 'segment') return segmentRow(item);
    var cls = [item.danger ? 'danger' : '', item.accent ? 'accent' : '', item.disabled ? 'disabled' : '']
      .filter(Boolean).join(' ');
    return B.row({
      lead: item.swatch ? B.swatchDot(item.swatch) : (item.icon ? B.icon(item.icon) : ''),
      label: item.label,
      hint: item.hint,
      checked: !!item.checked,
      cls: cls,
      act: item.act && typeof item.act === 'object' && !item.disabled ? F.act(item.act, item.keep === true) : ''
    });
  }

  var menu = {
    render: function (d) {
      var items = Array.isArray(d.items) ? d.items : [];
      return items.map(entry).join('');
    }
  };
  window.PopupKinds.menu = menu;
  window.PopupKinds.context = menu;
})();
