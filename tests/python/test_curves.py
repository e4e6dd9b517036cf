"""The curve classes as Python objects: construction, argument handling and its errors, result
types, empty and degenerate curves, transforms, sub-curves and tolerance comparison."""
import math
from types import SimpleNamespace

import numpy as np
import pytest

from kelvanor import (Affine3, Cuboid, CubicBezier, Interval, LineSegment, Mat3, Nearest, Polyline, Quat,
                      QuadraticBezier, Spline, Vec3)

NAN, INF = math.nan, math.inf
f32 = np.float32

P3 = [(0, 0, 0), (1, 2, 0), (2, 0, 0)]
P4 = [(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0)]
P5 = [(0, 0, 0), (1, 0.5, 0), (2, 2, 1), (3, 1, -1), (4, 0, 0)]


def make(cls, points):
    return cls(*points) if cls in (QuadraticBezier, CubicBezier) else cls(points)


def sample(cls):
    return make(cls, {QuadraticBezier: P3, CubicBezier: P4}.get(cls, P5))


CLASSES = [Spline, Polyline, QuadraticBezier, CubicBezier]


def notes(exc):
    return getattr(exc, "__notes__", None)


def xyz(v):
    return (v.x, v.y, v.z)


def pts(curve):
    return [xyz(p) for p in curve.points]


def rows(array):
    return [tuple(r) for r in np.asarray(array).tolist()]


# ---- construction ----------------------------------------------------------------------------


@pytest.mark.parametrize("cls", [Spline, Polyline])
def test_point_list_construction(cls):
    for empty in (cls(), cls(None), cls(points=[]), cls(())):
        assert pts(empty) == [] and repr(empty) == f"{cls.__name__}(points=0)"
    c = cls([Vec3(1, 2, 3), (4, 5, 6), SimpleNamespace(x=7, y=8, z=9), np.array([0.1, 1e40, -0.0])])
    assert repr(c) == f"{cls.__name__}(points=4)" == str(c)
    assert pts(c) == [(1, 2, 3), (4, 5, 6), (7, 8, 9), (float(f32(0.1)), INF, -0.0)]
    assert math.copysign(1, pts(c)[3][2]) == -1
    for bad, kind in [("abc", TypeError), (iter([(0, 0, 0)]), TypeError), (5, TypeError),
                      ([(0, 0, 0), (1, 2)], AttributeError), ([(0, 0, 0), "xyz"], AttributeError)]:
        with pytest.raises(kind) as info:
            cls(bad)
        assert notes(info.value) == ["while processing 'points'"]


@pytest.mark.parametrize("cls, n", [(QuadraticBezier, 3), (CubicBezier, 4)])
def test_bezier_construction(cls, n):
    names = ", ".join(f"p{i}" for i in range(n))
    points = [(i, i * i, -i) for i in range(n)]
    c = cls(*points)
    assert pts(c) == points and repr(c) == f"{cls.__name__}({n} points)"
    assert pts(cls(**{f"p{i}": p for i, p in enumerate(points)})) == points
    for args in (points[:-1], points[:1] + [None] + points[2:], []):
        with pytest.raises(ValueError, match=f"^{cls.__name__} requires {names} arguments$"):
            cls(*args)
    state = c.__getnewargs_ex__()[1]["__pickle_state__"]
    with pytest.raises(AttributeError) as info:
        cls("ab", *points[1:], __pickle_state__=state)
    assert notes(info.value) == ["while processing 'p0'"]
    with pytest.raises(TypeError) as info:
        cls(*points, __pickle_state__=3.5)
    assert notes(info.value) == ["while processing '__pickle_state__'"]
    assert pts(cls(None, __pickle_state__=state)) == points
    assert pts(cls(*[(9, 9, 9)] * n, __pickle_state__=state)) == points


