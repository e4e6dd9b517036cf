"""collides of the eight primitive shape classes against each other: random pairs at mixed scales
and poses decided by an f64 NumPy reference, in both orders; structural arguments; the argument
errors; and the defined answers for degenerate, negative and NaN input."""
import dataclasses
import itertools
import math
import types

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from kelvanor import (Capsule, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment, Plane, Pointcloud,
                      Ray, Sphere, Vec3)

nan, inf = math.nan, math.inf
IDENTITY_AXES = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
KINDS = ["sphere", "capsule", "cuboid", "cylinder", "line", "ray", "segment", "plane"]
LINEAR = {"line", "ray", "segment"}


# ---- the reference: f64 geometry on the f32 values the shapes hold ---------------------------

def f32(v):
    return np.asarray(v, dtype=np.float32).astype(np.float64)


def unit(v):
    return v / np.linalg.norm(v)


@dataclasses.dataclass
class Ref:
    """One shape in f64: `kind`, its points and sizes, and the kelvanor object made from them."""
    kind: str
    obj: object
    size: float
    args: dict = None             # the constructor's arguments
    c: np.ndarray = None          # sphere, cuboid centre; path origin
    r: float = 0.0                # sphere, capsule, cylinder radius
    p1: np.ndarray = None         # capsule, cylinder axis start
    p2: np.ndarray = None
    axes: np.ndarray = None       # cuboid axes as rows
    h: np.ndarray = None          # cuboid half extents
    n: np.ndarray = None          # plane unit normal
    d: float = 0.0                # plane offset
    u: np.ndarray = None          # path direction
    s0: float = 0.0               # path parameter range
    s1: float = 0.0

    def bound(self):
        """A centre inside the body and the radius of a ball around it that holds the body."""
        if self.kind == "sphere":
            return self.c, self.r
        if self.kind in ("capsule", "cylinder"):
            return (self.p1 + self.p2) / 2, np.linalg.norm(self.p2 - self.p1) / 2 + self.r
        return self.c, np.linalg.norm(self.h)


def segment_points_dist(x, a, b):
    """Distances of the points x (n, 3) to the segment a..b."""
    ab = b - a
    l2 = ab @ ab
    t = np.zeros(len(x)) if l2 == 0 else np.clip((x - a) @ ab / l2, 0, 1)
    return np.linalg.norm(x - (a + t[:, None] * ab), axis=1)


def signed_dist(body, x):
    """Signed distance of the points x (n, 3) to a solid body (negative inside)."""
    x = np.atleast_2d(x)
    if body.kind == "sphere":
        return np.linalg.norm(x - body.c, axis=1) - body.r
    if body.kind == "capsule":
        return segment_points_dist(x, body.p1, body.p2) - body.r
    if body.kind == "cuboid":
        e = np.abs((x - body.c) @ body.axes.T) - body.h
        return np.linalg.norm(np.maximum(e, 0), axis=1) + np.minimum(e.max(axis=1), 0)
    if body.kind == "cylinder":
        axis = body.p2 - body.p1
        length = np.linalg.norm(axis)
        w = x - body.p1
        a = w @ (axis / length)
        rho = np.linalg.norm(w - a[:, None] * (axis / length), axis=1)
        er, ea = rho - body.r, np.maximum(-a, a - length)
        return np.hypot(np.maximum(er, 0), np.maximum(ea, 0)) + np.minimum(np.maximum(er, ea), 0)
    raise AssertionError(body.kind)


def path_min(path, f, body):
    """The minimum of the convex f(s) over the path's range: a bracket that holds the minimiser,
    a dense scan, then ternary search."""
    o, u = path.c, path.u
    c, rb = body.bound()
    uu = u @ u
    sc = (c - o) @ u / uu
    w = (np.linalg.norm(o + sc * u - c) + rb) / math.sqrt(uu) + 1e-9
    lo, hi = max(path.s0, sc - w), min(path.s1, sc + w)
    if lo > hi:
        lo = hi = path.s0 if sc - w < path.s0 else path.s1
    return convex_min(f, lo, hi)


def convex_min(f, lo, hi):
    s = np.linspace(lo, hi, 257)
    i = int(np.argmin(f(s)))
    lo, hi = s[max(i - 1, 0)], s[min(i + 1, len(s) - 1)]
    for _ in range(60):
        m1, m2 = lo + (hi - lo) / 3, hi - (hi - lo) / 3
        v = f(np.array([m1, m2]))
        lo, hi = (lo, m2) if v[0] < v[1] else (m1, hi)
    return float(f(np.array([(lo + hi) / 2]))[0])


