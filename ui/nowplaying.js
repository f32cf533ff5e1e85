// The player card of one media source, shared by the mini player and the popup layer's media
// list: picture, title, where it plays, a progress bar that the clock moves between reports,
// and the controls. Everything a source carries comes from web pages: every text is escaped,
// and a picture address is used only when it is a plain http(s) one or the program's own icon
// path, always inside a quoted attribute. window.TalvoNP.
(function () {
  'use strict';

  var ICONS = (typeof window === 'object' && window.TalvoIcons) || null;
  var ART_BAD = /[<>"'\s]/;
  var FAVICON = /^\/favicon\/\d+\?v=\d+$/;

  function icon(name, cls) { return ICONS ? ICONS.icon(name, cls) : ''; }
  function filled(name, cls) { return ICONS ? ICONS.iconFilled(name, cls) : ''; }

  var esc = (typeof module === 'object' && module.exports ? require('./common.js') : window.TalvoCommon).esc;

  function num(v) { return typeof v === 'number' && isFinite(v) ? v : 0; }

  function pad2(n) { return n < 10 ? '0' + n : String(n); }

  function fmt(seconds) {
    if (typeof seconds !== 'number' || !isFinite(seconds) || seconds < 0) return '';
    var s = Math.floor(seconds);
    var h = Math.floor(s / 3600);
    var m = Math.floor((s % 3600) / 60);
    var rest = s % 60;
    return h > 0 ? h + ':' + pad2(m) + ':' + pad2(rest) : m + ':' + pad2(rest);
  }

  function posAt(position, at, rate, duration, playing) {
    var p = num(position);
    if (playing) p += Math.max(0, Date.now() - num(at)) / 1000 * (num(rate) || 1);
    var d = num(duration);
    return d > 0 ? Math.min(p, d) : p;
  }

  function percent(pos, duration) {
    var f = duration > 0 ? Math.max(0, Math.min(1, pos / duration)) : 0;
    return (f * 100).toFixed(2) + '%';
  }

  function artworkOf(s) {
    var a = typeof s.artwork === 'string' ? s.artwork : '';
    if (!a || a.length > 1200 || ART_BAD.test(a)) return '';
    return /^https?:\/\//.test(a) ? a : '';
  }

  function faviconOf(s) { return typeof s.favicon === 'string' && FAVICON.test(s.favicon) ? s.favicon : ''; }

  function whereOf(s) {
    var name = typeof s.name === 'string' ? s.name : '';
    if (s.kind === 'side') return name + ' · thanh bên';
    return name || (typeof s.host === 'string' ? s.host : '');
  }

  function linux() {
    return typeof document === 'object' && document.documentElement.classList.contains('on-linux');
  }

  function button(attr, cmd, cls, title, body) {
    return '<button type="button" class="np-btn' + (cls ? ' ' + cls : '') + '" title="' + esc(title) +
      '" aria-label="' + esc(title) + '" ' + attr(cmd) + '>' + body + '</button>';
  }

  function card(s, attr, options) {
    options = options || {};
    var id = s.id;
    var cmd = function (action) { return { cmd: 'media', action: action, id: id }; };
    var playing = s.playing === true;
    var duration = num(s.duration);
    var where = whereOf(s);
    var title = typeof s.title === 'string' ? s.title : '';
    var artist = typeof s.artist === 'string' ? s.artist : '';

    var art = artworkOf(s);
    var fav = faviconOf(s);
    var picture = art ? '<img class="np-art" src="' + esc(art) + '" alt="">'
      : fav ? '<img class="np-fav" src="' + esc(fav) + '" alt="">'
        : icon(s.video === true ? 'play' : 'music', 'np-ph');
    var html = '<div class="np-card' + (playing ? ' playing' : '') + (options.cls ? ' ' + esc(options.cls) : '') +
      '" data-id="' + esc(id) + '">';
    html += '<div class="np-pic" title="Tới trang đang phát" ' + attr(cmd('focus')) + '>' + picture + '</div>';
    html += '<div class="np-body">';
    html += '<div class="np-title" title="' + esc(title) + '">' + esc(title || where || 'Đang phát') + '</div>';
    html += '<div class="np-sub">' + esc([artist, where].filter(Boolean).join(' — ')) + '</div>';

    if (duration > 0) {
      var rate = num(s.rate) || 1;
      var pos = posAt(s.position, s.at, rate, duration, playing);
      html += '<div class="np-prog"><span class="np-time np-cur">' + fmt(pos) + '</span>' +
        '<div class="np-bar" title="Bấm để tua" data-id="' + esc(id) + '" data-pos="' + num(s.position) +
        '" data-at="' + num(s.at) + '" data-rate="' + rate + '" data-dur="' + duration + '" data-playing="' +
        (playing ? 1 : 0) + '"><div class="np-fill" style="width:' + percent(pos, duration) + '"></div></div>' +
        '<span class="np-time np-dur">' + fmt(duration) + '</span></div>';
    } else {
      html += '<div class="np-live">' + (playing ? '<span class="np-live-tag">Trực tiếp</span>' : '') + '</div>';
    }

    html += '<div class="np-ctl">';
    html += button(attr, cmd('prev'), '', s.canPrev === true ? 'Bài trước' : 'Lùi 10 giây', icon('prev'));
    html += button(attr, cmd('toggle'), 'np-main', playing ? 'Tạm dừng' : 'Phát',
      playing ? icon('pause') : filled('play'));
    html += button(attr, cmd('next'), '', s.canNext === true ? 'Bài tiếp' : 'Tới 10 giây', icon('next'));
    html += '<span class="np-gap"></span>';
    // This engine has no picture-in-picture: the control is left out where the page runs on it.
    if (s.video === true && !linux()) {
      html += s.pip === true
        ? button(attr, cmd('pip'), 'on', 'Thoát hình trong hình', icon('pip'))
        : button(attr, cmd('pip'), '', 'Hình trong hình — video nổi trên mọi cửa sổ', icon('pip'));
    }
    html += s.muted === true
      ? button(attr, cmd('mute'), 'on', 'Bật tiếng', icon('mute'))
      : button(attr, cmd('mute'), '', 'Tắt tiếng', icon('volume'));
    html += (options.extra || '') + '</div></div></div>';
    return html;
  }

  function tick(root) {
    var bars = (root || document).querySelectorAll('.np-bar');
    for (var i = 0; i < bars.length; i++) {
      var bar = bars[i];
      var d = bar.dataset;
      var duration = Number(d.dur);
      if (!(duration > 0)) continue;
      var pos = posAt(Number(d.pos), Number(d.at), Number(d.rate), duration, d.playing === '1');
      var fill = bar.querySelector('.np-fill');
      if (fill) fill.style.width = percent(pos, duration);
      var cur = bar.parentNode && bar.parentNode.querySelector('.np-cur');
      var text = fmt(pos);
      if (cur && cur.textContent !== text) cur.textContent = text;
    }
  }

  function seekAt(bar, event) {
    var duration = Number(bar && bar.dataset.dur);
    if (!(duration > 0)) return null;
    var rect = bar.getBoundingClientRect();
    if (!(rect.width > 0)) return null;
    var f = Math.max(0, Math.min(1, (event.clientX - rect.left) / rect.width));
    return { id: Number(bar.dataset.id), value: Math.round(f * duration * 10) / 10 };
  }

  function fallback(img) {
    var box = img.parentNode;
    if (box) box.innerHTML = icon('music', 'np-ph');
  }

  function guardImages(root) {
    var imgs = (root || document).querySelectorAll('.np-pic img');
    for (var i = 0; i < imgs.length; i++) {
      var img = imgs[i];
      if (img.complete && img.naturalWidth === 0 && img.getAttribute('src')) {
        fallback(img);
      } else {
        img.addEventListener('error', fallback.bind(null, img), { once: true });
      }
    }
  }

  var api = Object.freeze({ card: card, tick: tick, seekAt: seekAt, fmt: fmt, posAt: posAt,
    guardImages: guardImages, esc: esc });
  if (typeof module === 'object' && module.exports) module.exports = api;
  if (typeof window === 'object') window.TalvoNP = api;
})();
