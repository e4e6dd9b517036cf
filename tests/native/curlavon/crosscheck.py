"""Cross-checks the curve kernels against SciPy and NumPy.

Usage: crosscheck.py PROBE  (the curlavon_probe executable; its output is parsed line by line)

Independent references in f64: SciPy's CubicHermiteSpline with clamped central-difference
tangents (the uniform Catmull-Rom spline) and BPoly (the Bezier curves), their derivatives,
quad for arc lengths, brentq for the parameter at a distance, numpy.roots and dense sampling for
nearest points, Rotation for quaternions, NumPy for polylines, boxes and maps. Where the
kernels fix their order of f32 operations, a float32 replay in NumPy must agree bit for bit.
"""
import math
import subprocess
import sys
import warnings

import numpy as np
from scipy.integrate import quad
from scipy.interpolate import BPoly, CubicHermiteSpline, PPoly
from scipy.optimize import brentq, minimize_scalar
from scipy.spatial.transform import Rotation

f32 = np.float32
EPS = f32(2.0**-23)
failures = []
warnings.simplefilter("ignore", RuntimeWarning)


def check(ok, what):
    if not ok:
        failures.append(what)


def same(a, b):
    """Bit-equal float32 values (NaN equal to NaN)."""
    a = np.asarray(a, dtype=f32)
    b = np.asarray(b, dtype=f32)
    return a.shape == b.shape and np.array_equal(a.view(np.uint32), b.view(np.uint32))


def points_of(nums):
    n = int(nums[0])
    return np.array(nums[1:1 + 3 * n], dtype=np.float64).reshape(n, 3), nums[1 + 3 * n:]


# ---- float32 replays of the fixed operation orders -------------------------------------------

def lerp(a, b, s):
    return s * b + (f32(1) - s) * a


def len2(x):
    return (x[..., 0] * x[..., 0] + x[..., 1] * x[..., 1]) + x[..., 2] * x[..., 2]


def cross(a, b):
    return np.stack([a[..., 1] * b[..., 2] - a[..., 2] * b[..., 1],
                     a[..., 2] * b[..., 0] - a[..., 0] * b[..., 2],
                     a[..., 0] * b[..., 1] - a[..., 1] * b[..., 0]], axis=-1)


def segment_at(n, t):
    m = f32(n - 1)
    u = t * m
    u = np.where(u < 0, f32(0), u)
    u = np.where(u > m, m, u)
    k = np.where(np.isnan(u), f32(0), np.trunc(u)).astype(np.int64)
    k = np.minimum(k, n - 2)
    return k, (u - k.astype(f32))[:, None]


def spline_replay(P, t):
    n = len(P)
    t = np.atleast_1d(np.asarray(t, dtype=f32))
    k, s = segment_at(n, t)
    p0, p1 = P[np.maximum(k - 1, 0)], P[k]
    p2, p3 = P[np.minimum(k + 1, n - 1)], P[np.minimum(k + 2, n - 1)]
    c1 = p2 - p0
    c2 = (f32(4) * p2 + (f32(2) * p0 - f32(5) * p1)) - p3
    c3 = ((f32(3) * p1 - p0) - f32(3) * p2) + p3
    s2 = s * s
    s3 = s * s2
    m = f32(n - 1)
    pos = (c3 * s3 + (c2 * s2 + (c1 * s + f32(2) * p1))) * f32(0.5)
    vel = ((c3 * (f32(3) * s2) + (c2 * (f32(2) * s) + c1)) * f32(0.5)) * m
    acc = ((c3 * (f32(6) * s) + f32(2) * c2) * f32(0.5)) * f32((n - 1) ** 2)
    return pos, vel, acc


def polyline_replay(P, t):
    n = len(P)
    t = np.atleast_1d(np.asarray(t, dtype=f32))
    k, s = segment_at(n, t)
    pos = P[k + 1] * s + P[k] * (f32(1) - s)
    vel = (P[k + 1] - P[k]) * f32(n - 1)
    return pos, vel, np.zeros_like(vel)


