// The new-tab page: clock and greeting, search, shortcuts, the blocking summary, the news grid,
// the profile switcher and the customise panel. Drawn from the "newtab" first state and kept
// up to date by the settings, news and icon broadcasts.
(function () {
  'use strict';

  var T = window.Talvo;
  var L = window.NewtabLogic;
  var CLOCK_EVERY_MS = 10000;
  var FADE_MS = 900;
  var RISE_MS = 1100;
  var MAX_SHORTCUTS = 10;
  var MAX_NEWS = 13;
  var PLACEHOLDERS = 8;

  var data = null;
  var settings = {};
  var iconV = 1;
  var news;            // undefined while unknown, else a list
  var newsRequested = false;
  var emptyBecauseOff = false;
  var painted = false;
  var shownState = '';
  var shownMarked = false;

  function $(id) { return document.getElementById(id); }
  function arr(v) { return Array.isArray(v) ? v : []; }
  function str(v) { return v == null ? '' : String(v); }
  function priv() { return !!(data && data.incognito === true); }
  function motionOff() {
    return settings.motion === false || window.TalvoCommon.reducedMotion();
  }

  // ---- Clock.

  function clock() {
    var now = new Date();
    $('clock').textContent = now.toLocaleTimeString('vi-VN', { hour: '2-digit', minute: '2-digit' });
    $('greet').textContent = L.greeting(now.getHours()) + ' · ' +
      now.toLocaleDateString('vi-VN', { weekday: 'long', day: 'numeric', month: 'long' });
  }

  // ---- Background.

  function drawBackground(dimOverride) {
    var look = L.look(settings, dimOverride);
    var bg = $('bg');
    bg.style.backgroundImage = look.bg.url ? 'url("' + look.bg.url + '")' : '';
    bg.style.backgroundColor = look.bg.kind === 'color' ? look.bg.color : '';
    document.body.classList.toggle('has-bg', look.bg.kind !== 'none');
    document.body.classList.toggle('light-text', look.lightText);
    $('dim').style.opacity = String(look.dim);
  }

  function applyScheme() {
    var root = document.documentElement;
    if (settings.theme === 'dark' || settings.theme === 'light') root.setAttribute('data-scheme', settings.theme);
    else root.removeAttribute('data-scheme');
  }

  // ---- Profile switcher.

  function drawProfile() {
    var chip = $('profile-chip');
    var p = (data && data.profile) || {};
    if (priv()) {
      chip.innerHTML = T.icon('incognito') + '<span>Ẩn danh</span>';
    } else {
      var dot = L.hexColor(p.color) || '#8A94A6';
      chip.innerHTML = '<span class="dot" style="background:' + dot + '"></span><span>' + T.esc(p.name || 'Hồ sơ') +
        '</span><span class="chev"></span>';
    }
    var current = priv() ? null : p.id;
    $('profile-menu').innerHTML = '<div class="menu-title">Mở Tab mới trong hồ sơ</div>' +
      arr(data && data.profiles).map(function (q) {
        var c = L.hexColor(q.color) || '#8A94A6';
        return '<button type="button" role="menuitem" data-profile="' + T.esc(q.id) + '"><span class="dot" style="background:' + c +
          '"></span><span class="grow">' + T.esc(q.name) + '</span>' + (q.id === current ? T.icon('check') : '') + '</button>';
      }).join('') + '<div class="sep"></div>' +
      '<button type="button" role="menuitem" data-act="incognito">' + T.icon('incognito') + '<span class="grow">Tab ẩn danh mới</span></button>' +
      '<button type="button" role="menuitem" data-act="manage">' + T.icon('users') + '<span class="grow">Quản lý hồ sơ…</span></button>';
  }

  function closeMenu() { $('profile-menu').hidden = true; }

  // ---- Shortcuts.

  function drawShortcuts() {
    var el = $('shortcuts');
    var sites = arr(data && data.topSites).slice(0, MAX_SHORTCUTS);
    el.hidden = settings.newtabShortcuts === false || priv() || !sites.length;
    if (el.hidden) {
      el.innerHTML = '';
      return;
    }
    el.innerHTML = sites.map(function (s, i) {
      var host = T.hostOf(s.url);
      var name = L.shortName(s.title, host);
      return '<button type="button" class="tile-link" data-news="-1" data-site="' + i + '" title="' + T.esc(s.title || s.url) + '">' +
        '<span class="ic"><img alt="" data-host="' + T.esc(host) + '" src="/site-icon/' + encodeURIComponent(host) + '?v=' + iconV +
        '"></span><span class="nm">' + T.esc(name) + '</span></button>';
    }).join('');
  }

  function letterTile(img) {
    var host = str(img.getAttribute('data-host'));
    var wrap = img.parentNode;
    if (!wrap) return;
    wrap.innerHTML = T.tile('https://' + host + '/', host, 52);
  }

  // ---- Privacy summary.

  function drawSummary() {
    var el = $('summary');
    // Outside the program's own view there is no one to count for.
    var hosted = !!(window.ipc && window.ipc.postMessage);
    el.hidden = settings.newtabStats === false || priv() || !hosted;
    if (el.hidden) return;
    var s = (data && data.stats) || {};
    el.innerHTML = [[s.todayBlocked, 'đã chặn hôm nay'], [s.totalBlocked, 'quảng cáo & theo dõi'],
                    [s.totalCookiesBlocked, 'cookie bên thứ ba'], [s.totalHttpsUpgrades, 'nâng cấp HTTPS']].map(function (f) {
      return '<div class="fig"><b>' + T.esc(T.num(f[0])) + '</b><span>' + T.esc(f[1]) + '</span></div>';
    }).join('');
  }

  // ---- News.

  function newsShown() { return settings.newtabNews === true && !priv(); }

  function card(item, i, fade) {
    var pic = L.pictureUrl(item.image);
    var published = Number(item.published) || 0;
    var meta = '<span class="src">' + T.esc(item.source) + '</span>' +
      (published ? ' · <span class="age">' + T.esc(L.age(published, Date.now())) + '</span>' : '');
    return '<button type="button" class="card-news' + (i === 0 ? ' big' : '') + (fade ? ' fade-in' : '') + '" data-news="' + i + '"' +
      (fade ? ' style="animation-delay:' + (i * 45) + 'ms"' : '') + '>' +
      (pic ? '<img class="pic" alt="" loading="lazy" referrerpolicy="no-referrer" src="' + T.esc(pic) + '">' : '') +
      '<span class="body"><span class="meta">' + meta + '</span><span class="ttl">' + T.esc(item.title) + '</span>' +
      (i === 0 && item.summary ? '<span class="sum">' + T.esc(item.summary) + '</span>' : '') + '</span></button>';
  }

  function drawNews(fade) {
    var el = $('news');
    el.hidden = !newsShown();
    if (el.hidden) return;
    var sources = arr(data && data.sources);
    $('sources').textContent = L.sourceLine(sources, settings.newsSources);
    var grid = $('news-grid');
    if (news === undefined) {
      var ph = '';
      for (var i = 0; i < PLACEHOLDERS; i++) ph += '<div class="card-news ph' + (i === 0 ? ' big' : '') + '"></div>';
      grid.innerHTML = ph;
      return;
    }
    if (!news.length) {
      grid.innerHTML = '<div class="news-empty">Chưa tải được tin tức — kiểm tra kết nối mạng rồi bấm ' + T.icon('reload') +
        ' để thử lại.</div>';
      return;
    }
    var animate = fade && !motionOff();
    grid.innerHTML = news.slice(0, MAX_NEWS).map(function (n, i) { return card(n || {}, i, animate); }).join('');
    if (animate) {
      setTimeout(function () {
        grid.querySelectorAll('.fade-in').forEach(function (c) {
          c.classList.remove('fade-in');
          c.style.animationDelay = '';
        });
      }, FADE_MS);
    }
  }

  // ---- Customise panel.

  function drawPanel() {
    $('customize').hidden = priv();
    if (priv()) $('panel').hidden = true;
    var bg = str(settings.newtabBg || 'default');
    var custom = /^custom:/.test(bg) ? L.background(bg) : null;
    $('wallpapers').innerHTML = '<button type="button" class="wp" data-bg="default"><span class="thumb plain"></span><span>Mặc định</span></button>' +
      arr(data && data.wallpapers).filter(function (w) { return /^[a-z0-9-]+$/.test(str(w.id)); }).map(function (w) {
        return '<button type="button" class="wp" data-bg="wp:' + w.id + '"><img class="thumb" alt="" src="/ui/pages/wallpapers/' + w.id +
          '.svg"><span>' + T.esc(w.name) + '</span></button>';
      }).join('') +
      '<button type="button" class="wp" data-upload="1"' + (custom ? ' data-bg="' + T.esc(bg) + '"' : '') + '>' +
      (custom && custom.url ? '<img class="thumb" alt="" src="' + custom.url + '">' : '<span class="thumb plus">' + T.icon('plus') + '</span>') +
      '<span>Ảnh của bạn</span></button>';
    $('wallpapers').querySelectorAll('[data-bg]').forEach(function (b) { b.classList.toggle('on', b.getAttribute('data-bg') === bg); });
    $('colors').innerHTML = L.COLORS.map(function (c) {
      var on = bg.toUpperCase() === ('color:' + c[0]).toUpperCase();
      return '<button type="button" class="swatch' + (on ? ' on' : '') + '" data-bg="color:' + c[0] + '" title="' + T.esc(c[1]) +
        '" style="background:' + c[0] + '"></button>';
    }).join('');
    var dim = L.dimOf(settings);
    $('dim-range').value = String(dim);
    $('dim-value').textContent = dim + '%';
    var accent = str(settings.accent).toUpperCase();
    $('accents').innerHTML = arr(data && data.accents).filter(function (a) { return L.hexColor(a.color); }).map(function (a) {
      return '<button type="button" class="swatch' + (a.color.toUpperCase() === accent ? ' on' : '') + '" data-accent="' + a.color +
        '" title="' + T.esc(a.name) + '" style="background:' + a.color + '"></button>';
    }).join('');
    $('panel').querySelectorAll('input.switch[data-key]').forEach(function (el) {
      el.checked = settings[el.getAttribute('data-key')] === true;
    });
    var selected = arr(settings.newsSources);
    $('news-sources').innerHTML = arr(data && data.sources).map(function (s) {
      return '<label class="toggle"><span>' + T.esc(s.name) + '</span><input type="checkbox" data-source="' + T.esc(s.id) + '"' +
        (selected.indexOf(s.id) >= 0 ? ' checked' : '') + '></label>';
    }).join('');
  }

  function drawAll(fade) {
    T.applyAccent(settings.accent);
    applyScheme();
    drawBackground();
    drawProfile();
    drawShortcuts();
    drawSummary();
    drawNews(fade);
    drawPanel();
  }

  // The first frame made once the page is drawn and on screen: a page made ahead of its tab
  // waits hidden, and its paint entries say nothing of when it was shown.
  function markShown() {
    if (shownMarked || data === null || document.visibilityState !== 'visible') return;
    if (!window.performance || !performance.mark || !window.requestAnimationFrame) return;
    shownMarked = true;
    requestAnimationFrame(function () {
      setTimeout(function () { performance.mark('newtab-shown'); }, 0);
    });
  }
  document.addEventListener('visibilitychange', markShown);

  // ---- Messages.

  T.on('newtab', function (m) {
    // The answer to pageReady repeats what the document carried unless something changed since.
    var text = JSON.stringify(m);
    if (text === shownState) return;
    shownState = text;
    var first = data === null;
    data = m;
    settings = m.settings && typeof m.settings === 'object' ? m.settings : {};
    emptyBecauseOff = false;
    if (Array.isArray(m.news)) news = m.news;
    else if (newsShown()) news = undefined;
    else {
      news = [];
      emptyBecauseOff = true;
    }
    document.body.classList.toggle('private', priv());
    if (priv()) {
      $('q').placeholder = 'Tìm kiếm ẩn danh';
      $('private').innerHTML = '<div class="private-card">' + T.icon('incognito') + '<div><div class="ttl">Bạn đang duyệt ẩn danh</div>' +
        '<p>Talvo không lưu lịch sử, cookie hay dữ liệu biểu mẫu của tab này. Mọi dữ liệu bị xoá khi bạn đóng tất cả tab ẩn danh.</p>' +
        '<p>Trang web, nhà mạng hoặc nơi làm việc vẫn có thể thấy hoạt động của bạn.</p></div></div>';
    } else {
      $('private').innerHTML = '';
    }
    $('engine').textContent = str(m.engine);
    // News still unknown: the fetch may have ended before this page could hear its broadcast,
    // and the placeholders would pulse for ever. Asking once answers from what the core holds,
    // or the broadcast of the fetch under way comes after this page listens.
    if (news === undefined && !newsRequested) {
      T.send({ cmd: 'newsRequest' });
      newsRequested = true;
    }
    drawAll(false);
    painted = true;
    // How soon a new tab shows its first state is measured from these marks.
    if (first && window.performance && performance.mark) performance.mark('newtab-drawn');
    markShown();
    if (first && !motionOff()) {
      document.body.classList.add('rise');
      setTimeout(function () { document.body.classList.remove('rise'); }, RISE_MS);
    }
  });

  T.on('settings', function (m) {
    if (data === null || !m.settings || typeof m.settings !== 'object') return;
    var before = settings;
    settings = m.settings;
    if (Array.isArray(m.profiles)) data.profiles = m.profiles;
    if (newsShown() && !newsRequested && (news === undefined || (emptyBecauseOff && news.length === 0))) {
      news = undefined;
      emptyBecauseOff = false;
      T.send({ cmd: 'newsRequest' });
      newsRequested = true;
    }
    if (!L.sameList(before.newsSources, settings.newsSources)) news = undefined;
    drawAll(false);
  });

  T.on('news', function (m) {
    news = arr(m.items);
    newsRequested = false;
    emptyBecauseOff = false;
    drawNews(painted);
  });

  T.on('iconsUpdated', function (m) {
    var v = Number(m.v);
    iconV = m.v != null && isFinite(v) ? v : Date.now();
    drawShortcuts();
  });

  // ---- Input.

  $('search').addEventListener('submit', function (e) {
    e.preventDefault();
    var text = $('q').value.trim();
    if (text) T.send({ cmd: 'openUrl', url: text });
  });

  function openFrom(el, e) {
    var newTab = e.ctrlKey || e.metaKey || e.button === 1;
    var url = '';
    if (el.hasAttribute('data-site')) url = str(arr(data && data.topSites)[Number(el.getAttribute('data-site'))].url);
    else url = str((news || [])[Number(el.getAttribute('data-news'))] && news[Number(el.getAttribute('data-news'))].link);
    if (!url) return;
    var msg = { cmd: 'openUrl', url: url };
    if (newTab) msg.newTab = true;
    T.send(msg);
  }

  function opener(e) {
    var el = e.target.closest('[data-site], .card-news[data-news]');
    if (!el || (e.type === 'auxclick' && e.button !== 1)) return;
    e.preventDefault();
    openFrom(el, e);
  }
  document.querySelector('main').addEventListener('click', opener);
  document.querySelector('main').addEventListener('auxclick', opener);
  // A middle press would otherwise start the engine's autoscroll.
  document.querySelector('main').addEventListener('mousedown', function (e) { if (e.button === 1) e.preventDefault(); });

  $('news-reload').addEventListener('click', function () {
    news = undefined;
    drawNews(false);
    T.send({ cmd: 'newsRequest', force: true });
  });

  $('profile-chip').addEventListener('click', function (e) {
    e.stopPropagation();
    $('profile-menu').hidden = !$('profile-menu').hidden;
  });
  $('profile-menu').addEventListener('click', function (e) {
    var b = e.target.closest('button');
    if (!b) return;
    var id = b.getAttribute('data-profile');
    var current = priv() ? null : data && data.profile && data.profile.id;
    if (id !== null && id !== current) T.send({ cmd: 'switchProfile', profile: id });
    else if (b.getAttribute('data-act') === 'incognito') T.send({ cmd: 'newTab', incognito: true });
    else if (b.getAttribute('data-act') === 'manage') T.send({ cmd: 'openUrl', url: 'talvo://settings#profiles' });
    closeMenu();
  });
  document.addEventListener('click', function (e) {
    if (!e.target.closest('.profile-wrap')) closeMenu();
  });
  document.addEventListener('keydown', function (e) {
    if (e.key !== 'Escape') return;
    closeMenu();
    $('panel').hidden = true;
  });

  $('customize').addEventListener('click', function () {
    if (!priv()) $('panel').hidden = !$('panel').hidden;
  });
  $('panel-close').addEventListener('click', function () { $('panel').hidden = true; });

  function setSetting(key, value) { T.send({ cmd: 'setSetting', key: key, value: value }); }

  $('panel').addEventListener('click', function (e) {
    var b = e.target.closest('button');
    if (!b) return;
    if (b.hasAttribute('data-upload')) return $('upload').click();
    if (b.hasAttribute('data-bg')) return setSetting('newtabBg', b.getAttribute('data-bg'));
    if (b.hasAttribute('data-accent')) return setSetting('accent', b.getAttribute('data-accent'));
  });
  $('panel').addEventListener('change', function (e) {
    var el = e.target;
    if (el.hasAttribute('data-key')) setSetting(el.getAttribute('data-key'), el.checked);
    else if (el.hasAttribute('data-source')) {
      setSetting('newsSources', L.toggledSources(settings.newsSources, el.getAttribute('data-source'), el.checked));
    } else if (el.id === 'dim-range') {
      setSetting('newtabDim', Number(el.value));
    }
  });
  $('dim-range').addEventListener('input', function () {
    var v = Number($('dim-range').value);
    $('dim-value').textContent = v + '%';
    drawBackground(v);
  });

  $('upload').addEventListener('change', function () {
    var input = $('upload');
    var file = input.files && input.files[0];
    if (!file) return;
    if (L.uploadTooLarge(file.size)) {
      T.toast('Ảnh quá lớn (tối đa 12 MB)');
      input.value = '';
      return;
    }
    var reader = new FileReader();
    reader.onload = function () {
      if (typeof reader.result === 'string') T.send({ cmd: 'newtabUpload', data: reader.result });
    };
    reader.readAsDataURL(file);
    input.value = '';
  });

  // An icon that fails, or loads empty, becomes a letter tile; a news picture that fails goes.
  document.addEventListener('error', function (e) {
    var img = e.target;
    if (!img || img.tagName !== 'IMG') return;
    if (img.hasAttribute('data-host')) letterTile(img);
    else if (img.classList.contains('pic')) img.remove();
  }, true);
  document.addEventListener('load', function (e) {
    var img = e.target;
    if (img && img.tagName === 'IMG' && img.hasAttribute('data-host') && !img.naturalWidth) letterTile(img);
  }, true);

  T.fillIcons(document);
  clock();
  setInterval(clock, CLOCK_EVERY_MS);
  setTimeout(function () { $('q').focus(); }, 50);
  // The document carries the first state, so the page is drawn in its first frame, before the
  // program has heard of it.
  var carried = document.getElementById('first-state');
  if (carried) {
    try {
      window.__talvoReceive(JSON.parse(carried.textContent));
    } catch (e) {
      console.error(e);
    }
  }
  T.ready('newtab');
})();
