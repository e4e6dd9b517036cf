"""Collider queries and bounds: whether any member touches a shape or another collider, against
the shapes' own pair tests member by member (point clouds among the members, also against a
float64 brute force over their posed points), every path at every scale from 2^-10 to 2^10
against float64 geometry, the bounding sphere, its box and its refinement against NumPy, and the
bounds through sequences of adds, merges, transforms, pickles and sweeps."""
import pickle

import numpy as np
import pytest
from scipy.spatial import cKDTree
from scipy.spatial.transform import Rotation

from kelvanor import (Affine3, Capsule, Collider, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment,
                      Mat3, Plane, Pointcloud, Quat, Ray, Sphere, SphereCollection, Vec3)
from test_pointcloud_collides import box_distance, cylinder_distance, random_pose, segment_distance
from test_pointcloud_collides import random_shape as shape_with_distance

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


def random_cloud(rng):
    """A point cloud of 1 to 80 points in a cube of side 2, with a point radius of 0, 0.1, 0.3 or 0.5,
    about a point of [-2, 2]^3 or, half the time, posed there by a random rigid motion; with its
    points in the world (float64) and its point radius."""
    points = f32(rng.uniform(-1, 1, (int(rng.integers(1, 81)), 3)))
    radius = float(f32(rng.choice([0.0, 0.1, 0.3, 0.5])))
    if rng.random() < 0.5:
        world = f32(points + rng.uniform(-2, 2, 3))
        return Pointcloud(world.tolist(), point_radius=radius), world, radius
    affine, move = random_pose(rng)
    return Pointcloud(points.tolist(), point_radius=radius).transformed(affine), move(points), radius


def random_scene(rng):
    """Two to eight members: mostly bounded kinds, a line, a ray, a plane or a point cloud now and
    then."""
    bounded = ["sphere", "capsule", "cuboid", "cylinder", "polytope", "polygon", "segment"]
    kinds = list(rng.choice(bounded, rng.integers(2, 9)))
    for rare in ("line", "ray", "plane"):
        if rng.random() < 0.1:
            kinds.append(rare)
    members = [random_shape(k, rng) for k in kinds]
    if rng.random() < 0.3:
        members.append(random_cloud(rng)[0])
    return members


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


@pytest.mark.parametrize("query_kind", KINDS)
def test_point_cloud_members_answer_as_their_points(query_kind):
    rng = np.random.default_rng(40 + KINDS.index(query_kind))
    answers = {True: 0, False: 0}
    for _ in range(200):
        clouds = [random_cloud(rng) for _ in range(rng.integers(1, 3))]
        members = [cloud for cloud, _, _ in clouds] + random_scene(rng)[:rng.integers(0, 3)]
        query, distance = shape_with_distance(query_kind, rng)
        gaps = [float(distance(world).min()) - radius for _, world, radius in clouds]
        if min(abs(g) for g in gaps) < 1e-3:
            continue
        for (cloud, _, _), gap in zip(clouds, gaps):
            assert cloud.collides(query) is (gap <= 0) and query.collides(cloud) is (gap <= 0), (query, gap)
        expected = any(m.collides(query) for m in members)
        c = Collider.from_any(members)
        assert c.collides(query) is expected, (members, query)
        assert c.collides_other(query) is expected
        assert Collider.from_any(query).collides_other(c) is expected
        answers[expected] += 1
    assert min(answers.values()) > 20, answers


def test_collides_other_with_point_clouds_on_either_side():
    rng = np.random.default_rng(118)
    answers = {True: 0, False: 0}
    for _ in range(120):
        sides = []
        for least in (1, 0):
            clouds = [random_cloud(rng) for _ in range(rng.integers(least, 3))]
            shapes = [shape_with_distance(k, rng) for k in rng.choice(KINDS, rng.integers(1 - len(clouds) > 0, 3))]
            sides.append((clouds, shapes))
        gaps = []  # every pair with a cloud, by the float64 brute force
        for (clouds, shapes), (other_clouds, other_shapes) in (sides, sides[::-1]):
            for cloud, world, radius in clouds:
                gaps += [(cloud, shape, float(distance(world).min()) - radius) for shape, distance in other_shapes]
        for cloud, world, radius in sides[0][0]:
            for other, other_world, other_radius in sides[1][0]:
                gaps.append((cloud, other, float(cKDTree(world).query(other_world)[0].min()) - radius - other_radius))
        if gaps and min(abs(g) for _, _, g in gaps) < 1e-3:
            continue
        for x, y, gap in gaps:
            assert x.collides(y) is (gap <= 0) and y.collides(x) is (gap <= 0), (x, y, gap)
        a, b = ([c for c, _, _ in clouds] + [s for s, _ in shapes] for clouds, shapes in sides)
        expected = any(x.collides(y) for x in a for y in b)
        ca, cb = Collider.from_any(a), Collider.from_any(b)
        assert ca.collides_other(cb) is expected, (a, b)
        assert cb.collides_other(ca) is expected, (b, a)
        assert ca.collides_other(b) is expected
        answers[expected] += 1
    assert min(answers.values()) > 15, answers


