// Given to every page shown in a tab, in its top frame, before the page's own scripts. It
// reports what the browser needs of the page (what plays and the media it offers, links worth
// resolving early or opening in a quick look, refused pop-ups, context-menu dismissals,
// scrolling, whether it reads as an article, its colour) and carries out what the browser asks
// (media commands, the time-limit veil, the extension store's add button).
(function () {
  'use strict';
  if (window.top !== window || window.__talvoHelper) return;
  // The program's own pages speak to it in commands, never in these reports.
  if (location.protocol !== 'http:' && location.protocol !== 'https:') return;
  window.__talvoHelper = true;

  var config = /*__TALVO_PAGE_CONFIG__*/{};

  // What the helper calls, taken before any script of the page runs: a page that replaces
  // them later changes nothing here, and nothing of the helper's throws into the page's code.
  var apply = Reflect.apply;
  var stringify = JSON.stringify;
  var now = Date.now;
  var URLc = window.URL;
  var listen = EventTarget.prototype.addEventListener;
  var setTimeout = window.setTimeout.bind(window);
  var clearTimeout = window.clearTimeout.bind(window);
  var setInterval = window.setInterval.bind(window);
  // The program's post, fixed at creation (it reads only JSON text with "t").
  var post = window.__talvoSend;

  function send(message) {
    try {
      var text = stringify(message);
      if (post) post(text);
    } catch (e) { /* nothing to report to */ }
  }

  function on(target, type, handler, options) {
    try { apply(listen, target, [type, handler, options]); } catch (e) { /* not an event target */ }
  }
  // A handler of the helper's own: whatever goes wrong in it stays out of the page's error
  // reports.
  function quiet(handler) {
    return function (e) {
      try { return apply(handler, this, [e]); } catch (err) { return undefined; }
    };
  }

  function getterOf(proto, name) {
    var d = proto && Object.getOwnPropertyDescriptor(proto, name);
    return d && d.get;
  }
  function read(target, get) {
    try { return get ? apply(get, target, []) : undefined; } catch (e) { return undefined; }
  }

  function absolute(url) {
    try { return new URLc('' + url, document.baseURI).href; } catch (e) { return ''; }
  }
  function hostOf(url) {
    try { return new URLc(url).hostname.toLowerCase(); } catch (e) { return ''; }
  }
  // The registrable part of a host, near enough without the suffix list: the last two labels,
  // three under a country's usual second level ("example.com.vn", "example.co.uk").
  var SECOND_LEVELS = /^(com|net|org|edu|gov|co|ac|or|ne|go|mil|info|biz|int|nom|gen|ltd|plc|name|pro|health)$/;
  function siteOf(host) {
    host = String(host || '').toLowerCase().replace(/\.$/, '');
    if (/^[\d.]+$/.test(host) || host.indexOf(':') >= 0) return host;
    var parts = host.split('.');
    if (parts.length <= 2) return host;
    var country = parts[parts.length - 1].length === 2 && SECOND_LEVELS.test(parts[parts.length - 2]);
    return parts.slice(country ? -3 : -2).join('.');
  }
  function otherSite(host) { return !!host && siteOf(host) !== siteOf(location.hostname); }

  window.__talvoSetConfig = function (next) {
    if (next && typeof next === 'object') config = next;
  };

/*__TALVO_COSMETIC__*/
/*__TALVO_ARTICLE__*/

  // ---- Context menu: dismissing it. The picture under the pointer is noted by a script of
  // the program's own world, where the page cannot plant one.
  var lastRightClick = 0;

  window.addEventListener('contextmenu', function () {
    lastRightClick = now();
  }, { capture: true, passive: true });

  var dismissSent = false;
  function maybeDismiss() {
    if (!lastRightClick || dismissSent) return;
    if (now() - lastRightClick <= 250) return;
    dismissSent = true;
    lastRightClick = 0;
    send({ t: 'dismiss' });
  }
  window.addEventListener('contextmenu', function () { dismissSent = false; }, true);
  window.addEventListener('pointerdown', maybeDismiss, true);
  window.addEventListener('wheel', maybeDismiss, { capture: true, passive: true });
  window.addEventListener('keydown', function (e) { if (e.key === 'Escape') maybeDismiss(); }, true);

  // ---- Link hover: a link the pointer has rested on for 650 ms.
  var lastScroll = 0;
  var hoverTimer = 0;
  var hoverLink = null;
  var reported = null;
  var scrollTimer = 0;
  window.addEventListener('scroll', function () {
    lastScroll = now();
    clearTimeout(scrollTimer);
    scrollTimer = setTimeout(function () { send({ t: 'scroll' }); }, 300);
  }, { capture: true, passive: true });

  function linkOf(node) {
    while (node && node !== document) {
      if (node.tagName === 'A' && node.href && /^https?:/.test(node.href)) return node;
      node = node.parentNode;
    }
    return null;
  }

  function endHover() {
    if (reported) {
      reported = null;
      send({ t: 'linkHoverEnd' });
    }
  }

  // ---- Links worth resolving early: another site's link the pointer rests on or presses.
  var warmed = Object.create(null);
  var warmCount = 0;
  var warmTimer = 0;
  function slowConnection() {
    var c = navigator.connection;
    return !!c && (c.saveData === true || /(^|-)2g$/.test(String(c.effectiveType || '')));
  }
  function warm(link) {
    if (config.preload === 'off' || document.visibilityState !== 'visible' || slowConnection()) return;
    var host = hostOf(link.href);
    if (!otherSite(host) || warmed[host] || warmCount >= 24) return;
    warmed[host] = true;
    warmCount++;
    send({ t: 'warm', host: host });
  }

  document.addEventListener('pointerover', function (e) {
    var link = linkOf(e.target);
    if (link === hoverLink) return;
    hoverLink = link;
    clearTimeout(hoverTimer);
    clearTimeout(warmTimer);
    if (!link) { endHover(); return; }
    warmTimer = setTimeout(function () { if (hoverLink === link) warm(link); }, 90);
    if (!config.linkPreview) return;
    hoverTimer = setTimeout(function () {
      if (hoverLink !== link || document.hidden || now() - lastScroll < 400) return;
      var r = link.getBoundingClientRect();
      reported = link;
      send({ t: 'linkHover', url: link.href, x: r.left, y: r.top, w: r.width, h: r.height,
             dpr: window.devicePixelRatio || 1 });
    }, 650);
  }, { capture: true, passive: true });

  window.addEventListener('pointerdown', quiet(function (e) {
    if (e.button !== 0 && e.button !== 1) return;
    var link = linkOf(e.target);
    if (link) warm(link);
  }), { capture: true, passive: true });

  // ---- Quick look: Shift + click on a link opens it there instead; in a quick look, Escape
  // the page leaves alone closes it.
  var escapeDown = null;
  var escapeReached = null;
  function quickLookClick(e) {
    if (!config.peek || !e.isTrusted || e.button !== 0 || !e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return false;
    var link = linkOf(e.target);
    if (!link) return false;
    e.preventDefault();
    e.stopImmediatePropagation();
    send({ t: 'peek', url: link.href });
    return true;
  }
  window.addEventListener('keydown', quiet(function (e) {
    if (!config.quickLook || !e.isTrusted || e.key !== 'Escape' || e.isComposing) return;
    if (document.fullscreenElement) return;
    escapeDown = e;
    // Judged once the page has had the key: the page's own handlers run after this one.
    setTimeout(function () {
      if (escapeDown !== e) return;
      escapeDown = null;
      if (escapeReached === e && !e.defaultPrevented) send({ t: 'peekEscape' });
    }, 0);
  }), true);
  window.addEventListener('keydown', function (e) { if (e === escapeDown) escapeReached = e; }, false);

  // ---- Pop-ups: a script's window on another site needs a click on a real control just
  // before it, and a link a script clicks may not open another site in a new tab.
  var kActivationMs = 1000;
  var lastControl = 0;
  var CONTROL_TAGS = { button: 1, input: 1, select: 1, textarea: 1, summary: 1, label: 1, option: 1, video: 1, audio: 1 };
  var CONTROL_ROLES = /^(button|link|menuitem|menuitemcheckbox|menuitemradio|tab|option|checkbox|radio|switch)$/;
  var getStyle = window.getComputedStyle;
  function isControl(node) {
    try {
      for (var n = node, depth = 0; n && n.nodeType === 1 && depth < 8; n = n.parentNode, depth++) {
        var tag = String(n.localName);
        if ((tag === 'a' || tag === 'area') && n.hasAttribute('href')) return true;
        if (CONTROL_TAGS[tag] === 1) return true;
        if (CONTROL_ROLES.test(n.getAttribute('role') || '') || n.hasAttribute('onclick')) return true;
      }
      return node && node.nodeType === 1 && apply(getStyle, window, [node]).cursor === 'pointer';
    } catch (e) {
      return false;
    }
  }
  function recentlyActivated() { return lastControl > 0 && now() - lastControl <= kActivationMs; }

  function signInAddress(url) {
    var sign = config.signIn || {};
    var parsed;
    try { parsed = new URLc(url); } catch (e) { return false; }
    var host = parsed.hostname, path = parsed.pathname;
    var hosts = sign.hosts || [], paths = sign.paths || [];
    for (var i = 0; i < hosts.length; i++) if (hosts[i] === host) return true;
    for (var j = 0; j < paths.length; j++) {
      var h = String(paths[j][0]), p = String(paths[j][1]);
      var matches = h.charAt(0) === '.' ? host.length > h.length && host.slice(-h.length) === h : host === h;
      if (matches && (path === p || (path.indexOf(p) === 0 && path.charAt(p.length) === '/'))) return true;
    }
    return false;
  }
  // True when the window is refused here, and then reported.
  function refusePopup(url) {
    if (window.__talvoPopupsAllowed === true || recentlyActivated()) return false;
    var address = absolute(url);
    if (!/^https?:/i.test(address) || !otherSite(hostOf(address)) || signInAddress(address)) return false;
    send({ t: 'popupBlocked', url: address });
    return true;
  }
  function opensNewTab(link) {
    var target = String(link.getAttribute('target') || '').toLowerCase();
    return target !== '' && target !== '_self' && target !== '_top' && target !== '_parent' && !link.hasAttribute('download');
  }
  function refusedLinkClick(node) {
    for (var n = node; n && n.nodeType === 1; n = n.parentNode) {
      var tag = String(n.localName);
      if (tag !== 'a' && tag !== 'area') continue;
      return n.hasAttribute('href') && opensNewTab(n) && refusePopup(n.href);
    }
    return false;
  }

  var nativeOpen = window.open;
  if (typeof nativeOpen === 'function') {
    window.open = function open(url) {
      var refused = false;
      try {
        var sameTab = /^_(self|top|parent)$/i.test(String(arguments[1] || ''));
        refused = url !== undefined && url !== '' && !sameTab && refusePopup(url);
      } catch (e) {
        refused = false;
      }
      if (refused) return null;
      return apply(nativeOpen, this == null ? window : this, arguments);
    };
  }
  var nativeClick = window.HTMLElement && HTMLElement.prototype.click;
  var connectedOf = getterOf(window.Node && Node.prototype, 'isConnected');
  if (typeof nativeClick === 'function') {
    // A link that is not in the document sends its click to no listener: it is judged here.
    HTMLElement.prototype.click = function click() {
      var refused = false;
      try { refused = read(this, connectedOf) === false && refusedLinkClick(this); } catch (e) { refused = false; }
      if (refused) return undefined;
      return apply(nativeClick, this, arguments);
    };
  }

  window.addEventListener('click', quiet(function (e) {
    if (!e.isTrusted) {
      if (refusedLinkClick(e.target)) e.preventDefault();
      return;
    }
    if (!quickLookClick(e)) noteActivation(e);
  }), true);
  // The user's press counts from the moment the engine takes it as one, the button going down.
  function noteActivation(e) {
    if (e.isTrusted && isControl(e.target)) lastControl = now();
  }
  ['pointerdown', 'mousedown', 'auxclick'].forEach(function (type) {
    window.addEventListener(type, quiet(noteActivation), true);
  });
  window.addEventListener('keydown', quiet(function (e) {
    if (e.key === 'Enter' || e.key === ' ') noteActivation(e);
  }), true);

  // ---- What plays: the media elements (in the document, or played by a script without being
  // put there) and the page's media metadata, reported and driven by the browser's controls.
  var MediaProto = window.HTMLMediaElement && HTMLMediaElement.prototype;
  var VideoProto = window.HTMLVideoElement && HTMLVideoElement.prototype;
  var SessionProto = window.MediaSession && MediaSession.prototype;
  var MetadataProto = window.MediaMetadata && MediaMetadata.prototype;
  var got = {
    paused: getterOf(MediaProto, 'paused'), ended: getterOf(MediaProto, 'ended'),
    time: getterOf(MediaProto, 'currentTime'), duration: getterOf(MediaProto, 'duration'),
    rate: getterOf(MediaProto, 'playbackRate'), src: getterOf(MediaProto, 'currentSrc'),
    ready: getterOf(MediaProto, 'readyState'), width: getterOf(VideoProto, 'videoWidth'),
    height: getterOf(VideoProto, 'videoHeight'), connected: connectedOf,
    name: getterOf(window.Element && Element.prototype, 'localName'),
    pip: getterOf(window.Document && Document.prototype, 'pictureInPictureElement'),
    title: getterOf(window.Document && Document.prototype, 'title'),
    metadata: getterOf(SessionProto, 'metadata'), state: getterOf(SessionProto, 'playbackState'),
    metaTitle: getterOf(MetadataProto, 'title'), metaArtist: getterOf(MetadataProto, 'artist'),
    metaAlbum: getterOf(MetadataProto, 'album'), metaArtwork: getterOf(MetadataProto, 'artwork')
  };
  var setTime = (function () {
    var d = MediaProto && Object.getOwnPropertyDescriptor(MediaProto, 'currentTime');
    return d && d.set;
  })();
  var nativePlay = MediaProto && MediaProto.play;
  var nativePause = MediaProto && MediaProto.pause;
  var nativeThen = window.Promise && Promise.prototype.then;
  var session = navigator.mediaSession || null;
  var MEDIA_EVENTS = ['play', 'playing', 'pause', 'ended', 'seeked', 'ratechange', 'durationchange',
                      'loadedmetadata', 'emptied', 'enterpictureinpicture', 'leavepictureinpicture'];

  var known = [];        // {el, at}: at, when it last started playing
  var played = false;    // something played since the page last said nothing plays
  var lastSent = null;   // the last report but its position, to tell a change
  var playingTicks = 0;
  var eventTimer = 0;
  var commandTimer = 0;
  var sessionHandlers = { previoustrack: null, nexttrack: null };

  function isMedia(el) {
    var name = read(el, got.name);
    return name === 'video' || name === 'audio';
  }
  function isPlaying(el) { return read(el, got.paused) === false && read(el, got.ended) !== true; }
  function present(el) { return read(el, got.connected) === true || isPlaying(el); }
  function finite(n, fallback) { return typeof n === 'number' && isFinite(n) ? n : fallback; }

  function entryOf(el) {
    for (var i = 0; i < known.length; i++) if (known[i].el === el) return known[i];
    return null;
  }
  // Known from then on, with listeners of its own: the events of an element outside the
  // document reach no other.
  function know(el) {
    var entry = entryOf(el);
    if (entry) return entry;
    if (known.length >= 64) known = known.filter(function (k) { return present(k.el); });
    entry = { el: el, at: 0 };
    known.push(entry);
    for (var i = 0; i < MEDIA_EVENTS.length; i++) on(el, MEDIA_EVENTS[i], onMediaEvent, true);
    return entry;
  }

  // The element the report tells of and the commands act on: what plays, the latest to have
  // started first; else what played last.
  function currentMedia() {
    var best = null, bestPlaying = false;
    for (var i = 0; i < known.length; i++) {
      var k = known[i];
      if (!present(k.el)) continue;
      var playing = isPlaying(k.el);
      if (!best || (playing && !bestPlaying) || (playing === bestPlaying && k.at > best.at)) {
        best = k;
        bestPlaying = playing;
      }
    }
    return best ? best.el : null;
  }

  function artworkOf(meta) {
    var list = read(meta, got.metaArtwork) || [];
    var best = '', area = -1;
    for (var i = 0; i < list.length; i++) {
      var src = absolute(list[i] && list[i].src);
      if (!/^https?:/i.test(src)) continue;
      var size = /(\d+)x(\d+)/i.exec(String(list[i].sizes || ''));
      var a = size ? Number(size[1]) * Number(size[2]) : 0;
      if (a > area) { area = a; best = src; }
    }
    return best;
  }

  // The report of what plays; null when neither a media element nor media metadata is left.
  function mediaState() {
    var el = currentMedia();
    var meta = session ? read(session, got.metadata) : null;
    if (!el && !meta) return null;
    var r = {
      t: 'media',
      playing: el ? isPlaying(el) : read(session, got.state) === 'playing',
      title: (meta && read(meta, got.metaTitle)) || read(document, got.title) || '',
      artist: (meta && read(meta, got.metaArtist)) || '',
      album: (meta && read(meta, got.metaAlbum)) || '',
      artwork: meta ? artworkOf(meta) : '',
      position: el ? finite(read(el, got.time), 0) : 0,
      duration: el ? finite(read(el, got.duration), 0) : 0,
      rate: el ? finite(read(el, got.rate), 1) : 1,
      video: !!el && read(el, got.name) === 'video' && read(el, got.width) > 0 && read(el, got.height) > 0,
      canPrev: typeof sessionHandlers.previoustrack === 'function',
      canNext: typeof sessionHandlers.nexttrack === 'function',
      pip: !!el && read(document, got.pip) === el
    };
    return r;
  }
  function withoutPosition(r) {
    return [r.playing, r.title, r.artist, r.album, r.artwork, r.duration, r.rate, r.video, r.canPrev, r.canNext, r.pip].join('\u0001');
  }

  var reportMedia = quiet(function () {
    if (!played) return;
    var r = mediaState();
    playingTicks = 0;
    if (!r) {
      played = false;
      lastSent = null;
      send({ t: 'media', none: true });
      return;
    }
    lastSent = withoutPosition(r);
    send(r);
  });

  // Once a second: at once on a change, every fifth second while playing, and "nothing" once
  // nothing is left.
  function checkMedia() {
    if (!played) {
      for (var i = 0; i < known.length && !played; i++) played = isPlaying(known[i].el);
      if (!played) return;
    }
    var r = mediaState();
    if (!r || withoutPosition(r) !== lastSent) { reportMedia(); return; }
    if (!r.playing) { playingTicks = 0; return; }
    if (++playingTicks >= 5) reportMedia();
  }

  var onMediaEvent = quiet(function (e) {
    var el = e.target;
    if (!isMedia(el)) return;
    var entry = know(el);
    if (e.type === 'play' || e.type === 'playing') {
      if (e.type === 'play' || !entry.at) entry.at = now();
      played = true;
    }
    if (e.type === 'play' || e.type === 'playing' || e.type === 'loadedmetadata') mediaFound(el);
    if (!played) return;
    clearTimeout(eventTimer);
    eventTimer = setTimeout(function () { eventTimer = 0; reportMedia(); }, 300);
  });
  // The document's elements are met through their events; know() then listens on each itself.
  for (var m = 0; m < MEDIA_EVENTS.length; m++) {
    on(window, MEDIA_EVENTS[m], quiet(function (e) { if (isMedia(e.target) && !entryOf(e.target)) know(e.target); }), true);
  }
  if (typeof nativePlay === 'function') {
    // A script's own Audio() plays without being in the document: it is known from its play().
    MediaProto.play = function play() {
      try { if (isMedia(this)) know(this); } catch (e) { /* not a media element: the engine says so */ }
      return apply(nativePlay, this, arguments);
    };
  }
  if (SessionProto && typeof SessionProto.setActionHandler === 'function') {
    var nativeSetHandler = SessionProto.setActionHandler;
    SessionProto.setActionHandler = function setActionHandler(action, handler) {
      var result = apply(nativeSetHandler, this, arguments);
      if (this === session && (action === 'previoustrack' || action === 'nexttrack')) {
        sessionHandlers[action] = typeof handler === 'function' ? handler : null;
      }
      return result;
    };
  }

  // ---- Media the page offers for saving: each source at a web address once, at most 21.
  var foundSources = Object.create(null);
  var foundCount = 0;
  var LABEL_ATTRIBUTES = ['label', 'title', 'data-label', 'data-quality', 'data-res', 'res', 'size'];
  function labelOf(source) {
    if (!source) return '';
    for (var i = 0; i < LABEL_ATTRIBUTES.length; i++) {
      var v = String(source.getAttribute(LABEL_ATTRIBUTES[i]) || '').trim();
      if (v) return v.slice(0, 40);
    }
    return '';
  }
  function sourcesOf(el) {
    var out = [];
    var list = el.children || [];
    for (var i = 0; i < list.length; i++) {
      if (String(list[i].localName) === 'source' && list[i].src) out.push(list[i]);
    }
    return out;
  }
  function mediaFound(el) {
    if (foundCount >= 21) return;
    var src = read(el, got.src) || '';
    if (!/^https?:/i.test(src) || foundSources[src]) return;
    if (!(read(el, got.ready) >= 1)) return;  // its length is known from its metadata on
    var duration = read(el, got.duration);
    if (typeof duration === 'number' && isFinite(duration) && duration < 5) return;
    foundSources[src] = true;
    foundCount++;
    var video = read(el, got.name) === 'video';
    var height = video ? read(el, got.height) : 0;
    var sources = sourcesOf(el);
    var label = '', variants = [];
    for (var i = 0; i < sources.length; i++) {
      var url = sources[i].src;
      if (url === src) { if (!label) label = labelOf(sources[i]); continue; }
      if (variants.length < 8 && /^https?:/i.test(url) &&
          !variants.some(function (v) { return v.url === url; })) {
        variants.push({ url: url, label: labelOf(sources[i]) });
      }
    }
    send({ t: 'mediaFound', url: src, kind: video ? 'video' : 'audio',
           duration: typeof duration === 'number' && isFinite(duration) ? duration : null,
           label: label, height: height > 0 ? height : null, variants: variants });
  }

  // ---- Media commands of the browser's media controls, on the element the report tells of.
  function largestMedia() {
    var best = null, area = -1;
    var list = document.querySelectorAll('video, audio');
    for (var i = 0; i < list.length; i++) {
      var r = list[i].getBoundingClientRect();
      var a = r.width * r.height;
      if (a > area) { area = a; best = list[i]; }
    }
    return best;
  }
  function playQuietly(el) {
    var p = apply(nativePlay, el, []);
    // A refusal (no user gesture yet) is the engine's answer, not an error of the page's.
    if (p && nativeThen) apply(nativeThen, p, [null, function () {}]);
  }
  function seekTo(el, seconds) { if (setTime) apply(setTime, el, [Math.max(0, seconds)]); }
  function callSessionAction(name) {
    var handler = sessionHandlers[name];
    if (typeof handler !== 'function') return false;
    try { apply(handler, session, [{ action: name }]); } catch (e) { /* the page's own handler */ }
    return true;
  }

  window.__talvoMedia = function (action, value) {
    try {
      var m = currentMedia() || largestMedia();
      var n = Number(value) || 0;
      if (action === 'next' || action === 'prev') {
        var name = action === 'next' ? 'nexttrack' : 'previoustrack';
        if (!callSessionAction(name) && !trySessionAction(name) && m) {
          seekTo(m, finite(read(m, got.time), 0) + (action === 'next' ? 10 : -10));
        }
      } else if (m) {
        switch (action) {
          case 'play': playQuietly(m); break;
          case 'pause': apply(nativePause, m, []); break;
          case 'toggle': if (read(m, got.paused)) playQuietly(m); else apply(nativePause, m, []); break;
          case 'seek': seekTo(m, n); break;
          case 'seekBy': seekTo(m, finite(read(m, got.time), 0) + n); break;
        }
      }
    } catch (e) { /* the element went away meanwhile */ }
    if (!played) return;
    clearTimeout(commandTimer);
    commandTimer = setTimeout(function () { commandTimer = 0; reportMedia(); }, 150);
  };

  function trySessionAction(name) {
    var press = document.querySelector(name === 'nexttrack' ? '.ytp-next-button' : '.ytp-prev-button');
    if (press) { press.click(); return true; }
    return false;
  }

  // ---- The time-limit veil.
  var veil = null;
  var veilInfo = null;
  var watcher = null;
  function swallow(e) {
    if (veil && e.target === veil.host) return;
    e.stopImmediatePropagation();
    e.preventDefault();
  }
  var swallowed = ['keydown', 'keyup', 'keypress', 'click', 'mousedown', 'mouseup', 'pointerdown',
                   'wheel', 'touchstart', 'touchmove', 'contextmenu'];

  function pauseAll() {
    var list = document.querySelectorAll('video, audio');
    for (var i = 0; i < list.length; i++) list[i].pause();
  }

  function buildVeil(info) {
    var host = document.createElement('div');
    host.style.cssText = 'position:fixed;inset:0;z-index:2147483647;';
    var root = host.attachShadow({ mode: 'closed' });
    var dark = window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches;
    root.innerHTML =
      '<style>.v{position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;' +
      'justify-content:center;gap:12px;font:15px system-ui,sans-serif;text-align:center;padding:24px;' +
      (dark ? 'background:#161A1F;color:#EEF2F6;' : 'background:#F7F8FA;color:#111827;') + '}' +
      '.b{font-size:48px}.t{font-size:22px;font-weight:600}.n{opacity:.7;font-size:13px}' +
      'button{font:inherit;padding:8px 16px;border-radius:8px;border:1px solid #8A94A6;' +
      'background:transparent;color:inherit;cursor:pointer}</style>' +
      '<div class="v"><div class="b">⏰</div><div class="t"></div><div class="u"></div>' +
      '<button type="button"></button><div class="n"></div></div>';
    root.querySelector('.t').textContent = 'Hết thời gian cho hôm nay';
    root.querySelector('.u').textContent = 'Bạn đã dùng ' + info.host + ' ' + info.used +
      ' — hạn mức mỗi ngày bạn đặt là ' + info.limit + '.';
    var button = root.querySelector('button');
    button.textContent = 'Thêm thời gian hoặc bỏ qua hôm nay…';
    button.addEventListener('click', function (e) { e.stopPropagation(); send({ t: 'limitMenu' }); });
    root.querySelector('.n').textContent = 'Giới hạn do bạn đặt trong Talvo › Cài đặt › Giới hạn thời gian.';
    return { host: host, button: button };
  }

  function cover() {
    if (!veil) return;
    if (!veil.host.isConnected) (document.body || document.documentElement).appendChild(veil.host);
    document.documentElement.style.setProperty('overflow', 'hidden', 'important');
    pauseAll();
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen();
  }

  window.__talvoLimit = function (info) {
    if (info && info.over) {
      if (!veil) {
        veil = buildVeil(info);
        veilInfo = info;
        for (var i = 0; i < swallowed.length; i++) window.addEventListener(swallowed[i], swallow, true);
        document.addEventListener('play', pauseAll, true);
        watcher = new MutationObserver(cover);
        watcher.observe(document.documentElement, { childList: true, subtree: true });
      }
      cover();
      return;
    }
    if (!veil) return;
    if (watcher) watcher.disconnect();
    for (var j = 0; j < swallowed.length; j++) window.removeEventListener(swallowed[j], swallow, true);
    document.removeEventListener('play', pauseAll, true);
    veil.host.remove();
    veil = null;
    veilInfo = null;
    document.documentElement.style.removeProperty('overflow');
  };
  // ---- Whether the page reads as an article: judged a few times while it settles, again
  // after the address changes. The browser starts each page at "no".
  var readerSent = false;
  var readerTimers = [];
  function judgeReader() {
    var verdict = !!findArticle();
    if (verdict === readerSent) return;
    readerSent = verdict;
    send({ t: 'reader', available: verdict });
  }
  function judgeSoon() {
    for (var i = 0; i < readerTimers.length; i++) clearTimeout(readerTimers[i]);
    readerTimers = [600, 2000, 5000].map(function (ms) { return setTimeout(judgeReader, ms); });
  }

  // ---- The page's colour, for the tab: its theme-color, else its background.
  var themeSent = null;
  var paint = null;
  // "#rrggbb", or '' for what is no colour or mostly transparent.
  function hexColour(text) {
    if (!text) return '';
    if (!paint) paint = document.createElement('canvas').getContext('2d');
    if (!paint) return '';
    paint.fillStyle = '#000000';
    paint.fillStyle = text;
    var first = String(paint.fillStyle);
    paint.fillStyle = '#ffffff';
    paint.fillStyle = text;
    if (String(paint.fillStyle) !== first) return '';  // refused: each start value stayed
    if (/^#[0-9a-f]{6}$/.test(first)) return first;
    var m = /^rgba\((\d+), (\d+), (\d+), ([\d.]+)\)$/.exec(first);
    if (!m || Number(m[4]) < 0.5) return '';
    return '#' + [m[1], m[2], m[3]].map(function (n) { return ('0' + Number(n).toString(16)).slice(-2); }).join('');
  }
  function pageColour() {
    var metas = document.querySelectorAll('meta[name="theme-color" i]');
    for (var i = 0; i < metas.length; i++) {
      var media = metas[i].getAttribute('media');
      if (media && !(window.matchMedia && window.matchMedia(media).matches)) continue;
      var c = hexColour(metas[i].getAttribute('content') || '');
      if (c) return c;
    }
    var found = document.body ? hexColour(getComputedStyle(document.body).backgroundColor) : '';
    return found || hexColour(getComputedStyle(document.documentElement).backgroundColor);
  }
  function checkTheme() {
    var c = pageColour();
    if (c === themeSent) return;
    themeSent = c;
    send({ t: 'theme', color: c });
  }

  // ---- The extension store's page of one extension: an add button of the browser's own.
  var STORE_ID = /^[a-p]{32}$/;
  var storeButton = null;
  function storeExtension() {
    if (location.protocol !== 'https:') return null;
    var parts = location.pathname.split('/').slice(1);
    var first;
    if (location.host === 'chromewebstore.google.com' && parts[0] === 'detail') first = 1;
    else if (location.host === 'chrome.google.com' && parts[0] === 'webstore' && parts[1] === 'detail') first = 2;
    else return null;
    for (var i = first; i < parts.length; i++) if (STORE_ID.test(parts[i])) return parts[i];
    return null;
  }
  var STORE_WORDS = { add: 'Thêm vào Talvo', busy: 'Đang thêm…', installed: 'Đã thêm vào Talvo' };
  function buildStoreButton() {
    var host = document.createElement('div');
    host.style.cssText = 'all:initial;position:fixed;right:24px;bottom:24px;z-index:2147483646;';
    var root = host.attachShadow({ mode: 'closed' });
    root.innerHTML =
      '<style>button{font:600 14px system-ui,"Segoe UI",sans-serif;padding:10px 18px;border-radius:999px;' +
      'border:0;background:#0b57d0;color:#fff;cursor:pointer;box-shadow:0 6px 20px rgba(0,0,0,.25)}' +
      'button:hover{background:#0a4cb8}button:disabled{background:#5f6b7a;cursor:default}' +
      'button:focus-visible{outline:2px solid #fff;outline-offset:2px}</style><button type="button"></button>';
    var b = root.querySelector('button');
    b.addEventListener('click', function (e) {
      e.stopPropagation();
      send({ t: 'extStorePrompt' });
    });
    return { host: host, button: b };
  }
  function showStoreButton() {
    var id = storeExtension();
    if (!id) {
      if (storeButton) storeButton.host.remove();
      storeButton = null;
      return;
    }
    if (!storeButton) {
      storeButton = buildStoreButton();
      window.__talvoStore('add');
    }
    if (!storeButton.host.isConnected) document.documentElement.appendChild(storeButton.host);
  }
  window.__talvoStore = function (word) {
    if (!storeButton || !STORE_WORDS[word]) return;
    storeButton.button.textContent = STORE_WORDS[word];
    storeButton.button.disabled = word !== 'add';
  };

  var lastAddress = location.href;
  function everySecond() {
    if (location.href !== lastAddress) {
      lastAddress = location.href;
      judgeSoon();
      showStoreButton();
    }
    checkTheme();
    try { checkMedia(); } catch (e) { /* the next second tries again */ }
  }
  function whenReady() {
    judgeSoon();
    checkTheme();
    showStoreButton();
    setInterval(everySecond, 1000);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', whenReady, { once: true });
  else whenReady();
})();
