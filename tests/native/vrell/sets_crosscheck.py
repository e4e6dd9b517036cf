"""Cross-checks the sphere-set and point-set kernels against NumPy float32 replays.

Usage: sets_crosscheck.py PROBE  (the vrell_sets_probe executable)

For every family the script draws queries (special values, ordinary values, elements placed
within a few ulps of touching, small integers that touch exactly, and shapes around the origin
over far elements, where padded lanes would lie) at sizes around every lane width, accumulator
block and tail, sends them to the probe, and compares every instance's answer with a NumPy
replay of the family's formula: float32 throughout, one operation at a time in the family's
order (NumPy rounds each operation and never fuses), so booleans and counts must match exactly.
Overlap counts and the set-against-set test are also checked against SciPy's cKDTree on random
spheres of one radius, away from the boundary by a margin; the tolerance comparison against
numpy.all(numpy.abs(a - b) <= tol).
"""
import subprocess
import sys

import numpy as np
from scipy.spatial import cKDTree

F = np.float32
rng = np.random.default_rng(20260612)
INF = F(np.inf)
ZERO, ONE = F(0.0), F(1.0)

SPECIAL = np.array([0.0, -0.0, 1.0, -1.0, 0.5, 2.0, np.inf, -np.inf, np.nan, 1e-40, -1e-40, 3.4028235e38,
                    -3.4028235e38, 1e8, -1e8, 1.1754944e-38], dtype=F)


def f32(a):
    return np.asarray(a, dtype=F)


def max_ig(a, b):
    """The lane maximum: a if b is NaN, else a if a > b, else b."""
    return np.where(np.isnan(b), a, np.where(a > b, a, b)).astype(F)


def min_ig(a, b):
    return np.where(np.isnan(b), a, np.where(a < b, a, b)).astype(F)


def special(shape):
    """Mostly ordinary values with special ones and random bit patterns mixed in."""
    v = f32(rng.uniform(-8, 8, size=shape))
    pick = rng.random(shape)
    v = np.where(pick < 0.25, rng.choice(SPECIAL, size=shape), v).astype(F)
    bits = rng.integers(0, 2**32, size=shape, dtype=np.uint64).astype(np.uint32).view(F)
    return np.where(pick > 0.92, bits, v).astype(F)


def ulps(v):
    """v scaled by 1 + j * 2^-23, j in -3 .. 3: the f32 rounding decides."""
    return f32(np.asarray(v, dtype=np.float64) * (1.0 + rng.integers(-3, 4, size=np.shape(v)) * 2.0**-23))


def rdv_of(d):
    d = f32(d)
    l2 = (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]
    return (ONE / l2) if l2 > F(1.1920929e-7) else ZERO


def frame():
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    return f32(q)


# ---- replays: (answer, ties), ties counting elements decided by an exact equality ----------

def dot3(ax, ay, az, bx, by, bz):
    return (ax * bx + ay * by) + az * bz


def r_count(x, y, z, r, q):
    cx, cy, cz, R = q
    dx, dy, dz = cx - x, cy - y, cz - z
    d2 = (dx * dx + dy * dy) + dz * dz
    s = R + r
    ss = s * s
    return int(np.count_nonzero(d2 <= ss)), int(np.count_nonzero(d2 == ss))


def linear_dist(x, y, z, o, e, k, tmin, tmax):
    u = dot3(x - o[0], y - o[1], z - o[2], e[0], e[1], e[2]) * k
    s = min_ig(max_ig(u, tmin), tmax)
    ex, ey, ez = x - (e[0] * s + o[0]), y - (e[1] * s + o[1]), z - (e[2] * s + o[2])
    return (ex * ex + ey * ey) + ez * ez


def r_spheres_linear(x, y, z, r, q):
    d = linear_dist(x, y, z, q[0:3], q[3:6], q[6], q[7], q[8])
    rr = r * r
    return bool(np.any(rr >= d)), int(np.count_nonzero(rr == d))


def r_spheres_plane(x, y, z, r, q):
    v = dot3(x, y, z, q[0], q[1], q[2]) - q[3]
    return bool(np.any(v <= r)), int(np.count_nonzero(v == r))


def box_excess(x, y, z, q):
    dx, dy, dz = x - q[0], y - q[1], z - q[2]
    total = None
    for k in range(3):
        a = q[3 + 3 * k: 6 + 3 * k]
        e = np.abs(dot3(a[0], a[1], a[2], dx, dy, dz)) - q[12 + k]
        e = np.where(e >= ZERO, e, ZERO).astype(F)
        total = e * e if total is None else total + e * e
    return total


