  // ---- The article of a page: the element that holds the most paragraph text, with the
  // page's chrome (navigation, side bars, comments, forms) left out. Shared by the page
  // helper's verdict and the reading view, so the button never offers what the view cannot show.
  var ARTICLE_SKIP = /^(NAV|ASIDE|FOOTER|FORM|BUTTON|SCRIPT|STYLE|NOSCRIPT|TEMPLATE|IFRAME|OBJECT|EMBED|SVG|CANVAS|SELECT|TEXTAREA|INPUT|DIALOG|MENU)$/;
  var ARTICLE_NOISE = /(^|[\s_-])(comments?|share|sharing|social|related|promo|advert|ads?|sponsor(ed)?|sidebar|footer|newsletter|cookie|banner|popup|breadcrumbs?|nav|navbar|menu)([\s_-]|$)/i;
  var ARTICLE_ROLES = /^(navigation|complementary|banner|contentinfo|dialog|menu|search)$/;
  var MIN_PARAGRAPH_CHARS = 40;
  var MIN_ARTICLE_CHARS = 800;
  var MIN_ARTICLE_PARAGRAPHS = 3;
  var MAX_PARAGRAPHS_LOOKED_AT = 3000;

  function squeezedText(el) {
    return (el.textContent || '').replace(/\s+/g, ' ').trim();
  }

  // Part of the page's chrome, or not shown at all.
  function articleNoise(el) {
    for (var n = el; n && n !== document.body && n !== document.documentElement; n = n.parentElement) {
      if (ARTICLE_SKIP.test(n.tagName) || n.hidden || n.getAttribute('aria-hidden') === 'true') return true;
      if (ARTICLE_ROLES.test(n.getAttribute('role') || '')) return true;
      if (n.tagName === 'ARTICLE' || n.tagName === 'MAIN') continue;
      var names = (typeof n.className === 'string' ? n.className : '') + ' ' + (n.id || '');
      if (ARTICLE_NOISE.test(names)) return true;
    }
    return false;
  }

  // The article's element, or null when the page does not read as one.
  function findArticle() {
    if (!document.body) return null;
    var list = document.body.querySelectorAll('p, pre, blockquote');
    var scores = new Map();
    function add(el, chars) {
      var s = scores.get(el);
      if (!s) scores.set(el, s = { chars: 0, paragraphs: 0 });
      s.chars += chars;
      s.paragraphs += 1;
    }
    for (var i = 0; i < list.length && i < MAX_PARAGRAPHS_LOOKED_AT; i++) {
      var p = list[i];
      var chars = squeezedText(p).length;
      if (chars < MIN_PARAGRAPH_CHARS || !p.getClientRects().length || articleNoise(p)) continue;
      var parent = p.parentElement;
      if (!parent) continue;
      add(parent, chars);
      // Paragraphs wrapped one by one still count for the container of the wrappers.
      if (parent !== document.body && parent.parentElement) add(parent.parentElement, chars / 2);
    }
    var best = null, bestScore = null;
    scores.forEach(function (s, el) {
      if (!bestScore || s.chars > bestScore.chars) { best = el; bestScore = s; }
    });
    // An article split into sections: their container scores as much as the best of them.
    while (best && best.parentElement && scores.has(best.parentElement) &&
           scores.get(best.parentElement).chars >= bestScore.chars * 0.75) {
      best = best.parentElement;
      bestScore = scores.get(best);
    }
    if (!best || bestScore.chars < MIN_ARTICLE_CHARS || bestScore.paragraphs < MIN_ARTICLE_PARAGRAPHS) return null;
    return best;
  }
