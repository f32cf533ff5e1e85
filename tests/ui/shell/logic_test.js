// The shell's pure logic in a JavaScript engine. Run: node logic_test.js path/to/logic.js
'use strict';

const assert = require('assert');
const L = require(require('path').resolve(process.argv[2]));

// Unread counts: the count and what is left of the title.
for (const [title, url, want] of [
  ['(3) Facebook', 'https://www.facebook.com/', { n: 3, rest: 'Facebook' }],
  ['(12+) Zalo', 'https://chat.zalo.me/', { n: 13, rest: 'Zalo' }],
  ['(0) Hộp thư', 'https://example.com/', null],
  ['(120) Tin nhắn', 'https://example.com/', { n: 120, rest: 'Tin nhắn' }],
  ['(5 tin mới) – Diễn đàn', 'https://example.com/', { n: 5, rest: 'Diễn đàn' }],
  ['(7)', 'https://example.com/', { n: 7, rest: '(7)' }],
  ['(123456) Quá dài', 'https://example.com/', null],
  ['(1) · | : Chat', 'https://example.com/', { n: 1, rest: 'Chat' }],
  ['Trang (3)', 'https://example.com/', null],
  ['(3a) Trộn', 'https://example.com/', { n: 3, rest: 'Trộn' }],
  ['Hộp thư đến (1.234) - ban@gmail.com - Gmail', 'https://mail.google.com/mail/u/0/',
   { n: 1234, rest: 'Hộp thư đến (1.234) - ban@gmail.com - Gmail' }],
  ['Hộp thư đến (1.234) - ban@gmail.com - Gmail', 'https://example.com/', null],
  ['Inbox (0) - a@b - Gmail', 'https://mail.google.com/', null],
]) {
  assert.deepStrictEqual(L.notifOf({ title, url }), want, title);
}
assert.strictEqual(L.badgeText(99), '99');
assert.strictEqual(L.badgeText(100), '99+');

// Titles.
for (const [tab, want] of [
  [{ title: '(2) Hộp thư', url: 'https://x.vn/' }, 'Hộp thư'],
  [{ title: '', url: 'https://talvo.localhost/newtab' }, 'Tab mới'],
  [{ title: '', url: 'https://example.com/a' }, 'https://example.com/a'],
  [{ title: '', url: '' }, 'Tab mới'],
]) {
  assert.strictEqual(L.tabTitle(tab), want, JSON.stringify(tab));
}

// Letter tiles: the hash over UTF-16 first code units, the host without www.
assert.strictEqual(L.letterColor('example.com'), '#E3A008');
assert.deepStrictEqual(L.tileOf({ url: 'https://www.example.com/x', title: 'Zed' }), { letter: 'E', color: '#E3A008' });
assert.strictEqual(L.tileOf({ url: 'about:blank', title: 'đường' }).letter, 'Đ');
assert.strictEqual(L.letterHash('😀'), 0xD83D, 'a character counts by its first code unit');

// Escaping and the checks before style properties.
assert.strictEqual(L.esc(`<img src=x onerror="a('b')">&`), '&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;&amp;');
for (const [value, want] of [['#3A7BD5', '#3A7BD5'], ['#abcdef', '#abcdef'], ['red', null], ['#fff', null],
                             ['#3A7BD5;background:url(x)', null], [' #3A7BD5', null], [null, null], [0x3A7BD5, null]]) {
  assert.strictEqual(L.hexColor(value), want, String(value));
}
assert.strictEqual(L.accentSoft('#3A7BD5'), 'rgba(58, 123, 213, 0.16)');
assert.strictEqual(L.accentSoft('blue'), null);
assert.deepStrictEqual([1, 0, -1, 1.5, NaN, '3', 2 ** 60].map(L.checkedInt), [1, 0, null, null, null, null, null]);

