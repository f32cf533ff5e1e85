// "bookmarks": a folder of the bookmarks bar, with its sub-folders opened in place.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;
  var MAX_ITEMS = 300;

  function text(v) { return typeof v === 'string' ? v : ''; }

  function current(d, ctx) {
    var stack = ctx.folders();
    if (!stack.length) stack.push({ title: text(d.title), items: Array.isArray(d.items) ? d.items : [] });
    return stack[stack.length - 1];
  }

  window.PopupKinds.bookmarks = {
    render: function (d, ctx) {
      var stack = ctx.folders();
      var folder = current(d, ctx);
      var html = '';
      if (stack.length > 1) {
        html += '<div class="mi bm-back" data-bm="back"><span class="mi-ico">' + B.icon('back') + '</span>' +
          '<span class="mi-label"><b>' + esc(folder.title) + '</b></span></div>' + B.sep();
      } else if (folder.title) {
        html += B.hdr(folder.title);
      }
      var items = folder.items.slice(0, MAX_ITEMS);
      if (!items.length) html += B.empty('Thư mục trống');
      items.forEach(function (n, i) {
        n = n || {};
        if (Array.isArray(n.children)) {
          html += '<div class="mi bm-folder" data-bm="folder:' + i + '"><span class="mi-ico">' + B.icon('folder') +
            '</span><span class="mi-label">' + esc(n.title) + '</span><span class="mi-hint">' + n.children.length +
            '</span><span class="mi-chev">' + B.icon('chevronRight') + '</span></div>';
          return;
        }
        var host = F.hostOf(n.url);
        var icon = host ? '<img src="/site-icon/' + encodeURIComponent(host) + '" alt="">' : B.icon('globe');
        html += '<div class="mi bm-link" data-bm="link:' + i + '" title="' + esc(n.url) + '"><span class="mi-ico">' + icon +
          '</span><span class="mi-label">' + esc(text(n.title) || host) + '</span></div>';
      });
      html += B.sep();
      html += B.row({ icon: 'bookmark', label: 'Quản lý dấu trang',
                      act: F.act({ cmd: 'openUrl', url: 'talvo://bookmarks', newTab: true }) });
      return html;
    },
    click: function (target, e, ctx) {
      var r = target.closest('[data-bm]');
      if (!r) return false;
      var stack = ctx.folders();
      var folder = stack[stack.length - 1];
      var what = r.dataset.bm.split(':');
      if (what[0] === 'back') {
        if (stack.length > 1) stack.pop();
        ctx.redraw();
      } else if (what[0] === 'folder') {
        var f = folder && folder.items[Number(what[1])];
        if (f && Array.isArray(f.children)) {
          stack.push({ title: text(f.title), items: f.children });
          ctx.redraw();
        }
      } else if (what[0] === 'link') {
        var n = folder && folder.items[Number(what[1])];
        if (n && typeof n.url === 'string') {
          ctx.run(e.ctrlKey ? { cmd: 'newTab', url: n.url, background: true } : { cmd: 'openUrl', url: n.url },
                  e.ctrlKey === true);
        }
      }
      return true;
    },
    onImageError: function (img) {
      var cell = img.parentNode;
      if (cell) cell.innerHTML = B.icon('globe');
    }
  };
})();