def r_spheres_cuboid(x, y, z, r, q):
    s = box_excess(x, y, z, q)
    rr = r * r
    return bool(np.any(rr >= s)), int(np.count_nonzero(rr == s))


def capsule_dist(x, y, z, p1, d, rdv):
    dx, dy, dz = x - p1[0], y - p1[1], z - p1[2]
    t = dot3(dx, dy, dz, d[0], d[1], d[2]) * rdv
    t0 = np.where(t >= ZERO, t, ZERO).astype(F)
    s = np.where(t0 > ONE, ONE, t0).astype(F)
    ex, ey, ez = x - (d[0] * s + p1[0]), y - (d[1] * s + p1[1]), z - (d[2] * s + p1[2])
    return (ex * ex + ey * ey) + ez * ez


def r_spheres_capsule(x, y, z, r, q):
    dist = capsule_dist(x, y, z, q[0:3], q[3:6], q[6])
    reach = r + q[7]
    rr = reach * reach
    return bool(np.any(rr >= dist)), int(np.count_nonzero(rr == dist))


def cylinder_hits(x, y, z, p1, d, rdv, R, D2, reach2, r2):
    ex, ey, ez = x - p1[0], y - p1[1], z - p1[2]
    s = dot3(d[0], d[1], d[2], ex, ey, ez) * rdv
    c = np.where(s >= ZERO, s, ZERO).astype(F)
    c = np.where(ONE < c, ONE, c).astype(F)
    rx, ry, rz = ex - d[0] * s, ey - d[1] * s, ez - d[2] * s
    q2 = (rx * rx + ry * ry) + rz * rz
    w = ((s - c) * (s - c)) * D2
    R2 = R * R
    span = (ZERO <= s) & (s <= ONE)
    side = q2 <= reach2
    B = ((R2 + q2) + w) - r2
    cap = (B <= ZERO) | (B * B <= (q2 * R2) * F(4.0)) | ((q2 <= R2) & (w <= r2))
    hits = np.where(span, side, cap)
    ties = np.where(span, q2 == reach2, (B == ZERO) | (B * B == (q2 * R2) * F(4.0)) | (w == r2))
    return hits, ties


def r_spheres_cylinder(x, y, z, r, q):
    reach = q[7] + r
    hits, ties = cylinder_hits(x, y, z, q[0:3], q[3:6], q[6], q[7], q[8], reach * reach, r * r)
    return bool(np.any(hits)), int(np.count_nonzero(ties))


def r_spheres_spheres(a, b):
    ax, ay, az, ar = a
    bx, by, bz, br = b
    hit, ties = False, 0
    for i in range(len(ax)):
        dx, dy, dz = ax[i] - bx, ay[i] - by, az[i] - bz
        d2 = (dx * dx + dy * dy) + dz * dz
        s = ar[i] + br
        hit = hit or bool(np.any(d2 <= s * s))
        ties += int(np.count_nonzero(d2 == s * s))
    return hit, ties


def r_abs_diff_eq(a, b, tol):
    if len(a[0]) != len(b[0]):
        return False, 0
    a, b = np.stack([f32(c) for c in a]), np.stack([f32(c) for c in b])
    return bool(np.all(np.abs(a - b) <= tol)), int(np.count_nonzero(np.abs(a - b) == tol))


def r_points_polytope(x, y, z, planes, radius):
    acc = np.full(len(x), -np.inf, dtype=F)
    for p in planes:
        v = ((dot3(p[0], p[1], p[2], x, y, z)) - p[3]) - radius
        acc = max_ig(acc, v)
    return bool(np.any(acc <= ZERO)), int(np.count_nonzero(acc == ZERO))


def r_points_linear(x, y, z, q):
    d = linear_dist(x, y, z, q[0:3], q[3:6], q[6], q[8], q[9])
    r2 = q[7] * q[7]
    return bool(np.any(d <= r2)), int(np.count_nonzero(d == r2))


def r_points_plane(x, y, z, q):
    v = dot3(x, y, z, q[0], q[1], q[2])
    return bool(np.any(v <= q[3])), int(np.count_nonzero(v == q[3]))


def r_points_cuboid(x, y, z, q):
    s = box_excess(x, y, z, q)
    return bool(np.any(s <= q[15])), int(np.count_nonzero(s == q[15]))


def r_points_capsule(x, y, z, q):
    dist = capsule_dist(x, y, z, q[0:3], q[3:6], q[6])
    r2 = q[7] * q[7]
    return bool(np.any(dist <= r2)), int(np.count_nonzero(dist == r2))


def r_points_cylinder(x, y, z, q):
    R, r = q[7], q[8]
    reach = R + r
    hits, ties = cylinder_hits(x, y, z, q[0:3], q[3:6], q[6], R, q[9], reach * reach, r * r)
    return bool(np.any(hits)), int(np.count_nonzero(ties))