NAN = float("nan")
IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1))


@pytest.mark.parametrize("nan_member, member, query, want", [
    (Cuboid((NAN, .5, .5), IDENTITY, (.5, .5, .5)), Cuboid((2.8, .5, .5), IDENTITY, (.5, .5, .5)),
     Sphere((1.5, .5, .5), .6), True),
    (Capsule((NAN, 0, 0), (1, 0, 0), .5), Capsule((0, 3, 0), (2, 3, 0), .5),
     Cuboid((1, 1.2, 0), IDENTITY, (.5, .5, .5)), True),
    (Cuboid((NAN, 0, 0), IDENTITY, (.5, .5, .5)), Cuboid((0, 3, 0), IDENTITY, (.5, .5, .5)),
     Capsule((-1, 1.8, 0), (1, 1.8, 0), .5), True),
    (Capsule((0, 0, 0), (1, 0, 0), NAN), Capsule((0, 3, 0), (2, 3, 0), .5),
     Cuboid((1, 1.2, 0), IDENTITY, (.5, .5, .5)), False),
    (Cylinder((0, 0, 0), (NAN, 0, 0), .5), Capsule((0, 3, 0), (2, 3, 0), .5),
     Cuboid((1, 1.2, 0), IDENTITY, (.5, .5, .5)), False),
    (Cuboid((0, 0, 0), IDENTITY, (NAN, .5, .5)), Cuboid((0, 3, 0), IDENTITY, (.5, .5, .5)),
     Capsule((-1, 1.8, 0), (1, 1.8, 0), .5), False),
])
def test_a_member_holding_a_nan_answers_as_its_own_pair_test(nan_member, member, query, want):
    """Beside a member whose bounds reach the query while it misses, a member with a NaN centre,
    end, radius or size gives the collider the answer of its own pair test, in every order and
    number, from either side and after refining: a NaN the pair test reads as contact (a NaN
    excess counts as none) is contact on every path, and one it reads as no contact is none."""
    assert member.collides(query) is False
    assert nan_member.collides(query) is want and query.collides(nan_member) is want
    for members in ([nan_member, member], [member, nan_member], [nan_member, member] * 8):
        c = Collider.from_any(members)
        for _ in range(2):
            assert c.collides(query) is want and c.collides_other(query) is want
            assert Collider.from_any(query).collides_other(c) is want
            c.refine_bounding()


SHORT = Capsule((0, 0, 0), (3e-4, 0, 0), 0.01)  # squared length 9e-8, at most 2^-23


@pytest.mark.parametrize("other, want", [
    (Sphere((0.0112, 0, 0), 0.001), False),
    (LineSegment((0.0102, -1, 0), (0.0102, 1, 0)), False),
    (Capsule((0.0112, -1, 0), (0.0112, 1, 0), 0.001), False),
    (Pointcloud([(0.0102, 0, 0)]), False),
    (Cuboid((0.0112, 0, 0), IDENTITY, (0.001, 0.001, 0.001)), True),
    (Plane((-1, 0, 0), -0.0102), True),
], ids=["sphere", "segment", "capsule", "cloud", "box", "plane"])
def test_a_short_capsule_answers_in_a_collider_as_its_own_pair_test(other, want):
    """Each other shape overlaps the whole capsule by 1e-4 and misses the ball of its radius about
    p1: the collider's stores answer as the capsule's own pair test, as a member and as a query."""
    own = SHORT.collides(other)
    assert own is want and other.collides(SHORT) is want
    holding_capsule, holding_other = Collider.from_any([SHORT]), Collider.from_any([other])
    assert holding_other.collides(SHORT) is want and holding_capsule.collides_other(holding_other) is want
    assert holding_other.collides_other(holding_capsule) is want
    if not isinstance(other, Pointcloud):
        assert holding_capsule.collides(other) is want


SHORT_CYLINDER = Cylinder((0, 0, 0), (3e-4, 0, 0), 0.01)  # squared length 9e-8, at most 2^-23


