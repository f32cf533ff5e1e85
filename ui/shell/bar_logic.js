// What the toolbar, the keys and the tab overview derive without touching the document: the
// shown address, the short texts of the chips, the key table and the overview's sections.
// Loaded by the shell page (window.BarLogic) and by node for tests.
(function (root, make) {
  'use strict';
  if (typeof module === 'object' && module.exports) module.exports = make(require('./logic.js'));
  else root.BarLogic = make(root.ShellLogic);
})(this, function (L) {
  'use strict';

  // Second-level labels under which a two-letter country label keeps three labels as the site.
  var SLD2 = ['com', 'net', 'org', 'edu', 'gov', 'co', 'ac', 'or', 'ne', 'go', 'gv', 'info', 'biz', 'name', 'pro',
              'int', 'mil', 'health'];
  var SUB_MAX = 22;

  // ---- The shown address.

  // Characters that draw nothing or turn the text around: decoded, they would let an address
  // pose as another, so they stay escaped. Controls, bidi marks and embeddings, zero-width
  // characters, soft hyphen, the invisible fillers and the line and paragraph separators.
  var HIDDEN = /[\u0000-\u0020\u007f-\u00a0\u00ad\u034f\u061c\u115f\u1160\u17b4\u17b5\u180e\u2000-\u200f\u2028-\u202f\u205f-\u206f\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufffb]/g;

  function escapeHidden(text) {
    return text.replace(HIDDEN, function (c) { return c === ' ' ? c : encodeURIComponent(c); });
  }

  // The address URI-decoded where that is safe: a malformed escape keeps it as it is, and what
  // decoding would make invisible stays escaped.
  function decodeShown(url) {
    var text = String(url == null ? '' : url);
    var decoded;
    try {
      decoded = decodeURI(text);
    } catch (e) {
      return text;
    }
    return escapeHidden(decoded);
  }

  function isIp(host) {
    return /^\[[0-9a-fA-F:.]*\]$/.test(host) || /^\d{1,3}(\.\d{1,3}){3}$/.test(host);
  }

  // The site split for drawing: {sub, domain, port}; sub is the quiet part, drawn with the dot
  // that joins it to the domain.
  function siteParts(site) {
    var host = String(site == null ? '' : site);
    var at = host.lastIndexOf('@');
    if (at >= 0) host = host.slice(at + 1);
    var port = '';
    var m = /:\d+$/.exec(host);
    if (m && (host.charAt(0) !== '[' || host.charAt(m.index - 1) === ']')) {
      port = m[0];
      host = host.slice(0, m.index);
    }
    if (host.toLowerCase().indexOf('www.') === 0) host = host.slice(4);
    if (isIp(host)) return { sub: '', domain: host, port: port };
    var labels = host.split('.');
    var keep = 2;
    if (labels.length >= 3) {
      var last = labels[labels.length - 1];
      var before = labels[labels.length - 2].toLowerCase();
      if (last.length === 2 && SLD2.indexOf(before) >= 0) keep = 3;
    }
    if (labels.length <= keep) return { sub: '', domain: host, port: port };
    var sub = labels.slice(0, labels.length - keep).join('.');
    var domain = labels.slice(labels.length - keep).join('.');
    if (sub.length > SUB_MAX) sub = '…' + sub.slice(sub.length - (SUB_MAX - 1));
    return { sub: sub, domain: domain, port: port };
  }

  // How #o-display draws an address: {web: true, http, site: siteParts, rest} for http(s)
  // addresses (rest empty for the short form and for "/"), else {web: false, text}.
  function displayParts(url, urlDisplay) {
    var text = decodeShown(url);
    var m = /^(https?):\/\/([^/?#]*)(.*)$/i.exec(text);
    if (!m) return { web: false, text: text };
    var full = urlDisplay === 'full';
    var rest = full && m[3] !== '/' ? m[3] : '';
    return { web: true, http: full && m[1].toLowerCase() === 'http', site: siteParts(m[2]), rest: rest };
  }

  // ---- Short texts.

  // "N phút", "N giờ" or "N giờ M phút" for seconds left, minutes rounded up.
  function minutesText(seconds) {
    var s = Number(seconds);
    var minutes = isFinite(s) && s > 0 ? Math.ceil(s / 60) : 0;
    if (minutes < 60) return minutes + ' phút';
    var h = Math.floor(minutes / 60);
    var rest = minutes % 60;
    return h + ' giờ' + (rest ? ' ' + rest + ' phút' : '');
  }

  // The zoom pill's text, or null while the page is at 100 %.
  function zoomText(zoom) {
    var z = typeof zoom === 'number' && isFinite(zoom) ? zoom : 1;
    if (Math.abs(z - 1) < 0.01) return null;
    return Math.round(z * 100) + '%';
  }

  // A count that stops at `max` followed by "+".
  function capped(n, max) { return n > max ? max + '+' : String(n); }

  // The find bar's count: nothing for an empty field, "Không thấy" for none.
  function findCountText(count, text) {
    if (!text) return '';
    var n = Number(count) || 0;
    if (n <= 0) return 'Không thấy';
    return capped(n, 999) + ' kết quả';
  }

  // ---- Keys. Each row: a name and the chords that give it; a chord names a physical key and,
  // for each modifier, true (held), false (not held) or nothing (either).
  function chord(code, ctrl, shift, alt) { return { code: code, ctrl: ctrl, shift: shift, alt: alt }; }
  var Y = true, N = false, _;

  var KEY_TABLE = [
    ['newTab', [chord('KeyT', Y, N)]],
    ['smallWindow', [chord('KeyN', Y, N, Y)]],
    ['space', [1, 2, 3, 4, 5, 6, 7, 8, 9].map(function (d) { return chord('Digit' + d, N, N, Y); })],
    ['newWindow', [chord('KeyN', Y, N, N)]],
    ['newIncognitoTab', [chord('KeyN', Y, Y)]],
    ['closeTab', [chord('KeyW', Y, N), chord('F4', Y, N)]],
    ['taskManager', [chord('Escape', N, Y, N)]],
    ['sidePanel', [chord('KeyE', Y, Y)]],
    ['splitView', [chord('KeyS', Y, Y)]],
    ['reopenClosedTab', [chord('KeyT', Y, Y)]],
    ['nextTab', [chord('Tab', Y, N), chord('PageDown', Y, N)]],
    ['prevTab', [chord('Tab', Y, Y), chord('PageUp', Y)]],
    ['lastTab', [chord('Digit9', Y, N)]],
    ['focusOmnibox', [chord('KeyL', Y, N), chord('KeyE', Y, N)]],
    ['focusOmnibox', [chord('KeyD', _, _, Y), chord('F6')]],
    ['hardReload', [chord('KeyR', Y, Y), chord('F5', Y)]],
    ['reload', [chord('KeyR', Y, N), chord('F5', N)]],
    ['back', [chord('ArrowLeft', _, _, Y)]],
    ['forward', [chord('ArrowRight', _, _, Y)]],
    ['bookmark', [chord('KeyD', Y, N)]],
    ['history', [chord('KeyH', Y, N)]],
    ['downloads', [chord('KeyJ', Y, N)]],
    ['toggleLayout', [chord('Comma', Y, Y)]],
    ['settings', [chord('Comma', Y, N)]],
    ['devtools', [chord('F12'), chord('KeyI', Y, Y)]],
    ['fullscreen', [chord('F11')]],
    ['reader', [chord('F9')]],
    ['bookmarksBar', [chord('KeyB', Y, Y)]],
    ['find', [chord('KeyF', Y, N), chord('F3')]],
    ['print', [chord('KeyP', Y, N)]]
  ];

  function held(want, is) { return want === undefined || want === !!is; }

  // The action of a key press {code, ctrlKey, shiftKey, altKey}: "overview" for the overview's
  // toggle, a shortcut name, or null. The first rule that applies wins.
  function keyAction(e) {
    var code = e && e.code;
    if (typeof code !== 'string') return null;
    if (e.ctrlKey && e.shiftKey && code === 'KeyA') return 'overview';
    var digit = /^Digit([1-8])$/.exec(code);
    if (digit && e.ctrlKey && !e.shiftKey) return 'tab' + digit[1];
    for (var i = 0; i < KEY_TABLE.length; i++) {
      var chords = KEY_TABLE[i][1];
      for (var j = 0; j < chords.length; j++) {
        var c = chords[j];
        if (c.code === code && held(c.ctrl, e.ctrlKey) && held(c.shift, e.shiftKey) && held(c.alt, e.altKey)) {
          var name = KEY_TABLE[i][0];
          return name === 'space' ? 'space' + code.slice(5) : name;
        }
      }
    }
    return null;
  }

  // ---- The overview's sections: [{profile, name, color, incognito, tabs}], store order, then
  // the private one; only the active tab's when spaces keep profiles apart; none empty.
  function overviewSections(st, search) {
    var q = String(search == null ? '' : search).trim().toLowerCase();
    var matches = function (t) {
      if (!q) return true;
      return String(t.title || '').toLowerCase().indexOf(q) >= 0 || String(t.url || '').toLowerCase().indexOf(q) >= 0;
    };
    var all = L.profileSections(st);
    var settings = (st && st.settings) || {};
    var active = null;
    ((st && st.tabs) || []).forEach(function (t) { if (t.id === st.active) active = t; });
    var sections = all.map(function (s) {
      return { profile: s.profile, name: s.name, color: s.color, incognito: s.incognito, tabs: s.tabs.filter(matches) };
    });
    if (settings.profileSpaces !== false && active) {
      var here = L.profileKey(active);
      sections = sections.filter(function (s) { return s.profile === here; });
    }
    return sections.filter(function (s) { return s.tabs.length > 0; });
  }

  return {
    SLD2: SLD2,
    KEY_TABLE: KEY_TABLE,
    decodeShown: decodeShown,
    siteParts: siteParts,
    displayParts: displayParts,
    minutesText: minutesText,
    zoomText: zoomText,
    capped: capped,
    findCountText: findCountText,
    keyAction: keyAction,
    overviewSections: overviewSections
  };
});
