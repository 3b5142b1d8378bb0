"""What the GTK tests share: the display and window manager they start, the probe program they
drive through its standard input and output, and small X and WebDriver helpers."""
import ctypes
import http.server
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
PROBE = ""  # set by the test script
ENV = {}  # the environment every started program gets
failures = []
started = []  # every probe process, stopped at the end whatever happened


def dies_with_parent():
    """Run in a started child: it is killed when the test itself is killed, even by SIGKILL."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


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
    """A started program whose output lines are read as they come; by default the probe."""

    def __init__(self, extra_env=None, command=None):
        env = dict(ENV, **(extra_env or {}))
        self.process = subprocess.Popen(command or [PROBE], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        env=env, preexec_fn=dies_with_parent)
        started.append(self)
        self.lines = queue.Queue()
        self.seen = []
        self.printed = []  # every line, in order
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.printed.append(line.rstrip("\n"))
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

    def exit_code(self, timeout=WAIT):
        """The program's exit code once it has ended by itself, or None if it runs on."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def all_printed(self):
        """Every line the program printed, once it has ended and its output has been read."""
        self.process.wait()
        self.reader.join(WAIT)
        check(not self.reader.is_alive(), "the program's output ends")
        return self.printed


class Site:
    """A web server of the test's own on 127.0.0.1: it serves files from a table (`default` for
    any other path), answers /redirect with a redirect to `redirect_to`, and records every request
    it gets."""

    def __init__(self, files=None, default=b"<!doctype html><title>elsewhere</title>",
                 redirect_to=None):
        self.files = files or {}
        self.default = default
        self.redirect_to = redirect_to
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requests.append((self.command, self.path))
                path = self.path.split("?")[0]
                if path == "/redirect" and site.redirect_to:
                    self.send_response(302)
                    self.send_header("Location", site.redirect_to)
                    self.end_headers()
                    return
                body = site.files.get(path, site.default)
                kind = "text/javascript" if path.endswith(".js") else "text/html"
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # a client that gave up, such as a cancelled download

            do_POST = do_GET

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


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


def start_display(tmp):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL,
                            preexec_fn=dies_with_parent)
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
                               stderr=subprocess.DEVNULL, preexec_fn=dies_with_parent)
    ENV.update(env)
    return xvfb, openbox


def run_tests(prefix, body):
    """Runs body(home) under a display and window manager of its own with a fresh home folder,
    stops every program started meanwhile, and answers the exit code: 1 when a check failed."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    home = tempfile.mkdtemp(prefix=prefix)
    xvfb, openbox = start_display(home)
    try:
        wait_until(lambda: "window id" in x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
        body(home)
    finally:
        for each in started:
            each.stop()
        for process in (openbox, xvfb):
            process.terminate()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)
    print("failures:", len(failures))
    return 1 if failures else 0
