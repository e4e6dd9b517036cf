"""How soon a signal ends the decode of a large pickle state, in one run.

The state is that of a point cloud of 200,000 points uniform in the unit cube with its tree for
r_range=(0, 0.02), about 256 MB. First the decode itself: `Pointcloud(__pickle_state__=state)`,
the fastest of a few runs, beside `pickle.loads` of the pickled cloud (which first copies the
state's bytes out of the pickle, with no signal check of its own). Then, for each of several
moments after a decode started, a timer whose handler raises: "seen" is how long after the
moment the handler ran (the decode asked the poll), "raised" how long after it the exception came
out of the call, which includes freeing what the decode had built so far. Each figure is the
median of a few runs, beside the largest.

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
# Moments after the decode's start, in seconds; those past its end are left out.
MOMENTS = [0.001, 0.01, 0.03, 0.1, 0.2, 0.3, 0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0]


class Stop(Exception):
    pass


def stopped_at(call, moment):
    """(seen, raised) in seconds after `moment` into call(), or None when the call returned."""
    seen = []

    def on_alarm(signum, frame):
        seen.append(time.perf_counter())
        raise Stop()

    previous = signal.signal(signal.SIGALRM, on_alarm)
    try:
        start = time.perf_counter()
        signal.setitimer(signal.ITIMER_REAL, moment)
        try:
            call()
        except Stop:
            raised = time.perf_counter()
            return seen[0] - (start + moment), raised - (start + moment)
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
        return None
    finally:
        signal.signal(signal.SIGALRM, previous)


def main():
    points = np.random.default_rng(0).uniform(0, 1, (POINTS, 3))
    cloud = k.Pointcloud.from_numpy(points, 0.001, (0, 0.02))
    state = cloud.__getnewargs_ex__()[1]["__pickle_state__"]
    pickled = pickle.dumps(cloud)
    del cloud

    def decode():
        return k.Pointcloud(__pickle_state__=state)

    print(f"Python {sys.version.split()[0]}, {os.cpu_count()} CPUs; the state of {POINTS:,} points, "
          f"{len(state) / 2**20:.0f} MiB; figures are medians of {REPEAT} runs (largest in brackets)")
    took = fastest(decode, REPEAT)
    print(f"decode {took * 1e3:.0f} ms, pickle.loads {fastest(lambda: pickle.loads(pickled), REPEAT) * 1e3:.0f} ms")
    print(f"{'moment ms':>10} {'seen ms':>16} {'raised ms':>16}")
    for moment in [m for m in MOMENTS if m < took]:
        runs = [r for r in (stopped_at(decode, moment) for _ in range(REPEAT)) if r is not None]
        if not runs:
            print(f"{moment * 1e3:10.0f} {'(returned first)':>16}")
            continue
        cells = [f"{statistics.median(v) * 1e3:7.1f} ({max(v) * 1e3:6.1f})" for v in zip(*runs)]
        print(f"{moment * 1e3:10.0f} {cells[0]:>16} {cells[1]:>16}")


if __name__ == "__main__":
    main()
