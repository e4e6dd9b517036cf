"""The primitive shape classes as values: constructors and their errors, f32 getters, text forms,
abs_diff_eq with exact and structural operands, pickle states and the dataclass look-alike."""
import dataclasses
import math
import pickle
import struct
import types

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from kelvanor import (Capsule, Cuboid, Cylinder, Line, LineSegment, Mat3, Plane, Quat, Ray, Sphere,
                      Vec3)

nan, inf = math.nan, math.inf
IDENTITY_AXES = ((1, 0, 0), (0, 1, 0), (0, 0, 1))


def f32(v):
    """The f32 nearest to v, widened back to a Python float."""
    return float(np.float32(v))


def bits32(v):
    return "nan" if math.isnan(v) else struct.pack("<f", v)


def same32(got, want):
    """Every got component is the f32 narrowing of the wanted one, bit for bit (NaN as NaN)."""
    got, want = list(got), list(want)
    return len(got) == len(want) and [bits32(g) for g in got] == [bits32(f32(w)) for w in want]


def notes(exc):
    return getattr(exc, "__notes__", None)


def state_of(obj):
    args, kwargs = obj.__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"]
    return kwargs["__pickle_state__"]


# One sample of every class with awkward numbers, how to build it, and what its fields read back.
SAMPLES = [
    (Sphere, lambda: Sphere((0.1, -0.0, 1e39), 1e-7)),
    (Capsule, lambda: Capsule((0.1, 2, 3), (1, -2, nan), -1)),
    (Cylinder, lambda: Cylinder((1, 2, 3), (1, 2, 5.5), 0.3)),
    (Cuboid, lambda: Cuboid((1, 2, 3), ((0, -1, 0), (1, 0, 0), (0, 0, 0.1)), (0.5, -1, inf))),
    (Plane, lambda: Plane((0.1, -0.0, 1e-7), 1e20)),
    (Line, lambda: Line((1, 2, 3), (0.1, 0, -inf))),
    (Ray, lambda: Ray((0, 0, 0), (0.5, 1, -2))),
    (LineSegment, lambda: LineSegment((1, 2, 3), (4, 5, 6.1))),
]


# ---- constructors and getters ---------------------------------------------------------------

def test_getters_read_the_narrowed_fields():
    s = Sphere((0.1, 2, 3), 0.1)
    assert same32(s.center, (0.1, 2, 3)) and s.radius == f32(0.1) > 0.1
    assert type(s.center) is Vec3 and type(s.radius) is float
    c = Capsule((0.1, 0, 0), (1.1, 2, 1e40), 0.3)
    assert same32(c.p1, (0.1, 0, 0)) and same32([c.radius], [0.3])
    # p2 is p1 + dir in f32, where dir is the f32 difference of the narrowed ends.
    with np.errstate(over="ignore", invalid="ignore"):
        p1, p2 = np.float32([0.1, 0, 0]), np.float32([1.1, 2, 1e40])
        assert same32(c.p2, (p1 + (p2 - p1)).tolist())
    y = Cylinder((0, 0, 0), (0, 0, 2), 1)
    assert y.p2 == Vec3(0, 0, 2) and y.radius == 1.0
    b = Cuboid((1, 2, 3), ((0.1, 0, 0), (0, 1, 0), (0, 0, 1)), (0.1, 2, 3))
    assert same32(b.center, (1, 2, 3)) and same32(b.half_extents, (0.1, 2, 3))
    assert type(b.axes) is list and [type(a) for a in b.axes] == [Vec3] * 3
    assert same32(b.axes[0], (0.1, 0, 0)) and b.axis_aligned is True
    assert b.full_extents == [2 * f32(0.1), 4.0, 6.0]
    assert type(b.orientation) is Mat3 and b.orientation.x_axis == b.axes[0]
    p = Plane([0, 0, 2], 3)
    assert p.normal == Vec3(0, 0, 2) and p.d == 3.0
    assert Plane([0, 0, 1]).d == 0.0
    assert Line((1, 2, 3), (0, 0, 0)).dir == Vec3(0, 0, 0)
    r = Ray(origin=(1, 0, 0), dir=(0, 2, 0))
    assert r.origin == Vec3(1, 0, 0) and r.dir == Vec3(0, 2, 0)
    g = LineSegment((1, 2, 3), (4, 5, 6))
    assert g.p1 == Vec3(1, 2, 3) and g.p2 == Vec3(4, 5, 6)
    # Arguments in every form the vector converter reads, keywords included.
    assert Sphere(center=Vec3(1, 2, 3), radius=np.float64(2)).center == Vec3(1, 2, 3)
    assert Sphere(np.array([1, 2, 3]), True).radius == 1.0


