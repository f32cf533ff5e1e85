// The shared icon set in a JavaScript engine. Run: node icons_test.js path/to/icons.js
'use strict';

const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

const window = {};
vm.runInNewContext(fs.readFileSync(process.argv[2], 'utf8'), { window });
const icons = window.TalvoIcons;

const NAMES = ('back forward reload stop home plus close lock unlock warning danger info shield shieldCheck ' +
  'shieldOff star menu incognito volume mute play pause next prev pip download history bookmark gear layoutH ' +
  'layoutV split swap layoutU chevronDown chevronRight chevronLeft pin moon tag user users search globe minimize ' +
  'maximize restore winClose check zoomIn zoomOut find print trash external sidebar copy cookie palette file sync ' +
  'clock arrowUp bolt layers exit duplicate sun monitor grid puzzle folder reader eraser popup key edit music ' +
  'click cpu activity stopCircle smallWindow eye keyboard').split(' ');

assert.deepStrictEqual(Object.keys(icons).sort(), ['FILLED', 'has', 'icon', 'iconFilled']);
assert.strictEqual(NAMES.length, 85);
const drawings = new Set();
for (const name of NAMES) {
  assert.ok(icons.has(name), name);
  const svg = icons.icon(name);
  const body = svg.replace(/^<svg[^>]*>/, '');
  assert.ok(body.length > '</svg>'.length, name + ' has a drawing');
  assert.ok(!/fill="(?!none)/.test(body) && !/#[0-9a-f]{3,6}|rgb/i.test(body), name + ' is drawn in the current colour only');
  drawings.add(body);
}
assert.strictEqual(drawings.size, NAMES.length - 1, 'one drawing a name (stop and winClose are one cross)');

// The markup of an icon.
const svg = icons.icon('search', 'big');
assert.match(svg, /^<svg class="i big" viewBox="0 0 16 16" [^>]*fill="none"/);
for (const attribute of ['stroke="currentColor"', 'stroke-width="1.5"', 'stroke-linecap="round"',
                         'stroke-linejoin="round"', 'aria-hidden="true"']) {
  assert.ok(svg.includes(attribute), attribute);
}
assert.match(icons.icon('check'), /^<svg class="i" /);
assert.ok(!icons.icon('check', '"><script>').includes('<script>'), 'the extra class cannot close the tag');

// A name the set does not have: the globe, and has() says so.
for (const unknown of ['nope', '', 'toString', '__proto__', undefined]) {
  assert.strictEqual(icons.has(unknown), false, String(unknown));
  assert.strictEqual(icons.icon(unknown), icons.icon('globe'), String(unknown));
}

// The solid form keeps the outline and fills it.
const star = icons.iconFilled('star');
assert.ok(star.includes('fill="currentColor"') && star.includes('stroke="currentColor"'));
assert.strictEqual(star.replace('fill="currentColor"', 'fill="none"'), icons.icon('star'));
assert.deepStrictEqual([...icons.FILLED].sort(), ['play', 'star']);

console.log('icons: ok');
