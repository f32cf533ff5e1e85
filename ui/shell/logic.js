// What the shell derives from the program's state without touching the document: escaping,
// colour checks, unread counts, letter tiles, tints, logo colours, the strip's items and where
// a dragged tab would land. Loaded by the shell page (window.ShellLogic) and by node for tests.
(function (root, make) {
  'use strict';
  if (typeof module === 'object' && module.exports) module.exports = make(require('../common.js'));
  else root.ShellLogic = make(root.TalvoCommon);
})(this, function (C) {
  'use strict';

  var GROUP_COLORS = ['#8A94A6', '#5291DE', '#4DA6A1', '#5BAA6F', '#E3A008', '#D47A4F', '#D8746D', '#E8668F'];
  var LETTER_COLORS = ['#5291DE', '#4DA6A1', '#5BAA6F', '#D47A4F', '#D8746D', '#E3A008', '#E8668F', '#5B6675'];
  var TINT_ALPHA = 0.7;
  var INCOGNITO = { id: 'incognito', name: 'Ẩn danh', color: '#1B2129' };
  var DEFAULT_SPACE = { id: 0, name: 'Chung', color: '#8A94A6' };
  var INTERNAL_ORIGIN = 'https://talvo.localhost';
  var MAIL_HOST = 'mail.google.com';

  // Script in the shell has command rights: every text from the state goes through this (or
  // into a text node) before it reaches markup.
  var esc = C.esc;

  // Only "#" and six hexadecimal digits reach a style property; anything else is dropped.
  function hexColor(value) {
    return typeof value === 'string' && /^#[0-9a-fA-F]{6}$/.test(value) ? value : null;
  }

  // A non-negative integer id for picture addresses, else null.
  function checkedInt(value) {
    return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0 ? value : null;
  }

  function isInternal(url) {
    if (typeof url !== 'string' || url.length < INTERNAL_ORIGIN.length) return false;
    if (url.slice(0, INTERNAL_ORIGIN.length) !== INTERNAL_ORIGIN) return false;
    var next = url.charAt(INTERNAL_ORIGIN.length);
    return next === '' || next === '/' || next === '?' || next === '#';
  }

  function isInternalAddress(url) {
    return isInternal(url) || (typeof url === 'string' && /^talvo:\/\//.test(url));
  }

  var hostOf = C.hostOf;

  // ---- Unread counts in titles.

  var COUNT = /^\((\d{1,5})(\+)?(?:\s*[^\d()]{1,20})?\)\s*/;
  var MAIL_COUNT = /^[^()]{1,60}\((\d[\d.,]{0,8})\)\s[-\u2013\u2014]\s/;

  // {n, rest} for a title that carries an unread count, else null.
  function notifOf(tab) {
    var title = tab && typeof tab.title === 'string' ? tab.title : '';
    var m = COUNT.exec(title);
    if (m) {
      var n = parseInt(m[1], 10) + (m[2] ? 1 : 0);
      if (n > 0) {
        var rest = title.slice(m[0].length).replace(/^[-\u2013\u2014|\u00b7: ]+/, '');
        return { n: n, rest: rest || title };
      }
      return null;
    }
    if (hostOf(tab && tab.url) === MAIL_HOST) {
      var mail = MAIL_COUNT.exec(title);
      if (mail) {
        var count = parseInt(mail[1].replace(/[.,]/g, ''), 10);
        if (count > 0) return { n: count, rest: title };
      }
    }
    return null;
  }

  function badgeText(n) { return n > 99 ? '99+' : String(n); }

  function tabTitle(tab) {
    var notif = notifOf(tab);
    if (notif) return notif.rest;
    if (tab && tab.title) return tab.title;
    if (tab && isInternalAddress(tab.url)) return 'Tab mới';
    if (tab && tab.url) return tab.url;
    return 'Tab mới';
  }

  // ---- Letter tiles.

  function letterHash(text) {
    var h = 0;
    for (var ch of String(text)) h = (h * 31 + ch.charCodeAt(0)) % 4294967296;
    return h;
  }

  function letterColor(text) { return LETTER_COLORS[letterHash(text) % LETTER_COLORS.length]; }

  // The letter tile of a tab without an icon: {letter, color}.
  function tileOf(tab) {
    var host = hostOf(tab && tab.url);
    var source = host || (tab && tab.title) || '';
    var first = '';
    for (var ch of source) { first = ch; break; }
    return { letter: first ? first.toUpperCase() : '', color: letterColor(source) };
  }

  // ---- Colours.

  function rgbOf(hex) {
    var v = parseInt(hex.slice(1), 16);
    return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
  }

  function hexOf(r, g, b) {
    return '#' + [r, g, b].map(function (c) {
      var v = Math.max(0, Math.min(255, Math.round(c)));
      return (v < 16 ? '0' : '') + v.toString(16);
    }).join('');
  }

  function luminance(rgb) {
    var lin = rgb.map(function (c) {
      c /= 255;
      return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
  }

  // The soft form of the accent (alpha .16), as the engine cannot mix colours in CSS here.
  function accentSoft(hex) {
    var c = hexColor(hex);
    if (!c) return null;
    var rgb = rgbOf(c);
    return 'rgba(' + rgb[0] + ', ' + rgb[1] + ', ' + rgb[2] + ', 0.16)';
  }

  // The tint of a tab {color, ink} or null. `logo` is the tab's logo colour when known.
  function tintOf(tab, options) {
    var o = options || {};
    if (!tab || o.tabTint === false || tab.incognito) return null;
    var color = hexColor(o.logo) ||
      (typeof tab.theme === 'string' && /^#[0-9a-f]{6}$/.test(tab.theme) ? tab.theme : null);
    if (!color) return null;
    var rgb = rgbOf(color);
    if (luminance(rgb) > 0.86) return null;
    var glass = o.dark ? [21, 25, 30] : [244, 246, 248];
    var mix = rgb.map(function (c, i) { return c * TINT_ALPHA + glass[i] * (1 - TINT_ALPHA); });
    return { color: color.toLowerCase(), ink: luminance(mix) > 0.3 ? 'dark' : 'light' };
  }

  function hslOf(r, g, b) {
    r /= 255; g /= 255; b /= 255;
    var max = Math.max(r, g, b), min = Math.min(r, g, b), l = (max + min) / 2, h = 0, s = 0;
    if (max !== min) {
      var d = max - min;
      s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
      if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
      else if (max === g) h = (b - r) / d + 2;
      else h = (r - g) / d + 4;
      h /= 6;
    }
    return [h, s, l];
  }

  function rgbOfHsl(h, s, l) {
    if (s === 0) return [l * 255, l * 255, l * 255];
    var q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    var f = function (t) {
      if (t < 0) t += 1;
      if (t > 1) t -= 1;
      if (t < 1 / 6) return p + (q - p) * 6 * t;
      if (t < 1 / 2) return q;
      if (t < 2 / 3) return p + (q - p) * (2 / 3 - t) * 6;
      return p;
    };
    return [f(h + 1 / 3) * 255, f(h) * 255, f(h - 1 / 3) * 255];
  }

  // Saturation at most .82, lightness within .32...58, as "#rrggbb".
  function calmColor(r, g, b) {
    var hsl = hslOf(r, g, b);
    var rgb = rgbOfHsl(hsl[0], Math.min(hsl[1], 0.82), Math.max(0.32, Math.min(0.58, hsl[2])));
    return hexOf(rgb[0], rgb[1], rgb[2]);
  }

  // The dominant vivid colour of an icon's RGBA pixels [r, g, b], or null.
  function vividColor(data) {
    var bins = [];
    for (var i = 0; i < 24; i++) bins.push({ w: 0, r: 0, g: 0, b: 0 });
    var opaque = 0;
    for (var p = 0; p + 3 < data.length; p += 4) {
      var a = data[p + 3] / 255;
      if (a < 0.5) continue;
      opaque++;
      var r = data[p], g = data[p + 1], b = data[p + 2];
      var max = Math.max(r, g, b), min = Math.min(r, g, b);
      if (max === 0) continue;
      var s = (max - min) / max, v = max / 255;
      if (s < 0.35 || v < 0.25) continue;
      var hue = hslOf(r, g, b)[0] * 360;
      var bin = bins[Math.min(23, Math.floor(hue / 15))];
      var w = s * v * a;
      bin.w += w; bin.r += r * w; bin.g += g * w; bin.b += b * w;
    }
    var best = -1, bestScore = 0;
    for (var k = 0; k < 24; k++) {
      if (bins[k].w <= 0) continue;
      var score = bins[k].w + 0.5 * (bins[(k + 23) % 24].w + bins[(k + 1) % 24].w);
      if (score > bestScore) { bestScore = score; best = k; }
    }
    if (best < 0 || bins[best].w < 0.06 * opaque) return null;
    var chosen = bins[best];
    return [chosen.r / chosen.w, chosen.g / chosen.w, chosen.b / chosen.w];
  }

  // ---- The strip's items.

  function spacesOf(settings, profile) {
    var stored = (settings && Array.isArray(settings.spaces)) ? settings.spaces : [];
    var own = null, others = [];
    stored.forEach(function (s) {
      if (!s || s.profile !== profile) return;
      if (s.id === 0) { if (!own) own = s; } else others.push(s);
    });
    return [own || { id: 0, profile: profile, name: DEFAULT_SPACE.name, color: DEFAULT_SPACE.color }].concat(others);
  }

  function profileKey(tab) { return tab.incognito ? 'incognito' : tab.profile; }
  function audibleNow(tab) { return !!tab.audible && !tab.muted; }

  function awayOf(tabs) {
    var away = { tabs: tabs.length, sound: false, unread: 0 };
    tabs.forEach(function (t) {
      if (audibleNow(t)) away.sound = true;
      var n = notifOf(t);
      if (n) away.unread += n.n;
    });
    return away;
  }

  // One section per profile in store order (then profiles only tabs name) with its non-private
  // tabs of its shown space, then the private tabs' section when there are any.
  function profileSections(st) {
    var tabs = (st && Array.isArray(st.tabs)) ? st.tabs : [];
    var profiles = (st && Array.isArray(st.profiles)) ? st.profiles : [];
    var spaceShown = (st && st.spaceShown) || {};
    var spaceOf = function (t) { return typeof t.space === 'number' ? t.space : 0; };
    var shownSpace = function (pid) { return typeof spaceShown[pid] === 'number' ? spaceShown[pid] : 0; };
    var sections = [];
    var known = {};
    profiles.forEach(function (p) { known[p.id] = true; });
    var ids = profiles.map(function (p) { return p.id; });
    tabs.forEach(function (t) {
      if (!t.incognito && !known[t.profile]) { known[t.profile] = true; ids.push(t.profile); }
    });
    ids.forEach(function (pid) {
      var p = profiles.filter(function (x) { return x.id === pid; })[0] || { id: pid, name: pid, color: '' };
      sections.push({
        profile: pid, name: p.name, color: p.color, incognito: false,
        tabs: tabs.filter(function (t) { return !t.incognito && t.profile === pid && spaceOf(t) === shownSpace(pid); })
      });
    });
    var privateTabs = tabs.filter(function (t) { return t.incognito; });
    if (privateTabs.length) {
      sections.push({ profile: INCOGNITO.id, name: INCOGNITO.name, color: INCOGNITO.color, incognito: true, tabs: privateTabs });
    }
    return sections;
  }

  function buildItems(st, vertical) {
    var settings = (st && st.settings) || {};
    var tabs = (st && Array.isArray(st.tabs)) ? st.tabs : [];
    var groups = {};
    ((st && st.groups) || []).forEach(function (g) { if (g) groups[g.id] = g; });
    var collapsedProfiles = (st && st.collapsedProfiles) || [];
    var spaceShown = (st && st.spaceShown) || {};
    var activeId = st ? st.active : null;
    var active = null;
    tabs.forEach(function (t) { if (t.id === activeId) active = t; });

    var spaces = settings.profileSpaces !== false;
    var here = active ? profileKey(active) : null;
    var showSections = spaces || settings.groupByProfile === true;

    var spaceOf = function (t) { return typeof t.space === 'number' ? t.space : 0; };
    var shownSpace = function (pid) { return typeof spaceShown[pid] === 'number' ? spaceShown[pid] : 0; };
    var sections = profileSections(st);
    var oneAtATime = spaces && here !== null;
    if (oneAtATime) {
      sections = sections.filter(function (s) { return s.profile === here; });
      var away = awayOf(tabs.filter(function (t) { return profileKey(t) !== here; }));
      sections.forEach(function (s) { s.away = away; });
    }

    var items = [];
    sections.forEach(function (sec) {
      if (!sec.tabs.length) return;
      var collapsed = !spaces && showSections && collapsedProfiles.indexOf(sec.profile) >= 0;
      if (showSections) {
        items.push({ kind: 'sec', key: 'p:' + sec.profile, profile: sec.profile, name: sec.name, color: sec.color,
                     incognito: sec.incognito, tabs: sec.tabs, collapsed: collapsed, away: sec.away });
      }
      if (!sec.incognito && !collapsed) {
        var own = spacesOf(settings, sec.profile);
        if (own.length > 1) {
          var shown = shownSpace(sec.profile);
          var space = own.filter(function (s) { return s.id === shown; })[0] || own[0];
          items.push({ kind: 'spc', key: 's:' + sec.profile, profile: sec.profile, space: space, spaces: own,
                       away: awayOf(tabs.filter(function (t) {
                         return !t.incognito && t.profile === sec.profile && spaceOf(t) !== shown;
                       })) });
        }
      }
      var visible = collapsed ? sec.tabs.filter(function (t) { return t.id === activeId; }) : sec.tabs;
      var pinned = visible.filter(function (t) { return t.pinned; });
      if (pinned.length && vertical) items.push({ kind: 'pins', key: 'pins:' + sec.profile, tabs: pinned });
      else pinned.forEach(function (t) { items.push({ kind: 'tab', key: 't:' + t.id, tab: t, group: null }); });
      var pushed = {};
      visible.forEach(function (t) {
        if (t.pinned) return;
        var g = t.group != null ? groups[t.group] : null;
        if (!g) { items.push({ kind: 'tab', key: 't:' + t.id, tab: t, group: null }); return; }
        if (pushed[g.id]) return;
        pushed[g.id] = true;
        var members = visible.filter(function (m) { return !m.pinned && m.group === g.id; });
        items.push({ kind: 'group', key: 'g:' + g.id, group: g, count: members.length });
        var shownMembers = g.collapsed ? members.filter(function (m) { return m.id === activeId; }) : members;
        shownMembers.forEach(function (m) { items.push({ kind: 'tab', key: 't:' + m.id, tab: m, group: g }); });
      });
      if (!vertical && showSections && !spaces) items.push({ kind: 'divider', key: 'd:' + sec.profile });
    });
    if (items.length && items[items.length - 1].kind === 'divider') items.pop();
    return items;
  }

  // What of the strip's items stands in the document when only some tabs can be seen: the tabs
  // from index `from` up to `to` and those `keep` holds on to stay; every other run of tabs
  // becomes one `gap` item, a spacer as long as the run. Chips, headers, pinned grids and
  // dividers always stay (there are few of them and their sizes come from their text), so a
  // run holds only tabs of one size.
  function windowItems(items, from, to, keep) {
    var out = [];
    var run = null;
    for (var i = 0; i < items.length; i++) {
      var item = items[i];
      if (item.kind !== 'tab' || (i >= from && i < to) || keep(item)) {
        run = null;
        out.push(item);
      } else if (run) {
        run.count++;
      } else {
        run = { kind: 'gap', key: 'gap:' + item.key, first: i, count: 1 };
        out.push(run);
      }
    }
    return out;
  }

  // ---- A state delta (the native side's ui_delta.h says what it holds).

  // The state after the delta, or null when it cannot be applied to `st`: {state, change},
  // where change names what it touched: {tabs: ids added or changed, order: tabs came, went or
  // moved, keys: the other keys set}. Records the delta does not name keep their identity.
  function applyDelta(st, delta) {
    if (!st || !Array.isArray(st.tabs) || !delta) return null;
    var tabs = st.tabs.slice();
    var fresh = new Map();
    var ids = [];
    (Array.isArray(delta.tabs) ? delta.tabs : []).forEach(function (t) {
      if (t && typeof t.id === 'number') { fresh.set(t.id, t); ids.push(t.id); }
    });
    var order = false;
    if (Array.isArray(delta.gone) && delta.gone.length) {
      var gone = new Set(delta.gone);
      tabs = tabs.filter(function (t) { return !gone.has(t.id); });
      order = true;
    }
    var at = new Map();
    tabs.forEach(function (t, i) { at.set(t.id, i); });
    fresh.forEach(function (t, id) { if (at.has(id)) tabs[at.get(id)] = t; });
    var places = Array.isArray(delta.place) ? delta.place : [];
    for (var p = 0; p < places.length; p++) {
      var id = places[p][0], after = places[p][1];
      var tab = fresh.get(id);
      var was = tabs.findIndex(function (t) { return t.id === id; });
      if (was >= 0) { tab = tab || tabs[was]; tabs.splice(was, 1); }
      if (!tab) return null;
      var to = 0;
      if (after != null) {
        to = tabs.findIndex(function (t) { return t.id === after; }) + 1;
        if (to === 0) return null;
      }
      tabs.splice(to, 0, tab);
      order = true;
    }
    var held = new Set();
    for (var k = 0; k < tabs.length; k++) {
      if (held.has(tabs[k].id)) return null;
      held.add(tabs[k].id);
    }
    for (var f of fresh.keys()) if (!held.has(f)) return null;
    var next = Object.assign({}, st);
    var set = delta.set && typeof delta.set === 'object' ? delta.set : {};
    var keys = Object.keys(set).filter(function (k) { return k !== 'tabs' && k !== 'type'; });
    keys.forEach(function (k) { next[k] = set[k]; });
    next.tabs = tabs;
    next.seq = delta.seq;
    return { state: next, change: { tabs: ids, order: order, keys: keys } };
  }

  // ---- Where a dragged tab lands on another item.

  // `at` is the pointer's offset along the target (0..size). "before", "after" or "merge".
  function dropZone(at, size, mayMerge) {
    var f = size > 0 ? at / size : 0;
    if (mayMerge) {
      if (f < 0.3) return 'before';
      if (f > 0.7) return 'after';
      return 'merge';
    }
    return f < 0.5 ? 'before' : 'after';
  }

  // Two tabs may become (or join) one group.
  function mayMerge(dragged, target) {
    if (!dragged || !target || dragged.id === target.id) return false;
    if (dragged.incognito || target.incognito || target.pinned) return false;
    if (dragged.profile !== target.profile) return false;
    return target.group == null || target.group !== dragged.group;
  }

  function mayJoinGroup(dragged, group) {
    return !!dragged && !!group && !dragged.incognito && dragged.profile === group.profile && dragged.group !== group.id;
  }

  return {
    GROUP_COLORS: GROUP_COLORS,
    LETTER_COLORS: LETTER_COLORS,
    INCOGNITO: INCOGNITO,
    esc: esc,
    hexColor: hexColor,
    checkedInt: checkedInt,
    isInternal: isInternal,
    isInternalAddress: isInternalAddress,
    hostOf: hostOf,
    notifOf: notifOf,
    badgeText: badgeText,
    tabTitle: tabTitle,
    letterHash: letterHash,
    letterColor: letterColor,
    tileOf: tileOf,
    luminance: luminance,
    rgbOf: rgbOf,
    accentSoft: accentSoft,
    tintOf: tintOf,
    calmColor: calmColor,
    vividColor: vividColor,
    spacesOf: spacesOf,
    profileKey: profileKey,
    profileSections: profileSections,
    buildItems: buildItems,
    windowItems: windowItems,
    applyDelta: applyDelta,
    dropZone: dropZone,
    mayMerge: mayMerge,
    mayJoinGroup: mayJoinGroup
  };
});