@pytest.mark.parametrize("other, want", [
    (Sphere((0.005, 0, 0), 1e-4), True),
    (Pointcloud([(0.005, 0, 0)]), True),
    (Plane((-1, 0, 0), -0.0102), True),
    (Cylinder((0.005, -1, 0), (0.005, 1, 0), 1e-4), False),
    (Cuboid((0.005, 0, 0), IDENTITY, (1e-4, 0.5, 0.5)), False),
    (Cuboid((0.005, 0, 0), IDENTITY, (1e-4, 1e-4, 1e-4)), True),
], ids=["sphere", "cloud", "plane", "cylinder", "box", "box corner in the ball"])
def test_a_short_cylinder_answers_in_a_collider_as_its_own_pair_test(other, want):
    """Each other shape misses the flat cylinder: the sphere and the cloud's point lie in the ball
    of its radius about p1, the plane reaches only the ball about its lower end p2, and the small
    box's corners lie in the ball about p1. The collider's stores answer as the pair test, as a
    member and as a query."""
    assert SHORT_CYLINDER.collides(other) is want and other.collides(SHORT_CYLINDER) is want
    holding_cylinder, holding_other = Collider.from_any([SHORT_CYLINDER]), Collider.from_any([other])
    assert holding_other.collides(SHORT_CYLINDER) is want and holding_cylinder.collides_other(holding_other) is want
    assert holding_other.collides_other(holding_cylinder) is want
    if not isinstance(other, Pointcloud):
        assert holding_cylinder.collides(other) is want


def test_cuboid_axes_not_of_unit_length_are_used_as_stored():
    """A cuboid scaled by 2 about the origin keeps its half extents and gets axes of length 2. Its
    own tests of an axis-aligned box measure against [c - h, c + h]; a collider's cuboid store
    projects onto the axes as stored, |dot(axis, p - c)| <= h, a box half as large. Unit axes
    give one box."""
    unit = Cuboid((0, 0, 0), IDENTITY, (1, 1, 1))
    scaled = unit.transformed(Affine3.from_scale((2, 2, 2)))
    assert scaled.axes == [Vec3(2, 0, 0), Vec3(0, 2, 0), Vec3(0, 0, 2)] and scaled.half_extents == [1, 1, 1]
    assert scaled.axis_aligned is True
    for box in (unit, scaled):
        axes, h = np.array([list(a) for a in box.axes]), np.array(box.half_extents)
        stored = Collider.from_any([box])
        for x in (0.3, 0.45, 0.7, 0.95, 1.2):
            p, r = np.array([x, 0.2, -0.1]), 0.01
            probe = Sphere(t(p), r)
            own = np.linalg.norm(np.clip(np.abs(p) - h, 0, None)) <= r
            projected = np.linalg.norm(np.clip(np.abs(axes @ p) - h, 0, None)) <= r
            assert box.collides(probe) is probe.collides(box) is bool(own), (box, x)
            assert stored.collides(probe) is bool(projected), (box, x)
            assert Collider.from_any(probe).collides_other(stored) is bool(projected), (box, x)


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


# ---- One answer at every scale and path: pairs of capsules, cylinders, cuboids and spheres ----

SCALES = [2.0 ** e for e in range(-10, 11)]
SOLIDS = ["capsule", "cylinder", "cuboid", "sphere"]


def sphere_directions(n):
    """n unit vectors spread evenly over the sphere (a Fibonacci lattice)."""
    i = np.arange(n) + 0.5
    polar, azimuth = np.arccos(1 - 2 * i / n), np.pi * (1 + 5 ** 0.5) * i
    return np.c_[np.cos(azimuth) * np.sin(polar), np.sin(azimuth) * np.sin(polar), np.cos(polar)]