def bezier_replay(P, t):
    t = np.atleast_1d(np.asarray(t, dtype=f32))[:, None]
    level = [P[i][None, :] for i in range(len(P))]
    while len(level) > 1:
        level = [lerp(level[i], level[i + 1], t) for i in range(len(level) - 1)]
    pos = np.broadcast_to(level[0], (len(t), 3))
    if len(P) == 3:
        d0, d1 = (P[1] - P[0]) + (P[1] - P[0]), (P[2] - P[1]) + (P[2] - P[1])
        vel = lerp(d0[None], d1[None], t)
        e = (P[2] - (P[1] + P[1])) + P[0]
        acc = np.broadcast_to(e + e, (len(t), 3))
    else:
        d = [(P[i + 1] - P[i]) * f32(3) for i in range(3)]
        vel = lerp(lerp(d[0], d[1], t), lerp(d[1], d[2], t), t)
        e0 = (P[2] - (P[1] + P[1])) + P[0]
        e1 = (P[3] - (P[2] + P[2])) + P[1]
        acc = (e1 * f32(6)) * t + (e0 * f32(6)) * (f32(1) - t)
    return pos, vel, acc


REPLAY = {"spline": spline_replay, "polyline": polyline_replay, "quad": bezier_replay, "cubic": bezier_replay}


def normalize_or_zero(x):
    r = f32(1) / np.sqrt(len2(x))
    return x * r if np.isfinite(r) and r > 0 else np.zeros(3, dtype=f32)


def frame_replay(v, a):
    T = normalize_or_zero(v)
    k = (a[0] * T[0] + a[1] * T[1]) + a[2] * T[2]
    N = normalize_or_zero(a - T * k)
    speed = np.sqrt(len2(v))
    kappa = f32(0) if speed < EPS else np.sqrt(len2(cross(v, a))) / (speed * speed * speed)
    return T, N, cross(T, N), kappa


GL_NODES = [f32(0.9061798), f32(0.5384693)]
GL_WEIGHTS = [f32(0.2369269), f32(0.4786287), f32(0.5688889)]
assert [int(x.view(np.uint32)) for x in GL_NODES + GL_WEIGHTS] == \
    [0x3F67FB66, 0x3F09D920, 0x3E729CF7, 0x3EF50ED2, 0x3F11A2B4]


def arc_replay(velocity, upper, count):
    upper = f32(upper)
    if upper <= 0:
        return f32(0)
    h = upper / f32(count)
    half = f32(0.5) * h
    x1, x2 = GL_NODES
    w1, w2, w3 = GL_WEIGHTS
    offsets = [(-x1) * half, (-x2) * half, f32(0) * half, x2 * half, x1 * half]
    mid = (np.arange(count, dtype=f32) + f32(0.5)) * h
    f = [np.sqrt(len2(velocity(mid + o))) for o in offsets]
    g = w1 * f[0]
    g = w2 * f[1] + g
    g = w3 * f[2] + g
    g = w2 * f[3] + g
    g = w1 * f[4] + g
    total = f32(0)
    for gi in g:
        total = total + gi * half
    return total


def quat_matrix_replay(x, y, z, w):
    x2, y2, z2 = x + x, y + y, z + z
    xx, yy, zz = x * x2, y * y2, z * z2
    xy, xz, yz = x * y2, x * z2, y * z2
    wx, wy, wz = w * x2, w * y2, w * z2
    one = f32(1)
    return [np.array(c, dtype=f32) for c in ((one - (yy + zz), xy + wz, xz - wy),
                                             (xy - wz, one - (xx + zz), yz + wx),
                                             (xz + wy, yz - wx, one - (xx + yy)))]


def apply_replay(cols, P, d=None):
    out = (cols[0] * P[:, 0:1] + cols[1] * P[:, 1:2]) + cols[2] * P[:, 2:3]
    return out + (np.zeros(3, dtype=f32) if d is None else d)