def test_axes_are_read_as_rows_and_the_orientation_holds_them_as_columns():
    turn = Rotation.from_rotvec([0.2, -0.5, 0.9]).as_matrix()
    h = np.array([1.0, 0.2, 0.1])
    box = Cuboid((0, 0, 0), turn, h.tolist())
    assert np.allclose([list(a) for a in box.axes], turn, atol=1e-7)
    assert np.allclose(np.asarray(box.orientation), turn.T, atol=1e-7)
    # The orientation given back as axes is the transpose: the box turned the other way.
    back = Cuboid((0, 0, 0), np.asarray(box.orientation), h.tolist())
    assert np.allclose([list(a) for a in back.axes], turn.T, atol=1e-7)
    end = 0.9 * turn[0]  # inside, near the end of the long axis
    for shape, axes, want in [(box, turn, True), (back, turn.T, False)]:
        assert bool(np.all(np.abs(axes @ end) <= h)) is want
        assert shape.contains_point(end.tolist()) is want


@pytest.mark.parametrize("make", [lambda rng: rng.uniform(-1e3, 1e3, 3), lambda rng: rng.standard_normal(3) * 1e-30,
                                  lambda rng: rng.standard_normal(3) * 1e38])
def test_getters_narrow_like_numpy(make):
    rng = np.random.default_rng(5)
    for _ in range(50):
        a, b, r = make(rng), make(rng), float(make(rng)[0])
        c = Capsule(a.tolist(), b.tolist(), r)
        with np.errstate(over="ignore", invalid="ignore"):
            want_p2 = np.float32(a) + (np.float32(b) - np.float32(a))
        assert same32(c.p1, a) and same32([c.radius], [r]) and same32(c.p2, want_p2.tolist())
        assert same32(Plane(a.tolist(), r).normal, a) and same32([Plane(a.tolist(), r).d], [r])
        assert same32(LineSegment(a.tolist(), b.tolist()).p2, b)


@pytest.mark.parametrize("call, text", [
    (lambda: Sphere(), "Sphere requires center argument"),
    (lambda: Sphere(None, 1), "Sphere requires center argument"),
    (lambda: Sphere((0, 0, 0)), "Sphere requires radius argument"),
    (lambda: Capsule(), "Capsule requires p1, p2, radius arguments"),
    (lambda: Capsule((0, 0, 0), (0, 0, 1)), "Capsule requires p1, p2, radius arguments"),
    (lambda: Capsule((0, 0, 0), (0, 0, 1), None), "Capsule requires p1, p2, radius arguments"),
    (lambda: Cylinder(p1=(0, 0, 0), p2=(0, 0, 1)), "Cylinder requires p1, p2, radius arguments"),
    (lambda: Cuboid(), "Cuboid requires center, axes, half_extents arguments"),
    (lambda: Cuboid(None, IDENTITY_AXES, (1, 1, 1)), "Cuboid requires center, axes, half_extents arguments"),
    (lambda: Plane(), "Plane requires normal argument"),
    (lambda: Plane(None, 1.0), "Plane requires normal argument"),
    (lambda: Line((1, 2, 3)), "Line requires origin, dir arguments"),
    (lambda: Ray(None, (1, 0, 0)), "Ray requires origin, dir arguments"),
    (lambda: LineSegment((0, 0, 0)), "LineSegment requires p1, p2 arguments"),
    (lambda: Sphere(__pickle_state__=None), "Sphere requires center argument"),
])
def test_missing_arguments(call, text):
    with pytest.raises(ValueError) as info:
        call()
    assert str(info.value) == text and notes(info.value) is None


def test_values_are_never_validated():
    assert Sphere((0, 0, 0), -1).radius == -1.0
    assert Capsule((0, 0, 0), (0, 0, 1), -1).radius == -1.0
    assert math.isnan(Cylinder((0, 0, 0), (0, 0, 0), nan).radius)
    assert Cuboid((0, 0, 0), ((0, 0, 0),) * 3, (-1, 0, inf)).half_extents == [-1.0, 0.0, inf]
    assert math.isnan(Cuboid((0, 0, 0), IDENTITY_AXES, (nan, 1, 1)).half_extents[0])
    assert math.isnan(Sphere((0, 0, 0), nan).radius)
    assert LineSegment((1, 1, 1), (1, 1, 1)).p2 == Vec3(1, 1, 1)


