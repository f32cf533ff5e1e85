// The helpers every page of the program draws with, loaded before each page's own scripts
// (window.TalvoCommon) and by node for tests. Texts from the program's state come from web
// pages, extensions and the network: they reach markup only through esc.
(function (root, make) {
  'use strict';
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.TalvoCommon = make();
})(this, function () {
  'use strict';

  var ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

  // Safe inside text and inside quoted attributes; null and undefined become nothing.
  function esc(value) {
    return String(value == null ? '' : value).replace(/[&<>"']/g, function (c) { return ENTITIES[c]; });
  }

  // The host without a leading "www."; empty when the address has none or does not parse.
  function hostOf(url) {
    try {
      return new URL(String(url)).hostname.replace(/^www\./, '');
    } catch (e) {
      return '';
    }
  }

  // The system asks for reduced motion (pages add their own switch to this).
  function reducedMotion() {
    return !!(typeof window === 'object' && window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
  }

  return Object.freeze({ esc: esc, hostOf: hostOf, reducedMotion: reducedMotion });
});
