// The downloads page's pure logic in a JavaScript engine. Run: node downloads_logic_test.js path/to/downloads_logic.js
'use strict';

const assert = require('assert');
const L = require(require('path').resolve(process.argv[2]));

const KB = 1024;
const MB = 1024 * KB;

// Sizes by 1024 in the Vietnamese format, one decimal from MB up.
for (const [bytes, want] of [[0, '0 B'], [-5, '0 B'], ['x', '0 B'], [1, '1 B'], [1023, '1.023 B'], [1024, '1 KB'],
                             [512 * KB, '512 KB'], [1.5 * MB, '1,5 MB'], [MB, '1,0 MB'], [3 * 1024 * MB, '3,0 GB'],
                             [2 * 1024 * 1024 * MB, '2,0 TB'], [5000 * 1024 * 1024 * MB, '5.000,0 TB']]) {
  assert.strictEqual(L.size(bytes), want, String(bytes));
}

// Time left: seconds (at least 1), minutes with seconds under ten minutes, then hours.
for (const [seconds, want] of [[0.2, 'còn 1 giây'], [2, 'còn 2 giây'], [59.4, 'còn 59 giây'], [60, 'còn 1 phút'],
                               [125, 'còn 2 phút 5 giây'], [599, 'còn 9 phút 59 giây'], [659, 'còn 10 phút'],
                               [3599, 'còn 59 phút'], [3600, 'còn 1 giờ 0 phút'], [5430, 'còn 1 giờ 31 phút']]) {
  assert.strictEqual(L.timeLeft(seconds), want, String(seconds));
}

// Statuses by state.
const base = { id: 1, url: 'https://www.files.example/a/report.pdf', file: 'report.pdf', started: 0, ended: 0 };
const at = (fields) => Object.assign({}, base, fields);
const ended = new Date(2026, 0, 5, 9, 7).getTime();
for (const [record, want] of [
  [at({ state: 'progress', received: MB, total: 2 * MB, speed: 512 * KB }), '1,0 MB / 2,0 MB · 50% · 512 KB/giây · còn 2 giây'],
  [at({ state: 'progress', received: 2 * MB, total: 2 * MB, speed: 9 }), '2,0 MB · đang hoàn tất…'],
  [at({ state: 'progress', received: 3 * MB, total: 0, speed: 0 }), '3,0 MB · đang tải…'],
  [at({ state: 'progress', received: 0, total: 0, speed: 0 }), '0 B · đang bắt đầu…'],
  [at({ state: 'progress', received: 10, total: 3, speed: 0 }), '3 B · đang hoàn tất…'],
  [at({ state: 'progress', received: 1, total: 3, speed: 0 }), '1 B / 3 B · 33% · đang tải…'],
  [at({ state: 'paused', received: MB, total: 4 * MB }), 'Đã tạm dừng · 1,0 MB / 4,0 MB'],
  [at({ state: 'paused', received: MB, total: 0 }), 'Đã tạm dừng · 1,0 MB'],
  [at({ state: 'done', received: 5, total: 0, ended: ended }), '5 B · 09:07'],
  [at({ state: 'done', received: 5, total: 2 * KB, ended: 0, started: ended }), '2 KB · 09:07'],
  [at({ state: 'done', missing: true, total: 5 }), 'Tệp đã bị xoá hoặc chuyển đi nơi khác'],
  [at({ state: 'cancelled' }), 'Đã huỷ'],
  [at({ state: 'failed', error: 'Lỗi mạng' }), 'Lỗi mạng'],
  [at({ state: 'failed', error: '' }), 'Không tải được'],
]) {
  assert.strictEqual(L.status(record), want, JSON.stringify(record));
}

// Buttons by state; a record saved from a data: address cannot be fetched again.
const actions = (record) => L.buttons(record).map((b) => b.action).join(',');
assert.strictEqual(actions(at({ state: 'progress' })), 'pause,cancel');
assert.strictEqual(actions(at({ state: 'paused' })), 'resume,cancel');
assert.strictEqual(actions(at({ state: 'done' })), 'show,copy,remove');
assert.strictEqual(L.buttons(at({ state: 'done' }))[2].label, 'Xoá khỏi danh sách (tệp vẫn còn)');
assert.strictEqual(actions(at({ state: 'done', missing: true })), 'retry,copy,remove');
assert.strictEqual(L.buttons(at({ state: 'failed' }))[2].label, 'Xoá khỏi danh sách');
assert.strictEqual(actions(at({ state: 'failed', url: 'data:image/png;base64' })), 'copy,remove');

// Summary: active ones with the speed of the running ones, else the count and the done bytes.
const list = [at({ id: 1, state: 'progress', speed: MB }), at({ id: 2, state: 'paused', speed: 5 * MB }),
  at({ id: 3, state: 'done', total: 0, received: MB }), at({ id: 4, state: 'failed' })];
assert.strictEqual(L.summary([]), '');
assert.strictEqual(L.summary(list), 'Đang tải 2 tệp · 1,0 MB/giây');
assert.strictEqual(L.summary([at({ state: 'paused' })]), 'Đang tải 1 tệp');
assert.strictEqual(L.summary(list.slice(2)), '2 lượt tải · 1,0 MB');
assert.strictEqual(L.summary([at({ state: 'cancelled' })]), '1 lượt tải');
assert.deepStrictEqual(L.counts(list), { active: 2, finished: 2 });

// Filters and the search over the file and the address, trimmed and in any case.
const ids = (filter, q) => L.visible(list.concat([at({ id: 5, file: 'Ảnh Biển.JPG', state: 'cancelled' })]), filter, q)
  .map((d) => d.id).join(',');
for (const [filter, q, want] of [['all', '', '1,2,3,4,5'], ['active', '', '1,2'], ['done', '', '3'],
                                 ['failed', '', '4,5'], ['all', '  ảnh biển ', '5'], ['all', 'FILES.EXAMPLE', '1,2,3,4,5'],
                                 ['done', 'nothing', '']]) {
  assert.strictEqual(ids(filter, q), want, filter + ' ' + q);
}

// The extension badge and the host.
for (const [file, want] of [['a.zip', 'ZIP'], ['movie.webm', 'WEBM'], ['x.tar.gz', 'GZ'], ['noext', 'TỆP'],
                            ['a.toolong', 'TỆP'], ['', 'TỆP'], ['bad.ex e', 'TỆP']]) {
  assert.strictEqual(L.extension(file), want, file);
}
assert.strictEqual(L.host('https://www.files.example/a'), 'files.example');
assert.strictEqual(L.host('data:image/png;base64'), 'data:image/png;base64');

// Rows update in place only while the records keep their order and shape.
const running = at({ state: 'progress', received: 1, total: 10 });
assert.ok(L.sameShapes([running], [Object.assign({}, running, { received: 5, speed: 3 })]));
assert.ok(!L.sameShapes([running], [Object.assign({}, running, { state: 'done' })]));
assert.ok(!L.sameShapes([running], [Object.assign({}, running, { total: 0 })]));
assert.ok(!L.sameShapes([running, at({ id: 2 })], [at({ id: 2 }), running]));

// Day headings.
const now = new Date(2026, 0, 5, 12, 0).getTime();
const day = 24 * 3600 * 1000;
const g = L.groups([at({ id: 1, started: now - 1000 }), at({ id: 2, started: now - 2000 }),
  at({ id: 3, started: now - day }), at({ id: 4, started: now - 3 * day })], now);
assert.deepStrictEqual(g.map((x) => [x.label, x.items.length]),
  [['Hôm nay', 2], ['Hôm qua', 1], ['Thứ Sáu, 2 tháng 1, 2026', 1]]);