class Bad:
    """Converts to nothing."""


@pytest.mark.parametrize("call, error, param", [
    (lambda: Sphere(Bad(), None), AttributeError, "center"),
    (lambda: Sphere((0, 0, 0), "1"), TypeError, "radius"),
    (lambda: Sphere((1, 2), 1), AttributeError, "center"),
    # The arguments are converted before the state is looked at, in signature order.
    (lambda: Sphere(Bad(), 1, __pickle_state__=state_of(Sphere((0, 0, 0), 1))), AttributeError, "center"),
    (lambda: Capsule(Bad(), Bad(), "x"), AttributeError, "p1"),
    (lambda: Capsule((0, 0, 0), Bad(), "x"), AttributeError, "p2"),
    (lambda: Cylinder((0, 0, 0), (0, 0, 1), "x"), TypeError, "radius"),
    (lambda: Capsule((0, 0, 0), (0, 0, 1), 1, __pickle_state__="text"), TypeError, "__pickle_state__"),
    (lambda: Capsule((0, 0, 0), (0, 0, 1), 1, __pickle_state__=[256]), OverflowError, "__pickle_state__"),
    (lambda: Cuboid((0, 0, 0), ((1, 0), (0, 1), (0, 0)), (1, 1, 1)), ValueError, "axes"),
    (lambda: Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1)), ValueError, "half_extents"),
    (lambda: Cuboid((0, 0, 0), 5, (1, 1, 1)), TypeError, "axes"),
    (lambda: Plane([0, 0, 1], None), TypeError, "d"),
    (lambda: Plane([0, 0, 1], "0"), TypeError, "d"),
    (lambda: Line((0, 0, 0), "abc"), AttributeError, "dir"),
    (lambda: LineSegment((0, 0, 0), 7), AttributeError, "p2"),
    (lambda: Capsule.from_center_orientation((0, 0, 0), [1, 0, 0, 0, 1, 0, 0, 0, 1], 2, 1), AttributeError, "orientation"),
    (lambda: Cylinder.from_center_orientation((0, 0, 0), Mat3.IDENTITY, None, 1), TypeError, "length"),
    (lambda: Cuboid.from_center_size_orientation((0, 0, 0), [2, 4, 6], Mat3.IDENTITY), TypeError, "size"),
    (lambda: Cuboid.from_center_size_orientation((0, 0, 0), (2, 4), Mat3.IDENTITY), ValueError, "size"),
    (lambda: Cuboid.from_center_size_orientation((0, 0, 0), (2, "4", 6), Mat3.IDENTITY), TypeError, "size"),
    (lambda: Cuboid.from_aabb((0, 0, 0), None), AttributeError, "max"),
    (lambda: Plane.from_point_normal(Bad(), Bad()), AttributeError, "point"),
    (lambda: Line.from_points((0, 0, 0), [1]), AttributeError, "b"),
    (lambda: Sphere((0, 0, 0), 1).scaled("2"), TypeError, "factor"),
    (lambda: Sphere((0, 0, 0), 1).translated(None), AttributeError, "offset"),
    (lambda: Capsule((0, 0, 0), (0, 0, 1), 1).rotated_mat(Quat()), AttributeError, "mat"),
    (lambda: Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1, 1)).rotated_quat((1, 2, 3)), AttributeError, "quat"),
    (lambda: Ray((0, 0, 0), (1, 0, 0)).transformed(Mat3.IDENTITY), AttributeError, "mat"),
    (lambda: Plane((0, 0, 1), 0).stretch(Bad()), AttributeError, "translation"),
    (lambda: LineSegment((0, 0, 0), (1, 0, 0)).abs_diff_eq(Bad(), 0.1), AttributeError, "rhs"),
    (lambda: Sphere((0, 0, 0), 1).abs_diff_eq(Sphere((0, 0, 0), 1), None), TypeError, "max_abs_diff"),
    (lambda: Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1, 1)).point_dist_sq([1, 2]), AttributeError, "point"),
    (lambda: Capsule((0, 0, 0), (0, 0, 1), 1).closest_point_to("xyz"), AttributeError, "point"),
])
def test_conversion_errors_name_the_parameter(call, error, param):
    with pytest.raises(error) as info:
        call()
    assert notes(info.value) == [f"while processing '{param}'"]


