#!/usr/bin/env python3
"""The GTK backend through the probe program, under an Xvfb display and openbox that this script
starts and stops itself. Usage: gtk_window_test.py PROBE"""
import json
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

WAIT = float(os.environ.get("TOOLKIT_TEST_WAIT", "30"))  # seconds; generous for a loaded machine
PROBE = sys.argv[1]
failures = []
started = []  # every probe process, stopped at the end whatever happened


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


def wait_until(predicate, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


def x(*command):
    return subprocess.run(command, capture_output=True, text=True, env=ENV).stdout


class Probe:
    def __init__(self, extra_env=None):
        env = dict(ENV, **(extra_env or {}))
        self.process = subprocess.Popen([PROBE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=env)
        started.append(self)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def send(self, line):
        try:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            check(False, f"the probe is still running to take: {line}")

    def wait_line(self, predicate, timeout=WAIT):
        for line in self.seen:
            if predicate(line):
                self.seen.remove(line)
                return line
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=0.1)
            except queue.Empty:
                continue
            if predicate(line):
                return line
            self.seen.append(line)
        return None

    def report(self, predicate, timeout=WAIT):
        def matches(line):
            return line.startswith("REPORT ") and predicate(json.loads(line[7:]))
        line = self.wait_line(matches, timeout)
        return json.loads(line[7:]) if line else None

    def step(self, step_id, **step):
        step["id"] = step_id
        self.send("step " + json.dumps(step))
        answer = self.report(lambda r: r.get("kind") == "result" and r.get("id") == step_id)
        check(answer is not None, f"step {step_id} answered")
        return answer or {}

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def window_id():
    found = wait_until(
        lambda: x("xdotool", "search", "--onlyvisible", "--name", "^Probe Window$").split())
    return found[0] if found else None


def state(win):
    return x("xprop", "-id", win, "_NET_WM_STATE")


def geometry(win):
    info = {}
    for line in x("xwininfo", "-id", win).splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            info[key.split()[-1]] = int(value)
    return (info.get("X"), info.get("Y"), info.get("Width"), info.get("Height"))


def size_fixed(win):
    hints = x("xprop", "-id", win, "WM_NORMAL_HINTS")
    return "maximum size: 400 by 460" in hints


def frame(win):
    return x("xprop", "-id", win, "_NET_FRAME_EXTENTS").split("=")[-1].strip()


def test_start(probe, win):
    ready = probe.report(lambda r: r.get("kind") == "ready")
    check(ready and ready["runs"] == 1 and ready["label"] == "main", f"first start: {ready}")
    check(ready and ready["href"] == "app://localhost/index.html", f"page address: {ready}")
    check('"Probe Window"' in x("xprop", "-id", win, "WM_NAME"), "window title")
    x0, y0, width, height = geometry(win)
    check((width, height) == (400, 460), f"logical size 400x460, got {width}x{height}")
    check(abs(x0 + width / 2 - 640) < 25 and abs(y0 + height / 2 - 512) < 25, f"centred: {x0},{y0}")
    check(size_fixed(win), "not resizable")
    check("Icon (2 x 2)" in x("xprop", "-id", win, "_NET_WM_ICON"), "default window icon")
    check("FULLSCREEN" not in state(win) and "ABOVE" not in state(win), "plain window state")
    active = lambda: hex(int(win)) in x("xprop", "-root", "_NET_ACTIVE_WINDOW")
    check(wait_until(active), "the window has the focus")


def test_invoke(probe):
    cases = [
        ({"cmd": "echo", "args": {"a": [1, "x"], "b": None}}, True, {"a": [1, "x"], "b": None}),
        ({"cmd": "nope"}, False, "Command nope not found"),
        ({"cmd": "Lock "}, False, "Command Lock  not found"),
        ({"cmd": "needs_string", "args": {}}, False,
         "invalid args `url` for command `needs_string`: command needs_string missing required key url"),
        ({"cmd": "needs_string", "args": {"url": 5}}, False,
         "invalid args `url` for command `needs_string`: invalid type: integer `5`, expected a string"),
        ({"cmd": "needs_string", "bytes": [1, 2]}, False,
         "invalid args `url` for command `needs_string`: command needs_string expected a value for "
         "key url but the IPC call used a bytes payload"),
        ({"cmd": "set_menu_visible", "args": {"visible": "false"}}, False,
         "invalid args `visible` for command `set_menu_visible`: invalid type: string \"false\", "
         "expected a boolean"),
        ({"cmd": "needs_string", "args": {"url": ""}}, True, ""),
        ({"version": True}, True, "2.3.4"),
        ({"cmd": "app.name"}, True, "Probe"),
        ({"method": "title"}, True, "Probe Window"),
        ({"method": "innerSize"}, True, {"width": 400, "height": 460}),
        ({"method": "scaleFactor"}, True, 1),
        ({"method": "isVisible"}, True, True),
        ({"method": "isResizable"}, True, False),
        ({"cmd": "tray.new"}, False, "tray.new is not implemented by this toolkit"),
    ]
    for number, (step, ok, expected) in enumerate(cases):
        answer = probe.step(f"invoke-{number}", **step)
        key = "value" if ok else "error"
        check(answer.get("ok") == ok and answer.get(key) == expected, f"{step}: {answer}")
    outer = probe.step("outer", method="outerSize").get("value", {})
    check(outer.get("width", 0) >= 400 and outer.get("height", 0) >= 460, f"outer size {outer}")


def test_events(probe):
    probe.send('thread-emit probe-event {"n": 1}')
    check(probe.wait_line(lambda l: l == "EMITTED probe-event ok"), "emit from a thread accepted")
    event = probe.report(lambda r: r.get("kind") == "event")
    check(event == {"kind": "event", "event": "probe-event", "payload": {"n": 1}}, f"event {event}")
    probe.send('thread-emit bad.name 1')
    refused = probe.wait_line(lambda l: l.startswith("EMITTED bad.name"))
    check(refused and "alphanumeric" in refused, f"bad event name refused: {refused}")
    emitted = probe.step("page-emit", cmd="event.emit", args={"event": "probe-event", "payload": 7})
    check(emitted.get("ok"), f"the page emits: {emitted}")
    event = probe.report(lambda r: r.get("kind") == "event")
    check(event and event["payload"] == 7, f"the page's own event arrives: {event}")
    check(probe.step("unlisten", unlisten=True).get("ok"), "unlisten answered")
    probe.send('thread-emit probe-event {"n": 2}')
    probe.send('thread-emit probe-other {"n": 3}')
    event = probe.report(lambda r: r.get("kind") == "event")
    check(event and event["event"] == "probe-other", f"after unlisten only the other event: {event}")


def menu_line(probe, instruction):
    probe.send(instruction)
    return probe.wait_line(lambda l: l.startswith("MENU "))


def test_menu(probe):
    items = "items=Help/How to Use;Help/Support;About/About Probe;"
    check(menu_line(probe, "menu-state") == "MENU visible=1 " + items, "menu bar shown at start")
    check(probe.step("hide", cmd="set_menu_visible", args={"visible": False}).get("ok"), "hide")
    check(menu_line(probe, "menu-state") == "MENU visible=0 " + items, "menu bar hidden")
    check(menu_line(probe, "menu-visible 0") == "MENU visible=0 " + items, "hidden twice")
    check(probe.step("show", cmd="set_menu_visible", args={"visible": True}).get("ok"), "show")
    check(menu_line(probe, "menu-state") == "MENU visible=1 " + items, "same items shown again")
    for path, item in (("Help/How to Use", "how_to_use"), ("About/About Probe", "about_probe")):
        probe.send("activate " + path)
        event = probe.wait_line(lambda l: l.startswith("MENU-EVENT") or l.startswith("NO-ITEM"))
        check(event == f"MENU-EVENT {item} main-thread=1", f"menu choice {path}: {event}")


def test_menu_click(probe, win):
    probe.send("where Help")
    at = probe.wait_line(lambda l: l.startswith("AT "))
    if not check(at and not at.startswith("AT -1"), f"the Help menu has a place: {at}"):
        return
    _, left, top = at.split()
    x("xdotool", "windowactivate", "--sync", win)
    x("xdotool", "mousemove", "--window", win, left, top, "click", "1")
    time.sleep(0.5)
    x("xdotool", "key", "Down", "Return")
    event = probe.wait_line(lambda l: l.startswith("MENU-EVENT"))
    check(event == "MENU-EVENT how_to_use main-thread=1", f"a real click on the menu: {event}")


def test_refused(probe, win):
    before = (geometry(win), state(win), x("xprop", "-id", win, "WM_NAME"))
    for method, params in (("setSize", [200, 200]), ("setPosition", [5, 5]), ("setTitle", ["x"]),
                           ("minimize", []), ("maximize", []), ("close", [])):
        answer = probe.step("refused-" + method, method=method, params=params)
        check(not answer.get("ok") and "not allowed" in str(answer.get("error")),
              f"{method} refused: {answer}")
    time.sleep(1)
    after = (geometry(win), state(win), x("xprop", "-id", win, "WM_NAME"))
    check(before == after and probe.process.poll() is None, f"window unchanged: {before} {after}")


def toggled(probe, win, method, on_check, off_check, name):
    check(probe.step(name + "-on", method=method, params=[True]).get("ok"), name + " on")
    check(wait_until(lambda: on_check(win)), name + " visible to the window manager")
    check(probe.step(name + "-off", method=method, params=[False]).get("ok"), name + " off")
    check(wait_until(lambda: off_check(win)), name + " left")


def test_window_operations(probe, win):
    plain = lambda w: geometry(w)[2:] == (400, 460) and size_fixed(w)
    toggled(probe, win, "setAlwaysOnTop", lambda w: "ABOVE" in state(w),
            lambda w: "ABOVE" not in state(w), "always-on-top")
    full = lambda w: "FULLSCREEN" in state(w) and geometry(w) == (0, 0, 1280, 1024)
    toggled(probe, win, "setFullscreen", full, lambda w: "FULLSCREEN" not in state(w) and plain(w),
            "fullscreen")
    simple = lambda w: geometry(w) == (0, 0, 1280, 1024) and frame(w) == "0, 0, 0, 0"
    toggled(probe, win, "setSimpleFullscreen", simple, lambda w: plain(w) and frame(w) != "0, 0, 0, 0",
            "simple-fullscreen")
    toggled(probe, win, "setResizable", lambda w: not size_fixed(w), size_fixed, "resizable")
    x("xdotool", "windowmove", "--sync", win, "0", "0")
    check(wait_until(lambda: geometry(win)[0] < 50), "moved away before centring")
    check(probe.step("center", method="center").get("ok"), "center answered")
    check(wait_until(lambda: abs(geometry(win)[0] + 200 - 640) < 25), f"centred again {geometry(win)}")


def test_foreign_page(probe, win):
    probe.send("foreign")
    title = probe.wait_line(lambda l: l.startswith("TITLE foreign:"))
    results = json.loads(title[len("TITLE foreign:"):]) if title else []
    check(len(results) == 4 and "resolved" not in results, f"foreign calls all refused: {results}")
    if len(results) == 4:
        check("window.set_always_on_top not allowed" in results[0], results[0])
        check("app.version not allowed" in results[1], results[1])
        check("not allowed from this page's origin" in results[2], results[2])
        check("did not come from the toolkit's page interface" in results[3], results[3])
    check(probe.report(lambda r: r.get("kind") == "foreign", timeout=1) is None, "no foreign report")
    check("ABOVE" not in state(win), "foreign page changed nothing")


def test_close_and_restart():
    probe = Probe()
    win = window_id()
    ready = probe.report(lambda r: r.get("kind") == "ready")
    check(ready and ready["runs"] == 2, f"local storage survives a restart: {ready}")
    x("xdotool", "windowactivate", "--sync", win)
    x("xdotool", "key", "--clearmodifiers", "alt+F4")
    try:
        code = probe.process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, f"closing the window ends the process with 0, got {code}")
    probe.stop()
    again = Probe()
    ready = again.report(lambda r: r.get("kind") == "ready")
    check(ready and ready["runs"] == 3, f"local storage survives a second restart: {ready}")
    again.send("close")
    check(again.process.wait(timeout=WAIT) == 0, "close from the program ends with 0")