def axis_min(shape, body):
    """The smallest signed distance to `body` over the axis of a capsule or cylinder."""
    return convex_min(lambda t: signed_dist(body, shape.p1 + t[:, None] * (shape.p2 - shape.p1)), 0.0, 1.0)


def support_low(body, n):
    """The smallest dot(n, x) over a body (unit n)."""
    if body.kind == "sphere":
        return n @ body.c - body.r
    if body.kind == "capsule":
        return min(n @ body.p1, n @ body.p2) - body.r
    if body.kind == "cuboid":
        return n @ body.c - np.abs(body.axes @ n) @ body.h
    if body.kind == "cylinder":
        a = unit(body.p2 - body.p1)
        return min(n @ body.p1, n @ body.p2) - body.r * math.sqrt(max(1 - (n @ a) ** 2, 0))
    raise AssertionError(body.kind)


def box_sat(a, b):
    """The largest gap over the fifteen separating axes of two boxes: positive, it is a lower bound
    of their distance; negative, minus their penetration depth."""
    axes = list(a.axes) + list(b.axes)
    axes += [np.cross(x, y) for x in a.axes for y in b.axes]
    best = -inf
    for ax in axes:
        norm = np.linalg.norm(ax)
        if norm < 1e-9:
            continue
        ax = ax / norm
        ra, rb = np.abs(a.axes @ ax) @ a.h, np.abs(b.axes @ ax) @ b.h
        best = max(best, abs((b.c - a.c) @ ax) - ra - rb)
    return best


def cylinder_surface(cyl, n_t=60, n_theta=180, n_r=30):
    """Points on the side and both caps of a cylinder, and the largest distance of a surface point
    from its nearest sample."""
    axis = cyl.p2 - cyl.p1
    length = np.linalg.norm(axis)
    a = axis / length
    e1 = unit(np.cross(a, [1.0, 0, 0] if abs(a[0]) < 0.9 else [0, 1.0, 0]))
    e2 = np.cross(a, e1)
    theta = np.linspace(0, 2 * np.pi, n_theta, endpoint=False)
    ring = np.cos(theta)[:, None] * e1 + np.sin(theta)[:, None] * e2
    t = np.linspace(0, 1, n_t)
    side = cyl.p1 + (t[:, None, None] * axis + cyl.r * ring[None]).reshape(-1, 3)
    rho = np.linspace(0, cyl.r, n_r)
    disc = (rho[:, None, None] * ring[None]).reshape(-1, 3)
    pts = np.concatenate([side, cyl.p1 + disc, cyl.p2 + disc])
    arc = cyl.r * 2 * np.pi / n_theta
    spacing = max(math.hypot(length / (n_t - 1), arc), cyl.r / (n_r - 1) + arc) / 2
    return pts, spacing


def cuboid_surface(box, n=60):
    g = np.linspace(-1, 1, n)
    u, v = [m.ravel() for m in np.meshgrid(g, g)]
    faces = []
    for k in range(3):
        i, j = [m for m in range(3) if m != k]
        for sign in (-1, 1):
            local = np.zeros((len(u), 3))
            local[:, k], local[:, i], local[:, j] = sign, u, v
            faces.append(box.c + (local * box.h) @ box.axes)
    h = box.h
    spacing = math.hypot(*(2 * np.sort(h)[1:] / (n - 1))) / 2
    return np.concatenate(faces), spacing


def sampled_separation(a, b):
    """(lower, upper) bounds of the separation of a cylinder and a box or cylinder from surface
    samples of both: lower > 0 means apart (neither surface comes near the other body, so neither
    body holds the other); upper < 0 means a point of one lies inside the other."""
    surface = {"cylinder": cylinder_surface, "cuboid": cuboid_surface}
    pa, ha = surface[a.kind](a)
    pb, hb = surface[b.kind](b)
    da, db = signed_dist(b, pa).min(), signed_dist(a, pb).min()
    return min(da - ha, db - hb), min(da, db)


ORDER = ["plane", "line", "ray", "segment", "sphere", "capsule", "cuboid", "cylinder"]