// The internal origin, exactly or followed by the end, '/', '?' or '#'.
for (const [url, want] of [['https://talvo.localhost', true], ['https://talvo.localhost/settings', true],
                           ['https://talvo.localhost?x', true], ['https://talvo.localhost#y', true],
                           ['https://talvo.localhost.evil.com/', false], ['https://talvo.localhos', false],
                           ['http://talvo.localhost/', false]]) {
  assert.strictEqual(L.isInternal(url), want, url);
}

// Tints.
for (const [tab, options, want] of [
  [{ theme: '#1a73e8' }, {}, { color: '#1a73e8', ink: 'dark' }],
  [{ theme: '#0b3d91' }, {}, { color: '#0b3d91', ink: 'light' }],
  [{ theme: '#1a73e8' }, { dark: true }, { color: '#1a73e8', ink: 'light' }],
  [{ theme: '#ffffff' }, {}, null],
  [{ theme: '#FFD400' }, {}, null],
  [{ theme: '#ffd400' }, {}, { color: '#ffd400', ink: 'dark' }],
  [{ theme: '#0b3d91', incognito: true }, {}, null],
  [{ theme: '#1a73e8' }, { tabTint: false }, null],
  [{ theme: '' }, { logo: '#C0392B' }, { color: '#c0392b', ink: 'light' }],
  [{ theme: 'red' }, {}, null],
]) {
  assert.deepStrictEqual(L.tintOf(tab, options), want, JSON.stringify([tab, options]));
}

// Logo colours: grey, white and black icons have none; a vivid one gives its calmed colour.
function icon(fill) {
  const data = new Uint8ClampedArray(32 * 32 * 4);
  for (let i = 0; i < 32 * 32; i++) data.set(fill(i % 32, Math.floor(i / 32)), i * 4);
  return data;
}
assert.strictEqual(L.vividColor(icon(() => [128, 128, 128, 255])), null);
assert.strictEqual(L.vividColor(icon(() => [255, 255, 255, 255])), null);
assert.strictEqual(L.vividColor(icon(() => [0, 0, 0, 255])), null);
assert.strictEqual(L.vividColor(icon(() => [255, 0, 0, 60])), null, 'transparent pixels are skipped');
const red = L.vividColor(icon((x) => (x < 16 ? [230, 20, 20, 255] : [255, 255, 255, 255])));
assert.deepStrictEqual(red.map(Math.round), [230, 20, 20]);
assert.strictEqual(L.calmColor(255, 0, 0), '#e81717', 'saturation capped at .82');
assert.strictEqual(L.calmColor(250, 250, 255), '#3c3cec', 'lightness at most .58');
assert.strictEqual(L.calmColor(40, 10, 10), '#832121', 'lightness at least .32');
assert.strictEqual(L.vividColor(icon((x, y) => (x === 0 && y < 2 ? [230, 20, 20, 255] : [255, 255, 255, 255]))), null,
                   'a bin under 6 % of the opaque pixels gives none');

// Drop zones: 30 / 40 / 30 with a merge, halves without.
for (const [at, merge, want] of [[29, true, 'before'], [31, true, 'merge'], [69, true, 'merge'], [71, true, 'after'],
                                 [49, false, 'before'], [51, false, 'after']]) {
  assert.strictEqual(L.dropZone(at, 100, merge), want, `${at} ${merge}`);
}
const a = { id: 1, profile: 'default' };
assert.strictEqual(L.mayMerge(a, { id: 2, profile: 'default', pinned: true }), false, 'never on a pinned tab');
assert.strictEqual(L.mayMerge(a, { id: 2, profile: 'work' }), false);
assert.strictEqual(L.mayMerge(a, { id: 2, profile: 'default', incognito: true }), false);
assert.strictEqual(L.mayMerge({ ...a, group: 5 }, { id: 2, profile: 'default', group: 5 }), false);
assert.strictEqual(L.mayMerge({ ...a, group: 5 }, { id: 2, profile: 'default', group: 6 }), true);
assert.strictEqual(L.mayJoinGroup(a, { id: 5, profile: 'default' }), true);
assert.strictEqual(L.mayJoinGroup({ ...a, group: 5 }, { id: 5, profile: 'default' }), false);

