#!/usr/bin/env python3
"""Events delivered to the page cost the program no memory once delivered: the probe's resident
size stays flat over many thousands of events with a sizeable payload, under an Xvfb display and
openbox that this script starts itself. Usage: gtk_event_memory_test.py PROBE"""
import sys

import probe_harness
from probe_harness import WAIT, Probe, check, run_tests

BATCH = 1000  # events emitted at once; the page reports the last of each batch
PAYLOAD = 16 * 1024  # bytes of filler in each event
WARM_UP = 3  # batches before the first measure: caches, heap and the page's own growth settle
MEASURED = 20  # batches between the two measures: 20,000 events, 320 MiB of payload
# Keeping each event's message would grow the program by at least 20,000 x 16 KiB = 312 MiB;
# a delivery that frees what it allocates stays within a few MiB.
BOUND_KIB = 48 * 1024


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def flood(probe, batches, delivered):
    """Sends batches of events, each once the page has counted the one before."""
    for _ in range(batches):
        probe.send(f"flood {BATCH} {PAYLOAD}")
        delivered += BATCH
        arrived = probe.report(lambda r: r.get("kind") == "flood", timeout=WAIT * 4)
        if not check(arrived and arrived["count"] == delivered,
                     f"the page counted {delivered} events: {arrived}"):
            return None
    return delivered


def test_memory_flat(probe):
    delivered = flood(probe, WARM_UP, 0)
    before = resident_kib(probe.process.pid)
    if delivered is None or flood(probe, MEASURED, delivered) is None:
        return
    after = resident_kib(probe.process.pid)
    grown = after - before
    print(f"resident size over {MEASURED * BATCH} events of {PAYLOAD} bytes: "
          f"{before} KiB -> {after} KiB ({grown:+} KiB)", flush=True)
    check(grown < BOUND_KIB, f"the program grew {grown} KiB, less than {BOUND_KIB} KiB")


def run(home):
    probe = Probe()
    ready = probe.report(lambda r: r.get("kind") == "ready")
    if check(ready is not None, f"the probe shows its page: {probe.printed}"):
        test_memory_flat(probe)
    probe.send("close")
    check(probe.process.wait(timeout=WAIT) == 0, "close from the program ends with 0")


if __name__ == "__main__":
    probe_harness.PROBE = sys.argv[1]
    sys.exit(run_tests("toolkit-memory-", run))
