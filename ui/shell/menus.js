// The data of every popup the shell opens, built from the last state alone: the main, tab,
// section and space menus and the panels' records. Pure functions of the state, so the menus
// are the same whichever way they open. window.ShellMenus.
(function (root, make) {
  'use strict';
  if (typeof module === 'object' && module.exports) module.exports = make(require('./logic.js'));
  else root.ShellMenus = make(root.ShellLogic);
})(this, function (L) {
  'use strict';

  // The space hints run from Alt+1 to Alt+9: no new space from the ninth on.
  var MAX_SPACES = 9;
  var SEP = { sep: true };

  function tabsOf(st) { return st && Array.isArray(st.tabs) ? st.tabs : []; }
  function settingsOf(st) { return (st && st.settings) || {}; }
  function pageOf(st) { return (st && st.page) || {}; }
  function tabById(st, id) { return tabsOf(st).filter(function (t) { return t.id === id; })[0] || null; }
  function activeOf(st) { return st ? tabById(st, st.active) : null; }
  function profilesOf(st) { return st && Array.isArray(st.profiles) ? st.profiles : []; }
  function profileById(st, id) { return profilesOf(st).filter(function (p) { return p.id === id; })[0] || null; }
  function spaceOf(t) { return typeof t.space === 'number' ? t.space : 0; }
  function shownSpace(st, profile) {
    var shown = (st && st.spaceShown) || {};
    return typeof shown[profile] === 'number' ? shown[profile] : 0;
  }
  function isWebPage(p) { return typeof p.raw === 'string' && /^https?:/i.test(p.raw); }
  function spaces(st, profile) { return L.spacesOf(settingsOf(st), profile); }
  function mayAddSpace(st, profile) { return spaces(st, profile).length < MAX_SPACES; }

  function entry(label, act, more) {
    var e = { label: label, act: act };
    if (more) for (var k in more) if (Object.prototype.hasOwnProperty.call(more, k)) e[k] = more[k];
    return e;
  }

  function mainMenu(st) {
    var set = settingsOf(st);
    var p = pageOf(st);
    var active = activeOf(st);
    var u = (st && st.update) || {};
    var items = [];
    if (u.phase === 'ready') {
      items.push(entry('Khởi động lại để cập nhật Talvo ' + (u.version || ''), { cmd: 'restart' },
                       { icon: 'sync', accent: true }), SEP);
    } else if (u.phase === 'available' && u.version) {
      items.push(u.manual
        ? entry('Tải Talvo ' + u.version, { cmd: 'updateDownloadPage' }, { icon: 'arrowUp', accent: true })
        : entry('Cập nhật lên Talvo ' + u.version, { cmd: 'checkUpdate' }, { icon: 'arrowUp', accent: true }), SEP);
    }
    var restore = Number(st && st.crashRestore) || 0;
    if (restore > 0) {
      items.push(entry('Khôi phục ' + restore + ' tab của lần trước', { cmd: 'restoreCrashedSession' },
                       { icon: 'history', accent: true }), SEP);
    }

    items.push(entry('Tab mới', { cmd: 'newTab' }, { icon: 'plus', hint: 'Ctrl+T' }));
    items.push(entry('Cửa sổ mới', { cmd: 'newWindow' }, { icon: 'layoutH', hint: 'Ctrl+N' }));
    items.push(entry('Cửa sổ nhỏ mới', { cmd: 'shortcut', name: 'smallWindow' }, { icon: 'smallWindow', hint: 'Ctrl+Alt+N' }));
    items.push(entry('Tab ẩn danh mới', { cmd: 'newTab', incognito: true }, { icon: 'incognito', hint: 'Ctrl+Shift+N' }));
    if (!(active && active.incognito) && mayAddSpace(st, active ? active.profile : firstProfile(st))) {
      items.push(entry('Space mới', { cmd: 'spaceNew' }, { icon: 'layers' }));
    }
    items.push(SEP);

    items.push(entry('Lịch sử', { cmd: 'shortcut', name: 'history' }, { icon: 'history', hint: 'Ctrl+H' }));
    items.push(entry('Dấu trang', { cmd: 'openUrl', url: 'talvo://bookmarks', newTab: true }, { icon: 'bookmark' }));
    items.push(entry('Tải xuống', { cmd: 'downloads' }, { icon: 'download', hint: 'Ctrl+J' }));
    items.push(SEP);

    var zoom = Number(p.zoom);
    items.push({ type: 'zoom', zoom: isFinite(zoom) && zoom > 0 ? zoom : 1 });
    items.push(entry('Tìm trên trang', { cmd: 'find' }, { icon: 'find', hint: 'Ctrl+F' }));
    var web = isWebPage(p);
    var reader = !!(active && active.reader);
    items.push(entry(reader ? 'Thoát chế độ đọc' : 'Chế độ đọc', { cmd: 'toggleReader' },
                     { icon: 'reader', hint: 'F9', disabled: !web }));
    items.push(entry('Ẩn phần tử gây phiền', { cmd: 'zapStart' }, { icon: 'eraser', disabled: !web }));
    items.push(entry('Tuỳ chỉnh trang này…', { cmd: 'openBoost' }, { icon: 'palette', disabled: !web }));
    items.push(entry('In…', { cmd: 'print' }, { icon: 'print', hint: 'Ctrl+P' }));
    if (set.devTools === true) items.push(entry('Công cụ nhà phát triển', { cmd: 'devTools' }, { icon: 'edit', hint: 'F12' }));
    items.push(entry('Trình quản lý tác vụ', { cmd: 'shortcut', name: 'taskManager' }, { icon: 'activity', hint: 'Shift+Esc' }));
    items.push(SEP);

    var side = (st && st.side) || {};
    var media = (st && st.media) || {};
    var split = (st && st.split) || {};
    items.push(entry(side.here === true ? 'Đóng thanh bên ứng dụng' : 'Thanh bên ứng dụng',
                     { cmd: 'sidePanel', action: 'toggle' }, { icon: 'sidebar', hint: 'Ctrl+Shift+E' }));
    items.push(entry(media.mini === true ? 'Đóng trình phát nổi' : 'Trình phát nổi', { cmd: 'miniPlayer', action: 'toggle' },
                     { icon: 'pip' }));
    if (split.enabled !== false) {
      items.push(entry(split.shown ? 'Thôi xem song song' : 'Xem song song', { cmd: 'shortcut', name: 'splitView' },
                       { icon: 'split', hint: 'Ctrl+Shift+S' }));
    }
    items.push(SEP);

    var layout = set.tabLayout || 'horizontal';
    var theme = set.theme || 'system';
    var choice = function (key, now) {
      return function (o) {
        return { label: o[1], icon: o[2], on: now === o[0], act: { cmd: 'setSetting', key: key, value: o[0] } };
      };
    };
    items.push({ type: 'segment', label: 'Thanh tab', options: [
      ['horizontal', 'Ngang', 'layoutH'], ['vertical', 'Dọc', 'layoutV'], ['unified', 'Gộp', 'layoutU']
    ].map(choice('tabLayout', layout)) });
    items.push({ type: 'segment', label: 'Giao diện', options: [
      ['light', 'Sáng', 'sun'], ['dark', 'Tối', 'moon'], ['system', 'Hệ thống', 'monitor']
    ].map(choice('theme', theme)) });
    items.push(SEP);

    items.push(entry('Tiện ích', { cmd: 'openUrl', url: 'talvo://settings#extensions', newTab: true }, { icon: 'puzzle' }));
    items.push(entry('Cài đặt', { cmd: 'shortcut', name: 'settings' }, { icon: 'gear', hint: 'Ctrl+,' }));
    items.push(entry('Giới thiệu Talvo', { cmd: 'openUrl', url: 'talvo://about', newTab: true }, { icon: 'info' }));
    items.push(entry('Thoát', { cmd: 'window', action: 'quit' }, { icon: 'exit' }));
    return { items: items };
  }

  function firstProfile(st) {
    var p = profilesOf(st)[0];
    return p ? p.id : 'default';
  }

  function sameSpace(a, b) {
    if (a.incognito || b.incognito) return a.incognito === b.incognito;
    return a.profile === b.profile;
  }

  function tabMenu(st, id) {
    var tab = tabById(st, id);
    if (!tab) return { items: [] };
    var active = activeOf(st);
    var split = (st && st.split) || {};
    var set = settingsOf(st);
    var items = [];
    items.push(entry('Tab mới', { cmd: 'newTab', profile: tab.profile, incognito: !!tab.incognito }, { icon: 'plus' }), SEP);
    items.push(entry('Tải lại', { cmd: 'reloadTab', id: id }, { icon: 'reload', hint: 'F5' }));
    items.push(entry('Nhân bản', { cmd: 'duplicateTab', id: id }, { icon: 'duplicate' }));

    if (split.enabled !== false) {
      var pair = Array.isArray(split.pair) ? split.pair : [];
      if (pair.indexOf(id) >= 0) {
        items.push(entry('Đổi chỗ hai trang', { cmd: 'split', action: 'swap' }, { icon: 'swap' }));
        items.push(entry('Thôi xem song song', { cmd: 'split', action: 'off' }, { icon: 'split' }));
      } else if (active && active.id === id) {
        items.push(entry('Xem song song với tab mới', { cmd: 'split', action: 'new' }, { icon: 'split', hint: 'Ctrl+Shift+S' }));
      } else if (active && sameSpace(active, tab)) {
        items.push(entry('Xem song song với tab đang mở', { cmd: 'split', action: 'with', id: id }, { icon: 'split' }));
      }
    }
    if (!tab.incognito) {
      items.push(entry(tab.pinned ? 'Bỏ ghim' : 'Ghim tab', { cmd: 'pinTab', id: id, pinned: !tab.pinned }, { icon: 'pin' }));
    }
    items.push(entry(tab.muted ? 'Bật tiếng trang' : 'Tắt tiếng trang', { cmd: 'muteTab', id: id, muted: !tab.muted },
                     { icon: tab.muted ? 'volume' : 'mute' }));
    if (!(active && active.id === id) && !tab.sleeping) items.push(entry('Cho tab ngủ', { cmd: 'sleepTab', id: id }, { icon: 'moon' }));
    if (tabsOf(st).length > 1) {
      items.push(entry('Chuyển sang cửa sổ mới', { cmd: 'moveTabToNewWindow', id: id }, { icon: 'external' }));
    }

    if (!tab.incognito) {
      items.push(SEP, { header: 'Nhóm tab' });
      items.push(entry('Thêm vào nhóm mới', { cmd: 'createGroup', tabIds: [id], name: '' }, { icon: 'tag' }));
      var here = spaceOf(tab);
      ((st && st.groups) || []).forEach(function (g) {
        if (!g || g.profile !== tab.profile || g.id === tab.group) return;
        var members = tabsOf(st).filter(function (t) { return t.group === g.id; });
        if (!members.every(function (t) { return !t.incognito && spaceOf(t) === here; })) return;
        items.push(entry(g.name || 'Nhóm không tên', { cmd: 'setTabGroup', id: id, group: g.id }, { swatch: g.color }));
      });
      if (tab.group != null) items.push(entry('Xoá khỏi nhóm', { cmd: 'setTabGroup', id: id, group: null }, { icon: 'close' }));

      items.push(SEP, { header: 'Space' });
      var own = spaces(st, tab.profile);
      own.forEach(function (s) {
        if (s.id === here) return;
        items.push(entry('Chuyển sang “' + s.name + '”', { cmd: 'tabToSpace', id: id, space: s.id }, { swatch: s.color }));
      });
      if (own.length < MAX_SPACES) {
        items.push(entry('Chuyển sang space mới', { cmd: 'spaceNew', profile: tab.profile, tab: id }, { icon: 'plus' }));
      }
      var others = profilesOf(st).filter(function (p) { return p.id !== tab.profile; });
      if (others.length) {
        items.push(SEP, { header: 'Mở trong hồ sơ khác' });
        others.forEach(function (p) {
          items.push(entry(p.name, { cmd: 'moveTabToProfile', id: id, profile: p.id }, { swatch: p.color }));
        });
      }
    }

    items.push(SEP);
    items.push(entry('Đóng tab', { cmd: 'closeTab', id: id }, { icon: 'close', hint: 'Ctrl+W' }));
    items.push(entry('Đóng các tab khác', { cmd: 'closeOtherTabs', id: id }));
    items.push(entry(set.tabLayout === 'vertical' ? 'Đóng các tab bên dưới' : 'Đóng các tab bên phải',
                     { cmd: 'closeTabsToRight', id: id }));
    return { items: items };
  }

  function sectionMenu(st, key) {
    var set = settingsOf(st);
    var isPrivate = key === L.INCOGNITO.id;
    var p = isPrivate ? null : profileById(st, key) || { id: key, name: key };
    var items = [];
    if (p) items.push(entry('Tab mới trong “' + p.name + '”', { cmd: 'newTab', profile: key }, { icon: 'plus' }));
    if (p && mayAddSpace(st, key)) items.push(entry('Space mới', { cmd: 'spaceNew', profile: key }, { icon: 'layers' }));
    else items.push(entry('Tab ẩn danh mới', { cmd: 'newTab', incognito: true }, { icon: 'incognito' }));
    if (set.profileSpaces === false) {
      var collapsed = ((st && st.collapsedProfiles) || []).indexOf(key) >= 0;
      items.push(entry(collapsed ? 'Mở rộng' : 'Thu gọn', { cmd: 'toggleProfileCollapsed', profile: key },
                       { icon: collapsed ? 'chevronDown' : 'chevronRight' }));
    }
    if (p) {
      items.push(SEP, entry('Quản lý hồ sơ', { cmd: 'openUrl', url: 'talvo://settings#profiles', newTab: true }, { icon: 'users' }));
    }
    return { items: items };
  }

  function spaceMenu(st, profile) {
    var own = spaces(st, profile);
    var shown = shownSpace(st, profile);
    var current = own.filter(function (s) { return s.id === shown; })[0] || own[0];
    var tabs = tabsOf(st).filter(function (t) { return !t.incognito && t.profile === profile; });
    var items = own.map(function (s, i) {
      var n = tabs.filter(function (t) { return spaceOf(t) === s.id; }).length;
      return entry(s.name, { cmd: 'spaceGo', profile: profile, id: s.id },
                   { swatch: s.color, checked: s === current, hint: (n ? n + ' tab · ' : '') + 'Alt+' + (i + 1) });
    });
    items.push(SEP);
    if (own.length < MAX_SPACES) items.push(entry('Space mới', { cmd: 'spaceNew', profile: profile }, { icon: 'plus' }));
    items.push(entry('Đổi tên, màu “' + current.name + '”…', { cmd: 'spaceEdit', profile: profile, id: current.id },
                     { icon: 'edit' }));
    return { items: items };
  }

  function profilesData(st, mode) {
    var tabs = tabsOf(st);
    var active = activeOf(st);
    var privateTabs = tabs.filter(function (t) { return t.incognito; });
    return {
      mode: mode === 'switch' ? 'switch' : 'new',
      profiles: profilesOf(st).map(function (p) {
        var own = tabs.filter(function (t) { return !t.incognito && t.profile === p.id; });
        var unread = 0;
        own.forEach(function (t) { var n = L.notifOf(t); if (n) unread += n.n; });
        return { id: p.id, name: p.name, color: p.color, count: own.length,
                 sound: own.some(function (t) { return t.audible && !t.muted; }), unread: unread,
                 current: !!active && !active.incognito && active.profile === p.id };
      }),
      incognito: !!(active && active.incognito),
      incognitoCount: privateTabs.length
    };
  }

  function spaceData(st, profile, id, fresh) {
    var own = spaces(st, profile);
    var s = own.filter(function (x) { return x.id === id; })[0];
    if (!s) return { space: null };
    return {
      space: { profile: profile, id: s.id, name: s.name, color: s.color },
      colors: L.GROUP_COLORS.slice(),
      own: s.id === 0,
      ownName: own[0].name,
      fresh: fresh === true,
      count: tabsOf(st).filter(function (t) { return !t.incognito && t.profile === profile && spaceOf(t) === s.id; }).length
    };
  }

  function groupData(st, id) {
    var g = ((st && st.groups) || []).filter(function (x) { return x && x.id === id; })[0];
    if (!g) return { group: null };
    return { group: g, colors: L.GROUP_COLORS.slice(), count: tabsOf(st).filter(function (t) { return t.group === id; }).length };
  }

  // The key a page's own look is kept under: its host without "www.", for web pages only.
  function boostKey(page) {
    var p = page || {};
    var url = typeof p.raw === 'string' && p.raw ? p.raw : p.url;
    if (typeof url !== 'string' || !/^https?:/i.test(url)) return '';
    var host;
    try {
      host = new URL(url).hostname.toLowerCase();
    } catch (e) {
      return '';
    }
    return host.replace(/^www\./, '');
  }

  function boostData(st) {
    var key = boostKey(pageOf(st));
    var boosts = settingsOf(st).boosts;
    var saved = !!key && !!boosts && typeof boosts === 'object' && Object.prototype.hasOwnProperty.call(boosts, key);
    return { host: key, boost: saved ? boosts[key] : null, saved: saved };
  }

  function siteData(st) {
    var p = pageOf(st);
    var set = settingsOf(st);
    var tab = activeOf(st);
    var boosts = set.boosts;
    var key = boostKey(p);
    return {
      tabId: tab ? tab.id : 0, host: p.host || '', url: p.url || '', internal: !!p.internal, incognito: !!p.incognito,
      security: p.security && typeof p.security === 'object' ? p.security : { level: 'unknown' },
      shieldsUp: p.shieldsUp !== false, blocked: tab ? Number(tab.blocked) || 0 : 0,
      cookies: tab ? Number(tab.cookiesBlocked) || 0 : 0, hidden: Number(p.hidden) || 0, adblock: set.adblock !== false,
      thirdParty: set.blockThirdPartyCookies === true, httpsOnly: set.httpsOnly === true,
      cookieBanners: set.blockCookieBanners === true,
      boosted: !!key && !!boosts && typeof boosts === 'object' && Object.prototype.hasOwnProperty.call(boosts, key)
    };
  }

  function hungData(st, byTalvo) {
    var tab = activeOf(st);
    if (!tab) return { id: 0, title: '', state: 'hung', byTalvo: false };
    return { id: tab.id, title: tab.title || L.hostOf(tab.url) || '', state: tab.unresponsive ? 'hung' : 'stopped',
             byTalvo: byTalvo === true };
  }

  function popupsData(st) {
    var p = pageOf(st);
    var tab = activeOf(st);
    return { host: p.host || '', urls: tab && Array.isArray(tab.popups) ? tab.popups : [], allowed: p.popupsAllowed === true };
  }

  // The limit a "limitMenu" message held stands while the live one is absent or for another host.
  function limitData(st, held) {
    var live = st && st.limit && typeof st.limit === 'object' ? st.limit : null;
    if (held && (!live || live.host !== held.host)) return { limit: held };
    return { limit: live || held || null };
  }

  function mediaData(st) {
    var m = (st && st.media) || {};
    return { sources: Array.isArray(m.sources) ? m.sources : [], current: m.current == null ? null : m.current,
             mini: m.mini === true, youtubeBackground: settingsOf(st).youtubeBackground === true };
  }

  function mediadlData(st) {
    var tab = activeOf(st);
    return { tab: tab ? tab.id : 0, files: tab && Array.isArray(tab.mediaFiles) ? tab.mediaFiles : [] };
  }

  function extInstallData(st, result) {
    var p = pageOf(st);
    return { ext: p.storeExt && typeof p.storeExt === 'object' ? p.storeExt : null, url: p.raw || '',
             result: result || null };
  }

  return {
    MAX_SPACES: MAX_SPACES,
    mainMenu: mainMenu,
    tabMenu: tabMenu,
    sectionMenu: sectionMenu,
    spaceMenu: spaceMenu,
    profilesData: profilesData,
    spaceData: spaceData,
    groupData: groupData,
    boostKey: boostKey,
    boostData: boostData,
    siteData: siteData,
    hungData: hungData,
    popupsData: popupsData,
    limitData: limitData,
    mediaData: mediaData,
    mediadlData: mediadlData,
    extInstallData: extInstallData,
    downloadsData: function (st) { return { items: st && Array.isArray(st.downloads) ? st.downloads : [] }; },
    extensionsData: function (st) { return { items: st && Array.isArray(st.extensions) ? st.extensions : [] }; },
    updateData: function (st) { return { update: (st && st.update) || {}, snoozed: !!(st && st.updateSnoozed) }; },
    restoreData: function (st) { return { tabs: Number(st && st.crashRestore) || 0 }; }
  };
});
