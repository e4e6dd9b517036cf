"""Cross-checks the capsule and cuboid store kernels against NumPy.

Usage: store_kernels_crosscheck.py PROBE  (the vrell_store_kernels_probe executable)

For every record the probe prints, NumPy replays in float32, one rounded operation at a time
(NumPy never fuses), each element's bounding-sphere screen and its exact test as the kernel
families define them. Every member reports an element that passes both, whatever its lane
count, and every member the processor runs must give that answer. Records with NaN rows and
bounds rows that do not enclose their elements must include ones where an element passes its
exact test, fails its screen and shares a chunk of some lane count with an element that passes
its screen: there a member that let the chunk's screen admit the element would answer otherwise.

Records of kind 4 (one element, consistent bounds, ordinary geometry) are also decided in f64
by geometry computed another way: point-box distances by solving for the box coordinates,
capsule axes by dense sampling, half-spaces by the box corners and capsule ends, box pairs by
the separating-axis gaps along unit axes. Where the f64 answer is clear of the contact
boundary, every member must agree with it.
"""
import os
import subprocess
import sys

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")  # tiny solves: threads only add contention
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402

LEVELS = ["scalar", "sse41", "avx", "avx2", "avx512"]
LANES = [1, 4, 8, 8, 16]
F = np.float32
EPS = F(1.1920929e-7)
LARGEST = F(3.4028235e38)
SLACK = F(1e-6)


def floats(words):
    return np.array([int(w, 16) for w in words], dtype=np.uint32).view(np.float32)


def dot3(ax, ay, az, bx, by, bz):
    return (ax * bx + ay * by) + az * bz


def max0(x):
    # The NaN-ignoring maximum with 0: x when x > 0, else 0 (NaN gives 0).
    return np.where(x > 0, x, F(0))


def clamp01(x):
    lo = max0(x)
    return np.where(lo < 1, lo, F(1))


def sphere_screen(b, q):
    bx, by, bz, br = b
    qx, qy, qz, qr = q
    s = br + qr
    dx, dy, dz = qx - bx, qy - by, qz - bz
    return s * s >= (dx * dx + dy * dy) + dz * dz


def plane_screen(b, plane):
    # Against the plane scaled to a unit normal when |n| > 1: the screen widened to r |n|.
    bx, by, bz, br = b
    nx, ny, nz, d = plane
    nn = (nx * nx + ny * ny) + nz * nz
    if nn > 1:
        w = np.sqrt(nn)
        if w < np.inf:
            nx, ny, nz, d = nx / w, ny / w, nz / w, d / w
        else:
            nx = ny = nz = F(0)
            d = F(np.inf)
    return (dot3(nx, ny, nz, bx, by, bz) - br) - d <= 0


# Exact tests, one boolean per element. `c` holds the item columns.

def cuboid_sphere_exact(c, q):
    qx, qy, qz, qr = q
    dx, dy, dz = qx - c[0], qy - c[1], qz - c[2]
    D = F(0)
    for k in range(3):
        p = dot3(c[3 + 3 * k], c[4 + 3 * k], c[5 + 3 * k], dx, dy, dz)
        e = np.abs(p) - c[12 + k]
        e = np.where(0 <= e, e, F(0))
        D = D + e * e
    return qr * qr >= D


def capsule_sphere_exact(c, q):
    qx, qy, qz, qr = q
    wx, wy, wz = qx - c[0], qy - c[1], qz - c[2]
    t = dot3(wx, wy, wz, c[3], c[4], c[5]) * c[7]
    t = np.where(0 <= t, t, F(0))
    t = np.where(t > 1, F(1), t)
    ex, ey, ez = qx - (c[3] * t + c[0]), qy - (c[4] * t + c[1]), qz - (c[5] * t + c[2])
    S = c[6] + qr
    return S * S >= (ex * ex + ey * ey) + ez * ez


def cuboid_plane_exact(c, plane):
    nx, ny, nz, d = plane
    S = F(0)
    for k in range(3):
        S = S + np.abs(dot3(nx, ny, nz, c[3 + 3 * k], c[4 + 3 * k], c[5 + 3 * k])) * c[12 + k]
    return dot3(nx, ny, nz, c[0], c[1], c[2]) - S <= d


def capsule_plane_exact(c, plane):
    nx, ny, nz, d = plane
    A = dot3(nx, ny, nz, c[0], c[1], c[2])
    B = dot3(nx, ny, nz, c[0] + c[3], c[1] + c[4], c[2] + c[5])
    m = np.where(np.isnan(A), B, np.where(np.isnan(B), A, np.where(B < A, B, A)))
    return m - d <= c[6]