def test_signatures_and_docs():
    assert Spline.__text_signature__ == "(points=None, *, __pickle_state__=None)"
    assert Polyline.__text_signature__ == "(points=None, *, __pickle_state__=None)"
    assert QuadraticBezier.__text_signature__ == "(p0=None, p1=None, p2=None, *, __pickle_state__=None)"
    assert CubicBezier.__text_signature__ == "(p0=None, p1=None, p2=None, p3=None, *, __pickle_state__=None)"
    for cls in CLASSES:
        assert cls.subcurve.__text_signature__ == "($self, t0, t1)" and cls.point.__doc__ is None
        assert cls.abs_diff_eq.__text_signature__ == "($self, rhs, max_abs_diff)"
    assert Polyline.segments.__text_signature__ == "($self)"
    assert QuadraticBezier.split.__text_signature__ == "($self, t)"
    assert not hasattr(Spline, "split") and not hasattr(CubicBezier, "segments")


# ---- arguments -------------------------------------------------------------------------------

CALLS = [
    ("point", ["t"]), ("point_clamped", ["t"]), ("velocity", ["t"]), ("acceleration", ["t"]),
    ("tangent", ["t"]), ("normal", ["t"]), ("binormal", ["t"]), ("curvature", ["t"]),
    ("arc_length_to", ["t"]), ("t_at_distance", ["s"]), ("point_at_distance", ["s"]),
    ("nearest", ["query"]), ("distance", ["query"]), ("distance_sq", ["query"]), ("scaled", ["factor"]),
    ("translated", ["offset"]), ("rotated_mat", ["mat"]), ("rotated_quat", ["quat"]), ("transformed", ["mat"]),
    ("subcurve", ["t0", "t1"]), ("truncate_end", ["t1"]), ("truncate_start", ["t0"]), ("split_at", ["t"]),
    ("abs_diff_eq", ["rhs", "max_abs_diff"]),
]
GOOD = {"t": 0.5, "s": 0.5, "t0": 0.2, "t1": 0.7, "query": (1, 1, 1), "offset": (1, 1, 1), "factor": 2,
        "mat": None, "quat": (0, 0, 0, 1), "max_abs_diff": 0.1, "rhs": None}


def good_value(name, method, curve):
    if name == "mat":
        return Mat3.IDENTITY if method == "rotated_mat" else Affine3.IDENTITY
    return curve if name == "rhs" else GOOD[name]


@pytest.mark.parametrize("cls", CLASSES)
@pytest.mark.parametrize("method, params", CALLS)
def test_each_parameter_is_converted_in_order_with_its_note(cls, method, params):
    curve = sample(cls)
    good = [good_value(p, method, curve) for p in params]
    getattr(curve, method)(*good)
    getattr(curve, method)(**dict(zip(params, good)))
    for i, name in enumerate(params):
        args = good[:i] + [object()] + [object()] * (len(params) - i - 1)
        with pytest.raises((TypeError, AttributeError)) as info:
            getattr(curve, method)(*args)
        assert notes(info.value) == [f"while processing '{name}'"]
    with pytest.raises(TypeError, match="missing"):
        getattr(curve, method)()


def test_conversion_forms():
    c = sample(Spline)
    assert pts(c.rotated_mat(SimpleNamespace(to_cols_array=lambda: [1, 0, 0, 0, 1, 0, 0, 0, 1]))) == pts(c)
    with pytest.raises(AttributeError) as info:  # a matrix is read through to_cols_array() only
        c.rotated_mat([1, 0, 0, 0, 1, 0, 0, 0, 1])
    assert notes(info.value) == ["while processing 'mat'"]
    moved = c.transformed(SimpleNamespace(matrix3=Mat3.IDENTITY, translation=[1, 2, 3]))
    assert pts(moved) == pts(c.translated(Vec3(1, 2, 3)))
    assert pts(c.rotated_quat(SimpleNamespace(x=0, y=0, z=0, w=1))) == pts(c.rotated_quat(Quat.IDENTITY))
    # numbers: anything with __float__ or __index__, narrowed to f32
    assert xyz(c.point(np.float64(0.25))) == xyz(c.point(0.25)) and xyz(c.point(True)) == xyz(c.point(1.0))
    assert c.point(0.1) == c.point(float(f32(0.1)))


