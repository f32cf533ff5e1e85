// One peer engine, timed the way adblock_bench times ours (its own process; its results
// as one JSON line). Usage: node --expose-gc peer-ubo.mjs REQUESTS.tsv VERDICTS_OUT LIST...
import fs from 'node:fs';
import path from 'node:path';
import { StaticNetFilteringEngine, pslInit } from '@gorhill/ubo-core';
import { browserType, finish, readRequests, rssMb } from './peer-common.mjs';

const [requestsPath, verdictsPath, ...listPaths] = process.argv.slice(2);
const lists = listPaths.map((p) => ({ name: p, raw: fs.readFileSync(p, 'utf8') }));
const requests = readRequests(requestsPath);
// The engine decides third-party by registrable domain once it has the public suffix
// list: the same list libpsl reads, as the other engines use.
await pslInit(fs.readFileSync(process.env.PUBLIC_SUFFIX_LIST ?? '/usr/share/publicsuffix/public_suffix_list.dat', 'utf8'));

// The engine allows one instance per process: each build and each load replaces what it holds.
global.gc?.();
const rssBefore = rssMb();
const builds = [];
let rssAfter = 0;
const engine = await StaticNetFilteringEngine.create();
for (let i = 0; i < 3; i++) {
  const t = process.hrtime.bigint();
  await engine.useLists(lists);
  builds.push(Number(process.hrtime.bigint() - t) / 1e6);
  if (i === 0) {
    global.gc?.();
    rssAfter = rssMb();
  }
}
const saved = path.join(path.dirname(verdictsPath), 'ubo.dat');
const serialized = await engine.serialize();
fs.writeFileSync(saved, typeof serialized === 'string' ? serialized : JSON.stringify(serialized));
const loads = [];
for (let i = 0; i < 10; i++) {
  const t = process.hrtime.bigint();
  const data = fs.readFileSync(saved, 'utf8');
  await engine.deserialize(typeof serialized === 'string' ? data : JSON.parse(data));
  loads.push(Number(process.hrtime.bigint() - t) / 1e6);
}
finish({
  engine: '@gorhill/ubo-core', builds, loads, saved, rssBefore, rssAfter, requests, verdictsPath,
  match: (r) => engine.matchRequest({ originURL: r.source, url: r.url, type: browserType(r.type) }) === 1,
});