def separation(a, b):
    """(lower, upper) bounds of how far apart two shapes are: lower > 0 means apart, upper < 0
    means they overlap. Exact but for a cylinder against a box or a cylinder (sampled)."""
    if a.kind in LINEAR and b.kind in LINEAR:
        return inf, inf  # linear shapes never touch one another
    a, b = sorted([a, b], key=lambda s: ORDER.index(s.kind))
    if a.kind == "plane" and b.kind == "plane":
        if np.array_equal(a.n, -b.n):  # disjoint only with opposite normals and a gap
            return -(a.d + b.d), -(a.d + b.d)
        return -inf, -inf
    if a.kind == "plane" and b.kind in LINEAR:
        k = a.n @ b.u
        heights = [a.n @ (b.c + s * b.u) - a.d for s in (b.s0, b.s1) if math.isfinite(s)]
        if (k < 0 and b.s1 == inf) or (k > 0 and b.s0 == -inf):
            heights.append(-inf)
        return min(heights), min(heights)
    if a.kind == "plane":
        low = support_low(b, a.n) - a.d
        return low, low
    if a.kind in LINEAR:
        v = path_min(a, lambda s: signed_dist(b, a.c + s[:, None] * a.u), b)
        return v, v
    if a.kind == "sphere":
        v = signed_dist(b, a.c)[0] - a.r
        return v, v
    if a.kind == "capsule":
        v = axis_min(a, b) - a.r
        return v, v
    if a.kind == b.kind == "cuboid":
        v = box_sat(a, b)
        return v, v
    return sampled_separation(a, b)


# ---- random shapes ---------------------------------------------------------------------------

def make(kind, rng, scale, near=None):
    """A random shape of `kind` about `scale` in size, placed near the point `near` (or about the
    origin), in a random pose; upright and axis-aligned poses now and then. Axes and directions
    stay longer than 1e-3, well clear of the length below which they count as points."""
    size = scale * 10 ** rng.uniform(0, 0.7)
    at = rng.uniform(-5, 5, 3) * scale if near is None else near + rng.normal(0, 1, 3) * size
    rot = Rotation.random(random_state=rng).as_matrix()
    upright = rng.random() < 0.25
    if kind == "sphere":
        c, r = f32(at), float(f32(size))
        return shape(kind, size, dict(center=c, radius=r), c=c, r=r)
    if kind in ("capsule", "cylinder"):
        half = (np.array([0, 0, 1.0]) if upright else rot[2]) * size * rng.uniform(0.5, 1.5)
        p1, p2, r = f32(at - half), f32(at + half), float(f32(size * rng.uniform(0.1, 1)))
        return shape(kind, size, dict(p1=p1, p2=p2, radius=r), r=r, p1=p1, p2=p2)
    if kind == "cuboid":
        axes = np.eye(3) if upright else f32(rot)
        c, h = f32(at), f32(size * rng.uniform(0.1, 1, 3))
        return shape(kind, size, dict(center=c, axes=axes, half_extents=h), c=c, axes=axes, h=h)
    if kind == "plane":
        n = f32(rot[0])
        d = float(f32(n @ at))
        return shape(kind, size, dict(normal=n, d=d), n=n, d=d)
    o, u = f32(at), f32(rot[0] * (size if kind == "segment" else 1.0) * rng.uniform(1, 3))
    if kind == "segment":
        end = f32(o + u)
        return shape(kind, size, dict(p1=o, p2=end), c=o, u=end - o, s0=0.0, s1=1.0)
    return shape(kind, size, dict(origin=o, dir=u), c=o, u=u, s0=-inf if kind == "line" else 0.0, s1=inf)


CLASSES = {"sphere": Sphere, "capsule": Capsule, "cuboid": Cuboid, "cylinder": Cylinder, "plane": Plane,
           "line": Line, "ray": Ray, "segment": LineSegment}


def plain(v):
    """Arrays as tuples (nested for the axes), numbers as floats."""
    if isinstance(v, np.ndarray):
        return tuple(map(tuple, v)) if v.ndim == 2 else tuple(float(x) for x in v)
    return float(v)


def shape(kind, size, args, **geometry):
    """The Ref of a shape built from `args`, the constructor's arguments by name."""
    args = {k: plain(v) for k, v in args.items()}
    return Ref(kind, CLASSES[kind](**args), size, args=args, **geometry)


def anchor(shape):
    """A point of the shape, for placing the other one near it."""
    if shape.kind in ("capsule", "cylinder"):
        return (shape.p1 + shape.p2) / 2
    if shape.kind == "plane":
        return shape.n * shape.d
    return shape.c