# ---- results ---------------------------------------------------------------------------------


@pytest.mark.parametrize("cls", CLASSES)
def test_result_types(cls):
    c = sample(cls)
    for name in ("point", "point_clamped", "velocity", "acceleration", "tangent", "normal", "binormal",
                 "point_at_distance"):
        assert type(getattr(c, name)(0.3)) is Vec3
    for name in ("curvature", "arc_length_to", "t_at_distance"):
        assert type(getattr(c, name)(0.3)) is float
    assert type(c.length()) is float and type(c.distance((1, 1, 1))) is float
    assert type(c.nearest((1, 1, 1))) is Nearest
    d = c.domain()
    assert type(d) is Interval and (d.min, d.max) == (0.0, 1.0)
    ends = c.endpoints()
    assert type(ends) is tuple and ends == (c.point(0), c.point(1))
    assert type(c.control_points()) is list and c.control_points() == c.points
    curves = [c.scaled(2), c.translated((1, 0, 0)), c.rotated_mat(Mat3.IDENTITY), c.rotated_quat(Quat()),
              c.transformed(Affine3.IDENTITY), c.reversed(), c.subcurve(0.1, 0.9), c.truncate_end(0.5),
              c.truncate_start(0.5), *c.split_at(0.5)]
    assert all(type(x) is cls and x is not c for x in curves)
    assert pts(c) == pts(sample(cls))  # the receiver is unchanged
    with pytest.raises(AttributeError):
        c.points = []
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})


@pytest.mark.parametrize("cls", CLASSES)
def test_nearest_distance_and_distance_sq_agree(cls):
    c = sample(cls)
    for q in [(1, 1, 1), (-3, 2, 0.5), (0.3, 0.1, 0)]:
        n = c.nearest(q)
        assert c.distance_sq(q) == n.dist_sq and c.distance(q) == float(np.sqrt(f32(n.dist_sq)))
        if cls is Polyline:  # the point comes from the segment's own parameter, t from (v + k) / (n - 1)
            assert np.allclose(xyz(n.point), xyz(c.point(n.t)), rtol=0, atol=1e-6)
        else:
            assert n.point == c.point(n.t)


@pytest.mark.parametrize("cls", CLASSES)
def test_point_at_distance_is_the_point_at_the_parameter(cls):
    c = sample(cls)
    for s in [-1, 0, 0.3, 1.7, c.length(), 1e9, NAN]:
        t = c.t_at_distance(s)
        assert c.point_at_distance(s) == c.point(t) or math.isnan(t)
    assert c.t_at_distance(-1) == 0.0 and c.t_at_distance(1e9) == 1.0 and math.isnan(c.t_at_distance(NAN))
    assert c.arc_length_to(5) == c.length() and c.arc_length_to(-1) == 0.0 and math.isnan(c.arc_length_to(NAN))


# ---- empty, single-point and degenerate curves ------------------------------------------------


