// One peer engine, timed the way adblock_bench times ours (its own process; its results
// as one JSON line). Usage: node --expose-gc peer-ghostery.mjs REQUESTS.tsv VERDICTS_OUT LIST...
import fs from 'node:fs';
import path from 'node:path';
import { FiltersEngine, Request } from '@ghostery/adblocker';
import { browserType, finish, readRequests, rssMb } from './peer-common.mjs';

const [requestsPath, verdictsPath, ...listPaths] = process.argv.slice(2);
const text = listPaths.map((p) => fs.readFileSync(p, 'utf8')).join('\n');
const requests = readRequests(requestsPath);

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
const saved = path.join(path.dirname(verdictsPath), 'ghostery.dat');
fs.writeFileSync(saved, engine.serialize());
const loads = [];
for (let i = 0; i < 10; i++) {
  const t = process.hrtime.bigint();
  FiltersEngine.deserialize(new Uint8Array(fs.readFileSync(saved)));
  loads.push(Number(process.hrtime.bigint() - t) / 1e6);
}
finish({
  engine: '@ghostery/adblocker', builds, loads, saved, rssBefore, rssAfter, requests, verdictsPath,
  match: (r) => engine.match(Request.fromRawDetails({ url: r.url, sourceUrl: r.source, type: browserType(r.type) })).match === true,
});