# ---- f64 references ----------------------------------------------------------------------------

class Reference:
    """Position and derivatives in f64 of a curve at parameters t, as the kernels define them."""

    def __init__(self, kind, P):
        self.kind, self.P, self.n = kind, P, len(P)
        n = self.n
        if kind == "spline":
            idx = np.arange(n)
            tangents = (P[np.minimum(idx + 1, n - 1)] - P[np.maximum(idx - 1, 0)]) / 2
            self.h = CubicHermiteSpline(np.arange(n, dtype=float), P, tangents)
            pp = self.h
        elif kind in ("quad", "cubic"):
            self.h = BPoly(P[:, None, :], [0.0, 1.0], extrapolate=True)
            pp = PPoly.from_bernstein_basis(self.h)
        if kind != "polyline":
            self.d1, self.d2 = self.h.derivative(), self.h.derivative(2)
            # Power-basis coefficients of the derivative per segment, highest first, for a fast speed.
            c = pp.c
            order = c.shape[0] - 1
            self.dc = [[[float(c[j, k, ax]) * (order - j) for j in range(order)] for ax in range(3)]
                       for k in range(c.shape[1])]
            self.seg_lengths = [quad(lambda x, k=k: self._local_speed(k, x), 0.0, 1.0,
                                     epsabs=1e-13, epsrel=1e-12, limit=200)[0] for k in range(c.shape[1])]
        else:
            self.seg_lengths = list(np.linalg.norm(np.diff(P, axis=0), axis=1))

    def _local_speed(self, k, x):
        total = 0.0
        for coeffs in self.dc[k]:
            v = 0.0
            for a in coeffs:
                v = v * x + a
            total += v * v
        return math.sqrt(total)

    def _segment(self, t):
        """Segment and local parameter in units of u = t (n - 1); the Bezier curves are one segment."""
        if self.kind in ("quad", "cubic"):
            return 0, t
        u = min(max(t, 0.0), 1.0) * (self.n - 1)
        k = min(int(u), self.n - 2)
        return k, u - k

    def eval(self, t):
        n, P = self.n, self.P
        if self.kind == "spline":
            u = min(max(t, 0.0), 1.0) * (n - 1)
            return self.h(u), self.d1(u) * (n - 1), self.d2(u) * (n - 1) ** 2
        if self.kind == "polyline":
            k, s = self._segment(t)
            return P[k] + (P[k + 1] - P[k]) * s, (P[k + 1] - P[k]) * (n - 1), np.zeros(3)
        return self.h(t), self.d1(t), self.d2(t)

    def speed(self, t):
        if self.kind == "polyline":
            return float(np.linalg.norm(self.eval(t)[1]))
        k, x = self._segment(t)
        return self._local_speed(k, x) * (1 if self.kind in ("quad", "cubic") else self.n - 1)

    def arc(self, t):
        if not t > 0:
            return 0.0
        k, x = self._segment(t)
        if self.kind == "polyline":
            return float(sum(self.seg_lengths[:k]) + self.seg_lengths[k] * x)
        if self.kind in ("quad", "cubic") and x == 1.0:
            return self.seg_lengths[0]
        part = quad(lambda y: self._local_speed(k, y), 0.0, x, epsabs=1e-13, epsrel=1e-12, limit=200)[0]
        return float(sum(self.seg_lengths[:k]) + part)

    def scale(self):
        return max(1.0, float(np.abs(self.P).max()))


def derivative_factor(ref, t):
    """Magnitudes of position, velocity and acceleration that the data allow at t."""
    S = ref.scale()
    if ref.kind in ("quad", "cubic"):
        d = ref.n - 1
        grow = (1 + abs(t)) ** d
        return [S * grow, S * grow * 2 * d, S * grow * 4 * d * d]
    m = ref.n - 1
    return [S, S * 2 * m, S * 8 * m * m]


# ---- checks ---------------------------------------------------------------------------------------

