"""Real X input through the Win32 agent's low-level hooks, under Wine on an Xvfb of our own.

A test window of our own (agent_win32_input_window.exe) covers the screen and prints every key
and mouse-button message it receives. With the agent running, xdotool types and clicks on it:
keys must be swallowed and reported on the agent's standard output; a left or right press held
1.5 s must reach the window as one press and one release; a press of 100 ms, the middle button
and the wheel must not reach it at all, nor a press and release that another program injects. In
diagnostic mode input passes, keys are still reported, and a grabbed media key is kept from the
window by the agent's hot key.

Nothing waits for a fixed time: a check waits for a line that must come, and what must not reach
the window is looked for up to a key typed after it, which comes behind it (see
window_lines_during_lock).

Not covered here, because Wine 8 lacks the calls (the stand-in desktop's tests cover them):
the power scheme (PowerGetActiveScheme answers ERROR_CALL_NOT_IMPLEMENTED, so the agent skips the
power actions), the System Sounds mute (GetSessionEnumerator answers E_NOTIMPL) and the session
lock report (WTSRegisterSessionNotification is a stub; no WM_WTSSESSION_CHANGE ever arrives).
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_collector import LineCollector  # noqa: E402
from wine_private import PrivatePrefix  # noqa: E402

SKIP = 77
SCREEN = (1024, 768)
CENTRE = (SCREEN[0] // 2, SCREEN[1] // 2)
START_TIMEOUT = 60.0  # Wine's first window in a fresh prefix can take a while on a loaded machine
HELD = 1.5  # seconds; far enough above the agent's 500 ms that a loaded machine keeps it above
MARKER_REPORT = '{"down":false,"event":"key","vk":90}'  # the agent's report of "z" released
ARGS = None


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=ARGS.display), check=True)


def press(button, seconds):
    xdotool("mousedown", str(button))
    time.sleep(seconds)
    xdotool("mouseup", str(button))


class Xvfb:
    """An X server on a display number it picks itself (-displayfd)."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        return False


