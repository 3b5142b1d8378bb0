#!/usr/bin/env python3
"""The end of the probe's page while it runs (its web process killed, a reload, another of its own
pages) gives the window back its frame and tells the program once; a page whose web process keeps
ending loads again after longer and longer pauses, then the window says it cannot be shown; closing
the window runs the exit step. Under an Xvfb display and openbox that this script starts itself.
Usage: gtk_page_life_test.py PROBE"""
import json
import os
import queue
import re
import signal
import sys
import threading
import time

import probe_harness
from probe_harness import (WAIT, Probe, check, frame, geometry, run_tests, size_fixed, state,
                           wait_until, window_id)

PAGE = "app://localhost/index.html"
MENU = "MENU visible=1 items=Help/How to Use;Help/Support;About/About Probe;"

# How the page holds the window during a lock: the menu bar hidden first, then these operations,
# and what the window manager then shows.
SIMPLE = ([("setAlwaysOnTop", True), ("setSimpleFullscreen", True)],
          lambda w: "ABOVE" in state(w) and geometry(w) == (0, 0, 1280, 1024)
          and frame(w) == "0, 0, 0, 0")
FULL = ([("setFullscreen", True), ("setAlwaysOnTop", True)],
        lambda w: "ABOVE" in state(w) and "FULLSCREEN" in state(w))


def web_processes(pid):
    """The probe's web processes: its children named WebKitWebProcess."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        name, fields = text[text.index("(") + 1:text.rindex(")")], text[text.rindex(")") + 2:]
        if int(fields.split()[1]) == pid and name.startswith("WebKitWebProces"):
            found.append(int(entry))
    return found


def kill_web_process(probe):
    pids = web_processes(probe.process.pid)
    check(pids, "the probe has a web process")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)


def page_ended_lines(probe, mark):
    return [l for l in probe.printed[mark:] if l.startswith("PAGE-ENDED ")]


def answers(probe, step_id):
    """The page showing answers calls and gets events."""
    ok = probe.step(step_id, cmd="echo", args={"n": step_id}).get("value") == {"n": step_id}
    probe.send(f'thread-emit probe-event {{"after": "{step_id}"}}')
    event = probe.report(lambda r: r.get("kind") == "event" and r["payload"] == {"after": step_id})
    return check(ok and event, f"{step_id}: the page answers and gets events")


def test_first_load(probe):
    answers(probe, "first")
    check(page_ended_lines(probe, 0) == [], f"the first page ends nothing: {probe.printed}")


def test_page_ends(probe, win):
    place = geometry(win)
    cases = [
        ("web process killed in simple full screen", SIMPLE, "kill", PAGE),
        ("web process killed in full screen", FULL, "kill", PAGE),
        ("reload from the page", SIMPLE, "location.reload()", PAGE),
        ("reload by the web view", FULL, "reload", PAGE),
        ("another page of ours", SIMPLE, "location.href = '/index.html?other'", PAGE + "?other"),
        ("web process killed on that page", SIMPLE, "kill", PAGE),
    ]
    for number, (name, (operations, held), end, shows) in enumerate(cases):
        check(probe.step(f"hide-{number}", cmd="set_menu_visible", args={"visible": False})
              .get("ok"), f"{name}: menu bar hidden")
        for method, value in operations:
            check(probe.step(f"{method}-{number}", method=method, params=[value]).get("ok"),
                  f"{name}: {method}")
        if not check(wait_until(lambda: held(win)), f"{name}: the window is held: {state(win)}"):
            continue
        mark = len(probe.printed)
        if end == "kill":
            kill_web_process(probe)
        elif end == "reload":
            probe.send("reload")
        else:
            # The page goes before it could answer the step.
            probe.send("step " + json.dumps({"id": f"end-{number}", "script": end}))
        ready = probe.report(lambda r: r.get("kind") == "ready" and r.get("href") == shows)
        check(ready, f"{name}: {shows} shows again")
        ended = page_ended_lines(probe, mark)
        check(ended[:1] == ["PAGE-ENDED main main-thread=1 menu=1 above=0 resizable=0"],
              f"{name}: the handler ran with the frame given back: {ended}")
        plain = lambda: ("FULLSCREEN" not in state(win) and "ABOVE" not in state(win)
                         and geometry(win) == place and frame(win) != "0, 0, 0, 0"
                         and size_fixed(win))
        check(wait_until(plain), f"{name}: back to its frame at {place}: {geometry(win)} "
                                 f"{state(win)} {frame(win)}")
        probe.send("menu-state")
        check(probe.wait_line(lambda l: l.startswith("MENU ")) == MENU, f"{name}: menu bar shown")
        answers(probe, f"after-{number}")
        check(len(page_ended_lines(probe, mark)) == 1,
              f"{name}: the handler ran once: {page_ended_lines(probe, mark)}")


class ErrorLines:
    """The program's standard error, line by line as it comes."""

    def __init__(self, probe):
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(probe.process.stderr,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.lines.put(line.rstrip("\n"))

    def wait(self, pattern):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=0.1)
            except queue.Empty:
                continue
            found = re.search(pattern, line)
            if found:
                return found
        return None


