// The program's line icons: 16 px drawings on a 16-unit grid, 1.5-unit strokes with round caps
// and joins, in the current text colour only. window.TalvoIcons gives their markup.
(function () {
  'use strict';

  // In the set's order.
  var DRAWINGS = [
    ['back', '<path d="M13 8H3.5M7.5 3.5L3 8l4.5 4.5"/>'],
    ['forward', '<path d="M3 8h9.5M8.5 3.5L13 8l-4.5 4.5"/>'],
    ['reload', '<path d="M13 8a5 5 0 1 1-1.46-3.54"/><path d="M12.5 2.5v2.75H9.75"/>'],
    ['stop', '<path d="M4 4l8 8M12 4l-8 8"/>'],
    ['home', '<path d="M2.5 7.5L8 3l5.5 4.5"/><path d="M4 6.5V13h3v-3.5h2V13h3V6.5"/>'],
    ['plus', '<path d="M8 3v10M3 8h10"/>'],
    ['close', '<path d="M4.5 4.5l7 7M11.5 4.5l-7 7"/>'],
    ['lock', '<rect x="3.5" y="7" width="9" height="6.5" rx="1.5"/><path d="M5.5 7V5.25a2.5 2.5 0 0 1 5 0V7"/>'],
    ['unlock', '<rect x="3.5" y="7" width="9" height="6.5" rx="1.5"/><path d="M5.5 7V5.25a2.5 2.5 0 0 1 4.9-.7"/>'],
    ['warning', '<path d="M8 2.5l5.75 10.25H2.25z"/><path d="M8 6.5v3M8 11.5v.01"/>'],
    ['danger', '<path d="M5.6 2.5h4.8l3.1 3.1v4.8l-3.1 3.1H5.6l-3.1-3.1V5.6z"/><path d="M8 5.5v3.25M8 10.75v.01"/>'],
    ['info', '<circle cx="8" cy="8" r="5.5"/><path d="M8 7.5v3.5M8 5.25v.01"/>'],
    ['shield', '<path d="M8 2l5 2v3.75c0 3-2.1 5.3-5 6.25-2.9-.95-5-3.25-5-6.25V4z"/>'],
    ['shieldCheck', '<path d="M8 2l5 2v3.75c0 3-2.1 5.3-5 6.25-2.9-.95-5-3.25-5-6.25V4z"/><path d="M5.75 8l1.5 1.5 3-3"/>'],
    ['shieldOff', '<path d="M8 2l5 2v3.75c0 3-2.1 5.3-5 6.25-2.9-.95-5-3.25-5-6.25V4z"/><path d="M2.5 2.5l11 11"/>'],
    ['star', '<path d="M8 2.5l1.7 3.6 3.8.5-2.8 2.6.7 3.8L8 11.2 4.6 13l.7-3.8-2.8-2.6 3.8-.5z"/>'],
    ['menu', '<path d="M3.5 8h.01M8 8h.01M12.5 8h.01" stroke-width="2.25"/>'],
    ['incognito', '<path d="M2 8.5h12"/><path d="M4 8.5l1.25-4.5h5.5L12 8.5"/><circle cx="5" cy="11.25" r="1.75"/><circle cx="11" cy="11.25" r="1.75"/><path d="M6.75 11.25h2.5"/>'],
    ['volume', '<path d="M2.5 6.25h2.25L8 3.5v9L4.75 9.75H2.5z"/><path d="M10.5 6a2.75 2.75 0 0 1 0 4M12.25 4.25a5.25 5.25 0 0 1 0 7.5"/>'],
    ['mute', '<path d="M2.5 6.25h2.25L8 3.5v9L4.75 9.75H2.5z"/><path d="M10.5 6.25l3 3.5M13.5 6.25l-3 3.5"/>'],
    ['play', '<path d="M5 3.5v9l7.5-4.5z"/>'],
    ['pause', '<path d="M5.5 3.5v9M10.5 3.5v9"/>'],
    ['next', '<path d="M4 3.75v8.5L10.5 8z"/><path d="M12.5 3.5v9"/>'],
    ['prev', '<path d="M12 3.75v8.5L5.5 8z"/><path d="M3.5 3.5v9"/>'],
    ['pip', '<rect x="2" y="3" width="12" height="10" rx="1.5"/><rect x="8" y="8" width="4" height="3" rx=".5"/>'],
    ['download', '<path d="M8 2.5v7.5M4.75 7L8 10.25 11.25 7"/><path d="M3 13h10"/>'],
    ['history', '<path d="M3.1 5.5A5.5 5.5 0 1 1 2.5 8"/><path d="M2.75 2.75v2.9h2.9"/><path d="M8 5v3l2.25 1.3"/>'],
    ['bookmark', '<path d="M4.5 2.5h7v11L8 10.5l-3.5 3z"/>'],
    ['gear', '<circle cx="8" cy="8" r="2"/><path d="M8 1.75v1.5M8 12.75v1.5M1.75 8h1.5M12.75 8h1.5M3.6 3.6l1.05 1.05M11.35 11.35l1.05 1.05M3.6 12.4l1.05-1.05M11.35 4.65l1.05-1.05"/><circle cx="8" cy="8" r="4.25"/>'],
    ['layoutH', '<rect x="2" y="2.5" width="12" height="11" rx="1.5"/><path d="M2 6h12M5.5 2.5V6"/>'],
    ['layoutV', '<rect x="2" y="2.5" width="12" height="11" rx="1.5"/><path d="M6 2.5v11M3.75 5h.5M3.75 7.25h.5"/>'],
    ['split', '<rect x="2" y="2.5" width="12" height="11" rx="1.5"/><path d="M8 2.5v11"/>'],
    ['swap', '<path d="M3 5.5h9.5M10 3l2.5 2.5L10 8"/><path d="M13 10.5H3.5M6 8l-2.5 2.5L6 13"/>'],
    ['layoutU', '<rect x="2" y="2.5" width="12" height="11" rx="1.5"/><path d="M2 6.5h12"/><rect x="5" y="3.9" width="6" height="1.2" rx=".6"/>'],
    ['chevronDown', '<path d="M4 6l4 4 4-4"/>'],
    ['chevronRight', '<path d="M6 3.5L10.5 8 6 12.5"/>'],
    ['chevronLeft', '<path d="M10 3.5L5.5 8l4.5 4.5"/>'],
    ['pin', '<path d="M9.5 2.5l4 4-1.75.75-2.25 2.25.25 2.75L8.5 13 3 7.5l.75-1.25 2.75.25L8.75 4.25z"/><path d="M5.75 10.25L2.5 13.5"/>'],
    ['moon', '<path d="M13 9.75A5.5 5.5 0 0 1 6.25 3 5.5 5.5 0 1 0 13 9.75z"/>'],
    ['tag', '<path d="M2.5 2.5h5l6 6-5 5-6-6z"/><path d="M5.25 5.25h.01"/>'],
    ['user', '<circle cx="8" cy="5.5" r="2.75"/><path d="M2.75 13.5a5.25 5.25 0 0 1 10.5 0"/>'],
    ['users', '<circle cx="6" cy="5.75" r="2.5"/><path d="M1.5 13.5a4.5 4.5 0 0 1 9 0"/><path d="M10.25 3.5a2.5 2.5 0 0 1 0 4.75M12 9.5a4.5 4.5 0 0 1 2.5 4"/>'],
    ['search', '<circle cx="7" cy="7" r="4.2"/><path d="M10.1 10.1l3.4 3.4"/>'],
    ['globe', '<circle cx="8" cy="8" r="5.5"/><path d="M2.5 8h11"/><path d="M8 2.5c1.6 1.6 2.25 3.5 2.25 5.5S9.6 11.9 8 13.5C6.4 11.9 5.75 10 5.75 8S6.4 4.1 8 2.5z"/>'],
    ['minimize', '<path d="M3.5 8h9"/>'],
    ['maximize', '<rect x="3.5" y="3.5" width="9" height="9" rx="1"/>'],
    ['restore', '<rect x="3" y="5" width="8" height="8" rx="1"/><path d="M5 5V4a1 1 0 0 1 1-1h6a1 1 0 0 1 1 1v6a1 1 0 0 1-1 1h-1"/>'],
    ['winClose', '<path d="M4 4l8 8M12 4l-8 8"/>'],
    ['check', '<path d="M3.5 8.5l3 3 6-7"/>'],
    ['zoomIn', '<circle cx="7" cy="7" r="4.2"/><path d="M10.1 10.1l3.4 3.4M5 7h4M7 5v4"/>'],
    ['zoomOut', '<circle cx="7" cy="7" r="4.2"/><path d="M10.1 10.1l3.4 3.4M5 7h4"/>'],
    ['find', '<rect x="2.5" y="2" width="8.5" height="11.5" rx="1.5"/><circle cx="9.75" cy="9.75" r="2.25"/><path d="M11.4 11.4l2.1 2.1M5 5h3.5"/>'],
    ['print', '<path d="M4.5 6V2.5h7V6"/><rect x="2" y="6" width="12" height="5.5" rx="1.5"/><path d="M4.5 9.5h7v4h-7z"/>'],
    ['trash', '<path d="M2.5 4.5h11M6.25 4.5V3a.75.75 0 0 1 .75-.75h2a.75.75 0 0 1 .75.75v1.5"/><path d="M3.75 4.5l.85 8.25a1 1 0 0 0 1 .75h4.8a1 1 0 0 0 1-.75l.85-8.25"/>'],
    ['external', '<path d="M9.5 2.5h4v4M13.5 2.5L8 8"/><path d="M12 9.5v3a1 1 0 0 1-1 1H3.5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1h3"/>'],
    ['sidebar', '<rect x="2" y="2.5" width="12" height="11" rx="1.5"/><path d="M10 2.5v11"/>'],
    ['copy', '<rect x="5.5" y="5.5" width="8" height="8" rx="1.5"/><path d="M10.5 5.5V4a1.5 1.5 0 0 0-1.5-1.5H4A1.5 1.5 0 0 0 2.5 4v5A1.5 1.5 0 0 0 4 10.5h1.5"/>'],
    ['cookie', '<path d="M13.5 8.25A5.5 5.5 0 1 1 7.75 2.5a2 2 0 0 0 2.5 2.5 2 2 0 0 0 3.25 3.25z"/><path d="M5.5 7h.01M8 10.5h.01M5.75 10h.01"/>'],
    ['palette', '<path d="M8 2.5a5.5 5.5 0 0 0 0 11c.9 0 1.25-.6 1.25-1.25 0-1 .75-1.5 1.5-1.5h1.25a1.5 1.5 0 0 0 1.5-1.5C13.5 5 11 2.5 8 2.5z"/><path d="M5 7.5h.01M6.75 5h.01M9.75 5h.01"/>'],
    ['file', '<path d="M4 2h5l3.5 3.5V13a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1z"/><path d="M9 2v3.5h3.5"/>'],
    ['sync', '<path d="M2.75 7A5.25 5.25 0 0 1 12.5 5M13.25 9a5.25 5.25 0 0 1-9.75 2"/><path d="M12.75 2.5V5h-2.5M3.25 13.5V11h2.5"/>'],
    ['clock', '<circle cx="8" cy="8" r="5.5"/><path d="M8 5v3l2 1.25"/>'],
    ['arrowUp', '<path d="M8 13V3M3.75 7.25L8 3l4.25 4.25"/>'],
    ['bolt', '<path d="M9 1.75L3.75 9H8l-1 5.25L12.25 7H8z"/>'],
    ['layers', '<path d="M8 2.5l5.5 3L8 8.5l-5.5-3z"/><path d="M2.5 8L8 11l5.5-3M2.5 10.5L8 13.5l5.5-3"/>'],
    ['exit', '<path d="M6.5 2.5h-3a1 1 0 0 0-1 1v9a1 1 0 0 0 1 1h3"/><path d="M6.5 8h7M10.5 5l3 3-3 3"/>'],
    ['duplicate', '<rect x="5.5" y="5.5" width="8" height="8" rx="1.5"/><path d="M9.5 7.75v3.5M7.75 9.5h3.5M10.5 5.5V4A1.5 1.5 0 0 0 9 2.5H4A1.5 1.5 0 0 0 2.5 4v5A1.5 1.5 0 0 0 4 10.5h1.5"/>'],
    ['sun', '<circle cx="8" cy="8" r="2.75"/><path d="M8 1.75v1.25M8 13v1.25M1.75 8H3M13 8h1.25M3.6 3.6l.9.9M11.5 11.5l.9.9M3.6 12.4l.9-.9M11.5 4.5l.9-.9"/>'],
    ['monitor', '<rect x="2" y="2.5" width="12" height="8.5" rx="1.5"/><path d="M5.5 13.5h5M8 11v2.5"/>'],
    ['grid', '<rect x="2.5" y="2.5" width="4.25" height="4.25" rx="1"/><rect x="9.25" y="2.5" width="4.25" height="4.25" rx="1"/><rect x="2.5" y="9.25" width="4.25" height="4.25" rx="1"/><rect x="9.25" y="9.25" width="4.25" height="4.25" rx="1"/>'],
    ['puzzle', '<path d="M3 5h2.25a1.5 1.5 0 1 1 3 0H10.5v2.25a1.5 1.5 0 1 1 0 3V13H8.25a1.5 1.5 0 1 0-3 0H3V10.25a1.5 1.5 0 1 0 0-3z"/>'],
    ['folder', '<path d="M2.5 4.5a1 1 0 0 1 1-1h3l1.5 1.5h4.5a1 1 0 0 1 1 1v6a1 1 0 0 1-1 1h-9a1 1 0 0 1-1-1z"/>'],
    ['reader', '<path d="M8 4.25C6.75 3.25 4.75 3 2.5 3.25v9c2.25-.25 4.25 0 5.5 1 1.25-1 3.25-1.25 5.5-1v-9c-2.25-.25-4.25 0-5.5 1z"/><path d="M8 4.25v9"/>'],
    ['eraser', '<path d="M9.25 2.75l4 4-6.5 6.5H4l-1.75-1.75a1 1 0 0 1 0-1.4z"/><path d="M5.5 6.5l4 4M7 13.25h6.5"/>'],
    ['popup', '<rect x="2" y="2.5" width="12" height="11" rx="1.5"/><rect x="6.5" y="6" width="5.5" height="4.5" rx="1"/>'],
    ['key', '<circle cx="5.25" cy="10.75" r="2.75"/><path d="M7.25 8.75L13.5 2.5M11 5l1.75 1.75M9.5 6.5l1.25 1.25"/>'],
    ['edit', '<path d="M10.5 2.75l2.75 2.75L6 12.75l-3.5.75.75-3.5z"/><path d="M9 4.25L11.75 7"/>'],
    ['music', '<path d="M6 12V3.5l7-1.25V10.5"/><circle cx="4.25" cy="12" r="1.75"/><circle cx="11.25" cy="10.5" r="1.75"/><path d="M6 6l7-1.25"/>'],
    ['click', '<path d="M6.5 6.5l7 2.5-3 1.25-1.25 3z"/><path d="M5 1.75v1.5M1.75 5h1.5M2.75 2.75l1 1M7.25 2.75l-1 1M2.75 7.25l1-1"/>'],
    ['cpu', '<rect x="4" y="4" width="8" height="8" rx="1.5"/><rect x="6.25" y="6.25" width="3.5" height="3.5" rx=".5"/><path d="M6.5 2v2M9.5 2v2M6.5 12v2M9.5 12v2M2 6.5h2M2 9.5h2M12 6.5h2M12 9.5h2"/>'],
    ['activity', '<path d="M1.75 8.5h2.75l1.75-4.5 3.5 8 1.75-3.5h2.75"/>'],
    ['stopCircle', '<circle cx="8" cy="8" r="5.5"/><rect x="6" y="6" width="4" height="4" rx=".75"/>'],
    ['smallWindow', '<rect x="2" y="2.5" width="12" height="11" rx="1.5"/><path d="M2 5.5h12"/><rect x="8" y="8.25" width="4" height="3.25" rx=".75"/>'],
    ['eye', '<path d="M1.75 8S4 3.75 8 3.75 14.25 8 14.25 8 12 12.25 8 12.25 1.75 8 1.75 8z"/><circle cx="8" cy="8" r="2"/>'],
    ['keyboard', '<rect x="1.75" y="4" width="12.5" height="8" rx="1.5"/><path d="M4.25 6.5h.01M6.75 6.5h.01M9.25 6.5h.01M11.75 6.5h.01M4.25 9.5h.01M11.75 9.5h.01M6.5 9.5h3"/>']
  ];

  var paths = Object.create(null);
  DRAWINGS.forEach(function (d) { paths[d[0]] = d[1]; });

  var FILLED = new Set(['star', 'play']);

  function has(name) {
    return typeof name === 'string' && Object.prototype.hasOwnProperty.call(paths, name);
  }

  function markup(name, cls, fill) {
    var body = has(name) ? paths[name] : paths.globe;
    var extra = cls ? ' ' + String(cls).replace(/[^\w -]/g, '') : '';
    return '<svg class="i' + extra + '" viewBox="0 0 16 16" width="16" height="16" fill="' + fill +
      '" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"' +
      ' aria-hidden="true" focusable="false">' + body + '</svg>';
  }

  function icon(name, cls) { return markup(name, cls, 'none'); }
  function iconFilled(name, cls) { return markup(name, cls, 'currentColor'); }

  window.TalvoIcons = Object.freeze({
    icon: icon,
    iconFilled: iconFilled,
    has: has,
    FILLED: FILLED
  });
})();