class Solid:
    """A sphere, capsule, cylinder or cuboid of size about `s` built from f32 values, with the
    float64 signed distance of points to it and points of it no more than about 0.04 s from any
    point of its surface."""

    def __init__(self, kind, rng, s, at):
        rot = Rotation.random(random_state=rng).as_matrix()
        if kind == "sphere":
            c, r = f32(at), float(f32(s * rng.uniform(0.3, 0.6)))
            self.shape = Sphere(t(c), r)
            self.distance = lambda p: np.linalg.norm(p - c, axis=1) - r
            self.points = c + r * sphere_directions(3000)
        elif kind in ("capsule", "cylinder"):
            half = s * rng.uniform(0.3, 0.7)
            a, b = f32(at - rot[2] * half), f32(at + rot[2] * half)
            r = float(f32(s * rng.uniform(0.1, 0.4)))
            along = a + np.linspace(0, 1, 32)[:, None] * (b - a)
            if kind == "capsule":
                self.shape = Capsule(t(a), t(b), r)
                self.distance = lambda p: segment_distance(p, a, b) - r
                self.points = (along[:, None, :] + r * sphere_directions(400)[None]).reshape(-1, 3)
            else:
                self.shape = Cylinder(t(a), t(b), r)
                self.distance = lambda p: cylinder_distance(p, a, b, r)
                angle = np.linspace(0, 2 * np.pi, 96, endpoint=False)
                ring = np.cos(angle)[:, None] * rot[0] + np.sin(angle)[:, None] * rot[1]
                discs = (r * np.linspace(0, 1, 16))[:, None, None] * ring[None]
                self.points = np.vstack([(along[:, None, :] + r * ring[None]).reshape(-1, 3),
                                         (a + discs).reshape(-1, 3), (b + discs).reshape(-1, 3)])
        else:
            c, axes, h = f32(at), f32(rot), f32(s * rng.uniform(0.2, 0.6, 3))
            self.shape = Cuboid(t(c), [t(x) for x in axes], t(h))
            self.distance = lambda p: box_distance(p, c, axes, h)
            u, v = (g.ravel() for g in np.meshgrid(np.linspace(-1, 1, 32), np.linspace(-1, 1, 32)))
            faces = []
            for k in range(3):
                for side in (-1, 1):
                    local = np.zeros((u.size, 3))
                    local[:, k], local[:, (k + 1) % 3], local[:, (k + 2) % 3] = side, u, v
                    faces.append(c + (local * h) @ axes)
            self.points = np.vstack(faces)


def solids_touch(a, b, margin):
    """True when a point of one lies deeper than `margin` inside the other, False when every point
    of each lies farther than `margin` from the other (which, with points that dense, proves a
    gap), None in between."""
    deepest = min(b.distance(a.points).min(), a.distance(b.points).min())
    return True if deepest < -margin else False if deepest > margin else None


def segment_gap(p, q, c, d):
    """The float64 distance between the segments p..q and c..d, over 100001 points of the first."""
    along = p + np.linspace(0, 1, 100001)[:, None] * (q - p)
    return segment_distance(along, c, d).min()


def constructed_pairs(s):
    """Pairs at scale s whose closest points lie where the pair tests' guards for near-parallel
    directions decide, each (member, query, touching) with the float64 verdict clear of the
    boundary:
    - axes of length s crossing at right angles with their closest points at 0.37 of each, for
      capsules and cylinders (the closest points lie on the cylinders' sides);
    - an axis of length s along a box edge, 0.1 s out from it along x and y, its ends 0.05 s to
      either side across it, for a capsule and a cylinder (whose caps lie within the box's
      extent along the edge)."""
    pairs = []
    for gap, radius in ((0.3, 0.2), (0.5, 0.2), (0.015, 0.01), (0.025, 0.01)):
        a, b = f32([-0.37 * s, 0, 0]), f32([0.63 * s, 0, 0])
        c, d = f32([0, -0.37 * s, gap * s]), f32([0, 0.63 * s, gap * s])
        r = float(f32(radius * s))
        clearance = segment_gap(a, b, c, d) - 2 * r
        assert abs(clearance) > 0.2 * r
        for kind in (Capsule, Cylinder):
            pairs.append((kind(t(a), t(b), r), kind(t(c), t(d), r), bool(clearance < 0)))
    box = Cuboid((0, 0, 0), ((1, 0, 0), (0, 1, 0), (0, 0, 1)), t(f32([0.5 * s, 0.5 * s, s])))
    corner, g, lean = np.array([0.5, 0.5, 0]) * s, 0.1 * s, 0.05 * s
    a, b = f32(corner + [g + lean, g - lean, -0.5 * s]), f32(corner + [g - lean, g + lean, 0.5 * s])
    along = a + np.linspace(0, 1, 100001)[:, None] * (b - a)
    nearest = box_distance(along, np.zeros(3), np.eye(3), f32([0.5 * s, 0.5 * s, s])).min()
    for radius in (np.hypot(np.sqrt(2) * g, lean), 0.9 * np.sqrt(2) * g):
        r = float(f32(radius))
        assert abs(nearest - r) > 0.05 * r
        for kind in (Capsule, Cylinder):
            pairs.append((kind(t(a), t(b), r), box, bool(nearest <= r)))
    return pairs


def far_members(shape, s, count=9):
    """Copies of a shape moved 40 s, 80 s, ... along x."""
    return [shape.translated((40.0 * s * (i + 1), 0.0, 0.0)) for i in range(count)]


