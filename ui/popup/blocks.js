// The pieces every kind of popup is made of: rows, separators, headers, panel heads, notes,
// buttons, switches and figures. Texts given as `label`, `title`, `sub` or `hint` are data and
// are escaped here; parameters named `...Html` are markup the caller already built.
// window.PopupBlocks; the kinds register their renderers in window.PopupKinds.
(function () {
  'use strict';

  var F = window.PopupFormat;
  var esc = F.esc;
  var ICONS = window.TalvoIcons;

  function icon(name, cls) { return ICONS ? ICONS.icon(name, cls) : ''; }
  function filled(name, cls) { return ICONS ? ICONS.iconFilled(name, cls) : ''; }
  function attrTitle(title) { return title ? ' title="' + esc(title) + '"' : ''; }

  // o: {icon, lead (markup), label, labelHtml, sub, marks (markup before the hint), hint, act, cls, checked, title,
  // tail (markup)}
  function row(o) {
    var lead = o.lead != null ? o.lead : (o.icon ? icon(o.icon) : '');
    var label = o.labelHtml != null ? o.labelHtml : esc(o.label);
    var body = o.sub != null
      ? '<span class="mi-text"><span class="mi-label">' + label + '</span><span class="mi-sub">' + esc(o.sub) + '</span></span>'
      : '<span class="mi-label">' + label + '</span>';
    return '<div class="mi' + (o.cls ? ' ' + o.cls : '') + '"' + attrTitle(o.title) + (o.act ? ' ' + o.act : '') + '>' +
      '<span class="mi-ico">' + lead + '</span>' + body + (o.marks || '') +
      (o.hint != null && o.hint !== '' ? '<span class="mi-hint">' + esc(o.hint) + '</span>' : '') +
      (o.checked ? '<span class="mi-check">' + icon('check') + '</span>' : '') + (o.tail || '') + '</div>';
  }

  function sep() { return '<div class="sep"></div>'; }
  function hdr(text) { return '<div class="hdr">' + esc(text) + '</div>'; }
  function empty(text) { return '<div class="empty">' + esc(text) + '</div>'; }
  // The text is markup: the fixed texts carry their own entities.
  function note(html, cls) { return '<p class="ei-note' + (cls ? ' ' + cls : '') + '">' + html + '</p>'; }

  // o: {icon, badge (markup in place of the icon), tone: "on" | "warn" | "pb" | "ok" | "", title, sub, tail}
  function head(o) {
    return '<div class="sh-head"><span class="sh-badge' + (o.tone ? ' ' + o.tone : '') + '">' +
      (o.badge != null ? o.badge : icon(o.icon)) + '</span><span class="sh-text"><span class="sh-title">' +
      esc(o.title) + '</span>' + (o.sub ? '<span class="sh-sub" title="' + esc(o.sub) + '">' + esc(o.sub) + '</span>' : '') +
      '</span>' + (o.tail || '') + '</div>';
  }

  // b: {label, act, primary, cls, title}
  function button(b) {
    return '<button type="button" class="btn' + (b.primary ? ' primary' : '') + (b.cls ? ' ' + b.cls : '') + '"' +
      attrTitle(b.title) + (b.act ? ' ' + b.act : '') + '>' + (b.labelHtml != null ? b.labelHtml : esc(b.label)) +
      '</button>';
  }
  function buttons(list, cls) {
    return '<div class="ei-acts' + (cls ? ' ' + cls : '') + '">' + list.map(button).join('') + '</div>';
  }
  function iconButton(name, title, act, cls) {
    return '<button type="button" class="ib' + (cls ? ' ' + cls : '') + '" title="' + esc(title) + '" aria-label="' +
      esc(title) + '" ' + act + '>' + icon(name) + '</button>';
  }

  function toggle(on) {
    return '<span class="sw-toggle' + (on ? ' on' : '') + '" aria-hidden="true"><span class="sw-knob"></span></span>';
  }
  // A row with a sub line that ends in a switch (or a chevron).
  function toggleRow(o) {
    return row({ icon: o.icon, label: o.label, sub: o.sub, act: o.act, cls: 'tg' + (o.cls ? ' ' + o.cls : ''),
                 title: o.title, tail: o.chevron ? '<span class="mi-chev">' + icon('chevronRight') + '</span>' : toggle(o.on) });
  }

  // tiles: [{n, label (markup)}]
  function stats(tiles) {
    return '<div class="stats">' + tiles.map(function (t) {
      return '<div class="stat"><span class="stat-n">' + esc(F.number(t.n)) + '</span><span class="stat-l">' + t.label +
        '</span></div>';
    }).join('') + '</div>';
  }

  // A colour from the data only when it is a plain hex colour.
  function color(value) { return L().hexColor(value) || ''; }
  function L() { return window.ShellLogic; }
  function swatchDot(value) {
    var c = color(value);
    return '<span class="dot"' + (c ? ' style="background:' + c + '"' : '') + '></span>';
  }

  window.PopupBlocks = Object.freeze({
    icon: icon, filled: filled, row: row, sep: sep, hdr: hdr, empty: empty, note: note, head: head, button: button,
    buttons: buttons, iconButton: iconButton, toggle: toggle, toggleRow: toggleRow, stats: stats, color: color,
    swatchDot: swatchDot
  });
  window.PopupKinds = window.PopupKinds || {};
})();