def flat(v2):
    """The corners enclose no area: twice their signed area, summed in f32 in index order, is 0
    or NaN."""
    m = len(v2) // 2
    area = ZERO
    with np.errstate(all="ignore"):
        for k in range(m):
            a, b = v2[2 * k: 2 * k + 2], v2[2 * ((k + 1) % m): 2 * ((k + 1) % m) + 2]
            area = F(area + F(F(a[0] * b[1]) - F(b[0] * a[1])))
    return not (abs(area) > ZERO)


def r_points_polygon(x, y, z, q, v2, en, eo):
    c, nrm, ua, va, r2 = q[0:3], q[3:6], q[6:9], q[9:12], q[12]
    dx, dy, dz = x - c[0], y - c[1], z - c[2]
    h = dot3(dx, dy, dz, nrm[0], nrm[1], nrm[2])
    h2 = h * h
    m = len(eo)
    e2 = np.full(len(x), 3.4028235e38, dtype=F)
    if m:
        u = dot3(dx, dy, dz, ua[0], ua[1], ua[2])
        v = dot3(dx, dy, dz, va[0], va[1], va[2])
        inside = np.ones(len(x), dtype=bool)
        w = np.full(len(x), 3.4028235e38, dtype=F)
        for k in range(m):
            a, b = v2[2 * k: 2 * k + 2], v2[2 * ((k + 1) % m): 2 * ((k + 1) % m) + 2]
            s = (en[2 * k] * u + en[2 * k + 1] * v) - (eo[k] + F(1e-6))
            inside &= s <= ZERO
            ex, ey = b[0] - a[0], b[1] - a[1]
            len_sq = ex * ex + ey * ey
            inv = ONE / len_sq if len_sq > F(1.1920929e-7) else ZERO
            t = ((u - a[0]) * ex + (v - a[1]) * ey) * inv
            t = np.where(ZERO <= t, t, ZERO).astype(F)
            t = np.where(ONE < t, ONE, t).astype(F)
            du, dv = u - (ex * t + a[0]), v - (ey * t + a[1])
            w = min_ig(w, du * du + dv * dv)
        e2 = np.where(inside & ~flat(v2), ZERO, w).astype(F)
    total = h2 + e2
    hits = (r2 >= h2) & (r2 >= total)
    return bool(np.any(hits)), int(np.count_nonzero((r2 >= h2) & (r2 == total)))


# ---- case generation ------------------------------------------------------------------------

SIZES = sorted({0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 127, 128, 129, 200})
COUNT_SIZES = sorted(set(SIZES) | {k * L + d for k in (2, 4, 8, 12, 16) for L in (4, 8, 16) for d in (-1, 0, 1)}
                     | {3 * k * L + L - 1 for k in (2, 4, 8, 12, 16) for L in (4, 8, 16)})


def sphere_rows(kind, n, needed=None):
    """x, y, z, r for one of the kinds: special, ordinary, boundary (needed(x, y, z) in f64 gives
    the touching radius), integer, far (for a shape around the origin)."""
    if kind == "special":
        return [special(n) for _ in range(4)]
    if kind == "far":
        return [f32(rng.uniform(50, 60, n)) for _ in range(3)] + [f32(np.ones(n))]
    if kind == "integer":
        x, y, z = (f32(rng.integers(-5, 6, n)) for _ in range(3))
        r = f32(rng.integers(0, 5, n))
        return [x, y, z, r]
    x, y, z = (f32(rng.uniform(-6, 6, n)) for _ in range(3))
    r = f32(rng.uniform(0, 3, n))
    if kind == "boundary" and n:
        r = ulps(needed(x.astype(np.float64), y.astype(np.float64), z.astype(np.float64)))
    return [x, y, z, r]


def d_range(x, y, z, o, e, k, lo, hi):
    o = np.asarray(o, dtype=np.float64)
    e = np.asarray(e, dtype=np.float64)
    u = ((x - o[0]) * e[0] + (y - o[1]) * e[1] + (z - o[2]) * e[2]) * float(k)
    s = np.clip(u, float(lo), float(hi))
    return np.sqrt((x - o[0] - e[0] * s) ** 2 + (y - o[1] - e[1] * s) ** 2 + (z - o[2] - e[2] * s) ** 2)


def d_box(x, y, z, q):
    q = np.asarray(q, dtype=np.float64)
    dx, dy, dz = x - q[0], y - q[1], z - q[2]
    total = 0.0
    for k in range(3):
        a = q[3 + 3 * k: 6 + 3 * k]
        e = np.abs(a[0] * dx + a[1] * dy + a[2] * dz) - q[12 + k]
        total = total + np.where(e > 0, e, 0) ** 2
    return np.sqrt(total)