def paths(member, query, far, other_kind):
    """The answer of every path for a member against a query: the primitive pair both ways, a
    collider of the member alone (the whole-set kernels), with far members of its kind (the
    overlapping members one by one), collides_other of single-kind colliders both ways (the
    store-against-store operations) and with a far member of another kind on one side (each
    member of the other collider as a query)."""
    alone, crowded = Collider.from_any([member]), Collider.from_any([member] + far)
    mixed, by_query = Collider.from_any([member, other_kind]), Collider.from_any([query])
    return {
        "member.collides": member.collides(query), "query.collides": query.collides(member),
        "dense": alone.collides(query), "sparse": crowded.collides(query),
        "pairwise": alone.collides_other(by_query), "pairwise reversed": by_query.collides_other(alone),
        "pairwise sparse": crowded.collides_other(query), "pairwise sparse reversed": by_query.collides_other(crowded),
        "member path": mixed.collides_other(query), "member path reversed": by_query.collides_other(mixed),
    }


@pytest.mark.parametrize("scale", SCALES, ids=[f"2^{e}" for e in range(-10, 11)])
def test_every_path_answers_as_the_pair_at_every_scale(scale):
    rng = np.random.default_rng(int(np.log2(scale)) + 100)
    far_segment = LineSegment(t(f32([0, 60 * scale, 0])), t(f32([0, 61 * scale, 0])))
    cases, answers = [], {True: 0, False: 0}
    for member_kind in SOLIDS:
        for query_kind in SOLIDS:
            for _ in range(6):
                member = Solid(member_kind, rng, scale, np.zeros(3))
                toward = rng.normal(size=3)
                query = Solid(query_kind, rng, scale, toward / np.linalg.norm(toward) * scale * rng.uniform(0.3, 1.6))
                want = solids_touch(member, query, 0.1 * scale)
                if want is not None:
                    cases.append((member.shape, query.shape, want))
    for member, query, want in constructed_pairs(scale):
        cases += [(member, query, want), (query, member, want)]
    for member, query, want in cases:
        got = paths(member, query, far_members(member, scale), far_segment)
        assert all(v is want for v in got.values()), (scale, member, query, want, got)
        answers[want] += 1
    assert min(answers.values()) > 15, answers


# --- the bounds through sequences of operations -------------------------------------------------

def unit_dirs():
    d = np.array([(x, y, z) for x in (-1, 0, 1) for y in (-1, 0, 1) for z in (-1, 0, 1) if (x, y, z) != (0, 0, 0)],
                 float)
    return d / np.linalg.norm(d, axis=1)[:, None]


DIRS = unit_dirs()


def quat_matrix(q):
    """The rotation matrix of the quaternion (x, y, z, w), not normalised."""
    x, y, z, w = q
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
                     [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
                     [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]])


def vec(v):
    return np.array([v.x, v.y, v.z]) if hasattr(v, "x") else np.array(v, float)


class Cloud:
    """A point cloud of the scene as NumPy sees it: its stored points, its pose x -> M x + t, its
    point radius."""

    def __init__(self, points, point_radius):
        self.stored, self.M, self.t, self.p = f32(points), np.eye(3), np.zeros(3), point_radius

    def moved(self, A, b):
        out = Cloud(self.stored, self.p)
        out.M, out.t = A @ self.M, A @ self.t + b
        return out

    def scaled(self, f):
        return Cloud(self.posed(f * self.stored), self.p * f)

    def posed(self, x=None):
        return (self.stored if x is None else x) @ self.M.T + self.t

    def rigid(self):
        return np.allclose(self.M.T @ self.M, np.eye(3), atol=1e-5)


def far_points(m):
    """Points of a member's own geometry that reach farthest in some direction: sphere and capsule
    surface samples, cylinder rims, box corners, polytope and polygon corners, segment ends."""
    if isinstance(m, Sphere):
        return f32(vec(m.center)) + m.radius * DIRS
    if isinstance(m, Capsule):
        return np.concatenate([f32(vec(e)) + m.radius * DIRS for e in (m.p1, m.p2)])
    if isinstance(m, Cylinder):
        p1, p2 = f32(vec(m.p1)), f32(vec(m.p2))
        a = (p2 - p1) / (np.linalg.norm(p2 - p1) or 1)
        side = np.linalg.svd(a[None, :])[2][1:]  # two unit vectors across the axis
        ring = [np.cos(th) * side[0] + np.sin(th) * side[1] for th in np.linspace(0, 2 * np.pi, 16, endpoint=False)]
        return np.concatenate([e + m.radius * np.array(ring) for e in (p1, p2)])
    if isinstance(m, Cuboid):
        axes, h = np.array([vec(a) for a in m.axes]), vec(m.half_extents)
        signs = np.array([(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)])
        return vec(m.center) + (signs * h) @ axes
    if isinstance(m, ConvexPolytope):
        return np.array([vec(v) for v in m.vertices])
    if isinstance(m, ConvexPolygon):
        uv = np.array([vec(m.u_axis), vec(m.v_axis)])
        return vec(m.center) + np.array(m.vertices_2d, float) @ uv
    if isinstance(m, LineSegment):
        return np.array([vec(m.p1), vec(m.p2)])
    raise TypeError(m)


