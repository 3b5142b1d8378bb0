#!/usr/bin/env python3
"""The window shows only the probe's own page, under an Xvfb display and openbox that this script
starts itself, with web servers of its own on 127.0.0.1 standing in for other sites and for the
development server. Usage: gtk_closed_window_test.py PROBE PROBE_DEV DRAG_SOURCE"""
import os
import sys
import time

import probe_harness
from probe_harness import (WAIT, Probe, Site, check, geometry, run_tests, state, wait_until,
                           window_id, x)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PAGE = "app://localhost/index.html"
TOO_DEEP = "the request is not JSON nested at most 127 levels deep"
TOO_LARGE = "the request is larger than 1048576 bytes"
NOT_FROM_INTERFACE = "the request did not come from the toolkit's page interface"


def read(path):
    with open(path, "rb") as file:
        return file.read()


def probe_files():
    """The probe's page as a development server serves it."""
    return {"/index.html": read(os.path.join(HERE, "probe", "index.html")),
            "/probe.js": read(os.path.join(HERE, "probe", "probe.js")),
            "/toolkit.js": read(os.path.join(ROOT, "page", "src", "toolkit", "index.js"))}


def start_probe(program, extra_env=None):
    probe_harness.PROBE = program
    probe = Probe(extra_env)
    ready = probe.report(lambda r: r.get("kind") == "ready")
    check(ready is not None, f"{program} shows its page: {probe.printed}")
    return probe, ready or {}


def shows_page(probe, step_id, href):
    """The page still shows where it was and answers."""
    answer = probe.step(step_id, script="return location.href")
    return check(answer.get("value") == href, f"{step_id}: the page still shows {href}: {answer}")


def policy_line(probe, uri):
    return probe.wait_line(lambda l: l.startswith("POLICY ") and l.endswith(" " + uri))


def test_navigation_refused(probe, elsewhere):
    """Every way a page or the host can send the window elsewhere is asked about and refused."""
    cases = [
        ("script", "location.href = '{uri}'"),
        ("link", "const a = document.createElement('a'); a.href = '{uri}'; document.body.append(a);"
                 " a.click()"),
        ("new-window link", "const a = document.createElement('a'); a.href = '{uri}';"
                            " a.target = '_blank'; document.body.append(a); a.click()"),
        ("form", "const f = document.createElement('form'); f.method = 'post'; f.action = '{uri}';"
                 " document.body.append(f); f.submit()"),
        ("refresh redirect", "const m = document.createElement('meta'); m.httpEquiv = 'refresh';"
                             " m.content = '0;url={uri}'; document.head.append(m)"),
        ("frame", "const f = document.createElement('iframe'); f.src = '{uri}';"
                  " document.body.append(f)"),
        ("host load", None),
    ]
    for number, (name, script) in enumerate(cases):
        uri = f"{elsewhere.url}/{name.replace(' ', '-')}"
        if script:
            probe.step(f"navigate-{number}", script=script.format(uri=uri))
        else:
            probe.send("load " + uri)
        check(policy_line(probe, uri), f"{name}: the web view asked about {uri}")
        shows_page(probe, f"after-{number}", PAGE)
    check(probe.step("window-open", script=f"return window.open('{elsewhere.url}/open')")
          .get("value") is None, "window.open opens nothing")


def test_history(probe):
    """Back goes nowhere from the first page, and between the window's own pages it comes back to a
    fresh page that gets events and answers again."""
    probe.step("page-back", script="history.back()")
    probe.send("go-back")
    shows_page(probe, "after-back", PAGE)
    second = PAGE + "?second"
    probe.step("to-second", script=f"location.href = '{second}'")
    ready = probe.report(lambda r: r.get("kind") == "ready" and r.get("href") == second)
    check(ready, "the second page of the window's own shows")
    probe.send("go-back")
    ready = probe.report(lambda r: r.get("kind") == "ready" and r.get("href") == PAGE)
    check(ready, "Back shows the first page afresh")
    probe.send('thread-emit probe-event {"after": "back"}')
    event = probe.report(lambda r: r.get("kind") == "event")
    check(event and event["payload"] == {"after": "back"}, f"events reach it after Back: {event}")
    shows_page(probe, "after-second-back", PAGE)


