// Prints the table of bench/adblock/run.sh from the results in the given folder.
import fs from 'node:fs';
import path from 'node:path';

const dir = process.argv[2];
const names = ['talvo', 'ghostery', 'ubo'];
// Each engine by its best round (the lowest sum of its two medians).
const rounds = (n) => fs.readdirSync(dir).filter((f) => f.startsWith(`result-${n}-`) && f.endsWith('.json'))
  .map((f) => JSON.parse(fs.readFileSync(path.join(dir, f), 'utf8')));
const best = (list) => list.reduce((a, b) =>
  (b.labelled.median_ns + b.generated.median_ns < a.labelled.median_ns + a.generated.median_ns ? b : a));
const roundCount = rounds('talvo').length;
const results = Object.fromEntries(names.map((n) => [n, best(rounds(n))]));
const verdicts = Object.fromEntries(names.map((n) => [n, fs.readFileSync(path.join(dir, `verdicts-${n}.txt`), 'utf8')]));
const sets = fs.readFileSync(path.join(dir, 'requests.tsv'), 'utf8').split('\n').filter(Boolean).map((l) => l.split('\t')[3]);

const us = (ns) => (ns / 1000).toFixed(2) + ' µs';
const mb = (bytes) => (bytes / (1024 * 1024)).toFixed(2) + ' MB';
const row = (cells) => '| ' + cells.join(' | ') + ' |';

console.log(`Lists: EasyList + EasyPrivacy; requests: ${sets.filter((s) => s === 'L').length} labelled, ${sets.filter((s) => s === 'G').length} generated.`);
console.log('Time per request includes parsing the addresses; each request timed on its own, 3 passes after one warm-up pass.');
console.log(`The engines ran in turns, ${roundCount} rounds; each row is that engine's best round.\n`);
console.log(row(['engine', 'median (labelled)', 'p99 (labelled)', 'median (generated)', 'p99 (generated)',
  'build from text', 'load saved file', 'saved size', 'memory after build (growth; process)', 'blocked']));
console.log(row(Array(10).fill('---')));
for (const n of names) {
  const r = results[n];
  console.log(row([r.engine, us(r.labelled.median_ns), us(r.labelled.p99_ns), us(r.generated.median_ns), us(r.generated.p99_ns),
    r.build_ms.toFixed(1) + ' ms', r.load_ms.toFixed(2) + ' ms', mb(r.size_bytes),
    `${r.rss_delta_mb.toFixed(1)} MB; ${r.rss_mb.toFixed(1)} MB`, `${r.blocked} / ${r.requests}`]));
}

const t = results.talvo;
const faster = (set) => Math.min(results.ghostery[set].median_ns, results.ubo[set].median_ns);
const checks = [
  ['median ≤ 1/3 of the faster peer (labelled)', t.labelled.median_ns * 3 <= faster('labelled'), `${(faster('labelled') / t.labelled.median_ns).toFixed(1)}× faster`],
  ['median ≤ 1/3 of the faster peer (generated)', t.generated.median_ns * 3 <= faster('generated'), `${(faster('generated') / t.generated.median_ns).toFixed(1)}× faster`],
  ['p99 < 5 µs (labelled)', t.labelled.p99_ns < 5000, us(t.labelled.p99_ns)],
  ['p99 < 5 µs (generated)', t.generated.p99_ns < 5000, us(t.generated.p99_ns)],
  ['build < 150 ms', t.build_ms < 150, t.build_ms.toFixed(1) + ' ms'],
  ['load < 5 ms', t.load_ms < 5, t.load_ms.toFixed(2) + ' ms'],
  ['saved size < 2.5 MB', t.size_bytes < 2.5 * 1024 * 1024, mb(t.size_bytes)],
  ['memory < 10 MB (growth after build)', t.rss_delta_mb < 10, t.rss_delta_mb.toFixed(1) + ' MB'],
];
console.log('\nTargets for talvo:');
for (const [what, ok, value] of checks) console.log(`  ${ok ? 'met ' : 'MISSED'}  ${what}: ${value}`);

console.log('\nVerdicts (block or not) that agree:');
for (const [a, b] of [['talvo', 'ghostery'], ['talvo', 'ubo'], ['ghostery', 'ubo']]) {
  let same = 0, sameL = 0, totalL = 0;
  for (let i = 0; i < sets.length; i++) {
    const eq = verdicts[a][i] === verdicts[b][i];
    same += eq;
    if (sets[i] === 'L') { totalL++; sameL += eq; }
  }
  console.log(`  ${a} / ${b}: ${same} of ${sets.length} (labelled ${sameL} of ${totalL})`);
}