def cuboid_capsule_exact(c, q):
    px, py, pz, ux_, uy_, uz_, r2 = q[4:11]
    dx, dy, dz = px - c[0], py - c[1], pz - c[2]
    s = [dot3(dx, dy, dz, c[3 + 3 * k], c[4 + 3 * k], c[5 + 3 * k]) for k in range(3)]
    u = [dot3(ux_, uy_, uz_, c[3 + 3 * k], c[4 + 3 * k], c[5 + 3 * k]) for k in range(3)]
    h = [c[12 + k] for k in range(3)]
    with np.errstate(all="ignore"):
        inv = [np.where(np.abs(u[k]) > EPS, F(1) / u[k], LARGEST) for k in range(3)]

    def guarded(total, usable):
        return np.where(usable, F(1) / total, F(0))

    cands = [np.zeros_like(s[0]), np.ones_like(s[0])]
    for k in range(3):
        cands.append(((F(0) - h[k]) - s[k]) * inv[k])
        cands.append((h[k] - s[k]) * inv[k])
    len_sq = (u[0] * u[0] + u[1] * u[1]) + u[2] * u[2]
    across_min = EPS * np.where(len_sq < 1, len_sq, F(1))
    for j, k in ((0, 1), (0, 2), (1, 2)):
        across = u[j] * u[j] + u[k] * u[k]
        w = guarded(across, (across > across_min) & (len_sq > EPS))
        for sj in (F(-1), F(1)):
            for sk in (F(-1), F(1)):
                cands.append(((sj * h[j] - s[j]) * u[j] + (sk * h[k] - s[k]) * u[k]) * w)
    w = guarded(len_sq, len_sq > EPS)
    for s0 in (F(-1), F(1)):
        for s1 in (F(-1), F(1)):
            for s2 in (F(-1), F(1)):
                cands.append((((s0 * h[0] - s[0]) * u[0] + (s1 * h[1] - s[1]) * u[1]) + (s2 * h[2] - s[2]) * u[2]) * w)
    assert len(cands) == 28
    t = clamp01(np.stack(cands))  # candidate by element
    e = [max0(np.abs(u[k] * t + s[k]) - h[k]) for k in range(3)]
    f = (e[0] * e[0] + e[1] * e[1]) + e[2] * e[2]
    return np.any(f <= r2, axis=0)


def cuboid_cuboid_exact(c, q):
    qx, qy, qz = q[0:3]
    B = [q[4 + 3 * i: 7 + 3 * i] for i in range(3)]
    b = q[13:16]
    A = [(c[3 + 3 * j], c[4 + 3 * j], c[5 + 3 * j]) for j in range(3)]
    a = [c[12 + j] for j in range(3)]
    Tx, Ty, Tz = c[0] - qx, c[1] - qy, c[2] - qz
    # Both boxes with the world's axes: the world extents, a NaN no hit.
    query_aligned = all(B[i][k] == 0 for i in range(3) for k in range(3) if i != k)
    element_aligned = np.ones(Tx.shape, dtype=bool)
    for i in range(3):
        for k in range(3):
            if i != k:
                element_aligned &= A[i][k] == 0
    world = np.ones(Tx.shape, dtype=bool)
    for k, T in enumerate((Tx, Ty, Tz)):
        world &= b[k] + a[k] >= np.abs(T)
    # Otherwise no axis of the fifteen separates; a NaN separates nothing.
    R = [[dot3(*B[i], *A[j]) for j in range(3)] for i in range(3)]
    AR = [[np.abs(R[i][j]) + SLACK for j in range(3)] for i in range(3)]
    t = [dot3(Tx, Ty, Tz, *B[i]) for i in range(3)]
    u = [dot3(Tx, Ty, Tz, *A[j]) for j in range(3)]
    ok = np.ones(Tx.shape, dtype=bool)
    for i in range(3):
        rb = (a[0] * AR[i][0] + a[1] * AR[i][1]) + a[2] * AR[i][2]
        ok &= ~(np.abs(t[i]) > b[i] + rb)
    for j in range(3):
        ra = (b[0] * AR[0][j] + b[1] * AR[1][j]) + b[2] * AR[2][j]
        ok &= ~(np.abs(u[j]) > ra + a[j])
    for i in range(3):
        i1, i2 = (i + 1) % 3, (i + 2) % 3
        for j in range(3):
            j1, j2 = (j + 1) % 3, (j + 2) % 3
            from_b = np.abs(t[i2] * R[i1][j] - t[i1] * R[i2][j])
            from_a = np.abs(u[j2] * R[i][j1] - u[j1] * R[i][j2])
            dist = np.where(np.isnan(from_b), from_a, np.where(np.isnan(from_a), from_b, np.minimum(from_b, from_a)))
            ra = b[i1] * AR[i2][j] + b[i2] * AR[i1][j]
            rb = a[j1] * AR[i][j2] + a[j2] * AR[i][j1]
            ok &= ~(dist > ra + rb)
    return np.where(query_aligned & element_aligned, world, ok)


