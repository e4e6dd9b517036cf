"""The NumPy float32 expression of every sphere-set and point-set question that
bench/native/vrell/kernels_bench.cpp times, on the same data, for comparison in one run
(`make bench-kernels` runs both). Prints ns per call, the median of several repeats.

NumPy evaluates the whole expression before `any`, so a hit in row 0 costs as much as none.
"""
import statistics
import sys
import timeit

import numpy as np

F = np.float32
SIZES = (16, 256, 4096, 65536)
REPEATS = 5


def grid(n, hit_first):
    """The benchmark's set: radius 0.5 on a grid from (10, 10, 10); row 0 at 0.25 for a hit."""
    i = np.arange(n)
    x, y, z = (10 + i % 64).astype(F), (10 + i // 64 % 64).astype(F), (10 + i // 4096).astype(F)
    if hit_first:
        x[0] = y[0] = z[0] = F(0.25)
    return x, y, z, np.full(n, 0.5, dtype=F)


def spheres_vs_sphere(x, y, z, r):
    dx, dy, dz = F(0) - x, F(0) - y, F(0) - z
    s = r + F(1)
    return np.any((dx * dx + dy * dy) + dz * dz <= s * s)


def spheres_count_vs_sphere(x, y, z, r):
    dx, dy, dz = F(0) - x, F(0) - y, F(0) - z
    s = r + F(1)
    return np.count_nonzero((dx * dx + dy * dy) + dz * dz <= s * s)


def segment_dist(x, y, z):
    dx, dy, dz = x - F(-1), y, z
    u = (dx * F(2)) * F(0.25)
    s = np.minimum(np.maximum(u, F(0)), F(1))
    ex = x - (F(2) * s + F(-1))
    return (ex * ex + y * y) + z * z


def spheres_vs_linear(x, y, z, r):
    return np.any(r * r >= segment_dist(x, y, z))


def spheres_vs_plane(x, y, z, r):
    return np.any(((z - r) - F(1)) <= F(0))


def box_sq(x, y, z):
    ex = np.maximum(np.abs(x) - F(1), F(0))
    ey = np.maximum(np.abs(y) - F(1), F(0))
    ez = np.maximum(np.abs(z) - F(1), F(0))
    return (ex * ex + ey * ey) + ez * ez


def spheres_vs_cuboid(x, y, z, r):
    return np.any(r * r >= box_sq(x, y, z))


def spheres_vs_capsule(x, y, z, r):
    reach = r + F(0.5)
    return np.any(reach * reach >= segment_dist(x, y, z))


def cylinder(x, y, z, reach2, r2):
    ez = z - F(-1)
    s = (F(2) * ez) * F(0.25)
    c = np.minimum(np.maximum(s, F(0)), F(1))
    rz = ez - F(2) * s
    q2 = (x * x + y * y) + rz * rz
    w = ((s - c) * (s - c)) * F(4)
    span = (s >= F(0)) & (s <= F(1))
    b = ((F(1) + q2) + w) - r2
    cap = (b <= F(0)) | (b * b <= q2 * F(4)) | ((q2 <= F(1)) & (w <= r2))
    return np.any(np.where(span, q2 <= reach2, cap))


def spheres_vs_cylinder(x, y, z, r):
    reach = F(1) + r
    return cylinder(x, y, z, reach * reach, r * r)


A = np.array([[0, 0, 0, 0.5], [0.5, 0, 0, 0.5], [-0.5, 0.5, 0, 0.5], [0, -0.5, 0.5, 0.5]], dtype=F)


def spheres_vs_spheres(x, y, z, r):
    dx, dy, dz = A[:, 0:1] - x, A[:, 1:2] - y, A[:, 2:3] - z
    s = A[:, 3:4] + r
    return np.any((dx * dx + dy * dy) + dz * dz <= s * s)


def spheres_abs_diff_eq(x, y, z, r, other):
    return np.all(np.abs(np.stack((x, y, z, r)) - other) <= F(0))


def points_vs_polytope(x, y, z, r):
    acc = np.full(x.shape, -np.inf, dtype=F)
    for n, v in ((1, x), (-1, x), (1, y), (-1, y), (1, z), (-1, z)):
        acc = np.fmax(acc, (F(n) * v - F(1)) - F(0.5))
    return np.any(acc <= F(0))


def points_vs_linear(x, y, z, r):
    return np.any(segment_dist(x, y, z) <= F(0.25))


def points_vs_plane(x, y, z, r):
    return np.any(z <= F(1.5))


def points_vs_cuboid(x, y, z, r):
    return np.any(box_sq(x, y, z) <= F(0.25))


def points_vs_capsule(x, y, z, r):
    return np.any(segment_dist(x, y, z) <= F(1))


def points_vs_cylinder(x, y, z, r):
    return cylinder(x, y, z, F(2.25), F(0.25))


def points_vs_polygon(x, y, z, r):
    h = z - F(0.25)
    h2 = h * h
    ex = np.maximum(np.abs(x) - F(1), F(0))
    ey = np.maximum(np.abs(y) - F(1), F(0))
    return np.any(F(0.25) >= h2 + (ex * ex + ey * ey))


FAMILIES = [spheres_vs_sphere, spheres_vs_linear, spheres_vs_plane, spheres_vs_cuboid, spheres_vs_capsule,
            spheres_vs_cylinder, spheres_vs_spheres, spheres_abs_diff_eq, points_vs_polytope, points_vs_linear,
            points_vs_plane, points_vs_cuboid, points_vs_capsule, points_vs_cylinder, points_vs_polygon,
            spheres_count_vs_sphere]


def ns_per_call(fn, args):
    number = max(1, 200_000 // (len(args[0]) + 100))
    runs = timeit.Timer(lambda: fn(*args)).repeat(repeat=REPEATS, number=number)
    return statistics.median(runs) / number * 1e9


def main():
    print(f"NumPy {np.__version__}, Python {sys.version.split()[0]}: ns per call")
    print(f"{'question':<28}" + "".join(f"{n:>12}" for n in SIZES))
    for fn in FAMILIES:
        for hit_first in (False, True) if fn is not spheres_count_vs_sphere else (False,):
            cells = []
            for n in SIZES:
                args = grid(n, hit_first)
                if fn is spheres_abs_diff_eq:
                    args = args + (np.stack(grid(n, False)),)
                cells.append(ns_per_call(fn, args))
            label = fn.__name__ + ("" if fn is spheres_count_vs_sphere else "/early_hit" if hit_first else "/no_hit")
            print(f"{label:<28}" + "".join(f"{c:>12.0f}" for c in cells))
    return 0


if __name__ == "__main__":
    sys.exit(main())