def d_cylinder(x, y, z, p1, d, rdv, R):
    p1, d = np.asarray(p1, dtype=np.float64), np.asarray(d, dtype=np.float64)
    ex, ey, ez = x - p1[0], y - p1[1], z - p1[2]
    s = (d[0] * ex + d[1] * ey + d[2] * ez) * float(rdv)
    q = np.sqrt((ex - d[0] * s) ** 2 + (ey - d[1] * s) ** 2 + (ez - d[2] * s) ** 2)
    w = np.abs(s - np.clip(s, 0, 1)) * np.linalg.norm(d)
    out = np.where(q > R, q - R, 0)
    return np.where((s >= 0) & (s <= 1), q - R, np.sqrt(w * w + out * out))


def range_params():
    return [(-INF, INF), (ZERO, INF), (ZERO, ONE)][rng.integers(0, 3)]


def query_for(family, kind):
    """Query values of a family for a kind; 'origin' kinds give a shape containing the origin."""
    if family in ("spheres_vs_linear", "points_vs_linear"):
        if kind == "origin":
            o, e, (lo, hi) = f32([-1, 0, 0]), f32([2, 0, 0]), (-INF, INF)
        elif kind == "integer":
            o, e, (lo, hi) = f32(rng.integers(-3, 4, 3)), f32(rng.integers(-2, 3, 3)), range_params()
        else:
            o, e, (lo, hi) = f32(rng.uniform(-3, 3, 3)), f32(rng.uniform(-3, 3, 3)), range_params()
            if rng.random() < 0.1:
                e = f32([0, 0, 0])
        k = rdv_of(e)
        if kind == "special":
            o, e, k, lo, hi = special(3), special(3), special(1)[0], special(1)[0], special(1)[0]
        if family == "spheres_vs_linear":
            return f32(list(o) + list(e) + [k, lo, hi])
        radius = F(1.0) if kind in ("origin", "integer") else F(rng.uniform(0, 2))
        if kind == "special":
            radius = special(1)[0]
        return f32(list(o) + list(e) + [k, radius, lo, hi])
    if family in ("spheres_vs_plane", "points_vs_plane"):
        if kind == "origin":
            return f32([0, 0, 1, 1])
        if kind == "integer":
            return f32(list(rng.integers(-2, 3, 3)) + [rng.integers(-3, 4)])
        if kind == "special":
            return special(4)
        return f32(list(rng.uniform(-1.5, 1.5, 3)) + [rng.uniform(-3, 3)])
    if family in ("spheres_vs_cuboid", "points_vs_cuboid"):
        if kind in ("origin", "integer"):
            c = f32([0, 0, 0]) if kind == "origin" else f32(rng.integers(-2, 3, 3))
            axes, half = f32(np.eye(3)), (f32([1, 1, 1]) if kind == "origin" else f32(rng.integers(0, 3, 3)))
        else:
            c, axes, half = f32(rng.uniform(-3, 3, 3)), frame(), f32(rng.uniform(0, 3, 3))
        q = list(c) + list(axes.reshape(9)) + list(half)
        if kind == "special":
            q = list(special(15))
        if family == "points_vs_cuboid":
            q.append(F(0.25) if kind == "origin" else F(rng.integers(0, 10)) if kind == "integer"
                     else special(1)[0] if kind == "special" else F(rng.uniform(0, 4)))
        return f32(q)
    if family in ("spheres_vs_capsule", "points_vs_capsule"):
        if kind == "origin":
            p1, d, R = f32([-1, 0, 0]), f32([2, 0, 0]), F(0.5)
        elif kind == "integer":
            p1, d, R = f32(rng.integers(-3, 4, 3)), f32(rng.integers(-2, 3, 3)), F(rng.integers(0, 3))
        else:
            p1, d, R = f32(rng.uniform(-3, 3, 3)), f32(rng.uniform(-3, 3, 3)), F(rng.uniform(0, 2))
            if rng.random() < 0.15:
                d = f32([0, 0, 0])
        q = list(p1) + list(d) + [rdv_of(d), R]
        if kind == "special":
            q = list(special(8))
        return f32(q)
    if family in ("spheres_vs_cylinder", "points_vs_cylinder"):
        if kind == "origin":
            p1, d, R = f32([0, 0, -1]), f32([0, 0, 2]), F(1.0)
        elif kind == "integer":
            p1, d, R = f32(rng.integers(-3, 4, 3)), f32(rng.integers(-2, 3, 3)), F(rng.integers(0, 3))
        else:
            p1, d, R = f32(rng.uniform(-3, 3, 3)), f32(rng.uniform(-3, 3, 3)), F(rng.uniform(0, 2))
            if rng.random() < 0.15:
                d = f32([0, 0, 0])
        D2 = (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]
        if family == "spheres_vs_cylinder":
            q = list(p1) + list(d) + [rdv_of(d), R, D2]
            return special(9) if kind == "special" else f32(q)
        r = F(0.5) if kind == "origin" else F(rng.integers(0, 3)) if kind == "integer" else F(rng.uniform(0, 1))
        q = list(p1) + list(d) + [rdv_of(d), R, r, D2]
        return special(10) if kind == "special" else f32(q)
    raise ValueError(family)