class AgentRun:
    """One sparvel-hook.exe with pipes on its standard input and output."""

    def __init__(self, prefix, display, diag):
        env = prefix.env(DISPLAY=display)
        env.pop("SPARVEL_DIAG", None)
        if diag:
            env["SPARVEL_DIAG"] = "1"
        self.process = subprocess.Popen(prefix.command(ARGS.agent), env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.output = LineCollector(self.process.stdout, START_TIMEOUT)

    def stop(self):
        self.process.stdin.write(b'{"cmd":"stop"}\n')
        self.process.stdin.close()
        code = self.process.wait(timeout=START_TIMEOUT)
        self.output.thread.join(timeout=START_TIMEOUT)
        self.process.stdout.close()
        return code

    def kill_if_running(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdin, self.process.stdout):
            if not stream.closed:
                stream.close()


class RealInput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Class clean-ups run even when a later step of the set-up fails.
        cls.xvfb = Xvfb().__enter__()
        cls.addClassCleanup(cls.xvfb.__exit__, None, None, None)
        ARGS.display = cls.xvfb.display
        cls.prefix = PrivatePrefix(ARGS.wine_run).__enter__()
        cls.addClassCleanup(cls.prefix.__exit__, None, None, None)
        cls.window = subprocess.Popen(cls.prefix.command(ARGS.window),
                                      env=cls.prefix.env(DISPLAY=cls.xvfb.display),
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL)
        cls.addClassCleanup(cls.end_window)
        cls.seen = LineCollector(cls.window.stdout, START_TIMEOUT)
        if not cls.seen.wait_for("window ready"):
            raise RuntimeError("the test window did not start")
        # No window manager: keyboard focus follows the pointer, so put it on the window and type
        # until a key arrives there. One more key then comes behind any that a try sent late.
        xdotool("mousemove", "--sync", str(CENTRE[0]), str(CENTRE[1]))
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            xdotool("key", "x")
            if cls.seen.wait_for("key up 88", timeout=2):
                break
            if time.monotonic() > deadline:
                raise RuntimeError("no key reaches the test window")
        xdotool("key", "w")
        if not cls.seen.wait_for("key up 87"):
            raise RuntimeError("the test window lost the keyboard")

    @classmethod
    def end_window(cls):
        cls.window.stdin.close()
        try:
            cls.window.wait(timeout=20)
        except subprocess.TimeoutExpired:
            cls.window.kill()
            cls.window.wait()
        cls.window.stdout.close()

    def window_lines_until(self, action, last):
        """What reaches the window from `action`, up to the line `last`, which must come."""
        mark = self.seen.mark()
        action()
        self.assertTrue(self.seen.wait_for(last, mark=mark),
                        f"the window never got {last!r}: {self.seen.since(mark)}")
        lines = self.seen.since(mark)
        return lines[:lines.index(last) + 1]

    def window_lines_during_lock(self, agent, action):
        """What reaches the window from `action` while the agent blocks, and everything the agent
        wrote. A key typed after `action` is swallowed and reported: once its report is out, the
        hooks have seen all of `action`. After the stop another key reaches the window, behind
        whatever the hooks let through."""
        mark = self.seen.mark()
        reported = agent.output.mark()
        action()
        xdotool("key", "z")
        self.assertTrue(agent.output.wait_for(MARKER_REPORT, mark=reported),
                        "the agent did not report the key typed after the input")
        reports = self.stop_agent(agent)
        xdotool("key", "y")
        self.assertTrue(self.seen.wait_for("key up 89", mark=mark),
                        f"the window never got the key typed after the lock: {self.seen.since(mark)}")
        lines = self.seen.since(mark)
        return [line for line in lines[:lines.index("key up 89")] if line != "key down 89"], reports

    def start_agent(self, diag=False):
        agent = AgentRun(self.prefix, self.xvfb.display, diag)
        self.addCleanup(agent.kill_if_running)
        self.assertTrue(agent.output.wait_for('{"event":"ready"}'), "the agent did not get ready")
        return agent

    def stop_agent(self, agent):
        self.assertEqual(agent.stop(), 0)
        self.assertTrue(agent.output.wait_for('{"event":"bye"}', timeout=5))
        return agent.output.since(0)

    def foreign_click(self):
        """Another program's SendInput: the test window injects a left press and its release."""
        mark = self.seen.mark()
        self.window.stdin.write(b"click\n")
        self.window.stdin.flush()
        self.assertTrue(self.seen.wait_for("click sent", mark=mark), "the window sent no click")

    def test_0_window_receives_input_without_agent(self):
        # Without this the other tests could pass on a window that never sees any input.
        lines = self.window_lines_until(lambda: xdotool("key", "a"), "key up 65")
        self.assertIn("key down 65", lines)
        lines = self.window_lines_until(lambda: press(1, 0.1), "button left up")
        self.assertEqual(lines, ["button left down", "button left up"])
        lines = self.window_lines_until(lambda: xdotool("key", "XF86AudioMute"), "key up 173")
        self.assertIn("key down 173", lines)
        lines = self.window_lines_until(self.foreign_click, "button left up")
        self.assertEqual([line for line in lines if line != "click sent"],
                         ["button left down", "button left up"])

    def test_diag_mode_passes_input_and_still_reports_keys(self):
        agent = self.start_agent(diag=True)
        keys = self.window_lines_until(lambda: xdotool("key", "b"), "key up 66")
        click = self.window_lines_until(lambda: press(1, 0.1), "button left up")
        self.assertTrue(agent.output.wait_for('{"down":false,"event":"key","vk":66}'))
        reports = self.stop_agent(agent)
        self.assertIn("key down 66", keys)
        self.assertIn('{"down":true,"event":"key","vk":66}', reports)
        self.assertEqual(click, ["button left down", "button left up"])

    def test_diag_mode_grabbed_media_key_is_reported_but_kept_from_window(self):
        # The mute key is one of the agent's hot keys: it passes the hook but arrives as a hot key
        # on the agent's hook thread; volume up is not grabbed and reaches the window, behind
        # anything of the mute key that would.
        agent = self.start_agent(diag=True)

        def mute_then_volume_up():
            xdotool("key", "XF86AudioMute")
            xdotool("key", "XF86AudioRaiseVolume")

        lines = self.window_lines_until(mute_then_volume_up, "key up 175")
        self.assertTrue(agent.output.wait_for('{"down":true,"event":"key","vk":173}'))
        reports = self.stop_agent(agent)
        self.assertIn('{"down":true,"event":"key","vk":173}', reports)
        self.assertNotIn("key down 173", lines)
        self.assertIn("key down 175", lines)

    def test_key_is_swallowed_and_reported(self):
        agent = self.start_agent()
        lines, reports = self.window_lines_during_lock(agent, lambda: xdotool("key", "a"))
        self.assertEqual([line for line in lines if line.startswith("key")], [])
        self.assertIn('{"down":true,"event":"key","vk":65}', reports)
        self.assertIn('{"down":false,"event":"key","vk":65}', reports)

    def test_presses_reach_window_only_when_held(self):
        cases = [
            ("left held", 1, HELD, ["button left down", "button left up"]),
            ("right held", 3, HELD, ["button right down", "button right up"]),
            ("left of 100 ms", 1, 0.1, []),
            ("right of 100 ms", 3, 0.1, []),
            ("middle held", 2, HELD, []),
        ]
        for name, button, seconds, expected in cases:
            with self.subTest(name):
                agent = self.start_agent()
                lines, _ = self.window_lines_during_lock(agent, lambda: press(button, seconds))
                self.assertEqual(lines, expected)

    def test_foreign_injected_click_reaches_window_whole_or_not_at_all(self):
        # Not at all: another program's press and release are both kept from the window, and a
        # press held afterwards still reaches it once, with its release.
        agent = self.start_agent()

        def foreign_click_then_hold():
            self.foreign_click()
            press(1, HELD)

        lines, _ = self.window_lines_during_lock(agent, foreign_click_then_hold)
        self.assertEqual([line for line in lines if line != "click sent"],
                         ["button left down", "button left up"])

    def test_wheel_never_reaches_window(self):
        agent = self.start_agent()
        lines, _ = self.window_lines_during_lock(agent, lambda: xdotool("click", "4"))
        self.assertEqual(lines, [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--agent", required=True)
    parser.add_argument("--window", required=True)
    ARGS, rest = parser.parse_known_args()
    missing = [tool for tool in ("Xvfb", "xdotool", "wine", "wineserver") if not shutil.which(tool)]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIP
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