def test_size_must_be_a_tuple_of_three():
    with pytest.raises(TypeError) as info:
        Cuboid.from_center_size_orientation((0, 0, 0), [2, 4, 6], Mat3.IDENTITY)
    assert str(info.value) == "'list' object is not an instance of 'tuple'"
    with pytest.raises(ValueError) as info:
        Cuboid.from_center_size_orientation((0, 0, 0), (2, 4), Mat3.IDENTITY)
    assert str(info.value) == "expected tuple of length 3, but got tuple of length 2"

    class Size(tuple):
        pass

    assert Cuboid.from_center_size_orientation((0, 0, 0), Size((2, 4, 6)), Mat3.IDENTITY).half_extents == [1, 2, 3]


def test_binding_errors():
    with pytest.raises(TypeError):
        Sphere((0, 0, 0), 1, 2)
    with pytest.raises(TypeError):
        Sphere((0, 0, 0), 1).scaled()
    with pytest.raises(TypeError):
        Capsule((0, 0, 0), (0, 0, 1), 1).closest_point_to((0, 0, 0), 1)
    with pytest.raises(TypeError):
        Plane(normal=(0, 0, 1), offset=2)


# ---- text forms -----------------------------------------------------------------------------

def text32(v):
    f = np.float32(v)
    if np.isnan(f):
        return "NaN"
    if np.isinf(f):
        return "inf" if f > 0 else "-inf"
    return np.format_float_positional(f, unique=True, trim="-")


def pt(v):
    return "[" + ", ".join(text32(c) for c in v) + "]"


def test_reprs_print_the_f32_values():
    rng = np.random.default_rng(8)
    values = [0.1, -0.0, 1e-7, 1e20, nan, inf, -inf, 3.4028235e38, 1e-45, 16777217.0]
    values += (rng.standard_normal(20) * 10.0 ** rng.integers(-12, 12, 20)).tolist()
    for i in range(0, len(values) - 6):
        a, b, r = values[i:i + 3], values[i + 3:i + 6], values[i]
        pa = np.float32(a)
        assert repr(Sphere(a, r)) == f"Sphere(center: {pt(a)}, radius: {text32(r)})"
        with np.errstate(invalid="ignore", over="ignore"):
            p2 = (pa + (np.float32(b) - pa)).tolist()
            assert repr(Capsule(a, b, r)) == f"Capsule(p1: {pt(a)}, p2: {pt(p2)}, radius: {text32(r)})"
            assert repr(Cylinder(a, b, r)) == f"Cylinder(p1: {pt(a)}, p2: {pt(p2)}, radius: {text32(r)})"
        assert repr(Cuboid(a, IDENTITY_AXES, b)) == f"Cuboid(center: {pt(a)}, half_extents: {pt(b)})"
        assert repr(Plane(a, r)) == f"Plane(normal: {pt(a)}, d: {text32(r)})"
        assert repr(Line(a, b)) == f"Line(origin: {pt(a)}, dir: {pt(b)})"
        assert repr(Ray(a, b)) == f"Ray(origin: {pt(a)}, dir: {pt(b)})"
        assert repr(LineSegment(a, b)) == f"LineSegment(start: {pt(a)}, end: {pt(b)})"


def test_stated_reprs():
    assert repr(Sphere((0, 0, 0), 1)) == "Sphere(center: [0, 0, 0], radius: 1)"
    assert repr(Sphere((0, 0, 0), 1e-7)) == "Sphere(center: [0, 0, 0], radius: 0.0000001)"
    assert repr(Capsule((0, 0, 0), (0, 0, 1), 0.5)) == "Capsule(p1: [0, 0, 0], p2: [0, 0, 1], radius: 0.5)"
    assert repr(Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1, 1))) == "Cuboid(center: [0, 0, 0], half_extents: [1, 1, 1])"
    assert repr(Plane((0.1, -0.0, 1e-7), 1e20)) == \
        "Plane(normal: [0.1, -0, 0.0000001], d: 100000000000000000000)"
    assert repr(Ray((0, 0, 0), (0.5, 1, -2))) == "Ray(origin: [0, 0, 0], dir: [0.5, 1, -2])"
    assert repr(LineSegment((1, 2, 3), (4, 5, 6))) == "LineSegment(start: [1, 2, 3], end: [4, 5, 6])"
    assert str(Sphere((0, 0, 0), 1)) == repr(Sphere((0, 0, 0), 1))


# ---- abs_diff_eq ----------------------------------------------------------------------------

@dataclasses.dataclass
class SphereLike:
    center: tuple
    radius: float