def near_parallel(a, b):
    """Pairs whose answer turns on an angle the test cannot keep away from its threshold: a path
    almost parallel to a plane, or two box edges almost parallel."""
    pair = {a.kind, b.kind}
    if "plane" in pair and pair & LINEAR:
        path, plane = (a, b) if a.kind in LINEAR else (b, a)
        return abs(plane.n @ unit(path.u)) < 1e-3
    if a.kind == b.kind == "cuboid":
        return any(1e-9 < np.linalg.norm(np.cross(x, y)) < 1e-2 for x in a.axes for y in b.axes)
    return False


def random_pairs(ka, kb, count, seed):
    rng = np.random.default_rng(seed)
    for _ in range(count):
        scale = 10 ** rng.uniform(-3, 3)
        a = make(ka, rng, scale)
        b = make(kb, rng, scale, near=anchor(a))
        if kb == "plane" and ka == "plane" and rng.random() < 0.5:
            d = float(f32(-a.d + rng.normal(0, 1) * b.size))
            b = shape("plane", b.size, dict(normal=-a.n, d=d), n=-a.n, d=d)
        yield a, b


PAIRS = list(itertools.combinations_with_replacement(KINDS, 2))


@pytest.mark.parametrize("ka, kb", PAIRS, ids=[f"{a}-{b}" for a, b in PAIRS])
def test_random_pairs_against_the_reference(ka, kb):
    """Each pair, asked both ways round, agrees with the f64 answer wherever that answer is farther
    than a margin from the boundary."""
    count = 60 if "cylinder" in (ka, kb) and {ka, kb} <= {"cylinder", "cuboid"} else 300
    decided = {True: 0, False: 0}
    for i, (a, b) in enumerate(random_pairs(ka, kb, count, seed=PAIRS.index((ka, kb)))):
        lower, upper = separation(a, b)
        margin = 2e-3 * max(a.size, b.size)
        if lower > margin:
            want = False
        elif upper < -margin:
            want = True
        else:
            continue
        if near_parallel(a, b):
            continue
        decided[want] += 1
        assert a.obj.collides(b.obj) is want, (i, a.obj, b.obj, lower, upper)
        assert b.obj.collides(a.obj) is want, (i, b.obj, a.obj, lower, upper)
    if {ka, kb} != {"line", "plane"}:  # a line crosses every plane it is not parallel to
        assert decided[False] >= count // 10
    if not (ka in LINEAR and kb in LINEAR):
        assert decided[True] >= count // 10
    assert decided[True] + decided[False] >= count // 2


def test_linear_shapes_never_touch_one_another():
    crossing = [Line((0, 0, 0), (1, 0, 0)), Ray((0, -1, 0), (0, 1, 0)), LineSegment((0, 0, -1), (0, 0, 1)),
                Line((0, 0, 0), (1, 0, 0)), LineSegment((0, 0, 0), (0, 0, 0))]
    for a, b in itertools.product(crossing, repeat=2):
        assert a.collides(b) is False


RECEIVERS = [
    Sphere((0, 0, 0), 1), Capsule((0, 0, 0), (0, 0, 1), 1), Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1, 1)),
    Cylinder((0, 0, 0), (0, 0, 1), 1), Plane((0, 0, 1), 0), Line((0, 0, 0), (1, 0, 0)),
    Ray((0, 0, 0), (1, 0, 0)), LineSegment((0, 0, 0), (1, 0, 0)),
    ConvexPolytope([((0, 0, 1), 1.0), ((0, 0, -1), 1.0)], [(0, 0, 1), (0, 0, -1), (1, 0, 0)]),
    ConvexPolygon((0, 0, 0), (0, 0, 1), [(0, 0), (1, 0), (0, 1)]),
]


# ---- point clouds ------------------------------------------------------------------------------

def test_sphere_against_point_clouds():
    """Through the search tree when the cloud's radius range covers the reach, else over every
    point; a moved cloud takes the sphere into its own frame."""
    rng = np.random.default_rng(3)
    points = rng.uniform(-1, 1, (400, 3))
    decided = {True: 0, False: 0}
    for r_range in ((0.0, inf), (0.0, 1e-3)):
        for move in ((0, 0, 0), (5, -2, 1)):
            cloud = Pointcloud(points.tolist(), r_range, 0.01).translated(move)
            placed = f32(points) + move
            for _ in range(150):
                c, r = f32(rng.uniform(-1.5, 1.5, 3) + move), float(f32(rng.uniform(0.01, 0.3)))
                gap = np.linalg.norm(placed - c, axis=1).min() - r - 0.01
                if abs(gap) < 1e-4:
                    continue
                want = bool(gap < 0)
                decided[want] += 1
                assert Sphere(tuple(c), r).collides(cloud) is want
    assert min(decided.values()) > 100


