// The toolbar's, the keys' and the overview's pure logic in a JavaScript engine.
// Run: node bar_logic_test.js path/to/bar_logic.js
'use strict';

const assert = require('assert');
const B = require(require('path').resolve(process.argv[2]));

// The site as the address bar draws it: the quiet subdomain, the bold domain and port.
for (const [site, sub, domain, port] of [
  ['example.com', '', 'example.com', ''],
  ['www.example.com', '', 'example.com', ''],
  ['user:pw@www.example.com:8080', '', 'example.com', ':8080'],
  ['a.b.c.d.e.shop.co.uk', 'a.b.c.d.e', 'shop.co.uk', ''],
  ['news.bbc.uk', 'news', 'bbc.uk', ''],
  ['mail.google.com', 'mail', 'google.com', ''],
  ['vnexpress.net.vn', '', 'vnexpress.net.vn', ''],
  ['x.y.health.vn', 'x', 'y.health.vn', ''],
  ['192.168.1.10:3000', '', '192.168.1.10', ':3000'],
  ['[::1]:8080', '', '[::1]', ':8080'],
  ['[2001:db8::1]', '', '[2001:db8::1]', ''],
  ['localhost', '', 'localhost', ''],
  ['abcdefghij.klmnopqrst.uvwxyz.example.com', '…hij.klmnopqrst.uvwxyz', 'example.com', ''],
  ['abcdefghij.klmnopqrs.u.example.com', 'abcdefghij.klmnopqrs.u', 'example.com', ''],
]) {
  assert.deepStrictEqual(B.siteParts(site), { sub, domain, port }, site);
}
// A subdomain of 30 characters keeps "…" and its last 21.
const long = B.siteParts('abcde.'.repeat(5).slice(0, 30) + '.example.com');
assert.strictEqual(long.sub, '…' + 'abcde.'.repeat(5).slice(0, 30).slice(-21));

// Decoding the shown address: only where it is safe.
for (const [url, want] of [
  ['https://vi.wikipedia.org/wiki/H%C3%A0_N%E1%BB%99i', 'https://vi.wikipedia.org/wiki/Hà_Nội'],
  ['https://example.com/%E0%A4%A', 'https://example.com/%E0%A4%A'],
  ['https://example.com/100%', 'https://example.com/100%'],
  ['https://example.com/a%2Fb%3Fc', 'https://example.com/a%2Fb%3Fc'],
  ['https://example.com/%E2%80%AEfdp.exe', 'https://example.com/%E2%80%AEfdp.exe'],
  ['https://example.com/x%E2%80%8By', 'https://example.com/x%E2%80%8By'],
  ['https://example.com/x%EF%BB%BFy%C2%ADz', 'https://example.com/x%EF%BB%BFy%C2%ADz'],
  ['https://example.com/a%0Ab%00c', 'https://example.com/a%0Ab%00c'],
  ['https://example.com/%E2%81%A6x%E2%81%A9', 'https://example.com/%E2%81%A6x%E2%81%A9'],
  ['https://example.com/a%20b', 'https://example.com/a b'],
]) {
  assert.strictEqual(B.decodeShown(url), want, url);
}

// The shown address by the urlDisplay setting.
assert.deepStrictEqual(B.displayParts('https://www.example.com/', 'short'),
                       { web: true, http: false, site: { sub: '', domain: 'example.com', port: '' }, rest: '' });
assert.deepStrictEqual(B.displayParts('http://a.example.com/x?q=1', 'full'),
                       { web: true, http: true, site: { sub: 'a', domain: 'example.com', port: '' }, rest: '/x?q=1' });
assert.strictEqual(B.displayParts('https://example.com/', 'full').rest, '');
assert.strictEqual(B.displayParts('http://example.com/x', 'short').http, false);
assert.deepStrictEqual(B.displayParts('talvo://history', 'short'), { web: false, text: 'talvo://history' });

// Minutes rounded up, the zoom pill, capped counts and the find bar's count.
for (const [seconds, want] of [[59, '1 phút'], [60, '1 phút'], [61, '2 phút'], [3540, '59 phút'], [3541, '1 giờ'],
                               [3600, '1 giờ'], [3601, '1 giờ 1 phút'], [7260, '2 giờ 1 phút'], [0, '0 phút'],
                               [-5, '0 phút'], [NaN, '0 phút']]) {
  assert.strictEqual(B.minutesText(seconds), want, String(seconds));
}
for (const [zoom, want] of [[1, null], [0.995, null], [1.009, null], [1.25, '125%'], [0.5, '50%'], [0.333, '33%'],
                            [undefined, null], [null, null], [NaN, null]]) {
  assert.strictEqual(B.zoomText(zoom), want, String(zoom));
}
assert.deepStrictEqual([999, 1000, 12].map((n) => B.capped(n, 999)), ['999', '999+', '12']);
assert.deepStrictEqual([99, 100].map((n) => B.capped(n, 99)), ['99', '99+']);
for (const [count, text, want] of [[3, 'a', '3 kết quả'], [999, 'a', '999 kết quả'], [1000, 'a', '999+ kết quả'],
                                   [0, 'a', 'Không thấy'], [5, '', '']]) {
  assert.strictEqual(B.findCountText(count, text), want, `${count} ${text}`);
}

