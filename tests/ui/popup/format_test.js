// The popup layer's formatters, action attribute and picture rule in a JavaScript engine.
// Run: node format_test.js path/to/format.js
'use strict';

const assert = require('assert');
const F = require(require('path').resolve(process.argv[2]));

// Sizes: B and KB whole, MB and GB with at most one decimal, grouped the Vietnamese way.
for (const [bytes, text] of [
  [undefined, '0 B'], [null, '0 B'], [NaN, '0 B'], [-5, '0 B'], [0, '0 B'], [Infinity, '0 B'],
  [512, '512 B'], [1023, '1.023 B'], [1024, '1 KB'], [1536, '2 KB'], [4096, '4 KB'],
  [1048576, '1 MB'], [1572864, '1,5 MB'], [1604321, '1,5 MB'], [1073741824, '1 GB'],
  [5 * 1099511627776, '5.120 GB'],
]) {
  assert.strictEqual(F.size(bytes), text, String(bytes));
}

for (const [seconds, text] of [
  [NaN, ''], [Infinity, ''], [0, ''], [-3, ''], [undefined, ''],
  [0.2, 'còn 1 giây'], [5, 'còn 5 giây'], [59.4, 'còn 59 giây'], [60, 'còn 1 phút'], [150, 'còn 3 phút'],
  [3599, 'còn 60 phút'], [3600, 'còn 1 giờ 0 phút'], [5430, 'còn 1 giờ 31 phút'],
]) {
  assert.strictEqual(F.timeLeft(seconds), text, String(seconds));
}

// Minutes rounded up; hours from 60 minutes on, the minutes only when not 0.
for (const [seconds, text] of [
  [0, '0 phút'], [undefined, '0 phút'], [-60, '0 phút'], [1, '1 phút'], [60, '1 phút'], [61, '2 phút'],
  [3540, '59 phút'], [3600, '1 giờ'], [3601, '1 giờ 1 phút'], [5400, '1 giờ 30 phút'], [7200, '2 giờ'],
]) {
  assert.strictEqual(F.minutes(seconds), text, String(seconds));
}

for (const [part, whole, pct] of [
  [3600, 5400, 67], [1, 0, 0], [5, -1, 0], [10, 5, 100], [-1, 5, 0], [NaN, 5, 0], [5, NaN, 0], [1536, 4096, 38],
]) {
  assert.strictEqual(F.percent(part, whole), pct, part + '/' + whole);
}

// Update notes: bullets and blank lines go.
assert.deepStrictEqual(F.noteLines('- Một\n  • Hai \r\n\n* Ba\nBốn -\n   \n-'), ['Một', 'Hai', 'Ba', 'Bốn -']);
assert.deepStrictEqual(F.noteLines(undefined), []);

for (const [url, text] of [
  ['https://www.ads.example/', 'ads.example'],
  ['https://ads.example/p?x=1', 'ads.example/p?x=1'],
  ['https://ads.example/' + 'a'.repeat(40), 'ads.example/' + 'a'.repeat(31) + '…'],
  ['not a url', 'not a url'],
]) {
  assert.strictEqual(F.shortUrl(url), text, url);
}

for (const [s, text] of [[0, ''], [undefined, ''], [59, '0:59'], [754, '12:34'], [3725, '1:02:05']]) {
  assert.strictEqual(F.duration(s), text, String(s));
}
assert.strictEqual(F.date(0), '—');
assert.strictEqual(F.date(1767603600), '05/01/2026');

// Pictures: the program's own paths and data pictures; nothing else reaches an attribute.
for (const [src, ok] of [
  ['/thumb/12', true], ['/favicon/3?v=1', true], ['/site-icon/example.com', true], ['/linkimg/9', true],
  ['/ext-icon/abc/16', true], ['/ui/brand/logo.svg', true], ['data:image/png;base64,iVBOR', true],
  ['https://tracker.example/p.gif', false], ['//tracker.example/p.gif', false], ['/other/x', false],
  ['javascript:alert(1)', false], ['data:text/html,<b>', false], ['/thumb/1" onerror="x', false],
  ['/thumb/1 2', false], [42, false], ['', false],
]) {
  assert.strictEqual(F.picture(src), ok ? src : '', String(src));
}

// The action attribute escapes its JSON and reads back only commands.
const attr = F.act({ cmd: 'openUrl', url: 'https://a.example/?q="x"&y=<z>' }, true);
assert.ok(!/[<>]/.test(attr.slice('data-act="'.length, -1)) && !attr.slice('data-act="'.length, -1).includes('"'), attr);
assert.strictEqual(F.act({ cmd: 'x' }, false, 'data-down').slice(0, 11), 'data-down="');
const text = attr.slice('data-act="'.length, -1).replace(/&quot;/g, '"').replace(/&amp;/g, '&').replace(/&lt;/g, '<')
  .replace(/&gt;/g, '>').replace(/&#39;/g, "'");
assert.deepStrictEqual(F.readAct(text), { a: { cmd: 'openUrl', url: 'https://a.example/?q="x"&y=<z>' }, k: true });
const warn = console.warn;
console.warn = () => {};
for (const bad of ['{', 'null', '{"a":1}', '{"a":{"url":"x"}}', '[]']) assert.strictEqual(F.readAct(bad), null, bad);
console.warn = warn;

// Limits count characters: an emoji is one.
assert.strictEqual(F.clip('😀'.repeat(41), 40), '😀'.repeat(40));
assert.strictEqual(F.clip('ab', 40), 'ab');
assert.strictEqual(F.firstChar('  ừ nhé'), 'Ừ');
assert.strictEqual(F.firstChar('   '), '?');

console.log('ok');