@pytest.mark.parametrize("cls", [Spline, Polyline])
def test_empty_and_single_point_curves(cls):
    e = cls()
    with pytest.raises(ValueError, match="^cannot compute the aabb of an empty curve$"):
        e.aabb()
    n = e.nearest((1, 2, 3))
    assert (n.t, xyz(n.point), n.dist_sq) == (0.0, (0, 0, 0), INF) and e.distance((1, 2, 3)) == INF
    assert e.control_points() == [] and e.endpoints() == (Vec3(0, 0, 0), Vec3(0, 0, 0))
    assert e.point(0.5) == Vec3(0, 0, 0) and e.t_at_distance(1) == 0.0 and e.arc_length_to(0.5) == 0.0
    assert math.copysign(1, e.length()) == (-1 if cls is Polyline else 1) and e.length() == 0
    for t in [e.scaled(2), e.translated((1, 1, 1)), e.reversed(), e.subcurve(0.2, 0.7), *e.split_at(0.5)]:
        assert pts(t) == []
    p = cls([(1, 2, 3)])
    for t in [-1, 0, 0.4, 2, NAN]:
        assert p.point(t) == Vec3(1, 2, 3) and p.velocity(t) == Vec3(0, 0, 0) and p.acceleration(t) == Vec3(0, 0, 0)
        assert p.tangent(t) == p.normal(t) == p.binormal(t) == Vec3(0, 0, 0) and p.curvature(t) == 0.0
    n = p.nearest((1, 2, 5))
    assert (n.t, xyz(n.point), n.dist_sq) == (0.0, (1, 2, 3), 4.0)
    assert pts(p.subcurve(0.2, 0.7)) == [(1, 2, 3)] and p.length() == 0 and p.t_at_distance(3) == 0.0


@pytest.mark.parametrize("make_curve", [
    lambda: Spline([(0, 0, 0), (NAN, 0, 0), (1, 0, 0)]),
    lambda: Spline([(0, 0, 0), (INF, 0, 0)]),
    lambda: Polyline([(0, 0, 0), (1, NAN, 0)]),
    lambda: Polyline([(INF, 0, 0), (INF, 1, 0)]),
    lambda: QuadraticBezier((0, 0, 0), (INF, 0, 0), (1, 0, 0)),
    lambda: CubicBezier((0, 0, 0), (1, 0, 0), (1, NAN, 0), (2, 0, 0)),
])
def test_parameter_at_distance_of_a_curve_of_nan_length_raises(make_curve):
    c = make_curve()
    assert math.isnan(c.length())
    for method in (c.t_at_distance, c.point_at_distance):
        with pytest.raises(ValueError, match="^the curve's length is NaN, so no parameter lies at a given "
                                             "distance along it$"):
            method(0.5)
    with pytest.raises(TypeError) as info:  # s is converted first
        c.t_at_distance("s")
    assert notes(info.value) == ["while processing 's'"]
    # everything else accepts the non-finite points
    c.point(0.5), c.nearest((0, 0, 0)), c.subcurve(0.1, 0.9), c.scaled(2)


def test_polyline_length_of_a_finite_curve_with_an_infinite_point():
    c = Polyline([(0, 0, 0), (INF, 0, 0), (INF, 1, 0)])
    assert math.isnan(c.length())  # inf - inf on the second segment
    assert Polyline([(0, 0, 0), (INF, 0, 0)]).length() == INF
    assert Polyline([(0, 0, 0), (INF, 0, 0)]).t_at_distance(5) == 0.0


@pytest.mark.parametrize("cls", CLASSES)
def test_aabb_is_the_box_of_the_control_points(cls):
    c = sample(cls)
    p = np.array(pts(c), dtype=f32)
    lo, hi = p.min(axis=0), p.max(axis=0)
    box = c.aabb()
    assert type(box) is Cuboid
    assert xyz(box.center) == tuple(((lo + hi) * f32(0.5)).tolist())
    assert tuple(box.half_extents) == tuple(((hi - lo) * f32(0.5)).tolist())
    assert [xyz(a) for a in box.axes] == [(1, 0, 0), (0, 1, 0), (0, 0, 1)]


def test_aabb_skips_a_nan_coordinate_met_before_a_number():
    # a NaN becomes the running value and the next coordinate replaces it
    box = Spline([(NAN, 0, 0), (1, 2, 3), (-1, 5, 0)]).aabb()
    assert xyz(box.center) == (0, 2.5, 1.5) and tuple(box.half_extents) == (1, 2.5, 1.5)
    last = Spline([(1, 0, 0), (NAN, 0, 0)]).aabb()
    assert math.isnan(last.center.x) and last.center.y == 0


