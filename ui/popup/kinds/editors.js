// "space" and "group": the name and colour of a space or a tab group, and what can be done with
// it. A name is sent as the user leaves the field or presses Enter; a colour at once.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;
  var NAME_MAX = 32;
  var FOCUS_MS = 30;

  function text(v) { return typeof v === 'string' ? v : ''; }

  function swatches(colors, marked, command) {
    return '<div class="sw-row">' + (Array.isArray(colors) ? colors : []).map(function (c) {
      var hex = B.color(c);
      if (!hex) return '';
      return '<button type="button" class="swatch' + (marked(hex) ? ' on' : '') + '" style="background:' + hex +
        '" title="' + hex + '" ' + F.act(command(hex), true) + '></button>';
    }).join('') + '</div>';
  }

  function nameField(name, field, placeholder) {
    return '<input class="field" data-field="' + field + '" type="text" maxlength="' + NAME_MAX * 2 + '" value="' +
      esc(F.clip(name, NAME_MAX)) + '" placeholder="' + placeholder + '" spellcheck="false" autocomplete="off">';
  }

  // Binds the name field once: `send(text)` gives the command for a text, or null.
  function bindName(root, ctx, field, send, focus) {
    var el = root.querySelector('[data-field="' + field + '"]');
    if (!el || el.__bound) return;
    el.__bound = true;
    var submit = function () {
      if (el.value === el.__sent) return;
      var cmd = send(el.value);
      if (!cmd) return;
      el.__sent = el.value;
      ctx.run(cmd, true);
    };
    el.addEventListener('input', function () {
      var clipped = F.clip(el.value, NAME_MAX);
      if (clipped !== el.value) el.value = clipped;
    });
    el.addEventListener('change', submit);
    el.addEventListener('keydown', function (e) {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      submit();
      ctx.close();
    });
    if (focus) {
      setTimeout(function () {
        if (!el.isConnected) return;
        el.focus();
        el.select();
      }, FOCUS_MS);
    }
  }

  window.PopupKinds.space = {
    render: function (d) {
      var s = d.space && typeof d.space === 'object' ? d.space : null;
      if (!s) return B.empty('Space không còn tồn tại');
      var mine = text(s.color).toLowerCase();
      var html = '<div class="ed">' + nameField(s.name, 'space', 'Tên space…') +
        swatches(d.colors, function (c) { return c.toLowerCase() === mine; },
                 function (c) { return { cmd: 'spaceUpdate', profile: s.profile, id: s.id, color: c }; }) + '</div>';
      html += B.sep();
      html += B.row({ icon: 'layers', label: 'Mở space này', hint: Math.max(0, F.num(d.count)) + ' tab',
                      act: F.act({ cmd: 'spaceGo', profile: s.profile, id: s.id }) });
      if (d.own) html += B.note('Space chính của hồ sơ — đổi tên được, không xoá được.');
      else {
        html += B.row({ icon: 'trash', label: 'Xoá space', cls: 'danger', hint: 'tab về “' + text(d.ownName) + '”',
                        act: F.act({ cmd: 'spaceDelete', profile: s.profile, id: s.id }) });
      }
      return html;
    },
    bind: function (root, ctx) {
      var d = ctx.data();
      var s = d.space;
      if (!s) return;
      bindName(root, ctx, 'space', function (value) {
        var now = ctx.data().space || s;
        var name = F.clip(value.trim(), NAME_MAX);
        return name && name !== now.name ? { cmd: 'spaceUpdate', profile: now.profile, id: now.id, name: name } : null;
      }, d.fresh === true);
    }
  };

  window.PopupKinds.group = {
    render: function (d) {
      var g = d.group && typeof d.group === 'object' ? d.group : null;
      if (!g) return B.empty('Nhóm không còn tồn tại');
      var html = '<div class="ed">' + nameField(g.name, 'group', 'Đặt tên nhóm…') +
        swatches(d.colors, function (c) { return c === g.color; },
                 function (c) { return { cmd: 'updateGroup', id: g.id, color: c }; }) + '</div>';
      html += B.sep();
      html += B.row({ icon: 'plus', label: 'Tab mới', act: F.act({ cmd: 'newTab' }) });
      html += B.row({ icon: g.collapsed ? 'chevronDown' : 'chevronRight', label: g.collapsed ? 'Mở rộng nhóm' : 'Thu gọn nhóm',
                      hint: Math.max(0, F.num(d.count)) + ' tab', act: F.act({ cmd: 'updateGroup', id: g.id, collapsed: !g.collapsed }) });
      html += B.row({ icon: 'tag', label: 'Bỏ nhóm', act: F.act({ cmd: 'ungroup', id: g.id }) });
      html += B.row({ icon: 'close', label: 'Đóng nhóm', cls: 'danger', act: F.act({ cmd: 'closeGroup', id: g.id }) });
      return html;
    },
    bind: function (root, ctx) {
      var g = ctx.data().group;
      if (!g) return;
      bindName(root, ctx, 'group', function (value) {
        var now = ctx.data().group || g;
        var name = F.clip(value, NAME_MAX);
        return name !== text(now.name) ? { cmd: 'updateGroup', id: now.id, name: name } : null;
      }, !text(g.name));
    }
  };
})();
