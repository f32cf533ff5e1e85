#!/usr/bin/env python3
"""Kills the browser at random moments while its tabs change and it saves, then checks that
every state file it keeps still reads whole (old or new content, never a torn one).

Outside CTest: bounded rounds, loopback pages only, offscreen.

    scripts/kill-check.py [--rounds N] [--build build]
"""

import argparse
import http.server
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time

STATE_FILES = ["session.json", "settings.json", "run-state.json", "stats.json", "downloads.json", "usage.json",
               "session.crashed.json"]


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = f"<title>{self.path}</title>".encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def state_text(probe, env, name):
    out = subprocess.run([probe, "state-file", name], env=env, capture_output=True, text=True, timeout=30)
    return out.stdout.rstrip("\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--build", default="build")
    args = parser.parse_args()
    program = os.path.join(args.build, "talvo-browser")
    probe = os.path.join(args.build, "talvo-probe")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"

    failures = 0
    with tempfile.TemporaryDirectory(prefix="talvo-kill-") as tmp:
        env = dict(os.environ, TALVO_DATA_DIR=os.path.join(tmp, "data"), XDG_RUNTIME_DIR=os.path.join(tmp, "run"),
                   XDG_CONFIG_HOME=os.path.join(tmp, "config"), QT_QPA_PLATFORM="offscreen")
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        for round_ in range(args.rounds):
            first = subprocess.Popen([program, f"{base}/r{round_}/a", f"{base}/r{round_}/b"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + random.uniform(2, 25)
            # Hand over further addresses while it runs: each one changes the session.
            n = 0
            while time.monotonic() < deadline:
                subprocess.run([program, f"{base}/r{round_}/t{n}"], env=env, timeout=30,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                n += 1
                time.sleep(random.uniform(0.1, 1.5))
            first.send_signal(signal.SIGKILL)
            first.wait(timeout=30)
            for name in STATE_FILES:
                if not os.path.exists(os.path.join(env["TALVO_DATA_DIR"], name)):
                    continue
                text = state_text(probe, env, name)
                try:
                    json.loads(text)
                except ValueError:
                    failures += 1
                    print(f"round {round_}: {name} does not read: {text[:200]!r}")
            print(f"round {round_}: killed after {n} hand-overs")
    server.shutdown()
    print("every state file read whole" if failures == 0 else f"{failures} state files did not read")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
