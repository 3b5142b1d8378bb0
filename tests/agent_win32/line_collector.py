"""The lines a process writes, collected on a thread of their own."""

import threading
import time


class LineCollector:
    def __init__(self, stream, patience):
        self.patience = patience  # how long a wait lasts unless told otherwise
        self.lines = []
        self.ended = False
        self.cond = threading.Condition()
        self.thread = threading.Thread(target=self._run, args=(stream,), daemon=True)
        self.thread.start()

    def _run(self, stream):
        for raw in stream:
            with self.cond:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.ended = True
            self.cond.notify_all()

    def mark(self):
        with self.cond:
            return len(self.lines)

    def since(self, mark):
        with self.cond:
            return list(self.lines[mark:])

    def wait_for(self, line, timeout=None, mark=0):
        """Whether line comes after mark within timeout; False as soon as the output has ended
        without it."""
        deadline = time.monotonic() + (self.patience if timeout is None else timeout)
        with self.cond:
            while line not in self.lines[mark:]:
                left = deadline - time.monotonic()
                if self.ended or left <= 0:
                    return False
                self.cond.wait(left)
            return True