def check_eval(kind, i, ref, P32, nums):
    t = nums[0]
    pos, vel, acc, T, N, B = (np.array(nums[1 + 3 * j:4 + 3 * j]) for j in range(6))
    kappa = nums[19]
    what = f"{kind} {i} t={t}"
    want = ref.eval(t)
    for name, got, w, mag in zip(("point", "velocity", "acceleration"), (pos, vel, acc), want,
                                 derivative_factor(ref, t)):
        check(np.allclose(got, w, rtol=0, atol=2e-6 * mag), f"{name} {what}: {got} vs {w}")
    rp, rv, ra = REPLAY[kind](P32, t)
    check(same(pos, rp[0]) and same(vel, rv[0]) and same(acc, ra[0]), f"replay of point/derivatives {what}")
    v32, a32 = vel.astype(f32), acc.astype(f32)
    rT, rN, rB, rk = frame_replay(v32, a32)
    check(same(T, rT) and same(N, rN) and same(B, rB) and same(kappa, rk), f"replay of the frame {what}")
    # The frame against f64 derivatives, where it is well conditioned, with the error of the f32
    # derivatives (dv, da) carried through: T by dv / |v|, N and the curvature also by da / |a_perp|.
    v, a = want[1], want[2]
    dv, da = (4e-6 * m for m in derivative_factor(ref, t)[1:])
    speed = np.linalg.norm(v)
    if speed > 1e3 * dv:
        T64 = v / speed
        check(np.allclose(T, T64, atol=dv / speed), f"tangent {what}: {T} vs {T64}")
        a_perp = a - np.dot(a, T64) * T64
        perp = np.linalg.norm(a_perp)
        if kind == "polyline":
            check(not N.any() and not B.any() and kappa == 0, f"polyline frame {what}")
        elif perp > 1e3 * (da + np.linalg.norm(a) * dv / speed):
            err = da / perp + np.linalg.norm(a) / perp * dv / speed
            N64 = a_perp / perp
            check(np.allclose(N, N64, atol=err), f"normal {what}: {N} vs {N64}")
            check(np.allclose(B, np.cross(T64, N64), atol=err + dv / speed), f"binormal {what}")
            k64 = perp / speed ** 2
            check(abs(kappa - k64) <= (err + 3 * dv / speed) * k64, f"curvature {what}: {kappa} vs {k64}")


def arc_count(kind, n):
    return 24 if kind in ("quad", "cubic") else max(16, 8 * (n - 1))


def replay_velocity(kind, P32):
    return lambda t: REPLAY[kind](P32, t)[1]


# The composite rule of the spline puts whole sub-intervals on the segment joins only over
# [0, 1]; off the joins some sub-intervals straddle a join, where the curve is only C1, and
# eight five-point groups per segment meet speeds that vary strongly: its error reaches about
# 1e-4 of the length. The Bezier rule stays within 1e-5.
def arc_rtol(kind):
    return 1e-4 if kind == "spline" else 1e-5


def check_arc(kind, i, ref, P32, nums, total):
    t, F = nums
    what = f"{kind} {i} t={t}"
    want = ref.arc(t)
    check(abs(F - want) <= arc_rtol(kind) * max(ref.arc(max(t, 1.0)), 1e-3), f"arc length {what}: {F} vs {want}")
    if kind in ("spline", "quad", "cubic"):
        upper = f32(t)
        if kind == "spline":
            upper = min(max(upper, f32(0)), f32(1))
        check(same(F, arc_replay(replay_velocity(kind, P32), upper, arc_count(kind, ref.n))),
              f"replay of the arc length {what}")


