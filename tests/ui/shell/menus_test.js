// The shell's menus and panel data, built from states, in a JavaScript engine.
// Run: node menus_test.js path/to/menus.js
'use strict';

const assert = require('assert');
const M = require(require('path').resolve(process.argv[2]));

function tab(id, more) {
  return Object.assign({ id, profile: 'default', incognito: false, url: 'https://s' + id + '.vn/', title: 'Trang ' + id,
                         pinned: false, group: null, muted: false, sleeping: false, space: 0 }, more);
}
function state(more) {
  return Object.assign({
    tabs: [tab(1), tab(2)], active: 1, groups: [], profiles: [{ id: 'default', name: 'Cá nhân', color: '#5291DE' }],
    spaceShown: {}, settings: { tabLayout: 'horizontal', theme: 'system', devTools: false, spaces: [] },
    page: { raw: 'https://s1.vn/', url: 'https://s1.vn/', host: 's1.vn', zoom: 1 }, split: { enabled: true },
    side: {}, media: {}, crashRestore: 0, update: {}
  }, more);
}
function spaces(n, profile) {
  const list = [];
  for (let i = 1; i < n; i++) list.push({ id: i, profile: profile || 'default', name: 'Space ' + i, color: '#4DA6A1' });
  return list;
}
const labels = (menu) => menu.items.map((i) => i.sep ? '-' : i.header != null ? '#' + i.header : i.type ? '[' + i.type + ']' : i.label);
const find = (menu, label) => menu.items.filter((i) => i.label === label)[0];

// ---- The main menu.
const plain = labels(M.mainMenu(state()));
assert.deepStrictEqual(plain, [
  'Tab mới', 'Cửa sổ mới', 'Cửa sổ nhỏ mới', 'Tab ẩn danh mới', 'Space mới', '-',
  'Lịch sử', 'Dấu trang', 'Tải xuống', '-',
  '[zoom]', 'Tìm trên trang', 'Chế độ đọc', 'Ẩn phần tử gây phiền', 'Tuỳ chỉnh trang này…', 'In…', 'Trình quản lý tác vụ', '-',
  'Thanh bên ứng dụng', 'Trình phát nổi', 'Xem song song', '-', '[segment]', '[segment]', '-',
  'Tiện ích', 'Cài đặt', 'Giới thiệu Talvo', 'Thoát']);

for (const c of [
  { name: 'ready update first', st: { update: { phase: 'ready', version: '3.2.0' } },
    head: ['Khởi động lại để cập nhật Talvo 3.2.0', '-', 'Tab mới'], act: { cmd: 'restart' } },
  { name: 'manual update', st: { update: { phase: 'available', version: '3.3.0', manual: true } },
    head: ['Tải Talvo 3.3.0', '-'], act: { cmd: 'updateDownloadPage' } },
  { name: 'update', st: { update: { phase: 'available', version: '3.3.0' } }, head: ['Cập nhật lên Talvo 3.3.0', '-'],
    act: { cmd: 'checkUpdate' } },
  { name: 'no version', st: { update: { phase: 'available' } }, head: ['Tab mới'] },
  { name: 'update then restore', st: { update: { phase: 'ready', version: '3.2' }, crashRestore: 4 },
    head: ['Khởi động lại để cập nhật Talvo 3.2', '-', 'Khôi phục 4 tab của lần trước', '-', 'Tab mới'] },
]) {
  const menu = M.mainMenu(state(c.st));
  assert.deepStrictEqual(labels(menu).slice(0, c.head.length), c.head, c.name);
  if (c.act) assert.deepStrictEqual(menu.items[0].act, c.act, c.name);
  if (c.act) assert.strictEqual(menu.items[0].accent, true, c.name);
}

// Conditions of single entries.
for (const c of [
  { name: 'devtools on', st: { settings: { devTools: true } }, has: ['Công cụ nhà phát triển'] },
  { name: 'private tab: no new space', st: { tabs: [tab(1, { incognito: true })] }, lacks: ['Space mới'] },
  { name: 'nine spaces: no new space', st: { settings: { spaces: spaces(9) } }, lacks: ['Space mới'] },
  { name: 'eight spaces', st: { settings: { spaces: spaces(8) } }, has: ['Space mới'] },
  { name: 'split off', st: { split: { enabled: false } }, lacks: ['Xem song song', 'Thôi xem song song'] },
  { name: 'split shown', st: { split: { enabled: true, shown: true } }, has: ['Thôi xem song song'] },
  { name: 'reader', st: { tabs: [tab(1, { reader: true })] }, has: ['Thoát chế độ đọc'], lacks: ['Chế độ đọc'] },
  { name: 'side and mini', st: { side: { here: true }, media: { mini: true } },
    has: ['Đóng thanh bên ứng dụng', 'Đóng trình phát nổi'] },
]) {
  const l = labels(M.mainMenu(state(c.st)));
  (c.has || []).forEach((x) => assert.ok(l.includes(x), c.name + ': ' + x));
  (c.lacks || []).forEach((x) => assert.ok(!l.includes(x), c.name + ': ' + x));
}