def test_polyline_segments():
    p = Polyline(P5)
    segments = p.segments()
    assert type(segments) is list and len(segments) == 4 and all(type(s) is LineSegment for s in segments)
    assert [(xyz(s.p1), xyz(s.p2)) for s in segments] == list(zip(pts(p), pts(p)[1:]))
    assert Polyline().segments() == [] and Polyline([(1, 2, 3)]).segments() == []


# ---- transforms ------------------------------------------------------------------------------


@pytest.mark.parametrize("cls", CLASSES)
def test_transforms_map_every_control_point_in_f32(cls):
    c = sample(cls)
    p = np.array(pts(c), dtype=f32)
    m = np.array([[0.2, -1.1, 0.3], [0.7, 0.5, -0.4], [1.5, 0.1, 0.9]])  # rows
    t = np.array([0.1, -2.0, 3.3])
    mat = Mat3.from_cols_array(m.T.reshape(-1).tolist())
    # ((c0 x + c1 y) + c2 z) + d, every step an f32 operation
    cols = m.astype(f32).T
    mapped = ((cols[0] * p[:, :1] + cols[1] * p[:, 1:2]) + cols[2] * p[:, 2:3])
    assert pts(c.rotated_mat(mat)) == rows(mapped + f32(0))
    assert pts(c.transformed(Affine3.from_mat3_translation(mat, t.tolist()))) == rows(mapped + t.astype(f32))
    assert pts(c.scaled(0.3)) == rows(p * f32(0.3)) and pts(c.translated(t)) == rows(p + t.astype(f32))
    assert pts(c.reversed()) == rows(p[::-1]) and pts(c.reversed().reversed()) == rows(p)


def test_rotation_by_the_quaternion_matrix():
    c = Spline([(1, 2, 3), (0, 0, 0), (-1, 0, 5)])
    flipped = pts(c.rotated_quat((1, 0, 0, 0)))
    assert flipped == [(1, -2, -3), (0, 0, 0), (-1, 0, -5)]
    assert all(math.copysign(1, v) == 1 for v in flipped[1])  # +0 where a coordinate is zero
    assert pts(c.rotated_quat((0, 0, 0, 2))) == pts(c)  # w alone does not scale the matrix
    # a quaternion that is not of unit length gives a matrix that is not a scaled rotation
    assert pts(Spline([(1, 0, 0)]).rotated_quat((0, 0, 1, 1))) == [(-1, 2, 0)]
    minus_zero = Spline([(-0.0, 1, -0.0)])
    assert [math.copysign(1, v) for v in pts(minus_zero.rotated_mat(Mat3.IDENTITY))[0]] == [1, 1, 1]
    assert [math.copysign(1, v) for v in pts(minus_zero.scaled(1))[0]] == [-1, 1, -1]


# ---- sub-curves ------------------------------------------------------------------------------


@pytest.mark.parametrize("cls", [Spline, Polyline])
def test_point_list_sub_curves(cls):
    c = make(cls, P5)  # inner points at t = 0.25, 0.5, 0.75
    assert pts(c.subcurve(0.7, 0.2)) == pts(c.subcurve(0.2, 0.7))
    sub = c.subcurve(0.2, 0.7)
    assert pts(sub) == [xyz(c.point(0.2)), P5[1], P5[2], xyz(c.point(0.7))]
    assert pts(c.subcurve(0.25, 0.5)) == [xyz(c.point(0.25)), xyz(c.point(0.5))]  # a point on a cut is not copied
    assert pts(c.subcurve(-3, 9)) == pts(c.subcurve(0, 1))
    first, second = c.split_at(0.6)
    assert pts(first)[-1] == pts(second)[0] == xyz(c.point(0.6))
    assert pts(c.truncate_end(0)) == [xyz(c.point(0))] * 2
    assert pts(c.truncate_end(0.6)) == pts(first) and pts(c.truncate_start(0.6)) == pts(second)
    a, b = c.split_at(NAN)
    assert pts(a) == [xyz(c.point(0))] * 2 and pts(b) == [xyz(c.point(1))] * 2