// The strip's items.
const tab = (id, more) => ({ id, profile: 'default', incognito: false, url: 'https://e.vn/' + id, title: 'T' + id,
                             pinned: false, group: null, ...more });
const profiles = [{ id: 'default', name: 'Cá nhân', color: '#5291DE' }, { id: 'work', name: 'Công việc', color: '#5BAA6F' }];
const keys = (st, vertical) => L.buildItems(st, vertical).map((i) => i.key).join(' ');

const flat = { settings: { profileSpaces: false, groupByProfile: false }, profiles, active: 1,
               tabs: [tab(1), tab(2, { profile: 'work' }), tab(3, { incognito: true })] };
assert.strictEqual(keys(flat), 't:1 t:2 t:3', 'no sections, no dividers, every profile');

const sections = { ...flat, settings: { profileSpaces: false, groupByProfile: true } };
assert.strictEqual(keys(sections), 'p:default t:1 d:default p:work t:2 d:work p:incognito t:3');
assert.strictEqual(keys({ ...sections, collapsedProfiles: ['work', 'default'] }),
                   'p:default t:1 d:default p:work d:work p:incognito t:3', 'a collapsed section keeps only the active tab');

const groups = [{ id: 7, profile: 'default', name: 'Đọc', color: '#E3A008', collapsed: false }];
const grouped = { settings: { profileSpaces: false, groupByProfile: false }, profiles, groups, active: 3,
                  tabs: [tab(1, { pinned: true }), tab(2, { group: 7 }), tab(3), tab(4, { group: 7 }), tab(5, { group: 99 })] };
assert.strictEqual(keys(grouped), 't:1 g:7 t:2 t:4 t:3 t:5', 'pinned first; members gathered; an unknown group is none');
assert.strictEqual(keys(grouped, true), 'pins:default g:7 t:2 t:4 t:3 t:5');
assert.strictEqual(L.buildItems(grouped).find((i) => i.kind === 'group').count, 2);
const collapsedGroup = { ...grouped, groups: [{ ...groups[0], collapsed: true }], active: 4 };
assert.strictEqual(keys(collapsedGroup), 't:1 g:7 t:4 t:3 t:5', 'a collapsed group shows only its active member');

// Many tabs: the tabs out of the window fold into spacers; chips and the kept tabs stay.
const row = L.buildItems({ settings: { profileSpaces: false }, profiles, groups, active: 1,
                           tabs: [1, 2, 3, 4, 5, 6, 7, 8].map((id) => tab(id, { group: id === 6 || id === 7 ? 7 : null })) });
const shown = (from, to, keep) => L.windowItems(row, from, to, (i) => (keep || []).includes(i.tab.id))
  .map((i) => (i.kind === 'gap' ? 'gap' + i.first + 'x' + i.count : i.key)).join(' ');
assert.strictEqual(row.map((i) => i.key).join(' '), 't:1 t:2 t:3 t:4 t:5 g:7 t:6 t:7 t:8');
for (const [from, to, keep, want] of [
  [0, 9, [], 't:1 t:2 t:3 t:4 t:5 g:7 t:6 t:7 t:8'],
  [2, 4, [], 'gap0x2 t:3 t:4 gap4x1 g:7 gap6x3'],
  [2, 4, [1, 7], 't:1 gap1x1 t:3 t:4 gap4x1 g:7 gap6x1 t:7 gap8x1'],
  [20, 30, [], 'gap0x5 g:7 gap6x3'],
]) {
  assert.strictEqual(shown(from, to, keep), want, from + '..' + to);
}

const spaced = { settings: { profileSpaces: true, spaces: [{ id: 2, profile: 'default', name: 'Học', color: '#5BAA6F' }] },
                 profiles, active: 1, spaceShown: { default: 0 },
                 tabs: [tab(1), tab(2, { space: 2, audible: true }), tab(3, { profile: 'work', title: '(4) Thư' }),
                        tab(4, { incognito: true, title: '(2) Chat' })] };
