#!/usr/bin/env python3
"""bench/many_tabs/run.py: what opening many tabs at once costs the browser's UI.

  cmake --build build --target talvo-browser talvo-probe
  bench/many_tabs/run.py [BUILD_DIR]

First a start-up that restores a saved session of START_TABS tabs (2,000 by default), beside
a start-up whose session holds 1 tab in the same round: how long the chrome is frozen. Timed
from the exec: the shell's first answer (the first round trip of the cheap command below to
come back) and the moment its tab strip holds every tab; then, until SETTLE seconds after
that, the shell's longest frame gap and longest round trip, and the UI thread's longest wait.
What is native and what is the shell page's own work tell apart there: the UI thread's wait
is the program alone (the engine included), the frame gap the shell page alone, and the round
trip both.

Two ways of opening TABS tabs (300 by default) in the background, each page its own address of
one loopback server:
  links    the shell sends TABS "newTab" commands in one turn of its script, as a burst of
           Ctrl+clicks on links or bookmarks does;
  session  the shell asks for the crashed session back ("restoreCrashedSession") after a start
           that found the last run unclean, with TABS web tabs in its session.
While they open, two round trips are timed every 20 ms, and the longest of each is given:
  UI thread  a call of the engine's debugging protocol to the browser itself
             ("Browser.getVersion"), which the UI thread answers between other work (the
             engine runs on it too), so it waits as long as any handling or engine task;
  shell      a cheap command from the shell page to the program and its answer
             ("omniboxInput" with a text that no history row holds, which the reply names):
             what the user feels, the UI thread and the shell page's own work together.
The shell's longest gap between two animation frames is given too. Besides: the time until
the tab strip shows every tab, until session.json holds every tab (read with the data key the
machine keeps bare in vault.key, decrypted by talvo-probe), until every page has loaded, and
the proportional set size (PSS) of all the program's processes SETTLE seconds after the last
page loaded. RUNS rounds (3 by default), medians.

With DISPLAY set the program runs on that X server (Xvfb with a window manager is what the
figures are meant for), else offscreen. The settings fetch nothing (bench/startup/run.py's
keep_local), so nothing leaves this machine."""
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.dont_write_bytecode = True  # no __pycache__ left in the tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "startup"))
import run as base  # noqa: E402  (the start-up bench's loopback pages, processes and DevTools client)

TABS = int(os.environ.get("TABS", "300"))
START_TABS = int(os.environ.get("START_TABS", "2000"))
RUNS = int(os.environ.get("RUNS", "3"))
SETTLE_S = float(os.environ.get("SETTLE", "5"))
LIMIT_S = float(os.environ.get("LIMIT", "240"))
PROBE = os.path.join(base.BUILD, "talvo-probe")

# Installed in the shell page: the round trips of the cheap command, and the frame gaps.
PINGER = """(function () {
  if (window.__bench) return true;
  var B = window.__bench = { maxRtt: 0, pings: 0, maxGap: 0, last: 0, sent: {}, n: 0, on: false };
  var TAG = '\\u2063bench ';
  var receive = window.__talvoReceive;
  window.__talvoReceive = function (m) {
    if (m && m.type === 'suggestions' && typeof m.query === 'string' && m.query.indexOf(TAG) === 0) {
      var n = m.query.slice(TAG.length), at = B.sent[n];
      delete B.sent[n];
      if (at !== undefined && B.on) {
        B.pings++;
        if (performance.now() - at > B.maxRtt) B.maxRtt = performance.now() - at;
      }
      return;
    }
    return receive.apply(this, arguments);
  };
  setInterval(function () {
    var n = String(++B.n);
    B.sent[n] = performance.now();
    window.ipc.postMessage(JSON.stringify({ cmd: 'omniboxInput', text: TAG + n }));
  }, 20);
  function frame(t) {
    if (B.on && B.last && t - B.last > B.maxGap) B.maxGap = t - B.last;
    B.last = t;
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
  return true;
})()"""

# Tabs out of the strip's view stand as runs of spacers, each knowing how many it stands for.
STRIP_COUNT = ("(function () { var n = document.querySelectorAll('[aria-selected][data-id]').length;"
               " document.querySelectorAll('.tab-gap').forEach(function (g) { n += g.__gap ? g.__gap.count : 0; });"
               " return n; })()")


class BrowserPinger:
    """Times "Browser.getVersion" on the browser's own target every 20 ms, on a thread."""

    def __init__(self, port):
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/version", timeout=5) as r:
            url = json.load(r)["webSocketDebuggerUrl"]
        self.tools = base.DevTools(url, timeout=LIMIT_S)
        self.longest = 0.0
        self.on = False
        self.stop = False
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        while not self.stop:
            start = time.monotonic()
            self.tools.call("Browser.getVersion")
            if self.on:
                self.longest = max(self.longest, time.monotonic() - start)
            time.sleep(0.02)

    def close(self):
        self.stop = True
        self.thread.join()
        self.tools.close()