def needed_for(family, q):
    """f64 touching radius of an element (sphere sets) or touching query radius (point sets)."""
    if family == "spheres_vs_linear":
        return lambda x, y, z: d_range(x, y, z, q[0:3], q[3:6], q[6], q[7], q[8])
    if family == "points_vs_linear":
        return lambda x, y, z: d_range(x, y, z, q[0:3], q[3:6], q[6], q[8], q[9])
    if family in ("spheres_vs_plane", "points_vs_plane"):
        n = np.asarray(q[0:3], dtype=np.float64)
        off = 0.0 if family == "points_vs_plane" else float(q[3])
        return lambda x, y, z: x * n[0] + y * n[1] + z * n[2] - off
    if family == "spheres_vs_cuboid":
        return lambda x, y, z: d_box(x, y, z, q)
    if family == "points_vs_cuboid":
        return lambda x, y, z: d_box(x, y, z, q) ** 2
    if family == "spheres_vs_capsule":
        return lambda x, y, z: d_range(x, y, z, q[0:3], q[3:6], q[6], 0, 1) - float(q[7])
    if family == "points_vs_capsule":
        return lambda x, y, z: d_range(x, y, z, q[0:3], q[3:6], q[6], 0, 1)
    if family in ("spheres_vs_cylinder", "points_vs_cylinder"):
        return lambda x, y, z: d_cylinder(x, y, z, q[0:3], q[3:6], q[6], float(q[7]))
    raise ValueError(family)


# The index of the radius in each point family's query.
POINT_RADIUS = {"points_vs_linear": 7, "points_vs_plane": 3, "points_vs_cuboid": 15, "points_vs_capsule": 7,
                "points_vs_cylinder": 8}

SPHERE_FAMILIES = {"spheres_vs_linear": r_spheres_linear, "spheres_vs_plane": r_spheres_plane,
                   "spheres_vs_cuboid": r_spheres_cuboid, "spheres_vs_capsule": r_spheres_capsule,
                   "spheres_vs_cylinder": r_spheres_cylinder}
POINT_FAMILIES = {"points_vs_linear": r_points_linear, "points_vs_plane": r_points_plane,
                  "points_vs_cuboid": r_points_cuboid, "points_vs_capsule": r_points_capsule,
                  "points_vs_cylinder": r_points_cylinder}
KINDS = ["special", "ordinary", "boundary", "single", "single", "integer", "origin"]


def shape_cases():
    """(family, arrays, want, ties) for the single-shape families."""
    for family, replay in SPHERE_FAMILIES.items():
        for n in SIZES:
            for kind in KINDS:
                q = query_for(family, "boundary" if kind == "single" else kind)
                rows = sphere_rows("far" if kind == "origin" else "boundary" if kind == "single" else kind, n,
                                   needed_for(family, q) if kind in ("boundary", "single") else None)
                if kind == "single" and n:
                    # One sphere on the edge of touching; the others (NaN radius) never touch.
                    keep = rng.integers(0, n)
                    rows[3] = np.where(np.arange(n) == keep, rows[3], F(np.nan)).astype(F)
                if kind == "origin" and n:
                    # The last sphere on the edge of touching the shape around the origin.
                    p = [f32(rng.uniform(-2, 2, 1)) for _ in range(3)]
                    rr = ulps(needed_for(family, q)(*(v.astype(np.float64) for v in p)))
                    for c, v in enumerate(p + [rr]):
                        rows[c][-1] = v[0]
                want, ties = replay(*rows, q)
                yield family, rows + [q], want, ties
    for family, replay in POINT_FAMILIES.items():
        for n in SIZES:
            for kind in KINDS:
                kind = "boundary" if kind == "single" else kind
                q = query_for(family, kind)
                x, y, z, _ = sphere_rows("far" if kind == "origin" else "ordinary" if kind == "boundary" else kind, n)
                if kind in ("boundary", "origin") and n:
                    # Points that miss by far but one, and the radius on the edge of touching it.
                    i = n - 1 if kind == "origin" else rng.integers(0, n)
                    if kind == "boundary":
                        x, y, z = x + F(100), y + F(100), z + F(100)
                    x[i], y[i], z[i] = (F(rng.uniform(-2, 2)) for _ in range(3))
                    need = needed_for(family, q)(np.float64(x[i]), np.float64(y[i]), np.float64(z[i]))
                    q[POINT_RADIUS[family]] = ulps(np.array([need]))[0]
                want, ties = replay(x, y, z, q)
                yield family, [x, y, z, q], want, ties