@dataclasses.dataclass
class EndsLike:
    p1: tuple
    p2: tuple
    radius: float = 0.0


@dataclasses.dataclass
class BoxLike:
    center: tuple
    half_extents: tuple
    axes: tuple


@dataclasses.dataclass
class PlaneLike:
    normal: tuple
    d: float


@dataclasses.dataclass
class PathLike:
    origin: tuple
    dir: tuple


# Per class: a shape, the same shape as a dataclass with tuples and as a namespace, and the
# numbers abs_diff_eq compares, in order, with a function rebuilding the shape from them.
COMPARED = [
    (Sphere((1, 2, 3), 0.5), SphereLike((1, 2, 3), 0.5), lambda v: Sphere(v[:3], v[3]), [1, 2, 3, 0.5]),
    (Capsule((1, 2, 3), (1, 2, 5), 0.5), EndsLike((1, 2, 3), (1, 2, 5), 0.5),
     lambda v: Capsule(v[:3], np.add(v[:3], v[3:6]).tolist(), v[6]), [1, 2, 3, 0, 0, 2, 0.5]),
    (Cylinder((1, 2, 3), (2, 2, 3), 0.5), EndsLike((1, 2, 3), (2, 2, 3), 0.5),
     lambda v: Cylinder(v[:3], np.add(v[:3], v[3:6]).tolist(), v[6]), [1, 2, 3, 1, 0, 0, 0.5]),
    (Cuboid((1, 2, 3), IDENTITY_AXES, (0.5, 1, 2)), BoxLike((1, 2, 3), (0.5, 1, 2), IDENTITY_AXES),
     lambda v: Cuboid(v[:3], (v[3:6], v[6:9], v[9:12]), v[12:]), [1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 1, 2]),
    (Plane((0, 0, 1), 2), PlaneLike((0, 0, 1), 2), lambda v: Plane(v[:3], v[3]), [0, 0, 1, 2]),
    (Line((1, 2, 3), (0, 1, 0)), PathLike((1, 2, 3), (0, 1, 0)), lambda v: Line(v[:3], v[3:]), [1, 2, 3, 0, 1, 0]),
    (Ray((1, 2, 3), (0, 1, 0)), PathLike((1, 2, 3), (0, 1, 0)), lambda v: Ray(v[:3], v[3:]), [1, 2, 3, 0, 1, 0]),
    (LineSegment((1, 2, 3), (4, 5, 6)), EndsLike((1, 2, 3), (4, 5, 6)), lambda v: LineSegment(v[:3], v[3:]),
     [1, 2, 3, 4, 5, 6]),
]


@pytest.mark.parametrize("shape, like, rebuild, values", COMPARED, ids=lambda x: type(x).__name__)
def test_abs_diff_eq(shape, like, rebuild, values):
    ns = types.SimpleNamespace(**dataclasses.asdict(like))
    for rhs in (shape, like, ns):
        assert shape.abs_diff_eq(rhs, 0) is True
    for i in range(len(values)):
        moved = list(values)
        moved[i] += 0.25  # exactly representable: the difference is exactly 0.25 in f32
        other = rebuild(moved)
        assert shape.abs_diff_eq(other, 0.25) is True, i
        assert shape.abs_diff_eq(other, 0.2499) is False, i
        assert other.abs_diff_eq(shape, 0.25) is True, i
        moved[i] = nan
        assert shape.abs_diff_eq(rebuild(moved), inf) is False, i
    assert shape.abs_diff_eq(shape, nan) is False
    assert shape.abs_diff_eq(shape, -1) is False


def test_abs_diff_eq_ignores_derived_fields():
    c = Capsule((0, 0, 0), (0, 0, 2), 1)
    stale = Capsule(__pickle_state__=pickle.dumps({"p1": (0, 0, 0), "dir": (0, 0, 2), "radius": 1.0, "rdv": 9.0,
                                                   "z_aligned": False}))
    assert c.abs_diff_eq(stale, 0)
    b = Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1, 1))
    flag = Cuboid(__pickle_state__=pickle.dumps({"center": (0, 0, 0), "axes": IDENTITY_AXES,
                                                 "half_extents": (1, 1, 1), "axis_aligned": False}))
    assert b.abs_diff_eq(flag, 0) and flag.axis_aligned is False


