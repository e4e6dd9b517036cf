"""Times SciPy's cKDTree beside vrell_capt_bench: ns per query and the build.

Usage: capt_kdtree.py

The same kind of clouds and query mixes as the native benchmark: n points uniform in the unit
cube (n = 1k, 10k, 100k), mean spacing s = n^(-1/3); 4096 centres drawn from the cube grown by
3 reaches on every side, sorted into hits and misses at the reach R (0.5, 1 or 2 s) and mixed to
10, 50 or 90 % hits. A query is tree.query(centres, k=1, distance_upper_bound=R, workers=1) over
the whole mix, reported per centre (best of 5 runs); the build is cKDTree(points), best of 5.
"""
import time

import numpy as np
from scipy.spatial import cKDTree

QUERIES = 4096


def best_of(runs, fn):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter_ns()
        fn()
        best = min(best, time.perf_counter_ns() - start)
    return best


def query_mix(tree, reach, hit_percent, rng):
    hits_wanted = QUERIES * hit_percent // 100
    hits, misses = [], []
    while sum(len(h) for h in hits) < hits_wanted or sum(len(m) for m in misses) < QUERIES - hits_wanted:
        centres = rng.uniform(-3 * reach, 1 + 3 * reach, size=(QUERIES, 3))
        d, _ = tree.query(centres, k=1, distance_upper_bound=reach, workers=1)
        hits.append(centres[np.isfinite(d)])
        misses.append(centres[~np.isfinite(d)])
    mix = np.concatenate([np.concatenate(hits)[:hits_wanted], np.concatenate(misses)[: QUERIES - hits_wanted]])
    rng.shuffle(mix)
    return mix


def main():
    rng = np.random.default_rng(20260616)
    print(f"{'cloud':>8} {'hit %':>6} {'reach':>6} {'ns/query':>9}")
    builds = []
    for n in (1000, 10000, 100000):
        points = rng.uniform(0.0, 1.0, size=(n, 3))
        spacing = n ** (-1.0 / 3.0)
        builds.append((n, best_of(5, lambda: cKDTree(points)) / 1e6))
        tree = cKDTree(points)
        for hit in (10, 50, 90):
            for factor in (0.5, 1.0, 2.0):
                reach = factor * spacing
                mix = query_mix(tree, reach, hit, rng)
                ns = best_of(5, lambda: tree.query(mix, k=1, distance_upper_bound=reach, workers=1)) / len(mix)
                print(f"{n:>8} {hit:>6} {factor:>5}s {ns:>9.1f}")
    for n, ms in builds:
        print(f"cKDTree build, n {n}: {ms:.2f} ms")


if __name__ == "__main__":
    main()