ENDED = r'window "main": its web process ended \((\S+)\), (\d+) in a row; '


def test_page_that_keeps_ending():
    """A page whose web process is killed each time it shows: the first four ends load the start
    page again, each after a pause twice the one before, and the fifth shows the window's own
    notice. The pauses are only checked as lower bounds, which a busy machine cannot break."""
    probe = Probe()
    errors = ErrorLines(probe)
    check(probe.report(lambda r: r.get("kind") == "ready") is not None, "the page shows")
    for ends, pause in enumerate([0.25, 0.5, 1.0, 2.0], start=1):
        mark = len(probe.printed)
        killed_at = time.monotonic()
        kill_web_process(probe)
        started = wait_until(lambda: next(
            (l for l in probe.printed[mark:] if l.startswith("LOAD started ")), None))
        waited = time.monotonic() - killed_at
        check(started and waited >= pause, f"end {ends}: loads again no sooner than {pause} s "
                                           f"after the kill: {started} after {waited:.2f} s")
        said = errors.wait(ENDED + r"its start page loads again in ([\d.]+) s")
        check(said and said.groups() == ("crashed", str(ends), f"{pause:.2f}"),
              f"end {ends}: a pause of {pause} s is said: {said and said.group(0)}")
        check(probe.report(lambda r: r.get("kind") == "ready") is not None,
              f"end {ends}: the page shows again")
        check(len(page_ended_lines(probe, mark)) == 1, f"end {ends}: the page-ended handler ran")
    mark = len(probe.printed)
    kill_web_process(probe)
    said = errors.wait(ENDED + r"the window shows that its page cannot be shown")
    check(said and said.groups() == ("crashed", "5"), f"the fifth end gives up: {said}")
    probe.send("showing")
    shown = probe.wait_line(lambda l: l.startswith("SHOWING "))
    check(shown and "This page cannot be shown." in shown and "Probe again" in shown,
          f"the window shows its notice instead of the view: {shown}")
    check(not any(l.startswith("LOAD started ") for l in probe.printed[mark:]),
          f"nothing loads once the window has given up: {probe.printed[mark:]}")
    check(len(page_ended_lines(probe, mark)) == 1, "the fifth end ends the page too")
    check(probe.process.poll() is None, f"the probe runs on: {probe.process.poll()}")
    probe.stop()


def test_exit_step(probe):
    mark = len(probe.printed)
    probe.send("close")
    code = probe.exit_code()
    check(code == 0, f"closing the window ends the process with 0, got {code}")
    probe.stop()
    told = [l for l in probe.all_printed()[mark:] if l.startswith(("EXIT-STEP", "PAGE-ENDED"))]
    check(told == ["EXIT-STEP windows-gone=1"],
          f"the exit step ran once the window had gone, and no page ended: {told}")


def test_failed_start_runs_no_exit_step():
    probe = Probe({"PROBE_SETUP_FAIL": "1"})
    code = probe.exit_code()
    probe.stop()
    printed = probe.all_printed()
    check(code == 101 and not any(l.startswith("EXIT-STEP") for l in printed),
          f"a failed start ends with 101 without the exit step: {code} {printed}")


def run(home):
    probe = Probe()
    win = window_id()
    ready = probe.report(lambda r: r.get("kind") == "ready")
    if check(win is not None and ready is not None, f"the probe shows its page: {probe.printed}"):
        test_first_load(probe)
        test_page_ends(probe, win)
    test_exit_step(probe)
    test_failed_start_runs_no_exit_step()
    test_page_that_keeps_ending()


if __name__ == "__main__":
    probe_harness.PROBE = sys.argv[1]
    sys.exit(run_tests("toolkit-page-life-", run))
