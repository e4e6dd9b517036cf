"""How soon a signal ends the decode of a large pickle state, in one run.

The state is that of a point cloud of 200,000 points uniform in the unit cube with its tree for
r_range=(0, 0.02), about 256 MB. First the decode itself: `Pointcloud(__pickle_state__=state)`,
the fastest of a few runs, beside `pickle.loads` of the pickled cloud (which first copies the
state's bytes out of the pickle, with no signal check of its own), and how long freeing a decoded
cloud takes (no handler runs meanwhile). Then the longest stretch of a decode, the freeing of
its result included, in which no handler ran under a timer every millisecond of the process's CPU
time: in milliseconds of CPU time, which other work on the machine does not stretch, and as a
part of the decode's CPU time (the figure the Ctrl-C test bounds). Then, for each of several
moments after a decode started, a timer whose handler raises: "seen" is how long after the moment
the handler ran (the decode asked the poll), "raised" how long after it the exception came out of
the call, which includes freeing what the decode had built so far. The moments run from the first
millisecond to past the decode's end, densely over its last fifth, where it reads its last values
and frees what it parsed: a call that had returned before its moment frees its result at once (as
a statement does) and its handler runs then, so "seen" counts that freeing too. Each figure is
the median of a few runs, beside the largest; "returned" counts the runs whose call had returned.
The end stretch is timed for `pickle.loads` too.

Run with the interpreter the test setup builds (`make bench-interrupts`).
"""
import os
import pickle
import signal
import statistics
import sys
import time

import numpy as np

import kelvanor as k
from timing import fastest

POINTS = int(os.environ.get("BENCH_INTERRUPTS_POINTS", "200000"))
REPEAT = int(os.environ.get("BENCH_INTERRUPTS_REPEAT", "3"))
# Moments after the decode's start, in seconds, those past its end left out; then moments as
# fractions of its length, from its last fifth to past its end.
MOMENTS = [0.001, 0.01, 0.03, 0.1, 0.2, 0.3, 0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0]
END_FRACTIONS = [0.8, 0.85, 0.9, 0.93, 0.95, 0.97, 0.98, 0.99, 1.0, 1.01, 1.02, 1.03, 1.05, 1.1]


class Stop(Exception):
    pass


def stopped_at(call, moment):
    """(seen, raised, returned): seconds after `moment` into call() until its handler ran and
    until the exception came out, and whether call() had returned first (its result then freed at
    once, the exception coming from the wait for the timer)."""
    seen = []

    def on_alarm(signum, frame):
        seen.append(time.perf_counter())
        raise Stop()

    previous = signal.signal(signal.SIGALRM, on_alarm)
    returned = False
    try:
        start = time.perf_counter()
        signal.setitimer(signal.ITIMER_REAL, moment)
        try:
            call()
            returned = True
            while True:
                time.sleep(0.001)
        except Stop:
            raised = time.perf_counter()
        return seen[0] - (start + moment), raised - (start + moment), returned
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def longest_gap(call):
    """(seconds, part): the longest stretch of call(), the freeing of its result included, with
    no handler run under a timer every millisecond of the process's CPU time, in CPU time and as a
    part of the call's."""
    runs = []
    previous = signal.signal(signal.SIGPROF, lambda signum, frame: runs.append(time.process_time()))
    try:
        start = time.process_time()
        signal.setitimer(signal.ITIMER_PROF, 0.001, 0.001)
        call()
        end = time.process_time()
    finally:
        signal.setitimer(signal.ITIMER_PROF, 0)
        signal.signal(signal.SIGPROF, previous)
    times = [start] + [t for t in runs if t < end] + [end]
    gap = max(b - a for a, b in zip(times, times[1:]))
    return gap, gap / (end - start)


def cell(values):
    return f"{statistics.median(values) * 1e3:7.1f} ({max(values) * 1e3:6.1f})" if values else f"{'-':>16}"


def table(call, moments):
    print(f"{'moment ms':>10} {'seen ms':>16} {'raised ms':>16} {'returned':>9}")
    for moment in moments:
        runs = [stopped_at(call, moment) for _ in range(REPEAT)]
        stopped = [raised for _, raised, returned in runs if not returned]
        returned = len(runs) - len(stopped)
        print(f"{moment * 1e3:10.0f} {cell([seen for seen, _, _ in runs]):>16} {cell(stopped):>16} "
              f"{f'{returned}/{len(runs)}':>9}")


def main():
    points = np.random.default_rng(0).uniform(0, 1, (POINTS, 3))
    cloud = k.Pointcloud.from_numpy(points, 0.001, (0, 0.02))
    state = cloud.__getnewargs_ex__()[1]["__pickle_state__"]
    pickled = pickle.dumps(cloud)
    del cloud

    def decode():
        return k.Pointcloud(__pickle_state__=state)

    def freeing():
        decoded = decode()
        start = time.perf_counter()
        del decoded
        return time.perf_counter() - start

    print(f"Python {sys.version.split()[0]}, {os.cpu_count()} CPUs; the state of {POINTS:,} points, "
          f"{len(state) / 2**20:.0f} MiB; figures are medians of {REPEAT} runs (largest in brackets)")
    took = fastest(decode, REPEAT)
    loads = fastest(lambda: pickle.loads(pickled), REPEAT)
    freed = min(freeing() for _ in range(REPEAT))
    print(f"decode {took * 1e3:.0f} ms, pickle.loads {loads * 1e3:.0f} ms, freeing a decoded cloud {freed * 1e3:.1f} ms")
    gaps = [longest_gap(decode) for _ in range(REPEAT)]
    print(f"longest stretch with no handler run: {cell([gap for gap, _ in gaps]).strip()} ms of CPU time, "
          f"{statistics.median(part for _, part in gaps):.3f} ({max(part for _, part in gaps):.3f}) of the decode's")
    print("Pointcloud(__pickle_state__=state):")
    table(decode, [m for m in MOMENTS if m < 0.8 * took] + [took * f for f in END_FRACTIONS])
    print("pickle.loads, its end:")
    table(lambda: pickle.loads(pickled), [loads * f for f in END_FRACTIONS])


if __name__ == "__main__":
    main()