def check_inverse(kind, i, ref, P32, recs, total):
    L = ref.arc(1.0)
    rtol = arc_rtol(kind)
    ts = []
    for j, (s, t, px, py, pz) in enumerate(recs):
        what = f"{kind} {i} s={s}"
        ts.append(t)
        target = min(max(s, 0.0), total)
        check(0.0 <= t <= 1.0, f"parameter range {what}: {t}")
        check(abs(ref.arc(t) - target) <= 2 * rtol * L, f"distance at the parameter {what}: {ref.arc(t)} vs {target}")
        if kind != "polyline" and j % 4 == 0:
            # The inverse inverts the kernel's own arc length down to its rounding.
            own = arc_replay(replay_velocity(kind, P32), f32(t), arc_count(kind, ref.n))
            check(abs(float(own) - target) <= 2e-6 * L, f"own arc length at the parameter {what}: {own} vs {target}")
        if 0 < target < L:
            t_ref = brentq(lambda x: ref.arc(x) - target, 0.0, 1.0, xtol=1e-12)
            speed = ref.speed(t_ref)
            if speed > 0.2 * L:
                check(abs(t - t_ref) <= 2 * rtol * L / speed + 1e-6, f"parameter at distance {what}: {t} vs {t_ref}")
        check(same([px, py, pz], REPLAY[kind](P32, t)[0][0]), f"point at distance {what}")
    steps = np.diff(ts)
    check((steps >= 0).all(), f"monotone in the distance {kind} {i}: min step {steps.min()}")


def bezier_nearest_ref(P, q):
    """Global minimum of |B(t) - q|^2 over [0, 1] from the real roots of its derivative."""
    d = len(P) - 1
    h = BPoly(P[:, None, :], [0.0, 1.0])
    coeffs = np.array([h.derivative(k)(0.0) / math.factorial(k) for k in range(d + 1)])
    poly = np.zeros(2 * d + 1)
    for c in range(3):
        pc = coeffs[:, c].copy()
        pc[0] -= q[c]
        poly += np.convolve(pc, pc)
    dpoly = np.polynomial.polynomial.polyder(poly)
    roots = np.roots(dpoly[::-1])
    cands = [0.0, 1.0] + [r.real for r in roots if abs(r.imag) < 1e-9 and 0 < r.real < 1]
    g = lambda t: np.polynomial.polynomial.polyval(t, poly)
    g2 = lambda t: np.polynomial.polynomial.polyval(t, np.polynomial.polynomial.polyder(poly, 2))
    vals = sorted((g(t), t) for t in cands)
    return vals, g2


def sampled_nearest_ref(ref, q):
    """Local minima of the squared distance from dense sampling, each refined."""
    ts = np.linspace(0.0, 1.0, 4000 * (ref.n - 1) + 1)
    pts = np.array([ref.eval(t)[0] for t in ts]) if ref.kind == "polyline" else ref.h(ts * (ref.n - 1))
    d = ((pts - q) ** 2).sum(axis=1)
    mins = [j for j in range(len(d)) if (j == 0 or d[j] <= d[j - 1]) and (j == len(d) - 1 or d[j] <= d[j + 1])]
    f = lambda t: float(((ref.eval(t)[0] - q) ** 2).sum())
    vals = []
    for j in mins:
        lo, hi = ts[max(j - 1, 0)], ts[min(j + 1, len(ts) - 1)]
        r = minimize_scalar(f, bounds=(lo, hi), method="bounded", options={"xatol": 1e-12})
        vals.append((min(r.fun, d[j]), r.x if r.fun < d[j] else ts[j]))
    return sorted(vals), None


def polyline_nearest_ref(P, q):
    vals = []
    n = len(P)
    for k in range(n - 1):
        a, b = P[k], P[k + 1]
        dd = b - a
        v = min(max(np.dot(dd, q - a) / np.dot(dd, dd), 0.0), 1.0)
        c = a + v * dd
        vals.append((float(((q - c) ** 2).sum()), (v + k) / (n - 1)))
    return sorted(vals), None


