"""The curve classes end to end against independent f64 references: SciPy's CubicHermiteSpline
(the uniform Catmull-Rom spline is the Hermite spline on x = 0 .. n-1 with clamped central-difference
tangents) and BPoly (Bezier curves) with their derivatives, quad and brentq for arc lengths and their
inverse, numpy.roots and dense sampling for nearest points, Rotation for quaternions, NumPy for
polylines."""
import math

import numpy as np
import pytest
from scipy.integrate import quad
from scipy.interpolate import BPoly, CubicHermiteSpline
from scipy.optimize import brentq, minimize_scalar
from scipy.spatial.transform import Rotation

from kelvanor import CubicBezier, Polyline, QuadraticBezier, Quat, Spline

f32 = np.float32
rng = np.random.default_rng(2024)


def xyz(v):
    return np.array([v.x, v.y, v.z])


def random_points(n, scale=3.0, gen=rng):
    # f32 values, so the curve's own points equal the reference's
    return (gen.uniform(-scale, scale, (n, 3))).astype(f32).astype(float)


class Ref:
    """Position, derivatives, speed and arc length in f64 as functions of the global t."""

    def __init__(self, cls, P):
        self.cls, self.P, n = cls, P, len(P)
        if cls is Spline:
            idx = np.arange(n)
            tangents = (P[np.minimum(idx + 1, n - 1)] - P[np.maximum(idx - 1, 0)]) / 2
            h = CubicHermiteSpline(np.arange(n, dtype=float), P, tangents)
            m = n - 1
            u = lambda t: np.clip(np.asarray(t, dtype=float) * m, 0, m)  # noqa: E731
            self.pos = lambda t: h(u(t))
            d1, d2 = h.derivative(), h.derivative(2)
            self.vel = lambda t: d1(u(t)) * m
            self.acc = lambda t: d2(u(t)) * m * m
            self.knots = np.arange(n) / m
        elif cls is Polyline:
            m = n - 1

            def seg(t):
                uu = np.clip(np.asarray(t, dtype=float) * m, 0, m)
                k = np.minimum(np.floor(uu).astype(int), n - 2)
                return k, (uu - k)[..., None]
            self.pos = lambda t: (lambda k, s: P[k] + (P[k + 1] - P[k]) * s)(*seg(t))
            self.vel = lambda t: (P[seg(t)[0] + 1] - P[seg(t)[0]]) * m
            self.acc = lambda t: np.zeros(np.shape(t) + (3,))
            self.knots = np.arange(n) / m
        else:
            b = BPoly(P[:, None, :], [0.0, 1.0], extrapolate=True)
            self.pos, self.vel, self.acc = b, b.derivative(), b.derivative(2)
            self.knots = np.array([0.0, 1.0])
            self.bpoly = b

    def speed(self, t):
        return float(np.linalg.norm(self.vel(t)))

    def arc(self, t):
        t = min(max(t, 0.0), 1.0)
        inner = [k for k in self.knots if 0 < k < t]
        return quad(self.speed, 0, t, points=inner or None, limit=200, epsabs=1e-13, epsrel=1e-12)[0]


def curve_and_ref(cls, n=None):
    n = {QuadraticBezier: 3, CubicBezier: 4}.get(cls, n)
    # one fixed curve per class and count, whatever tests run before
    P = random_points(n, gen=np.random.default_rng([len(cls.__name__), n, 11]))
    curve = cls(*P.tolist()) if cls in (QuadraticBezier, CubicBezier) else cls(P.tolist())
    return curve, Ref(cls, P)


CURVES = [(Spline, 2), (Spline, 3), (Spline, 7), (Polyline, 2), (Polyline, 6), (QuadraticBezier, 3), (CubicBezier, 4)]
IDS = [f"{c.__name__}-{n}" for c, n in CURVES]


def close(a, b, scale, rtol=2e-5):
    return np.allclose(a, b, rtol=0, atol=rtol * scale)


# ---- positions and derivatives -----------------------------------------------------------------


