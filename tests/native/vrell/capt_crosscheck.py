"""Cross-checks the point search tree and the point cloud's sphere query against SciPy.

Usage: capt_crosscheck.py PROBE  (the vrell_capt_probe executable)

For every cloud the probe prints, SciPy's cKDTree over the same points (widened to float64)
decides each query: is there a point within R = r + r_point of the centre? A query whose
nearest point lies within 1e-6 * R of the reach's boundary is left out, since the probe works
in float32, and so is one whose reach lies within 1e-6 relative of an end of the range.
Then:
  - with R inside the cloud's range [r_min, r_max] the tree gives the answer;
  - outside the range the tree never answers true where no point is in reach;
  - the cloud's sphere query gives the answer for every reach.
"""
import math
import subprocess
import sys

import numpy as np
from scipy.spatial import cKDTree

MARGIN = 1e-6


def floats(words):
    return np.array([int(w, 16) for w in words], dtype=np.uint32).view(np.float32)


def truth(tree, q, reach):
    """True or False when the nearest point is clear of the boundary, else None."""
    d, _ = tree.query(q, k=1, distance_upper_bound=reach * (1 + MARGIN))
    if math.isinf(d):
        return False
    if d < reach * (1 - MARGIN):
        return True
    return None


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    failures = []
    counts = {}  # (where, answer) -> count
    tree = r_min = r_max = r_point = None
    label = ""
    for line in out.splitlines():
        tag, *rest = line.split()
        if tag == "cloud":
            kind, n = rest[0], int(rest[1])
            values = floats(rest[2:])
            r_min, r_max, r_point = (float(v) for v in values[:3])
            xyz = values[3:].astype(np.float64).reshape(3, n).T
            tree = cKDTree(xyz)
            label = f"cloud kind {kind}, n {n}, range ({r_min}, {r_max}), r_point {r_point}"
            continue
        q = floats(rest[:3]).astype(np.float64)
        r = float(floats(rest[3:4])[0])
        got_tree, got_cloud = rest[4] == "1", rest[5] == "1"
        reach = r + r_point
        want = truth(tree, q, reach)
        if want is None:
            continue
        inside = r_min * (1 + MARGIN) <= reach <= r_max * (1 - MARGIN)
        if not inside and r_min * (1 - MARGIN) <= reach <= r_max * (1 + MARGIN):
            continue  # on an end of the range: float32 may place it either side
        where = "inside" if inside else "outside"
        counts[(where, want)] = counts.get((where, want), 0) + 1
        if inside and got_tree != want:
            failures.append(f"{label}: tree {got_tree}, SciPy {want} at {q.tolist()}, reach {reach}")
        if not inside and got_tree and not want:
            failures.append(f"{label}: tree true outside its range, SciPy false at {q.tolist()}, reach {reach}")
        if got_cloud != want:
            failures.append(f"{label}: cloud {got_cloud}, SciPy {want} at {q.tolist()}, reach {reach}")
    # Both answers, inside and outside the range, or the comparison proves little.
    for where in ("inside", "outside"):
        for want in (False, True):
            if counts.get((where, want), 0) < 100:
                failures.append(f"{where} the range the answer {want} came only {counts.get((where, want), 0)} times")
    for f in failures[:20]:
        print("FAIL:", f)
    print(f"answers {sorted(counts.items())}, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
