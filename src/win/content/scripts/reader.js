// The reading view, run in a page when the user asks for it: the page's article as clean
// text and pictures over the page, in the reader's own size, colours and font. Nothing of the
// page's scripts, handlers or styles is carried over.
(function () {
  'use strict';
  if (window.__talvoReader) return;

  function send(message) {
    try {
      if (window.__talvoSend) window.__talvoSend(message);
    } catch (e) { /* nothing to report to */ }
  }

/*__TALVO_ARTICLE__*/

  var MIN_SIZE = 14, MAX_SIZE = 32, STEP = 2, DEFAULT_SIZE = 20;
  var THEMES = ['light', 'sepia', 'dark', 'auto'];
  var THEME_NAMES = { light: 'Sáng', sepia: 'Nâu', dark: 'Tối', auto: 'Tự động' };
  var FONTS = ['serif', 'sans'];
  var FONT_NAMES = { serif: 'Có chân', sans: 'Không chân' };
  var INLINE_TAGS = /^(EM|I|STRONG|B|CODE|SUB|SUP|MARK|S|U|Q|SMALL|KBD)$/;
  var CONTAINER_TAGS = /^(DIV|SECTION|ARTICLE|MAIN|HEADER|SPAN|CENTER|FONT|DETAILS|SUMMARY|HGROUP)$/;

  var prefs = { size: DEFAULT_SIZE, theme: 'auto', font: 'serif' };
  var view = null;  // {host, frame, article, sizeLabel, buttons}
  var savedOverflow = null;

  function clampSize(n) {
    n = Math.round(Number(n));
    if (!isFinite(n)) return DEFAULT_SIZE;
    return Math.min(MAX_SIZE, Math.max(MIN_SIZE, n));
  }

  function readPrefs(given) {
    var next = { size: prefs.size, theme: prefs.theme, font: prefs.font };
    if (given && typeof given === 'object') {
      if (given.size !== undefined && given.size !== null) next.size = clampSize(given.size);
      if (THEMES.indexOf(given.theme) >= 0) next.theme = given.theme;
      if (FONTS.indexOf(given.font) >= 0) next.font = given.font;
    }
    return next;
  }

  // ---- Copying the article: new elements of a few kinds, text and safe addresses only.
  function pictureSource(img) {
    var src = img.currentSrc || img.src || '';
    return /^(https?:|data:image\/)/i.test(src) ? src : '';
  }

  function cleanImage(img) {
    var src = pictureSource(img);
    if (!src) return null;
    // Icons and tracking pixels are not part of the text.
    if (img.complete && img.naturalWidth && img.naturalWidth < 48 && img.naturalHeight < 48) return null;
    var out = document.createElement('img');
    out.src = src;
    out.alt = img.alt || '';
    return out;
  }

  function shown(el) {
    return !el.hidden && el.getAttribute('aria-hidden') !== 'true';
  }

  function copyInlineNode(n, to) {
    if (n.nodeType === 3) {
      to.appendChild(document.createTextNode(n.nodeValue));
      return;
    }
    if (n.nodeType !== 1 || !shown(n) || ARTICLE_SKIP.test(n.tagName)) return;
    if (n.tagName === 'BR') {
      to.appendChild(document.createElement('br'));
    } else if (n.tagName === 'A') {
      var href = n.href || '';
      if (!/^https?:/i.test(href)) {
        copyInline(n, to);
        return;
      }
      var a = document.createElement('a');
      a.href = href;
      a.rel = 'noopener noreferrer';
      to.appendChild(copyInline(n, a));
    } else if (INLINE_TAGS.test(n.tagName)) {
      to.appendChild(copyInline(n, document.createElement(n.tagName.toLowerCase())));
    } else if (n.tagName === 'IMG') {
      var img = cleanImage(n);
      if (img) to.appendChild(img);
    } else {
      copyInline(n, to);
    }
  }

  function copyInline(from, to) {
    for (var n = from.firstChild; n; n = n.nextSibling) copyInlineNode(n, to);
    return to;
  }

  function hasText(el) {
    return /\S/.test(el.textContent || '') || el.querySelector('img');
  }

  function hasOwnText(el) {
    for (var n = el.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === 3 && /\S/.test(n.nodeValue)) return true;
    }
    return false;
  }

  function copyList(from) {
    var list = document.createElement(from.tagName === 'OL' ? 'ol' : 'ul');
    for (var li = from.firstElementChild; li; li = li.nextElementSibling) {
      if (li.tagName !== 'LI' || !shown(li)) continue;
      var item = document.createElement('li');
      for (var n = li.firstChild; n; n = n.nextSibling) {
        if (n.nodeType === 1 && (n.tagName === 'UL' || n.tagName === 'OL')) item.appendChild(copyList(n));
        else copyInlineNode(n, item);
      }
      if (hasText(item)) list.appendChild(item);
    }
    return list;
  }

  function copyFigure(from) {
    var figure = document.createElement('figure');
    var pictures = from.querySelectorAll('img');
    for (var i = 0; i < pictures.length; i++) {
      var img = cleanImage(pictures[i]);
      if (img) figure.appendChild(img);
    }
    var caption = from.querySelector('figcaption');
    if (caption && squeezedText(caption)) {
      var c = document.createElement('figcaption');
      c.textContent = squeezedText(caption);
      figure.appendChild(c);
    }
    return figure.firstChild ? figure : null;
  }

  function copyBlocks(from, to, title) {
    for (var n = from.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === 3) {
        if (/\S/.test(n.nodeValue)) {
          var loose = document.createElement('p');
          loose.textContent = n.nodeValue.trim();
          to.appendChild(loose);
        }
        continue;
      }
      if (n.nodeType !== 1 || !shown(n) || ARTICLE_SKIP.test(n.tagName)) continue;
      var tag = n.tagName;
      var names = (typeof n.className === 'string' ? n.className : '') + ' ' + (n.id || '');
      if (/^H[1-6]$/.test(tag)) {
        var heading = squeezedText(n);
        if (!heading || heading === title) continue;
        var h = document.createElement(tag === 'H1' ? 'h2' : tag.toLowerCase());
        h.textContent = heading;
        to.appendChild(h);
      } else if (tag === 'P') {
        var p = copyInline(n, document.createElement('p'));
        if (hasText(p)) to.appendChild(p);
      } else if (tag === 'UL' || tag === 'OL') {
        var list = copyList(n);
        if (list.firstChild) to.appendChild(list);
      } else if (tag === 'BLOCKQUOTE') {
        var quote = document.createElement('blockquote');
        if (n.querySelector('p, ul, ol, h1, h2, h3, h4, h5, h6')) copyBlocks(n, quote, title);
        else copyInline(n, quote.appendChild(document.createElement('p')));
        if (hasText(quote)) to.appendChild(quote);
      } else if (tag === 'PRE') {
        var pre = document.createElement('pre');
        pre.textContent = n.textContent;
        to.appendChild(pre);
      } else if (tag === 'FIGURE' || tag === 'PICTURE') {
        var figure = copyFigure(n);
        if (figure) to.appendChild(figure);
      } else if (tag === 'IMG') {
        var img = cleanImage(n);
        if (img) to.appendChild(img);
      } else if (tag === 'HR') {
        to.appendChild(document.createElement('hr'));
      } else if (CONTAINER_TAGS.test(tag) || tag.indexOf('-') > 0) {
        if (ARTICLE_NOISE.test(names) || ARTICLE_ROLES.test(n.getAttribute('role') || '')) continue;
        if (hasOwnText(n)) {
          var para = copyInline(n, document.createElement('p'));
          if (hasText(para)) to.appendChild(para);
        } else {
          copyBlocks(n, to, title);
        }
      }
    }
    return to;
  }

  function articleTitle(root) {
    var h = root.querySelector('h1');
    if (h && squeezedText(h)) return squeezedText(h);
    var og = document.querySelector('meta[property="og:title"]');
    if (og && og.content && og.content.trim()) return og.content.trim();
    h = document.querySelector('h1');
    if (h && squeezedText(h)) return squeezedText(h);
    return (document.title || '').trim() || location.hostname;
  }

  // ---- The view.
  var STYLE =
    ':host{all:initial}' +
    '.r{position:fixed;inset:0;overflow:auto;outline:none;--bg:#ffffff;--fg:#1f2328;--muted:#636c76;' +
    '--line:#d8dee4;--link:#0b57d0;--bar:rgba(255,255,255,.92);background:var(--bg);color:var(--fg);' +
    'color-scheme:light}' +
    '.r[data-theme=sepia]{--bg:#f4ecd8;--fg:#433422;--muted:#7a6a55;--line:#dccfb4;--link:#8a4b0f;' +
    '--bar:rgba(244,236,216,.92)}' +
    '.r[data-theme=dark]{--bg:#17191c;--fg:#e3e5e8;--muted:#9aa1ab;--line:#30343a;--link:#8ab4f8;' +
    '--bar:rgba(23,25,28,.92);color-scheme:dark}' +
    '@media (prefers-color-scheme: dark){.r[data-theme=auto]{--bg:#17191c;--fg:#e3e5e8;--muted:#9aa1ab;' +
    '--line:#30343a;--link:#8ab4f8;--bar:rgba(23,25,28,.92);color-scheme:dark}}' +
    '.bar{position:sticky;top:0;z-index:1;display:flex;flex-wrap:wrap;gap:6px;align-items:center;' +
    'justify-content:center;padding:8px 12px;background:var(--bar);border-bottom:1px solid var(--line);' +
    'font:13px system-ui,"Segoe UI",sans-serif;backdrop-filter:blur(8px)}' +
    '.group{display:flex;align-items:center;gap:2px;padding:2px;border:1px solid var(--line);border-radius:8px}' +
    'button{font:inherit;color:inherit;background:transparent;border:0;border-radius:6px;padding:5px 10px;' +
    'cursor:pointer;min-width:32px}' +
    'button:hover{background:color-mix(in srgb,var(--fg) 10%,transparent)}' +
    'button[aria-pressed=true]{background:color-mix(in srgb,var(--fg) 16%,transparent);font-weight:600}' +
    'button:disabled{opacity:.4;cursor:default;background:transparent}' +
    'button:focus-visible{outline:2px solid var(--link);outline-offset:1px}' +
    '.size{min-width:28px;text-align:center;color:var(--muted);font-variant-numeric:tabular-nums}' +
    '.close{margin-left:8px}' +
    '.a{box-sizing:border-box;max-width:38em;margin:0 auto;padding:40px 24px 96px;line-height:1.65;' +
    'font-family:Georgia,"Noto Serif","DejaVu Serif",serif;overflow-wrap:break-word}' +
    '.r[data-font=sans] .a{font-family:system-ui,"Segoe UI","Noto Sans","DejaVu Sans",sans-serif}' +
    '.site{font:13px system-ui,"Segoe UI",sans-serif;color:var(--muted);margin-bottom:8px}' +
    'h1{font-size:1.9em;line-height:1.25;margin:0 0 .8em}' +
    'h2{font-size:1.4em;line-height:1.3;margin:1.6em 0 .5em}' +
    'h3,h4,h5,h6{font-size:1.15em;margin:1.4em 0 .4em}' +
    'p,ul,ol,pre,blockquote,figure{margin:0 0 1em}' +
    'a{color:var(--link)}' +
    'img{max-width:100%;height:auto;display:block;margin:1em auto;border-radius:4px}' +
    'figure{margin:1.4em 0}figcaption{font-size:.8em;color:var(--muted);text-align:center}' +
    'blockquote{padding-left:1em;border-left:3px solid var(--line);color:var(--muted)}' +
    'pre,code{font-family:ui-monospace,"Cascadia Mono","DejaVu Sans Mono",monospace;font-size:.85em}' +
    'pre{white-space:pre-wrap;padding:12px;border-radius:6px;background:color-mix(in srgb,var(--fg) 6%,transparent)}' +
    'hr{border:0;border-top:1px solid var(--line);margin:2em 0}';

  function element(tag, className) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    return e;
  }

  function button(label, title, act, value) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.title = title;
    b.setAttribute('data-act', act);
    if (value !== undefined) b.setAttribute('data-value', value);
    return b;
  }

  function build(root, title) {
    var host = document.createElement('div');
    host.style.cssText = 'all:initial;position:fixed;inset:0;z-index:2147483647;';
    var shadow = host.attachShadow({ mode: 'closed' });
    var style = document.createElement('style');
    style.textContent = STYLE;
    shadow.appendChild(style);

    var frame = element('div', 'r');
    frame.tabIndex = -1;
    frame.setAttribute('role', 'dialog');
    frame.setAttribute('aria-label', 'Chế độ đọc');

    var bar = element('div', 'bar');
    var sizes = element('div', 'group');
    var sizeLabel = element('span', 'size');
    sizes.appendChild(button('A−', 'Chữ nhỏ hơn', 'smaller'));
    sizes.appendChild(sizeLabel);
    sizes.appendChild(button('A+', 'Chữ lớn hơn', 'larger'));
    var themes = element('div', 'group');
    THEMES.forEach(function (t) { themes.appendChild(button(THEME_NAMES[t], 'Màu ' + THEME_NAMES[t].toLowerCase(), 'theme', t)); });
    var fonts = element('div', 'group');
    FONTS.forEach(function (f) { fonts.appendChild(button(FONT_NAMES[f], 'Phông chữ ' + FONT_NAMES[f].toLowerCase(), 'font', f)); });
    var close = button('✕', 'Thoát chế độ đọc (F9)', 'close');
    close.className = 'close';
    bar.appendChild(sizes);
    bar.appendChild(themes);
    bar.appendChild(fonts);
    bar.appendChild(close);

    var article = element('article', 'a');
    var site = element('div', 'site');
    site.textContent = location.hostname.replace(/^www\./, '');
    var h1 = document.createElement('h1');
    h1.textContent = title;
    article.appendChild(site);
    article.appendChild(h1);
    copyBlocks(root, article, title);

    frame.appendChild(bar);
    frame.appendChild(article);
    shadow.appendChild(frame);
    bar.addEventListener('click', onBar);
    return { host: host, frame: frame, article: article, sizeLabel: sizeLabel, bar: bar };
  }

  function paint() {
    if (!view) return;
    view.frame.setAttribute('data-theme', prefs.theme);
    view.frame.setAttribute('data-font', prefs.font);
    view.article.style.fontSize = prefs.size + 'px';
    view.sizeLabel.textContent = String(prefs.size);
    var buttons = view.bar.querySelectorAll('button');
    for (var i = 0; i < buttons.length; i++) {
      var b = buttons[i], act = b.getAttribute('data-act'), value = b.getAttribute('data-value');
      if (act === 'smaller') b.disabled = prefs.size <= MIN_SIZE;
      else if (act === 'larger') b.disabled = prefs.size >= MAX_SIZE;
      else if (act === 'theme') b.setAttribute('aria-pressed', String(value === prefs.theme));
      else if (act === 'font') b.setAttribute('aria-pressed', String(value === prefs.font));
    }
  }

  function changed(next) {
    if (next.size === prefs.size && next.theme === prefs.theme && next.font === prefs.font) return;
    prefs = next;
    paint();
    send({ t: 'readerPrefs', size: prefs.size, theme: prefs.theme, font: prefs.font });
  }

  function onBar(e) {
    e.stopPropagation();
    var b = e.target && e.target.closest ? e.target.closest('button') : null;
    if (!b || b.disabled) return;
    var act = b.getAttribute('data-act');
    var next = readPrefs(null);
    if (act === 'smaller') next.size = clampSize(prefs.size - STEP);
    else if (act === 'larger') next.size = clampSize(prefs.size + STEP);
    else if (act === 'theme') next.theme = b.getAttribute('data-value');
    else if (act === 'font') next.font = b.getAttribute('data-value');
    else if (act === 'close') { closeView(); return; }
    changed(next);
  }

  // While the view is open the page below gets no keys; Escape leaves the view.
  function onKey(e) {
    if (!view) return;
    e.stopImmediatePropagation();
    if (e.type === 'keydown' && e.key === 'Escape') {
      e.preventDefault();
      closeView();
    }
  }

  function openView(given) {
    prefs = readPrefs(given);
    if (view) { paint(); return; }
    var root = findArticle();
    if (!root) {
      send({ t: 'readerState', open: false });
      return;
    }
    view = build(root, articleTitle(root));
    var html = document.documentElement;
    savedOverflow = [html.style.getPropertyValue('overflow'), html.style.getPropertyPriority('overflow')];
    html.style.setProperty('overflow', 'hidden', 'important');
    html.appendChild(view.host);
    paint();
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
    window.addEventListener('keypress', onKey, true);
    view.frame.focus({ preventScroll: true });
    send({ t: 'readerState', open: true });
  }

  function closeView() {
    if (view) {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('keyup', onKey, true);
      window.removeEventListener('keypress', onKey, true);
      view.host.remove();
      view = null;
      var html = document.documentElement;
      if (savedOverflow && savedOverflow[0]) html.style.setProperty('overflow', savedOverflow[0], savedOverflow[1]);
      else html.style.removeProperty('overflow');
      savedOverflow = null;
    }
    // Also when nothing was open: the browser's idea of the page is set right again.
    send({ t: 'readerState', open: false });
  }

  window.__talvoReader = openView;
  window.__talvoReader.close = closeView;
})();
