#!/usr/bin/env python3
"""bench/startup/run.py: the browser's start-up and memory beside a bare Qt WebEngine view
(bench/startup/bare_view.cpp) showing the same loopback pages.

  cmake --build build --target talvo-browser startup_bare_view
  bench/startup/run.py [BUILD_DIR...]            start-up times
  bench/startup/run.py --memory [BUILD_DIR...]   memory per process kind, 1 and 20 tabs

With more than one build folder (a build of the change and one of what it started from),
the browsers of all of them take turns with the bare view of the first, each run in a row of
its own, so that a change is measured against the same spell of the machine's load.

Both programs are given the address of a page served on a loopback port; the page asks for
one more address of that server from its load event, so "page loaded" is the instant the
server sees that ask, the same for both programs. Start-up gives two figures: exec to the
page loaded in its tab, and exec to the page loaded with the shell ready (the shell's ready
reaching the core, its DEBUG line in the log; for the bare view the same as the first). The
programs run in turns, RUNS rounds (7 by default), each with a fresh data folder; the table
gives medians and the ratios to the bare view.

The bare view runs twice a round: as it comes, and drawing in software (the toolkit's software
scene graph, QT_QUICK_BACKEND=software), which is how the browser draws on a machine without
graphics hardware; the tables give each program's ratio to both. Each program is timed twice
a round: once with empty caches, as at the first start on a
machine, and once with the shader caches an earlier start of the same program left behind
(its own cache folder, filled by one run before the rounds that is not counted), as at every
later start. Without a graphics card GL is Mesa's software renderer, which compiles every shader
the first time it meets it; the compiled shaders are kept in the cache folder (Mesa's and the
toolkit's shader caches, nothing else), and with them missing the compiling takes hundreds of
milliseconds of the bare view's start.

The memory mode opens 1, then 20 pages, each of its own loopback address (127.0.0.1 to
127.0.0.20, so each is a site of its own as on the web), in both programs; the tabs of both
are each shown until drawn, as a user going through them would see them. The anchor is the
bare view with the shell's document (served from this tree's ui/ folder, a loopback site of its
own) in a view above its tabs, as tall as the browser's tab strip and toolbar: the page plus
what a chrome made of a web page needs; the bare view with the pages alone is shown beside it.
After a quiet spell (SETTLE seconds, 6 by default) it adds up the proportional set size (PSS,
from /proc/<pid>/smaps_rollup) of every process of the program by kind, medians of MEMORY_RUNS
rounds (3 by default), and the private memory (the pages of a process alone). A shared
library's pages are shared out among every process that maps them, other programs' as well, so
PSS moves with what else runs on the machine: the private figures hold still. Which renderer
shows which page is learnt afterwards through the engine's remote debugging port: each page in
turn holds a large buffer for a moment and the renderer that grew is its own.

With DISPLAY set the programs run on that X server (Xvfb with a window manager is what the
figures are meant for), else offscreen; as root the engine's sandbox is switched off. The
browser's settings fetch nothing (no filter list, no news source, the update feed on a
loopback port that refuses), so nothing leaves this machine."""
import base64
import http.server
import json
import os
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
MEMORY = "--memory" in sys.argv[1:]
BUILDS = [os.path.abspath(a) for a in ARGS] or [os.path.join(ROOT, "build")]
BUILD = BUILDS[0]
RUNS = int(os.environ.get("RUNS", "7"))
MEMORY_RUNS = int(os.environ.get("MEMORY_RUNS", "3"))
SETTLE_S = float(os.environ.get("SETTLE", "6"))
SHELL_PATH = "/ui/shell/shell.html"
READY_LINE = "giao diện cửa sổ 0 đã sẵn sàng"
LIMIT_S = 60
MARK_MIB = 96

