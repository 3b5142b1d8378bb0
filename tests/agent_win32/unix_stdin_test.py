"""The Win32 agent under Wine with a Unix pipe, a FIFO or a file as its standard input.

Wine shows the end of such an input as a read of nothing that succeeds, not as a broken pipe.
At that end the agent must stop as at any other: "ready", then "bye", and exit code 0, whether a
stop line came first or not. For the pipe and the FIFO the test writes only after "ready", so the
agent first waits on a writer that is still there.

    unix_stdin_test.py --wine-run <scripts/wine-run> --agent <sparvel-hook.exe>
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_collector import LineCollector  # noqa: E402
from wine_private import PrivatePrefix  # noqa: E402

TIMEOUT = 120.0  # a bound for a hung agent only; a loaded machine can start Wine slowly
READY = '{"event":"ready"}'
BYE = '{"event":"bye"}'
ARGS = None

CASES = [
    ("pipe", b'{"cmd":"x"}\n'),
    ("pipe", b'{"cmd":"stop"}\n'),
    ("pipe", b""),
    ("fifo", b'{"cmd":"x"}'),  # a last line without "\n"
    ("fifo", b'{"cmd":"stop"}\n'),
    ("file", b'{"cmd":"x"}\n'),
    ("file", b'{"cmd":"stop"}\n'),
    ("file", b""),
]


class UnixStdin(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = PrivatePrefix(ARGS.wine_run).__enter__()
        cls.addClassCleanup(cls.prefix.__exit__, None, None, None)

    def new_path(self):
        """A path of its own for each case's FIFO or file."""
        folder = tempfile.TemporaryDirectory(prefix="sparvel-stdin-")
        self.addCleanup(folder.cleanup)
        return os.path.join(folder.name, "stdin")

    def start(self, stdin):
        env = self.prefix.env()
        env.pop("SPARVEL_DIAG", None)
        process = subprocess.Popen(self.prefix.command(ARGS.agent), env=env, stdin=stdin,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(self.end, process)
        return process, LineCollector(process.stdout, TIMEOUT)

    @staticmethod
    def end(process):
        if process.poll() is None:
            process.kill()
            process.wait()
        for stream in (process.stdin, process.stdout):
            if stream is not None and not stream.closed:
                stream.close()

    def run_on_pipe(self, data):
        process, lines = self.start(subprocess.PIPE)
        self.assertTrue(lines.wait_for(READY), lines.since(0))
        process.stdin.write(data)
        process.stdin.close()
        return process, lines

    def run_on_fifo(self, data):
        path = self.new_path()
        os.mkfifo(path)
        # Opening the reader without waiting lets the writer open at once; the reader is made
        # blocking again before the agent gets it.
        reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        writer = os.open(path, os.O_WRONLY)
        os.set_blocking(reader, True)
        try:
            process, lines = self.start(reader)
        finally:
            os.close(reader)
        try:
            self.assertTrue(lines.wait_for(READY), lines.since(0))
            os.write(writer, data)
        finally:
            os.close(writer)
        return process, lines

    def run_on_file(self, data):
        path = self.new_path()
        with open(path, "wb") as out:
            out.write(data)
        with open(path, "rb") as stdin:
            return self.start(stdin)

    def test_end_of_input_ends_the_agent(self):
        runners = {"pipe": self.run_on_pipe, "fifo": self.run_on_fifo, "file": self.run_on_file}
        for kind, data in CASES:
            with self.subTest(stdin=kind, data=data):
                process, lines = runners[kind](data)
                try:
                    code = process.wait(timeout=TIMEOUT)
                except subprocess.TimeoutExpired:
                    self.fail(f"still running at the end of its input; wrote {lines.since(0)}")
                lines.thread.join(timeout=TIMEOUT)
                self.assertEqual((code, lines.since(0)), (0, [READY, BYE]))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--agent", required=True)
    ARGS, rest = parser.parse_known_args()
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
