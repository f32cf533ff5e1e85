// The player card's clock and number helpers in a JavaScript engine.
// Run: node nowplaying_test.js path/to/nowplaying.js
'use strict';

const assert = require('assert');
const NP = require(require('path').resolve(process.argv[2]));

for (const [seconds, want] of [
  [187, '3:07'], [187.9, '3:07'], [3765, '1:02:45'], [0, '0:00'], [59.99, '0:59'], [3600, '1:00:00'],
  [-1, ''], [NaN, ''], [Infinity, ''], [undefined, ''], ['12', ''],
]) {
  assert.strictEqual(NP.fmt(seconds), want, String(seconds));
}

const now = 1767603600000;
Date.now = () => now;
for (const [args, want, name] of [
  [[10, now - 4000, 2, 200, true], 18, 'moves on at the rate'],
  [[10, now - 4000, 0, 200, true], 14, 'rate 0 counts as 1'],
  [[10, now - 4000, undefined, 200, true], 14, 'a missing rate counts as 1'],
  [[10, now - 4000, 1, 200, false], 10, 'paused stands still'],
  [[190, now - 20000, 1, 200, true], 200, 'capped at the duration'],
  [[30, now - 20000, 1, 0, true], 50, 'a live stream has no cap'],
  [[10, now + 5000, 1, 200, true], 10, 'a report from the future moves nothing'],
  [[NaN, now, 1, 200, true], 0, 'no position is 0'],
]) {
  assert.strictEqual(NP.posAt(...args), want, name);
}

const bar = (dur, left, width) => ({
  dataset: { dur: String(dur), id: '281474976710657' },
  getBoundingClientRect: () => ({ left, width }),
});
for (const [b, x, want, name] of [
  [bar(200, 100, 200), 100, { id: 281474976710657, value: 0 }, 'the left end'],
  [bar(187.26, 100, 200), 300, { id: 281474976710657, value: 187.3 }, 'the right end, one decimal'],
  [bar(200, 100, 200), 0, { id: 281474976710657, value: 0 }, 'left of the bar'],
  [bar(200, 100, 200), 999, { id: 281474976710657, value: 200 }, 'right of the bar'],
  [bar(61, 0, 3), 1, { id: 281474976710657, value: 20.3 }, 'a third'],
  [bar(0, 0, 100), 50, null, 'no duration'],
  [bar(200, 0, 0), 50, null, 'no width'],
]) {
  assert.deepStrictEqual(NP.seekAt(b, { clientX: x }), want, name);
}

assert.strictEqual(NP.esc(`<a href="x">'&'</a>`), '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
