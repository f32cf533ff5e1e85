// The settings page's pure logic in a JavaScript engine. Run: node settings_logic_test.js path/to/settings_logic.js
'use strict';

const assert = require('assert');
const L = require(require('path').resolve(process.argv[2]));

// The fragment names a section, or the page opens on the first one.
for (const [fragment, want] of [['#privacy', 'privacy'], ['import', 'import'], ['#nothing', 'general'], ['', 'general'],
                                [null, 'general'], ['#Privacy', 'general'], ['#about', 'about']]) {
  assert.strictEqual(L.sectionOf(fragment), want, String(fragment));
}
assert.deepStrictEqual(L.SECTIONS.map((s) => s.id), ['general', 'downloads', 'appearance', 'privacy', 'filters', 'profiles',
  'extensions', 'sidebar', 'limits', 'import', 'media', 'performance', 'about']);

// Durations: whole minutes rounded up from seconds, hours from 60 minutes on.
for (const [seconds, want] of [[0, '0 phút'], [1, '1 phút'], [60, '1 phút'], [61, '2 phút'], [3599, '1 giờ'],
                               [3600, '1 giờ'], [3601, '1 giờ 1 phút'], [5400, '1 giờ 30 phút'], [7200, '2 giờ'],
                               [-5, '0 phút'], ['x', '0 phút']]) {
  assert.strictEqual(L.duration(seconds), want, String(seconds));
}

// A row's own minutes join the standard ones, in order and once.
assert.deepStrictEqual(L.minuteChoices(25), [5, 10, 15, 20, 25, 30, 45, 60, 90, 120, 180, 240, 360]);
assert.deepStrictEqual(L.minuteChoices(30), [5, 10, 15, 20, 30, 45, 60, 90, 120, 180, 240, 360]);
assert.deepStrictEqual(L.minuteChoices(500).slice(-2), [360, 500]);
assert.deepStrictEqual(L.minuteChoices(undefined).length, 12);

// Boost chips.
for (const [boost, label, tip] of [
  [{ on: true, font: 'serif', look: 'warm', css: 'a{}' }, 'x.vn', 'chữ có chân, màu ấm, CSS riêng'],
  [{ on: false, font: '', look: 'gray', css: '   ' }, 'x.vn · đang tắt', 'màu xám'],
  [{ on: true, font: 'mono' }, 'x.vn', 'chữ đơn cách'],
  [{}, 'x.vn', ''],
]) {
  assert.strictEqual(L.boostLabel('x.vn', boost), label);
  assert.strictEqual(L.boostTooltip(boost), tip);
}

// Filter rows and status.
assert.strictEqual(L.filterLine({ kind: 'regional', cached: true, url: 'https://example.com/' + 'a'.repeat(80) }),
                   'Việt Nam · Đã tải · example.com/' + 'a'.repeat(48));
assert.strictEqual(L.filterLine({ kind: 'other', cached: false, url: 'http://x.y/list.txt' }), 'other · Chưa tải · x.y/list.txt');
assert.strictEqual(L.filterStatus({ status: 'Đã cập nhật', rules: 123456 }), 'Đã cập nhật · 123.456 quy tắc');
assert.strictEqual(L.filterStatus({ status: 'Đang tải', rules: 0 }), 'Đang tải');
assert.deepStrictEqual(L.toggledIds(['a', 'b', 'c'], 'b', false), ['a', 'c']);
assert.deepStrictEqual(L.toggledIds(['a'], 'c', true), ['a', 'c']);
assert.deepStrictEqual(L.toggledIds(null, 'c', true), ['c']);

// Import and sync lines.
assert.strictEqual(L.importLabel({ name: 'Default', hasBookmarks: true, hasHistory: true }), 'Default — dấu trang, lịch sử');
assert.strictEqual(L.importLabel({ name: 'Work', hasHistory: true }), 'Work — lịch sử');
assert.strictEqual(L.syncLine(null), 'Chưa chọn nguồn (bấm “Quét” và tick “Tự động đồng bộ”).');
assert.strictEqual(L.syncLine({ browser: 'Chrome', profilePath: '/home/u/.config/x/Default' }), 'Nguồn: Chrome — /home/u/.config/x/Default');

// Preload notes.
assert.match(L.preloadNote('off'), /^Đang tắt:/);
assert.match(L.preloadNote('standard'), /^Tiêu chuẩn:/);
assert.match(L.preloadNote('full', true), /có hỗ trợ dựng sẵn\.$/);
assert.match(L.preloadNote('full', false), /chưa hỗ trợ dựng sẵn trang/);

// Side-panel widths, with the standard three when the list is missing.
assert.deepStrictEqual(L.widthChoices(undefined).map((c) => c[0]), ['Hẹp (380px)', 'Vừa (460px)', 'Rộng (560px)']);
assert.deepStrictEqual(L.widthChoices([300, 400]), [['Hẹp (300px)', '300'], ['Vừa (400px)', '400']]);

// The version line names the engine the page runs in.
assert.strictEqual(L.versionLine('1.2.3', null, false), 'Phiên bản 1.2.3 · WebView2 —');
assert.strictEqual(L.versionLine('1.2.3', '120.0', true), 'Phiên bản 1.2.3 · Chromium 120.0');

// Time-limit rows.
assert.strictEqual(L.usedLine({ used: 0, allowed: 1800 }), 'Hôm nay chưa dùng / 30 phút');
assert.strictEqual(L.usedLine({ used: 61, allowed: 5400 }), 'Hôm nay 2 phút / 1 giờ 30 phút');
assert.strictEqual(L.limitStatus({ state: 'over' }), 'Đã hết');
assert.strictEqual(L.limitStatus({ state: 'warning', used: 1500, allowed: 1800 }), 'Sắp hết — còn 5 phút');
assert.strictEqual(L.limitStatus({ state: 'skipped' }), 'Hôm nay không tính');
assert.strictEqual(L.limitStatus({ state: 'within' }), '');

// Every text of the page is NFC.
for (const text of JSON.stringify([L.SECTIONS, L.ROWS, L.HINTS]).match(/"[^"]*"/g)) {
  assert.strictEqual(text, text.normalize('NFC'), text);
}
console.log('ok');
