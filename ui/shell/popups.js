// Opening and closing the popups of the chrome. They are drawn by the popup layer, a window
// of its own placed by the program next to the anchor this page names; the page sends what to
// show, keeps it current, and learns of closing through "popupClosed". The popup window never
// takes the focus: moving the focus between the two windows closed menus right after they
// opened. What each popup shows is built by menus.js from the last state.
(function () {
  'use strict';

  var Shell = window.Shell;
  var S = Shell.S;
  var M = window.ShellMenus;
  var $ = Shell.$;
  var REOPEN_GUARD_MS = 350;
  // These follow the pointer or the address bar, which keep them current themselves.
  var SELF_DRIVEN = ['suggest', 'preview', 'shield'];
  var SPACE_EDIT_WAIT_MS = 2500;
  var SPACE_EDIT_OPEN_MS = 60;
  var RESTORE_OFFER_MS = 700;

  S.popup = null;
  S.popupKey = null;
  S.popupAnchor = null;
  S.builder = null;
  S.lastData = '';
  S.closed = null;
  S.popupInside = false;
  S.pendingSpace = null;
  S.restoreOffered = false;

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
    S.popupAnchor = anchor || null;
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

  // After every state: the open popup gets new data only when what it shows changed.
  function refreshPopup() {
    if (!S.popup || SELF_DRIVEN.indexOf(S.popup) >= 0 || !S.builder) return;
    var data = S.builder();
    var text = JSON.stringify(data);
    if (text === S.lastData) return;
    S.lastData = text;
    Shell.send({ cmd: 'popupUpdate', data: data });
  }

  function onPressElsewhere(e) {
    if (!S.popup || S.popup === 'preview') return;
    var t = e.target;
    if (S.popup === 'suggest' && $('omnibox').contains(t)) return;
    if (S.popup !== 'shield' && S.popupAnchor && S.popupAnchor.contains && S.popupAnchor.contains(t)) return;
    Shell.send({ cmd: 'popupClose' });
  }

  // ---- The builders, each a function of the state at the time it runs.

  function st() { return S.st || {}; }
  function vertical() { return Shell.layout() === 'v'; }
  function chipPlacement() { return { placement: vertical() ? 'right' : 'below' }; }

  var menus = {
    main: function () { return function () { return M.mainMenu(st()); }; },
    tabMenu: function (id) { return function () { return M.tabMenu(st(), id); }; },
    sectionMenu: function (key) { return function () { return M.sectionMenu(st(), key); }; },
    spaceMenu: function (profile) { return function () { return M.spaceMenu(st(), profile); }; },
    profiles: function (mode) { return function () { return M.profilesData(st(), mode); }; },
    space: function (profile, id, fresh) { return function () { return M.spaceData(st(), profile, id, fresh); }; },
    group: function (id) { return function () { return M.groupData(st(), id); }; },
    downloads: function () { return function () { return M.downloadsData(st()); }; },
    extensions: function () { return function () { return M.extensionsData(st()); }; },
    update: function () { return function () { return M.updateData(st()); }; },
    limit: function () { return function () { return M.limitData(st(), S.limitInfo); }; },
    restore: function () { return function () { return M.restoreData(st()); }; },
    hung: function () { return function () { return M.hungData(st(), S.hungByTalvo); }; },
    popups: function () { return function () { return M.popupsData(st()); }; },
    site: function () { return function () { return M.siteData(st()); }; },
    boost: function () { return function () { return M.boostData(st()); }; },
    extInstall: function () { return function () { return M.extInstallData(st(), S.extResult); }; },
    media: function () { return function () { return M.mediaData(st()); }; },
    mediadl: function () { return function () { return M.mediadlData(st()); }; }
  };

  // ---- Editors and offers that wait for the strip or the first state.

  function spaceChip(profile) {
    var box = vertical() ? $('tabs-v') : $('tabs-h');
    var chips = box.querySelectorAll('.spc');
    for (var i = 0; i < chips.length; i++) if (chips[i].dataset.key === 's:' + profile) return chips[i];
    return null;
  }

  function openPendingSpace() {
    var p = S.pendingSpace;
    if (!p) return;
    if (Date.now() - p.time > SPACE_EDIT_WAIT_MS) {
      S.pendingSpace = null;
      return;
    }
    if (!spaceChip(p.profile)) return;
    var shown = (st().spaceShown || {})[p.profile];
    if (!p.anywhere && (typeof shown === 'number' ? shown : 0) !== p.id) return;
    S.pendingSpace = null;
    setTimeout(function () {
      var chip = spaceChip(p.profile);
      if (chip) openPopup('space', chip, menus.space(p.profile, p.id, p.fresh), chipPlacement());
    }, SPACE_EDIT_OPEN_MS);
  }

  function offerRestore(m) {
    if (S.restoreOffered || S.winKind !== 'normal' || !(Number(m.crashRestore) > 0)) return;
    S.restoreOffered = true;
    setTimeout(function () {
      if (!(Number(st().crashRestore) > 0) || S.popup) return;
      openPopup('restore', $('b-menu'), menus.restore(), { placement: 'below-end' });
    }, RESTORE_OFFER_MS);
  }

  Shell.hooks.afterState.push(function (m) {
    refreshPopup();
    openPendingSpace();
    offerRestore(m);
  });

  Shell.on('editSpace', function (m) {
    if (typeof m.profile !== 'string' || typeof m.id !== 'number') return;
    var fresh = m.fresh === true;
    S.pendingSpace = { profile: m.profile, id: m.id, fresh: fresh, anywhere: !fresh, time: Date.now() };
    openPendingSpace();
  });

  Shell.on('openBoost', function () {
    if (M.boostKey(st().page)) openPopup('boost', $('o-site'), menus.boost(), { placement: 'below' });
  });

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
    S.popupAnchor = null;
    S.builder = null;
    S.lastData = '';
  });

  Shell.popups = {
    setUp: function () { document.addEventListener('mousedown', onPressElsewhere, true); },
    openPopup: openPopup,
    togglePopup: togglePopup,
    refreshPopup: refreshPopup,
    keyOf: keyOf
  };
  Shell.menus = menus;
})();