@pytest.mark.parametrize("cls, n", CURVES, ids=IDS)
def test_position_and_derivatives(cls, n):
    c, ref = curve_and_ref(cls, n)
    off_knots = [t for t in np.linspace(-0.5, 1.5, 81) if np.min(np.abs(ref.knots - t)) > 1e-3]
    scale = np.abs(ref.P).max()
    for t in off_knots:
        assert close(xyz(c.point(t)), ref.pos(t), scale), t
        assert close(xyz(c.velocity(t)), ref.vel(t), scale * 8 * n), t
        assert close(xyz(c.acceleration(t)), ref.acc(t), scale * 64 * n * n), t
        tc = min(max(t, 0), 1)
        assert close(xyz(c.point_clamped(t)), ref.pos(tc), scale), t
    if cls in (Spline, Polyline):
        # no extrapolation: outside [0, 1] the end point and the end derivatives
        assert c.point(-3) == c.point(0) and c.point(4) == c.point(1) and c.velocity(9) == c.velocity(1)


@pytest.mark.parametrize("cls, n", [c for c in CURVES if c[0] is not Polyline], ids=[i for i in IDS if "Poly" not in i])
def test_frenet_frame_and_curvature(cls, n):
    c, ref = curve_and_ref(cls, n)
    for t in np.linspace(0.03, 0.97, 23):
        if np.min(np.abs(ref.knots - t)) < 1e-3:
            continue
        v, a = ref.vel(t), ref.acc(t)
        T = v / np.linalg.norm(v)
        w = a - np.dot(a, T) * T
        N = w / max(np.linalg.norm(w), 1e-300)
        kappa = np.linalg.norm(np.cross(v, a)) / np.linalg.norm(v) ** 3
        # the frame is ill-conditioned where the acceleration lies along the velocity
        well_posed = np.linalg.norm(w) > 1e-2 * np.linalg.norm(a)
        assert close(xyz(c.tangent(t)), T, 1, 1e-5)
        if well_posed:
            assert close(xyz(c.normal(t)), N, 1, 1e-4) and close(xyz(c.binormal(t)), np.cross(T, N), 1, 1e-4)
            assert math.isclose(c.curvature(t), kappa, rel_tol=1e-4)
            assert abs(np.dot(xyz(c.tangent(t)), xyz(c.normal(t)))) < 1e-5


def test_polyline_frame_is_the_segment_direction():
    c, ref = curve_and_ref(Polyline, 5)
    for t in np.linspace(0.01, 0.99, 17):
        d = ref.vel(t)
        assert close(xyz(c.tangent(t)), d / np.linalg.norm(d), 1, 1e-6)
        assert c.curvature(t) == 0.0 and xyz(c.normal(t)).tolist() == [0, 0, 0]


# ---- arc length and its inverse --------------------------------------------------------------


@pytest.mark.parametrize("cls, n", CURVES, ids=IDS)
def test_arc_length(cls, n):
    c, ref = curve_and_ref(cls, n)
    # the spline's quadrature of 8 nodes per segment is good to about 1e-4; the Bezier's to 1e-5
    rtol = 1e-4 if cls is Spline else 1e-5
    total = ref.arc(1.0)
    assert math.isclose(c.length(), total, rel_tol=rtol)
    for t in np.linspace(0, 1, 13):
        assert abs(c.arc_length_to(t) - ref.arc(t)) <= rtol * total
    lengths = [c.arc_length_to(t) for t in np.linspace(0, 1, 201)]
    assert all(b >= a for a, b in zip(lengths, lengths[1:]))


@pytest.mark.parametrize("cls, n", CURVES, ids=IDS)
def test_parameter_at_distance(cls, n):
    c, ref = curve_and_ref(cls, n)
    rtol = 1e-4 if cls is Spline else 1e-5
    total = ref.arc(1.0)
    ts = []
    for s in np.linspace(0, c.length(), 41):
        t = c.t_at_distance(s)
        ts.append(t)
        # the arc length up to the parameter found is the distance asked for
        assert abs(ref.arc(t) - s) <= rtol * total, (s, t)
        if 0 < s < total * (1 - 1e-3) and len(ts) % 4 == 1:
            t_ref = brentq(lambda x: ref.arc(x) - s, 0, 1, xtol=1e-10)
            assert abs(t - t_ref) <= rtol * total / min(ref.speed(t_ref), ref.speed(t)) + 1e-6
        assert c.point_at_distance(s) == c.point(t)
    assert all(b >= a for a, b in zip(ts, ts[1:])), "monotone in the distance"
    assert c.t_at_distance(-1) == 0.0 and c.t_at_distance(2 * total) == 1.0