// The key table: the first rule that applies wins; chords are physical keys.
const key = (code, mods = '') => ({ code, ctrlKey: mods.includes('c'), shiftKey: mods.includes('s'), altKey: mods.includes('a') });
for (const [code, mods, want] of [
  ['KeyT', 'c', 'newTab'], ['KeyT', 'cs', 'reopenClosedTab'], ['KeyT', '', null],
  ['KeyN', 'ca', 'smallWindow'], ['KeyN', 'c', 'newWindow'], ['KeyN', 'cs', 'newIncognitoTab'],
  ['KeyA', 'cs', 'overview'], ['KeyA', 'c', null],
  ['Digit1', 'c', 'tab1'], ['Digit8', 'c', 'tab8'], ['Digit9', 'c', 'lastTab'], ['Digit1', 'cs', null],
  ['Digit3', 'a', 'space3'], ['Digit9', 'a', 'space9'], ['Digit3', 'as', null],
  ['KeyW', 'c', 'closeTab'], ['F4', 'c', 'closeTab'], ['F4', '', null], ['F4', 'a', null],
  ['Escape', 's', 'taskManager'], ['Escape', '', null],
  ['KeyE', 'cs', 'sidePanel'], ['KeyE', 'c', 'focusOmnibox'], ['KeyS', 'cs', 'splitView'],
  ['Tab', 'c', 'nextTab'], ['PageDown', 'c', 'nextTab'], ['Tab', 'cs', 'prevTab'], ['PageUp', 'c', 'prevTab'],
  ['KeyL', 'c', 'focusOmnibox'], ['KeyD', 'a', 'focusOmnibox'], ['F6', '', 'focusOmnibox'],
  ['KeyR', 'cs', 'hardReload'], ['F5', 'c', 'hardReload'], ['KeyR', 'c', 'reload'], ['F5', '', 'reload'],
  ['ArrowLeft', 'a', 'back'], ['ArrowRight', 'a', 'forward'], ['ArrowLeft', '', null],
  ['KeyD', 'c', 'bookmark'], ['KeyH', 'c', 'history'], ['KeyJ', 'c', 'downloads'],
  ['Comma', 'cs', 'toggleLayout'], ['Comma', 'c', 'settings'],
  ['F12', '', 'devtools'], ['KeyI', 'cs', 'devtools'], ['KeyI', 'c', null], ['F11', '', 'fullscreen'], ['F9', '', 'reader'],
  ['KeyB', 'cs', 'bookmarksBar'], ['KeyF', 'c', 'find'], ['F3', '', 'find'], ['KeyP', 'c', 'print'], ['KeyP', 'cs', null],
  ['KeyQ', 'c', null],
]) {
  assert.strictEqual(B.keyAction(key(code, mods)), want, `${mods}+${code}`);
}
assert.strictEqual(B.keyAction({ key: 't', ctrlKey: true }), null, 'no physical code, no chord');

// The overview's sections.
const st = (extra) => Object.assign({
  active: 1,
  profiles: [{ id: 'default', name: 'Cá nhân', color: '#5291DE' }, { id: 'work', name: 'Công việc', color: '#D47A4F' }],
  settings: { profileSpaces: false },
  tabs: [
    { id: 1, profile: 'default', title: 'Tin tức', url: 'https://news.example.com/' },
    { id: 2, profile: 'work', title: 'Thư', url: 'https://mail.example.com/' },
    { id: 3, profile: 'default', incognito: true, title: 'Bí mật', url: 'https://secret.example/' },
    { id: 4, profile: 'default', title: 'Khác', url: 'https://other.example/', space: 2 },
  ],
}, extra);
const shape = (sections) => sections.map((s) => [s.profile, s.tabs.map((t) => t.id)]);
assert.deepStrictEqual(shape(B.overviewSections(st(), '')), [['default', [1]], ['work', [2]], ['incognito', [3]]]);
assert.deepStrictEqual(shape(B.overviewSections(st(), '  THƯ ')), [['work', [2]]], 'trimmed, lower-cased, title');
assert.deepStrictEqual(shape(B.overviewSections(st(), 'secret')), [['incognito', [3]]], 'the address too');
assert.deepStrictEqual(shape(B.overviewSections(st(), 'nothing')), []);
assert.deepStrictEqual(shape(B.overviewSections(st({ settings: {} }), '')), [['default', [1]]], 'spaces keep one profile');
assert.deepStrictEqual(shape(B.overviewSections(st({ settings: {}, active: 3 }), '')), [['incognito', [3]]]);
assert.deepStrictEqual(shape(B.overviewSections(st({ spaceShown: { default: 2 } }), '')),
                       [['default', [4]], ['work', [2]], ['incognito', [3]]], 'the shown space of each profile');

console.log('bar logic: ok');
