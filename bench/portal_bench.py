#!/usr/bin/env python3
"""Whole-program timings of Harrowen on an installed tree against the service's stand-in on
127.0.0.1, under Xvfb, with public tools only (xdotool, /proc):

  1. start -> portal shown: from the program's start to its first channel page, with the
     steps between (window shown, login answered and portal entered) from the client's
     developer trace;
  2. idle CPU of the client's process tree (its browser engine processes included) over 60 s
     at the idle portal, the window shown, then collapsed to the top strip by a drag of its
     caption against the screen's top edge; in percent of one core;
  3. a guide link of the newspaper channel activated -> the reader's first spread, with the
     reader's start between: the first issue over HTTP, then the pictorial over BitTorrent
     (the stand-in's own torrent), each on a new start.

    bench/portal_bench.py [--build build/run] [--port 8634] [--display :64] [--idle 60]

The build is an optimised run build (scripts/run.sh makes build/run). One run; the figures go
to standard output. The first start of a fresh tree asks for the location (answered with
Return) and is not timed.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICKS = os.sysconf("SC_CLK_TCK")


def run(*args, **kwargs):
    return subprocess.run(args, check=True, **kwargs)


class Trace:
    """The stderr lines of a process (and the readers it starts), each with its arrival."""

    def __init__(self, stream):
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in iter(stream.readline, b""):
            with self.lock:
                self.lines.append((time.monotonic(), raw.decode("utf-8", "replace").rstrip()))

    def wait_for(self, pattern, after=0.0, timeout=120.0):
        """The arrival of the first line after `after` that matches `pattern`."""
        end = time.monotonic() + timeout
        regex = re.compile(pattern)
        while time.monotonic() < end:
            with self.lock:
                for at, line in self.lines:
                    if at >= after and regex.search(line):
                        return at
            time.sleep(0.02)
        raise TimeoutError(pattern)


def tree_of(pid):
    """The process and its descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(parents.get(current, []))
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / TICKS


_snapshot = {}


def snapshot(pids):
    _snapshot.clear()
    for pid in pids:
        _snapshot[pid] = cpu_seconds([pid])


def name_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            words = f.read().split(b"\0")
        name = os.path.basename(words[0].decode())
        kind = [w.decode() for w in words if w.startswith(b"--type=")]
        return name + (" " + kind[0][7:] if kind else "")
    except OSError:
        return "?"


def measure_idle(pid, seconds):
    """Percent of one core that the tree of `pid` used over `seconds`, and the share of each
    process ("name type": percent)."""
    pids = tree_of(pid)
    snapshot(pids)
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    shares = {}
    for p in tree_of(pid):
        # Processes that started meanwhile count whole.
        used = cpu_seconds([p]) - _snapshot.get(p, 0.0)
        name = name_of(p)
        shares[name] = shares.get(name, 0.0) + 100.0 * used / elapsed
    return sum(shares.values()), shares


def xdotool(*args):
    return subprocess.run(("xdotool",) + args, check=True, capture_output=True,
                          text=True).stdout.strip()