# A page of some weight, like an article: text, a style sheet and a picture, with the ask that
# tells the server it has loaded.
PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Trang {n}</title>
<style>body{{font:16px/1.5 sans-serif;max-width:46em;margin:2em auto;color:#222}}
h1{{font-size:2em}} p{{margin:0 0 1em}} .pic{{width:100%;height:180px;border-radius:8px;
background:linear-gradient(135deg,#4a8,#48c)}}</style></head><body>
<h1>Trang thử số {n}</h1><div class="pic"></div>
{paragraphs}
<script>addEventListener('load', function () {{ new Image().src = '/loaded/{token}'; }});</script>
</body></html>"""
PARAGRAPH = ("<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
             "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
             "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat.</p>\n")


# ---- Loopback pages

class Site:
    """One loopback address serving /page/<token>; the time each token's load was told. With
    a folder it serves that folder's files under /ui/ as well."""

    def __init__(self, host, n, ui_dir=None):
        self.loaded = {}
        self.lock = threading.Lock()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                parts = self.path.split("/")
                if len(parts) == 3 and parts[1] == "loaded":
                    with site.lock:
                        site.loaded.setdefault(parts[2], time.time())
                    self.send_response(204)
                    self.end_headers()
                    return
                if len(parts) == 3 and parts[1] == "page":
                    body = PAGE.format(n=n, token=parts[2], paragraphs=PARAGRAPH * 40).encode()
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Content-Length", str(len(body)))
                    self.send_header("Cache-Control", "no-store")
                    self.end_headers()
                    self.wfile.write(body)
                    return
                body = ui_file(ui_dir, self.path) if ui_dir else None
                if body is not None:
                    self.send_response(200)
                    self.send_header("Content-Type", body[1])
                    self.send_header("Content-Length", str(len(body[0])))
                    self.end_headers()
                    self.wfile.write(body[0])
                    return
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((host, 0), Handler)
        self.host = host
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, token):
        return f"http://{self.host}:{self.port}/page/{token}"

    def loaded_at(self, token):
        with self.lock:
            return self.loaded.get(token)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


UI_TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript",
            ".svg": "image/svg+xml", ".png": "image/png", ".json": "application/json"}


def ui_file(ui_dir, path):
    """(body, type) of /ui/<file> from the folder, or None: nothing outside it is served."""
    path = urllib.parse.urlparse(path).path
    if not path.startswith("/ui/"):
        return None
    root = os.path.realpath(ui_dir)
    name = os.path.realpath(os.path.join(root, urllib.parse.unquote(path[len("/ui/"):])))
    if not name.startswith(root + os.sep) or not os.path.isfile(name):
        return None
    with open(name, "rb") as f:
        return f.read(), UI_TYPES.get(os.path.splitext(name)[1], "application/octet-stream")


# ---- Processes

def process_table():
    """pid -> (parent, command line) of every process now."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().split(b"\0")
        except OSError:
            continue
        table[int(entry)] = (parent, [c.decode(errors="replace") for c in cmdline if c])
    return table


def descendants(pid, table):
    children = {}
    for p, (parent, _) in table.items():
        children.setdefault(parent, []).append(p)
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def process_type(cmdline):
    for arg in cmdline:
        if arg.startswith("--type="):
            return arg[len("--type="):]
    return None


def helper_kinds(pid):
    """pid -> kind for the program and the engine's helpers; the renderers (forked from a
    zygote, carrying its command line) as "renderer"."""
    table = process_table()
    kinds = {}
    for p in descendants(pid, table):
        if p == pid:
            kinds[p] = "browser"
            continue
        parent, cmdline = table[p]
        kind = process_type(cmdline)
        if kind == "zygote" and parent == pid:
            kinds[p] = "engine helpers"
        elif kind == "zygote" or kind == "renderer":
            kinds[p] = "renderer"
        elif kind in ("gpu-process", "utility"):
            kinds[p] = "engine helpers"
        else:
            kinds[p] = "other programs"
    return kinds


def memory_kib(pid):
    """(PSS, private) KiB of the process: private pages are its own alone, whoever else maps
    the same libraries."""
    pss = private = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
                elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                    private += int(line.split()[1])
    except OSError:
        pass
    return pss, private


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


# ---- The engine's remote debugging protocol, over the least of a WebSocket client

class DevTools:
    def __init__(self, ws_url, timeout=15):
        u = urllib.parse.urlparse(ws_url)
        self.sock = socket.create_connection((u.hostname, u.port), timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {u.path} HTTP/1.1\r\nHost: {u.hostname}:{u.port}\r\n"
                           "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the debugging port closed the connection")
            head += chunk
        head, self.pending = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise RuntimeError(f"the debugging port refused the WebSocket: {head[:80]!r}")
        self.next_id = 0

    def _exact(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the debugging port closed the connection")
            self.pending += chunk
        out, self.pending = self.pending[:n], self.pending[n:]
        return out

    def _send(self, opcode, data):
        mask = os.urandom(4)
        n = len(data)
        head = bytearray([0x80 | opcode])
        if n < 126:
            head.append(0x80 | n)
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        self.sock.sendall(bytes(head) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _message(self):
        data = b""
        while True:
            b0, b1 = self._exact(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._exact(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._exact(8))[0]
            payload = self._exact(n)
            opcode = b0 & 0x0F
            if opcode == 0x9:
                self._send(0xA, payload)
                continue
            if opcode == 0x8:
                raise RuntimeError("the debugging port closed the WebSocket")
            if opcode in (0x1, 0x0):
                data += payload
                if b0 & 0x80:
                    return json.loads(data)

    def call(self, method, **params):
        self.next_id += 1
        self._send(0x1, json.dumps({"id": self.next_id, "method": method, "params": params}).encode())
        while True:
            message = self._message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        return result.get("result", {}).get("value")

    def close(self):
        self.sock.close()


def page_targets(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as r:
        return [t for t in json.load(r) if t.get("type") == "page"]


def page_kind(url):
    if url.startswith("talvo://localhost/shell") or urllib.parse.urlparse(url).path == SHELL_PATH:
        return "shell"
    if url.startswith("talvo://localhost/popup"):
        return "popup layer"
    if url.startswith("talvo:"):
        return "internal pages"
    return "web pages"


def renderer_kinds(port, renderers):
    """renderer pid -> the kinds of page it shows: each page holds MARK_MIB MiB for a moment
    and the renderer that grew by most of it is its own."""
    shows = {}
    for target in page_targets(port):
        try:
            tools = DevTools(target["webSocketDebuggerUrl"])
        except (OSError, RuntimeError):
            continue
        try:
            before = {p: rss_kib(p) for p in renderers}
            tools.evaluate(f"(globalThis.__benchMark = new Uint8Array({MARK_MIB} << 20).fill(1)).length")
            grown = {p: rss_kib(p) - before[p] for p in renderers}
            tools.evaluate("delete globalThis.__benchMark")
            tools.call("HeapProfiler.collectGarbage")
        except (OSError, RuntimeError):
            continue
        finally:
            tools.close()
        pid = max(grown, key=grown.get, default=None)
        if pid is not None and grown[pid] > MARK_MIB * 1024 * 2 // 3:
            shows.setdefault(pid, set()).add(page_kind(target.get("url", "")))
    return shows


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, condition, proc, limit=LIMIT_S):
    start = time.monotonic()
    while time.monotonic() - start < limit:
        value = condition()
        if value:
            return value
        if proc.poll() is not None:
            raise RuntimeError(f"the program ended before {what}")
        time.sleep(0.002)
    raise RuntimeError(f"no {what} in {limit} s")


# ---- The two programs

def keep_local(data, port):
    """No filter list and no news source to fetch, and the update feed on a loopback port that
    refuses: the runs measure the start-up, never the network, and send nothing past this
    machine."""
    os.makedirs(data)
    with open(os.path.join(data, "settings.json"), "w", encoding="utf-8") as f:
        json.dump({"filterLists": [], "newsSources": [],
                   "updateFeed": f"https://127.0.0.1:{port}/latest.json"}, f)


def environment(home, debug_port=None, cache=None):
    """The program's environment inside the folder; with `cache` its caches (the shader
    caches) are kept there instead, across runs."""
    env = dict(os.environ)
    if not env.get("DISPLAY"):
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    env.pop("QTWEBENGINE_REMOTE_DEBUGGING", None)
    if debug_port:
        env["QTWEBENGINE_REMOTE_DEBUGGING"] = f"127.0.0.1:{debug_port}"
    env["TALVO_DATA_DIR"] = os.path.join(home, "data")
    env["XDG_RUNTIME_DIR"] = os.path.join(home, "run")
    env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
    env["XDG_CACHE_HOME"] = cache or os.path.join(home, "cache")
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


def log_line_at(log, text):
    """The Unix time of the log's first line holding the text (the log stamps milliseconds)."""
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            for line in f:
                if text in line:
                    return int(line.split(" ", 1)[0]) / 1000
    except (FileNotFoundError, ValueError):
        pass
    return None


class Browser:
    def __init__(self, home, refused_port, urls, debug_port=None, build=BUILD, cache=None):
        env = environment(home, debug_port, cache)
        keep_local(env["TALVO_DATA_DIR"], refused_port)
        self.log = os.path.join(env["TALVO_DATA_DIR"], "Logs", "talvo.log")
        self.started = time.time()
        self.proc = subprocess.Popen([os.path.join(build, "talvo-browser"), *urls], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def shell_ready(self):
        return wait_for("a ready shell", lambda: log_line_at(self.log, READY_LINE), self.proc)


class BareView:
    def __init__(self, home, urls, debug_port=None, chrome=None, cache=None, software=False):
        env = environment(home, debug_port, cache)
        if software:
            env["QT_QUICK_BACKEND"] = "software"
        self.started = time.time()
        first = ["--chrome", chrome] if chrome else []
        self.proc = subprocess.Popen([os.path.join(BUILD, "bench", "startup_bare_view"), *first, *urls], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def all_loaded(self):
        line = self.proc.stdout.readline().strip()
        if line != "ready":
            raise RuntimeError(f"the bare view reported {line!r}")


# ---- Start-up

def time_browser(home, refused_port, site, token, build, cache):
    b = Browser(home, refused_port, [site.url(token)], build=build, cache=cache)
    try:
        page = wait_for("loaded page", lambda: site.loaded_at(token), b.proc)
        shell = b.shell_ready()
        return page - b.started, max(page, shell) - b.started
    finally:
        finish(b.proc)


def time_bare(home, site, token, cache, software=False):
    v = BareView(home, [site.url(token)], cache=cache, software=software)
    try:
        page = wait_for("loaded page", lambda: site.loaded_at(token), v.proc)
        return page - v.started, page - v.started
    finally:
        finish(v.proc)


def browser_names():
    """The label of each build's browser: "browser" alone, else each with its folder."""
    if len(BUILDS) == 1:
        return {"browser": BUILDS[0]}
    return {f"browser {a}": b for a, b in zip(ARGS, BUILDS)}


def start_up(refused_port):
    site = Site("127.0.0.1", 1)
    browsers = browser_names()
    anchors = ("bare view", "bare view, software")
    runs = [(name, lambda home, token, cache, soft=soft: time_bare(home, site, token, cache, soft))
            for name, soft in zip(anchors, (False, True))]
    runs += [(name, lambda home, token, cache, build=build: time_browser(home, refused_port, site, token, build, cache))
             for name, build in browsers.items()]
    caches = {name: tempfile.mkdtemp(prefix="talvo-startup-cache-") for name, _ in runs}
    starts = ("empty caches", "caches kept")
    results = {(name, start): [] for name, _ in runs for start in starts}

    def one(name, run, token, cache):
        home = tempfile.mkdtemp(prefix="talvo-startup-")
        try:
            return run(home, token, cache)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    try:
        for i, (name, run) in enumerate(runs):
            one(name, run, f"{i}-fill", caches[name])
        for round_ in range(RUNS):
            for i, (name, run) in enumerate(runs):
                results[(name, starts[0])].append(one(name, run, f"{i}-{round_}-empty", None))
                results[(name, starts[1])].append(one(name, run, f"{i}-{round_}-kept", caches[name]))
    finally:
        for cache in caches.values():
            shutil.rmtree(cache, ignore_errors=True)
    site.close()
    print(f"start-up, {RUNS} interleaved runs, medians ({display_name()}), load average "
          + " ".join(f"{x:.1f}" for x in os.getloadavg()))
    width = max(34, *(len(n) + 2 for n in browsers))
    for start, told in zip(starts, ("empty caches: the first start on this machine",
                                    "shader caches kept from an earlier start: every later start")):
        print(f"\n{told}")
        for i, label in enumerate(("the page loaded in its tab", "the page loaded, shell ready")):
            print(f"\nexec to {label}")
            print(f"{'program':<{width}} {'ms':>6} {'ratio':>6} {'to software':>11}")
            v, soft = (statistics.median(r[i] for r in results[(a, start)]) * 1000 for a in anchors)
            for name in [*anchors, *browsers]:
                b = statistics.median(r[i] for r in results[(name, start)]) * 1000
                print(f"{name:<{width}} {b:>6.0f} {b / v:>6.2f} {b / soft:>11.2f}")


def display_name():
    return "X display " + os.environ["DISPLAY"] if os.environ.get("DISPLAY") else "offscreen"


# ---- Memory

def painted(debug_port, url):
    """Whether the page at the address has been drawn at least once."""
    target = next((t for t in page_targets(debug_port) if t["url"] == url), None)
    if target is None:
        return False
    tools = DevTools(target["webSocketDebuggerUrl"])
    try:
        drawn = bool(tools.evaluate("performance.getEntriesByType('paint').length"))
    finally:
        tools.close()
    if not drawn:
        time.sleep(0.02)
    return drawn


def show_every_tab(debug_port, sites, token, proc):
    """Shows each tab of the pages in turn, as a user going through them would, each until its
    page has been drawn (a tab shown for a moment may never be, its view arriving later), until
    every page has loaded; the last one stays shown. They are the last tabs of the strip:
    start-up opens its first tab, then one per address given."""
    shell = wait_for("a shell page", lambda: next(
        (t for t in page_targets(debug_port) if t["url"].startswith("talvo://localhost/shell")), None), proc)
    tools = DevTools(shell["webSocketDebuggerUrl"])
    try:
        ids = wait_for("the tab strip", lambda: tools.evaluate(
            "Array.from(document.querySelectorAll('[aria-selected][data-id]'), e => +e.dataset.id)") or None, proc)
        for tab, site in zip(ids[-len(sites):], sites):
            tools.evaluate(f"window.ipc.postMessage(JSON.stringify({{cmd: 'activateTab', id: {tab}}}))")
            wait_for(f"tab {tab} drawn", lambda: painted(debug_port, site.url(token)), proc)
        wait_for("every page loaded", lambda: all(s.loaded_at(token) for s in sites), proc)
    finally:
        tools.close()


def measure(program, debug_port, sites, token):
    """kind -> (processes, PSS KiB, private KiB) once every page has loaded and the program has
    been quiet."""
    try:
        # The browser shows the last tab at once and each other one when it is shown.
        first = sites[-1] if isinstance(program, Browser) else sites[0]
        wait_for("loaded page", lambda: first.loaded_at(token), program.proc)
        if isinstance(program, Browser):
            program.shell_ready()
            show_every_tab(debug_port, sites, token, program.proc)
        else:
            program.all_loaded()
        time.sleep(SETTLE_S)
        kinds = helper_kinds(program.proc.pid)
        sizes = {p: memory_kib(p) for p in kinds}
        renderers = [p for p, k in kinds.items() if k == "renderer"]
        shows = renderer_kinds(debug_port, renderers)
        figures = {}
        for p, kind in kinds.items():
            if kind == "renderer":
                kind = " + ".join(sorted(shows[p])) if p in shows else "spare renderer"
            n, pss, private = figures.get(kind, (0, 0, 0))
            figures[kind] = (n + 1, pss + sizes[p][0], private + sizes[p][1])
        return figures
    finally:
        finish(program.proc)


def memory(refused_port):
    sites = [Site(f"127.0.0.{i}", i) for i in range(1, 21)]
    ui = Site("127.0.0.21", 21, os.path.join(ROOT, "ui"))
    chrome = f"http://{ui.host}:{ui.port}{SHELL_PATH}"
    browsers = browser_names()
    print(f"memory after load, PSS over every process, medians of {MEMORY_RUNS} runs, "
          f"{SETTLE_S:g} s after the last page loaded ({display_name()})")
    for count in (1, 20):
        programs = {"bare view": lambda home, urls, port: BareView(home, urls, port),
                    "anchor": lambda home, urls, port: BareView(home, urls, port, chrome)}
        programs.update({name: lambda home, urls, port, build=build: Browser(home, refused_port, urls, port, build)
                         for name, build in browsers.items()})
        results = {name: [] for name in programs}
        for round_ in range(MEMORY_RUNS):
            for i, (name, make) in enumerate(programs.items()):
                home = tempfile.mkdtemp(prefix="talvo-memory-")
                token = f"{i}-{count}-{round_}"
                port = free_port()
                try:
                    program = make(home, [s.url(token) for s in sites[:count]], port)
                    results[name].append(measure(program, port, sites[:count], token))
                finally:
                    shutil.rmtree(home, ignore_errors=True)
        width = max(10, *(len(n) for n in programs))
        print(f"\n{count} tab{'s' if count > 1 else ''} (anchor: the bare view with the shell's document above)")
        print(f"{'program':<{width}} {'process kind':<28} {'processes':>9} {'PSS MiB':>8} {'private':>8}")
        totals = {}
        for name, runs in results.items():
            for kind in sorted({k for r in runs for k in r}):
                row = [statistics.median(r.get(kind, (0, 0, 0))[i] for r in runs) for i in range(3)]
                print(f"{name:<{width}} {kind:<28} {row[0]:>9g} {row[1] / 1024:>8.0f} {row[2] / 1024:>8.0f}")
            row = [statistics.median(sum(f[i] for f in r.values()) for r in runs) for i in range(3)]
            totals[name] = row
            print(f"{name:<{width}} {'all':<28} {row[0]:>9g} {row[1] / 1024:>8.0f} {row[2] / 1024:>8.0f}")
        for name in browsers:
            for other in ("anchor", "bare view"):
                ratio = [totals[name][i] / totals[other][i] for i in (1, 2)]
                print(f"{name + ' / ' + other:<{width + 39}} {ratio[0]:>8.2f} {ratio[1]:>8.2f}")
    for s in [*sites, ui]:
        s.close()


def main():
    # Bound and never listening: connections to it are refused at once, and no other program
    # can take the port while the runs last.
    refused = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refused.bind(("127.0.0.1", 0))
    try:
        if MEMORY:
            memory(refused.getsockname()[1])
        else:
            start_up(refused.getsockname()[1])
    finally:
        refused.close()


if __name__ == "__main__":
    main()