def members_of(c):
    spheres = c.spheres()
    return (c.capsules() + c.cuboids() + c.cylinders() + c.planes() + c.polygons() + c.polytopes() +
            [spheres.get(i) for i in range(spheres.len())] + c.lines() + c.rays() + c.segments() + c.pointclouds())


def random_member(rng):
    if rng.random() < 0.15:
        cloud = Cloud(rng.uniform(-3, 3, 3) + rng.uniform(-0.6, 0.6, (int(rng.integers(1, 30)), 3)),
                      float(rng.choice([0.0, 0.1])))
        return Pointcloud([t(x) for x in cloud.stored], point_radius=cloud.p), cloud
    return random_shape(str(rng.choice(["sphere", "capsule", "cuboid", "cylinder", "polytope", "polygon",
                                        "segment"])), rng), None


def random_rotation(rng):
    return Rotation.random(random_state=rng).as_matrix()


def random_map(rng, rigid):
    """A linear map: a rotation, or one that is not rigid (a scaled rotation or a general matrix)."""
    R = random_rotation(rng)
    if rigid:
        return R
    if rng.random() < 0.5:
        return float(rng.choice([0.5, 2.0])) * R
    return R @ np.diag(rng.uniform(0.5, 2.0, 3)) @ random_rotation(rng)


def mat3(A):
    return Mat3.from_cols(*(t(col) for col in f32(A).T))


def step(c, clouds, rng):
    """One random operation on the collider c, and on the NumPy view of its point clouds; returns
    both and a name."""
    op = rng.choice(["add", "merge", "translated", "rotated_mat", "rotated_quat", "transformed", "scaled", "pickle",
                     "sweep"])
    rigid = bool(rng.random() < 0.5)
    if op == "add":
        m, cloud = random_member(rng)
        c.add(m)
        return c, clouds + ([cloud] if cloud else []), "add"
    if op == "merge":
        made = [random_member(rng) for _ in range(int(rng.integers(1, 4)))]
        other = Collider.from_any([m for m, _ in made])
        merged = c.merge(other) if rng.random() < 0.5 else (c.include(other) or c)
        return merged, clouds + [cl for _, cl in made if cl], "merge"
    if op == "translated":
        b = rng.uniform(-2, 2, 3)
        return c.translated(t(b)), [cl.moved(np.eye(3), f32(b)) for cl in clouds], op
    if op == "rotated_mat":
        A = f32(random_map(rng, rigid))
        return c.rotated_mat(mat3(A)), [cl.moved(A, np.zeros(3)) for cl in clouds], f"{op} rigid={rigid}"
    if op == "rotated_quat":
        s = 1.0 if rigid else float(rng.choice([0.5, 2.0]))
        q = f32(Rotation.random(random_state=rng).as_quat() * s)
        return (c.rotated_quat(Quat(*t(q))), [cl.moved(quat_matrix(q), np.zeros(3)) for cl in clouds],
                f"{op} |q|={s}")
    if op == "transformed":
        A, b = f32(random_map(rng, rigid)), f32(rng.uniform(-2, 2, 3))
        return (c.transformed(Affine3.from_mat3_translation(mat3(A), Vec3(*t(b)))),
                [cl.moved(A, b) for cl in clouds], f"{op} rigid={rigid}")
    if op == "scaled":
        f = float(rng.choice([0.5, 1.5, 2.0]))
        return c.scaled(f), [cl.scaled(f) for cl in clouds], f"scaled {f}"
    if op == "pickle":
        return pickle.loads(pickle.dumps(c)), clouds, op
    swept = c.try_stretch_d(t(rng.uniform(-1, 1, 3)))
    assert (swept is None) == bool(clouds)
    return (c if swept is None else swept), clouds, op


def queries_near(c, members, clouds, rng):
    """Random shapes around the scene, and small spheres on the members' own far points."""
    centre = vec(c.broadphase().center) if np.isfinite(c.broadphase().radius) else np.zeros(3)
    out = [random_shape(str(rng.choice(KINDS)), rng).translated(t(centre)) for _ in range(30)]
    points = [far_points(m) for m in members if not isinstance(m, (Pointcloud, Plane, Line, Ray))]
    points += [cl.posed() for cl in clouds]
    for p in points:
        for x in p[rng.choice(len(p), min(len(p), 3), replace=False)]:
            out.append(Sphere(t(x), 1e-3))
    return out


