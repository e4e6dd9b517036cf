"""What the benchmarks of whole calls share: the fastest of several runs of one call."""
import time


def fastest(call, runs):
    """Seconds of the fastest of `runs` runs of call()."""
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best
