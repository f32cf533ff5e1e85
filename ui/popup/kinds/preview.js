// "preview": the card of a tab the pointer rests on: its picture, title, player and what the
// tab costs and carries.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;

  var SECURITY = {
    secure: ['lock', 'An toàn', 'ok'],
    warning: ['warning', 'Chưa an toàn', 'warn'],
    insecure: ['unlock', 'Không an toàn', 'warn'],
    dangerous: ['danger', 'Nguy hiểm', 'bad'],
    internal: ['globe', 'Trang Talvo', 'muted'],
    local: ['file', 'Tệp cục bộ', 'muted']
  };

  function text(v) { return typeof v === 'string' ? v : ''; }

  function line(ico, label, value, cls) {
    return '<div class="pv-row' + (cls ? ' ' + cls : '') + '">' + B.icon(ico) + '<span class="pv-k">' + label +
      '</span><span class="pv-v">' + (value || '') + '</span></div>';
  }

  function pictureBox(d) {
    var thumb = !d.sleeping ? F.picture(d.thumb) : '';
    var inner;
    if (thumb) {
      inner = '<img class="pv-thumb" src="' + esc(thumb) + '" alt="">';
    } else {
      var fav = F.picture(d.favicon);
      var seed = text(d.host) || text(d.title) || '?';
      var tile = fav ? '<img class="pv-fav" src="' + esc(fav) + '" alt="">'
        : '<span class="pv-tile" style="background:' + F.letterColor(seed) + '">' + esc(F.firstChar(seed)) + '</span>';
      var say = d.sleeping ? 'Tab đang ngủ — bấm để đánh thức'
        : d.thumbsOff ? 'Ảnh trang đang tắt — bật lại ở Giới thiệu › Sự cố &amp; khôi phục' : 'Chưa có ảnh xem trước';
      inner = '<div class="pv-ph">' + tile + '<span class="pv-ph-t">' + say + '</span></div>';
    }
    return '<div class="pv-pic" ' + F.act({ cmd: 'activateTab', id: d.id }) + '>' + inner + '</div>';
  }

  function player(d) {
    var m = d.media;
    var playing = m.playing === true;
    var c = function (action) { return F.act({ cmd: 'media', action: action, id: d.id }, true); };
    var btn = function (action, ico, title, cls) {
      return '<button type="button" class="pv-mb' + (cls ? ' ' + cls : '') + '" title="' + title + '" aria-label="' +
        title + '" ' + c(action) + '>' + ico + '</button>';
    };
    return '<div class="pv-media' + (playing ? ' playing' : '') + '"><div class="pv-mt">' + B.icon('music') +
      '<span>' + esc(m.title) + '</span>' + (playing ? '<span class="eq"><i></i><i></i><i></i></span>' : '') + '</div>' +
      '<div class="pv-mc">' + btn('prev', B.icon('prev'), 'Trước') +
      btn('toggle', playing ? B.filled('pause') : B.filled('play'), playing ? 'Tạm dừng' : 'Phát', 'main') +
      btn('next', B.icon('next'), 'Tiếp') + '<span class="gap"></span>' +
      (m.muted ? btn('mute', B.icon('mute'), 'Bật tiếng') : btn('mute', B.icon('volume'), 'Tắt tiếng')) +
      btn('pip', B.icon('pip'), 'Hình trong hình') + '</div></div>';
  }

  function meter(mb) {
    var fill = Math.max(8, Math.min(100, Math.round(mb / 10)));
    var tone = mb >= 700 ? 'bad' : mb >= 300 ? 'warn' : 'ok';
    return '<span class="pv-mem ' + tone + '"><i style="width:' + fill + '%"></i></span>';
  }

  window.PopupKinds.preview = {
    render: function (d) {
      var html = '<div class="pv">' + pictureBox(d);
      html += '<div class="pv-title">' + esc(text(d.title)) + '</div>';
      if (d.media && typeof d.media === 'object') html += player(d);
      var s = SECURITY[d.security && typeof d.security === 'object' ? d.security.level : d.security] ||
        ['globe', '', 'muted'];
      html += '<div class="pv-rows">';
      html += '<div class="pv-row sec ' + s[2] + '">' + B.icon(s[0]) + '<span class="pv-k">' + esc(text(d.host) || '—') +
        '</span><span class="pv-v">' + s[1] + '</span></div>';
      var mb = Number(d.memoryMb);
      if (d.sleeping) html += line('moon', 'Đang ngủ', '0 MB');
      else if (d.memoryMb != null && isFinite(mb)) {
        mb = Math.max(0, mb);
        html += line('cpu', 'Bộ nhớ', esc(F.number(Math.round(mb))) + ' MB' + meter(mb));
      }
      if (d.audible && !d.media) html += line('volume', 'Đang phát âm thanh', '');
      var blocked = F.num(d.blocked);
      if (blocked) html += line('shieldCheck', 'Đã chặn quảng cáo &amp; theo dõi', esc(F.number(blocked)));
      if (d.incognito) html += line('incognito', 'Tab ẩn danh', '');
      return html + '</div></div>';
    },
    onImageError: function (img) { img.remove(); }
  };
})();
