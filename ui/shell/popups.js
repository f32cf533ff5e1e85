// Opening and closing the popups of the chrome. They are drawn by the popup layer, a window
// of its own placed by the program next to the anchor this page names; the page sends what to
// show and learns of closing through "popupClosed". The popup window never takes the focus:
// moving the focus between the two windows closed menus right after they opened.
(function () {
  'use strict';

  var Shell = window.Shell;
  var S = Shell.S;
  var REOPEN_GUARD_MS = 350;

  S.popup = null;
  S.popupKey = null;
  S.builder = null;
  S.lastData = '';
  S.closed = null;
  S.popupInside = false;

  function keyOf(kind, anchor) {
    if (anchor && anchor.id) return anchor.id;
    if (anchor && anchor.dataset && anchor.dataset.key) return anchor.dataset.key;
    return kind;
  }

  function anchorRect(anchor) {
    var r = anchor && anchor.getBoundingClientRect ? anchor.getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  }

  function openPopup(kind, anchor, builder, options) {
    var data = typeof builder === 'function' ? builder() : builder;
    Shell.strip.endHover(true);
    Shell.send({ cmd: 'popup', kind: kind, anchor: anchorRect(anchor), data: data, focus: false,
                 placement: (options && options.placement) || 'below' });
    S.popup = kind;
    S.popupKey = keyOf(kind, anchor);
    S.builder = typeof builder === 'function' ? builder : null;
    S.lastData = JSON.stringify(data);
  }

  function togglePopup(kind, anchor, builder, options) {
    var key = keyOf(kind, anchor);
    if (S.popup === kind && S.popupKey === key) {
      Shell.send({ cmd: 'popupClose' });
      return;
    }
    var c = S.closed;
    if (c && c.kind === kind && c.key === key && Date.now() - c.at < REOPEN_GUARD_MS) return;
    openPopup(kind, anchor, builder, options);
  }

  // The menus' entries and the editors' data are built with the popups' own code; until then
  // each builder gives an empty menu or the bare record it names.
  var menus = {
    tabMenu: function () { return function () { return { items: [] }; }; },
    sectionMenu: function () { return function () { return { items: [] }; }; },
    spaceMenu: function () { return function () { return { items: [] }; }; },
    profiles: function (mode) { return function () { return { mode: mode, profiles: [] }; }; },
    space: function (profile, id) { return function () { return { space: { profile: profile, id: id } }; }; },
    group: function (id) { return function () { return { group: { id: id } }; }; }
  };

  Shell.on('popupEvent', function (m) {
    var p = m.payload;
    if (!p || p.t !== 'hover') return;
    S.popupInside = p.inside === true;
    Shell.strip.popupHover(S.popupInside);
  });

  Shell.on('popupClosed', function (m) {
    S.popupInside = false;
    if (m.kind != null && m.kind !== S.popup) return;
    if (S.popup) S.closed = { kind: S.popup, key: S.popupKey, at: Date.now() };
    S.popup = null;
    S.popupKey = null;
    S.builder = null;
    S.lastData = '';
  });

  Shell.popups = {
    setUp: function () {},
    openPopup: openPopup,
    togglePopup: togglePopup,
    keyOf: keyOf
  };
  Shell.menus = menus;
})();
