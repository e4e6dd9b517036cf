"""A collider holding a posed point cloud answers every query as the cloud's own collides does,
whatever the pose (rigid, uniform scales of 2 and 0.5, an anisotropic scale, a shear, quaternions
of length 0.5, 1 and 2), however the cloud came in (from_any of the posed cloud, add, merge,
include, the collider's own maps, a translation or a scaling after the pose), with the cloud on
either side of collides_other and as a posed query cloud; and a pickle round trip of the collider
changes no answer. A cloud reads each query in its own frame with the query's radius kept, so
under a pose that is not rigid its collider has no finite bounds, as with a plane. At grazing,
where the rounding of the collider's bound and of the cloud's frame decide, the collider rejects
nothing its cloud accepts."""
import pickle

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

import kelvanor as k
from test_pointcloud_collides import KINDS, f32, random_shape, tup

TURN = Rotation.from_euler("xyz", [0.3, -0.7, 1.1]).as_matrix()
OTHER_TURN = Rotation.from_euler("zyx", [-0.4, 0.9, 0.2]).as_matrix()
SHIFT = (0.3, -0.2, 0.1)


def mat3(m):
    return k.Mat3.from_cols_array_2d(f32(m).T.tolist())


def quat(length):
    x, y, z, w = Rotation.from_matrix(OTHER_TURN).as_quat() * length
    return k.Quat(float(x), float(y), float(z), float(w))


# Each pose as the maps that carry a cloud or a collider there: `one` is a single call (transformed),
# `two` the same map in two steps (a turn about the origin, then the translation); a quaternion
# has only the two steps.
POSES = {
    "rigid": TURN,
    "scale 2": 2 * TURN,
    "scale 0.5": 0.5 * TURN,
    "anisotropic": TURN @ np.diag([2.0, 0.5, 1.25]) @ OTHER_TURN,
    "shear": np.array([[1.0, 0.9, 0.0], [0.0, 1.0, 0.4], [0.0, 0.0, 1.0]]),
    "|q| = 0.5": 0.5,
    "|q| = 1": 1.0,
    "|q| = 2": 2.0,
}
RIGID = {"rigid", "|q| = 1"}


def pose_maps(name):
    value = POSES[name]
    if isinstance(value, float):
        q = quat(value)
        return (lambda x: x.rotated_quat(q).translated(SHIFT)), (lambda x: x.rotated_quat(q).translated(SHIFT))
    affine = k.Affine3.from_mat3_translation(mat3(value), SHIFT)
    return (lambda x: x.transformed(affine)), (lambda x: x.rotated_mat(mat3(value)).translated(SHIFT))


def make_cloud(rng, n=50):
    points = f32(rng.uniform(-1.0, 1.0, (n, 3)))
    return k.Pointcloud(points.tolist(), (0.0, 2.0), float(f32(rng.choice([0.0, 0.05, 0.2]))))


FAR_SPHERE = k.Sphere((40.0, 0.0, 0.0), 0.5)


def included(base, cloud):
    c = k.Collider.from_any(base)
    assert c.include(k.Collider.from_any([cloud])) is None
    return c


def added(cloud):
    c = k.Collider()
    assert c.add(cloud) is None
    return c


# Each entry: (the members whose own answers the collider must give, the collider), from the
# cloud as built, the pose's two maps and a far rigid cloud.
ENTRIES = {
    "from_any of the posed cloud": lambda c, one, two, far: ([one(c)], k.Collider.from_any([one(c)])),
    "add": lambda c, one, two, far: ([one(c)], added(one(c))),
    "merge": lambda c, one, two, far: ([FAR_SPHERE, one(c)],
                                       k.Collider.from_any([FAR_SPHERE]).merge(k.Collider.from_any([one(c)]))),
    "include": lambda c, one, two, far: ([far, one(c)], included([far], one(c))),
    "the collider's map": lambda c, one, two, far: ([one(c)], one(k.Collider.from_any([c]))),
    "the collider's map in two steps": lambda c, one, two, far: ([two(c)], two(k.Collider.from_any([c]))),
    "the collider's map with another cloud": lambda c, one, two, far: ([one(c), one(far)],
                                                                       one(k.Collider.from_any([c, far]))),
    "translated after the pose": lambda c, one, two, far: ([one(c).translated((0.5, 0.0, -0.5))],
                                                           k.Collider.from_any([one(c)]).translated((0.5, 0.0, -0.5))),
    "scaled after the pose": lambda c, one, two, far: ([one(c).scaled(1.5)], k.Collider.from_any([one(c)]).scaled(1.5)),
}


