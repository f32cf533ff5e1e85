// The toolbar row: back, forward and home, the address bar with its chips, the find bar, the
// action buttons, and under the row the bookmarks bar. Everything is drawn from the last state;
// what the user does becomes a command or a popup.
(function () {
  'use strict';

  var Shell = window.Shell;
  var S = Shell.S;
  var L = Shell.L;
  var B = window.BarLogic;
  var icons = window.TalvoIcons;
  var $ = Shell.$;
  var send = Shell.send;
  var esc = L.esc;

  var UPD_SHOWN_MS = 12000;
  var SHIELD_TIP_MS = 420;
  var BLUR_CLOSE_MS = 180;
  var SELF_OPEN_MS = 30;
  var SHIELD_RELOAD_MS = 120;
  var INSTALL_OPEN_MS = 80;
  var DOWNLOAD_OPEN_MS = 60;
  var NEWTAB_URL = 'talvo://newtab';

  Object.assign(S, {
    omniFocus: false, omniTyped: false, omniFor: null, typed: '', inline: null, wantInline: false, sug: null,
    composing: false, popupNotice: false, hungNotice: false, hungByTalvo: false, extResult: null, limitInfo: null,
    shieldN: 0, shieldTab: null, shieldTimer: 0, shieldNoTip: false, shieldTipData: '', starFor: null, starOn: false,
    mediaFor: '', updKey: '', updCompact: false, updTimer: 0, bmKey: null, bmItems: [], bmOverflow: [],
    hungShown: false, omniHost: null,
    F: { open: false, tab: null, counting: false }
  });

  function st() { return S.st || {}; }
  function page() { return (S.st && S.st.page) || null; }
  function settings() { return Shell.settings(); }
  function activeTab() { return Shell.activeTab(); }
  function isWeb(p) {
    return !!p && !!p.url && !p.internal && typeof p.raw === 'string' && /^https?:/i.test(p.raw);
  }
  function popupOpen() { return !!S.popup; }

  // A panel's data comes from its builder, run again on every state while it is open.
  var BUILDER_OF = { menu: 'main' };
  function panelData(kind, extra) { return Shell.menus[BUILDER_OF[kind] || kind](extra); }
  function togglePanel(kind, anchor, placement, extra) {
    Shell.popups.togglePopup(kind, anchor, panelData(kind, extra), { placement: placement || 'below' });
  }
  function openPanel(kind, anchor, placement, extra) {
    Shell.popups.openPopup(kind, anchor, panelData(kind, extra), { placement: placement || 'below' });
  }
  function closePopupOf(kind) {
    if (S.popup === kind) send({ cmd: 'popupClose' });
  }
  function shown(el) { return !!el && !el.hidden && el.getClientRects().length > 0; }

  function pop(el, cls) {
    el.classList.remove(cls);
    void el.offsetWidth;
    el.classList.add(cls);
  }

  // ---- Navigation buttons.

  function renderNav() {
    var tab = activeTab();
    $('b-back').disabled = !(tab && tab.canBack);
    $('b-fwd').disabled = !(tab && tab.canForward);
    Shell.setHidden($('b-home'), settings().showHomeButton !== true);
  }

  function homeUrl() {
    var h = settings().homepage;
    return typeof h === 'string' && h.trim() ? h : NEWTAB_URL;
  }

  // ---- The address bar.

  var input, display, omnibox;

  function pageUrl() { var p = page(); return p && typeof p.url === 'string' ? p.url : ''; }

  function completionShown() {
    if (!S.inline) return false;
    return input.value === S.typed + S.inline.full.slice(S.typed.length) && input.value.length > S.typed.length;
  }

  function dropCompletion() {
    if (completionShown()) input.value = S.typed;
    S.inline = null;
  }

  function showCompletion(full) {
    S.inline = { typed: S.typed, full: full };
    input.value = S.typed + full.slice(S.typed.length);
    input.setSelectionRange(S.typed.length, input.value.length);
  }

  function extendsTyped(full, typed) {
    return typeof full === 'string' && full.length > typed.length &&
      full.slice(0, typed.length).toLowerCase() === typed.toLowerCase();
  }

  function suggestData() {
    return { items: S.sug.items, sel: S.sug.sel, width: Math.round(omnibox.getBoundingClientRect().width) };
  }

  function closeSuggestions() {
    S.sug = null;
    closePopupOf('suggest');
  }

  function forgetTyping() {
    S.omniTyped = false;
    S.typed = '';
    S.inline = null;
    S.wantInline = false;
  }

  function onTyped(inputType) {
    S.omniTyped = true;
    S.typed = input.value;
    if (!S.typed.trim()) {
      S.inline = null;
      S.wantInline = false;
      closeSuggestions();
      renderOmni();
      return;
    }
    var insertion = /^insert/.test(inputType || '') && !/^insertFrom(Paste|Drop)/.test(inputType);
    var atEnd = input.selectionStart === input.value.length && input.selectionEnd === input.value.length;
    S.wantInline = insertion && atEnd;
    if (S.wantInline && S.inline && extendsTyped(S.inline.full, S.typed)) showCompletion(S.inline.full);
    else S.inline = null;
    send({ cmd: 'omniboxInput', text: S.typed });
    renderOmni();
  }

  function onSuggestions(m) {
    if (!S.omniFocus || m.query !== S.typed) return;
    // The field is the input method's during a composition: only the list follows.
    var plain = input.value === S.typed;
    if (!S.composing && (plain || completionShown())) {
      if (S.wantInline && extendsTyped(m.inline, S.typed)) showCompletion(m.inline);
      else dropCompletion();
    }
    var items = Array.isArray(m.items) ? m.items : [];
    if (!items.length) { closeSuggestions(); return; }
    S.sug = { items: items, sel: 0 };
    if (S.popup === 'suggest') send({ cmd: 'popupUpdate', data: suggestData() });
    else Shell.popups.openPopup('suggest', omnibox, suggestData(), { placement: 'below' });
  }

  function leaveField() {
    if (document.activeElement === input) input.blur();
  }

  function onFieldKey(e) {
    if (e.isComposing || S.composing) return;
    var open = S.popup === 'suggest' && S.sug && S.sug.items.length;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      if (!open) return;
      e.preventDefault();
      var n = S.sug.items.length;
      S.sug.sel = (S.sug.sel + (e.key === 'ArrowDown' ? 1 : n - 1)) % n;
      send({ cmd: 'popupUpdate', data: suggestData() });
    } else if (e.key === 'Enter') {
      e.preventDefault();
      var item = open ? S.sug.items[S.sug.sel] : null;
      if (item && item.kind === 'tab') {
        send({ cmd: 'activateTab', id: item.tabId, replaceBlank: true });
      } else {
        var text = item && typeof item.input === 'string' && item.input ? item.input : input.value;
        if (!text.trim()) return;
        if (e.altKey) send({ cmd: 'newTab', url: text });
        else send({ cmd: 'navigate', input: text });
      }
      forgetTyping();
      closeSuggestions();
      leaveField();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      if (S.inline && completionShown() && input.selectionEnd > S.typed.length) {
        input.value = S.typed;
        S.inline = null;
      } else if (S.popup === 'suggest') {
        closeSuggestions();
      } else {
        forgetTyping();
        input.value = pageUrl();
        leaveField();
      }
    }
  }

  function focusField() {
    input.focus();
    input.select();
  }

  function setUpOmnibox() {
    input = $('o-input');
    display = $('o-display');
    omnibox = $('omnibox');
    input.addEventListener('focus', function () {
      S.omniFocus = true;
      if (!S.omniTyped) {
        S.inline = null;
        input.value = pageUrl();
      }
      S.omniFor = st().active;
      setTimeout(function () { if (S.omniFocus && !S.omniTyped) input.select(); }, 0);
      renderOmni();
    });
    input.addEventListener('blur', function () {
      S.omniFocus = false;
      setTimeout(function () { if (!S.omniFocus) closeSuggestions(); }, BLUR_CLOSE_MS);
      if (!input.value.trim()) forgetTyping();
      renderOmni();
    });
    input.addEventListener('compositionstart', function () { S.composing = true; });
    input.addEventListener('compositionend', function () {
      S.composing = false;
      onTyped('insertCompositionText');
    });
    input.addEventListener('input', function (e) {
      if (S.composing || e.isComposing) { S.typed = input.value; return; }
      onTyped(e.inputType);
    });
    input.addEventListener('keydown', onFieldKey);
    display.addEventListener('pointerdown', function (e) {
      if (e.button !== 0) return;
      e.preventDefault();
      focusField();
    });
    $('o-site').addEventListener('click', function () { togglePanel('site', $('o-site'), 'below'); });
    $('o-reload').addEventListener('click', function () {
      var tab = activeTab();
      send({ cmd: tab && tab.loading && !tab.sleeping ? 'stop' : 'reload' });
    });
    $('o-zoom').addEventListener('click', function () { send({ cmd: 'zoom', delta: 0 }); });
    $('o-star').addEventListener('click', function () { send({ cmd: 'toggleBookmark' }); });
    $('o-reader').addEventListener('click', function () { send({ cmd: 'toggleReader' }); });
    $('o-http').addEventListener('click', function () { send({ cmd: 'httpFallback', tab: st().active }); });
    $('o-popups').addEventListener('click', function () { togglePanel('popups', $('o-popups'), 'below-end'); });
    $('o-hung').addEventListener('click', function () { togglePanel('hung', $('o-hung'), 'below-end'); });
    $('o-mediadl').addEventListener('click', function () { togglePanel('mediadl', $('o-mediadl'), 'below-end'); });
    $('o-ext').addEventListener('click', function () {
      S.extResult = null;
      togglePanel('extInstall', $('o-ext'), 'below-end');
    });
    $('o-audio').addEventListener('click', function () {
      var tab = activeTab();
      if (tab) send({ cmd: 'muteTab', id: tab.id, muted: !tab.muted });
    });
    $('o-close').addEventListener('click', function () { send({ cmd: 'closeTab', id: st().active }); });
  }

  function displayHtml(url) {
    if (!url) return '';
    var d = B.displayParts(url, settings().urlDisplay);
    if (!d.web) return '<b>' + esc(d.text) + '</b>';
    return (d.http ? '<span class="d-q">http://</span>' : '') + '<span class="d-q">' + esc(d.site.sub ? d.site.sub + '.' : '') + '</span>' +
      '<b>' + esc(d.site.domain + d.site.port) + '</b>' + (d.rest ? '<span class="d-rest">' + esc(d.rest) + '</span>' : '');
  }

  var SITE_LOOKS = {
    secure: { icon: 'lock' },
    warning: { icon: 'warning', cls: 'warn' },
    insecure: { icon: 'unlock', cls: 'warn', label: 'Không an toàn' },
    dangerous: { icon: 'danger', cls: 'danger', label: 'Nguy hiểm' },
    local: { icon: 'file' }
  };

  function renderSite(p) {
    var level = p && p.security && typeof p.security.level === 'string' ? p.security.level : 'unknown';
    var site = $('o-site');
    var look;
    if (p && (p.internal || L.isInternalAddress(p.raw))) look = { logo: true, level: 'internal' };
    else if (p && p.url) look = SITE_LOOKS[level] || { icon: 'search' };
    else look = { icon: 'search' };
    var html = look.logo ? '<img src="/ui/brand/logo.svg" width="16" height="16" alt="">' : icons.icon(look.icon);
    if (look.label) html += '<span class="o-site-label">' + esc(look.label) + '</span>';
    Shell.setHtml(site, html);
    ['warn', 'danger'].forEach(function (c) { Shell.setClass(site, c, look.cls === c); });
    Shell.setClass(site, 'labelled', !!look.label);
    site.dataset.level = look.logo ? 'internal' : (p && p.url ? level : 'none');
  }

  function renderOmni() {
    if (!input) return;
    // The strip may have dropped the tab that held the bar (the unified layout): take it back.
    if (!omnibox.isConnected) $('toolbar').insertBefore(omnibox, document.querySelector('#toolbar .u-stretch').nextSibling);
    var state = st();
    var p = page();
    var url = pageUrl();
    var tabChanged = S.omniFor !== state.active;
    if (!S.omniTyped && (!S.omniFocus || tabChanged)) {
      if (input.value !== url) input.value = url;
      if (S.omniFocus && tabChanged) input.select();
      S.omniFor = state.active;
    }
    var editing = S.omniFocus || S.omniTyped;
    Shell.setClass(omnibox, 'empty', !url);
    Shell.setClass(omnibox, 'editing', editing);
    Shell.setClass(omnibox, 'focused', S.omniFocus);
    Shell.setClass(document.body, 'omni-typing', editing);
    Shell.setHtml(display, displayHtml(url));
    Shell.setHidden(display, editing || !url);
    input.placeholder = p && p.incognito ? 'Tìm kiếm ẩn danh' : 'Tìm kiếm hoặc nhập địa chỉ';
    renderSite(p);

    var tab = activeTab();
    var loading = !!(tab && tab.loading && !tab.sleeping);
    var reload = $('o-reload');
    Shell.setHidden(reload, editing || !url);
    Shell.setHtml(reload, icons.icon(loading ? 'stop' : 'reload'));
    Shell.setTitle(reload, loading ? 'Dừng tải trang' : 'Tải lại (F5)');
    Shell.setClass(omnibox, 'loading', loading);
    Shell.setClass(omnibox, 'incog', !!(p && p.incognito));
    renderChips(p, tab);
    placeOmnibox(tab);
  }

  // ---- Chips.

  function chip(el, show, iconHtml, label, title) {
    Shell.setHidden(el, !show);
    if (!show) return;
    Shell.setHtml(el, iconHtml + (label ? '<span class="lbl">' + esc(label) + '</span>' : ''));
    if (title != null) Shell.setTitle(el, title);
  }

  function renderChips(p, tab) {
    var web = isWeb(p);
    var set = settings();
    var small = S.winKind !== 'normal' && window.innerWidth < 560;

    var zoom = p ? B.zoomText(p.zoom) : null;
    chip($('o-zoom'), zoom !== null, icons.icon('zoomIn'), zoom);

    var incog = !!(p && p.incognito);
    chip($('o-incog'), incog, icons.icon('incognito'), 'Ẩn danh');

    var popups = tab && Array.isArray(tab.popups) ? tab.popups.length : 0;
    chip($('o-popups'), !!p && popups > 0, icons.icon('popup'), popups > 1 ? String(popups) : '',
         'Đã chặn ' + popups + ' cửa sổ bật lên');
    if (S.popupNotice) {
      S.popupNotice = false;
      setTimeout(function () { if (!popupOpen() && shown($('o-popups'))) openPanel('popups', $('o-popups'), 'below-end'); },
                 SELF_OPEN_MS);
    }

    chip($('o-http'), !!(p && tab && tab.httpsFailed), icons.icon('unlock'), 'Mở bằng HTTP (không an toàn)',
         'Trang không hỗ trợ kết nối an toàn (HTTPS). Mở bằng HTTP thì dữ liệu gửi đi có thể bị xem hoặc sửa trên đường truyền.');

    var hung = !!(p && tab && tab.unresponsive);
    var stopped = !!(p && tab && !hung && tab.crashed && !tab.loading);
    var hungEl = $('o-hung');
    chip(hungEl, hung || stopped, icons.icon('warning'), hung ? 'Trang không phản hồi' : 'Trang đã dừng',
         hung ? 'Trang này đang quá bận hoặc đã treo — bấm để dừng' : 'Trang này đã dừng — bấm để tải lại');
    Shell.setClass(hungEl, 'danger', hung);
    Shell.setClass(hungEl, 'warn', stopped);
    if (hung || stopped) {
      S.hungShown = true;
      if (S.hungNotice) {
        S.hungNotice = false;
        setTimeout(function () { if (!popupOpen() && shown(hungEl)) openPanel('hung', hungEl, 'below-end'); }, SELF_OPEN_MS);
      }
    } else if (S.hungShown) {
      S.hungShown = false;
      closePopupOf('hung');
      if (!(tab && tab.crashed)) S.hungByTalvo = false;
    }

    var ext = p && p.storeExt && typeof p.storeExt === 'object' ? p.storeExt : null;
    var extEl = $('o-ext');
    if (ext && ext.installed) chip(extEl, true, icons.icon('check'), 'Đã có trong Talvo', 'Tiện ích này đã được cài');
    else if (ext && ext.busy) chip(extEl, true, '<span class="spin"></span>', 'Đang cài…', '');
    else chip(extEl, !!ext, icons.icon('puzzle'), 'Thêm vào Talvo', 'Cài tiện ích này vào Talvo');
    Shell.setClass(extEl, 'ok', !!(ext && ext.installed));

    var files = web && set.mediaDownload !== false && tab && Array.isArray(tab.mediaFiles) ? tab.mediaFiles : [];
    var mediaEl = $('o-mediadl');
    var mediaLabel = files.length > 1 ? 'Tải về (' + files.length + ')' :
      (files.length === 1 && files[0] && files[0].kind === 'audio' ? 'Tải nhạc' : 'Tải video');
    chip(mediaEl, files.length > 0, icons.icon('download'), mediaLabel);
    var mediaKey = files.length ? tab.id + ':' + files.length : '';
    if (mediaKey && mediaKey !== S.mediaFor) pop(mediaEl, 'popped');
    S.mediaFor = mediaKey;

    var reader = $('o-reader');
    var readerOpen = !!(tab && tab.readerOpen);
    Shell.setHidden(reader, !(web && tab && (tab.reader || readerOpen)) || small);
    Shell.setClass(reader, 'on', readerOpen);
    Shell.setTitle(reader, readerOpen ? 'Thoát chế độ đọc (F9)' : 'Chế độ đọc (F9)');

    var star = $('o-star');
    var starred = !!(p && p.bookmarked);
    Shell.setHidden(star, !web || small);
    Shell.setHtml(star, starred ? icons.iconFilled('star') : icons.icon('star'));
    Shell.setClass(star, 'on', starred);
    var url = p ? p.url : null;
    if (starred && !S.starOn && S.starFor === url) pop(star, 'popped');
    S.starFor = url;
    S.starOn = starred;

    var unified = S.unified && !!tab;
    var audio = $('o-audio');
    var sound = unified && (tab.audible || tab.muted);
    Shell.setHidden(audio, !sound);
    if (sound) {
      Shell.setHtml(audio, icons.icon(tab.muted ? 'mute' : 'volume'));
      Shell.setTitle(audio, tab.muted ? 'Bật tiếng' : 'Tắt tiếng');
      Shell.setClass(audio, 'on', !!tab.audible && !tab.muted);
    }
    Shell.setHidden($('o-close'), !unified || !!tab.pinned);
    var fav = $('o-fav');
    Shell.setHidden(fav, !unified || !pageUrl());
    if (unified && pageUrl()) Shell.setHtml(fav, Shell.strip.favHtml(tab));
    Shell.setTitle(omnibox, unified && !S.omniFocus ? L.tabTitle(tab) : '');
  }

  // ---- The unified layout: the bar lives in the active tab.

  function placeOmnibox(tab) {
    var home = $('toolbar');
    var strip = $('tabstrip');
    var actions = home.querySelector('.actions') || strip.querySelector('.actions');
    var find = $('findbar');
    if (S.unified) {
      if (actions.parentNode !== strip) {
        strip.insertBefore(find, $('winctl-h'));
        strip.insertBefore(actions, $('winctl-h'));
      }
    } else if (actions.parentNode !== home) {
      var after = home.querySelector('.u-after');
      home.insertBefore(find, after);
      home.insertBefore(actions, after.nextSibling);
    }
    var host = S.unified && tab ? document.querySelector('#tabs-h .tab.omni-host') : null;
    if (S.omniHost && S.omniHost !== host) clearHostWidth(S.omniHost);
    S.omniHost = host;
    if (host) {
      if (omnibox.parentNode !== host) host.appendChild(omnibox);
      sizeHost(host);
    } else if (omnibox.parentNode !== home) {
      home.insertBefore(omnibox, home.querySelector('.u-stretch').nextSibling);
    }
  }

  function clearHostWidth(host) {
    Shell.setStyle(host, 'flex', null);
    Shell.setStyle(host, 'width', null);
    Shell.setStyle(host, 'min-width', null);
  }

  function sizeHost(host) {
    if (S.omniFocus || S.omniTyped) {
      Shell.setStyle(host, 'flex', '0 0 720px');
      Shell.setStyle(host, 'width', '720px');
      Shell.setStyle(host, 'min-width', '720px');
      return;
    }
    var measure = $('o-measure');
    measure.textContent = display.textContent || input.value || input.placeholder;
    var text = measure.getBoundingClientRect().width;
    var field = omnibox.querySelector('.o-field').getBoundingClientRect().width;
    var around = Math.max(0, host.getBoundingClientRect().width - field);
    var fit = Math.max(260, Math.min(560, Math.round(text + around + 48)));
    var min = Math.min(fit, Math.round(around + 110));
    Shell.setStyle(host, 'flex', '0 1 ' + fit + 'px');
    Shell.setStyle(host, 'width', fit + 'px');
    Shell.setStyle(host, 'min-width', min + 'px');
  }

  // ---- Shield.

  function shieldState() {
    var p = page();
    var tab = activeTab();
    var web = !!p && !p.internal && typeof p.raw === 'string' && /^https?:/i.test(p.raw);
    var global = settings().adblock !== false;
    var site = web ? p.shieldsUp !== false : true;
    var ads = tab ? Number(tab.blocked) || 0 : 0;
    var cookies = tab ? Number(tab.cookiesBlocked) || 0 : 0;
    return { web: web, global: global, site: site, on: global && site, host: p && p.host ? p.host : '', ads: ads,
             cookies: cookies };
  }

  function shieldTitle(s) {
    if (!s.global) return 'Chặn quảng cáo đang tắt — bấm để bật';
    if (!s.site) return 'Chặn quảng cáo đang tắt cho trang này — bấm để bật lại';
    return (s.web ? 'Đã chặn ' + s.ads + ' quảng cáo & theo dõi, ' + s.cookies + ' cookie trên trang này. ' : '') +
      'Bấm để tắt chặn quảng cáo';
  }

  function shieldTip() {
    var s = shieldState();
    var stats = st().stats || {};
    s.totalAds = Number(stats.totalBlocked) || 0;
    s.totalCookies = Number(stats.totalCookiesBlocked) || 0;
    s.todayAds = Number(stats.todayBlocked) || 0;
    return s;
  }

  function renderShield() {
    var s = shieldState();
    var b = $('b-shield');
    var n = s.on && s.web ? s.ads + s.cookies : 0;
    var badge = n > 0 ? '<span class="badge">' + esc(B.capped(n, 999)) + '</span>' : '';
    Shell.setHtml(b, icons.icon(s.on ? 'shieldCheck' : 'shieldOff') + badge);
    Shell.setClass(b, 'on', s.on);
    Shell.setClass(b, 'off', !s.on);
    Shell.setTitle(b, shieldTitle(s));
    var tabId = st().active;
    if (n > S.shieldN && tabId === S.shieldTab && n > 0) pop(b.querySelector('.badge'), 'bump');
    S.shieldN = n;
    S.shieldTab = tabId;
    if (S.popup === 'shield') {
      var data = JSON.stringify(shieldTip());
      if (data !== S.shieldTipData) { S.shieldTipData = data; send({ cmd: 'popupUpdate', data: shieldTip() }); }
    }
  }

  function setUpShield() {
    var b = $('b-shield');
    b.addEventListener('click', function () {
      closePopupOf('shield');
      clearTimeout(S.shieldTimer);
      S.shieldNoTip = true;
      var s = shieldState();
      if (s.global && !s.site && s.host) {
        send({ cmd: 'toggleShield', host: s.host });
      } else {
        send({ cmd: 'setSetting', key: 'adblock', value: !s.global });
        if (s.web) setTimeout(function () { send({ cmd: 'reload' }); }, SHIELD_RELOAD_MS);
      }
    });
    b.addEventListener('contextmenu', function (e) {
      e.preventDefault();
      if (shieldState().web) togglePanel('site', b, 'below-end');
    });
    b.addEventListener('pointerenter', function () {
      clearTimeout(S.shieldTimer);
      S.shieldTimer = setTimeout(function () {
        if (S.shieldNoTip || popupOpen() || !b.matches(':hover')) return;
        var data = shieldTip();
        S.shieldTipData = JSON.stringify(data);
        Shell.popups.openPopup('shield', b, data, { placement: 'below-end' });
      }, SHIELD_TIP_MS);
    });
    b.addEventListener('pointerleave', function () {
      clearTimeout(S.shieldTimer);
      S.shieldNoTip = false;
      closePopupOf('shield');
    });
  }

  // ---- Downloads.

  var RING_R = 7;
  var RING_C = 2 * Math.PI * RING_R;

  function ringHtml(fraction, spin) {
    var dash = spin ? RING_C / 4 : Math.max(0, Math.min(1, fraction)) * RING_C;
    return '<svg class="ring' + (spin ? ' spinning' : '') + '" viewBox="0 0 18 18" aria-hidden="true">' +
      '<circle class="ring-bg" cx="9" cy="9" r="' + RING_R + '"/>' +
      '<circle class="ring-fg" cx="9" cy="9" r="' + RING_R + '" stroke-dasharray="' + dash.toFixed(2) + ' ' +
      RING_C.toFixed(2) + '"/></svg>';
  }

  function renderDownloads() {
    var list = Array.isArray(st().downloads) ? st().downloads : [];
    var active = list.filter(function (d) { return d && (d.state === 'progress' || d.state === 'paused'); });
    var b = $('b-downloads');
    var html = icons.icon('download');
    if (active.length) {
      var known = active.every(function (d) { return Number(d.total) > 0; });
      var got = 0, total = 0;
      active.forEach(function (d) { got += Number(d.received) || 0; total += Number(d.total) || 0; });
      html += ringHtml(got / Math.max(1, total), !known);
      if (active.length > 1) html += '<span class="badge">' + esc(String(active.length)) + '</span>';
    }
    Shell.setHtml(b, html);
    Shell.setClass(b, 'on', active.length > 0);
    Shell.setTitle(b, active.length ? 'Đang tải ' + active.length + ' tệp (Ctrl+J)' : 'Tải xuống (Ctrl+J)');
  }

  // ---- The other action buttons.

  function renderMedia() {
    var media = st().media || {};
    var sources = Array.isArray(media.sources) ? media.sources : [];
    var tabs = Array.isArray(st().tabs) ? st().tabs : [];
    var activeId = st().active;
    var elsewhere = sources.some(function (s) { return s && s.id !== activeId; }) ||
      tabs.some(function (t) { return t.id !== activeId && t.audible; });
    var b = $('b-media');
    Shell.setHidden(b, !(elsewhere || S.popup === 'media'));
    var playing = sources.some(function (s) { return s && s.playing; }) || tabs.some(function (t) { return t.audible; });
    Shell.setClass(b, 'on', playing);
    var first = sources[0];
    Shell.setTitle(b, first ? 'Đang phát: ' + (first.title || first.name || '') : 'Đang phát');
  }

  function renderSide() {
    var side = st().side || {};
    var b = $('b-side');
    Shell.setHidden(b, side.button === false || st().safeMode === true);
    Shell.setClass(b, 'on', side.here === true);
    var unread = Number(side.unread) || 0;
    var badge = unread > 0 ? '<span class="badge">' + esc(B.capped(unread, 99)) + '</span>' :
      (side.dot ? '<span class="dot"></span>' : '');
    Shell.setHtml(b, icons.icon('sidebar') + badge);
    Shell.setTitle(b, 'Thanh bên ứng dụng' + (unread > 0 ? ' — ' + unread + ' chưa đọc' : '') + ' (Ctrl+Shift+E)');
  }

  function renderLimit() {
    var limit = st().limit;
    var b = $('b-limit');
    var show = !!limit && typeof limit === 'object' && limit.state !== 'skipped';
    Shell.setHidden(b, !show);
    if (!show) return;
    var left = B.minutesText(limit.left);
    var label = limit.state === 'over' ? 'Hết giờ' : limit.state === 'warning' ? 'còn ' + left : '';
    Shell.setHtml(b, icons.icon('clock') + (label ? '<span class="lbl">' + esc(label) + '</span>' : ''));
    Shell.setClass(b, 'danger', limit.state === 'over');
    Shell.setClass(b, 'warn', limit.state === 'warning');
    var host = limit.host || '';
    Shell.setTitle(b, limit.state === 'over' ? 'Hết thời gian hôm nay cho ' + host : 'Còn ' + left + ' hôm nay cho ' + host);
  }

  function renderUpdate() {
    var u = st().update || {};
    var b = $('b-update');
    var phase = (u.phase === 'ready' || u.phase === 'available' || u.phase === 'downloading') && u.version ? u.phase : null;
    if (!phase) {
      Shell.setHidden(b, true);
      closePopupOf('update');
      return;
    }
    Shell.setHidden(b, false);
    var quiet = st().updateSnoozed === true && phase !== 'downloading';
    var key = phase + ':' + u.version;
    if (phase === 'downloading') {
      S.updCompact = true;
    } else if (key !== S.updKey) {
      clearTimeout(S.updTimer);
      S.updCompact = quiet;
      if (!quiet) {
        S.updTimer = setTimeout(function () { S.updCompact = true; renderUpdate(); }, UPD_SHOWN_MS);
      }
    }
    S.updKey = key;
    var version = String(u.version);
    var received = Number(u.received) || 0, total = Number(u.total) || 0;
    var percent = total > 0 ? Math.round(received / total * 100) : 0;
    var label = phase === 'ready' ? 'Bản mới ' + version : 'Có bản ' + version;
    var html = phase === 'downloading' ? icons.icon('arrowUp', 'down') + ringHtml(total > 0 ? received / total : 0, false) :
      icons.icon('arrowUp') + '<span class="lbl">' + esc(label) + '</span>';
    Shell.setHtml(b, html);
    Shell.setClass(b, 'folded', S.updCompact);
    Shell.setClass(b, 'quiet', quiet);
    Shell.setTitle(b, phase === 'ready' ? 'Talvo ' + version + ' đã cài xong — khởi động lại để dùng' :
      phase === 'available' ? 'Đã có Talvo ' + version : 'Đang tải Talvo ' + version + '… ' + percent + '%');
  }

  function renderProfile() {
    var set = settings();
    var b = $('b-profile');
    var show = set.profileSpaces === false && set.groupByProfile === false;
    Shell.setHidden(b, !show);
    if (!show) return;
    var tab = activeTab();
    if (tab && tab.incognito) {
      Shell.setHtml(b, '<span class="avatar incog">' + icons.icon('incognito') + '</span>');
      Shell.setTitle(b, 'Hồ sơ: Ẩn danh');
      return;
    }
    var profiles = Array.isArray(st().profiles) ? st().profiles : [];
    var prof = (tab && profiles.filter(function (p) { return p.id === tab.profile; })[0]) || profiles[0] || {};
    var name = String(prof.name || '');
    var first = '';
    for (var ch of name) { first = ch; break; }
    var color = L.hexColor(prof.color) || 'var(--accent)';
    Shell.setHtml(b, '<span class="avatar" style="background:' + color + '">' + esc((first || 'F').toUpperCase()) + '</span>');
    Shell.setTitle(b, 'Hồ sơ: ' + name);
  }

  function renderToMain() {
    var b = $('b-tomain');
    var show = S.winKind === 'small' || S.winKind === 'peek';
    Shell.setHidden(b, !show);
    if (!show) return;
    var label = S.winKind === 'peek' ? 'Mở thành tab' : 'Mở trong cửa sổ chính';
    Shell.setHtml(b, icons.icon('external') + (window.innerWidth < 560 ? '' : '<span class="lbl">' + esc(label) + '</span>'));
    Shell.setTitle(b, label);
  }

  function renderExtensions() {
    Shell.setHidden($('b-ext'), !(Array.isArray(st().extensions) && st().extensions.length));
  }

  // ---- Width rules.

  function renderWidths() {
    var w = window.innerWidth;
    var body = document.body;
    Shell.setClass(body, 'w-lt560', w < 560);
    Shell.setClass(body, 'w-lt1100', w < 1100);
    Shell.setClass(body, 'w-lt1180', w < 1180);
    Shell.setClass(body, 'w-lt1500', w < 1500);
    Shell.setClass(body, 'w-ge1600', w >= 1600);
  }

  function setUpActions() {
    $('b-back').addEventListener('click', function () { send({ cmd: 'back' }); });
    $('b-fwd').addEventListener('click', function () { send({ cmd: 'forward' }); });
    var home = $('b-home');
    home.addEventListener('click', function (e) {
      if (e.ctrlKey) send({ cmd: 'newTab', url: homeUrl() });
      else send({ cmd: 'home' });
    });
    home.addEventListener('auxclick', function (e) { if (e.button === 1) send({ cmd: 'newTab', url: homeUrl() }); });
    $('b-media').addEventListener('click', function () { togglePanel('media', $('b-media'), 'below-end'); });
    $('b-ext').addEventListener('click', function () { togglePanel('extensions', $('b-ext'), 'below-end'); });
    $('b-downloads').addEventListener('click', function () { togglePanel('downloads', $('b-downloads'), 'below-end'); });
    $('b-side').addEventListener('click', function () { send({ cmd: 'sidePanel', action: 'toggle' }); });
    $('b-limit').addEventListener('click', function () {
      S.limitInfo = null;
      togglePanel('limit', $('b-limit'), 'below-end');
    });
    $('b-update').addEventListener('click', function () { togglePanel('update', $('b-update'), 'below-end'); });
    $('b-profile').addEventListener('click', function () {
      togglePanel('profiles', $('b-profile'), 'below-end', 'switch');
    });
    $('b-menu').addEventListener('click', function () { togglePanel('menu', $('b-menu'), 'below-end'); });
    $('b-tomain').addEventListener('click', function () { send({ cmd: 'toMainWindow' }); });
  }

  // ---- Bookmarks bar.

  function nodeHost(node) { return L.hostOf(node && node.url); }

  function bmLabel(node) { return node.title || nodeHost(node) || 'Không tên'; }

  function bmButton(node, index) {
    var b = document.createElement('button');
    b.type = 'button';
    b.className = 'bm';
    b.dataset.index = String(index);
    var folder = Array.isArray(node.children) && typeof node.url !== 'string';
    b.title = bmLabel(node) + (!folder && node.url ? '\n' + node.url : '');
    if (folder) {
      b.classList.add('folder');
      b.innerHTML = icons.icon('folder') + '<span class="t">' + esc(bmLabel(node)) + '</span>';
    } else {
      var host = nodeHost(node);
      var first = '';
      for (var ch of String(node.title || host)) { first = ch; break; }
      var letter = '<span class="letter" style="background:' + L.letterColor(host || node.title || '') + '">' +
        esc(first.toUpperCase()) + '</span>';
      b.innerHTML = (host ? '<img class="favicon" width="16" height="16" alt="" src="/site-icon/' +
        encodeURIComponent(host) + '">' : letter) + '<span class="t">' + esc(bmLabel(node)) + '</span>';
      var img = b.querySelector('img');
      if (img) img.addEventListener('error', function () { img.outerHTML = letter; });
    }
    return b;
  }

  function renderBookmarks() {
    var set = settings();
    var on = set.showBookmarksBar === true;
    Shell.setClass(document.body, 'has-bmbar', on);
    var nodes = Array.isArray(st().bookmarksBar) ? st().bookmarksBar : [];
    var key = JSON.stringify(nodes);
    if (key === S.bmKey) return;
    S.bmKey = key;
    S.bmItems = nodes;
    var box = $('bm-items');
    box.textContent = '';
    if (!nodes.length) {
      var hint = document.createElement('span');
      hint.className = 'bm-empty';
      hint.textContent = 'Bấm ☆ trên thanh địa chỉ để thêm trang vào đây · ';
      var link = document.createElement('a');
      link.href = '#';
      link.textContent = 'nhập dấu trang từ trình duyệt khác';
      link.addEventListener('click', function (e) {
        e.preventDefault();
        send({ cmd: 'openUrl', url: 'talvo://settings#import', newTab: true });
      });
      hint.appendChild(link);
      box.appendChild(hint);
    } else {
      nodes.forEach(function (node, i) { if (node) box.appendChild(bmButton(node, i)); });
    }
    fitBookmarks();
  }

  function fitBookmarks() {
    var box = $('bm-items');
    var more = $('bm-more');
    var buttons = box.querySelectorAll('.bm');
    Array.prototype.forEach.call(buttons, function (b) { b.hidden = false; });
    more.hidden = true;
    var hidden = [];
    if (buttons.length) {
      var limit = box.getBoundingClientRect().right - 2;
      var over = function () {
        hidden = [];
        Array.prototype.forEach.call(buttons, function (b) {
          if (b.getBoundingClientRect().right > limit) hidden.push(b);
        });
      };
      over();
      if (hidden.length) {
        more.hidden = false;
        limit = box.getBoundingClientRect().right - 2;
        over();
        hidden.forEach(function (b) { b.hidden = true; });
      }
    }
    S.bmOverflow = hidden.map(function (b) { return S.bmItems[Number(b.dataset.index)]; });
  }

  function setUpBookmarks() {
    var box = $('bm-items');
    var nodeOf = function (e) {
      var b = e.target.closest && e.target.closest('.bm');
      return b ? { el: b, node: S.bmItems[Number(b.dataset.index)] } : null;
    };
    box.addEventListener('click', function (e) {
      var hit = nodeOf(e);
      if (!hit || !hit.node) return;
      if (hit.el.classList.contains('folder')) {
        Shell.popups.togglePopup('bookmarks', hit.el, { title: hit.node.title || '', items: hit.node.children || [] },
                                 { placement: 'below' });
      } else if (e.ctrlKey) {
        send({ cmd: 'newTab', url: hit.node.url, background: true });
      } else {
        send({ cmd: 'openUrl', url: hit.node.url });
      }
    });
    box.addEventListener('mousedown', function (e) { if (e.button === 1) e.preventDefault(); });
    box.addEventListener('auxclick', function (e) {
      var hit = nodeOf(e);
      if (e.button === 1 && hit && hit.node && !hit.el.classList.contains('folder')) {
        send({ cmd: 'newTab', url: hit.node.url, background: true });
      }
    });
    var more = $('bm-more');
    more.innerHTML = icons.icon('chevronRight') + icons.icon('chevronRight');
    more.addEventListener('click', function () {
      Shell.popups.togglePopup('bookmarks', more, { title: 'Dấu trang khác', items: S.bmOverflow },
                               { placement: 'below-end' });
    });
    if (typeof ResizeObserver === 'function') new ResizeObserver(function () { if (S.bmKey !== null) fitBookmarks(); }).observe($('bmbar'));
  }

  // ---- Find bar.

  var findInput;

  function findCount(text) { Shell.setText($('f-count'), text); }

  function findSend(fresh, back) {
    var text = findInput.value;
    S.F.counting = fresh;
    send({ cmd: 'findText', text: text, fresh: fresh, back: !!back });
  }

  function openFind() {
    S.F.open = true;
    S.F.tab = st().active;
    Shell.setHidden($('findbar'), false);
    Shell.setClass(document.body, 'find-open', true);
    findInput.focus();
    findInput.select();
    if (findInput.value) findSend(true, false);
    Shell.sendInsets();
  }

  function closeFind() {
    if (!S.F.open) return;
    S.F.open = false;
    S.F.counting = false;
    Shell.setHidden($('findbar'), true);
    Shell.setClass(document.body, 'find-open', false);
    send({ cmd: 'findClose' });
    Shell.sendInsets();
  }

  function onFindResult(m) {
    var count = Number(m.count) || 0;
    if (!S.F.counting && count !== 0) return;
    S.F.counting = false;
    findCount(B.findCountText(count, findInput.value));
    Shell.setClass($('f-count'), 'none', !!findInput.value && count === 0);
  }

  function setUpFind() {
    findInput = $('f-input');
    findInput.addEventListener('input', function () {
      if (!findInput.value) { findCount(''); Shell.setClass($('f-count'), 'none', false); }
      findSend(true, false);
    });
    findInput.addEventListener('keydown', function (e) {
      if (e.key === 'Enter') {
        e.preventDefault();
        findSend(false, e.shiftKey);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        closeFind();
      }
    });
    var keep = function (e) { e.preventDefault(); };
    $('f-prev').addEventListener('mousedown', keep);
    $('f-next').addEventListener('mousedown', keep);
    $('f-prev').addEventListener('click', function () { findSend(false, true); });
    $('f-next').addEventListener('click', function () { findSend(false, false); });
    $('f-close').addEventListener('click', closeFind);
  }

  // ---- Messages.

  Shell.on('suggestions', onSuggestions);
  Shell.on('focusOmnibox', function () { focusField(); });
  Shell.on('contentFocused', function () { if (document.activeElement === input) input.blur(); });
  Shell.on('findOpen', function () { openFind(); });
  Shell.on('findResult', onFindResult);
  Shell.on('popupsBlocked', function () { S.popupNotice = true; });
  Shell.on('tabHung', function (m) {
    S.hungNotice = true;
    S.hungByTalvo = m.stoppedByTalvo === true;
    Shell.render();
  });
  Shell.on('extStorePrompt', function () {
    S.extResult = null;
    var chipEl = $('o-ext');
    if (shown(chipEl) && S.popup !== 'extInstall') openPanel('extInstall', chipEl, 'below-end');
  });
  Shell.on('extInstallResult', function (m) {
    S.extResult = { ok: m.ok === true, text: typeof m.text === 'string' ? m.text : '' };
    setTimeout(function () {
      if (S.popup && S.popup !== 'extInstall') return;
      var at = [$('o-ext'), $('b-ext'), $('b-menu')].filter(shown)[0] || $('b-menu');
      openPanel('extInstall', at, 'below-end');
    }, INSTALL_OPEN_MS);
  });
  Shell.on('openDownloads', function () { togglePanel('downloads', $('b-downloads'), 'below-end'); });
  Shell.on('downloadStarted', function () {
    pop($('b-downloads'), 'bump');
    if (popupOpen()) return;
    setTimeout(function () { if (!popupOpen()) openPanel('downloads', $('b-downloads'), 'below-end'); }, DOWNLOAD_OPEN_MS);
  });
  Shell.on('downloadDone', function () { pop($('b-downloads'), 'bump'); });
  Shell.on('limitMenu', function (m) {
    S.limitInfo = m.limit && typeof m.limit === 'object' ? m.limit : null;
    if (S.popup === 'limit') return;
    var at = m.side === true ? $('b-side') : $('b-limit');
    if (!shown(at)) at = $('b-menu');
    openPanel('limit', at, 'below-end');
  });

  // The find bar belongs to one tab: a state whose active tab is another closes it.
  Shell.hooks.beforeState.push(function (m) {
    if (S.F.open && m.active !== S.F.tab) closeFind();
  });

  Shell.hooks.toolbar = function () {
    renderWidths();
    renderNav();
    renderShield();
    renderDownloads();
    renderMedia();
    renderExtensions();
    renderSide();
    renderLimit();
    renderUpdate();
    renderProfile();
    renderToMain();
    renderBookmarks();
  };
  Shell.hooks.omnibox = function () { renderOmni(); };

  Shell.toolbar = {
    setUp: function () {
      setUpOmnibox();
      setUpShield();
      setUpActions();
      setUpBookmarks();
      setUpFind();
      window.addEventListener('resize', function () { if (S.st) { renderWidths(); renderOmni(); } });
    },
    focusField: focusField,
    addressFocused: function () { return !!input && document.activeElement === input; },
    closeFind: closeFind
  };
})();