def test_structural_operands_are_read_by_the_class_properties():
    # A Cylinder's rhs is read through p1, p2 and radius like a Capsule's; no type name is needed.
    class Thing:
        p1, p2, radius = (0, 0, 0), (0, 0, 2), 1

    assert Cylinder((0, 0, 0), (0, 0, 2), 1).abs_diff_eq(Thing(), 0)
    assert Capsule((0, 0, 0), (0, 0, 2), 1).abs_diff_eq(Thing(), 0)
    # Points read as sequences or by x, y, z, each number narrowed to f32.
    assert Sphere((0.1, 0, 0), 1).abs_diff_eq(SphereLike(Vec3(0.1, 0, 0), 1), 0)
    assert Sphere((0.1, 0, 0), 1).abs_diff_eq(SphereLike(types.SimpleNamespace(x=0.1, y=0, z=0), 1), 0)
    assert Sphere((0.1, 0, 0), 1).abs_diff_eq(SphereLike((f32(0.1), 0, 0), 1), 0)
    # A cuboid's half extents and axes are sequences only.
    with pytest.raises(TypeError) as info:
        Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1, 1)).abs_diff_eq(BoxLike((0, 0, 0), Vec3(1, 1, 1), 5), 0)
    assert notes(info.value) == ["while processing 'rhs'"]
    with pytest.raises(AttributeError, match="'radius'"):
        Sphere((0, 0, 0), 1).abs_diff_eq(types.SimpleNamespace(center=(0, 0, 0)), 0)


# ---- pickle states --------------------------------------------------------------------------

@pytest.mark.parametrize("cls, make", SAMPLES, ids=lambda x: getattr(x, "__name__", ""))
def test_pickle_round_trips(cls, make):
    obj = make()
    state = state_of(obj)
    for protocol in range(2, 6):
        back = pickle.loads(pickle.dumps(obj, protocol=protocol))
        assert type(back) is cls and state_of(back) == state
    for form in (bytearray(state), list(state), memoryview(state)):
        assert state_of(cls(__pickle_state__=form)) == state
    assert repr(cls(__pickle_state__=state)) == repr(obj)


@pytest.mark.parametrize("obj, size, plain", [
    (Sphere((1, 2, 3), 0.5), 66, {"center": (1.0, 2.0, 3.0), "radius": 0.5}),
    (Capsule((0, 0, 0), (0, 0, 2), 0.5), 131,
     {"p1": (0.0, 0.0, 0.0), "dir": (0.0, 0.0, 2.0), "radius": 0.5, "rdv": 0.25, "z_aligned": True}),
    (Cylinder((0, 0, 0), (1, 0, 0), 2), 131,
     {"p1": (0.0, 0.0, 0.0), "dir": (1.0, 0.0, 0.0), "radius": 2.0, "rdv": 1.0, "z_aligned": False}),
    (Cuboid((1, 2, 3), IDENTITY_AXES, (0.5, 0.5, 0.5)), 208,
     {"center": (1.0, 2.0, 3.0), "axes": ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)),
      "half_extents": (0.5, 0.5, 0.5), "axis_aligned": True}),
    (Line((1, 2, 3), (4, 5, 6)), 83, {"origin": (1.0, 2.0, 3.0), "dir": (4.0, 5.0, 6.0)}),
    (Ray((1, 2, 3), (4, 5, 6)), 83, {"origin": (1.0, 2.0, 3.0), "dir": (4.0, 5.0, 6.0)}),
    (LineSegment((1, 2, 3), (4, 5, 6)), 82, {"start": (1.0, 2.0, 3.0), "end": (4.0, 5.0, 6.0)}),
    (Plane((0, 0, 1), 0.5), 61, {"normal": (0.0, 0.0, 1.0), "d": 0.5}),
])
def test_state_layouts(obj, size, plain):
    state = state_of(obj)
    assert len(state) == size and state[:4] == b"\x80\x03}(" and state[-2:] == b"u."
    loaded = pickle.loads(state)
    assert loaded == plain and list(loaded) == list(plain)  # fields in record order
    # The state Python's own pickler makes of the plain value reads back the same record.
    for protocol in range(0, 6):
        assert state_of(type(obj)(__pickle_state__=pickle.dumps(plain, protocol=protocol))) == state


