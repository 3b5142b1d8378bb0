"""A Wine prefix of the test's own, so that its wineserver (and with it the desktop, the global
hooks, the cursor clip and the beep setting) is shared with no other test.

The prefix is a thin overlay of the project's prepared prefix: its own copies of the registry
files, and drive_c linked to the prepared one, so it starts in about a second.

Run as a program, it runs one Windows program in such a prefix and answers its exit code:
    wine_private.py <scripts/wine-run> <program.exe> [arguments...]
Such a program has no X display, so the prefix uses Wine's null graphics driver: without any
driver Wine creates message-only windows but no top-level ones, not even hidden ones.
"""

import os
import shutil
import subprocess
import sys
import tempfile


def shared_prefix(wine_run):
    """The prefix that scripts/wine-run uses when nothing overrides it."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(wine_run)))
    return os.environ.get("SPARVEL_WINEPREFIX", os.path.join(root, "build-windows", "wineprefix"))


class PrivatePrefix:
    """Context manager: creates the overlay, and on leaving ends its wineserver (and with it
    every Wine process still running in it, all of them ours) and removes it."""

    def __init__(self, wine_run, null_graphics=False):
        self.wine_run = wine_run
        self.null_graphics = null_graphics
        self.source = shared_prefix(wine_run)
        self.path = None

    def __enter__(self):
        if not os.path.isfile(os.path.join(self.source, "system.reg")):
            raise RuntimeError(f"no prepared Wine prefix in {self.source}: run scripts/setup")
        self.path = tempfile.mkdtemp(prefix="sparvel-wine-")
        for name in (".update-timestamp", "system.reg", "user.reg", "userdef.reg"):
            shutil.copy2(os.path.join(self.source, name), self.path)
        if self.null_graphics:
            with open(os.path.join(self.path, "user.reg"), "a", encoding="ascii") as registry:
                registry.write('\n[Software\\\\Wine\\\\Drivers]\n"Graphics"="null"\n')
        os.symlink(os.path.join(self.source, "drive_c"), os.path.join(self.path, "drive_c"))
        devices = os.path.join(self.path, "dosdevices")
        os.mkdir(devices)
        os.symlink("../drive_c", os.path.join(devices, "c:"))
        os.symlink("/", os.path.join(devices, "z:"))
        return self

    def env(self, **extra):
        env = dict(os.environ, SPARVEL_WINEPREFIX=self.path)
        env.update(extra)
        return env

    def command(self, program, *arguments):
        return [self.wine_run, program, *arguments]

    def __exit__(self, *exc):
        server_env = dict(os.environ, WINEPREFIX=self.path)
        subprocess.run(["wineserver", "-k"], env=server_env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=server_env, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.path, ignore_errors=True)
        return False


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    with PrivatePrefix(argv[1], null_graphics=True) as prefix:
        return subprocess.run(prefix.command(*argv[2:]), env=prefix.env()).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv))