def test_parameter_at_distance_is_monotone_on_a_spline_with_a_cusp():
    # equal neighbours make the speed vanish at an inner control point
    pts = [(0, 0, 0), (1, 0, 0), (1, 0, 0), (1, 2, 0), (3, 2, 1)]
    c, ref = Spline(pts), Ref(Spline, np.array(pts, dtype=float))
    distances = np.linspace(0, c.length(), 400)
    ts = [c.t_at_distance(s) for s in distances]
    assert all(b >= a for a, b in zip(ts, ts[1:])) and all(0 <= t <= 1 for t in ts)
    for s, t in zip(distances[::20], ts[::20]):
        assert abs(ref.arc(t) - s) <= 1e-4 * c.length()


# ---- nearest points ----------------------------------------------------------------------------


def bezier_nearest(b, q):
    """Global minimum of |B(t) - q|^2 over [0, 1] from the roots of its derivative."""
    # power basis of B - q, then of (B - q) . B'
    coeffs = [np.polyfit(np.linspace(0, 1, 9), b(np.linspace(0, 1, 9))[:, ax] - q[ax], len(b.c) - 1) for ax in range(3)]
    dd = sum(np.polymul(cf, np.polyder(cf)) for cf in coeffs)
    cands = [0.0, 1.0] + [r.real for r in np.roots(dd) if abs(r.imag) < 1e-9 and 0 < r.real < 1]
    d = [float(np.sum((b(t) - q) ** 2)) for t in cands]
    order = np.argsort(d)
    return cands[order[0]], d[order[0]], (d[order[1]] - d[order[0]]) if len(d) > 1 else math.inf


def sampled_nearest(ref, q):
    """Minimum of |C(t) - q|^2 over 20001 samples, polished, and its margin over the next local minimum."""
    ts = np.linspace(0, 1, 20001)
    d = np.sum((ref.pos(ts) - q) ** 2, axis=1)
    padded = np.concatenate([[np.inf], d, [np.inf]])
    minima = np.flatnonzero((padded[1:-1] <= padded[:-2]) & (padded[1:-1] <= padded[2:]))
    i = int(np.argmin(d))
    lo, hi = ts[max(i - 1, 0)], ts[min(i + 1, len(ts) - 1)]
    r = minimize_scalar(lambda t: float(np.sum((ref.pos(t) - q) ** 2)), bounds=(lo, hi), method="bounded",
                        options={"xatol": 1e-12})
    others = [d[j] for j in minima if abs(ts[j] - ts[i]) > 1e-3]
    return r.x, min(r.fun, d[i]), (min(others) - d[i]) if others else math.inf


@pytest.mark.parametrize("cls, n", CURVES, ids=IDS)
def test_nearest_point(cls, n):
    c, ref = curve_and_ref(cls, n)
    scale = np.abs(ref.P).max()
    checked_t = 0
    for q in rng.uniform(-4, 4, (25, 3)).astype(f32).astype(float):
        got = c.nearest(q.tolist())
        if cls in (QuadraticBezier, CubicBezier):
            t_ref, d_ref, gap = bezier_nearest(ref.bpoly, q)
        else:
            t_ref, d_ref, gap = sampled_nearest(ref, q)
        assert abs(got.dist_sq - d_ref) <= 2e-5 * (d_ref + scale), (q, got, d_ref)
        assert close(xyz(got.point), ref.pos(got.t), scale, 1e-5)
        if gap > 0.1 * (d_ref + 1):  # one clear minimum: the parameter is determined too
            curvature_room = 1e-3 if cls is not Polyline else 1e-4
            assert abs(got.t - t_ref) <= curvature_room, (q, got.t, t_ref)
            checked_t += 1
    assert checked_t >= 5


def test_polyline_nearest_and_distances_against_numpy():
    P = random_points(8)
    c = Polyline(P.tolist())
    a, b = P[:-1], P[1:]
    for q in rng.uniform(-4, 4, (40, 3)):
        v = np.clip(np.einsum("ij,ij->i", q - a, b - a) / np.einsum("ij,ij->i", b - a, b - a), 0, 1)
        proj = a + (b - a) * v[:, None]
        d = np.sum((proj - q) ** 2, axis=1)
        k = int(np.argmin(d))
        got = c.nearest(q.tolist())
        assert math.isclose(got.dist_sq, d[k], rel_tol=1e-5, abs_tol=1e-6)
        assert close(xyz(got.point), proj[k], 4, 1e-6) and abs(got.t - (k + v[k]) / 7) < 1e-6
        assert math.isclose(c.distance(q.tolist()), math.sqrt(d[k]), rel_tol=1e-5, abs_tol=1e-6)


