#!/usr/bin/env bash
# Fails when a file includes across the layers: src/core, src/url and src/adblock take nothing
# of Qt, src/platform, src/win or src/main (and src/url and src/adblock nothing of src/core);
# src/win is written against the platform interfaces only, never a backend (qt/, posix/,
# fake/) or Qt itself. Inside src/win the floors hold: the state at the bottom includes nothing
# else of win; the wiring (start-up, the loop, the dispatch, the tick) on top is included by
# nothing below it, nor the command dispatcher below it by anything but the wiring; app/'s
# operations include no feature; the side panel and the media saver stand above the other
# features; the content views and the windows' lookups include only the state; nothing below
# the dispatcher parses the command types, and in it each group's dispatcher only its own
# group's; app/workers stands below the rest of app/, and wiring/loop on wiring/start.
# Usage: scripts/check-layers.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
status=0

includes='^[[:space:]]*#[[:space:]]*include[[:space:]]*'

# fail <where> <why> <the offending lines, as grep -n printed them>
fail() {
  [ -n "$3" ] || return 0
  echo "layering: $1 $2:" >&2
  echo "$3" | sed "s|^$root/||" >&2
  status=1
}

# check <folder> <what it may not include, as an extended regex> <why>
check() {
  local dir="$root/src/$1"
  [ -d "$dir" ] || return 0
  fail "src/$1" "$3" "$(grep -rnE --include='*.h' --include='*.cpp' "$includes[<\"]($2)" "$dir" || true)"
}

qt='Q[A-Za-z]+(/|>|\.h)|Qt[A-Za-z]+/'
for layer in core url adblock; do
  check "$layer" "$qt|platform/|win/|main/" "includes Qt, the platform, the application or the program"
done
check url "core/|adblock/" "includes a layer above it"
check adblock "core/" "includes a layer above it"
check win "$qt|platform/(qt|posix|fake)/" "includes Qt or a platform backend"

# keep_to <file or folder under src> <what of win it may include, as an extended regex> <why>
keep_to() {
  local path="$root/src/$1"
  [ -e "$path" ] || return 0
  fail "src/$1" "$3" "$(grep -rnE --include='*.h' --include='*.cpp' "$includes\"win/" "$path" |
    grep -vE ":${includes#^}\"win/($2)" || true)"
}

# The ground floor of win, and the rooms that need nothing else of it.
keep_to win/state 'state/' "includes something of win beyond the state"
for ground in updater com rows image_pinning; do
  for path in "win/$ground" "win/$ground.h" "win/$ground.cpp"; do
    keep_to "$path" "$ground(/|\\.h\")" "includes a room of win (it stands on the ground floor)"
  done
done

# The wiring knows every feature; nothing below it may reach back up to it. The program's
# start (startup.*) stands above it.
if [ -d "$root/src/win/wiring" ]; then
  fail src/win "includes the wiring from below it" "$(grep -rnE --include='*.h' --include='*.cpp' "$includes\"win/wiring/" "$root/src/win" |
    grep -vE "^$root/src/win/(wiring/|startup\.(h|cpp):)" || true)"
fi

# app/ holds the operations the features and the commands call; the dispatcher is above them.
check win/app 'win/commands/' "includes the command dispatcher, which lies above app/'s operations"
# app/ stands on the state, the content views, the windows' lookups and the small services
# (sys, updater, com, rows, image_pinning), never on a feature (downloads, limits, media,
# mediasave, menu, page_reports, side, spaces, split, tasks). What app/ needs of one reaches it
# through what the wiring lists: the layout's side-panel hooks (app/chrome/layout.h), the parts
# of the shell state (app/chrome/ui_state.h), the tab-life hooks and the loop's dispatch of
# workers' results (wiring/loop/worker_results.h); what it asks of split view and of a page's
# limit status is the state's (state/split_view.h, state/usage.h).
keep_to win/app 'app/|state/|content/|multiwin/|sys/|updater/|com\.h|rows\.h|image_pinning\.h' \
  "includes a feature above app/ (use the hooks the wiring lists, or what the state answers)"