def test_the_state_replaces_the_arguments():
    state = state_of(Sphere((1, 2, 3), 0.5))
    assert Sphere((9, 9, 9), 9, __pickle_state__=state).center == Vec3(1, 2, 3)
    assert Sphere(__pickle_state__=state).radius == 0.5
    # Line and Ray read each other's state; a capsule's state builds a cylinder.
    assert Line(__pickle_state__=state_of(Ray((1, 2, 3), (4, 5, 6)))).dir == Vec3(4, 5, 6)
    assert Cylinder(__pickle_state__=state_of(Capsule((0, 0, 0), (0, 0, 2), 1))).p2 == Vec3(0, 0, 2)
    # Derived fields come back as stored.
    odd = Capsule(__pickle_state__=pickle.dumps(
        {"p1": (0, 0, 0), "dir": (0, 0, 2), "radius": 1, "rdv": 0.0, "z_aligned": True}))
    assert odd.closest_point_to((0, 0, 5)) == Vec3(0, 0, 0)  # rdv 0: every point maps to p1
    turned = Cuboid(__pickle_state__=pickle.dumps(
        {"center": (0, 0, 0), "axes": ((0, 1, 0), (-1, 0, 0), (0, 0, 1)), "half_extents": (1, 2, 3),
         "axis_aligned": True}))
    assert turned.axis_aligned is True and turned.aabb() is not turned and turned.aabb().axes == turned.axes


TURNED = ((0.6, 0.8, 0), (-0.8, 0.6, 0), (0, 0, 1))


@pytest.mark.parametrize("shape, fields, probe", [
    (Capsule((0, 0, 0), (2, 0, 0), 0.5), {"rdv": 0.0}, Sphere((1, 0, 0.55), 0.1)),  # resting on its middle
    (Cylinder((0, 0, 0), (2, 0, 0), 0.5), {"rdv": 0.0}, Sphere((1, 0, 0.55), 0.1)),
    (Cuboid((0, 0, 0), TURNED, (1, 0.1, 0.1)), {"axis_aligned": True}, Sphere((0.57, 0.76, 0), 0.01)),
], ids=["capsule rdv", "cylinder rdv", "cuboid axis_aligned"])
def test_derived_fields_decode_as_written(shape, fields, probe):
    """A state whose derived field disagrees with the others decodes with that field as it stands:
    the object is the shape by its fields, but its answers are not the shape's."""
    record = pickle.loads(state_of(shape))
    odd = type(shape)(__pickle_state__=pickle.dumps({**record, **fields}, 3))
    assert {key: pickle.loads(state_of(odd))[key] for key in fields} == fields
    assert odd.abs_diff_eq(shape, 0)
    assert shape.collides(probe) is probe.collides(shape) is True
    assert odd.collides(probe) is probe.collides(odd) is False


PRE = "pickle decode failed: "


@pytest.mark.parametrize("cls, state, text", [
    (Sphere, b"", "eval error at offset 0: EOF while parsing"),
    (Sphere, b"P", "eval error at offset 1: unsupported opcode 'P'"),
    (Sphere, state_of(Sphere((1, 2, 3), 1)) + b"\x00", "eval error at offset 66: trailing bytes found"),
    (Sphere, pickle.dumps({"center": (0, 0, 0)}), "decoding error: missing field `radius`"),
    (Sphere, pickle.dumps({"center": (0.0, 0.0), "radius": 1.0}),
     "decoding error: invalid length 2, expected a sequence of 3 f32 values"),
    (Sphere, pickle.dumps({0: (0, 0, 0), 1: 1.0}), "decoding error: invalid type: integer `0`, expected field identifier"),
    (Sphere, pickle.dumps(((0, 0, 0),)), "decoding error: invalid length 1, expected struct Sphere with 2 elements"),
    (Sphere, pickle.dumps(1.0), "decoding error: invalid type: floating point `1.0`, expected struct Sphere"),
    (Sphere, pickle.dumps(((0, 0, 0), 2 ** 70)), "decoding error: invalid value: integer too large"),
    (Capsule, pickle.dumps({"p1": (0, 0, 0), "dir": (0, 0, 1), "radius": 1, "z_aligned": True}),
     "decoding error: missing field `rdv`"),
    (Capsule, pickle.dumps([(0, 0, 0), (0, 0, 1), 1, 1, 1]), "decoding error: invalid type: integer `1`, expected a boolean"),
    (Capsule, pickle.dumps([(0, 0, 0), (0, 0, 1), 1, 1]),
     "decoding error: invalid length 4, expected struct Capsule with 5 elements"),
    (Cylinder, pickle.dumps(None), "decoding error: invalid type: unit value, expected struct Cylinder"),
    (Cuboid, pickle.dumps([(0, 0, 0), IDENTITY_AXES, (1, 1), True]),
     "decoding error: invalid length 2, expected an array of length 3"),
    (Cuboid, pickle.dumps([(0, 0, 0), ((1, 0, 0), (0, 1, 0)), (1, 1, 1), True]),
     "decoding error: invalid length 2, expected an array of length 3"),
    (Cuboid, pickle.dumps([(0, 0, 0), IDENTITY_AXES, (1, 1, 1), 1]),
     "decoding error: invalid type: integer `1`, expected a boolean"),
    (Plane, pickle.dumps(()), "decoding error: invalid length 0, expected struct Plane with 2 elements"),
    (Plane, pickle.dumps({"normal": (0, 0, 1), "d": True}), "decoding error: invalid type: boolean `true`, expected f32"),
    (Ray, pickle.dumps(5), "decoding error: invalid type: integer `5`, expected struct Ray"),
    (Ray, state_of(LineSegment((0, 0, 0), (1, 1, 1))), "decoding error: missing field `origin`"),
    (Line, pickle.dumps({"origin": (0, 0, 0), "dir": (1, 0, 0), b"dir": (1, 0, 0)}),
     "decoding error: duplicate field `dir`"),
    (LineSegment, pickle.dumps({"p1": (0, 0, 0), "p2": (1, 1, 1)}), "decoding error: missing field `start`"),
    (LineSegment, pickle.dumps({"start": "abc", "end": (1, 1, 1)}),
     "decoding error: invalid type: string \"abc\", expected a sequence of 3 f32 values"),
])
def test_decoded_state_errors(cls, state, text):
    with pytest.raises(ValueError) as info:
        cls(__pickle_state__=state)
    assert str(info.value) == PRE + text


