// Writes the requests every engine of the benchmark is timed on, one a line:
// url <TAB> page address <TAB> type <TAB> L (labelled) or G (generated).
// Usage: node make-requests.mjs LABELLED.json|- OUT.tsv [GENERATED_COUNT]
import fs from 'node:fs';

const [labelledPath, outPath, countArg] = process.argv.slice(2);
const generatedCount = Number(countArg ?? 20000);
const lines = [];
const clean = (s) => s.replace(/[\t\r\n]/g, ' ');

let labelled = [];
if (labelledPath && labelledPath !== '-' && fs.existsSync(labelledPath)) {
  labelled = JSON.parse(fs.readFileSync(labelledPath, 'utf8'));
  for (const r of labelled) lines.push([clean(r.url), clean(r.sourceUrl), r.type, 'L'].join('\t'));
}

// First-party-heavy traffic: pages of ordinary sites loading mostly their own assets,
// with the usual third-party fonts, libraries, analytics and ads mixed in.
let seed = 0x2545f491;
const rand = () => {
  seed ^= seed << 13; seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5; seed >>>= 0;
  return seed / 0x100000000;
};
const pick = (list) => list[Math.floor(rand() * list.length)];
const words = ['news', 'shop', 'travel', 'sport', 'music', 'video', 'recipes', 'weather', 'games', 'books',
  'forum', 'bank', 'health', 'auto', 'tech', 'photo', 'home', 'garden', 'finance', 'film', 'city', 'school'];
const tlds = ['com', 'net', 'org', 'de', 'co.uk', 'vn', 'fr', 'io', 'com.au', 'jp', 'it', 'nl'];
const sites = [];
for (let i = 0; i < 400; i++) sites.push(`${pick(words)}${pick(['', 'hub', 'daily', 'online', 'world'])}${i}.${pick(tlds)}`);
const thirdParty = [
  ['https://fonts.googleapis.com/css2?family=Roboto:wght@400;700&display=swap', 'stylesheet'],
  ['https://fonts.gstatic.com/s/roboto/v30/KFOmCnqEu92Fr1Mu4mxK.woff2', 'font'],
  ['https://cdnjs.cloudflare.com/ajax/libs/jquery/3.6.0/jquery.min.js', 'script'],
  ['https://cdn.jsdelivr.net/npm/bootstrap@5.3.0/dist/js/bootstrap.bundle.min.js', 'script'],
  ['https://www.google-analytics.com/analytics.js', 'script'],
  ['https://www.googletagmanager.com/gtag/js?id=G-XXXX1234', 'script'],
  ['https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js', 'script'],
  ['https://securepubads.g.doubleclick.net/tag/js/gpt.js', 'script'],
  ['https://connect.facebook.net/en_US/fbevents.js', 'script'],
  ['https://www.youtube.com/embed/dQw4w9WgXcQ', 'subdocument'],
  ['https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg', 'image'],
  ['https://maps.googleapis.com/maps/api/js?key=abc&callback=initMap', 'script'],
  ['https://static.cloudflareinsights.com/beacon.min.js', 'script'],
  ['https://code.jquery.com/jquery-3.7.1.min.js', 'script'],
  ['https://unpkg.com/react@18/umd/react.production.min.js', 'script'],
];
const hex = () => Math.floor(rand() * 0xffffffff).toString(16).padStart(8, '0');
const firstParty = (host) => {
  switch (Math.floor(rand() * 9)) {
    case 0: return [`https://${host}/static/js/main.${hex()}.js`, 'script'];
    case 1: return [`https://${host}/static/css/app.${hex()}.css`, 'stylesheet'];
    case 2: return [`https://${host}/images/${pick(words)}-${Math.floor(rand() * 5000)}.jpg`, 'image'];
    case 3: return [`https://${host}/api/v1/${pick(words)}?page=${Math.floor(rand() * 50)}&lang=en`, 'xhr'];
    case 4: return [`https://cdn.${host}/assets/${hex()}/${pick(words)}.webp`, 'image'];
    case 5: return [`https://${host}/fonts/${pick(['inter', 'lato', 'noto'])}-regular.woff2`, 'font'];
    case 6: return [`https://static.${host}/media/${pick(words)}/${hex()}.mp4`, 'media'];
    case 7: return [`https://${host}/${pick(words)}/${pick(words)}-${Math.floor(rand() * 90000)}.html`, 'subdocument'];
    default: return [`https://img.${host}/thumbs/${Math.floor(rand() * 100000)}_${pick(['s', 'm', 'l'])}.png`, 'image'];
  }
};
for (let n = 0; n < generatedCount;) {
  const site = pick(sites);
  const page = `https://www.${site}/${pick(words)}/${Math.floor(rand() * 100000)}`;
  const perPage = 10 + Math.floor(rand() * 30);
  for (let k = 0; k < perPage && n < generatedCount; k++, n++) {
    const [url, type] = rand() < 0.8 ? firstParty(rand() < 0.5 ? `www.${site}` : site) : pick(thirdParty);
    lines.push([url, page, type, 'G'].join('\t'));
  }
}
fs.writeFileSync(outPath, lines.join('\n') + '\n');
console.error(`make-requests: ${labelled.length} labelled, ${generatedCount} generated`);