def screen_decides(screen, exact, lanes):
    # Whether some element passes its exact test, fails its screen and shares a chunk of `lanes`
    # rows with an element that passes its screen.
    for o in range(0, len(screen), lanes):
        if screen[o:o + lanes].any() and (exact[o:o + lanes] & ~screen[o:o + lanes]).any():
            return True
    return False


def capsule_row_query(row):
    # The query a loop forms from a capsule row: bounds centre and radius, p1, dir, radius^2.
    p1x, p1y, p1z, dx, dy, dz, r = row[:7]
    half = np.sqrt((dx * dx + dy * dy) + dz * dz) * F(0.5)
    return np.array([p1x + dx * F(0.5), p1y + dy * F(0.5), p1z + dz * F(0.5), half + r,
                     p1x, p1y, p1z, dx, dy, dz, r * r], dtype=F)


# family -> (item columns, screen, exact, argument row width, query of a row)
FAMILIES = {
    "cuboids_vs_sphere": (15, sphere_screen, cuboid_sphere_exact, None, None),
    "capsules_vs_sphere": (8, sphere_screen, capsule_sphere_exact, None, None),
    "cuboids_vs_plane": (15, plane_screen, cuboid_plane_exact, None, None),
    "capsules_vs_plane": (8, plane_screen, capsule_plane_exact, None, None),
    "cuboids_vs_capsule": (15, lambda b, q: sphere_screen(b, q[:4]), cuboid_capsule_exact, None, None),
    "cuboids_vs_cuboid": (15, lambda b, q: sphere_screen(b, q[:4]), cuboid_cuboid_exact, None, None),
    "cuboids_vs_spheres": (15, sphere_screen, cuboid_sphere_exact, 4, lambda row: row),
    "capsules_vs_spheres": (8, sphere_screen, capsule_sphere_exact, 4, lambda row: row),
    "cuboids_vs_capsules": (15, lambda b, q: sphere_screen(b, q[:4]), cuboid_capsule_exact, 8, capsule_row_query),
}


# ---- f64 geometry for the records of kind 4 (one element) ----

TOL = 1e-3


def wide(v):
    return np.asarray(v, dtype=np.float64)


def box_of(c):
    center = wide(c[0:3, 0])
    axes = wide(c[3:12, 0]).reshape(3, 3)  # rows are the axes
    half = wide(c[12:15, 0])
    return center, axes, half


def box_distance(center, axes, half, points):
    # Box coordinates by solving sum_k local_k axis_k = point - centre.
    local = np.linalg.solve(axes.T, (points - center).T).T
    return np.linalg.norm(np.maximum(np.abs(local) - half, 0.0), axis=-1)


def segment_samples(p1, d, count=4097):
    t = np.linspace(0.0, 1.0, count)
    return p1 + t[:, None] * d, np.linalg.norm(d) / (count - 1) / 2


def decide(gap):
    # gap < 0: contact by a clear margin; gap > 0: apart; None: too close to call.
    if gap < -TOL:
        return True
    if gap > TOL:
        return False
    return None