def test_context_menu(probe, win):
    """The web view's own menu without Back, Forward, Stop and Reload; the rest stays."""
    x("xdotool", "mousemove", "--window", win, "200", "300", "click", "3")
    menu = probe.wait_line(lambda l: l.startswith("CONTEXT-MENU "))
    made, _, shown = (menu or "").partition(" shown=")
    navigation = {"go-back", "go-forward", "stop", "reload"}
    check(navigation <= set(made[len("CONTEXT-MENU made="):].split(",")),
          f"the web view made its navigation items: {menu}")
    check(shown == "inspect-element", f"only they go, and the separator before the rest: {menu}")
    x("xdotool", "key", "Escape")


# What would write or open elsewhere what the page shows; none of them is offered.
SAVING_ITEMS = {"download-link-to-disk", "download-image-to-disk", "download-video-to-disk",
                "download-audio-to-disk", "open-link-in-new-window", "open-image-in-new-window",
                "open-frame-in-new-window", "open-video-in-new-window", "open-audio-in-new-window"}


def test_saving_menu(probe, win):
    """On a link to a file holding an image, the web view's menu loses its download, save and
    new-window items; copying stays, so the menu still opens."""
    cover = """
      const a = document.createElement('a');
      a.id = 'cover'; a.href = '/file.bin?menu'; a.download = '';
      a.style = 'position: fixed; inset: 0; display: block';
      const image = document.createElement('img');
      image.src = '/picture.svg'; image.style = 'width: 100%; height: 100%';
      a.append(image); document.body.append(a);
      await image.decode();
    """
    probe.step("cover", script=cover)
    x("xdotool", "mousemove", "--window", win, "200", "300", "click", "3")
    menu = probe.wait_line(lambda l: l.startswith("CONTEXT-MENU "))
    made, _, shown = (menu or "").partition(" shown=")
    made = set(made[len("CONTEXT-MENU made="):].split(","))
    shown = set(shown.split(","))
    check({"download-link-to-disk", "download-image-to-disk", "open-link-in-new-window",
           "open-image-in-new-window"} <= made, f"the web view made its saving items: {menu}")
    check({"copy-link-to-clipboard", "copy-image-to-clipboard"} <= shown,
          f"the menu opens with its copy items: {menu}")
    check(not SAVING_ITEMS & shown, f"no saving item shows: {menu}")
    x("xdotool", "key", "Escape")
    probe.step("uncover", script="document.getElementById('cover').remove()")


def written_files(home):
    """Every file under home outside the folders of the web view's data, cache and settings."""
    found = []
    for top, folders, files in os.walk(home):
        if top == home:
            folders[:] = [f for f in folders if f not in ("data", "cache", "config")]
        found += [os.path.join(top, name) for name in files]
    return found


def test_downloads(probe, home):
    """Every download the web view starts is cancelled before anything is written: a link with a
    download attribute, one whose name the page chose, and what the context menu's "Download Linked
    File" asks for, of our own file and of another site's (whose request may go out before the
    cancel, but nothing of its answer is kept). A link to a file the view cannot show opens
    nothing either."""
    files = Site(default=b"[Desktop Entry]\nExec=true\n")
    file = "app://localhost/file.bin"
    click = "const a = document.createElement('a'); a.href = '{uri}'; {attribute};" \
            " document.body.append(a); a.click(); a.remove()"
    cases = [
        ("download attribute", "a.download = ''", file + "?attribute", True),
        ("name the page chose", "a.download = 'evil.desktop'", file + "?named", True),
        ("the menu's download", None, file + "?linked", True),
        ("the menu's download of another site's file", None, files.url + "/evil.desktop", True),
        ("link to a file", "", file + "?plain", False),
    ]
    for number, (name, attribute, uri, download) in enumerate(cases):
        mark = len(probe.printed)
        if attribute is None:
            probe.send("download " + uri)
        else:
            probe.step(f"download-{number}", script=click.format(uri=uri, attribute=attribute))
        if download:
            check(probe.wait_line(lambda l: l == "DOWNLOAD finished " + uri),
                  f"{name}: the download started and ended: {probe.printed[-5:]}")
            cancelled = "DOWNLOAD failed " + uri + " 400 "
            check(any(l.startswith(cancelled) for l in probe.printed), f"{name}: cancelled")
        else:
            # The answer is not shown; the page may call again once that load has ended.
            def ended():
                lines = probe.printed[mark:]
                asked = "POLICY response " + uri
                return asked in lines and "LOAD finished " + PAGE in lines[lines.index(asked):]
            check(wait_until(ended), f"{name}: the web view asked about its answer and stayed:"
                                     f" {probe.printed[mark:]}")
        shows_page(probe, f"after-download-{number}", PAGE)
    files.stop()
    created = [l for l in probe.printed if l.startswith("DOWNLOAD created ")]
    check(created == [], f"no download made a file: {created}")
    check(written_files(home) == [], f"nothing was written: {written_files(home)}")