def query(kind, rng, pose):
    """A random shape of `kind` about the cloud, half the time grown up to three times and moved
    out by up to 4 (where a pose that lengthens lets the cloud reach a large query); a query cloud
    is posed as the member half the time."""
    shape, _ = random_shape(kind, rng)
    if rng.random() < 0.5:
        shape = shape.scaled(float(rng.uniform(1.0, 3.0))).translated(tup(rng.uniform(-4.0, 4.0, 3)))
    if kind == "pointcloud" and rng.random() < 0.5:
        shape = pose(shape)
    return shape


@pytest.mark.parametrize("entry", ENTRIES)
@pytest.mark.parametrize("pose", POSES)
def test_the_collider_answers_as_its_posed_clouds(pose, entry):
    rng = np.random.default_rng([list(POSES).index(pose), list(ENTRIES).index(entry)])
    one, two = pose_maps(pose)
    answers = {True: 0, False: 0}
    for _ in range(6):
        members, c = ENTRIES[entry](make_cloud(rng), one, two, make_cloud(rng, 30).translated((-30.0, 0.0, 0.0)))
        copy = pickle.loads(pickle.dumps(c))
        bounded = pose in RIGID or entry.startswith("scaled")  # scaled takes the pose into the points
        assert bool(np.isfinite(c.broadphase().radius)) is bounded
        assert bool(np.isfinite(copy.broadphase().radius)) is bounded
        for kind in KINDS:
            for _ in range(20):
                q = query(kind, rng, one)
                want = any(m.collides(q) for m in members)
                as_collider = k.Collider.from_any([q])
                for got in (c, copy):
                    if kind != "pointcloud":
                        assert got.collides(q) is want, (kind, q, got is copy)
                    assert got.collides_other(as_collider) is want, (kind, q, got is copy)
                    assert as_collider.collides_other(got) is want, (kind, q, got is copy)
                answers[want] += 1
    assert min(answers.values()) > 100, answers


def test_the_reported_scale_answers_as_the_cloud():
    pts = [(0.1 * i, 0.05 * (i % 7), 0.2) for i in range(50)]
    cloud = k.Pointcloud(pts, (0.0, 1.0), 0.02)
    m = k.Mat3((2, 0, 0), (0, 2, 0), (0, 0, 2))
    moved = k.Collider.from_any([cloud]).rotated_mat(m)
    member = cloud.rotated_mat(m)
    copy = pickle.loads(pickle.dumps(moved))
    for q in (k.Sphere((10.044, -0.308, 0.775), 0.264), k.Sphere((-0.165, 0.047, 0.507), 0.111)):
        assert member.collides(q) is True
        assert [moved.collides(q), copy.collides(q), k.Collider.from_any([member]).collides(q),
                moved.pointclouds()[0].collides(q)] == [True] * 4


@pytest.mark.parametrize("pose", sorted(set(POSES) - RIGID))
def test_an_unbounded_cloud_keeps_the_collider_unbounded(pose):
    """The bounds of a collider with a cloud whose pose is not rigid: an infinite sphere and box
    through adds of bounded members, a pickle round trip and a refinement."""
    one, _ = pose_maps(pose)
    cloud = make_cloud(np.random.default_rng(7))
    c = k.Collider.from_any([k.Sphere((1, 2, 3), 1), one(cloud)])
    c.add(k.Sphere((-5, 0, 0), 1))
    for s in (c.broadphase(), pickle.loads(pickle.dumps(c)).broadphase()):
        assert s.radius == np.inf and np.isfinite(list(s.center)).all()
    assert list(c.aabb().half_extents) == [np.inf] * 3
    c.refine_bounding()
    assert c.broadphase().radius == np.inf and list(c.broadphase().center) == [0, 0, 0]


