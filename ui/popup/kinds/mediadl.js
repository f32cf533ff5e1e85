// "mediadl": the audio and video files the page plays, to save.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;

  function text(v) { return typeof v === 'string' ? v : ''; }

  function file(tab, f) {
    var variants = (Array.isArray(f.variants) ? f.variants : []).filter(function (v) { return v && typeof v === 'object'; });
    var versions = variants.length ? variants : [{ url: f.url }];
    var sub = f.kind === 'audio' ? 'Âm thanh' : 'Video';
    var length = F.duration(Number(f.duration));
    if (length) sub += ' · ' + length;
    if (versions.length > 1) sub += ' · ' + versions.length + ' chất lượng';
    else if (text(versions[0].label)) sub += ' · ' + versions[0].label;
    var acts = versions.length === 1
      ? B.button({ label: 'Tải về', primary: true, act: F.act({ cmd: 'downloadMedia', tab: tab, url: versions[0].url }) })
      : versions.map(function (v, i) {
        return B.button({ label: text(v.label) || 'Bản ' + (i + 1), primary: i === 0, cls: 'small',
                          act: F.act({ cmd: 'downloadMedia', tab: tab, url: v.url }) });
      }).join('');
    return '<div class="md"><span class="md-ico">' + B.icon(f.kind === 'audio' ? 'music' : 'play') + '</span>' +
      '<div class="md-main"><div class="md-name">' + esc(text(f.name)) + '</div><div class="md-sub">' + esc(sub) +
      '</div></div><div class="md-acts">' + acts + '</div></div>';
  }

  window.PopupKinds.mediadl = {
    render: function (d) {
      var tab = F.num(d.tab);
      var files = (Array.isArray(d.files) ? d.files : []).filter(function (f) { return f && typeof f === 'object'; });
      return B.hdr('Tệp trang đang phát') + files.map(function (f) { return file(tab, f); }).join('') +
        B.note('Chỉ tải được tệp trang phát trực tiếp; các dịch vụ phát trực tuyến như YouTube, Netflix, Spotify không có ở đây. Hãy chỉ lưu nội dung bạn được phép.');
    }
  };
})();