def window_geometry(title):
    ids = xdotool("search", "--name", "^" + title + "$").split()
    if not ids:
        return None
    out = xdotool("getwindowgeometry", "--shell", ids[-1])
    values = dict(line.split("=", 1) for line in out.splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def wait_for_window(title, timeout=60.0, predicate=lambda g: True):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            geometry = window_geometry(title)
        except subprocess.CalledProcessError:
            geometry = None
        if geometry and predicate(geometry):
            return geometry
        time.sleep(0.1)
    raise TimeoutError(title)


def xdotool_ok(*args):
    return subprocess.run(("xdotool",) + args, capture_output=True).returncode == 0


def poll(done, timeout=120.0):
    """The moment `done` first answers true."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if done():
            return time.monotonic()
        time.sleep(0.02)
    raise TimeoutError("not done")


def stop(process):
    """Ends the process and the processes it started."""
    pids = tree_of(process.pid)
    for pid in reversed(pids):
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        process.wait()


def end_readers(tree):
    """Ends the readers of the tree, which outlive the client that started them."""
    reader = os.path.join(tree, "Reader", "Pagrin").encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if f.read().split(b"\0")[0] == reader:
                    os.kill(int(entry), signal.SIGTERM)
        except OSError:
            pass
    time.sleep(1)


def print_timeline(trace, since):
    """The trace lines that came after `since`, in ms from it."""
    with trace.lock:
        for at, line in trace.lines:
            if at >= since:
                print(f"  {1000 * (at - since):8.0f} ms  {line}")


def first_spread_road(client, work, road, tabs, timeline=False):
    """Clicks the newspaper channel's link `tabs` of a freshly started client and times the
    reader's window and its first spread."""
    trace = Trace(client.stderr)
    trace.wait_for("a channel page completed")
    time.sleep(5)
    x, y, width, height = wait_for_window("QZVMang Reader", 10, lambda g: g[3] > 200)
    asked = time.monotonic()
    xdotool("mousemove", str(x + 20), str(y + 134), "click", "1")
    trace.wait_for(r"a channel page completed: .*channel1\.htm", after=asked)
    # The page may complete once more (its host's answer after the cached copy): the keys
    # go to the page that stays.
    time.sleep(3)
    xdotool("mousemove", str(x + width - 20), str(y + height - 120), "click", "1")
    time.sleep(0.3)
    xdotool("key", *(["Tab"] * tabs))
    time.sleep(0.3)
    first_spread = os.path.join(work, "temp", "FKXWTemp", "FKXW0TMin.tmp")
    if os.path.exists(first_spread):
        os.remove(first_spread)
    clicked = time.monotonic()
    xdotool("key", "Return")
    try:
        reader = poll(lambda: xdotool_ok("search", "--name", "Tessaly 阅读器"))
        spread = poll(lambda: os.path.exists(first_spread))
    except TimeoutError:
        with trace.lock:
            for at, line in trace.lines:
                if at >= clicked and ("harrowen" in line or "pagrin" in line):
                    print(f"  {at - clicked:7.3f} {line}", file=sys.stderr)
        raise
    print(f"guide link -> reader's first spread, over {road}")
    print(f"  reader's window      {1000 * (reader - clicked):7.0f} ms  "
          "(guide fetched, queued, task added, reader started)")
    print(f"  first spread drawn   {1000 * (spread - clicked):7.0f} ms  "
          "(its cache file written)")
    if timeline:
        time.sleep(0.5)
        print_timeline(trace, clicked)


def start_and_idle(tree, env, options, children):
    """Times the start to the portal, then the idle portal's CPU, shown and collapsed."""
    # 1. Start -> portal shown.
    started = time.monotonic()
    client = subprocess.Popen([os.path.join(tree, "Harrowen")], env=env,
                              stderr=subprocess.PIPE)
    children.append(client)
    trace = Trace(client.stderr)
    engine = trace.wait_for("Using Multithreaded OpenGL|Init Parameters")
    shown = trace.wait_for("the window is shown")
    entered = trace.wait_for("the portal is entered")
    page = trace.wait_for("a channel page completed")
    print("start -> portal shown")
    print(f"  browser engine    {1000 * (engine - started):7.0f} ms  (its first message)")
    print(f"  window shown      {1000 * (shown - started):7.0f} ms  (eight forms made)")
    print(f"  portal entered    {1000 * (entered - started):7.0f} ms  (login answered)")
    print(f"  first page shown  {1000 * (page - started):7.0f} ms")

    # 2. Idle CPU, shown, then collapsed to the strip.
    time.sleep(15)  # the pop-up, the new-issue watcher and the first page settle
    percent, shares = measure_idle(client.pid, options.idle)
    print(f"idle CPU, shown:     {percent:5.2f} % of a core over {options.idle:.0f} s: " +
          ", ".join(f"{name} {share:.2f}" for name, share in shares.items()))
    x, y, width, height = wait_for_window("QZVMang Reader")
    xdotool("mousemove", str(x + width // 2), str(y + 8), "mousedown", "1")
    for step in range(1, 11):
        xdotool("mousemove", str(x + width // 2), str(max(0, y + 8 - step * (y + 8) // 10)))
        time.sleep(0.03)
    xdotool("mousemove", str(x + width // 2), "0", "mouseup", "1")
    xdotool("mousemove", "960", "700")
    collapsed = wait_for_window("QZVMang Reader", 10, lambda g: g[3] < 40)
    time.sleep(5)
    percent, shares = measure_idle(client.pid, options.idle)
    print(f"idle CPU, collapsed: {percent:5.2f} % of a core over {options.idle:.0f} s "
          f"(strip {collapsed[2]}x{collapsed[3]}): " +
          ", ".join(f"{name} {share:.2f}" for name, share in shares.items()))
    stop(client)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "run"))
    parser.add_argument("--port", type=int, default=8634)
    parser.add_argument("--display", default=":64")
    parser.add_argument("--idle", type=float, default=60.0)
    parser.add_argument("--timeline", action="store_true",
                        help="the trace lines after each click, with their times")
    parser.add_argument("--roads-only", action="store_true",
                        help="only the guide links to the first spread")
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="portal-bench-")
    tree = os.path.join(work, "Tessaly")
    os.environ["DISPLAY"] = options.display  # for xdotool
    env = dict(os.environ)
    env.update({
        "DISPLAY": options.display,
        "QT_QPA_PLATFORM": "xcb",
        "KXW_INSTALL_DIR": tree,
        "KXW_REGISTRY_FILE": os.path.join(work, "registry.reg"),
        "KXW_RUNTIME_DIR": os.path.join(work, "runtime"),
        "KXW_TEMP_DIR": os.path.join(work, "temp"),
        "KXW_SERVICE_URL": f"http://127.0.0.1:{options.port}",
        "KXW_NO_DISCOVERY": "1",
        "QT_LOGGING_RULES": "harrowen.*=true;pagrin.*=true",
        "QT_MESSAGE_PATTERN": "%{category} %{message}",
    })
    if os.getuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    for folder in ("runtime", "temp"):
        os.makedirs(os.path.join(work, folder), mode=0o700)
    children = []
    try:
        xvfb = subprocess.Popen(["Xvfb", options.display, "-screen", "0", "1920x1080x24",
                                 "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
        children.append(xvfb)
        time.sleep(1)
        run("bash", os.path.join(ROOT, "scripts", "install.sh"), options.build, tree, env=env,
            stdout=subprocess.DEVNULL)
        data = os.path.join(work, "data")
        shutil.copytree(os.path.join(ROOT, "service", "data"), data)
        with open(os.path.join(work, "secret"), "w") as f:
            f.write(os.urandom(16).hex() + "\n")
        standin = subprocess.Popen(
            [os.path.join(tree, "System", "standin"), "--port", str(options.port), "--data",
             data, "--port-file", os.path.join(work, "port"), "--secret-file",
             os.path.join(work, "secret"), "--samples"], env=env, stdout=subprocess.DEVNULL)
        children.append(standin)
        while not os.path.exists(os.path.join(work, "port")):
            time.sleep(0.05)
        # Channel 0 announces no new issues: the watcher would start their downloads and a
        # reader in the middle of the idle portal.
        with open(os.path.join(work, "secret")) as f:
            secret = f.read().strip()
        request = urllib.request.Request(
            f"http://127.0.0.1:{options.port}/__standin/watcher/clear",
            headers={"X-Standin-Secret": secret})
        with urllib.request.build_opener(urllib.request.ProxyHandler({})).open(request) as reply:
            assert reply.read() == b"ok\n"

        # The first start: the location is asked for and answered.
        first = subprocess.Popen([os.path.join(tree, "Harrowen")], env=env,
                                 stderr=subprocess.PIPE)
        trace = Trace(first.stderr)
        wait_for_window("系统设置")
        xdotool("search", "--name", "^系统设置$", "windowfocus", "--sync", "key", "Return")
        trace.wait_for("a channel page completed")
        time.sleep(2)
        stop(first)

        if not options.roads_only:
            start_and_idle(tree, env, options, children)
        # 3. A guide link -> the reader's first spread, on a new start each: the newspaper
        # channel's button, then the link by the keyboard. The page links the stand-in's
        # guides in order: the digital edition, the pictorial over BitTorrent (the torrent the
        # stand-in makes and seeds), the first issue over HTTP.
        for road, tabs in (("HTTP", 3), ("BitTorrent", 2)):
            client = subprocess.Popen([os.path.join(tree, "Harrowen")], env=env,
                                      stderr=subprocess.PIPE)
            children.append(client)
            first_spread_road(client, work, road, tabs, options.timeline)
            stop(client)
            end_readers(tree)
    finally:
        for child in reversed(children):
            stop(child)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