def close_run(pinger, tools, proc, home):
    if pinger:
        pinger.close()
    if tools:
        tools.close()
    base.finish(proc)
    shutil.rmtree(home, ignore_errors=True)


def session_tabs(data, marker, since):
    """How many tabs of the bench's pages session.json holds as written after `since` (0 when it
    cannot be read)."""
    try:
        if os.path.getmtime(os.path.join(data, "session.json")) < since:
            return 0
        with open(os.path.join(data, "session.json"), "rb") as f:
            raw = f.read()
        with open(os.path.join(data, "vault.key"), "rb") as f:
            key = f.read()
    except OSError:
        return 0
    if raw.startswith(b"QVRENC1"):
        if not key.startswith(b"TVKP1"):
            return 0
        out = subprocess.run([PROBE, "vault-decrypt", key[5:].hex()], input=raw.hex().encode(),
                             capture_output=True, check=False).stdout.decode().strip()
        if out.startswith("error"):
            return 0
        raw = bytes.fromhex(out)
    return raw.decode(errors="replace").count(marker)


def prepare_crash(data, urls):
    """A last run that did not end, with the pages in its session: the start sets them aside and
    the shell offers them back."""
    tabs = [{"url": u, "title": f"Trang {i}", "profile": "default"} for i, u in enumerate(urls)]
    with open(os.path.join(data, "session.json"), "w", encoding="utf-8") as f:
        json.dump({"tabs": tabs, "active": 0}, f)
    with open(os.path.join(data, "run-state.json"), "w", encoding="utf-8") as f:
        json.dump({"running": True, "started": 0, "version": "", "risk": "", "unclean": 0}, f)


