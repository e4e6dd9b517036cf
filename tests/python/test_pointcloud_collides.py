"""Pointcloud.collides against every shape kind, with and without a pose, and every shape
class's collides against a cloud (both orders must agree).

Random clouds and shapes are judged against float64 NumPy geometry over the points: a pair
touches when some point lies within the point radius of the shape. Shapes are built from f32
values so the reference sees the shape the module stores; pairs whose nearest point lies
within MARGIN of the point radius are left out. Posed clouds (SciPy `Rotation.random()` and a
translation) are judged with their points carried into the world, and must answer like a
cloud built from those moved points.
"""
import dataclasses
import math

import numpy as np
import pytest
from scipy.optimize import nnls
from scipy.spatial import ConvexHull, cKDTree
from scipy.spatial.transform import Rotation

import kelvanor as k

INF = float("inf")
MARGIN = 1e-3
RANGES = [(0.0, INF), (0.0, 0.05), (0.6, 2.0)]  # tree; every point; reaches below the lower end


def f32(a):
    return np.asarray(a, dtype=np.float32).astype(np.float64)


def tup(v):
    return tuple(float(x) for x in v)


def segment_distance(p, a, b, lo=0.0, hi=1.0):
    d = b - a
    t = np.clip((p - a) @ d / (d @ d), lo, hi)
    return np.linalg.norm(p - (a + t[:, None] * d), axis=1)


def box_distance(p, c, axes, h):
    """Signed distance to a box whose rows of `axes` are orthonormal."""
    q = np.abs((p - c) @ axes.T) - h
    outside = np.linalg.norm(np.maximum(q, 0.0), axis=1)
    return outside + np.minimum(q.max(axis=1), 0.0)


def cylinder_distance(p, a, b, r):
    length = np.linalg.norm(b - a)
    e = (b - a) / length
    h = (p - a) @ e
    radial = np.linalg.norm((p - a) - h[:, None] * e, axis=1) - r
    axial = np.maximum(h - length, -h)
    outside = np.hypot(np.maximum(radial, 0.0), np.maximum(axial, 0.0))
    return outside + np.minimum(np.maximum(radial, axial), 0.0)


def polytope_distance(p, equations, vertices):
    """Depth inside (negative) by the hull's planes, else the distance to the hull (NNLS with the
    weights held to a sum of 1 by a heavy row)."""
    excess = (p @ equations[:, :3].T + equations[:, 3]).max(axis=1)
    heavy = 1e4
    m = np.vstack([vertices.T, heavy * np.ones(len(vertices))])
    out = excess.copy()
    for i in np.nonzero(excess > 0)[0]:
        w, _ = nnls(m, np.r_[p[i], heavy])
        out[i] = np.linalg.norm(vertices.T @ w - p[i])
    return out


def polygon_distance(p, c, frame, corners):
    """The distance to the filled polygon with corners (counter-clockwise) in the plane through c
    spanned by the frame's first two columns."""
    r = p - c
    uv, h = r @ frame[:, :2], r @ frame[:, 2]
    a, b = corners, np.roll(corners, -1, axis=0)
    e = b - a
    rel = uv[:, None, :] - a[None]
    inside = (rel[..., 0] * e[:, 1] - rel[..., 1] * e[:, 0] <= 0).all(axis=1)
    t = np.clip((rel * e).sum(axis=2) / (e * e).sum(axis=1), 0.0, 1.0)
    edge = np.linalg.norm(rel - t[..., None] * e, axis=2).min(axis=1)
    return np.where(inside, np.abs(h), np.hypot(h, edge))


