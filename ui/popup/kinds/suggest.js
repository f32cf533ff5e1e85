// "suggest": the address bar's suggestions. Rows act on the press, before the address bar
// loses the focus; the arrow keys stay with the address bar.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;

  var ICON = { search: 'search', url: 'globe', history: 'history', bookmark: 'star', tab: 'layers', internal: 'gear' };

  window.PopupKinds.suggest = {
    render: function (d) {
      var items = Array.isArray(d.items) ? d.items : [];
      return items.map(function (it, i) {
        it = it || {};
        var cmd = it.kind === 'tab' ? { cmd: 'activateTab', id: it.tabId, replaceBlank: true }
          : { cmd: 'navigate', input: it.input };
        return '<div class="sg' + (i === d.sel ? ' sel' : '') + '" ' + F.act(cmd, false, 'data-down') + '>' +
          '<span class="sg-ico">' + B.icon(ICON[it.kind] || 'globe') + '</span>' +
          '<span class="sg-title">' + esc(it.title) + '</span>' +
          (it.detail ? '<span class="sg-dash">—</span><span class="sg-detail">' + esc(it.detail) + '</span>' : '') +
          (it.kind === 'tab' ? '<span class="sg-key">Chuyển tab</span>' : '') + '</div>';
      }).join('');
    }
  };
})();