@pytest.mark.parametrize("cls", [QuadraticBezier, CubicBezier])
def test_bezier_sub_curves_keep_the_degree(cls):
    c = sample(cls)
    n = len(c.points)
    assert pts(c.subcurve(0.7, 0.2)) == pts(c.subcurve(0.2, 0.7)) and len(c.subcurve(0.2, 0.7).points) == n
    assert pts(c.truncate_start(1)) == [pts(c)[-1]] * n
    assert pts(c.subcurve(NAN, 0.5)) == [xyz(c.point(0.5))] * n
    assert pts(c.subcurve(0, 1)) == pts(c)
    left, right = c.split(0.5)
    assert (pts(left), pts(right)) == tuple(pts(h) for h in c.split_at(0.5))
    whole, collapsed = c.split_at(1.5)
    assert pts(whole) == pts(c) and pts(collapsed) == [pts(c)[-1]] * n
    a, b = c.split(1.5)
    assert pts(a)[-1] == pts(b)[0] == xyz(c.point(1.5))


def test_cubic_split_halves():
    left, right = CubicBezier(*P4).split(0.5)
    assert pts(left) == [(0, 0, 0), (0, 0.5, 0), (0.25, 0.75, 0), (0.5, 0.75, 0)]
    assert pts(right) == [(0.5, 0.75, 0), (0.75, 0.75, 0), (1, 0.5, 0), (1, 0, 0)]


# ---- class-specific values ---------------------------------------------------------------------


def test_quadratic_values():
    q = QuadraticBezier(*P3)
    assert q.point(0.5) == Vec3(1, 1, 0) and q.point(2.0) == Vec3(4, -8, 0) and q.point_clamped(2.0) == Vec3(2, 0, 0)
    assert q.velocity(0) == Vec3(2, 4, 0) and q.velocity(1) == Vec3(2, -4, 0)
    assert all(q.acceleration(t) == Vec3(0, -8, 0) for t in (-5, 0, 0.3, 7))
    with pytest.raises(TypeError):
        q.acceleration("t")  # the parameter is still converted
    assert (q.tangent(0.5), q.normal(0.5), q.binormal(0.5), q.curvature(0.5)) == (
        Vec3(1, 0, 0), Vec3(0, -1, 0), Vec3(0, 0, -1), 2.0)
    assert q.endpoints() == (Vec3(0, 0, 0), Vec3(2, 0, 0))
    # the box of the control points is larger than the curve, which reaches only y = 1
    assert xyz(q.aabb().center) == (1, 1, 0) and tuple(q.aabb().half_extents) == (1, 1, 0)


def test_polyline_values():
    p = Polyline([(0, 0, 0), (1, 0, 0), (1, 3, 0)])
    assert p.point(0.5) == Vec3(1, 0, 0) and p.point(0.75) == Vec3(1, 1.5, 0)
    assert p.velocity(0.25) == Vec3(2, 0, 0) and p.velocity(0.5) == Vec3(0, 6, 0)  # the segment starting there
    assert all(p.normal(t) == p.binormal(t) == p.acceleration(t) == Vec3(0, 0, 0) for t in (0, 0.3, 0.5, 1))
    assert all(p.point_clamped(t) == p.point(t) for t in (-1, 0.3, 2))
    assert p.length() == 4.0 and p.arc_length_to(0.75) == 2.5
    assert (p.t_at_distance(1), p.t_at_distance(2.5), p.t_at_distance(-1), p.t_at_distance(100)) == (0.5, 0.75, 0, 1)
    assert [pts(h) for h in p.split_at(0.5)] == [[(0, 0, 0), (1, 0, 0)], [(1, 0, 0), (1, 3, 0)]]
    assert pts(p.subcurve(0.75, 0.25)) == [(0.5, 0, 0), (1, 0, 0), (1, 1.5, 0)]
    assert Polyline([(0, 0, 0), (0, 0, 0), (3, 0, 0)]).nearest((-1, 0, 0)).t == 0.0
    assert Polyline([(0, 0, 0), (3, 0, 0), (3, 0, 0)]).t_at_distance(3) == 0.5
    assert Polyline([(0, 0, 0), (1, 0, 0)]).nearest((5, 1, 0)).t == 1.0