# only_from <folder under src/win> <the folders that may include it, as an extended regex> <why>
only_from() {
  fail "src/win/$1" "$3" "$(grep -rnE --include='*.h' --include='*.cpp' "$includes\"win/$1/" "$root/src/win" |
    grep -vE "^$root/src/win/($1|$2)/" || true)"
}
# The side panel stands above the other features: its apps report what plays, its views'
# events dismiss the context menu, so what plays and the menu never call back into it (a side
# app's media command is the panel's, its web view is found in the state, state/side_view.h).
only_from side 'commands|wiring' "is included below the dispatcher and the wiring (it stands above every feature)"
# The media saver stands above the downloads, whose names, folder and records it uses: their
# retry reaches it through the saver hooks the wiring lists (downloads/commands.h).
only_from mediasave 'commands|wiring' "is included below the dispatcher and the wiring (use downloads/commands.h's saver hooks)"
# The command types cost every unit that parses them dearly: below the dispatcher only a
# feature's own command header (split/command.h, included by the dispatcher) names one.
fail src/win "includes the command types below the dispatcher" "$(grep -rnE --include='*.h' --include='*.cpp' "$includes\"core/ipc/cmd(_chrome|_tabs|_popup|_settings|_pages|_groups?|_initial)?\.h\"" "$root/src/win" |
  grep -vE "^$root/src/win/(commands|wiring)/|^$root/src/win/split/command\.h:" || true)"
# Within the dispatcher, only the units that read or route a command parse every group (cmd.h):
# no header of win includes it, and each group's dispatcher (run_x.cpp) includes the command
# types of its own group alone (cmd_x.h and the operations of x_commands.h), as do those
# operations' headers.
fail src/win "includes every command group in a header" "$(grep -rnE --include='*.h' "$includes\"core/ipc/cmd(_groups|_initial)?\.h\"" "$root/src/win" || true)"
for group in chrome:chrome tabs:tabs popup:popup settings:settings pages:page; do
  for unit in "$root/src/win/commands/run_${group%%:*}.cpp" "$root/src/win/commands/${group##*:}_commands.h"; do
    [ -f "$unit" ] || continue
    fail "${unit#"$root/"}" "includes the command types of another group" "$(grep -nE "$includes\"(core/ipc/cmd(_[a-z]+)?\.h|win/commands/([a-z]+_commands|commands)\.h)\"" "$unit" |
      grep -vE "\"(core/ipc/cmd_${group%%:*}|win/commands/${group##*:}_commands)\.h\"" | sed "s|^|$unit:|" || true)"
  done
done
# The content views stand on the state alone: app/ and the features drive them, and what a
# page sends goes through the loop's dispatch of page messages (wiring/loop) to whom it concerns.
keep_to win/content 'state/|content/' "includes something of win above the content views"
# The windows over one state, their activation and lookups, stand on the state alone: moving a
# tab between windows and closing one are app/windows', which app/ and the features call.
keep_to win/multiwin 'state/|multiwin/' "includes something of win above the windows' lookups"
# The command dispatcher stands above every feature: a feature changes a setting through
# app/chrome/settings.h and calls the operation a command would run, never the dispatcher.
fail src/win "includes the command dispatcher from below it" "$(grep -rnE --include='*.h' --include='*.cpp' "$includes\"win/commands/" "$root/src/win" |
  grep -vE "^$root/src/win/(commands|wiring)/" || true)"
# app/workers is app/'s floor: worker threads, the site-icon store and the update status need
# of the rest of app/ only the delivery of messages to pages.
keep_to win/app/workers 'app/workers/|app/chrome/messages\.h|state/|updater/' \
  "includes more of app/ than the delivery of messages (app/workers stands below the rest of app/)"
# The loop stands on start-up: it calls the late start, the command line and the quit; the entry
# that runs the loop is the program's start's (startup.h).
check win/wiring/start 'win/wiring/loop/' "includes the loop, which stands on start-up"
exit $status
