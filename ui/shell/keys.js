// The shell's keyboard: one key-down listener on the document, in the capture phase, so the
// chords work wherever the focus is in the page. The first rule that applies wins; a key that
// a rule takes never reaches the page. Chords match physical keys, so other keyboard layouts
// keep them.
(function () {
  'use strict';

  var Shell = window.Shell;
  var S = Shell.S;
  var B = window.BarLogic;
  var send = Shell.send;

  // Popups that drive themselves (or the address bar drives): their keys stay here.
  var OWN_KEYS = ['suggest', 'preview', 'shield'];
  var MENU_KEYS = ['ArrowDown', 'ArrowUp', 'Enter', 'Escape'];

  function swallow(e) {
    e.preventDefault();
    e.stopImmediatePropagation();
  }

  function onKey(e) {
    if (e.key === 'Escape' && S.press) {
      Shell.strip.endDrag();
      swallow(e);
      return;
    }
    if (Shell.overview.isOpen() && Shell.overview.key(e)) {
      swallow(e);
      return;
    }
    var inAddress = Shell.toolbar.addressFocused();
    if (S.popup && OWN_KEYS.indexOf(S.popup) < 0 && MENU_KEYS.indexOf(e.key) >= 0 && !inAddress) {
      swallow(e);
      if (e.key === 'Escape') send({ cmd: 'popupClose' });
      else send({ cmd: 'popupKey', key: e.key });
      return;
    }
    var action = B.keyAction(e);
    if (action === 'overview') {
      swallow(e);
      Shell.strip.endHover(true);
      Shell.overview.toggle();
      return;
    }
    if (action) {
      swallow(e);
      if (action === 'focusOmnibox') Shell.toolbar.focusField();
      else send({ cmd: 'shortcut', name: action });
      return;
    }
    if (e.key === 'Escape' && !inAddress) send({ cmd: 'shortcut', name: 'escape' });
  }

  Shell.keys = {
    setUp: function () { document.addEventListener('keydown', onKey, true); }
  };
})();
