// "site": what the connection to the page is, its certificate, and the page's own switches.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;

  var LEVELS = {
    internal: [null, 'Trang của Talvo', 'Trang nội bộ an toàn, không kết nối mạng.'],
    secure: ['lock', 'Kết nối an toàn', 'Dữ liệu giữa bạn và trang này được mã hoá bằng HTTPS với chứng chỉ hợp lệ.'],
    warning: ['warning', 'Kết nối chưa hoàn toàn an toàn', 'Trang dùng HTTPS nhưng có nội dung không mã hoá hoặc mật mã yếu.'],
    insecure: ['unlock', 'Kết nối không an toàn', 'Trang dùng HTTP thường. Đừng nhập mật khẩu hoặc thông tin thẻ tại đây.'],
    dangerous: ['danger', 'Trang nguy hiểm', 'Chứng chỉ bảo mật không hợp lệ. Kẻ gian có thể đang chặn kết nối.'],
    local: ['file', 'Tệp cục bộ', 'Tệp này được mở từ máy tính của bạn.'],
    unknown: ['info', 'Thông tin trang', 'Chưa xác định được trạng thái bảo mật.']
  };

  function text(v) { return typeof v === 'string' ? v : ''; }

  function certBox(s) {
    if (!text(s.subject) && !text(s.protocol)) return '';
    var rows = [];
    var kv = function (k, v) { rows.push('<div class="kv"><span class="kv-k">' + k + '</span><span class="kv-v">' + v + '</span></div>'); };
    if (text(s.subject)) kv('Cấp cho', esc(s.subject));
    if (text(s.issuer)) kv('Cấp bởi', esc(s.issuer));
    if (s.validTo != null) kv('Hết hạn', esc(F.date(Number(s.validTo))));
    if (text(s.protocol)) kv('Giao thức', esc(s.protocol + (text(s.cipher) ? ' · ' + s.cipher : '')));
    if (text(s.keyExchange)) kv('Trao đổi khoá', esc(s.keyExchange));
    return '<div class="kvs">' + rows.join('') + '</div>';
  }

  window.PopupKinds.site = {
    render: function (d) {
      var s = d.security && typeof d.security === 'object' ? d.security : {};
      var level = d.internal ? 'internal' : text(s.level) || 'unknown';
      var info = LEVELS[level] || ['info', 'Thông tin trang', ''];
      var desc = info[2];
      if (level === 'dangerous' && text(s.certError)) desc = 'Chứng chỉ có vấn đề: ' + s.certError + '.';
      var badge = info[0] ? B.icon(info[0]) : '<img class="brand" src="/ui/brand/logo.svg" alt="">';
      var html = '<div class="sh-head st-head"><span class="sh-badge lv-' + esc(level) + '">' + badge + '</span>' +
        '<span class="sh-text"><span class="sh-title">' + info[1] + '</span><span class="sh-sub">' +
        esc(text(d.host) || text(d.url)) + '</span></span></div>';
      if (desc) html += B.note(esc(desc), 'st-desc');
      html += certBox(s);
      if (!d.internal && text(d.host)) {
        html += B.sep();
        html += B.toggleRow({ icon: 'palette', label: 'Tuỳ chỉnh giao diện trang', chevron: true,
          sub: d.boosted ? 'Đang dùng phông chữ, màu sắc hoặc CSS riêng' : 'Phông chữ, màu sắc, CSS riêng cho trang này',
          act: F.act({ cmd: 'openBoost' }) });
        html += B.toggleRow({ icon: d.shieldsUp ? 'shieldCheck' : 'shieldOff', label: 'Lá chắn Talvo', on: !!d.shieldsUp,
          sub: d.shieldsUp ? 'Đang chặn quảng cáo, trình theo dõi, cookie bên thứ ba' : 'Đã tắt cho trang này',
          act: F.act({ cmd: 'toggleShield', host: d.host }) });
        html += B.stats([{ n: d.blocked, label: 'Quảng cáo &amp; theo dõi đã chặn' },
                         { n: d.cookies, label: 'Cookie bên thứ ba đã chặn' }]);
        html += B.row({ icon: 'eraser', label: 'Ẩn phần tử gây phiền…', act: F.act({ cmd: 'zapStart' }) });
        var hidden = F.num(d.hidden);
        if (hidden) {
          html += B.row({ icon: 'reload', label: 'Hiện lại ' + F.number(hidden) + ' phần tử đã ẩn',
                          act: F.act({ cmd: 'zapReset', host: d.host }) });
        }
        html += B.buttons([{ labelHtml: 'Xoá cookie &amp; dữ liệu trang', act: F.act({ cmd: 'clearSiteData', id: d.tabId }) }],
                          'st-clear');
      }
      html += B.row({ icon: 'gear', label: 'Cài đặt quyền riêng tư',
                      act: F.act({ cmd: 'openUrl', url: 'talvo://settings#privacy', newTab: true }) });
      return html;
    }
  };
})();