@pytest.mark.parametrize("cls", [Polyline, Spline])
def test_curves_hold_and_measure_in_f32(cls):
    """Points a thousandth apart near 1000 are 2^-10 apart once narrowed to f32, and that is the
    length, not 0.001."""
    a, b = (1000, 0, 0), (1000.001, 0, 0)
    step = float(f32(b[0]) - f32(a[0]))
    assert step != 0.001
    assert cls([a, b]).length() == step


def test_spline_values():
    s = Spline([(0, 0, 0), (1, 0, 0)])
    # the two-point spline runs along the segment with eased speed
    assert s.point(0.5) == Vec3(0.5, 0, 0) and s.velocity(0) == Vec3(0.5, 0, 0) and s.velocity(0.5) == Vec3(1.25, 0, 0)
    assert all(s.tangent(t) == Vec3(1, 0, 0) and s.curvature(t) == 0.0 for t in (0, 0.2, 0.5, 1))
    assert all(s.point(t) == s.point_clamped(t) for t in (-1, 0.3, 2, NAN) if not math.isnan(t))
    assert math.isnan(s.point(NAN).x)


# ---- tolerance comparison ----------------------------------------------------------------------


def test_abs_diff_eq_of_point_lists():
    s = Spline(P5)
    assert s.abs_diff_eq(s, 0) and s.abs_diff_eq(Polyline(P5), 0) and s.abs_diff_eq(SimpleNamespace(points=P5), 0)
    shifted = [(x + 0.5, y, z) for x, y, z in P5]
    assert s.abs_diff_eq(Spline(shifted), 0.5) and not s.abs_diff_eq(Spline(shifted), 0.4999)
    assert not s.abs_diff_eq(Spline(P5[:-1]), INF) and not s.abs_diff_eq(s, NAN)
    assert Spline().abs_diff_eq(Polyline(), NAN)
    assert not Spline([(NAN, 0, 0)]).abs_diff_eq(Spline([(NAN, 0, 0)]), INF)
    for rhs, kind in [(P5, AttributeError), (SimpleNamespace(points="abc"), TypeError),
                      (SimpleNamespace(points=[(1, 2)]), AttributeError)]:
        with pytest.raises(kind) as info:
            s.abs_diff_eq(rhs, object())  # max_abs_diff is not looked at
        assert notes(info.value) == ["while processing 'rhs'"]


@pytest.mark.parametrize("cls, other", [(QuadraticBezier, CubicBezier), (CubicBezier, QuadraticBezier)])
def test_abs_diff_eq_of_bezier_curves_needs_the_exact_count(cls, other):
    c = sample(cls)
    n = len(c.points)
    assert c.abs_diff_eq(Spline(pts(c)), 0) and c.abs_diff_eq(Polyline(pts(c)), 0)
    for rhs in (sample(other), Spline(pts(c) + [(0, 0, 0)]), SimpleNamespace(points=[])):
        with pytest.raises(ValueError) as info:
            c.abs_diff_eq(rhs, 0.1)
        assert str(info.value) == f"{cls.__name__} requires exactly {n} control points"
        assert notes(info.value) == ["while processing 'rhs'"]
    with pytest.raises(AttributeError) as info:
        c.abs_diff_eq(tuple(pts(c)), 0.1)
    assert notes(info.value) == ["while processing 'rhs'"]