def polytope_cases():
    for n in SIZES:
        for kind in ["special", "ordinary", "boundary", "integer", "origin"]:
            m = int(rng.integers(0, 13))
            if kind == "origin":
                planes = [[s * (i == k) for i in range(3)] + [1] for k in range(3) for s in (1, -1)]
                planes = f32(planes)
            elif kind == "special":
                planes = special((m, 4))
            elif kind == "integer":
                planes = f32(rng.integers(-2, 3, (m, 4)))
            else:
                planes = f32(np.concatenate([rng.uniform(-1, 1, (m, 3)), rng.uniform(0.5, 3, (m, 1))], axis=1))
            radius = special(1)[0] if kind == "special" else F(rng.integers(0, 3)) if kind == "integer" else F(0.5)
            x, y, z, _ = sphere_rows({"origin": "far", "boundary": "ordinary"}.get(kind, kind), n)
            if kind in ("boundary", "origin") and n and len(planes):
                i = n - 1 if kind == "origin" else rng.integers(0, n)
                if kind == "boundary":
                    x, y, z = x + F(100), y + F(100), z + F(100)
                x[i], y[i], z[i] = (F(rng.uniform(-2, 2)) for _ in range(3))
                p = np.asarray(planes, dtype=np.float64)
                need = np.max(p[:, 0] * x[i] + p[:, 1] * y[i] + p[:, 2] * z[i] - p[:, 3])
                radius = ulps(np.array([need]))[0]
            want, ties = r_points_polytope(x, y, z, planes, radius)
            yield "points_vs_polytope", [x, y, z, f32(planes).reshape(-1), f32([radius])], want, ties


def polygon(kind):
    m = int(rng.integers(0, 7))
    if kind == "origin":
        c, nrm, ua, va = f32([0, 0, 0]), f32([0, 0, 1]), f32([1, 0, 0]), f32([0, 1, 0])
        corners = f32([[-1, -1], [1, -1], [1, 1], [-1, 1]])
    else:
        c, nrm = (f32(rng.integers(-2, 3, 3)), f32([0, 0, 1])) if kind == "integer" else (f32(rng.uniform(-2, 2, 3)), f32(rng.normal(size=3)))
        ax = frame()
        ua, va = (f32([1, 0, 0]), f32([0, 1, 0])) if kind == "integer" else (ax[0], ax[1])
        rad = rng.uniform(0.5, 3)
        ang = 2 * np.pi * (np.arange(m) + rng.uniform(0, 0.8, m)) / max(m, 1)
        corners = f32(np.stack([rad * np.cos(ang), rad * np.sin(ang)], axis=1)) if m else np.zeros((0, 2), F)
        if kind == "integer":
            corners = f32([[0, 0], [2, 0], [0, 2]][:m] if m <= 3 else [[0, 0], [2, 0], [2, 2], [0, 2]])
    corners = np.asarray(corners, dtype=F).reshape(-1, 2)
    k = len(corners)
    normals, offsets = [], []
    for i in range(k):
        a, b = corners[i], corners[(i + 1) % k]
        dx, dy = b[0] - a[0], b[1] - a[1]
        ln = np.sqrt(dy * dy + dx * dx)
        with np.errstate(all="ignore"):
            nv = f32([dy / ln, -dx / ln])
        normals.append(nv)
        offsets.append(nv[0] * a[0] + nv[1] * a[1])
    q = list(c) + list(nrm) + list(ua) + list(va) + [F(0.25) if kind == "origin" else F(rng.uniform(0, 2))]
    en = f32(np.asarray(normals, dtype=F).reshape(-1)) if k else f32([])
    eo = f32(offsets) if k else f32([])
    if kind == "special":
        q, corners, en, eo = list(special(13)), special((k, 2)), special(2 * k), special(k)
    return f32(q), f32(corners).reshape(-1), en, eo


