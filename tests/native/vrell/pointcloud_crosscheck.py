"""Cross-checks a point cloud against polytopes and polygons with float64 geometry.

Usage: pointcloud_crosscheck.py PROBE  (the vrell_pointcloud_probe executable)

Every stored point is carried into the world by the inverse of the cloud's inverse transform
(numpy.linalg.inv in float64), and the pair touches when some point lies within the point
radius of the shape: for a polytope its distance to the convex hull of the vertices (SciPy's
NNLS, 0 inside the planes), for a polygon its distance to the filled polygon in its plane.
A record whose points all lie farther than point_radius + DELTA is apart; one with a point
within point_radius - DELTA, or inside by more than DELTA, touches; the rest are left out.
Both the collider's answer and the standalone one must match.
"""
import math
import subprocess
import sys

import numpy as np
from scipy.optimize import nnls

DELTA = 2e-3


def floats(words):
    return np.array([int(w, 16) for w in words], dtype=np.uint32).view(np.float32).astype(np.float64)


def world_points(cloud, pose):
    n = int(cloud[0])
    values = floats(cloud[1:])
    points = values[: 3 * n].reshape(n, 3)
    radius, r_min, r_max = values[3 * n: 3 * n + 3]
    if pose != ["-"]:
        m = floats(pose)
        a, b = m[:9].reshape(3, 3).T, m[9:]  # columns, then the translation
        points = (np.linalg.inv(a) @ (points - b).T).T
    return points, radius, (r_min, r_max)


def hull_distance(q, vertices):
    w = 1e3
    m = np.vstack([vertices.T, w * np.ones(len(vertices))])
    lam, _ = nnls(m, np.concatenate([q, [w]]))
    return float(np.linalg.norm(vertices.T @ lam - q))


def polytope_distances(points, words):
    np_ = int(words[0])
    planes = floats(words[1: 1 + 4 * np_]).reshape(np_, 4)
    nv = int(words[1 + 4 * np_])
    vertices = floats(words[2 + 4 * np_: 2 + 4 * np_ + 3 * nv]).reshape(nv, 3)
    normals = planes[:, :3] / np.linalg.norm(planes[:, :3], axis=1)[:, None]
    offsets = planes[:, 3] / np.linalg.norm(planes[:, :3], axis=1)
    out = []
    for q in points:
        excess = float((normals @ q - offsets).max())
        out.append(excess if excess < 0 else hull_distance(q, vertices))  # negative: depth inside
    return np.array(out)


def polygon_distances(points, words):
    v = floats(words[:12])
    c, n, u, w = v[0:3], v[3:6], v[6:9], v[9:12]
    m = int(words[12])
    corners = floats(words[13: 13 + 2 * m]).reshape(m, 2)
    out = []
    for q in points:
        r = q - c
        p, h = np.array([r @ u, r @ w]), r @ n
        inside = 1e300
        edge = 1e300
        for i in range(m):
            a, b = corners[i], corners[(i + 1) % m]
            e = b - a
            inside = min(inside, float((p - a) @ np.array([-e[1], e[0]]) / np.linalg.norm(e)))
            t = min(max((p - a) @ e / (e @ e), 0.0), 1.0)
            edge = min(edge, float(np.linalg.norm(p - (a + t * e))))
        out.append(abs(h) if inside >= 0 else math.hypot(h, edge))
    return np.array(out)


def verdict(distances, radius):
    if (distances <= radius - DELTA).any() or (distances <= -DELTA).any():
        return True
    if (distances > radius + DELTA).all():
        return False
    return None


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    failures, counts = [], {}
    for line in out.splitlines():
        body, answers = line.split(" = ")
        kind, cloud, pose, shape = (part.split() for part in body.split(" | "))
        points, radius, r_range = world_points(cloud, pose)
        distances = (polytope_distances if kind[0] == "polytope" else polygon_distances)(points, shape)
        want = verdict(distances, radius)
        key = (kind[0], want, pose != ["-"])
        counts[key] = counts.get(key, 0) + 1
        if want is None:
            continue
        got = [a == "1" for a in answers.split()]
        if got != [want, want]:
            failures.append(f"{kind[0]}: got {got}, reference {want}, radius {radius}, range {r_range}, "
                            f"nearest {distances.min()}, pose {pose != ['-']}")
    for key in sorted(counts, key=str):
        print(f"{key[0]:9} reference {str(key[1]):5} posed {str(key[2]):5}: {counts[key]}")
    for kind in ("polytope", "polygon"):
        for want in (True, False):
            for posed in (True, False):
                if counts.get((kind, want, posed), 0) < 50:
                    failures.append(f"too few {kind} records with reference {want}, posed {posed}")
    for f in failures[:20]:
        print("FAIL", f)
    print(f"{sum(counts.values())} records, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
