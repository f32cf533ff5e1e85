// The new-tab page's pure logic in a JavaScript engine. Run: node newtab_logic_test.js path/to/newtab_logic.js
'use strict';

const assert = require('assert');
const L = require(require('path').resolve(process.argv[2]));

for (const [hour, want] of [[0, 'Chào buổi sáng'], [10, 'Chào buổi sáng'], [11, 'Chào buổi trưa'], [13, 'Chào buổi trưa'],
                            [14, 'Chào buổi chiều'], [17, 'Chào buổi chiều'], [18, 'Chào buổi tối'], [23, 'Chào buổi tối']]) {
  assert.strictEqual(L.greeting(hour), want, String(hour));
}

// Short names: the part before the first spaced separator, when it is short and not empty.
for (const [title, want] of [
  ['VnExpress - Báo tiếng Việt nhiều người xem nhất', 'VnExpress'],
  ['Hộp thư | Thư điện tử', 'Hộp thư'],
  ['Tin – Thời sự — Hôm nay', 'Tin'],
  ['Zing · Nhạc', 'Zing'],
  ['Trang : Chủ', 'Trang'],
  ['A-B-C', 'example.com'],
  ['YouTube', 'example.com'],
  [' - Không tên', 'example.com'],
  ['Một tiêu đề dài hơn hai mươi tám ký tự - Trang', 'example.com'],
  ['Đúng hai mươi tám ký tự nhé! - X', 'Đúng hai mươi tám ký tự nhé!'],
  ['', 'example.com'],
  [null, 'example.com'],
]) {
  assert.strictEqual(L.shortName(title, 'example.com'), want, String(title));
}

// Backgrounds, their text colour and the dimming.
for (const [bg, dim, kind, lightText, opacity] of [
  ['wp:moon-night', 50, 'wallpaper', true, 0.5],
  ['wp:misty-mountains', 20, 'wallpaper', false, 0.2],
  ['wp:misty-mountains', 35, 'wallpaper', true, 0.35],
  ['color:#f4ecdc', 20, 'color', false, 0],
  ['color:#E7EEF3', 60, 'color', true, 0],
  ['color:#1F2933', 0, 'color', true, 0],
  ['custom:17', 40, 'custom', true, 0.4],
  ['custom:+17', 40, 'custom', true, 0.4],
  ['default', 50, 'none', false, 0],
  ['color:red;x', 50, 'none', false, 0],
  ['wp:../x', 50, 'none', false, 0],
  [undefined, 50, 'none', false, 0],
]) {
  const look = L.look({ newtabBg: bg, newtabDim: dim });
  assert.deepStrictEqual([look.bg.kind, look.lightText, look.dim], [kind, lightText, opacity], String(bg) + ' ' + dim);
}
assert.strictEqual(L.background('custom:17').url, '/newtab-bg?v=17');
assert.strictEqual(L.background('wp:sunset-sea').url, '/ui/pages/wallpapers/sunset-sea.svg');
assert.strictEqual(L.dimOf({}), 25);
assert.strictEqual(L.isLight('wp:rice-terraces'), true);
assert.strictEqual(L.isLight('wp:talvo-pond'), false);

// Ages, rounded at each step.
const now = 1767603600000;
const min = 60000;
for (const [ago, want] of [[0, '1 phút trước'], [20 * 1000, '1 phút trước'], [59 * min, '59 phút trước'],
                           [60 * min, '1 giờ trước'], [90 * min, '2 giờ trước'], [23 * 60 * min, '23 giờ trước'],
                           [30 * 60 * min, 'hôm qua'], [36 * 60 * min, '2 ngày trước'], [-5 * min, '1 phút trước']]) {
  assert.strictEqual(L.age(now - ago, now), want, String(ago));
}

// News sources: a source switched on goes to the end.
assert.deepStrictEqual(L.toggledSources(['a', 'b'], 'c', true), ['a', 'b', 'c']);
assert.deepStrictEqual(L.toggledSources(['a', 'b', 'c'], 'a', false), ['b', 'c']);
assert.strictEqual(L.sourceLine([{ id: 'a', name: 'A' }, { id: 'b', name: 'B' }, { id: 'c', name: 'C' }], ['c', 'a']), 'từ A, C');
assert.strictEqual(L.sourceLine([{ id: 'a', name: 'A' }], []), '');

// News pictures come only from the open web; the upload limit is 12 MiB.
for (const [image, want] of [['https://x.vn/a.jpg', 'https://x.vn/a.jpg'], ['http://x.vn/a.jpg', 'http://x.vn/a.jpg'],
                             ['javascript:alert(1)', ''], ['/ui/icons.js', ''], ['data:image/png;base64,AA', ''], [null, '']]) {
  assert.strictEqual(L.pictureUrl(image), want, String(image));
}
assert.strictEqual(L.uploadTooLarge(12582912), false);
assert.strictEqual(L.uploadTooLarge(12582913), true);
console.log('ok');
