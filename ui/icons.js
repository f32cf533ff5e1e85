// The program's line icons: 16 px, drawn in the current text colour.
(function () {
  'use strict';
  var paths = {
    winClose: '<path d="M4 4l8 8M12 4l-8 8"/>',
    check: '<path d="M3.5 8.5l3 3 6-7"/>',
    chevronLeft: '<path d="M10 3.5L5.5 8l4.5 4.5"/>',
    chevronRight: '<path d="M6 3.5L10.5 8 6 12.5"/>',
    minimize: '<path d="M3.5 8h9"/>',
  };
  function icon(name, cls) {
    var body = Object.prototype.hasOwnProperty.call(paths, name) ? paths[name] : '';
    var klass = cls ? ' class="' + String(cls).replace(/[&<>"']/g, '') + '"' : '';
    return '<svg' + klass + ' width="16" height="16" viewBox="0 0 16 16" fill="none" stroke="currentColor"' +
      ' stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' + body + '</svg>';
  }
  window.TalvoIcons = Object.freeze({ icon: icon });
})();
