// The popup layer's pure helpers: the numbers, sizes, times and addresses its kinds show, the
// action attribute every control carries, and the rule for which pictures may load. No DOM.
// Everything a popup shows comes from data the program relays from web pages, extensions and
// the network, so every text is escaped and a picture loads only from the program's own paths.
(function (root, make) {
  'use strict';
  if (typeof module === 'object' && module.exports) module.exports = make(require('../shell/logic.js'));
  else root.PopupFormat = make(root.ShellLogic);
})(this, function (L) {
  'use strict';

  var esc = L.esc;
  var LOCALE = 'vi-VN';
  var UNITS = ['B', 'KB', 'MB', 'GB'];
  var OWN_PICTURES = ['/thumb/', '/favicon/', '/site-icon/', '/linkimg/', '/ext-icon/', '/ui/'];
  var DATA_PICTURE = /^data:image\/(png|jpeg|gif|webp|bmp|avif|x-icon|vnd\.microsoft\.icon|svg\+xml)[;,]/i;
  var NOT_IN_ATTRIBUTE = /["'<>\s\\]/;

  function finite(v) { return typeof v === 'number' && isFinite(v); }
  function num(v) { return finite(v) ? v : 0; }

  var formats = {};
  function formatter(digits) {
    return formats[digits] || (formats[digits] = new Intl.NumberFormat(LOCALE, { maximumFractionDigits: digits }));
  }
  // Grouped the Vietnamese way ("1.234"); at most `digits` decimals ("1,5").
  function number(v, digits) { return formatter(digits || 0).format(num(v)); }

  function size(bytes) {
    var v = num(bytes);
    if (v <= 0) return '0 B';
    var unit = 0;
    while (v >= 1024 && unit < UNITS.length - 1) { v /= 1024; unit++; }
    return number(v, unit >= 2 ? 1 : 0) + ' ' + UNITS[unit];
  }

  function timeLeft(seconds) {
    if (!finite(seconds) || seconds <= 0) return '';
    if (seconds < 60) return 'còn ' + Math.max(1, Math.round(seconds)) + ' giây';
    if (seconds < 3600) return 'còn ' + Math.round(seconds / 60) + ' phút';
    return 'còn ' + Math.floor(seconds / 3600) + ' giờ ' + Math.round((seconds % 3600) / 60) + ' phút';
  }

  function minutes(seconds) {
    var m = Math.ceil(Math.max(0, num(seconds)) / 60);
    if (m < 60) return m + ' phút';
    var rest = m % 60;
    return Math.floor(m / 60) + ' giờ' + (rest ? ' ' + rest + ' phút' : '');
  }

  // 0 when the whole is not above 0; never above 100.
  function percent(part, whole) {
    var w = num(whole);
    if (w <= 0) return 0;
    return Math.max(0, Math.min(100, Math.round(num(part) / w * 100)));
  }

  function noteLines(text) {
    if (typeof text !== 'string') return [];
    return text.split(/\r?\n/).map(function (line) {
      return line.replace(/^\s*[-•*]\s*/, '').trim();
    }).filter(Boolean);
  }

  var hostOf = L.hostOf;

  // A blocked popup's address as a line: its host, then the start of its path.
  function shortUrl(url) {
    var u;
    try {
      u = new URL(String(url));
    } catch (e) {
      return String(url == null ? '' : url);
    }
    var path = u.pathname + u.search;
    if (path === '/') path = '';
    if (path.length > 32) path = path.slice(0, 32) + '…';
    return u.hostname.replace(/^www\./, '') + path;
  }

  // h:mm:ss from an hour on, else m:ss; nothing for none.
  function duration(seconds) {
    if (!finite(seconds) || seconds <= 0) return '';
    var s = Math.floor(seconds);
    var pad = function (n) { return n < 10 ? '0' + n : String(n); };
    var h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60);
    return h > 0 ? h + ':' + pad(m) + ':' + pad(s % 60) : m + ':' + pad(s % 60);
  }

  function date(seconds) {
    if (!finite(seconds) || seconds === 0) return '—';
    return new Date(seconds * 1000).toLocaleDateString(LOCALE, { day: '2-digit', month: '2-digit', year: 'numeric' });
  }

  // The program's own pictures, or one carried in the data itself; nothing from the web.
  function picture(src) {
    if (typeof src !== 'string' || !src || src.length > 200000) return '';
    if (DATA_PICTURE.test(src)) return NOT_IN_ATTRIBUTE.test(src) ? '' : src;
    if (NOT_IN_ATTRIBUTE.test(src) || src.indexOf('//') === 0) return '';
    for (var i = 0; i < OWN_PICTURES.length; i++) if (src.indexOf(OWN_PICTURES[i]) === 0) return src;
    return '';
  }

  // The attribute of a control: the command and whether the popup stays open, as escaped JSON.
  function act(cmd, keep, name) {
    return (name || 'data-act') + '="' + esc(JSON.stringify({ a: cmd, k: keep === true })) + '"';
  }

  // What an attribute holds; null (and a console line) when it is not a command.
  function readAct(text) {
    var v;
    try {
      v = JSON.parse(text);
    } catch (e) {
      if (typeof console === 'object') console.warn('popup: bad action ' + String(text).slice(0, 80));
      return null;
    }
    if (!v || typeof v !== 'object' || !v.a || typeof v.a !== 'object' || typeof v.a.cmd !== 'string') return null;
    return { a: v.a, k: v.k === true };
  }

  // Limits count characters, not UTF-16 units.
  function clip(text, max) {
    var chars = Array.from(String(text == null ? '' : text));
    return chars.length > max ? chars.slice(0, max).join('') : String(text == null ? '' : text);
  }
  function firstChar(text) {
    var c = Array.from(String(text == null ? '' : text).trim())[0];
    return c ? c.toUpperCase() : '?';
  }

  return {
    esc: esc,
    num: num,
    number: number,
    size: size,
    timeLeft: timeLeft,
    minutes: minutes,
    percent: percent,
    noteLines: noteLines,
    hostOf: hostOf,
    shortUrl: shortUrl,
    duration: duration,
    date: date,
    picture: picture,
    act: act,
    readAct: readAct,
    clip: clip,
    firstChar: firstChar,
    letterColor: L.letterColor
  };
});
