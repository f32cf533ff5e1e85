// "downloads": the files of this run, newest first as the program sends them, with their
// progress and what can be done with each.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;
  var MAX_ITEMS = 12;

  function text(v) { return typeof v === 'string' ? v : ''; }
  function active(it) { return it.state === 'progress' || it.state === 'paused'; }

  function typeOf(file) {
    var m = /\.([A-Za-z0-9]{1,5})$/.exec(text(file));
    return m ? m[1].toUpperCase() : 'TỆP';
  }

  function status(it) {
    var got = F.num(it.received), total = F.num(it.total), speed = F.num(it.speed);
    var known = total > 0;
    switch (it.state) {
      case 'progress':
        if (known && got >= total) return F.size(total) + ' · đang hoàn tất…';
        var parts = [known ? F.size(got) + ' / ' + F.size(total) : F.size(got)];
        if (speed > 0) {
          parts.push(F.size(speed) + '/giây');
          if (known) parts.push(F.timeLeft((total - got) / speed));
        } else {
          parts.push(known ? F.percent(got, total) + '%' : 'đang tải…');
        }
        return parts.filter(Boolean).join(' · ');
      case 'paused':
        return 'Đã tạm dừng · ' + F.size(got) + (known ? ' / ' + F.size(total) : '');
      case 'done':
        return F.size(total || got) + ' · Xong';
      case 'cancelled':
        return 'Đã huỷ';
      default:
        return text(it.error) || 'Không tải được';
    }
  }

  function buttons(it) {
    var b = function (action, ico, title, keep) {
      return B.iconButton(ico, title, F.act({ cmd: 'downloadAction', id: it.id, action: action }, keep));
    };
    switch (it.state) {
      case 'progress': return b('pause', 'pause', 'Tạm dừng', true) + b('cancel', 'close', 'Huỷ', true);
      case 'paused': return b('resume', 'play', 'Tiếp tục', true) + b('cancel', 'close', 'Huỷ', true);
      case 'done': return b('show', 'folder', 'Hiện trong thư mục', false);
      default: return b('retry', 'reload', 'Thử lại', false) + b('remove', 'close', 'Xoá khỏi danh sách', true);
    }
  }

  function item(it) {
    var state = it.state === 'progress' || it.state === 'paused' || it.state === 'done' || it.state === 'cancelled'
      ? it.state : 'failed';
    var total = F.num(it.total);
    var bar = '';
    if (active(it)) {
      bar = total > 0
        ? '<div class="dl-bar"><i style="width:' + F.percent(it.received, total) + '%"></i></div>'
        : '<div class="dl-bar sliding"><i></i></div>';
    }
    var open = state === 'done' ? ' ' + F.act({ cmd: 'downloadAction', id: it.id, action: 'open' }) : '';
    return '<div class="dl dl-' + state + '"><span class="dl-type">' + esc(typeOf(it.file)) + '</span>' +
      '<div class="dl-main"' + open + ' title="' + esc(text(it.path) || text(it.url)) + '">' +
      '<div class="dl-name">' + esc(text(it.file)) + '</div><div class="dl-status">' + esc(status(it)) + '</div>' + bar +
      '</div><div class="dl-acts">' + buttons(it) + '</div></div>';
  }

  window.PopupKinds.downloads = {
    render: function (d) {
      var items = (Array.isArray(d.items) ? d.items : []).filter(function (it) { return it && typeof it === 'object'; });
      var html = '<div class="dl-head"><b>Tải xuống</b><span class="dl-head-acts">' +
        B.iconButton('folder', 'Mở thư mục Tải xuống', F.act({ cmd: 'downloadsMenu', action: 'folder' }));
      if (items.some(function (it) { return !active(it); })) {
        html += B.iconButton('eraser', 'Dọn các mục đã xong khỏi bảng này (vẫn còn trong trang Tải xuống)',
                             F.act({ cmd: 'downloadsMenu', action: 'clear' }, true));
      }
      html += '</span></div>';
      if (!items.length) html += B.empty('Chưa có tệp nào được tải từ lúc mở Talvo');
      html += items.slice(0, MAX_ITEMS).map(item).join('');
      html += B.row({ icon: 'download', label: 'Tất cả tệp đã tải', hint: 'Ctrl+J',
                      act: F.act({ cmd: 'downloadsMenu', action: 'page' }) });
      return html;
    }
  };
})();