def polygon_needed(q, v2, en, eo, x, y, z):
    c, nrm, ua, va = (np.asarray(q[i:i + 3], dtype=np.float64) for i in (0, 3, 6, 9))
    d = np.array([x, y, z], dtype=np.float64) - c
    h, u, v = d @ nrm, d @ ua, d @ va
    m = len(eo)
    inside, w = True, np.inf
    for k in range(m):
        a, b = v2[2 * k: 2 * k + 2].astype(np.float64), v2[2 * ((k + 1) % m): 2 * ((k + 1) % m) + 2].astype(np.float64)
        if en[2 * k] * u + en[2 * k + 1] * v > eo[k] + 1e-6:
            inside = False
        e = b - a
        ln = e @ e
        t = np.clip(((u - a[0]) * e[0] + (v - a[1]) * e[1]) / ln, 0, 1) if ln > 1.1920929e-7 else 0.0
        w = min(w, (u - a[0] - e[0] * t) ** 2 + (v - a[1] - e[1] * t) ** 2)
    return h * h + (0.0 if inside and not flat(v2) else w)


def polygon_cases():
    for n in SIZES:
        for kind in ["special", "ordinary", "boundary", "boundary", "integer", "origin"]:
            q, v2, en, eo = polygon(kind)
            x, y, z, _ = sphere_rows({"origin": "far", "boundary": "ordinary"}.get(kind, kind), n)
            if kind in ("boundary", "origin") and n:
                i = n - 1 if kind == "origin" else rng.integers(0, n)
                if kind == "boundary":
                    x, y, z = x + F(100), y + F(100), z + F(100)
                x[i], y[i], z[i] = (F(rng.uniform(-2, 2)) for _ in range(3))
                q[12] = ulps(np.array([polygon_needed(q, v2, en, eo, x[i], y[i], z[i])]))[0]
            want, ties = r_points_polygon(x, y, z, q, v2, en, eo)
            yield "points_vs_polygon", [x, y, z, q, v2, en, eo], want, ties


def count_cases():
    for n in COUNT_SIZES:
        for kind in ["special", "ordinary", "boundary", "integer", "origin"]:
            q = f32([0, 0, 0, 5]) if kind == "origin" else special(4) if kind == "special" else \
                f32(list(rng.integers(-2, 3, 3)) + [rng.integers(0, 4)]) if kind == "integer" else \
                f32(list(rng.uniform(-2, 2, 3)) + [rng.uniform(0.5, 3)])
            need = (lambda x, y, z: np.sqrt((q[0] - x) ** 2 + (q[1] - y) ** 2 + (q[2] - z) ** 2) - float(q[3]))
            rows = sphere_rows("far" if kind == "origin" else kind, n, need)
            want, ties = r_count(*rows, q)
            yield "spheres_count_vs_sphere", rows + [q], want, ties


def pair_cases():
    for na in (1, 2, 5):
        for nb in SIZES:
            for kind in ["special", "ordinary", "boundary", "integer"]:
                a = sphere_rows(kind if kind != "boundary" else "ordinary", na)
                b = sphere_rows(kind if kind != "boundary" else "ordinary", nb)
                if kind == "boundary" and nb:
                    b[0], b[1], b[2] = b[0] + F(40), b[1] + F(40), b[2] + F(40)
                    i, j = rng.integers(0, na), rng.integers(0, nb)
                    for c in range(3):
                        b[c][j] = a[c][i] + F(rng.uniform(-2, 2))
                    d = np.sqrt(sum((np.float64(a[c][i]) - np.float64(b[c][j])) ** 2 for c in range(3)))
                    b[3][j] = ulps(np.array([d - np.float64(a[3][i])]))[0]
                want, ties = r_spheres_spheres(a, b)
                yield "spheres_vs_spheres", a + b, want, ties
    for na in (0, 3):
        yield "spheres_vs_spheres", sphere_rows("ordinary", na) + sphere_rows("ordinary", 3 - na), False, 0


def eq_cases():
    for n in SIZES:
        for kind in ["special", "ordinary", "within", "within", "integer"]:
            a = sphere_rows("special" if kind == "special" else "ordinary", n)
            tol = special(1)[0] if kind == "special" else F(rng.integers(0, 3)) if kind == "integer" else F(rng.uniform(0, 0.01))
            if kind == "special":
                b = [np.where(rng.random(n) < 0.5, c, special(n)).astype(F) for c in a]
            else:
                # Steps of about the tolerance (kind ordinary), well within it but for rare ones
                # at it (within), or whole numbers against a whole tolerance (integer).
                steps = [f32(rng.integers(-2, 3, n)) if kind == "integer" else
                         ulps(np.full(n, tol)) * f32(rng.choice([-1, 0, 1], n)) if kind == "ordinary" else
                         f32(np.where(rng.random(n) < 0.02, tol, tol * rng.uniform(-0.9, 0.9, n))) for _ in range(4)]
                b = [c + s for c, s in zip(a, steps)]
                if kind == "integer":
                    a = [f32(np.round(c)) for c in a]
                    b = [c + s for c, s in zip(a, steps)]
            want, ties = r_abs_diff_eq(a, b, tol)
            yield "spheres_abs_diff_eq", a + b + [f32([tol])], want, ties
    # Different counts, one set a prefix of the other.
    a = sphere_rows("ordinary", 5)
    yield "spheres_abs_diff_eq", a + [c[:4] for c in a] + [f32([1.0])], False, 0


