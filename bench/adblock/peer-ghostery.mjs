// One peer engine, timed the way adblock_bench times ours (its own process; its results
// as one JSON line). Usage: node --expose-gc peer-ghostery.mjs REQUESTS.tsv VERDICTS_OUT LIST...
import fs from 'node:fs';
import { FiltersEngine, Request } from '@ghostery/adblocker';
import { readRequests, report, rssMb, timeRequests, median } from './peer-common.mjs';

const [requestsPath, verdictsPath, ...listPaths] = process.argv.slice(2);
const text = listPaths.map((p) => fs.readFileSync(p, 'utf8')).join('\n');
const requests = readRequests(requestsPath);
// The resource type names of the browser's request API.
const types = { xhr: 'xmlhttprequest', fetch: 'xmlhttprequest', subdocument: 'sub_frame', document: 'main_frame' };

global.gc?.();
const rssBefore = rssMb();
const builds = [];
let engine;
let rssAfter = 0;
for (let i = 0; i < 3; i++) {
  const t = process.hrtime.bigint();
  engine = FiltersEngine.parse(text, { loadCosmeticFilters: true, loadNetworkFilters: true });
  builds.push(Number(process.hrtime.bigint() - t) / 1e6);
  if (i === 0) {
    global.gc?.();
    rssAfter = rssMb();
  }
}
const saved = '/tmp/talvo-bench-ghostery.dat';
fs.writeFileSync(saved, engine.serialize());
const loads = [];
for (let i = 0; i < 10; i++) {
  const t = process.hrtime.bigint();
  FiltersEngine.deserialize(new Uint8Array(fs.readFileSync(saved)));
  loads.push(Number(process.hrtime.bigint() - t) / 1e6);
}
const { verdicts, labelled, generated } = timeRequests(requests, (r) => {
  const request = Request.fromRawDetails({ url: r.url, sourceUrl: r.source, type: types[r.type] ?? r.type });
  return engine.match(request).match === true;
});
fs.writeFileSync(verdictsPath, verdicts);
report({
  engine: '@ghostery/adblocker',
  build_ms: median(builds),
  load_ms: median(loads),
  size_bytes: fs.statSync(saved).size,
  rss_mb: rssAfter,
  rss_delta_mb: rssAfter - rssBefore,
  labelled,
  generated,
  verdicts,
});