def drag(source_xy, target_xy):
    """A real drag with the left button, moved in steps as a hand would."""
    x("xdotool", "mousemove", "--sync", *map(str, source_xy))
    x("xdotool", "mousedown", "1")
    steps = 20
    for step in range(1, steps + 1):
        at = [round(a + (b - a) * step / steps) for a, b in zip(source_xy, target_xy)]
        x("xdotool", "mousemove", "--sync", *map(str, at))
        time.sleep(0.03)
    x("xdotool", "mouseup", "1")


def test_drops(drag_source, elsewhere):
    """A link dragged from another program onto the window: the toolkit takes it and nothing
    changes. With the toolkit's own handling off, the same drag reaches the page and the web view
    tries to open the link, which is refused."""
    cases = [({}, True), ({"PROBE_DRAG_DROP": "0"}, False)]
    for extra, taken in cases:
        probe, _ = start_probe(sys.argv[1], extra)
        win = window_id()
        link = f"{elsewhere.url}/dropped-{int(taken)}"
        source = Probe(command=[drag_source, link])
        check(source.wait_line(lambda l: l == "READY"), "the drag source shows")
        wait_until(lambda: x("xdotool", "search", "--onlyvisible", "--name", "^Drag Source$"))
        left, top, width, height = geometry(win)
        drag((100, 100), (left + width // 2, top + height // 2))
        ended = source.wait_line(lambda l: l.startswith("END "))
        source.stop()
        if taken:
            check(ended == "END dropped=1", f"the toolkit took the drop: {ended}")
            check(not any("dom-drag" in l for l in probe.printed),
                  f"the page saw no drag: {probe.printed}")
        else:
            check(policy_line(probe, link), f"the web view tried to open the link: {ended}")
            dom = probe.report(lambda r: r.get("kind") == "dom-drag")
            check(dom, "the web view's own handling passes the drag to the page")
        shows_page(probe, "after-drop", PAGE)
        probe.send("close")
        probe.process.wait(timeout=WAIT)


def test_bridge_keeps_its_key(probe):
    """A page that replaces what the page script uses, after it started, never sees its key."""
    script = """
      const seen = [];
      const look = (what, args) => {
        for (const a of args) {
          const text = typeof a === 'string' ? a : a && typeof a === 'object' ? Object.keys(a).join() : '';
          if (/key|document/.test(text)) seen.push(what);
        }
      };
      const handler = window.webkit.messageHandlers.sparvel_ipc;
      const saved = [[JSON, 'stringify'], [JSON, 'parse'], [Array, 'from'], [handler, 'postMessage'],
                     [Promise.prototype, 'then'], [window, 'String']].map(([o, n]) => [o, n, o[n]]);
      for (const [object, name, original] of saved) {
        object[name] = function (...args) { look(name, args); return original.apply(this, args); };
      }
      for (const name of ['toJSON', 'bytes', 'args', 'document']) {
        Object.defineProperty(Object.prototype, name, { configurable: true,
          get() { look(name, [this]); return undefined; }, set(v) { look(name, [this]); } });
      }
      let results;
      try {
        results = await Promise.allSettled([
          window.__SPARVEL_TOOLKIT__.invoke('echo', { a: 1 }),
          window.__SPARVEL_TOOLKIT__.invoke('needs_string', new Uint8Array([1, 2])),
        ]);
      } finally {
        for (const [object, name, original] of saved) object[name] = original;
        for (const name of ['toJSON', 'bytes', 'args', 'document']) delete Object.prototype[name];
      }
      return { seen, results: results.map((r) => r.status) };
    """
    answer = probe.step("spies", script=script)
    check(answer.get("value") == {"seen": [], "results": ["fulfilled", "rejected"]},
          f"calls still work and nothing replaced saw the key: {answer}")


def test_bounded_messages(probe):
    """Messages too large, of the wrong kind, without the key or too deep are refused, and the
    program goes on. One without the key is refused before the rest of it is parsed."""
    post = "JSON.parse(await window.webkit.messageHandlers.sparvel_ipc.postMessage({}))"
    invoke = "window.__SPARVEL_TOOLKIT__.invoke('echo', {})"
    cases = [
        ("over-deep", post.format("'['.repeat(150000)"), NOT_FROM_INTERFACE),
        ("forged over-deep", post.format("'{\"key\":\"guess\",\"args\":' + '['.repeat(150000)"),
         NOT_FROM_INTERFACE),
        ("over-large", post.format("' '.repeat(1048577)"), TOO_LARGE),
        ("not text", post.format("{ a: 1 }"), "the request is not a call"),
        ("forged", post.format("JSON.stringify({ key: 'guess', document: 'x', cmd: 'report',"
                               " args: { kind: 'forged' } })"), NOT_FROM_INTERFACE),
        ("over-deep call", invoke.format("JSON.parse('['.repeat(130) + ']'.repeat(130))"), TOO_DEEP),
        ("over-large call", invoke.format("{ text: 'x'.repeat(1048576) }"), TOO_LARGE),
    ]
    for name, expression, refusal in cases:
        script = f"try {{ const r = await {expression}; return r.error || r; }}" \
                 " catch (error) { return String(error); }"
        answer = probe.step(name, script=script)
        check(answer.get("value") == refusal, f"{name} refused: {answer}")
    check(probe.step("after", cmd="echo", args={"still": True}).get("value") == {"still": True},
          "the program still answers")
    check(probe.process.poll() is None, "the program still runs")


def test_development_build(dev_program, elsewhere):
    """A development build loads the page from its development server, whose origin is local:
    grants and commands work there, a redirect from it to elsewhere is refused, and the developer
    tools are on by default."""
    dev_site = Site(probe_files(), redirect_to=elsewhere.url + "/from-redirect")
    probe, ready = start_probe(dev_program, {"PROBE_DEV_URL": dev_site.url + "/"})
    page = dev_site.url + "/index.html"
    check(ready.get("href") == page, f"the page comes from the development server: {ready}")
    check(probe.wait_line(lambda l: l == "SETTINGS devtools=1"), "developer tools on by default")
    check(probe.step("dev-version", version=True).get("value") == "2.3.4", "grants hold there")
    check(probe.step("dev-command", cmd="echo", args={"n": 1}).get("ok"), "commands are answered")
    check(probe.step("dev-top", method="setAlwaysOnTop", params=[True]).get("ok"),
          "window operations are granted")
    probe.step("dev-redirect", script=f"location.href = '{dev_site.url}/redirect'")
    check(policy_line(probe, elsewhere.url + "/from-redirect"), "the redirect was asked about")
    shows_page(probe, "dev-after-redirect", page)
    probe.send("close")
    probe.process.wait(timeout=WAIT)
    dev_site.stop()


def run(home):
    # Where a download would go.
    os.makedirs(os.path.join(home, "Downloads"))
    os.makedirs(os.path.join(home, "config"), exist_ok=True)
    with open(os.path.join(home, "config", "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    elsewhere = Site(default=read(os.path.join(HERE, "probe", "foreign.html")))
    dev_site = Site(probe_files())
    try:
        probe, ready = start_probe(sys.argv[1], {"PROBE_DEV_URL": dev_site.url + "/",
                                                 "PROBE_DEVTOOLS": "1"})
        check(ready.get("href") == PAGE, f"a release build ignores the development server: {ready}")
        win = window_id()
        test_navigation_refused(probe, elsewhere)
        test_history(probe)
        test_context_menu(probe, win)
        test_saving_menu(probe, win)
        test_downloads(probe, home)
        test_bridge_keeps_its_key(probe)
        test_bounded_messages(probe)
        check("ABOVE" not in state(win), "nothing made the window topmost")
        probe.send("close")
        check(probe.process.wait(timeout=WAIT) == 0, "close from the program ends with 0")
        test_drops(sys.argv[3], elsewhere)
        test_development_build(sys.argv[2], elsewhere)
        check(elsewhere.requests == [], f"no page of elsewhere was ever fetched: {elsewhere.requests}")
        check(dev_site.requests == [], f"the release build never fetched from the development "
                                       f"server: {dev_site.requests}")
    finally:
        for server in (elsewhere, dev_site):
            server.stop()


if __name__ == "__main__":
    sys.exit(run_tests("toolkit-closed-", run))