def one_run(how, refused_port, site, round_):
    home = tempfile.mkdtemp(prefix="talvo-many-tabs-")
    port = base.free_port()
    token = f"{how}-{round_}"
    urls = [site.url(f"{token}-{i}") for i in range(TABS)]
    env = base.environment(home, port)
    data = env["TALVO_DATA_DIR"]
    base.keep_local(data, refused_port)
    if how == "session":
        prepare_crash(data, urls)
    proc = subprocess.Popen([os.path.join(base.BUILD, "talvo-browser")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    log = os.path.join(data, "Logs", "talvo.log")
    tools = pinger = None
    try:
        base.wait_for("a ready shell", lambda: base.log_line_at(log, base.READY_LINE), proc)
        shell = base.wait_for("a shell page", lambda: next(
            (t for t in base.page_targets(port) if t["url"].startswith("talvo://localhost/shell")), None), proc)
        tools = base.DevTools(shell["webSocketDebuggerUrl"], timeout=LIMIT_S)
        before = base.wait_for("the tab strip", lambda: tools.evaluate(STRIP_COUNT) or None, proc)
        tools.evaluate(PINGER)
        pinger = BrowserPinger(port)
        time.sleep(1)  # the program settles after its start; the round trips count from here
        tools.evaluate("window.__bench.on = true")
        pinger.on = True
        if how == "links":
            opened = time.time()
            tools.evaluate("(function (urls) { urls.forEach(function (u) { window.ipc.postMessage(JSON.stringify("
                           "{ cmd: 'newTab', url: u, background: true })); }); return urls.length; })("
                           + json.dumps(urls) + ")")
        else:
            opened = time.time()
            tools.evaluate("window.ipc.postMessage(JSON.stringify({ cmd: 'restoreCrashedSession' }))")
        marker = f"/page/{token}-"
        in_strip = in_session = loaded = None
        deadline = time.monotonic() + LIMIT_S
        while time.monotonic() < deadline and not (in_strip and in_session and loaded):
            now = time.time()
            if not in_strip and (tools.evaluate(STRIP_COUNT) or 0) >= before + TABS:
                in_strip = now - opened
            if not in_session and session_tabs(data, marker, opened) >= TABS:
                in_session = now - opened
            if not loaded and all(site.loaded_at(f"{token}-{i}") for i in range(TABS)):
                loaded = max(site.loaded_at(f"{token}-{i}") for i in range(TABS)) - opened
            if proc.poll() is not None:
                raise RuntimeError("the program ended")
            time.sleep(0.1)
        time.sleep(SETTLE_S)
        # An answer still missing counts as long as it has waited.
        figures = tools.evaluate("(function (B) { var now = performance.now(); Object.keys(B.sent).forEach(function (n) {"
                                 " if (now - B.sent[n] > 1000) B.maxRtt = Math.max(B.maxRtt, now - B.sent[n]); });"
                                 " return [B.maxRtt, B.maxGap, B.pings]; })(window.__bench)")
        kinds = base.helper_kinds(proc.pid)
        pss = sum(base.memory_kib(p)[0] for p in kinds) / 1024
        return {"ui": pinger.longest * 1000, "rtt": figures[0], "gap": figures[1], "strip": in_strip,
                "session": in_session, "loaded": loaded, "pss": pss}
    finally:
        close_run(pinger, tools, proc, home)


def saved_session(data, urls):
    """A session that the last run left cleanly: the start restores every tab, the first active."""
    tabs = [{"url": u, "title": f"Trang {i}", "profile": "default"} for i, u in enumerate(urls)]
    with open(os.path.join(data, "session.json"), "w", encoding="utf-8") as f:
        json.dump({"tabs": tabs, "active": 0}, f)


def start_run(count, refused_port, site, round_):
    home = tempfile.mkdtemp(prefix="talvo-many-tabs-")
    port = base.free_port()
    token = f"start{count}-{round_}"
    env = base.environment(home, port)
    data = env["TALVO_DATA_DIR"]
    base.keep_local(data, refused_port)
    saved_session(data, [site.url(f"{token}-{i}") for i in range(count)])
    started = time.monotonic()
    proc = subprocess.Popen([os.path.join(base.BUILD, "talvo-browser")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    tools = pinger = None
    try:
        pinger = base.wait_for("the debugging port", lambda: _pinger_or_none(port), proc, LIMIT_S)
        pinger.on = True
        shell = base.wait_for("a shell page", lambda: next(
            (t for t in base.page_targets(port) if t["url"].startswith("talvo://localhost/shell")), None), proc)
        tools = base.DevTools(shell["webSocketDebuggerUrl"], timeout=LIMIT_S)
        base.wait_for("the shell's script", lambda: tools.evaluate("typeof window.__talvoReceive === 'function'"),
                      proc, LIMIT_S)
        tools.evaluate(PINGER)
        tools.evaluate("window.__bench.on = true")
        first = base.wait_for("the shell's first answer", lambda: tools.evaluate("window.__bench.pings") or None,
                              proc, LIMIT_S)
        first_at = time.monotonic() - started if first else None
        # The tabs of a session are in order: the strip holds them all when it holds the last.
        full = base.wait_for("every tab in the strip", lambda: (tools.evaluate(STRIP_COUNT) or 0) >= count, proc,
                             LIMIT_S)
        full_at = time.monotonic() - started if full else None
        time.sleep(SETTLE_S)
        figures = tools.evaluate("(function (B) { var now = performance.now(); Object.keys(B.sent).forEach(function (n) {"
                                 " if (now - B.sent[n] > 1000) B.maxRtt = Math.max(B.maxRtt, now - B.sent[n]); });"
                                 " return [B.maxRtt, B.maxGap]; })(window.__bench)")
        return {"first": first_at, "full": full_at, "ui": pinger.longest * 1000, "rtt": figures[0],
                "gap": figures[1]}
    finally:
        close_run(pinger, tools, proc, home)


def _pinger_or_none(port):
    try:
        return BrowserPinger(port)
    except OSError:
        return None


def median(runs, key):
    values = [r[key] for r in runs if r[key] is not None]
    return statistics.median(values) if len(values) == len(runs) else None


def cell(value, scale=1, digits=0):
    return "never" if value is None else f"{value * scale:.{digits}f}"


def main():
    refused = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refused.bind(("127.0.0.1", 0))
    site = base.Site("127.0.0.1", 1)
    try:
        starts = {1: [], START_TABS: []}
        results = {"links": [], "session": []}
        for round_ in range(RUNS):
            for count in starts:
                starts[count].append(start_run(count, refused.getsockname()[1], site, round_))
            for how in results:
                results[how].append(one_run(how, refused.getsockname()[1], site, round_))
        where = "X display " + os.environ["DISPLAY"] if os.environ.get("DISPLAY") else "offscreen"
        print(f"a saved session restored at start-up, medians of {RUNS} runs ({where}); from the exec:")
        print(f"{'tabs':>6} {'first answer s':>14} {'all in strip s':>14} {'shell frame ms':>14} {'shell ms':>9} "
              f"{'UI thread ms':>12}")
        for count, runs in starts.items():
            print(f"{count:>6} {cell(median(runs, 'first'), digits=2):>14} {cell(median(runs, 'full'), digits=2):>14} "
                  f"{cell(median(runs, 'gap')):>14} {cell(median(runs, 'rtt')):>9} {cell(median(runs, 'ui')):>12}")
        print()
        print(f"{TABS} tabs opened at once in the background, medians of {RUNS} runs ({where})")
        print(f"{'opened by':<10} {'UI thread ms':>12} {'shell ms':>9} {'shell frame ms':>14} {'in strip s':>10} "
              f"{'in session s':>12} {'all loaded s':>12} {'PSS MiB':>8}")
        for how, runs in results.items():
            print(f"{how:<10} {cell(median(runs, 'ui')):>12} {cell(median(runs, 'rtt')):>9} {cell(median(runs, 'gap')):>14} "
                  f"{cell(median(runs, 'strip'), digits=1):>10} {cell(median(runs, 'session'), digits=1):>12} "
                  f"{cell(median(runs, 'loaded'), digits=1):>12} {cell(median(runs, 'pss')):>8}")
    finally:
        site.close()
        refused.close()


if __name__ == "__main__":
    main()
