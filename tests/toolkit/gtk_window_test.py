#!/usr/bin/env python3
"""The GTK backend through the probe program, under an Xvfb display and openbox that this script
starts and stops itself. Usage: gtk_window_test.py PROBE"""
import subprocess
import sys
import time

import probe_harness
from probe_harness import (ENV, WAIT, Probe, check, dies_with_parent, frame, free_port, geometry,
                           run_tests, size_fixed, state, wait_until, webdriver, window_id, x)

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
        ({"cmd": "later", "args": {"n": 5}}, True, {"n": 5}),
        ({"cmd": "never"}, False, "Command never did not answer"),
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
        # Numbers from the page are range-checked before they become ids.
        ({"cmd": "event.listen", "args": {"event": "e", "handler": "7"}}, False,
         "invalid args `handler` for command `event.listen`: invalid type: string \"7\", "
         "expected a number"),
        ({"cmd": "event.listen", "args": {"event": "e", "handler": -1}}, False,
         "invalid args `handler` for command `event.listen`: invalid value: integer `-1`, "
         "expected a whole number from 0 to 9007199254740992"),
        ({"cmd": "event.listen", "args": {"event": "e", "handler": 1e300}}, False,
         "invalid args `handler` for command `event.listen`: invalid value: floating point "
         "`1e+300`, expected a whole number from 0 to 9007199254740992"),
        ({"cmd": "event.unlisten", "args": {"event": "e", "eventId": -0.5}}, False,
         "invalid args `eventId` for command `event.unlisten`: invalid value: floating point "
         "`-0.5`, expected a whole number from 0 to 9007199254740992"),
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


def menu_line(probe, instruction, answer="MENU "):
    probe.send(instruction)
    return probe.wait_line(lambda l: l.startswith(answer))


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
    # The keys go to the menu only once it shows and holds the keyboard.
    if not check(wait_until(lambda: menu_line(probe, "menu-open Help", "OPEN ") == "OPEN 1"),
                 "a click opens the Help menu"):
        return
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


def test_close_and_restart():
    probe = Probe()
    win = window_id()
    ready = probe.report(lambda r: r.get("kind") == "ready")
    check(ready and ready["runs"] == 2, f"local storage survives a restart: {ready}")
    x("xdotool", "windowactivate", "--sync", win)
    x("xdotool", "key", "--clearmodifiers", "alt+F4")
    code = probe.exit_code()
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
        code = probe.exit_code()
        stderr = probe.process.stderr.read()
        probe.stop()
        check(code == 101 and message in stderr, f"{extra}: exit {code}, stderr {stderr!r}")


def test_automation():
    port = free_port()
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=ENV,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              preexec_fn=dies_with_parent)
    root = f"http://127.0.0.1:{port}"
    try:
        wait_until(lambda: "ready" in str(webdriver("GET", root + "/status")))
        options = {"webkitgtk:browserOptions": {"binary": probe_harness.PROBE, "args": []}}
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


def run(home):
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
    probe.send("close")
    check(probe.process.wait(timeout=WAIT) == 0, "close from the program ends with 0")
    test_close_and_restart()
    test_failed_starts()
    test_automation()


if __name__ == "__main__":
    probe_harness.PROBE = sys.argv[1]
    sys.exit(run_tests("toolkit-gtk-", run))