def kdtree_cases():
    """Random spheres of one radius; expectations from cKDTree, only where no distance lies within
    the margin of the boundary. Yields (family, arrays, expected)."""
    margin = 1e-3
    for n in (100, 1000, 5000):
        centers = f32(rng.uniform(-20, 20, (n, 3)))
        r = F(rng.uniform(0.1, 1.0))
        tree = cKDTree(centers.astype(np.float64))
        cols = [centers[:, 0].copy(), centers[:, 1].copy(), centers[:, 2].copy(), np.full(n, r, dtype=F)]
        for _ in range(20):
            q = f32(list(rng.uniform(-20, 20, 3)) + [rng.uniform(0, 6)])
            reach = float(q[3]) + float(r)
            lo = tree.query_ball_point(q[:3].astype(np.float64), reach - margin, return_length=True)
            hi = tree.query_ball_point(q[:3].astype(np.float64), reach + margin, return_length=True)
            if lo == hi:
                yield "spheres_count_vs_sphere", cols + [q], int(lo)
        for m in (1, 7, 40):
            other = f32(rng.uniform(-20, 20, (m, 3)))
            rb = F(rng.uniform(0.1, 1.0))
            dmin = float(np.min(tree.query(other.astype(np.float64), k=1)[0]))
            if abs(dmin - (float(r) + float(rb))) > margin:
                b = [other[:, 0].copy(), other[:, 1].copy(), other[:, 2].copy(), np.full(m, rb, dtype=F)]
                yield "spheres_vs_spheres", b + cols, dmin <= float(r) + float(rb)


def encode(family, arrays):
    words = [family, str(len(arrays))]
    for a in arrays:
        a = f32(a).reshape(-1)
        words.append(str(len(a)))
        words.extend(f"{w:08x}" for w in a.view(np.uint32))
    return " ".join(words)


def parse(line):
    family, *tokens = line.split()
    return family, dict(t.split("=", 1) for t in tokens)


def main():
    cases = []
    with np.errstate(all="ignore"):
        for gen in (shape_cases(), polytope_cases(), polygon_cases(), count_cases(), pair_cases(), eq_cases()):
            cases.extend((family, arrays, want, ties, "numpy") for family, arrays, want, ties in gen)
        cases.extend((family, arrays, want, 0, "cKDTree") for family, arrays, want in kdtree_cases())
    text = "\n".join(encode(family, arrays) for family, arrays, *_ in cases) + "\n"
    out = subprocess.run([sys.argv[1]], input=text, check=True, capture_output=True, text=True).stdout.splitlines()
    failures, stats = [], {}
    if len(out) != len(cases):
        failures.append(f"{len(out)} answers for {len(cases)} queries")
    for (family, arrays, want, ties, source), line in zip(cases, out):
        got_family, answers = parse(line)
        if got_family != family or not answers:
            failures.append(f"malformed answer for {family}: {line[:80]}")
            continue
        st = stats.setdefault(family, {"true": 0, "false": 0, "ties": 0, "cases": 0, "kd": 0})
        st["cases"] += 1
        st["ties"] += ties
        st["kd"] += source == "cKDTree"
        st["true" if want else "false"] += 1
        for label, value in answers.items():
            if value == "-":
                continue
            ok = (int(value) == int(want))
            if not ok:
                sizes = [len(f32(a).reshape(-1)) for a in arrays]
                failures.append(f"{family} {label}: got {value}, {source} {int(want)}; array sizes {sizes}")
    for family, st in sorted(stats.items()):
        if st["true"] < 20 or st["false"] < 20:
            failures.append(f"{family}: only {st['true']} true and {st['false']} false answers")
        if st["ties"] == 0:
            failures.append(f"{family}: no query decided by an exact equality")
    for f in failures[:30]:
        print("FAIL:", f)
    for family, st in sorted(stats.items()):
        print(f"{family}: {st['cases']} queries ({st['kd']} against cKDTree), {st['true']} true/nonzero, "
              f"{st['false']} false/zero, {st['ties']} exact-equality elements")
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