def assert_encloses(c, members, clouds):
    """The broadphase sphere holds every far point of every member and every posed cloud point
    (with its point radius while the pose is rigid)."""
    s = c.broadphase()
    if not np.isfinite(s.radius):
        return
    centre, radius = f32(vec(s.center)), s.radius
    reach = [np.linalg.norm(far_points(m) - centre, axis=1).max()
             for m in members if not isinstance(m, Pointcloud)]
    reach += [np.linalg.norm(cl.posed() - centre, axis=1).max() + (cl.p if cl.rigid() else 0) for cl in clouds]
    if reach:
        assert max(reach) <= radius * (1 + 1e-5) + 1e-5, (max(reach), radius)


def orthonormal(*axes):
    a = np.array([vec(x) for x in axes])
    return np.allclose(a @ a.T, np.eye(len(axes)), atol=1e-5)


def answers_for_its_geometry(m):
    """Whether the collider's answer for a member is the member's own. A map that is not rigid
    leaves boxes, polytopes and polygons with frames that are no longer orthonormal (and polytope
    normals no longer unit); their own tests then read the query in that frame, so their answers
    stand for no shape that a sphere could enclose. A cloud posed by such a map reads each query in
    its own frame too, but its collider then bounds it by nothing and asks it every query."""
    if isinstance(m, Cuboid):
        return orthonormal(*m.axes)
    if isinstance(m, ConvexPolytope):
        return orthonormal(*m.obb().axes) and all(abs(np.linalg.norm(n) - 1) < 1e-5 for n, _ in m.planes)
    if isinstance(m, ConvexPolygon):
        return orthonormal(m.u_axis, m.v_axis)
    return True


@pytest.mark.parametrize("seed", range(24))
def test_bounds_enclose_members_through_sequences(seed):
    """Adds, merges, the five transforms (rigid and not, |q| 0.5, 1, 2), scaling with clouds, pickle
    round trips and sweeps: after each the broadphase sphere holds every member, and collides
    (through every bounds row) answers as the members' own collides; where some member no longer
    answers for its geometry, every hit of the others is still found."""
    rng = np.random.default_rng(1000 + seed)
    made = [random_member(rng) for _ in range(4)]
    c, clouds = Collider.from_any([m for m, _ in made]), [cl for _, cl in made if cl]
    for _ in range(8):
        c, clouds, what = step(c, clouds, rng)
        members = members_of(c)
        assert len(c.pointclouds()) == len(clouds), what
        assert_encloses(c, members, clouds)
        exact = [answers_for_its_geometry(m) for m in members]
        for q in queries_near(c, members, clouds, rng):
            own = [m.collides(q) for m in members]
            got = c.collides(q)
            assert c.collides_other(q) is got, (what, q)
            if all(exact):
                assert got is any(own), (what, q)
            else:
                assert got or not any(o for o, e in zip(own, exact) if e), (what, q)


class SpheresOf:
    """An object whose spheres() is a SphereCollection, which a collider reads row by row."""
    def __init__(self, spheres):
        self._spheres = SphereCollection.from_slice(spheres)

    def spheres(self):
        return self._spheres


def clouds_near(c, members, rng):
    """Query clouds: two points a little apart at the members' own far points (half of them posed),
    and random clouds about the scene."""
    centre = vec(c.broadphase().center) if np.isfinite(c.broadphase().radius) else np.zeros(3)
    out = [random_cloud(rng)[0].translated(t(centre)) for _ in range(10)]
    for m in members:
        if isinstance(m, (Pointcloud, Plane, Line, Ray)):
            continue
        p = far_points(m)
        for x in p[rng.choice(len(p), min(len(p), 2), replace=False)]:
            cloud = Pointcloud([t(x), t(x + rng.normal(size=3) * 1e-3)], point_radius=1e-3)
            out.append(cloud if rng.random() < 0.5 else
                       cloud.translated(t(-x)).rotated_mat(mat3(random_rotation(rng))).translated(t(x)))
    return out


@pytest.mark.parametrize("seed", range(12))
def test_cloud_queries_answer_as_the_members_through_sequences(seed):
    """A point cloud as the query of collides_other, either way round, through the sequences above
    and merges of spheres read from a SphereCollection: the cloud's own tests of the members decide
    (every set's rows screened first by one pass grown by the most slack the set allows); where
    some member no longer answers for its geometry, every hit of the others is still found."""
    rng = np.random.default_rng(3000 + seed)
    made = [random_member(rng) for _ in range(4)]
    c, clouds = Collider.from_any([m for m, _ in made]), [cl for _, cl in made if cl]
    answers = {True: 0, False: 0}
    for _ in range(8):
        if rng.random() < 0.2:
            c.include(Collider.from_any(SpheresOf([random_shape("sphere", rng) for _ in range(3)])))
            what = "spheres of a SphereCollection"
        else:
            c, clouds, what = step(c, clouds, rng)
        members = members_of(c)
        exact = [answers_for_its_geometry(m) for m in members]
        for q in clouds_near(c, members, rng):
            own, theirs = [q.collides(m) for m in members], [m.collides(q) for m in members]
            query = Collider.from_any([q])
            for got, each in ((c.collides_other(query), own), (query.collides_other(c), theirs)):
                if all(exact):
                    assert got is any(each), (what, q)
                else:
                    assert got or not any(o for o, e in zip(each, exact) if e), (what, q)
            answers[any(own)] += 1
    assert min(answers.values()) > 20, answers