# ---- structural arguments ---------------------------------------------------------------------

def structural_forms(shape):
    """The shape as a dataclass of tuples and as a plain object with Vec3 and float attributes,
    each of a type named like the class."""
    name = type(shape.obj).__name__
    fields = list(type(shape.obj).__dataclass_fields__)
    values = shape.args
    dc = dataclasses.make_dataclass(name, fields)(**{f: values[f] for f in fields})
    obj = type(name, (), {})()
    for f in fields:
        v = values[f]
        setattr(obj, f, [Vec3(*x) for x in v] if f == "axes" else Vec3(*v) if isinstance(v, tuple) else v)
    return [dc, obj]


@pytest.mark.parametrize("kind", KINDS)
def test_structural_arguments_answer_as_exact_instances(kind):
    rng = np.random.default_rng(7)
    seen = set()
    for _ in range(40):
        b = make(kind, rng, 1.0)
        for receiver_kind in KINDS:
            a = make(receiver_kind, rng, 1.0, near=anchor(b))
            want = a.obj.collides(b.obj)
            seen.add(want)
            for form in structural_forms(b):
                assert a.obj.collides(form) is want, (a.obj, form)
    assert seen == {True, False}


def test_unnamed_structural_objects_take_the_first_kind_that_reads_them():
    ends = types.SimpleNamespace(p1=(0, 0, 3), p2=(0, 0, 4), radius=1.5)  # a Capsule, round top at 5.5
    assert Sphere((0, 0, 5.2), 0.1).collides(ends) is True
    bare = types.SimpleNamespace(p1=(0, 0, 3), p2=(0, 0, 4))  # a LineSegment
    assert Sphere((0, 0, 5.2), 1.1).collides(bare) is False
    assert Sphere((0, 0, 5.2), 1.3).collides(bare) is True
    path = types.SimpleNamespace(origin=(0, 0, 5), dir=(0, 0, 1))  # a Line, not a Ray
    assert Sphere((0, 0, 0), 0.5).collides(path) is True
    assert Sphere((0, 0, 0), 0.5).collides(Ray((0, 0, 5), (0, 0, 1))) is False


# ---- argument errors ------------------------------------------------------------------------



@pytest.mark.parametrize("receiver", RECEIVERS, ids=lambda r: type(r).__name__)
def test_argument_errors(receiver):
    for bad in (3, None, "sphere", (0, 0, 0), types.SimpleNamespace(x=1)):
        with pytest.raises(TypeError) as e:
            receiver.collides(bad)
        assert str(e.value) == "expected a Shape (Sphere, Cuboid, Cylinder, etc.)"
        assert e.value.__notes__ == ["while processing 'other'"]
    # A type named like a class is read by that class's reader alone, and its error is final.
    for name in ("Sphere", "Pointcloud", "ConvexPolytope", "ConvexPolygon"):
        with pytest.raises(AttributeError) as e:
            receiver.collides(type(name, (), {"center": (0, 0, 0)})())
        assert e.value.__notes__ == ["while processing 'other'"]
    with pytest.raises(TypeError):
        receiver.collides()
    with pytest.raises(TypeError):
        receiver.collides(receiver, receiver)
    assert receiver.collides(other=Sphere((0, 0, 0), 1)) is True


# ---- degenerate, negative and NaN input -------------------------------------------------------

BOX = Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1, 1))
UP = Plane((0, 0, 1), 0)
SHORT_CYLINDER = Cylinder((0, 0, 0), (3e-4, 0, 0), 0.01)  # squared length 9e-8, at most 2^-23
TURNED_NAN_BOX = Cuboid((nan, 0, 0), ((0.6, 0.8, 0), (-0.8, 0.6, 0), (0, 0, 1)), (1, 1, 1))

