// What the new-tab page derives without touching the document: the greeting, short names of
// the shortcuts, the background and its text colour, news ages and the news sources list.
// Loaded by the page (window.NewtabLogic) and by node.
(function (root, make) {
  'use strict';
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.NewtabLogic = make();
})(this, function () {
  'use strict';

  var LIGHT_WALLPAPERS = ['wp:misty-mountains', 'wp:talvo-leaves', 'wp:rice-terraces'];
  var COLORS = [
    ['#1F2933', 'Than chì'], ['#23465A', 'Biển đêm'], ['#2C8F8A', 'Ngọc'], ['#3B9154', 'Lá mav'],
    ['#C8673A', 'Cam đất'], ['#C95F59', 'San hô'], ['#F4ECDC', 'Giấy ngà'], ['#E7EEF3', 'Sương'],
  ];
  var LIGHT_COLORS = ['#F4ECDC', '#E7EEF3'];
  var SEPARATORS = [' | ', ' - ', ' – ', ' — ', ' · ', ' : '];
  var MAX_SHORT_NAME = 28;
  var MAX_UPLOAD_BYTES = 12 * 1024 * 1024;
  var DEFAULT_DIM = 25;

  function greeting(hour) {
    if (hour < 11) return 'Chào buổi sáng';
    if (hour < 14) return 'Chào buổi trưa';
    if (hour < 18) return 'Chào buổi chiều';
    return 'Chào buổi tối';
  }

  // The title's part before its first separator, when that part is short enough; else the host.
  function shortName(title, host) {
    var t = String(title == null ? '' : title);
    var cut = -1;
    SEPARATORS.forEach(function (sep) {
      var at = t.indexOf(sep);
      if (at >= 0 && (cut < 0 || at < cut)) cut = at;
    });
    if (cut >= 0) {
      var part = t.slice(0, cut).trim();
      if (part && part.length <= MAX_SHORT_NAME) return part;
    }
    return String(host == null ? '' : host);
  }

  function hexColor(v) {
    return typeof v === 'string' && /^#[0-9a-fA-F]{6}$/.test(v) ? v : null;
  }

  // {kind: "wallpaper"|"color"|"custom"|"none", url?, color?}
  function background(bg) {
    var b = typeof bg === 'string' ? bg : 'default';
    if (b.indexOf('wp:') === 0 && /^[a-z0-9-]+$/.test(b.slice(3))) {
      return { kind: 'wallpaper', url: '/ui/pages/wallpapers/' + b.slice(3) + '.svg' };
    }
    if (b.indexOf('color:') === 0 && hexColor(b.slice(6))) return { kind: 'color', color: b.slice(6) };
    var custom = /^custom:\+?([0-9]+)$/.exec(b);
    if (custom) return { kind: 'custom', url: '/newtab-bg?v=' + custom[1] };
    return { kind: 'none' };
  }

  function isLight(bg) {
    var b = String(bg == null ? '' : bg);
    if (LIGHT_WALLPAPERS.indexOf(b) >= 0) return true;
    return b.indexOf('color:') === 0 && LIGHT_COLORS.indexOf(b.slice(6).toUpperCase()) >= 0;
  }

  function dimOf(settings) {
    var d = Number(settings && settings.newtabDim);
    return settings && settings.newtabDim != null && isFinite(d) ? Math.max(0, Math.min(100, d)) : DEFAULT_DIM;
  }

  // How the background is drawn: light text over it unless it is light and barely dimmed, and
  // the dimming layer's opacity.
  function look(settings, dim) {
    var bg = settings && settings.newtabBg;
    var b = background(bg);
    var d = dim == null ? dimOf(settings) : dim;
    var has = b.kind !== 'none';
    return {
      bg: b,
      lightText: has && !(isLight(bg) && d < 35),
      dim: b.kind === 'wallpaper' || b.kind === 'custom' ? d / 100 : 0,
    };
  }

  function age(published, now) {
    var m = Math.max(1, Math.round((now - published) / 60000));
    if (m < 60) return m + ' phút trước';
    var h = Math.round(m / 60);
    if (h < 24) return h + ' giờ trước';
    var d = Math.round(h / 24);
    return d === 1 ? 'hôm qua' : d + ' ngày trước';
  }

  // The newsSources list after one source is switched: removed, or added at the end.
  function toggledSources(list, id, on) {
    var out = (Array.isArray(list) ? list : []).filter(function (x) { return x !== id; });
    if (on) out.push(id);
    return out;
  }

  function sourceLine(sources, selected) {
    var on = Array.isArray(selected) ? selected : [];
    var names = (Array.isArray(sources) ? sources : []).filter(function (s) { return s && on.indexOf(s.id) >= 0; })
      .map(function (s) { return String(s.name == null ? '' : s.name); });
    return names.length ? 'từ ' + names.join(', ') : '';
  }

  function sameList(a, b) {
    var x = Array.isArray(a) ? a : [];
    var y = Array.isArray(b) ? b : [];
    return x.length === y.length && x.every(function (v, i) { return v === y[i]; });
  }

  // A news picture is used only from the open web.
  function pictureUrl(image) {
    var s = String(image == null ? '' : image);
    return /^https?:\/\//i.test(s) ? s : '';
  }

  function uploadTooLarge(size) { return Number(size) > MAX_UPLOAD_BYTES; }

  return {
    COLORS: COLORS,
    DEFAULT_DIM: DEFAULT_DIM,
    greeting: greeting,
    shortName: shortName,
    hexColor: hexColor,
    background: background,
    isLight: isLight,
    dimOf: dimOf,
    look: look,
    age: age,
    toggledSources: toggledSources,
    sourceLine: sourceLine,
    sameList: sameList,
    pictureUrl: pictureUrl,
    uploadTooLarge: uploadTooLarge,
  };
});
