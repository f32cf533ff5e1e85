#!/usr/bin/env python3
"""bench/startup/run.py: the browser's start-up, from exec to the shell's ready reaching the
core (its DEBUG line in the log), beside a bare Qt WebEngine view loading one page of the same
scheme (bench/startup/bare_view.cpp, from exec to its loadFinished). The two programs run in
turns, RUNS rounds (5 by default), each with a fresh data folder; the table gives the median
time and the median memory at ready (resident set of the process and every process under it,
the engine's helpers included) of each, and their ratio.

  cmake --build build --target talvo-browser startup_bare_view
  bench/startup/run.py [BUILD_DIR]

Offscreen (QT_QPA_PLATFORM=offscreen); as root the engine's sandbox is switched off. The
browser's settings fetch nothing (no filter list, no news source, the update feed on a
loopback port that refuses), so the engine it builds at start holds the built-in cookie-banner
list only."""
import json
import os
import shutil
import socket
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
RUNS = int(os.environ.get("RUNS", "5"))
READY_LINE = "giao diện cửa sổ 0 đã sẵn sàng"
LIMIT_S = 60


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(parent, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def rss_kib(pid):
    total = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def keep_local(data, port):
    """No filter list and no news source to fetch, and the update feed on a loopback port that
    refuses: the runs measure the start-up, never the network, and send nothing past this
    machine."""
    os.makedirs(data)
    with open(os.path.join(data, "settings.json"), "w", encoding="utf-8") as f:
        json.dump({"filterLists": [], "newsSources": [],
                   "updateFeed": f"https://127.0.0.1:{port}/latest.json"}, f)


def environment(home):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    env["TALVO_DATA_DIR"] = os.path.join(home, "data")
    env["XDG_RUNTIME_DIR"] = os.path.join(home, "run")
    env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
    env["XDG_CACHE_HOME"] = os.path.join(home, "cache")
    env["HOME"] = home
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    return env


def finish(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def run_browser(home, refused_port):
    env = environment(home)
    keep_local(env["TALVO_DATA_DIR"], refused_port)
    log = os.path.join(env["TALVO_DATA_DIR"], "Logs", "talvo.log")
    start = time.monotonic()
    proc = subprocess.Popen([os.path.join(BUILD, "talvo-browser")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.monotonic() - start < LIMIT_S:
            try:
                with open(log, encoding="utf-8", errors="replace") as f:
                    if READY_LINE in f.read():
                        return time.monotonic() - start, rss_kib(proc.pid)
            except FileNotFoundError:
                pass
            if proc.poll() is not None:
                raise RuntimeError("the browser ended before its shell was ready")
            time.sleep(0.002)
        raise RuntimeError("the browser's shell was not ready in time")
    finally:
        finish(proc)


def run_bare(home):
    env = environment(home)
    start = time.monotonic()
    proc = subprocess.Popen([os.path.join(BUILD, "bench", "startup_bare_view"),
                             os.path.join(ROOT, "ui", "shell", "shell.html")], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = proc.stdout.readline().strip()
        if line != "ready":
            raise RuntimeError(f"the bare view reported {line!r}")
        return time.monotonic() - start, rss_kib(proc.pid)
    finally:
        finish(proc)


def main():
    results = {"browser": [], "bare view": []}
    # Bound and never listening: connections to it are refused at once, and no other program
    # can take the port while the runs last.
    refused = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refused.bind(("127.0.0.1", 0))
    runs = (("bare view", run_bare), ("browser", lambda home: run_browser(home, refused.getsockname()[1])))
    for _ in range(RUNS):
        for name, run in runs:
            home = tempfile.mkdtemp(prefix="talvo-startup-")
            try:
                results[name].append(run(home))
            finally:
                shutil.rmtree(home, ignore_errors=True)
    refused.close()
    print(f"{'program':<10} {'runs':>4} {'median ms':>10} {'median MiB':>11}")
    medians = {}
    for name, rows in results.items():
        ms = statistics.median(t for t, _ in rows) * 1000
        mib = statistics.median(m for _, m in rows) / 1024
        medians[name] = (ms, mib)
        print(f"{name:<10} {len(rows):>4} {ms:>10.0f} {mib:>11.0f}")
    (b_ms, b_mib), (v_ms, v_mib) = medians["browser"], medians["bare view"]
    print(f"{'ratio':<10} {'':>4} {b_ms / v_ms:>10.2f} {b_mib / v_mib:>11.2f}")


if __name__ == "__main__":
    main()