CASES = [
    # touching counts, a hair apart does not
    ("spheres exactly touching", Sphere((0, 0, 0), 1), Sphere((2, 0, 0), 1), True),
    ("spheres a step apart", Sphere((0, 0, 0), 1), Sphere((2.0000005, 0, 0), 1), False),
    ("sphere on a box face", Sphere((0, 0, 2), 1), BOX, True),
    ("sphere off a box face", Sphere((0, 0, 2.0001), 1), BOX, False),
    # negative radii enter through their squares
    ("negative radii sum squared", Sphere((0, 0, 0), -1), Sphere((1.5, 0, 0), -1), True),
    ("negative radius against a box", Sphere((0, 0, 2.5), -1.5), BOX, True),
    ("negative radius against a plane", Sphere((0, 0, 0.5), -1), UP, False),
    # the plane's normal is used as stored
    ("long normal, sphere below", Sphere((0, 0, 1), 1), Plane((0, 0, 2), 0), False),
    ("long normal, capsule below", Capsule((0, 0, 1), (0, 0, 3), 1), Plane((0, 0, 2), 0), False),
    ("long normal, cylinder below", Cylinder((0, 0, 1), (1, 0, 1), 1), Plane((0, 0, 2), 0), False),
    ("plane and its complement with a gap", UP, Plane((0, 0, -1), -1), False),
    ("plane and its complement touching", UP, Plane((0, 0, -1), 0), True),
    ("plane and itself", Plane((0, 0, 1), -5), Plane((0, 0, 1), -5), True),
    # short axes
    ("capsule with equal ends is a ball", Capsule((0, 0, 0), (0, 0, 0), 1), Sphere((0, 1.5, 0), 0.5), True),
    # an axis of squared length at most 2^-23 is the ball about p1 for a sphere, a capsule or a
    # path (the sphere overlaps the whole capsule by 1e-4)...
    ("capsule 3e-4 long is a ball for a sphere", Capsule((0, 0, 0), (3e-4, 0, 0), 0.01),
     Sphere((0.0112, 0, 0), 0.001), False),
    ("capsule 4e-4 long is not", Capsule((0, 0, 0), (4e-4, 0, 0), 0.01), Sphere((0.0112, 0, 0), 0.001), True),
    ("capsule 3e-4 long is a ball for a segment", Capsule((0, 0, 0), (3e-4, 0, 0), 0.01),
     LineSegment((0.0102, -1, 0), (0.0102, 1, 0)), False),
    # ... while a cylinder, a box or a plane meets the whole of it
    ("capsule 3e-4 long keeps its length for a cylinder", Capsule((0, 0, 0), (3e-4, 0, 0), 0.01),
     Cylinder((0.0112, -1, 0), (0.0112, 1, 0), 0.001), True),
    ("capsule 3e-4 long keeps its length for a box", Capsule((0, 0, 0), (3e-4, 0, 0), 0.01),
     Cuboid((0.0112, 0, 0), IDENTITY_AXES, (0.001, 0.001, 0.001)), True),
    ("capsule 3e-4 long keeps its length for a plane", Capsule((0, 0, 0), (3e-4, 0, 0), 0.01),
     Plane((-1, 0, 0), -0.0102), True),
    # a cylinder that short is the ball about p1 for a sphere, the ball about its lower end for a
    # plane (both miss the cylinder itself, the plane the ball about p1 too), and itself for a
    # cylinder or a box, which also touches it by a corner in the ball about p1
    ("cylinder 3e-4 long is a ball for a sphere", SHORT_CYLINDER, Sphere((0.005, 0, 0), 1e-4), True),
    ("cylinder 3e-4 long reaches a plane from its lower end", SHORT_CYLINDER, Plane((-1, 0, 0), -0.0102), True),
    ("cylinder 3e-4 long is itself for a cylinder", SHORT_CYLINDER, Cylinder((0.005, -1, 0), (0.005, 1, 0), 1e-4),
     False),
    ("cylinder 3e-4 long is itself for a box", SHORT_CYLINDER, Cuboid((0.005, 0, 0), IDENTITY_AXES, (1e-4, 0.5, 0.5)),
     False),
    ("cylinder 3e-4 long touches a box by a corner in the ball", SHORT_CYLINDER,
     Cuboid((0.005, 0, 0), IDENTITY_AXES, (1e-4, 1e-4, 1e-4)), True),
    ("flat cylinder is a ball for a sphere", Cylinder((0, 0, 0), (0, 0, 0), 1), Sphere((0, 0, 1.4), 0.5), True),
    ("flat cylinder is reached by its radius", Cylinder((0, 0, 0.9), (0, 0, 0.9), 1), UP, True),
    ("cylinder rim", Cylinder((0, 0, 0), (0, 0, 2), 1), Sphere((1.3, 0, 2.3), 0.5), True),
    ("cylinder rim missed", Cylinder((0, 0, 0), (0, 0, 2), 1), Sphere((1.4, 0, 2.4), 0.5), False),
    ("coaxial cylinders sharing a cap", Cylinder((0, 0, 0), (0, 0, 1), 1), Cylinder((0, 0, 1), (0, 0, 2), 1), True),
    ("parallel cylinders apart", Cylinder((0, 0, 0), (0, 0, 1), 1), Cylinder((2.5, 0, 0), (2.5, 0, 1), 1), False),
    ("upright capsule over a box corner", Capsule((0, 0, 0), (0, 0, 1), 0.5),
     Cuboid((0.9, 0, 1.7), IDENTITY_AXES, (0.5, 0.5, 0.5)), True),
    ("upright capsule a bit higher", Capsule((0, 0, 0), (0, 0, 1), 0.5),
     Cuboid((0.9, 0, 1.9), IDENTITY_AXES, (0.5, 0.5, 0.5)), False),
    # paths
    ("ray measures to its origin", Sphere((-5, 0.5, 0), 1), Ray((0, 0, 0), (1, 0, 0)), False),
    ("line does not", Sphere((-5, 0.5, 0), 1), Line((0, 0, 0), (1, 0, 0)), True),
    ("line of zero direction is its origin", Sphere((0, 0, 0), 1), Line((0, 0, 0.5), (0, 0, 0)), True),
    ("segment reaching a plane", LineSegment((0, 0, 2), (0, 0, 0)), UP, True),
    ("segment stopping short", LineSegment((0, 0, 2), (0, 0, 1)), UP, False),
    ("ray from outside heading away", Ray((0, 0, 1), (0, 0, 1)), UP, False),
    ("line nearly parallel, outside", Line((0, 0, 1), (1, 0, 1e-8)), UP, False),
    ("line tilted enough", Line((0, 0, 1), (1, 0, 1e-6)), UP, True),
    ("ray starting inside a box", Ray((0.5, 0.5, 0.5), (0, 1, 0)), BOX, True),
    ("segment ending on a face", LineSegment((0, 0, 3), (0, 0, 1)), BOX, True),
    ("capsule touching a line", Capsule((0, 0, 0), (0, 0, 1), 1), Line((1, -5, 0.5), (0, 1, 0)), True),
    # NaN
    ("NaN box centre: no excess, sphere touches", Sphere((0, 0, 50), 1), TURNED_NAN_BOX, True),
    ("NaN box centre, axis-aligned: no excess either", Sphere((0, 0, 50), 1),
     Cuboid((nan, 0, 0), IDENTITY_AXES, (1, 1, 1)), True),
    ("NaN box centre against a plane", Cuboid((nan, 0, 0), IDENTITY_AXES, (1, 1, 1)), UP, False),
    ("NaN segment is inside every box slab", LineSegment((nan, 0, 0), (nan, 0, 0)), BOX, True),
    ("NaN sphere radius", Sphere((0, 0, 0), nan), Sphere((0, 0, 0), 1), False),
    ("NaN capsule radius against a box", Capsule((0, 0, 0), (0, 0, 1), nan), BOX, False),
    ("NaN capsule radius against a line", Capsule((0, 0, 0), (0, 0, 1), nan), Line((0, 0, 0), (1, 0, 0)), False),
    ("NaN cylinder radius", Cylinder((0, 0, 0), (0, 0, 1), nan), Sphere((0, 0, 0), 1), False),
    ("NaN half extents against a plane", Cuboid((0, 0, 0), IDENTITY_AXES, (nan, nan, nan)), UP, False),
    ("NaN normal, offsets without a gap", Plane((nan, 0, 0), 1), Plane((0, 0, 1), 0), True),
    ("NaN normal, offsets with a gap", Plane((nan, 0, 0), -1), Plane((0, 0, 1), 0), False),
    ("capsule with one NaN end height", Capsule((0, 0, 0.2), (nan, 0, 5), 0.3), UP, True),
    ("NaN line direction against a sphere", Line((0, 0, 0), (nan, 0, 0)), Sphere((0, 0, 0), 1), False),
]


@pytest.mark.parametrize("a, b, want", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_defined_answers(a, b, want):
    assert a.collides(b) is want
    assert b.collides(a) is want
