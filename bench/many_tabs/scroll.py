#!/usr/bin/env python3
"""bench/many_tabs/scroll.py: scrolling the sidebar's list of a 2,000-tab window.

  cmake --build build --target talvo-browser
  bench/many_tabs/scroll.py [BUILD_DIR...]

The program starts with a saved session of TABS tabs (2,000 by default) and the vertical tab
layout. Once the list holds every tab, wheel events sent through the engine's debugging
protocol (STEP pixels each, 60 a second, as a wheel turned steadily sends them) scroll down the
list and back up, DISTANCE pixels each way, while the shell page notes the time of every
animation frame. The floor is the same gesture over plain rows in the same window: a scrolling
box of as many rows of the same height, as large as the list and laid over it in the same page;
the machine draws no faster than that. Frame gaps: median, 95th percentile and longest, frames a
second and the share of frames missed (a gap of more than 25 ms), medians of RUNS rounds (3 by
default). With more than one build folder the builds take turns, a row each.

With DISPLAY set the program runs on that X server (Xvfb with a window manager is what the
figures are meant for), else offscreen. The settings fetch nothing (bench/startup/run.py's
keep_local), so nothing leaves this machine."""
import importlib.util
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ left in the tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "startup"))
import run as base  # noqa: E402  (the start-up bench's loopback pages, processes and DevTools client)

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("many_tabs_run", os.path.join(HERE, "run.py"))
many = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(many)

TABS = int(os.environ.get("TABS", "2000"))
RUNS = int(os.environ.get("RUNS", "3"))
DISTANCE = int(os.environ.get("DISTANCE", "6000"))
STEP = int(os.environ.get("STEP", "25"))
LIMIT_S = 240

# The frame recorder: every animation frame's time while on.
FRAMES = """(function () {
  var F = window.__frames = { on: false, t: [] };
  function frame(t) { if (F.on) F.t.push(t); requestAnimationFrame(frame); }
  requestAnimationFrame(frame);
  return true;
})()"""

GAPS = """(function (t) {
  var g = [];
  for (var i = 1; i < t.length; i++) g.push(t[i] - t[i - 1]);
  return g;
})(window.__frames.t)"""

# A box of plain rows where the list stands, as large as it and with as many rows as tall.
FLOOR = """(function (r, n, h) {
  var box = document.createElement('div');
  box.id = 'floor';
  box.style.cssText = 'position:fixed;left:' + r.left + 'px;top:' + r.top + 'px;width:' + r.width + 'px;height:' + r.height + 'px;overflow:auto;' +
    'background:#fff;z-index:99999;font:13px sans-serif';
  var html = '';
  for (var i = 0; i < n; i++) html += '<div style="height:' + (h - 2) + 'px;margin-bottom:2px;padding:0 8px;' +
    'display:flex;align-items:center;border-radius:8px;background:#eef">Trang số ' + i + '</div>';
  box.innerHTML = html;
  document.body.appendChild(box);
  return true;
})"""

LIST_BOX = ("(function () { var r = document.getElementById('tabs-v').getBoundingClientRect();"
            " return { left: r.left, top: r.top, width: r.width, height: r.height }; })()")


def shell_target(port):
    try:
        return next((t for t in base.page_targets(port) if t["url"].startswith("talvo://localhost/shell")), None)
    except OSError:
        return None  # the debugging port is not open yet