@pytest.mark.parametrize("undo", ["rotated_mat", "transformed"])
def test_a_pose_brought_back_to_rigid_bounds_the_collider_again(undo):
    """A scale of 2 and then of 0.5 leaves the cloud's pose rigid: the collider is bounded again,
    as its pickle copy is, its sphere encloses the cloud's box, and both answer as the members."""
    cloud = make_cloud(np.random.default_rng(11))
    twice, half = mat3(2 * np.eye(3)), mat3(0.5 * np.eye(3))
    back = {"rotated_mat": lambda x: x.rotated_mat(half),
            "transformed": lambda x: x.transformed(k.Affine3.from_mat3_translation(half, SHIFT))}[undo]
    sphere = k.Sphere((3, 0, 0), 1)
    c = back(k.Collider.from_any([sphere, cloud]).rotated_mat(twice))
    members = [back(sphere.rotated_mat(twice)), back(cloud.rotated_mat(twice))]
    copy = pickle.loads(pickle.dumps(c))
    box = members[1].aabb()
    signs = np.array([[x, y, z] for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)])
    corners = np.array(list(box.center)) + signs * list(box.half_extents)
    for s in (c.broadphase(), copy.broadphase()):
        assert np.isfinite(s.radius)
        assert (np.linalg.norm(corners - list(s.center), axis=1) <= s.radius * (1 + 1e-6)).all()
    rng = np.random.default_rng(12)
    for _ in range(200):
        q = k.Sphere(tup(rng.uniform(-3, 5, 3)), float(rng.uniform(0, 1)))
        assert c.collides(q) is copy.collides(q) is any(m.collides(q) for m in members)


# Grazing queries. Each pose carries the clouds below; each kind of query is built so that its own
# bounding sphere touches the collider's bound of the placed cloud from outside at a placed point,
# then every coordinate of the query is nudged by up to eight float32 steps, so that about half the
# queries reach the point.
NEAR_RIGID = 1 + 2.0 ** -20  # a uniform scale this close to 1 counts as rigid
GRAZING_POSES = {
    "identity": lambda c: c,
    "rotated_mat": lambda c: c.rotated_mat(mat3(TURN)),
    "rotated_quat": lambda c: c.rotated_quat(quat(1.0)),
    "transformed": lambda c: c.transformed(k.Affine3.from_mat3_translation(mat3(OTHER_TURN), (30.0, -20.0, 10.0))),
    "random turn": lambda c: c.rotated_mat(mat3(Rotation.random(random_state=5).as_matrix())),
    "random turn and shift": lambda c: c.transformed(
        k.Affine3.from_mat3_translation(mat3(Rotation.random(random_state=6).as_matrix()), (-45.0, 12.5, 60.0))),
    "near-rigid scale": lambda c: c.rotated_mat(mat3(NEAR_RIGID * np.eye(3))),
    "near-rigid scale and shift": lambda c: c.transformed(
        k.Affine3.from_mat3_translation(mat3(NEAR_RIGID * np.eye(3)), (20.0, 5.0, -7.0))),
}
GRAZED_CLOUDS = {  # points and point radius; two points lie on their bound at both ends of its diameter
    "one point at the origin": ([(0.0, 0.0, 0.0)], 0.0),
    "one point with a radius": ([(40.0, -30.0, 20.0)], 0.5),
    "two points": ([(1.0, 2.0, 3.0), (-1.5, 0.25, -2.0)], 0.25),
}


def nudged(v, rng):
    x = np.asarray(v, dtype=np.float32)
    return tup(x + rng.integers(-8, 9, 3).astype(np.float32) * np.spacing(x))


def frame_along(u, rng):
    """A rotation whose first column is u."""
    m = np.linalg.qr(np.c_[u, rng.normal(size=(3, 2))])[0]
    return m * np.sign(m[:, 0] @ u)


# Each kind from the touching point p = m + R u of the bound (m, R), u pointing away from m.
GRAZING = {
    "sphere": lambda p, u, rng: k.Sphere(nudged(p + 100.0 * u, rng), 100.0),
    "capsule": lambda p, u, rng: k.Capsule(nudged(p + 60.0 * u, rng), nudged(p + 80.0 * u, rng), 60.0),
    "cylinder": lambda p, u, rng: k.Cylinder(nudged(p, rng), nudged(p + 50.0 * u, rng), 0.0),
    "segment": lambda p, u, rng: k.LineSegment(nudged(p, rng), nudged(p + 50.0 * u, rng)),
    "cuboid": lambda p, u, rng: grazing_box(p, u, rng),
    "polytope": lambda p, u, rng: polytope_of(grazing_box(p, u, rng)),
    "polygon": lambda p, u, rng: grazing_polygon(p, u, rng),
    "cloud": lambda p, u, rng: k.Pointcloud([nudged(p + 100.0 * u, rng)], (0.0, 1000.0), 100.0),
    "posed cloud": lambda p, u, rng: grazing_posed_cloud(p + 100.0 * u, rng),
}


