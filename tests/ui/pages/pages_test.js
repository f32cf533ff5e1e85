// The internal pages' shared script in a JavaScript engine, with a stub message channel
// and the little of the document it touches. Run: node pages_test.js path/to/pages.js
'use strict';

const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

function classList() {
  const set = new Set();
  return {
    add: (c) => set.add(c),
    remove: (c) => set.delete(c),
    toggle: (c, on) => (on ? set.add(c) : set.delete(c)),
    contains: (c) => set.has(c),
  };
}

function element(tag) {
  return { tag, attributes: {}, style: {}, classList: classList(), textContent: '',
           setAttribute(k, v) { this.attributes[k] = v; } };
}

function page(readyState) {
  const posted = [];
  const byId = {};
  const listeners = {};
  const timers = [];
  const root = element('html');
  root.style.setProperty = (k, v) => { root.style[k] = v; };
  const document = {
    readyState,
    documentElement: root,
    body: { appendChild: (el) => { byId[el.id] = el; } },
    getElementById: (id) => byId[id] || null,
    createElement: element,
    querySelector: () => null,
    addEventListener: (type, fn) => { listeners[type] = fn; },
  };
  const window = {
    ipc: { postMessage: (text) => posted.push(text) },
    TalvoIcons: { icon: (name, cls) => '<svg ' + name + (cls ? ' ' + cls : '') + '>' },
    TalvoCommon: require(require('path').resolve(process.argv[2], '../../common.js')),
  };
  const context = vm.createContext({
    window, document, console, URL, Date,
    setTimeout: (fn, ms) => { timers.push({ fn, ms }); return timers.length; },
    clearTimeout: () => {},
  });
  vm.runInContext(fs.readFileSync(process.argv[2], 'utf8'), context);
  return { T: window.Talvo, window, document, posted, listeners, timers, byId, root };
}

const tests = {
  sendPostsJsonAndSurvivesABrokenChannel() {
    const p = page('complete');
    p.T.send({ cmd: 'setSetting', key: 'motion', value: false });
    assert.deepStrictEqual(p.posted, ['{"cmd":"setSetting","key":"motion","value":false}']);
    p.window.ipc = null;
    const warn = console.warn;
    let warned = 0;
    console.warn = () => { warned++; };
    p.T.send({ cmd: 'ready' });
    console.warn = warn;
    assert.strictEqual(warned, 1);
  },

  readyWaitsForTheDocument() {
    const loading = page('loading');
    loading.T.ready('settings');
    assert.deepStrictEqual(loading.posted, []);
    loading.listeners.DOMContentLoaded();
    assert.deepStrictEqual(loading.posted, ['{"cmd":"pageReady","page":"settings"}']);
    const loaded = page('interactive');
    loaded.T.ready('newtab');
    assert.deepStrictEqual(loaded.posted, ['{"cmd":"pageReady","page":"newtab"}']);
  },

  messagesGoToTheirHandlersAndSwitchMotion() {
    const p = page('complete');
    const seen = [];
    p.T.on('settings', (m) => seen.push(['a', m.type]));
    p.T.on('settings', () => seen.push(['b']));
    p.T.on('ui', (m) => seen.push(['ui', m.motion]));
    p.window.__talvoReceive({ type: 'ui', motion: false });
    assert.ok(p.root.classList.contains('no-motion'));
    p.window.__talvoReceive({ type: 'settings', settings: { motion: true }, profiles: [] });
    assert.ok(!p.root.classList.contains('no-motion'));
    p.window.__talvoReceive({ type: 'other' });
    p.window.__talvoReceive(null);
    assert.deepStrictEqual(seen, [['ui', false], ['a', 'settings'], ['b']]);
  },

  toastShowsForTwoPointTwoSeconds() {
    const p = page('complete');
    p.window.__talvoReceive({ type: 'toast', text: 'Đã lưu' });
    const el = p.byId['talvo-toast'];
    assert.strictEqual(el.textContent, 'Đã lưu');
    assert.ok(el.classList.contains('show'));
    assert.strictEqual(p.timers.at(-1).ms, 2200);
    p.timers.at(-1).fn();
    assert.ok(!el.classList.contains('show'));
  },

  accentOnlyForSixHexDigits() {
    const p = page('complete');
    for (const bad of ['#12345', 'red', '#1234567', '#GGGGGG', 42, null]) p.T.applyAccent(bad);
    assert.strictEqual(p.root.style['--accent'], undefined);
    p.T.applyAccent('#3A7BD5');
    assert.strictEqual(p.root.style['--accent'], '#3A7BD5');
    assert.strictEqual(p.root.style['--accent-soft'], 'rgba(58, 123, 213, 0.16)');
  },

  textHelpers() {
    const { T } = page('complete');
    assert.strictEqual(T.esc(`<a href="x">'&'</a>`), '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
    assert.strictEqual(T.esc(null), '');
    assert.strictEqual(T.num(1234567), '1.234.567');
    assert.strictEqual(T.num(undefined), '0');
    assert.strictEqual(T.num('x'), '0');
    assert.strictEqual(T.hostOf('https://www.Example.com/a'), 'example.com');
    assert.strictEqual(T.hostOf('not an address'), '');
    assert.strictEqual(T.colorFor('a'), T.colorFor('a'));
    assert.ok(/^#[0-9A-F]{6}$/.test(T.colorFor('x')));
    assert.strictEqual(T.icon('check', 'c'), '<svg check c>');
    assert.ok(T.tile('https://www.zalo.me/', 'Zalo', 24).includes('>Z</span>'));
    assert.ok(T.tile('', '<b>', 24).includes('&lt;'));
    const now = Date.now();
    assert.strictEqual(T.fmtDay(now), 'Hôm nay');
    assert.strictEqual(T.fmtDay(now - 86400000), 'Hôm qua');
    assert.strictEqual(T.linux, true);
  },
};

let failed = 0;
for (const [name, fn] of Object.entries(tests)) {
  try {
    fn();
    console.log('ok', name);
  } catch (e) {
    failed++;
    console.log('FAILED', name, '\n', e.stack);
  }
}
process.exit(failed ? 1 : 0);