def gesture(tools, x, y):
    """Down the list and back up: wheel events of STEP pixels, one every 1/60 s, as a wheel
    turned steadily sends them (the engine's synthesized scroll gesture takes this program
    down under Qt's view)."""
    steps = max(1, DISTANCE // STEP)
    for delta in (STEP, -STEP):
        due = time.monotonic()
        for _ in range(steps):
            tools.call("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=0, deltaY=delta)
            due += 1 / 60
            time.sleep(max(0, due - time.monotonic()))
    time.sleep(0.5)  # the last smooth step ends


def measured(tools, x, y):
    tools.evaluate("window.__frames.t = []; window.__frames.on = true")
    gesture(tools, x, y)
    tools.evaluate("window.__frames.on = false")
    gaps = sorted(tools.evaluate(GAPS) or [0])
    # A frame late by half a frame or more at 60 a second was missed.
    missed = sum(1 for g in gaps if g > 25) / len(gaps)
    return {"median": statistics.median(gaps), "p95": gaps[int(len(gaps) * 0.95)], "max": gaps[-1],
            "fps": 1000 * len(gaps) / max(1, sum(gaps)), "missed": 100 * missed}


def one_run(build, refused_port, site, round_):
    home = tempfile.mkdtemp(prefix="talvo-scroll-")
    port = base.free_port()
    token = f"scroll-{round_}"
    env = base.environment(home, port)
    data = env["TALVO_DATA_DIR"]
    base.keep_local(data, refused_port)
    with open(os.path.join(data, "settings.json"), "r+", encoding="utf-8") as f:
        settings = json.load(f)
        settings.update({"tabLayout": "vertical", "motion": True})
        f.seek(0)
        json.dump(settings, f)
        f.truncate()
    many.saved_session(data, [site.url(f"{token}-{i}") for i in range(TABS)])
    proc = subprocess.Popen([os.path.join(build, "talvo-browser")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shell = None
    try:
        target = base.wait_for("a shell page", lambda: shell_target(port), proc, LIMIT_S)
        shell = base.DevTools(target["webSocketDebuggerUrl"], timeout=LIMIT_S)
        base.wait_for("every tab in the list", lambda: (shell.evaluate(many.STRIP_COUNT) or 0) >= TABS, proc, LIMIT_S)
        base.wait_for("the first page", lambda: site.loaded_at(f"{token}-0"), proc, LIMIT_S)
        time.sleep(3)  # the start-up's own work settles
        box = shell.evaluate(LIST_BOX)
        pitch = shell.evaluate("(function () { var t = document.querySelectorAll('#tabs-v .tab');"
                               " return t[2].getBoundingClientRect().top - t[1].getBoundingClientRect().top; })()")
        x, y = box["left"] + box["width"] / 2, box["top"] + box["height"] / 2
        shell.evaluate(FRAMES)
        out = {"list": measured(shell, x, y)}
        # The floor stands where the list stands, in the same page (so the same surface of
        # the same size is drawn), above it and with the list left alone.
        shell.evaluate(FLOOR + f"({json.dumps(box)}, {TABS}, {pitch})")
        out["floor"] = measured(shell, x, y)
        shell.evaluate("document.getElementById('floor').remove()")
        return out
    finally:
        if shell:
            shell.close()
        base.finish(proc)
        shutil.rmtree(home, ignore_errors=True)


def main():
    refused = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refused.bind(("127.0.0.1", 0))
    site = base.Site("127.0.0.1", 1)
    try:
        runs = {build: [] for build in base.BUILDS}
        for round_ in range(RUNS):
            for build in base.BUILDS:
                runs[build].append(one_run(build, refused.getsockname()[1], site, round_))
        where = "X display " + os.environ["DISPLAY"] if os.environ.get("DISPLAY") else "offscreen"
        print(f"scrolling {DISTANCE} px down and back in wheel steps of {STEP} px at 60 a second, {TABS} tabs,"
              f" medians of {RUNS} runs ({where}), load average {os.getloadavg()[0]:.1f}")
        print(f"{'what':<40} {'frames/s':>8} {'missed %':>8} {'gap median ms':>14} {'gap p95 ms':>11} {'gap max ms':>11}")
        for build, done in runs.items():
            name = os.path.basename(os.path.normpath(build)) if len(runs) > 1 else ""
            for what, key in ((f"sidebar list {name}", "list"), (f"plain rows (floor) {name}", "floor")):
                cells = [statistics.median(r[key][k] for r in done) for k in ("fps", "missed", "median", "p95", "max")]
                print(f"{what:<40} {cells[0]:>8.1f} {cells[1]:>8.1f} {cells[2]:>14.1f} {cells[3]:>11.1f} {cells[4]:>11.1f}")
    finally:
        site.close()
        refused.close()


if __name__ == "__main__":
    main()