def test_failed_starts():
    cases = [
        ({"PROBE_SETUP_FAIL": "1"}, "failed to run the setup step: the probe's setup step fails"),
        ({"PROBE_IDENTIFIER": "../escape"}, "cannot name a data folder"),
        ({"DISPLAY": ""}, "the probe could not run"),
    ]
    for extra, message in cases:
        probe = Probe(extra)
        try:
            code = probe.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            code = None
        stderr = probe.process.stderr.read()
        probe.stop()
        check(code == 101 and message in stderr, f"{extra}: exit {code}, stderr {stderr!r}")


def webdriver(method, url, body=None):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(url, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=WAIT) as response:
            return json.loads(response.read()).get("value")
    except urllib.error.HTTPError as error:
        return json.loads(error.read()).get("value")
    except (urllib.error.URLError, OSError) as error:
        return {"error": str(error)}


def free_port():
    with socket.socket() as probe_socket:
        probe_socket.bind(("127.0.0.1", 0))
        return probe_socket.getsockname()[1]


def test_automation():
    port = free_port()
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=ENV,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    root = f"http://127.0.0.1:{port}"
    try:
        wait_until(lambda: "ready" in str(webdriver("GET", root + "/status")))
        options = {"webkitgtk:browserOptions": {"binary": PROBE, "args": []}}
        session = webdriver("POST", root + "/session", {"capabilities": {"alwaysMatch": options}})
        session_id = session.get("sessionId") if isinstance(session, dict) else None
        if not check(session_id, f"WebKitWebDriver starts a session: {session}"):
            return
        base = f"{root}/session/{session_id}"
        check(webdriver("GET", base + "/url") == "app://localhost/index.html", "driver sees the page")
        script = "arguments[0](window.__SPARVEL_TOOLKIT__.label)"
        check(webdriver("POST", base + "/execute/async", {"script": script, "args": []}) == "main",
              "driver drives the real window's web view")
        webdriver("DELETE", base)
    finally:
        driver.terminate()
        driver.wait()


