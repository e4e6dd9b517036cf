"""A collider holding a posed point cloud answers every query as the cloud's own collides does,
whatever the pose (rigid, uniform scales of 2 and 0.5, an anisotropic scale, a shear, quaternions
of length 0.5, 1 and 2), however the cloud came in (from_any of the posed cloud, add, merge,
include, the collider's own maps, a translation or a scaling after the pose), with the cloud on
either side of collides_other and as a posed query cloud; and a pickle round trip of the collider
changes no answer. A cloud reads each query in its own frame with the query's radius kept, so
under a pose that is not rigid its collider has no finite bounds, as with a plane."""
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