def check_nearest(kind, i, ref, nums):
    q = np.array(nums[0:3])
    t, p, dist = nums[3], np.array(nums[4:7]), nums[7]
    what = f"{kind} {i} q={q.tolist()}"
    if kind in ("quad", "cubic"):
        vals, g2 = bezier_nearest_ref(ref.P, q)
    elif kind == "polyline":
        vals, g2 = polyline_nearest_ref(ref.P, q)
    else:
        vals, g2 = sampled_nearest_ref(ref, q)
    best, t_ref = vals[0]
    span = (ref.scale() + np.abs(q).max()) ** 2
    tol = 2e-6 * span
    check(abs(dist - best) <= tol and dist >= best - tol, f"nearest distance {what}: {dist} vs {best}")
    check(abs(float(((q - p) ** 2).sum()) - dist) <= tol, f"nearest point and distance {what}")
    check(np.allclose(p, ref.eval(t)[0], atol=2e-6 * ref.scale()), f"nearest point on the curve {what}")
    # The parameter only where the minimum is unique: the next local minimum is clearly worse
    # and the distance rises clearly around it.
    others = [v for v, x in vals[1:] if abs(x - t_ref) > 1e-3]
    if not others or others[0] > best + 1e-2 * span:
        if g2 is not None and 0 < t_ref < 1:
            curv = g2(t_ref)
            if curv > 1e-2 * span:
                check(abs(t - t_ref) <= np.sqrt(2 * tol / curv) + 1e-6, f"nearest parameter {what}: {t} vs {t_ref}")
        elif g2 is None:
            f = lambda x: float(((ref.eval(x)[0] - q) ** 2).sum())
            check(f(t) - best <= tol, f"nearest parameter {what}: {t} vs {t_ref}")


def polyline_distance(P, x):
    a, d = P[:-1], np.diff(P, axis=0)
    v = np.clip(((x - a) * d).sum(axis=1) / np.maximum((d * d).sum(axis=1), 1e-300), 0, 1)
    return float(np.linalg.norm(a + v[:, None] * d - x, axis=1).min())


def check_subcurve(kind, i, ref, P32, nums):
    t0, t1 = nums[0], nums[1]
    got, _ = points_of(nums[2:])
    what = f"{kind} {i} [{t0}, {t1}]"
    a, b = (min(max(f32(x), f32(0)), f32(1)) for x in (t0, t1))
    lo, hi = min(a, b), max(a, b)
    if kind in ("spline", "polyline"):
        n = ref.n
        inner = [P32[j] for j in range(1, n - 1) if lo + EPS < f32(j) / f32(n - 1) < hi - EPS]
        want = np.array([REPLAY[kind](P32, lo)[0][0]] + inner + [REPLAY[kind](P32, hi)[0][0]])
        check(same(got, want), f"replay of the sub-curve {what}")
        check(np.allclose(got[0], ref.eval(float(lo))[0], atol=2e-6 * ref.scale())
              and np.allclose(got[-1], ref.eval(float(hi))[0], atol=2e-6 * ref.scale()), f"sub-curve ends {what}")
        if kind == "polyline":
            # The cut polyline traces the source between lo and hi: points along it lie on the source.
            for k in range(len(got) - 1):
                for u in np.linspace(0, 1, 7):
                    x = got[k] + (got[k + 1] - got[k]) * u
                    check(polyline_distance(ref.P, x) <= 2e-6 * ref.scale(), f"sub-curve off the polyline {what}")
    else:
        piece = BPoly(got[:, None, :], [0.0, 1.0])
        u = np.linspace(0, 1, 11)
        check(np.allclose(piece(u), ref.h(float(lo) + u * (float(hi) - float(lo))), atol=4e-6 * ref.scale()),
              f"sub-curve {what}")


def check_split(kind, i, ref, nums):
    s = nums[0]
    left, rest = points_of(nums[1:])
    right, _ = points_of(rest)
    u = np.linspace(0, 1, 11)
    tol = 4e-6 * ref.scale() * (1 + abs(s)) ** (ref.n - 1)
    check(np.allclose(BPoly(left[:, None, :], [0.0, 1.0])(u), ref.h(u * s), atol=tol), f"left split {kind} {i} s={s}")
    check(np.allclose(BPoly(right[:, None, :], [0.0, 1.0])(u), ref.h(s + u * (1 - s)), atol=tol),
          f"right split {kind} {i} s={s}")


