  // ---- Cosmetic filtering, inside the page helper (it uses its `config` and `send`). The
  // program answers `cosmetic` with __talvoCosmetic and the class and id names with
  // __talvoCosmeticGeneric; every selector and scriptlet argument arrives as data.
  (function () {
    if (!/^https?:$/.test(location.protocol)) return;
    var sheet = null;
    var hidden = Object.create(null);

    function hide(list) {
      if (!Array.isArray(list)) return;
      // The program's answer can come before the parser has made the root: it waits for it.
      if (!document.documentElement) {
        var root = new MutationObserver(function () {
          if (!document.documentElement) return;
          root.disconnect();
          hide(list);
        });
        root.observe(document, { childList: true });
        return;
      }
      if (!sheet) {
        var style = document.createElement('style');
        style.setAttribute('data-talvo', 'cosmetic');
        (document.head || document.documentElement).appendChild(style);
        sheet = style.sheet;
        // A page that rewrites its head must not bring hidden elements back.
        new MutationObserver(function () {
          if (!style.isConnected) (document.head || document.documentElement).appendChild(style);
        }).observe(document.documentElement, { childList: true });
      }
      for (var i = 0; i < list.length; i++) {
        var s = list[i];
        if (typeof s !== 'string' || hidden[s]) continue;
        hidden[s] = true;
        // One rule per selector: a selector this engine does not know drops only itself.
        try { sheet.insertRule(s + '{display:none!important}', sheet.cssRules.length); } catch (e) { /* skipped */ }
      }
    }

    // ---- Class and id names met in the page, for the generic rules keyed by them.
    var seenClasses = Object.create(null);
    var seenIds = Object.create(null);
    var classCount = 0;
    var newClasses = [];
    var newIds = [];
    var gathering = false;
    var lastSent = 0;
    var sendTimer = 0;

    function note(el) {
      if (classCount > 30000) return;
      var id = el.id;
      if (id && typeof id === 'string' && !seenIds[id]) { seenIds[id] = true; newIds.push(id); }
      var list = el.classList;
      if (!list) return;
      for (var i = 0; i < list.length; i++) {
        var c = list[i];
        if (seenClasses[c]) continue;
        seenClasses[c] = true;
        if (++classCount > 30000) return;
        newClasses.push(c);
      }
    }

    function scan(root) {
      if (!root || root.nodeType !== 1) return;
      note(root);
      var all = root.querySelectorAll('[id],[class]');
      for (var i = 0; i < all.length && classCount <= 30000; i++) note(all[i]);
    }

    function flush() {
      sendTimer = 0;
      if (!newClasses.length && !newIds.length) return;
      var wait = lastSent + 250 - Date.now();
      if (wait > 0) { sendTimer = setTimeout(flush, wait); return; }
      lastSent = Date.now();
      send({ t: 'classIds', classes: newClasses.splice(0, 2000), ids: newIds.splice(0, 2000) });
      if (newClasses.length || newIds.length) sendTimer = setTimeout(flush, 250);
    }

    function schedule() { if (!sendTimer) sendTimer = setTimeout(flush, 0); }

    function gather() {
      if (gathering) return;
      gathering = true;
      var start = function () {
        scan(document.documentElement);
        schedule();
        new MutationObserver(function (records) {
          if (classCount > 30000) return;
          for (var i = 0; i < records.length; i++) {
            var r = records[i];
            if (r.type === 'attributes') note(r.target);
            for (var j = 0; j < r.addedNodes.length; j++) scan(r.addedNodes[j]);
          }
          schedule();
        }).observe(document.documentElement, { childList: true, subtree: true, attributes: true,
          attributeFilter: ['class', 'id'] });
      };
      if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
      else start();
    }

    // ---- Procedural selectors: a CSS selector followed by :has(), :has-text(), :upward() and
    // :remove(); any other operator skips the whole selector.
    var procedural = [];
    var procTimer = 0;

    function balanced(text, open) {
      var depth = 0;
      for (var i = open; i < text.length; i++) {
        var ch = text[i];
        if (ch === '\\') { i++; continue; }
        if (ch === '(') depth++;
        else if (ch === ')' && --depth === 0) return i;
      }
      return -1;
    }

    var operators = ['has', 'has-text', 'upward', 'remove'];
    function parse(text) {
      var steps = [];
      var base = '';
      var i = 0;
      while (i < text.length) {
        var m = /^:(-abp-has|has-text|has|upward|remove|-abp-contains|contains|[a-z-]+)\(/.exec(text.slice(i));
        if (m && (operators.indexOf(m[1]) >= 0 || /^(-abp-has|-abp-contains|contains)$/.test(m[1]) ||
                  ['matches-css', 'xpath', 'min-text-length', 'watch-attr', 'style', 'not', 'is',
                   'matches-path', 'others', 'matches-attr', 'matches-media', 'matches-prop'].indexOf(m[1]) >= 0)) {
          var name = m[1] === '-abp-has' ? 'has' : /contains$/.test(m[1]) ? 'has-text' : m[1];
          var close = balanced(text, i + m[0].length - 1);
          if (close < 0) return null;
          var arg = text.slice(i + m[0].length, close);
          if (name === 'not' || name === 'is') {
            // Plain CSS when nothing procedural is inside.
            if (!steps.length && !/:(has|has-text|upward|remove|-abp-|contains)/.test(arg)) {
              base += text.slice(i, close + 1);
              i = close + 1;
              continue;
            }
            return null;
          }
          if (operators.indexOf(name) < 0) return null;
          steps.push({ op: name, arg: arg });
          i = close + 1;
          continue;
        }
        if (steps.length) {
          // CSS after an operator: a combinator and more selector, applied from the matches.
          steps.push({ op: 'css', arg: text.slice(i) });
          break;
        }
        base += text[i];
        i++;
      }
      if (!steps.length) return null;
      return { base: base.trim() || '*', steps: steps };
    }

    function textMatcher(arg) {
      var re = /^\/(.*)\/([imsu]*)$/.exec(arg);
      if (re) { try { var r = new RegExp(re[1], re[2]); return function (t) { return r.test(t); }; } catch (e) { return null; } }
      return function (t) { return t.indexOf(arg) >= 0; };
    }

    function relativeQuery(el, sel) {
      sel = sel.trim();
      try {
        if (/^[>+~]/.test(sel)) {
          if (sel[0] === '>') return el.querySelector(':scope ' + sel) !== null;
          var sib = el.parentElement;
          if (!sib) return false;
          var list = sib.querySelectorAll(':scope > ' + '*');
          for (var i = 0; i < list.length; i++) if (list[i] === el) break;
          var rest = sel.slice(1).trim();
          for (var j = i + 1; j < list.length; j++) {
            if (list[j].matches(rest)) return true;
            if (sel[0] === '+') return false;
          }
          return false;
        }
        return el.querySelector(sel) !== null;
      } catch (e) { return false; }
    }

    function run(step, els) {
      var out = [];
      var i;
      if (step.op === 'has') {
        var inner = parse(step.arg);
        for (i = 0; i < els.length; i++) {
          if (inner ? evaluate(inner, els[i]).length > 0 : relativeQuery(els[i], step.arg)) out.push(els[i]);
        }
      } else if (step.op === 'has-text') {
        var match = textMatcher(step.arg);
        if (!match) return [];
        for (i = 0; i < els.length; i++) if (match(els[i].textContent || '')) out.push(els[i]);
      } else if (step.op === 'upward') {
        var n = /^\d+$/.test(step.arg.trim()) ? parseInt(step.arg, 10) : 0;
        for (i = 0; i < els.length; i++) {
          var up = els[i];
          if (n > 0) { for (var k = 0; k < n && up; k++) up = up.parentElement; }
          else { try { up = up.parentElement && up.parentElement.closest(step.arg); } catch (e) { up = null; } }
          if (up && out.indexOf(up) < 0) out.push(up);
        }
      } else if (step.op === 'remove') {
        for (i = 0; i < els.length; i++) { els[i].__talvoRemove = true; out.push(els[i]); }
      } else if (step.op === 'css') {
        var sel = step.arg.trim();
        for (i = 0; i < els.length; i++) {
          try {
            var found = els[i].querySelectorAll(':scope ' + sel);
            for (var f = 0; f < found.length; f++) if (out.indexOf(found[f]) < 0) out.push(found[f]);
          } catch (e) { return []; }
        }
      }
      return out;
    }

    function evaluate(p, root) {
      var els;
      try { els = Array.prototype.slice.call((root || document).querySelectorAll(p.base)); } catch (e) { return []; }
      for (var i = 0; i < p.steps.length && els.length; i++) els = run(p.steps[i], els);
      return els;
    }

    function applyProcedural() {
      procTimer = 0;
      for (var i = 0; i < procedural.length; i++) {
        var els = evaluate(procedural[i]);
        for (var j = 0; j < els.length; j++) {
          if (els[j].__talvoRemove) els[j].remove();
          else els[j].style.setProperty('display', 'none', 'important');
        }
      }
    }

    function addProcedural(list) {
      if (!Array.isArray(list)) return;
      for (var i = 0; i < list.length; i++) {
        var p = typeof list[i] === 'string' ? parse(list[i]) : null;
        if (p) procedural.push(p);
      }
      if (!procedural.length) return;
      var later = function () { if (!procTimer) procTimer = setTimeout(applyProcedural, 150); };
      if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', applyProcedural, { once: true });
      else applyProcedural();
      new MutationObserver(later).observe(document.documentElement, { childList: true, subtree: true });
    }

    // ---- Scriptlets of our own, by their names and short names.
    function chain(path) { return String(path).split('.'); }

    function valueOf(text) {
      switch (text) {
        case 'undefined': return undefined;
        case 'null': return null;
        case 'true': return true;
        case 'false': return false;
        case 'noopFunc': return function () {};
        case 'trueFunc': return function () { return true; };
        case 'falseFunc': return function () { return false; };
        case 'emptyArr': case '[]': return [];
        case 'emptyObj': case '{}': return {};
        case '': case 'emptyStr': return '';
        case 'yes': return 'yes';
        case 'no': return 'no';
      }
      if (/^-?\d+(\.\d+)?$/.test(text)) {
        var n = Number(text);
        return Math.abs(n) <= 0x7fff ? n : undefined;
      }
      return undefined;
    }

    // Defines the property at the end of the dotted path, waiting for the objects on the way.
    function trap(path, descriptor) {
      var parts = chain(path);
      var owner = window;
      function define(obj, i) {
        var key = parts[i];
        if (i === parts.length - 1) {
          try { Object.defineProperty(obj, key, descriptor(obj[key])); } catch (e) { /* not configurable */ }
          return;
        }
        var next = obj[key];
        if (next && (typeof next === 'object' || typeof next === 'function')) { define(next, i + 1); return; }
        var held;
        try {
          Object.defineProperty(obj, key, {
            configurable: true,
            get: function () { return held; },
            set: function (v) { held = v; if (v && (typeof v === 'object' || typeof v === 'function')) define(v, i + 1); }
          });
        } catch (e) { /* not configurable */ }
      }
      define(owner, 0);
    }

    function abortError() { return new ReferenceError('talvo'); }

    function matcher(arg) {
      if (!arg) return function () { return true; };
      var m = textMatcher(arg);
      return m || function () { return false; };
    }

    var scriptlets = {
      'set-constant': function (path, value) {
        var v = valueOf(value);
        if (v === undefined && value !== 'undefined') return;
        trap(path, function () { return { configurable: true, get: function () { return v; }, set: function () {} }; });
      },
      'abort-on-property-read': function (path) {
        trap(path, function () { return { configurable: true, get: function () { throw abortError(); }, set: function () {} }; });
      },
      'abort-on-property-write': function (path) {
        trap(path, function (old) {
          return { configurable: true, get: function () { return old; }, set: function () { throw abortError(); } };
        });
      },
      'abort-current-script': function (path, needle) {
        var match = matcher(needle);
        var me = document.currentScript;
        trap(path, function (old) {
          var value = old;
          function check() {
            var s = document.currentScript;
            if (s && s !== me && match(s.src || s.textContent || '')) throw abortError();
          }
          return { configurable: true, get: function () { check(); return value; }, set: function (v) { check(); value = v; } };
        });
      },
      'no-setTimeout-if': function (needle, delay) {
        var match = matcher(needle ? needle.replace(/^!/, '') : '');
        var negate = needle && needle[0] === '!';
        var native = window.setTimeout;
        window.setTimeout = function (fn, ms) {
          var hit = match(String(fn)) !== !!negate;
          if (hit && (!delay || String(ms) === String(delay))) return 0;
          return native.apply(this, arguments);
        };
      },
      'addEventListener-defuser': function (type, needle) {
        var matchType = matcher(type);
        var matchFn = matcher(needle);
        var native = EventTarget.prototype.addEventListener;
        EventTarget.prototype.addEventListener = function (t, fn) {
          if (matchType(String(t)) && matchFn(String(fn))) return undefined;
          return native.apply(this, arguments);
        };
      },
      'json-prune': function (paths) {
        var list = String(paths || '').split(/\s+/).filter(Boolean);
        if (!list.length) return;
        function prune(obj) {
          for (var i = 0; i < list.length; i++) {
            var parts = chain(list[i]);
            var o = obj;
            for (var j = 0; o && j < parts.length - 1; j++) o = o[parts[j]];
            if (o && typeof o === 'object') delete o[parts[parts.length - 1]];
          }
          return obj;
        }
        var parse = JSON.parse;
        JSON.parse = function () { return prune(parse.apply(this, arguments)); };
      },
      'no-fetch-if': function (needle) {
        if (!window.fetch) return;
        var match = matcher(needle);
        var native = window.fetch;
        window.fetch = function (input) {
          var url = typeof input === 'string' ? input : input && input.url;
          if (match(String(url || ''))) return Promise.resolve(new Response('', { status: 200 }));
          return native.apply(this, arguments);
        };
      },
      'prevent-window-open': function (needle) {
        var match = matcher(needle ? needle.replace(/^!/, '') : '');
        var negate = needle && needle[0] === '!';
        var native = window.open;
        window.open = function (url) {
          if (match(String(url || '')) !== !!negate) return null;
          return native.apply(this, arguments);
        };
      }
    };
    var aliases = {
      'set': 'set-constant', 'aopr': 'abort-on-property-read', 'aopw': 'abort-on-property-write',
      'acs': 'abort-current-script', 'acis': 'abort-current-script', 'nostif': 'no-setTimeout-if',
      'prevent-setTimeout': 'no-setTimeout-if', 'aeld': 'addEventListener-defuser',
      'prevent-addEventListener': 'addEventListener-defuser', 'no-fetch-if': 'no-fetch-if',
      'prevent-fetch': 'no-fetch-if', 'nowoif': 'prevent-window-open', 'window.open-defuser': 'prevent-window-open',
      'abort-current-inline-script': 'abort-current-script', 'json-prune': 'json-prune'
    };

    function runScriptlets(list) {
      if (!Array.isArray(list)) return;
      for (var i = 0; i < list.length; i++) {
        var call = list[i];
        if (!Array.isArray(call) || typeof call[0] !== 'string') continue;
        var name = call[0].replace(/\.js$/, '');
        var fn = scriptlets[name] || scriptlets[aliases[name]];
        if (!fn) continue;  // unknown names are skipped
        try { fn.apply(null, call.slice(1).map(String)); } catch (e) { /* one scriptlet does not stop the rest */ }
      }
    }

    window.__talvoRunCosmetic = function (data) {
      if (!data || typeof data !== 'object') return;
      runScriptlets(data.scriptlets);
      addProcedural(data.procedural);
    };

    var runPrefix = 'window.__talvoRunCosmetic && window.__talvoRunCosmetic(';
    window.__talvoCosmetic = function (payload) {
      if (!payload || typeof payload !== 'object') return;
      hide(payload.hide);
      var script = payload.script;
      if (typeof script === 'string' && script) {
        // Our own call carries its data as JSON: read it, so that a page's script policy
        // cannot stop it; anything else is run as it is.
        if (script.indexOf(runPrefix) === 0 && script.slice(-2) === ');') {
          try { window.__talvoRunCosmetic(JSON.parse(script.slice(runPrefix.length, -2))); } catch (e) { /* ignored */ }
        } else {
          try { (0, Function)(script)(); } catch (e) { /* ignored */ }
        }
      }
      if (!payload.generichide) gather();
    };
    window.__talvoCosmeticGeneric = function (list) { hide(list); };

    send({ t: 'cosmetic', url: location.href });
  })();