# ---- polylines: lengths, points at distance, sub-curves -----------------------------------------


def test_polyline_lengths_and_points_at_distance_against_numpy():
    P = random_points(9)
    c = Polyline(P.tolist())
    seg = np.linalg.norm(np.diff(P, axis=0), axis=1)
    cum = np.concatenate([[0], np.cumsum(seg)])
    assert math.isclose(c.length(), cum[-1], rel_tol=1e-6)
    for t in np.linspace(0, 1, 33):
        u = t * 8
        k = min(int(u), 7)
        assert math.isclose(c.arc_length_to(t), cum[k] + seg[k] * (u - k), rel_tol=1e-6, abs_tol=1e-6)
    for s in np.linspace(0, cum[-1], 57):
        k = min(int(np.searchsorted(cum, s, side="left")) - 1, 7)
        k = max(k, 0)
        expected = P[k] + (P[k + 1] - P[k]) * (s - cum[k]) / seg[k]
        assert close(xyz(c.point_at_distance(s)), expected, 4, 2e-6)


def test_polyline_sub_curves_trace_the_source():
    P = random_points(6)
    c = Polyline(P.tolist())
    for t0, t1 in [(0.1, 0.9), (0.33, 0.41), (0.9, 0.05), (0.0, 0.4), (0.6, 1.0)]:
        lo, hi = sorted((t0, t1))
        sub = c.subcurve(t0, t1)
        inner = [P[j] for j in range(1, 5) if lo + 2e-7 < j / 5 < hi - 2e-7]
        expected = [Ref(Polyline, P).pos(lo)] + inner + [Ref(Polyline, P).pos(hi)]
        assert close([xyz(p) for p in sub.points], expected, 4, 2e-7)
        # the sub-curve covers exactly the part between the cuts
        assert math.isclose(sub.length(), c.arc_length_to(hi) - c.arc_length_to(lo), rel_tol=1e-5, abs_tol=1e-6)


# ---- Bezier pieces -------------------------------------------------------------------------------


@pytest.mark.parametrize("cls", [QuadraticBezier, CubicBezier])
def test_bezier_pieces_follow_the_whole_curve(cls):
    c, ref = curve_and_ref(cls)
    scale = np.abs(ref.P).max()
    us = np.linspace(0, 1, 11)
    for t in (0.3, 0.5, 0.85, 1.4, -0.5):
        left, right = c.split(t)
        assert close([xyz(left.point(u)) for u in us], ref.pos(us * t), scale * (1 + abs(t)) ** 3)
        assert close([xyz(right.point(u)) for u in us], ref.pos(t + us * (1 - t)), scale * (1 + abs(t)) ** 3)
    for t0, t1 in [(0.2, 0.7), (0.7, 0.2), (0.0, 0.35), (0.6, 1.0), (-1, 2)]:
        lo, hi = sorted((min(max(t0, 0), 1), min(max(t1, 0), 1)))
        sub = c.subcurve(t0, t1)
        assert close([xyz(sub.point(u)) for u in us], ref.pos(lo + us * (hi - lo)), scale)
    rev = c.reversed()
    assert close([xyz(rev.point(u)) for u in us], ref.pos(1 - us), scale)


@pytest.mark.parametrize("cls, n", [(Spline, 5), (Spline, 2)], ids=["Spline-5", "Spline-2"])
def test_spline_split_halves_meet_at_the_cut(cls, n):
    c, ref = curve_and_ref(cls, n)
    for t in (0.3, 0.5, 0.77):
        first, second = c.split_at(t)
        assert close(xyz(first.points[-1]), ref.pos(t), 3) and close(xyz(second.points[0]), ref.pos(t), 3)
        assert close(xyz(first.points[0]), ref.P[0], 3, 1e-7) and close(xyz(second.points[-1]), ref.P[-1], 3)


# ---- rotations ---------------------------------------------------------------------------------


@pytest.mark.parametrize("cls", [Spline, Polyline, QuadraticBezier, CubicBezier])
def test_rotation_by_a_unit_quaternion(cls):
    c, ref = curve_and_ref(cls, 5)
    for _ in range(5):
        r = Rotation.random(random_state=rng)
        x, y, z, w = r.as_quat()
        rotated = c.rotated_quat(Quat(x, y, z, w))
        assert close([xyz(p) for p in rotated.points], r.apply(ref.P), 3, 1e-6)
        # rotation keeps lengths
        assert math.isclose(rotated.length(), c.length(), rel_tol=1e-5)