def test_damaged_states_are_refused():
    rng = np.random.default_rng(12)
    for cls, make in SAMPLES:
        state = state_of(make())
        for n in range(len(state)):
            with pytest.raises(ValueError, match="^pickle decode failed: "):
                cls(__pickle_state__=state[:n])
        for _ in range(100):
            damaged = bytearray(state)
            damaged[rng.integers(len(state))] = int(rng.integers(256))
            try:
                obj = cls(__pickle_state__=bytes(damaged))
            except ValueError as e:
                assert str(e).startswith(PRE)
            else:
                assert type(obj) is cls
                assert state_of(cls(__pickle_state__=state_of(obj))) == state_of(obj)


# ---- dataclass look-alike and object model --------------------------------------------------

@pytest.mark.parametrize("obj, fields", [
    (Sphere((1, 2, 3), 0.5), {"center": Vec3(1, 2, 3), "radius": 0.5}),
    (Capsule((0, 0, 0), (0, 0, 1), 2), {"p1": Vec3(0, 0, 0), "p2": Vec3(0, 0, 1), "radius": 2.0}),
    (Cylinder((0, 0, 0), (0, 0, 1), 2), {"p1": Vec3(0, 0, 0), "p2": Vec3(0, 0, 1), "radius": 2.0}),
    (Cuboid((1, 2, 3), IDENTITY_AXES, (1, 2, 3)),
     {"center": Vec3(1, 2, 3), "half_extents": [1.0, 2.0, 3.0], "axes": [Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)]}),
    (Plane((0, 0, 1), 2), {"normal": Vec3(0, 0, 1), "d": 2.0}),
    (Line((0, 0, 0), (1, 0, 0)), {"origin": Vec3(0, 0, 0), "dir": Vec3(1, 0, 0)}),
    (Ray((0, 0, 0), (1, 0, 0)), {"origin": Vec3(0, 0, 0), "dir": Vec3(1, 0, 0)}),
    (LineSegment((0, 0, 0), (1, 0, 0)), {"p1": Vec3(0, 0, 0), "p2": Vec3(1, 0, 0)}),
])
def test_dataclass_fields(obj, fields):
    assert vars(obj) == fields and list(vars(obj)) == list(fields)
    assert list(type(obj).__dataclass_fields__) == list(fields)
    assert dataclasses.is_dataclass(obj)
    # The dataclass form of a shape reads back as the shape.
    assert obj.abs_diff_eq(types.SimpleNamespace(**vars(obj)), 0)


@pytest.mark.parametrize("cls, make", SAMPLES, ids=lambda x: getattr(x, "__name__", ""))
def test_instances_are_immutable(cls, make):
    obj = make()
    for name in vars(obj):
        with pytest.raises(AttributeError):
            setattr(obj, name, 1)
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})
    assert cls.__text_signature__.endswith(", *, __pickle_state__=None)") and cls.__module__ == "kelvanor"