// Page tools only on web pages.
for (const [raw, disabled] of [['https://a.vn/', false], ['http://a.vn/', false], ['talvo://settings', true],
  ['file:///C:/a.html', true], [undefined, true]]) {
  const menu = M.mainMenu(state({ page: { raw } }));
  for (const l of ['Chế độ đọc', 'Ẩn phần tử gây phiền', 'Tuỳ chỉnh trang này…']) {
    assert.strictEqual(!!find(menu, l).disabled, disabled, raw + ' ' + l);
  }
}
const segs = M.mainMenu(state({ settings: { tabLayout: 'vertical', theme: 'dark' } })).items.filter((i) => i.type === 'segment');
assert.deepStrictEqual(segs.map((s) => s.options.filter((o) => o.on).map((o) => o.act.value)), [['vertical'], ['dark']]);
assert.deepStrictEqual(M.mainMenu(state({ page: { zoom: 1.25 } })).items.filter((i) => i.type === 'zoom')[0].zoom, 1.25);
assert.deepStrictEqual(M.mainMenu(state({ page: null })).items.filter((i) => i.type === 'zoom')[0].zoom, 1);

// ---- The tab menu.
assert.deepStrictEqual(M.tabMenu(state(), 99), { items: [] });
const work = { id: 'work', name: 'Công việc', color: '#D47A4F' };
const full = state({
  tabs: [tab(1, { group: 5 }), tab(2), tab(3, { group: 6 }), tab(4, { space: 1, group: 7 })],
  groups: [{ id: 5, profile: 'default', name: 'Đọc', color: '#5291DE' }, { id: 6, profile: 'default', name: '', color: '#E3A008' },
           { id: 7, profile: 'default', name: 'Khác', color: '#5BAA6F' }],
  profiles: [{ id: 'default', name: 'Cá nhân', color: '#5291DE' }, work],
  settings: { spaces: spaces(2) },
});
assert.deepStrictEqual(labels(M.tabMenu(full, 2)), [
  'Tab mới', '-', 'Tải lại', 'Nhân bản', 'Xem song song với tab đang mở', 'Ghim tab', 'Tắt tiếng trang', 'Cho tab ngủ',
  'Chuyển sang cửa sổ mới', '-', '#Nhóm tab', 'Thêm vào nhóm mới', 'Đọc', 'Nhóm không tên', '-', '#Space',
  'Chuyển sang “Space 1”', 'Chuyển sang space mới', '-', '#Mở trong hồ sơ khác', 'Công việc', '-',
  'Đóng tab', 'Đóng các tab khác', 'Đóng các tab bên phải']);
const inGroup = M.tabMenu(full, 1);
assert.deepStrictEqual(find(inGroup, 'Xoá khỏi nhóm').act, { cmd: 'setTabGroup', id: 1, group: null });
assert.ok(!labels(inGroup).includes('Đọc'), 'not its own group');
assert.ok(!labels(inGroup).includes('Cho tab ngủ'), 'the active tab does not sleep');
assert.deepStrictEqual(find(inGroup, 'Xem song song với tab mới').act, { cmd: 'split', action: 'new' });
assert.deepStrictEqual(find(M.tabMenu(full, 2), 'Công việc').act, { cmd: 'moveTabToProfile', id: 2, profile: 'work' });
assert.deepStrictEqual(find(M.tabMenu(full, 2), 'Chuyển sang “Space 1”').act, { cmd: 'tabToSpace', id: 2, space: 1 });
assert.deepStrictEqual(find(M.tabMenu(full, 2), 'Chuyển sang space mới').act, { cmd: 'spaceNew', profile: 'default', tab: 2 });

for (const c of [
  { name: 'alone', st: { tabs: [tab(1)] }, id: 1, lacks: ['Chuyển sang cửa sổ mới'] },
  { name: 'vertical', st: { settings: { tabLayout: 'vertical' } }, id: 2, has: ['Đóng các tab bên dưới'],
    lacks: ['Đóng các tab bên phải'] },
  { name: 'in the pair', st: { split: { enabled: true, pair: [1, 2] } }, id: 2, has: ['Đổi chỗ hai trang', 'Thôi xem song song'] },
  { name: 'split off', st: { split: { enabled: false } }, id: 2, lacks: ['Xem song song với tab đang mở'] },
  { name: 'other profile', st: { tabs: [tab(1), tab(2, { profile: 'work' })] }, id: 2, lacks: ['Xem song song với tab đang mở'] },
  { name: 'private', st: { tabs: [tab(1), tab(2, { incognito: true })] }, id: 2,
    lacks: ['Ghim tab', '#Nhóm tab', '#Space', 'Xem song song với tab đang mở'] },
  { name: 'both private', st: { tabs: [tab(1, { incognito: true }), tab(2, { incognito: true, profile: 'x' })] }, id: 2,
    has: ['Xem song song với tab đang mở'] },
  { name: 'pinned muted sleeping', st: { tabs: [tab(1), tab(2, { pinned: true, muted: true, sleeping: true })] }, id: 2,
    has: ['Bỏ ghim', 'Bật tiếng trang'], lacks: ['Cho tab ngủ'] },
  { name: 'nine spaces', st: { settings: { spaces: spaces(9) } }, id: 2, lacks: ['Chuyển sang space mới'] },
]) {
  const l = labels(M.tabMenu(state(c.st), c.id));
  (c.has || []).forEach((x) => assert.ok(l.includes(x), c.name + ': ' + x));
  (c.lacks || []).forEach((x) => assert.ok(!l.includes(x), c.name + ': ' + x));
}