def random_shape(kind, rng):
    """A shape near the origin and its signed distance over world points (negative inside)."""
    point = lambda: f32(rng.uniform(-2.0, 2.0, 3))
    if kind == "sphere":
        c, r = point(), f32(rng.uniform(0.1, 1.0))
        return k.Sphere(tup(c), float(r)), lambda p: np.array([cKDTree(p).query(c)[0] - r])
    if kind == "capsule":
        a, b, r = point(), point(), f32(rng.uniform(0.05, 0.6))
        return k.Capsule(tup(a), tup(b), float(r)), lambda p: segment_distance(p, a, b) - r
    if kind == "cylinder":
        a, b, r = point(), point(), f32(rng.uniform(0.05, 0.8))
        return k.Cylinder(tup(a), tup(b), float(r)), lambda p: cylinder_distance(p, a, b, r)
    if kind == "cuboid":
        c, h = point(), f32(rng.uniform(0.1, 1.0, 3))
        axes = f32(Rotation.random(random_state=rng).as_matrix().T)  # rows: the box's axes
        box = k.Cuboid(tup(c), [tup(a) for a in axes], tup(h))
        return box, lambda p: box_distance(p, c, axes, h)
    if kind in ("line", "ray"):
        o, d = point(), f32(rng.normal(size=3))
        cls, lo = (k.Line, -INF) if kind == "line" else (k.Ray, 0.0)
        return cls(tup(o), tup(d)), lambda p: segment_distance(p, o, o + d, lo, INF)
    if kind == "segment":
        a, b = point(), point()
        return k.LineSegment(tup(a), tup(b)), lambda p: segment_distance(p, a, b)
    if kind == "plane":
        n = rng.normal(size=3)
        n, d = f32(n / np.linalg.norm(n)), f32(rng.uniform(-2.5, 0.0))
        return k.Plane(tup(n), float(d)), lambda p: p @ n - d
    if kind == "polytope":
        pts = f32(rng.normal(size=(int(rng.integers(5, 12)), 3)) * rng.uniform(0.3, 1.2, 3) + point())
        hull = ConvexHull(pts)
        eq, vertices = hull.equations, pts[hull.vertices]
        body = k.ConvexPolytope([(tup(e[:3]), float(-e[3])) for e in eq], vertices.tolist())
        return body, lambda p: polytope_distance(p, eq, vertices)
    if kind == "polygon":
        c, f = point(), f32(np.linalg.qr(rng.normal(size=(3, 3)))[0])
        angles = np.sort(rng.uniform(0, 2 * np.pi, int(rng.integers(3, 8))))
        corners = f32(np.c_[np.cos(angles), np.sin(angles)] * rng.uniform(0.3, 1.5, 2))
        g = k.ConvexPolygon.with_axes(tup(c), tup(f[:, 2]), tup(f[:, 0]), tup(f[:, 1]), corners.tolist())
        return g, lambda p: polygon_distance(p, c, f, corners)
    assert kind == "pointcloud"
    q = f32(rng.uniform(-2.0, 2.0, (int(rng.integers(1, 40)), 3)))
    radius = f32(rng.uniform(0.0, 0.3))
    other = k.Pointcloud(q.tolist(), point_radius=float(radius))
    return other, lambda p: cKDTree(q).query(p)[0] - radius


def random_pose(rng):
    """A rigid motion as the Affine3 handed to `transformed`, and the same map in float64."""
    m = f32(Rotation.random(random_state=rng).as_matrix())
    t = f32(rng.uniform(-3.0, 3.0, 3))
    affine = k.Affine3.from_mat3_translation(k.Mat3.from_cols_array_2d(m.T.tolist()), tup(t))
    return affine, lambda p: p @ m.T + t


KINDS = ["sphere", "capsule", "cuboid", "cylinder", "polytope", "polygon", "line", "ray", "segment", "plane",
         "pointcloud"]
STRUCTURAL = [kind for kind in KINDS if kind not in ("polytope", "polygon")]


@pytest.mark.parametrize("kind", KINDS)
def test_every_kind_against_a_float64_brute_force(kind):
    rng = np.random.default_rng(6117 + KINDS.index(kind))
    answers = {True: 0, False: 0}
    for trial in range(240):
        n = int(rng.choice([1, 5, 60, 400]))
        points = f32(rng.uniform(-2.5, 2.5, (n, 3)))
        radius = float(f32(rng.choice([0.0, 0.02, 0.2, 0.5])))
        r_range = RANGES[trial % 3]
        cloud = k.Pointcloud(points.tolist(), r_range, radius)
        shape, distance = random_shape(kind, rng)
        posed = trial % 2 == 1
        if posed:
            affine, move = random_pose(rng)
            world = move(points)
            cloud = cloud.transformed(affine)
            moved = k.Pointcloud(world.tolist(), r_range, radius)
        else:
            world, moved = points, cloud
        nearest = float(distance(world).min())
        if abs(nearest - radius) < MARGIN * (1 + radius):
            continue
        want = nearest <= radius
        assert cloud.collides(shape) is want, (trial, n, radius, r_range, posed, nearest)
        assert shape.collides(cloud) is want, (trial, "shape first")
        assert moved.collides(shape) is want, (trial, "moved points")
        answers[want] += 1
    assert min(answers.values()) > 20, answers


