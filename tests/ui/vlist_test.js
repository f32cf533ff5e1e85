// The virtual list's choice of rows, in a JavaScript engine. Run: node vlist_test.js path/to/vlist.js
'use strict';

const assert = require('assert');
const path = require('path');

const { range } = require(path.resolve(process.argv[2]));

// Ten rows of 40 px, then one of 100 px: offsets[i] is where row i starts, offsets[11] the end.
const offsets = [];
for (let i = 0, y = 0; i <= 11; i++) {
  offsets.push(y);
  y += i < 10 ? 40 : 100;
}

const cases = [
  // [top, bottom, margin, first, end]
  [0, 100, 0, 0, 3],        // rows 0..2 cover 0-120
  [39, 41, 0, 0, 2],        // a view across one boundary holds both rows
  [40, 80, 0, 1, 3],        // a row ending at the top is out; one starting at the bottom is kept
  [120, 200, 40, 2, 7],     // the margin reaches a row further each way
  [390, 600, 0, 9, 11],     // the tall last row
  [2000, 2600, 100, 11, 11], // scrolled past the end: none
  [-500, -100, 0, 0, 1],    // above the list: its first row
];
for (const [top, bottom, margin, first, end] of cases) {
  assert.deepStrictEqual(range(offsets, 11, top, bottom, margin), { first, end }, `${top}..${bottom} +${margin}`);
}
assert.deepStrictEqual(range([0], 0, 0, 800, 600), { first: 0, end: 0 }, 'an empty list shows nothing');
console.log('vlist: ok');