// ---- Section and space menus.
for (const c of [
  { key: 'default', st: {}, want: ['Tab mới trong “Cá nhân”', 'Space mới', '-', 'Quản lý hồ sơ'] },
  { key: 'default', st: { settings: { spaces: spaces(9) } }, want: ['Tab mới trong “Cá nhân”', 'Tab ẩn danh mới', '-', 'Quản lý hồ sơ'] },
  { key: 'incognito', st: {}, want: ['Tab ẩn danh mới'] },
  { key: 'default', st: { settings: { profileSpaces: false } }, want: ['Tab mới trong “Cá nhân”', 'Space mới', 'Thu gọn', '-', 'Quản lý hồ sơ'] },
  { key: 'default', st: { settings: { profileSpaces: false }, collapsedProfiles: ['default'] },
    want: ['Tab mới trong “Cá nhân”', 'Space mới', 'Mở rộng', '-', 'Quản lý hồ sơ'] },
]) {
  assert.deepStrictEqual(labels(M.sectionMenu(state(c.st), c.key)), c.want, JSON.stringify(c.st));
}

const sp = M.spaceMenu(state({ settings: { spaces: spaces(3) }, spaceShown: { default: 2 },
                               tabs: [tab(1), tab(2, { space: 2 }), tab(3, { space: 2 })] }), 'default');
assert.deepStrictEqual(labels(sp), ['Chung', 'Space 1', 'Space 2', '-', 'Space mới', 'Đổi tên, màu “Space 2”…']);
assert.deepStrictEqual(sp.items.slice(0, 3).map((i) => i.hint), ['1 tab · Alt+1', 'Alt+2', '2 tab · Alt+3']);
assert.deepStrictEqual(sp.items.slice(0, 3).map((i) => !!i.checked), [false, false, true]);
assert.deepStrictEqual(sp.items[5].act, { cmd: 'spaceEdit', profile: 'default', id: 2 });
assert.ok(!labels(M.spaceMenu(state({ settings: { spaces: spaces(9) } }), 'default')).includes('Space mới'));

// ---- Panel data.
const pd = M.profilesData(state({
  tabs: [tab(1, { title: '(3) Hộp thư' }), tab(2, { audible: true }), tab(3, { incognito: true }), tab(4, { profile: 'work' })],
  profiles: [{ id: 'default', name: 'Cá nhân', color: '#5291DE' }, work],
}), 'switch');
assert.deepStrictEqual(pd, { mode: 'switch', incognito: false, incognitoCount: 1, profiles: [
  { id: 'default', name: 'Cá nhân', color: '#5291DE', count: 2, sound: true, unread: 3, current: true },
  { id: 'work', name: 'Công việc', color: '#D47A4F', count: 1, sound: false, unread: 0, current: false }] });

const sd = M.spaceData(state({ settings: { spaces: spaces(2) }, tabs: [tab(1), tab(2, { space: 1 })] }), 'default', 1, true);
assert.strictEqual(sd.own, false);
assert.strictEqual(sd.ownName, 'Chung');
assert.strictEqual(sd.count, 1);
assert.strictEqual(sd.fresh, true);
assert.strictEqual(sd.colors.length, 8);
assert.deepStrictEqual(M.spaceData(state(), 'default', 4), { space: null });
assert.deepStrictEqual(M.groupData(state(), 4), { group: null });

for (const [page, key] of [
  [{ raw: 'https://WWW.Example.COM/a' }, 'example.com'], [{ url: 'http://a.vn/' }, 'a.vn'], [{ raw: 'talvo://settings' }, ''],
  [{ raw: 'file:///x' }, ''], [null, ''], [{ raw: 'https://www2.a.vn/' }, 'www2.a.vn'],
]) {
  assert.strictEqual(M.boostKey(page), key, JSON.stringify(page));
}
const bd = M.boostData(state({ settings: { boosts: { 's1.vn': { font: 'serif' } } } }));
assert.deepStrictEqual(bd, { host: 's1.vn', boost: { font: 'serif' }, saved: true });

const held = { host: 'a.vn', used: 10 };
for (const [live, want] of [[null, held], [{ host: 'b.vn' }, held], [{ host: 'a.vn', used: 20 }, { host: 'a.vn', used: 20 }]]) {
  assert.deepStrictEqual(M.limitData(state({ limit: live }), held), { limit: want });
}
assert.deepStrictEqual(M.limitData(state({ limit: { host: 'b.vn' } }), null), { limit: { host: 'b.vn' } });
assert.deepStrictEqual(M.hungData(state({ tabs: [tab(1, { unresponsive: true, title: '' })] }), false),
                       { id: 1, title: 's1.vn', state: 'hung', byTalvo: false });

console.log('ok');