def test_poses_from_every_motion_method():
    rng = np.random.default_rng(61171)
    points = f32(rng.uniform(-1.0, 1.0, (80, 3)))
    cloud = k.Pointcloud(points.tolist(), point_radius=0.1)
    answers = {True: 0, False: 0}
    for trial in range(200):
        rot = Rotation.random(random_state=rng)
        m = f32(rot.as_matrix())
        x, y, z, w = (float(v) for v in f32(rot.as_quat()))
        t = f32(rng.uniform(-1.0, 1.0, 3))
        mat = k.Mat3.from_cols_array_2d(m.T.tolist())
        posed = [cloud.rotated_mat(mat).translated(tup(t)), cloud.rotated_quat(k.Quat(x, y, z, w)).translated(tup(t)),
                 cloud.translated(tup(-t)).transformed(k.Affine3.from_mat3_translation(mat, tup(m @ t + t)))]
        world = points @ m.T + t
        shape, distance = random_shape(KINDS[trial % len(KINDS)], rng)
        nearest = float(distance(world).min())
        if abs(nearest - 0.1) < MARGIN:
            continue
        for c in posed:
            assert c.collides(shape) is (nearest <= 0.1), (trial, KINDS[trial % len(KINDS)])
            assert shape.collides(c) is (nearest <= 0.1), (trial, KINDS[trial % len(KINDS)], "shape first")
        answers[nearest <= 0.1] += 1
    assert min(answers.values()) > 30, answers


def hull(rng, corners):
    """A convex hull of `corners` random points on an ellipsoid about a random centre (SciPy's
    facets as the planes), and its signed distance."""
    d = rng.normal(size=(corners, 3))
    pts = f32(d / np.linalg.norm(d, axis=1, keepdims=True) * rng.uniform(0.3, 1.0, 3) + rng.uniform(-1, 1, 3))
    h = ConvexHull(pts)
    body = k.ConvexPolytope([(tup(e[:3]), float(-e[3])) for e in h.equations], pts[h.vertices].tolist())

    def distance(p):
        """The largest plane excess (below the distance outside), made exact where it is small."""
        out = (p @ h.equations[:, :3].T + h.equations[:, 3]).max(axis=1)
        close = (out > 0) & (out < 0.2)
        out[close] = polytope_distance(p[close], h.equations, pts[h.vertices])
        return out
    return body, len(h.equations), distance


@pytest.mark.parametrize("kind", ["capsule", "cylinder", "cuboid", "polytope"])
def test_one_point_near_a_shape_decides_among_thousands(kind):
    """Clouds of 2 000 points about a shape (a polytope of 100 to 400 planes) of which none touches
    it, or exactly one, first, last or at a random place in the cloud: every path of the cloud and
    of its collider answers as the float64 brute force, the one point found wherever it lies."""
    rng = np.random.default_rng(3301 + ["capsule", "cylinder", "cuboid", "polytope"].index(kind))
    hits = 0
    for trial in range(24):
        if kind == "polytope":
            shape, planes, distance = hull(rng, int(rng.integers(60, 200)))
            assert planes >= 100
        else:
            shape, distance = random_shape(kind, rng)
        radius = float(f32(rng.choice([0.0, 0.01, 0.05])))
        points = f32(rng.uniform(-2.5, 2.5, (20000, 3)))
        gap = distance(points) - radius
        far = points[gap > 4 * MARGIN][:2000 - trial % 2]
        if trial % 2:
            near = points[(gap < -MARGIN) & (gap > -0.05)]
            at = {1: 0, 3: len(far)}.get(trial, int(rng.integers(0, len(far) + 1)))
            far = np.insert(far, at, near[0], axis=0)
        cloud = k.Pointcloud.from_numpy(far, point_radius=radius, r_range=(0.0, 0.1))
        want = trial % 2 == 1
        collider, member = k.Collider.from_any([cloud]), k.Collider.from_any([shape])
        assert cloud.collides(shape) is want and shape.collides(cloud) is want, (kind, trial)
        assert collider.collides(shape) is want, (kind, trial)
        assert member.collides_other(collider) is want and collider.collides_other(member) is want, (kind, trial)
        hits += want
    assert hits == 12


