// "boost": a page's own look (font, colours, its own CSS). Every change sends the whole boost
// and keeps the panel open, so the page under it changes while the user tries things.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;

  var FONTS = [['', 'Của trang'], ['sans', 'Không chân'], ['serif', 'Có chân'], ['mono', 'Đơn cách']];
  var LOOKS = [['', 'Của trang'], ['dark', 'Tối'], ['warm', 'Ấm'], ['gray', 'Xám']];

  function text(v) { return typeof v === 'string' ? v : ''; }

  function boostOf(d) {
    var saved = d.boost && typeof d.boost === 'object' ? d.boost : {};
    return { on: saved.on !== false, font: text(saved.font), look: text(saved.look), css: text(saved.css) };
  }

  function send(d, change) {
    return F.act({ cmd: 'setBoost', host: d.host, boost: Object.assign(boostOf(d), change) }, true);
  }

  function segment(d, label, field, choices) {
    var now = boostOf(d)[field];
    return '<div class="bs-row"><span class="bs-label">' + esc(label) + '</span><span class="seg">' +
      choices.map(function (c) {
        var change = { on: true };
        change[field] = c[0];
        return '<button type="button" class="seg-b' + (now === c[0] ? ' on' : '') + '" ' + send(d, change) + '>' +
          esc(c[1]) + '</button>';
      }).join('') + '</span></div>';
  }

  function apply(area) {
    var d = window.PopupKinds.boost.ctx.data();
    window.PopupKinds.boost.ctx.run({ cmd: 'setBoost', host: d.host,
      boost: Object.assign(boostOf(d), { css: area.value, on: true }) }, true);
  }

  window.PopupKinds.boost = {
    ctx: null,
    render: function (d, ctx) {
      this.ctx = ctx;
      var b = boostOf(d);
      var html = '<div class="sh-head bs-head"><span class="sh-badge on">' + B.icon('palette') + '</span>' +
        '<span class="sh-text"><span class="sh-title">Tuỳ chỉnh trang</span><span class="sh-sub">' + esc(d.host) +
        '</span></span><button type="button" class="sw-btn" title="' + (b.on ? 'Tạm tắt' : 'Bật lại') +
        ' tuỳ chỉnh của trang này" ' + send(d, { on: !b.on }) + '>' + B.toggle(b.on) + '</button></div>';
      html += segment(d, 'Phông chữ', 'font', FONTS);
      html += segment(d, 'Màu sắc', 'look', LOOKS);
      html += B.sep();
      html += B.row({ icon: 'eraser', label: 'Ẩn phần tử trên trang…', act: F.act({ cmd: 'zapStart' }) });
      html += '<div class="bs-css"><span class="bs-label">CSS riêng</span><textarea class="bs-area" data-field="css" ' +
        'spellcheck="false" placeholder="/* ví dụ */  .quang-cao { display: none }">' + esc(b.css) + '</textarea>' +
        '<div class="bs-foot"><span class="bs-hint">Ctrl + Enter để áp dụng</span>' +
        '<button type="button" class="btn bs-apply">Áp dụng</button></div></div>';
      if (d.saved) {
        html += B.sep();
        html += B.row({ icon: 'trash', label: 'Bỏ mọi tuỳ chỉnh của trang này', cls: 'danger',
                        act: F.act({ cmd: 'removeBoost', host: d.host }, true) });
      }
      return html;
    },
    bind: function (root) {
      var area = root.querySelector('.bs-area');
      if (area && !area.__bound) {
        area.__bound = true;
        area.addEventListener('keydown', function (e) {
          if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            apply(area);
          }
        });
      }
    },
    click: function (target) {
      var b = target.closest('.bs-apply');
      if (!b) return false;
      var area = document.querySelector('.bs-area');
      if (area) apply(area);
      return true;
    }
  };
})();
