"""Collider queries and bounds: whether any member touches a shape or another collider, against
the shapes' own pair tests member by member, and the bounding sphere, its box and its refinement
against NumPy."""
import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from kelvanor import (Capsule, Collider, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment, Plane,
                      Pointcloud, Ray, Sphere)

F32 = np.float32
KINDS = ["sphere", "capsule", "cuboid", "cylinder", "polytope", "polygon", "segment", "line", "ray", "plane"]


def f32(v):
    return np.array(v, dtype=F32).astype(np.float64)


def t(v):
    return tuple(float(x) for x in v)


def random_shape(kind, rng):
    """A random shape of `kind` in a pose drawn from `rng`, about 0.2 to 1.2 across, inside the box
    [-3, 3]^3 (a plane through a point of that box)."""
    at = rng.uniform(-3, 3, 3)
    size = rng.uniform(0.2, 1.2)
    rot = Rotation.random(random_state=rng).as_matrix()
    if kind == "sphere":
        return Sphere(t(at), size)
    if kind in ("capsule", "cylinder"):
        return (Capsule if kind == "capsule" else Cylinder)(t(at - rot[2] * size), t(at + rot[2] * size),
                                                           size * rng.uniform(0.1, 0.6))
    if kind == "cuboid":
        return Cuboid(t(at), tuple(t(a) for a in rot), t(size * rng.uniform(0.2, 1, 3)))
    if kind == "polytope":
        h = size * rng.uniform(0.2, 1, 3)
        planes = [(t(n), float(n @ at + h[i])) for i in range(3) for s in (1, -1)
                  for n in [s * np.eye(3)[i]]]
        corners = [t(at + np.array([x, y, z]) * h) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
        return ConvexPolytope(planes, corners)
    if kind == "polygon":
        ring = [(size * np.cos(a), size * np.sin(a)) for a in np.sort(rng.uniform(0, 2 * np.pi, 5))]
        return ConvexPolygon(t(at), t(rot[0]), [list(p) for p in ring])
    if kind == "segment":
        return LineSegment(t(at), t(at + rot[0] * size * 3))
    if kind in ("line", "ray"):
        return (Line if kind == "line" else Ray)(t(at), t(rot[0]))
    return Plane(t(rot[0]), float(rot[0] @ at))


def random_scene(rng):
    """Two to eight members: mostly bounded kinds, a line, a ray or a plane now and then."""
    bounded = ["sphere", "capsule", "cuboid", "cylinder", "polytope", "polygon", "segment"]
    kinds = list(rng.choice(bounded, rng.integers(2, 9)))
    for rare in ("line", "ray", "plane"):
        if rng.random() < 0.1:
            kinds.append(rare)
    return [random_shape(k, rng) for k in kinds]


@pytest.mark.parametrize("query_kind", KINDS)
def test_collides_answers_as_any_member(query_kind):
    rng = np.random.default_rng(KINDS.index(query_kind))
    hits = misses = 0
    for _ in range(40):
        members = random_scene(rng)
        c = Collider.from_any(members)
        for _ in range(6):
            s = random_shape(query_kind, rng)
            forward = [m.collides(s) for m in members]
            backward = [s.collides(m) for m in members]
            assert forward == backward
            expected = any(forward)
            assert c.collides(s) is expected, (members, s)
            assert c.collides_other(s) is expected
            assert Collider.from_any(s).collides_other(c) is expected
            hits += expected
            misses += not expected
    assert hits > 10 and misses > 10


@pytest.mark.parametrize("boxed", ["fitted", "axis-aligned with axes of length 2"])
def test_polytope_query_over_many_member_spheres(boxed):
    """Member spheres meet a polytope query chunk by chunk: one touching sphere at every place
    in a long row of decoys (far ones, and ones inside the box but off the octahedron) decides."""
    s3 = 1 / np.sqrt(3)
    planes = [((x * s3, y * s3, z * s3), s3) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    corners = [tuple(float(v) for v in s * e) for e in np.eye(3) for s in (1, -1)]
    poly = ConvexPolytope(planes, corners)
    if boxed != "fitted":
        poly = ConvexPolytope.with_obb(planes, corners, Cuboid((0, 0, 0), [(2, 0, 0), (0, 2, 0), (0, 0, 2)],
                                                                (1, 1, 1)))
    decoys = [Sphere((0.8 + 0.001 * i, 0.8, -0.8), 0.05) if i % 2 else Sphere((0.01 * i, 5, 0), 0.5)
              for i in range(200)]
    assert not Collider.from_any(decoys).collides(poly)
    for at in (0, 1, 63, 64, 65, 127, 128, 199):
        for touching in (Sphere((0.6, 0, 0), 0.1), Sphere((0.75, 0.25, 0.25), 0.2)):
            members = decoys[:at] + [touching] + decoys[at:]
            assert touching.collides(poly)
            assert Collider.from_any(members).collides(poly), (boxed, at, touching)


def test_collides_other_answers_as_any_pair():
    rng = np.random.default_rng(99)
    seen = set()
    for _ in range(60):
        a, b = random_scene(rng), random_scene(rng)
        expected = any(x.collides(y) for x in a for y in b)
        ca, cb = Collider.from_any(a), Collider.from_any(b)
        assert ca.collides_other(cb) is expected
        assert cb.collides_other(ca) is expected
        assert ca.collides_other(b) is expected
        seen.add(expected)
    assert seen == {True, False}


def test_empty_colliders_and_point_cloud_queries():
    empty, full = Collider(), Collider.from_any([Sphere((0, 0, 0), 1), Plane((0, 0, 1), 0)])
    for kind in KINDS:
        assert empty.collides(random_shape(kind, np.random.default_rng(0))) is False
    assert empty.collides_other(full) is False and full.collides_other(empty) is False
    assert empty.collides_other(None) is False
    cloud = Pointcloud([(0, 0, 0), (1, 2, 3)])
    for c in (empty, full):
        with pytest.raises(ValueError, match="^Pointcloud cannot query a Collider<Pointcloud>; use individual shape "
                                             "queries instead$"):
            c.collides(cloud)
    with pytest.raises(TypeError) as info:
        full.collides(object())
    assert "while processing 'shape'" in str(info.value.__notes__)


def test_self_queries_share_the_borrow():
    c = Collider.from_any([Sphere((0, 0, 0), 1), Capsule((3, 0, 0), (4, 0, 0), 0.5)])
    assert c.collides_other(c) is True
    assert Collider().collides_other(Collider()) is False


class Probe:
    """A sphere whose center attribute runs `action` while it is being read."""

    def __init__(self, action):
        self.action, self.radius, self.seen = action, 1.0, None

    @property
    def center(self):
        try:
            self.action()
        except RuntimeError as e:
            self.seen = str(e)
        return (0.0, 0.0, 0.0)


def test_borrows_refuse_rather_than_wait():
    c = Collider.from_any([Sphere((5, 0, 0), 1)])
    refine_in_query = Probe(c.refine_bounding)
    c.collides(refine_in_query)
    assert refine_in_query.seen == "Already borrowed"
    query_in_add = Probe(c.broadphase)
    c.add(query_in_add)
    assert query_in_add.seen == "Already mutably borrowed"
    nested_query = Probe(lambda: c.collides(Sphere((0, 0, 0), 1)))
    c.collides(nested_query)
    assert nested_query.seen is None


def sphere_of(s):
    return f32(list(s.center)), float(s.radius)


def test_box_around_the_bounding_sphere():
    rng = np.random.default_rng(5)
    for _ in range(30):
        c = Collider.from_any([random_shape(k, rng) for k in rng.choice(["sphere", "capsule", "cuboid"], 4)])
        centre, radius = sphere_of(c.broadphase())
        lo, hi = (centre - radius).astype(F32), (centre + radius).astype(F32)
        for box in (c.aabb(), c.obb()):
            assert type(box) is Cuboid
            np.testing.assert_array_equal(f32(list(box.center)), ((lo + hi) * F32(0.5)).astype(np.float64))
            np.testing.assert_array_equal(f32(list(box.half_extents)), ((hi - lo) * F32(0.5)).astype(np.float64))
            np.testing.assert_array_equal(np.array([list(a) for a in box.axes]), np.eye(3))
            assert box.axis_aligned is True
    unbounded = Collider.from_any([Sphere((1, 2, 3), 1), Ray((0, 0, 0), (1, 0, 0))])
    assert unbounded.broadphase().radius == np.inf
    box = unbounded.aabb()
    assert np.isnan(list(box.center)).all() and list(box.half_extents) == [np.inf] * 3


@pytest.mark.parametrize("members, centre, radius", [
    ([], (0, 0, 0), 0),
    ([Sphere((1, 2, 3), 1)], (1, 2, 3), 1),
    ([Sphere((0, 0, 0), 1), Sphere((10, 0, 0), 1)], (5, 0, 0), 6),
    ([Sphere((0, 0, 0), 1), Sphere((4, 0, 0), 1), Sphere((0, 3, 0), 0.5)], (2.11, 0.97, 0), 3.43),
    ([Sphere((5, 5, 5), 1), Line((0, 0, 0), (0, 0, 1))], (0, 0, 0), np.inf),
])
def test_refine_bounding_cases(members, centre, radius):
    c = Collider.from_any(members)
    before = c.mask()
    assert c.refine_bounding() is None
    got_centre, got_radius = sphere_of(c.broadphase())
    np.testing.assert_allclose(got_centre, centre, atol=5e-3)
    assert got_radius == pytest.approx(radius, abs=5e-3)
    assert c.mask() == before


def test_refine_bounding_reaches_exactly_every_member():
    rng = np.random.default_rng(11)
    for _ in range(30):
        spheres = [random_shape("sphere", rng) for _ in range(rng.integers(1, 12))]
        c = Collider.from_any(spheres)
        c.refine_bounding()
        centre, radius = sphere_of(c.broadphase())
        reach = [np.linalg.norm(f32(list(s.center)) - centre) + s.radius for s in spheres]
        assert radius == pytest.approx(max(reach), rel=1e-5)