@pytest.mark.parametrize("r_range", [(0.0, INF), (0.0, 0.5)])
def test_the_first_examples(r_range):
    one = k.Pointcloud([[0, 0, 0]], r_range)
    assert one.collides(k.Sphere((0, 0, 1), 1)) and not one.collides(k.Sphere((0, 0, 1.5), 1))
    moved = one.translated((1, 0, 0))
    assert moved.collides(k.Sphere((1, 0, 1), 1)) and not moved.collides(k.Sphere((0, 0, 1.5), 1))
    turned = k.Pointcloud([[1, 0, 0]], r_range).rotated_mat(k.Mat3.from_rotation_z(math.pi / 2))
    assert turned.collides(k.Sphere((0, 1, 0), 0.1))
    a = k.Pointcloud([[0, 0, 0]], r_range, 0.5)
    assert a.collides(k.Pointcloud([[0.9, 0, 0]], (0.0, 0.1), 0.5))
    assert not a.collides(k.Pointcloud([[1.6, 0, 0]], r_range, 0.5))
    assert not a.collides(k.Pointcloud([], r_range, 0.5)) and not k.Pointcloud([]).collides(a)
    empty = k.Pointcloud([], r_range, 0.5)
    for shape in (k.Sphere((0, 0, 0), 10), k.Plane((0, 0, 1), 5), k.Line((0, 0, 0), (1, 0, 0))):
        assert not empty.collides(shape)


def test_two_clouds_touch_at_the_sum_of_their_radii_whatever_their_ranges():
    for ra, rb in [((0.0, INF), (0.0, INF)), ((0.0, 0.1), (0.0, INF)), ((0.0, 0.1), (0.0, 0.1))]:
        a = k.Pointcloud([[0, 0, 0], [5, 5, 5]], ra, 0.5)
        for gap, want in [(0.99, True), (1.2, False)]:  # 1.2 lies within t + one radius
            b = k.Pointcloud([[gap, 0, 0]], rb, 0.5)
            assert a.collides(b) is want and b.collides(a) is want, (ra, rb, gap)


def dataclass_like(shape):
    """The same shape as a dataclass whose type carries the class name."""
    fields = {
        k.Sphere: ("Sphere", ["center", "radius"]), k.Capsule: ("Capsule", ["p1", "p2", "radius"]),
        k.Cylinder: ("Cylinder", ["p1", "p2", "radius"]), k.Cuboid: ("Cuboid", ["center", "half_extents", "axes"]),
        k.Line: ("Line", ["origin", "dir"]), k.Ray: ("Ray", ["origin", "dir"]),
        k.LineSegment: ("LineSegment", ["p1", "p2"]), k.Plane: ("Plane", ["normal", "d"]),
    }[type(shape)]
    cls = dataclasses.make_dataclass(fields[0], fields[1])
    values = []
    for name in fields[1]:
        v = getattr(shape, name)
        values.append(tuple(tuple(a) for a in v) if name == "axes" else (tuple(v) if hasattr(v, "x") else v))
    return cls(*values)


class StateOnly:
    """An object that offers a cloud's state and nothing else."""

    def __init__(self, cloud):
        self.cloud = cloud

    def __getnewargs_ex__(self):
        return self.cloud.__getnewargs_ex__()


def test_structural_arguments_answer_as_exact_instances():
    rng = np.random.default_rng(61172)
    cloud = k.Pointcloud(f32(rng.uniform(-2, 2, (50, 3))).tolist(), point_radius=0.2)
    seen = 0
    for trial in range(160):
        shape, _ = random_shape(STRUCTURAL[trial % len(STRUCTURAL)], rng)
        other = StateOnly(shape) if isinstance(shape, k.Pointcloud) else dataclass_like(shape)
        assert cloud.collides(other) is cloud.collides(shape), (trial, shape)
        seen += cloud.collides(shape)
    assert 20 < seen < 140


def test_collides_refuses_what_is_not_a_shape():
    cloud = k.Pointcloud([[0, 0, 0]])
    with pytest.raises(TypeError, match=r"^expected a Shape \(Sphere, Cuboid, Cylinder, etc\.\)") as info:
        cloud.collides(5)
    assert str(info.value) == "expected a Shape (Sphere, Cuboid, Cylinder, etc.)"
    assert "while processing 'other'" in info.value.__notes__
    assert k.Pointcloud.collides.__text_signature__ == "($self, other)"
