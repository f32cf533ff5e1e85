// "profiles": switch to a profile (one profile at a time) or open a new tab in one, and make a
// new profile.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;
  var esc = F.esc;
  var NAME_MAX = 40;

  function countText(n, switching) {
    n = Math.max(0, Math.floor(F.num(n)));
    return switching && n === 0 ? 'chưa mở tab' : n + ' tab';
  }

  function profileRow(p, switching) {
    var c = B.color(p.color);
    var lead = '<span class="pf-av"' + (c ? ' style="background:' + c + '"' : '') + '>' + esc(F.firstChar(p.name)) + '</span>';
    var marks = '';
    if (switching) {
      var unread = Math.max(0, Math.floor(F.num(p.unread)));
      if (unread) {
        marks += '<span class="pf-unread" title="' + unread + ' thông báo chưa đọc">' + (unread > 99 ? '99+' : unread) + '</span>';
      }
      if (p.sound) marks += '<span class="pf-sound" title="Đang phát âm thanh">' + B.icon('volume') + '</span>';
    }
    var cmd = switching ? { cmd: 'switchSpace', profile: p.id } : { cmd: 'newTab', profile: p.id };
    return B.row({ lead: lead, label: typeof p.name === 'string' ? p.name : '', cls: 'pf' + (p.current ? ' current' : ''),
                   hint: countText(p.count, switching), checked: !!p.current, act: F.act(cmd), marks: marks });
  }

  function create(field, ctx) {
    var name = field.value.trim();
    if (name) ctx.run({ cmd: 'createProfile', name: F.clip(name, NAME_MAX) });
  }

  window.PopupKinds.profiles = {
    render: function (d) {
      var switching = d.mode === 'switch';
      var list = (Array.isArray(d.profiles) ? d.profiles : []).filter(function (p) { return p && typeof p === 'object'; });
      var html = B.hdr(switching ? 'Chuyển hồ sơ' : 'Mở tab mới trong');
      html += list.map(function (p) { return profileRow(p, switching); }).join('');
      html += B.row({ lead: '<span class="pf-av incog">' + B.icon('incognito') + '</span>', label: 'Ẩn danh',
                      cls: 'pf incog' + (d.incognito ? ' current' : ''), hint: countText(d.incognitoCount, switching),
                      checked: !!d.incognito,
                      act: F.act(switching ? { cmd: 'switchSpace', incognito: true } : { cmd: 'newTab', incognito: true }) });
      html += B.sep();
      html += '<div class="pf-new"><input class="field" data-field="profile" type="text" maxlength="' + NAME_MAX * 2 +
        '" placeholder="Tên hồ sơ mới…" spellcheck="false" autocomplete="off"><button type="button" class="btn primary pf-create">Tạo</button></div>';
      html += B.row({ icon: 'users', label: 'Quản lý hồ sơ',
                      act: F.act({ cmd: 'openUrl', url: 'talvo://settings#profiles', newTab: true }) });
      return html;
    },
    bind: function (root, ctx) {
      var field = root.querySelector('[data-field="profile"]');
      if (!field || field.__bound) return;
      field.__bound = true;
      field.addEventListener('input', function () {
        var clipped = F.clip(field.value, NAME_MAX);
        if (clipped !== field.value) field.value = clipped;
      });
      field.addEventListener('keydown', function (e) {
        if (e.key === 'Enter') {
          e.preventDefault();
          create(field, ctx);
        }
      });
    },
    click: function (target, e, ctx) {
      if (!target.closest('.pf-create')) return false;
      var field = document.querySelector('[data-field="profile"]');
      if (field) create(field, ctx);
      return true;
    }
  };
})();
