"""Times SciPy's cKDTree beside vrell_capt_bench: ns per query, and the build beside the tree's.

Usage: capt_kdtree.py [path to vrell_capt_bench]

The same kind of clouds and query mixes as the native benchmark: n points uniform in the unit
cube (n = 1k, 10k, 100k), mean spacing s = n^(-1/3); 4096 centres drawn from the cube grown by
3 reaches on every side, sorted into hits and misses at the reach R (0.5, 1 or 2 s) and mixed to
10, 50 or 90 % hits, and 4096 centres along a path through that cube, each a quarter spacing
from the last. A query is tree.query(centres, k=1, distance_upper_bound=R, workers=1) over the
whole set, reported per centre (best of 5 runs); the build is cKDTree(points), best of 5.

Given the native benchmark, the builds are timed in turns: its build row for n (r_range
0.5 s - 2 s) and cKDTree(points) one after the other, three rounds, the best of each, so that
both see the same state of the machine; the ratio is the search tree's build over cKDTree's.
"""
import json
import os
import subprocess
import sys

import numpy as np
from scipy.spatial import cKDTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from timing import fastest  # noqa: E402

QUERIES = 4096
SIZES = (1000, 10000, 100000)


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


def path(reach, step, rng):
    """A walk of QUERIES centres, each `step` from the last, turned back at the grown cube's faces."""
    lo, hi = -3 * reach, 1 + 3 * reach
    p = rng.uniform(lo, hi, size=3)
    centres = np.empty((QUERIES, 3))
    for i in range(QUERIES):
        d = rng.normal(size=3)
        p = p + d / np.linalg.norm(d) * step
        p = np.where(p < lo, 2 * lo - p, p)
        p = np.where(p > hi, 2 * hi - p, p)
        centres[i] = p
    return centres


def native_build_ms(bench, n):
    """The native benchmark's build row for n, ms per build."""
    out = subprocess.run([bench, f"--benchmark_filter=^capt_build/n:{n}/range:0.5s-2s/", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    row = json.loads(out)["benchmarks"][0]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[row["time_unit"]]
    return row["real_time"] * scale


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else None
    rng = np.random.default_rng(20260616)
    print(f"{'cloud':>8} {'hit %':>6} {'reach':>6} {'ns/query':>9}")
    clouds = {}
    for n in SIZES:
        points = rng.uniform(0.0, 1.0, size=(n, 3))
        clouds[n] = points
        spacing = n ** (-1.0 / 3.0)
        tree = cKDTree(points)
        for hit in (10, 50, 90):
            for factor in (0.5, 1.0, 2.0):
                reach = factor * spacing
                mix = query_mix(tree, reach, hit, rng)
                ns = fastest(lambda: tree.query(mix, k=1, distance_upper_bound=reach, workers=1), 5) * 1e9 / len(mix)
                print(f"{n:>8} {hit:>6} {factor:>5}s {ns:>9.1f}")
        for factor in (0.5, 1.0, 2.0):
            reach = factor * spacing
            walk = path(reach, 0.25 * spacing, rng)
            ns = fastest(lambda: tree.query(walk, k=1, distance_upper_bound=reach, workers=1), 5) * 1e9 / len(walk)
            print(f"{n:>8} {'path':>6} {factor:>5}s {ns:>9.1f}")
    print()
    print(f"{'cloud':>8} {'build ms':>9} {'cKDTree ms':>11} {'ratio':>6}")
    for n in SIZES:
        points = clouds[n]
        ours, theirs = float("inf"), float("inf")
        for _ in range(3):
            if bench:
                ours = min(ours, native_build_ms(bench, n))
            theirs = min(theirs, fastest(lambda: cKDTree(points), 5) * 1e3)
        if bench:
            print(f"{n:>8} {ours:>9.2f} {theirs:>11.2f} {ours / theirs:>6.2f}")
        else:
            print(f"{n:>8} {'-':>9} {theirs:>11.2f}")


if __name__ == "__main__":
    main()