def start_display(tmp):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    number = number.decode().strip()
    env = dict(os.environ, DISPLAY=":" + number, XDG_DATA_HOME=tmp + "/data",
               XDG_CACHE_HOME=tmp + "/cache", XDG_CONFIG_HOME=tmp + "/config", HOME=tmp)
    ready = lambda: subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0
    wait_until(ready)
    openbox = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    return xvfb, openbox, env


def main():
    global ENV
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    tmp = tempfile.mkdtemp(prefix="toolkit-gtk-")
    xvfb, openbox, ENV = start_display(tmp)
    try:
        wait_until(lambda: "window id" in x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
        probe = Probe()
        win = window_id()
        if not check(win is not None, "probe window appears"):
            probe.stop()
            print(probe.process.stderr.read(), file=sys.stderr)
        else:
            test_start(probe, win)
            test_invoke(probe)
            test_events(probe)
            test_menu(probe)
            test_menu_click(probe, win)
            test_refused(probe, win)
            test_window_operations(probe, win)
            test_foreign_page(probe, win)
        probe.send("close")
        check(probe.process.wait(timeout=WAIT) == 0, "close from the program ends with 0")
        test_close_and_restart()
        test_failed_starts()
        test_automation()
    finally:
        for each in started:
            each.stop()
        for process in (openbox, xvfb):
            process.terminate()
            process.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    print("failures:", len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
