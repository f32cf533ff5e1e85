#!/usr/bin/env bash
# bench/adblock/run.sh: the filter engine side by side with two public engines from the
# npm registry, on the same lists (EasyList and EasyPrivacy as Debian packages them) and
# the same requests, each engine in its own process. Prints the table.
#
# The peers are installed into bench/peers (ignored by git); the lists come from the
# webext-ublock-origin-chromium package, installed here when missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/bench/adblock"
peers="$root/bench/peers"
work="$peers/work"
lists_dir=/usr/share/chromium/extensions/ublock-origin/assets/thirdparties/easylist
testdata="${TALVO_TESTDATA_DIR:-$root/../shared/testdata}/adblock/matching-test-requests.json"
generated="${GENERATED_REQUESTS:-20000}"
# The engines run in turns, several rounds, and each is reported by its best round: on a
# shared machine the load changes more from one minute to the next than the engines differ.
rounds="${ROUNDS:-3}"

if [ ! -f "$lists_dir/easylist.txt" ] || [ ! -f "$lists_dir/easyprivacy.txt" ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends webext-ublock-origin-chromium
fi
lists=("$lists_dir/easylist.txt" "$lists_dir/easyprivacy.txt")

mkdir -p "$work"
if [ ! -d "$peers/node_modules/@ghostery/adblocker" ] || [ ! -d "$peers/node_modules/@gorhill/ubo-core" ]; then
  [ -f "$peers/package.json" ] || echo '{"name":"talvo-bench-peers","private":true}' > "$peers/package.json"
  (cd "$peers" && npm install --no-audit --no-fund --silent @ghostery/adblocker@2.20.1 @gorhill/ubo-core@0.1.30)
fi
# The runners import the peers from bench/peers/node_modules.
cp "$here"/peer-*.mjs "$peers/"

if [ ! -f "$root/build/build.ninja" ]; then cmake -S "$root" -B "$root/build" -G Ninja >/dev/null; fi
cmake --build "$root/build" --target adblock_bench >/dev/null

node "$here/make-requests.mjs" "$testdata" "$work/requests.tsv" "$generated"

rm -f "$work"/result-*.json
for round in $(seq 1 "$rounds"); do
  "$root/build/bench/adblock_bench" --lists "${lists[@]}" --requests "$work/requests.tsv" \
    --verdicts "$work/verdicts-talvo.txt" --saved "$work/talvo.dat" > "$work/result-talvo-$round.json"
  node --expose-gc "$peers/peer-ghostery.mjs" "$work/requests.tsv" "$work/verdicts-ghostery.txt" "${lists[@]}" \
    > "$work/result-ghostery-$round.json"
  node --expose-gc "$peers/peer-ubo.mjs" "$work/requests.tsv" "$work/verdicts-ubo.txt" "${lists[@]}" \
    > "$work/result-ubo-$round.json"
done

node "$here/report.mjs" "$work"