def geometry(family, q, c):
    if family == "cuboids_vs_sphere":
        center, axes, half = box_of(c)
        return decide(box_distance(center, axes, half, wide(q[:3])[None])[0] - float(q[3]))
    if family == "capsules_vs_sphere":
        pts, slack = segment_samples(wide(c[0:3, 0]), wide(c[3:6, 0]))
        dist = np.linalg.norm(pts - wide(q[:3]), axis=1).min()
        reach = float(c[6, 0]) + float(q[3])
        if dist < reach - TOL:
            return True
        return False if dist - slack > reach + TOL else None
    if family == "cuboids_vs_plane":
        center, axes, half = box_of(c)
        signs = np.array([[sx, sy, sz] for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)], dtype=np.float64)
        corners = center + (signs * half) @ axes
        return decide((corners @ wide(q[:3])).min() - float(q[3]))
    if family == "capsules_vs_plane":
        n = wide(q[:3])
        ends = np.array([wide(c[0:3, 0]), wide(c[0:3, 0]) + wide(c[3:6, 0])])
        return decide((ends @ n).min() - float(c[6, 0]) * np.linalg.norm(n) - float(q[3]))
    if family == "cuboids_vs_capsule":
        center, axes, half = box_of(c)
        pts, slack = segment_samples(wide(q[4:7]), wide(q[7:10]))
        dist = box_distance(center, axes, half, pts).min()
        r = np.sqrt(float(q[10]))
        if dist < r - TOL:
            return True
        return False if dist - slack > r + TOL else None
    if family == "cuboids_vs_cuboid":
        center, axes, half = box_of(c)
        qc, qaxes, qhalf = wide(q[0:3]), wide(q[4:13]).reshape(3, 3), wide(q[13:16])
        candidates = np.concatenate([axes, qaxes, np.cross(qaxes[:, None, :], axes[None, :, :]).reshape(9, 3)])
        norms = np.linalg.norm(candidates, axis=1)
        keep = norms >= 0.1  # nearly parallel edges: the face axes decide
        unit = candidates[keep] / norms[keep, None]
        reach = (np.abs(unit @ axes.T) * half).sum(axis=1) + (np.abs(unit @ qaxes.T) * qhalf).sum(axis=1)
        gaps = np.abs(unit @ (center - qc)) - reach
        return decide(max(gaps))
    return None


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    failures = []
    stats = {}  # family -> counters
    for line in out.splitlines():
        tok = line.split()
        family, kind, n, m, nq, na, ni, nb = tok[0], int(tok[1]), *map(int, tok[2:8])
        if family not in FAMILIES:
            failures.append(f"unknown family {family}")
            continue
        width, screen_of, exact_of, arg_width, row_query = FAMILIES[family]
        values = floats(tok[8:8 + nq + na + ni + nb])
        got = tok[8 + nq + na + ni + nb:]
        if len(got) != 5 or ni != width * n or nb != 4 * n:
            failures.append(f"malformed record: {line[:100]}")
            continue
        q = values[:nq]
        args = values[nq:nq + na].reshape(arg_width, m).T if arg_width else None
        items = values[nq + na:nq + na + ni].reshape(width, n)
        bounds = values[nq + na + ni:].reshape(4, n)
        with np.errstate(all="ignore"):
            queries = [q] if args is None else [row_query(row) for row in args]
            per_query = [(screen_of(bounds, qq), exact_of(items, qq)) for qq in queries]
        want = any(bool(np.any(s & e)) for s, e in per_query)
        st = stats.setdefault(family, {"records": 0, "true": 0, "false": 0, "screen_decides": 0, "f64": 0,
                                       "f64_true": 0})
        st["records"] += 1
        st["true" if want else "false"] += 1
        st["screen_decides"] += any(screen_decides(s, e, L) for s, e in per_query for L in set(LANES[1:]))
        truth = geometry(family, q, items) if kind == 4 and args is None else None
        if truth is not None:
            st["f64"] += 1
            st["f64_true"] += truth
        for level, answer in zip(LEVELS, got):
            if answer == "-":
                continue
            if (answer == "1") != want:
                failures.append(f"{family} {level}: got {answer}, NumPy {int(want)} "
                                f"(kind {kind}, n = {n}): {line[:160]}")
            if truth is not None and (answer == "1") != truth:
                failures.append(f"{family} {level}: got {answer}, f64 geometry {int(truth)} (n = 1): {line[:160]}")
    # Each family must have produced both answers, records where an element's own screen decides
    # within a chunk and clear f64 verdicts both ways, or the comparison proves little.
    for family, st in sorted(stats.items()):
        if min(st["true"], st["false"]) < 100:
            failures.append(f"{family}: answers too one-sided: {st}")
        if st["screen_decides"] < 5:
            failures.append(f"{family}: an element's own screen decided within a chunk only "
                            f"{st['screen_decides']} times")
        if FAMILIES[family][3] is None and min(st["f64_true"], st["f64"] - st["f64_true"]) < 300:
            failures.append(f"{family}: too few clear f64 verdicts: {st}")
    for f in failures[:20]:
        print("FAIL:", f)
    for family, st in sorted(stats.items()):
        print(family, st)
    print(f"{sum(st['records'] for st in stats.values())} records, {len(failures)} failures")
    return 1 if failures or not stats else 0


if __name__ == "__main__":
    sys.exit(main())
