// What the peer runners share: reading the requests, timing them, reporting.
import fs from 'node:fs';

export function readRequests(path) {
  return fs.readFileSync(path, 'utf8').split('\n').filter(Boolean).map((line) => {
    const [url, source, type, set] = line.split('\t');
    return { url, source, type, set };
  });
}

export const rssMb = () => process.memoryUsage().rss / (1024 * 1024);

export function percentile(values, p) {
  if (values.length === 0) return 0;
  const sorted = Float64Array.from(values).sort();
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}
export const median = (values) => percentile(values, 0.5);

// One pass to warm up (its verdicts are kept), then three timed passes; each request is
// timed on its own, address parsing included.
export function timeRequests(requests, match) {
  const verdicts = requests.map((r) => (match(r) ? '1' : '0')).join('');
  const labelled = [], generated = [];
  for (let pass = 0; pass < 3; pass++) {
    for (const r of requests) {
      const t = process.hrtime.bigint();
      match(r);
      const ns = Number(process.hrtime.bigint() - t);
      (r.set === 'L' ? labelled : generated).push(ns);
    }
  }
  return {
    verdicts,
    labelled: { median_ns: median(labelled), p99_ns: percentile(labelled, 0.99) },
    generated: { median_ns: median(generated), p99_ns: percentile(generated, 0.99) },
  };
}

// The resource type names of the browser's request API, for the request sets' names.
const types = { xhr: 'xmlhttprequest', fetch: 'xmlhttprequest', subdocument: 'sub_frame', document: 'main_frame' };
export const browserType = (type) => types[type] ?? type;

// Times the requests, writes the verdicts and prints the result line.
export function finish({ engine, builds, loads, saved, rssBefore, rssAfter, requests, verdictsPath, match }) {
  const { verdicts, labelled, generated } = timeRequests(requests, match);
  fs.writeFileSync(verdictsPath, verdicts);
  console.log(JSON.stringify({
    engine,
    build_ms: median(builds),
    load_ms: median(loads),
    size_bytes: fs.statSync(saved).size,
    rss_mb: rssAfter,
    rss_delta_mb: rssAfter - rssBefore,
    labelled,
    generated,
    blocked: [...verdicts].filter((v) => v === '1').length,
    requests: verdicts.length,
  }));
}