def grazing_box(p, u, rng):
    """A box with a corner at p, its diagonal along u."""
    h = np.array([60.0, 50.0, 40.0])
    turn = frame_along(u, rng) @ frame_along(h / np.linalg.norm(h), rng).T
    return k.Cuboid(nudged(p + np.linalg.norm(h) * u, rng), [tup(turn[:, i]) for i in range(3)], tup(h))


def polytope_of(box):
    c, h = np.array(list(box.center)), list(box.half_extents)
    axes = [np.array(list(a)) for a in box.axes]
    corners = [c + sx * h[0] * axes[0] + sy * h[1] * axes[1] + sz * h[2] * axes[2]
               for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
    planes = [(tup(s * a), float(s * a @ c + e)) for a, e in zip(axes, h) for s in (-1, 1)]
    return k.ConvexPolytope.with_obb(planes, [tup(v) for v in corners], box)


def grazing_polygon(p, u, rng, r=80.0):
    """A regular hexagon with a corner at p, its centre along u."""
    f = frame_along(u, rng)
    corners = [(r * np.cos(a), r * np.sin(a)) for a in np.arange(6) * np.pi / 3]
    normal = f[:, 2]
    return k.ConvexPolygon.with_axes(nudged(p + r * u, rng), tup(normal), tup(-u), tup(np.cross(normal, -u)), corners)


def grazing_posed_cloud(centre, rng):
    turn = Rotation.random(random_state=rng).as_matrix()
    stored = f32(turn.T @ np.array(nudged(centre, rng)))
    return k.Pointcloud([tup(stored)], (0.0, 1000.0), 100.0).rotated_mat(mat3(turn))


def grazing_directions(pose, points, rng, n):
    """Unit vectors from the middle of the bound of the posed cloud toward its placed points: any
    direction for one point, either way along the diameter through both for two."""
    if len(points) == 1:
        u = rng.normal(size=(n, 3))
        return u / np.linalg.norm(u, axis=1, keepdims=True)
    a, b = (np.array(list(pose(k.Pointcloud([p])).broadphase().center)) for p in points)
    return (a - b) / np.linalg.norm(a - b) * rng.choice([-1.0, 1.0], (n, 1))


@pytest.mark.parametrize("pose", GRAZING_POSES)
def test_a_collider_rejects_nothing_its_clouds_accept_at_grazing(pose):
    """Where the cloud's own test says True, the collider holding the cloud does too: its collides,
    its collides_other with the query wrapped in a collider and that collider's collides_other with
    it (where the cloud is the query). A cloud's test of a query cloud reads the query's points in its
    own frame, so the two orders of a pair of clouds can differ at grazing: each collides_other is
    held to the order it runs, the query's test of the member or the member's of the query."""
    rng = np.random.default_rng(list(GRAZING_POSES).index(pose))
    misses, answers = {}, {True: 0, False: 0}
    for name, (points, radius) in GRAZED_CLOUDS.items():
        cloud = GRAZING_POSES[pose](k.Pointcloud(points, (0.0, 1000.0), radius))
        c = k.Collider.from_any([cloud])
        bound = c.broadphase()
        m = np.array(list(bound.center))
        for kind, make in GRAZING.items():
            for u in grazing_directions(GRAZING_POSES[pose], points, rng, 12):
                q = make(m + bound.radius * u, u, rng)
                wrapped = k.Collider.from_any([q])
                want = cloud.collides(q)
                want_of_query = q.collides(cloud) if isinstance(q, k.Pointcloud) else want
                got = [want <= (isinstance(q, k.Pointcloud) or c.collides(q)),
                       want_of_query <= c.collides_other(wrapped), want <= wrapped.collides_other(c)]
                if not all(got):
                    misses.setdefault((name, kind), []).append(got)
                answers[want] += 1
    assert not misses, misses
    assert min(answers.values()) > 50, answers