# A sphere of radius -5 that a cloud's own test accepts (its points within 5 of the centre) and its
# row's own screen passes (the sum of the radii -4.5, the distance 2), beside a sphere far away
# whose slack (some 4.4 at 2.3e6) would bring a screen grown by it to a sum of about 0, which
# fails: a set with a radius below 0 is screened row by row, whichever write brought the radius. A
# third sphere, which the cloud misses, carries the collider's bounding sphere past the cloud.
NEAR, FAR = Sphere((110, 30, 2), -5.0), Sphere((2e6, -1e6, 5e5), 1.0)
AWAY = np.array([-2.0, 1.0, -0.5]) / np.linalg.norm([-2.0, 1.0, -0.5])  # from the far sphere
BESIDE = Sphere(t(np.array([110, 30, 2]) + 40 * AWAY), 30.0)
NEAR_CLOUD = Pointcloud([(111.5, 30, 2), (112.5, 30, 2)])
TURN = Rotation.from_euler("xyz", [0.3, -0.7, 1.1]).as_matrix()


def added(c, shape):
    c.add(shape)
    return c


def included(c, other):
    c.include(other)
    return c


def refined(c):
    c.refine_bounding()
    return c


WRITES = {
    "from_any": lambda: Collider.from_any([NEAR, FAR, BESIDE]),
    "add": lambda: added(Collider.from_any([FAR, BESIDE]), NEAR),
    "merge": lambda: Collider.from_any([FAR, BESIDE]).merge(Collider.from_any([NEAR])),
    "include": lambda: included(Collider.from_any([FAR, BESIDE]), Collider.from_any([NEAR])),
    "SphereCollection": lambda: Collider.from_any(SpheresOf([FAR, BESIDE, NEAR])),
    "pickle": lambda: pickle.loads(pickle.dumps(Collider.from_any([NEAR, FAR, BESIDE]))),
    "refine_bounding": lambda: refined(Collider.from_any([NEAR, FAR, BESIDE])),
}
MOVES = {
    "translated": lambda x: x.translated((0.5, -0.25, 1.0)),
    "rotated_mat": lambda x: x.rotated_mat(mat3(TURN)),
    "rotated_quat": lambda x: x.rotated_quat(Quat(*t(Rotation.from_matrix(TURN).as_quat()))),
    "transformed": lambda x: x.transformed(Affine3.from_mat3_translation(mat3(TURN), Vec3(3.0, -2.0, 1.0))),
}


@pytest.mark.parametrize("write", list(WRITES) + list(MOVES))
def test_a_radius_below_zero_is_screened_row_by_row_after_every_write(write):
    move = MOVES.get(write, lambda x: x)
    c = move(WRITES.get(write, WRITES["from_any"])())
    cloud, near = move(NEAR_CLOUD), move(Collider.from_any([NEAR])).spheres().get(0)
    assert cloud.collides(near) and near.collides(cloud)
    assert not any(cloud.collides(move(m)) for m in (FAR, BESIDE))
    query = Collider.from_any([cloud])
    assert c.collides_other(query) and query.collides_other(c)


# Two spheres of radius -5 whose centres lie 8 apart touch by their own test (the sum of the radii
# squared, 100, is above the distance squared), while members far away carry one collider's sphere
# off the other's: the screens, which bound nothing where a radius is below 0, leave the answer to
# the members, in both orders, for a collider without a tree and for one of 71 members with one.
@pytest.mark.parametrize("far", [0, 1, 70], ids=["alone", "beside a capsule", "beside 70 spheres"])
def test_screens_leave_colliders_with_a_radius_below_zero_to_their_members(far):
    a, b = Sphere((0, 0, 0), -5.0), Sphere((8, 0, 0), -5.0)
    assert a.collides(b)
    away = [Capsule((0, 50, 0), (1, 50, 0), 0.5)] if far == 1 else [Sphere((0, 50 + i, 0), 0.1) for i in range(far)]
    left, right = Collider.from_any([a] + away), Collider.from_any([b])
    assert left.collides_other(right) and right.collides_other(left)