const items = L.buildItems(spaced);
assert.strictEqual(items.map((i) => i.key).join(' '), 'p:default s:default t:1', 'one profile at a time');
assert.deepStrictEqual(items[0].away, { tabs: 2, sound: false, unread: 6 });
assert.deepStrictEqual(items[1].away, { tabs: 1, sound: true, unread: 0 });
assert.deepStrictEqual(items[1].space, { id: 0, profile: 'default', name: 'Chung', color: '#8A94A6' });
assert.strictEqual(keys({ ...spaced, active: 4 }), 'p:incognito t:4', 'the private section when a private tab is active');
assert.strictEqual(keys({ ...spaced, active: 2, spaceShown: { default: 2 } }), 'p:default s:default t:2');
assert.strictEqual(keys({ ...spaced, active: null, tabs: [] }), '');

// Deltas: what they give, what they touched, and the ones that cannot be applied.
{
  const t = (id, more) => ({ id, title: 'T' + id, ...more });
  const base = { type: 'state', seq: 4, active: 1, tabs: [t(1), t(2), t(3)], settings: { compact: false } };
  const order = (r) => r && r.state.tabs.map((x) => x.id).join(' ');
  for (const [what, delta, want, change] of [
    ['nothing', { seq: 5, base: 4 }, '1 2 3', { tabs: [], order: false, keys: [] }],
    ['a title', { seq: 5, base: 4, tabs: [t(2, { title: 'Mới' })] }, '1 2 3', { tabs: [2], order: false, keys: [] }],
    ['one closed', { seq: 5, base: 4, gone: [2] }, '1 3', { tabs: [], order: true, keys: [] }],
    ['one opened first', { seq: 5, base: 4, tabs: [t(9)], place: [[9, null]] }, '9 1 2 3', { tabs: [9], order: true, keys: [] }],
    ['one moved', { seq: 5, base: 4, place: [[1, 3]] }, '2 3 1', { tabs: [], order: true, keys: [] }],
    ['closed and moved after a new one', { seq: 5, base: 4, gone: [1], tabs: [t(9)], place: [[9, 3], [2, 9]] }, '3 9 2',
     { tabs: [9], order: true, keys: [] }],
    ['keys set', { seq: 5, base: 4, set: { active: 3, settings: { compact: true } } }, '1 2 3',
     { tabs: [], order: false, keys: ['active', 'settings'] }],
    ['a new tab with no place', { seq: 5, base: 4, tabs: [t(9)] }, null],
    ['placed after a tab not held', { seq: 5, base: 4, place: [[1, 42]] }, null],
    ['placed twice over', { seq: 5, base: 4, tabs: [t(9)], place: [[9, null], [9, null], [9, 1]] }, '1 9 2 3',
     { tabs: [9], order: true, keys: [] }],
  ]) {
    const got = L.applyDelta(base, delta);
    assert.strictEqual(order(got), want, what);
    if (!got) continue;
    assert.deepStrictEqual(got.change, change, what);
    assert.strictEqual(got.state.seq, 5, what);
    assert.strictEqual(got.state.type, 'state', what);
    // Records the delta does not name are the same objects; the old state is left as it was.
    got.state.tabs.forEach((x) => { const was = base.tabs.find((y) => y.id === x.id); if (was && !change.tabs.includes(x.id)) assert.strictEqual(x, was, what); });
  }
  assert.strictEqual(order({ state: base }), '1 2 3');
  assert.strictEqual(L.applyDelta(base, { seq: 5, base: 4, set: { active: 3 } }).state.active, 3);
  assert.strictEqual(base.active, 1);
  assert.strictEqual(L.applyDelta(null, { seq: 1, base: 0 }), null);
}

console.log('shell logic: ok');
