"""Collider queries and bounds: whether any member touches a shape or another collider, against
the shapes' own pair tests member by member, and the bounding sphere, its box and its refinement
against NumPy."""
import pickle

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from kelvanor import (Affine3, Capsule, Collider, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment,
                      Mat3, Plane, Pointcloud, Quat, Ray, Sphere, Vec3)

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


def answers_for_its_geometry(m, cloud):
    """Whether a member's own collides answers for its geometry. A map that is not rigid leaves
    boxes, polytopes and polygons with frames that are no longer orthonormal (and polytope normals
    no longer unit), and poses clouds by a matrix that is no rotation; their own tests then read
    the query in that frame, so their answers stand for no shape that a sphere could enclose."""
    if isinstance(m, Cuboid):
        return orthonormal(*m.axes)
    if isinstance(m, ConvexPolytope):
        return orthonormal(*m.obb().axes) and all(abs(np.linalg.norm(n) - 1) < 1e-5 for n, _ in m.planes)
    if isinstance(m, ConvexPolygon):
        return orthonormal(m.u_axis, m.v_axis)
    if isinstance(m, Pointcloud):
        return cloud.rigid()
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
        poses = [None] * (len(members) - len(clouds)) + clouds  # the clouds come last
        exact = [answers_for_its_geometry(m, cl) for m, cl in zip(members, poses)]
        for q in queries_near(c, members, clouds, rng):
            own = [m.collides(q) for m in members]
            got = c.collides(q)
            assert c.collides_other(q) is got, (what, q)
            if all(exact):
                assert got is any(own), (what, q)
            else:
                assert got or not any(o for o, e in zip(own, exact) if e), (what, q)