def check_reversed(kind, i, ref, nums):
    got, _ = points_of(nums)
    check(same(got, ref.P[::-1]), f"reversed points {kind} {i}")
    back = Reference(kind, got)
    for t in np.linspace(0, 1, 9):
        check(np.allclose(back.eval(t)[0], ref.eval(1 - t)[0], atol=1e-9 * ref.scale()),
              f"reversed curve {kind} {i} t={t}")


def check_box(kind, i, P32, nums):
    lo, hi = P32.min(axis=0), P32.max(axis=0)
    check(same(nums[0:3], (lo + hi) * f32(0.5)) and same(nums[3:6], (hi - lo) * f32(0.5)), f"box {kind} {i}")


def check_map(i, P32, what, nums):
    nparams = {"quat": 4, "mat": 9, "affine": 12, "scale": 1, "offset": 3}[what]
    params = np.array(nums[:nparams], dtype=f32)
    got, _ = points_of(nums[nparams:])
    P = P32.astype(np.float64)
    size = max(1.0, np.abs(P).max())
    if what == "quat":
        want = apply_replay(quat_matrix_replay(*params), P32)
        ref = P @ Rotation.from_quat(params.astype(np.float64)).as_matrix().T
        check(np.allclose(got, ref, atol=4e-7 * size), f"rotated_quat {i}")
    elif what == "mat":
        cols = [params[0:3], params[3:6], params[6:9]]
        want = apply_replay(cols, P32)
        ref = P @ np.array(cols, dtype=np.float64)
        check(np.allclose(got, ref, atol=1e-6 * size * 6), f"rotated_mat {i}")
    elif what == "affine":
        cols = [params[0:3], params[3:6], params[6:9]]
        want = apply_replay(cols, P32, params[9:12])
        ref = P @ np.array(cols, dtype=np.float64) + params[9:12]
        check(np.allclose(got, ref, atol=1e-6 * (size * 6 + 5)), f"transformed {i}")
    elif what == "scale":
        want = P32 * params[0]
    else:
        want = P32 + params
    check(same(got, want), f"replay of {what} {i}")


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    curves = {}
    counts = {}
    for line in out.splitlines():
        tag, *rest = line.split()
        counts[tag] = counts.get(tag, 0) + 1
        if tag == "map":
            curves[int(rest[0])]["recs"].setdefault("map", []).append((rest[1], [float(x) for x in rest[2:]]))
            continue
        kind, i, nums = rest[0], int(rest[1]), [float(x) for x in rest[2:]]
        if tag == "curve":
            P, _ = points_of(nums)
            curves[i] = {"kind": kind, "P": P, "recs": {}}
        else:
            curves[i]["recs"].setdefault(tag, []).append(nums)

    for i, c in curves.items():
        kind, P = c["kind"], c["P"]
        P32 = P.astype(f32)
        ref = Reference(kind, P)
        recs = c["recs"]
        total = recs["arc"][-1][1]
        for nums in recs["eval"]:
            check_eval(kind, i, ref, P32, nums)
        for nums in recs["arc"]:
            check_arc(kind, i, ref, P32, nums, total)
        check_inverse(kind, i, ref, P32, recs["inv"], total)
        for nums in recs["near"]:
            check_nearest(kind, i, ref, nums)
        for nums in recs["sub"]:
            check_subcurve(kind, i, ref, P32, nums)
        for nums in recs.get("split", []):
            check_split(kind, i, ref, nums)
        check_reversed(kind, i, ref, recs["rev"][0])
        check_box(kind, i, P32, recs["box"][0])
        for what, nums in recs["map"]:
            check_map(i, P32, what, nums)

    check(counts.get("curve", 0) == 40 and counts.get("inv", 0) == 40 * 121, f"record counts {counts}")
    for f in failures[:30]:
        print("FAIL:", f)
    print(f"{sum(counts.values())} records, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
