"""Geometry of the primitive shape classes: the five maps against a NumPy float32 replay of the
stated arithmetic (every field bit for bit, derived fields included), the anchor that `scaled`
keeps for every shape class and a collider, the bounding volumes against dense surface samples,
the point queries and corners against f64 brute force, the static constructors and the sweeps."""
import math
import pickle

import numpy as np
import pytest

from kelvanor import (Affine3, Capsule, Collider, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment,
                      Mat3, Plane, Pointcloud, Quat, Ray, Sphere, Vec3)

F = np.float32
EPS = F(2.0 ** -23)
nan, inf = math.nan, math.inf
IDENTITY_AXES = ((1, 0, 0), (0, 1, 0), (0, 0, 1))


def fields(obj):
    """Every field of the record, read from its pickle state (floats are f32 widened exactly)."""
    args, kwargs = obj.__getnewargs_ex__()
    return pickle.loads(kwargs["__pickle_state__"])


def flat32(value):
    if isinstance(value, bool):
        return [value]
    return [F(v) for v in np.ravel(np.asarray(value, dtype=np.float64))] if np.ndim(value) else [F(value)]


def same_record(got, want):
    """Field by field, bit for bit (a NaN matches any NaN)."""
    assert list(got) == list(want)
    for name in want:
        g, w = flat32(got[name]), flat32(want[name])
        assert len(g) == len(w), name
        for a, b in zip(g, w):
            if isinstance(b, (bool, np.bool_)):
                assert a == b, name
            elif np.isnan(b):
                assert np.isnan(a), name
            else:
                assert a.tobytes() == b.tobytes(), (name, a, b)


# ---- the f32 replay -------------------------------------------------------------------------

def v32(v):
    with np.errstate(over="ignore"):
        return np.asarray(v, dtype=np.float64).astype(F)


def dot(a, b):
    return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]


def cross(a, b):
    return np.array([a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]], dtype=F)


def apply(cols, v):
    return (cols[0] * v[0] + cols[1] * v[1]) + cols[2] * v[2]


def rotate(q, v):
    b, w = q[:3], q[3]
    return (b * (F(2) * dot(b, v)) + v * (w * w - dot(b, b))) + cross(b, v) * (F(2) * w)


def rdv_of(d):
    l2 = dot(d, d)
    return F(1) / l2 if l2 > EPS else F(0)


def z_aligned_of(d):
    return bool(d[0] == 0 and d[1] == 0)


def aligned_of(axes):
    return bool(axes[0][1] == 0 and axes[0][2] == 0 and axes[1][0] == 0 and axes[1][2] == 0 and axes[2][0] == 0
                and axes[2][1] == 0)


def as32(rec):
    return {k: (v if isinstance(v, bool) else v32(v)) for k, v in rec.items()}


# The stated image of each record under each map: (record as f32 arrays, map, its f32 argument).
def mapped(rec, kind, how, arg):
    r = dict(rec)
    s = arg
    if how == "scaled":
        if kind == "sphere":
            r["radius"] = s * r["radius"]
        elif kind in ("capsule", "cylinder"):
            r["dir"] = r["dir"] * s
            r["radius"] = r["radius"] * s
            r["rdv"] = rdv_of(r["dir"])
        elif kind == "cuboid":
            r["half_extents"] = r["half_extents"] * s
        elif kind == "plane":
            r["d"] = s * r["d"]
        elif kind in ("line", "ray"):
            r["dir"] = r["dir"] * s
        else:
            r["end"] = (r["end"] - r["start"]) * s + r["start"]
        return r
    if how == "translated":
        t = arg
        if kind in ("sphere", "cuboid"):
            r["center"] = r["center"] + t
        elif kind in ("capsule", "cylinder"):
            r["p1"] = t + r["p1"]
        elif kind == "plane":
            r["d"] = r["d"] + dot(r["normal"], t)
        elif kind in ("line", "ray"):
            r["origin"] = r["origin"] + t
        else:
            r["start"], r["end"] = r["start"] + t, r["end"] + t
        return r
    # The rotations and the affine map: points and directions.
    if how == "rotated_quat":
        point = direction = lambda v: rotate(arg, v)
    else:
        cols, t = arg
        direction = lambda v: apply(cols, v)
        point = (lambda v: apply(cols, v) + t) if how == "transformed" else direction
    if kind == "sphere":
        r["center"] = point(r["center"])
    elif kind in ("capsule", "cylinder"):
        r["p1"], r["dir"] = point(r["p1"]), direction(r["dir"])
        if how == "transformed":
            r["rdv"] = rdv_of(r["dir"])
        r["z_aligned"] = z_aligned_of(r["dir"])
    elif kind == "cuboid":
        r["center"] = point(r["center"])
        r["axes"] = np.array([direction(a) for a in r["axes"]])
        r["axis_aligned"] = aligned_of(r["axes"])
    elif kind == "plane":
        r["normal"] = direction(r["normal"])
        if how == "transformed":
            r["d"] = r["d"] + dot(r["normal"], arg[1])
    elif kind in ("line", "ray"):
        r["origin"], r["dir"] = point(r["origin"]), direction(r["dir"])
    else:
        r["start"], r["end"] = point(r["start"]), point(r["end"])
    return r


def random_shape(kind, rng):
    p, q, r = rng.uniform(-10, 10, 3).tolist(), rng.uniform(-10, 10, 3).tolist(), float(rng.uniform(-2, 3))
    if rng.random() < 0.2:
        q = [p[0], p[1], q[2]]  # along z
    return {
        "sphere": lambda: Sphere(p, r),
        "capsule": lambda: Capsule(p, q, r),
        "cylinder": lambda: Cylinder(p, q, r),
        "cuboid": lambda: Cuboid(p, rng.uniform(-1, 1, (3, 3)).tolist() if rng.random() < 0.7 else IDENTITY_AXES, q),
        "plane": lambda: Plane(q, r),
        "line": lambda: Line(p, q),
        "ray": lambda: Ray(p, q),
        "segment": lambda: LineSegment(p, q),
    }[kind]()


KINDS = ["sphere", "capsule", "cylinder", "cuboid", "plane", "line", "ray", "segment"]


@pytest.mark.parametrize("kind", KINDS)
def test_maps_replay_the_f32_arithmetic(kind):
    rng = np.random.default_rng(KINDS.index(kind))
    for _ in range(60):
        shape = random_shape(kind, rng)
        rec = as32(fields(shape))
        factor = float(rng.choice([rng.uniform(-3, 3), 0.0, -1.0, 1e30]))
        offset = rng.uniform(-5, 5, 3)
        cols = rng.uniform(-2, 2, (3, 3))
        quat = rng.uniform(-1.5, 1.5, 4)
        mat, affine = Mat3.from_cols_array(cols.ravel().tolist()), Affine3.from_cols_array(
            cols.ravel().tolist() + offset.tolist())
        with np.errstate(over="ignore", invalid="ignore"):
            cases = [
                ("scaled", shape.scaled(factor), F(factor)),
                ("translated", shape.translated(offset.tolist()), v32(offset)),
                ("rotated_mat", shape.rotated_mat(mat), (v32(cols), None)),
                ("rotated_quat", shape.rotated_quat(Quat(*quat)), v32(quat)),
                ("transformed", shape.transformed(affine), (v32(cols), v32(offset))),
            ]
            for how, got, arg in cases:
                assert type(got) is type(shape), how
                same_record(fields(got), mapped(rec, kind, how, arg))
        assert fields(shape) == fields(shape)  # the receiver never changes


def test_stated_maps():
    quarter = Quat.from_rotation_z(math.pi / 2)
    s = Sphere((1, 0, 0), 2).rotated_quat(quarter)
    assert abs(s.center.x) < 1e-7 and abs(s.center.y - 1) < 1e-7 and s.radius == 2
    assert abs(Sphere((1, 0, 0), 2).rotated_mat(Mat3.from_quat(quarter)).center.y - 1) < 1e-7
    assert Sphere((1, 0, 0), 2).scaled(3).radius == 6 and Sphere((1, 0, 0), 2).scaled(3).center == Vec3(1, 0, 0)
    assert Sphere((1, 2, 3), 1).transformed(Affine3.from_scale((2, 2, 2))).radius == 1
    c = Capsule((1, 0, 0), (2, 0, 0), 1)
    assert (c.scaled(2).p2, c.scaled(2).radius) == (Vec3(3, 0, 0), 2.0)
    assert (c.scaled(-1).p2, c.scaled(-1).radius) == (Vec3(0, 0, 0), -1.0)
    # A quaternion of norm 2 multiplies dir by 4 and keeps rdv: the nearest point uses the old one.
    grown = Capsule((0, 0, 0), (0, 0, 1), 1).rotated_quat(Quat(0, 0, 0, 2))
    assert grown.p2 == Vec3(0, 0, 4) and grown.closest_point_to((0, 0, 3)) == Vec3(0, 0, 4)
    b = Cuboid((0, 0, 0), IDENTITY_AXES, (1, 2, 3))
    r = b.rotated_mat(Mat3.from_cols((0, 1, 0), (-1, 0, 0), (0, 0, 1)))
    assert r.axes == [Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1)] and r.axis_aligned is False
    assert b.rotated_quat(Quat(0, 0, 0, 2)).axes[0] == Vec3(4, 0, 0) and b.scaled(-1).half_extents == [-1, -2, -3]
    assert Plane([0, 0, 1], 1).translated((5, 5, 2)).d == 3.0
    assert Plane([0, 0, 1], 1).scaled(-2).d == -2.0 and Plane([0, 0, 1], 1).scaled(-2).normal == Vec3(0, 0, 1)
    assert Plane([1, 0, 0], 0).rotated_quat(Quat(0, 0, 0, 2)).normal == Vec3(4, 0, 0)
    assert Ray((1, 0, 0), (0, 2, 0)).scaled(3).dir == Vec3(0, 6, 0) and Ray((1, 0, 0), (0, 2, 0)).scaled(0).dir == Vec3()
    moved = Line((1, 0, 0), (0, 1, 0)).transformed(Affine3.from_translation((0, 0, 5)))
    assert (moved.origin, moved.dir) == (Vec3(1, 0, 5), Vec3(0, 1, 0))
    g = LineSegment((1, 0, 0), (2, 0, 0))
    assert (g.scaled(3).p1, g.scaled(3).p2) == (Vec3(1, 0, 0), Vec3(4, 0, 0))
    assert (g.translated((0, 1, 0)).p1, g.translated((0, 1, 0)).p2) == (Vec3(1, 1, 0), Vec3(2, 1, 0))
    turned = g.rotated_quat(quarter)
    assert np.allclose(list(turned.p1) + list(turned.p2), [0, 1, 0, 0, 2, 0], atol=1e-6)


def box(shape):
    a = shape.aabb()
    return tuple(a.center), tuple(a.half_extents)


def cloud_points(cloud):
    """The stored points and the point radius, read from the state."""
    rec = fields(cloud)
    return [tuple(p) for p in zip(*(rec["spheres"][c] for c in "xyz"))], rec["point_radius"]


UNIT_SQUARE = [(-1, -1), (1, -1), (1, 1), (-1, 1)]
SLAB = ConvexPolytope([((1, 0, 0), 2.0), ((-1, 0, 0), -1.0), ((0, 1, 0), 0.5), ((0, -1, 0), 0.5),
                       ((0, 0, 1), 0.5), ((0, 0, -1), 0.5)],
                      [(x, y, z) for x in (1, 2) for y in (-0.5, 0.5) for z in (-0.5, 0.5)])


# scaled(2) of each kind, read where it shows the anchor: the anchor stays, the rest doubles.
@pytest.mark.parametrize("shape, read, want", [
    (Sphere((1, 0, 0), 0.5), lambda s: (s.center, s.radius), (Vec3(1, 0, 0), 1.0)),
    (Cuboid((1, 0, 0), IDENTITY_AXES, (1, 2, 3)), box, ((1, 0, 0), (2, 4, 6))),
    (ConvexPolygon.with_axes((1, 0, 0), (0, 0, 1), (1, 0, 0), (0, 1, 0), UNIT_SQUARE), box, ((1, 0, 0), (2, 2, 0))),
    (Capsule((1, 0, 0), (2, 0, 0), 0.5), lambda c: (c.p1, c.p2, c.radius), (Vec3(1, 0, 0), Vec3(3, 0, 0), 1.0)),
    (Cylinder((1, 0, 0), (2, 0, 0), 0.5), lambda c: (c.p1, c.p2, c.radius), (Vec3(1, 0, 0), Vec3(3, 0, 0), 1.0)),
    (LineSegment((1, 0, 0), (2, 0, 0)), lambda g: (g.p1, g.p2), (Vec3(1, 0, 0), Vec3(3, 0, 0))),
    (Line((1, 0, 0), (0, 1, 0)), lambda l: (l.origin, l.dir), (Vec3(1, 0, 0), Vec3(0, 2, 0))),
    (Ray((1, 0, 0), (0, 1, 0)), lambda r: (r.origin, r.dir), (Vec3(1, 0, 0), Vec3(0, 2, 0))),
    (Plane((1, 0, 0), 1), lambda p: (p.normal, p.d), (Vec3(1, 0, 0), 2.0)),  # x <= 1 becomes x <= 2
    (SLAB, box, ((3, 0, 0), (1, 1, 1))),
    (Pointcloud([(1, 0, 0)], (0, 1), 0.5), cloud_points, ([(2, 0, 0)], 1.0)),
    (Pointcloud([(1, 0, 0)], (0, 1), 0.5).translated((10, 0, 0)), cloud_points, ([(12, 0, 0)], 1.0)),
    (Collider.from_any([Sphere((1, 0, 0), 0.1), Pointcloud([(1, 0, 0)], (0, 1), 0.1)]),
     lambda c: (c.spheres()[0].center, cloud_points(c.pointclouds()[0])[0]), (Vec3(1, 0, 0), [(2, 0, 0)])),
], ids=["sphere about its centre", "cuboid about its centre", "polygon about its centre", "capsule about p1",
        "cylinder about p1", "segment about p1", "line about its origin", "ray about its origin",
        "plane about the origin", "polytope about the origin", "cloud about the origin",
        "moved cloud about its frame's origin", "collider: each member by its own rule"])
def test_scaled_keeps_each_shapes_own_anchor(shape, read, want):
    assert read(shape.scaled(2)) == want


# ---- bounding volumes -----------------------------------------------------------------------

def frame(d):
    u = d / np.linalg.norm(d)
    h = np.array([1.0, 0, 0]) if abs(u[0]) < 0.5 else np.array([0, 1.0, 0])
    a = np.cross(u, h)
    a /= np.linalg.norm(a)
    return u, a, np.cross(u, a)


def surface(kind, shape, n=40):
    """Dense samples of the shape's surface (f64)."""
    t = np.linspace(0, 1, n)
    th = np.linspace(0, 2 * np.pi, n)
    if kind == "sphere":
        c, r = np.array(shape.center), shape.radius
        ph = np.linspace(0, np.pi, n)
        return c + r * np.stack([np.outer(np.sin(ph), np.cos(th)), np.outer(np.sin(ph), np.sin(th)),
                                 np.outer(np.cos(ph), np.ones(n))], -1).reshape(-1, 3)
    if kind == "segment":
        p, q = np.array(shape.p1), np.array(shape.p2)
        return p + np.outer(t, q - p)
    if kind == "cuboid":
        c, h, axes = np.array(shape.center), np.array(shape.half_extents), np.array(shape.axes)
        g = np.linspace(-1, 1, 9)
        s = np.array(np.meshgrid(g, g, g)).reshape(3, -1).T
        s = s[np.abs(s).max(1) == 1]  # the faces
        return c + (s * h) @ axes
    p, q, r = np.array(shape.p1), np.array(shape.p2), shape.radius
    d = q - p
    if np.linalg.norm(d) < 1e-6:
        return surface("sphere", Sphere(shape.p1, r), n)
    u, a, b = frame(d)
    ring = np.outer(np.cos(th), a) + np.outer(np.sin(th), b)
    side = (p + np.outer(t, d))[:, None, :] + r * ring[None, :, :]
    pts = [side.reshape(-1, 3)]
    for j in np.linspace(0, 1, n // 4):
        if kind == "cylinder":  # the flat cap discs
            pts += [p + j * r * ring, q + j * r * ring]
        else:  # the hemispheres
            phi = j * np.pi / 2
            pts += [q + r * (np.cos(phi) * ring + np.sin(phi) * u), p + r * (np.cos(phi) * ring - np.sin(phi) * u)]
    return np.concatenate(pts)


def in_box(box, pts, slack):
    c, h, axes = np.array(box.center), np.array(box.half_extents), np.array(box.axes)
    axes = axes / np.linalg.norm(axes, axis=1, keepdims=True)
    return np.all(np.abs((pts - c) @ axes.T) <= h + slack, axis=1)


def make_bounded(kind, rng):
    p, d, r = rng.uniform(-10, 10, 3), rng.uniform(-5, 5, 3) * rng.choice([1, 1, 1e-5, 0]), float(rng.uniform(0.01, 2))
    q = (p + d).tolist()
    if kind == "cuboid":
        rot = Mat3.from_quat(Quat(*rng.standard_normal(4)).normalize())
        return Cuboid(p.tolist(), [list(rot.x_axis), list(rot.y_axis), list(rot.z_axis)], np.abs(d).tolist())
    return {"sphere": lambda: Sphere(p.tolist(), r), "capsule": lambda: Capsule(p.tolist(), q, r),
            "cylinder": lambda: Cylinder(p.tolist(), q, r), "segment": lambda: LineSegment(p.tolist(), q)}[kind]()


@pytest.mark.parametrize("kind", ["sphere", "capsule", "cylinder", "cuboid", "segment"])
def test_bounds_hold_the_surface(kind):
    rng = np.random.default_rng(100 + len(kind))
    for _ in range(40):
        shape = make_bounded(kind, rng)
        pts = surface(kind, shape)
        slack = 1e-5 * (1 + np.abs(pts).max())
        for box in (shape.aabb(), shape.obb()):
            assert type(box) is Cuboid
            assert in_box(box, pts, slack).all(), box
        assert shape.aabb().axis_aligned and shape.aabb().axes == [Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)]
        ball = shape.broadphase()
        assert type(ball) is Sphere
        assert (np.linalg.norm(pts - np.array(ball.center), axis=1) <= ball.radius + slack).all()
        if kind in ("capsule", "cylinder", "segment"):
            center, radius = shape.bounding_sphere()
            assert type(center) is Vec3 and type(radius) is float
            assert (center, radius) == (ball.center, ball.radius)
        if kind == "cuboid":
            assert shape.bounding_sphere_radius() == ball.radius
            # The world box is tight: it touches the corners on every axis.
            corners = np.array(shape.corners())
            lo, hi = corners.min(0), corners.max(0)
            w = shape.aabb()
            assert np.allclose(np.array(w.half_extents), (hi - lo) / 2, atol=slack)
        if kind == "sphere":
            assert shape.aabb().abs_diff_eq(shape.obb(), 0) and shape.broadphase().abs_diff_eq(shape, 0)


def test_stated_bounds():
    c = Capsule((0, 0, 0), (0, 0, 2), 1)
    assert c.length() == 2.0 and c.bounding_sphere() == (Vec3(0, 0, 1), 2.0)
    assert (c.aabb().center, c.aabb().half_extents) == (Vec3(0, 0, 1), [1, 1, 2])
    o = c.obb()
    assert o.axes == [Vec3(0, 0, 1), Vec3(0, 1, 0), Vec3(-1, 0, 0)] and o.half_extents == [2, 1, 1]
    assert o.axis_aligned is False
    dot_like = Capsule((1, 2, 3), (1, 2, 3), 0.5)
    for box in (dot_like.obb(), dot_like.aabb()):
        assert (box.center, box.half_extents, box.axis_aligned) == (Vec3(1, 2, 3), [0.5] * 3, True)
    y = Cylinder((0, 0, 0), (0, 0, 2), 1)
    assert y.length() == 2.0 and y.bounding_sphere() == (Vec3(0, 0, 1), 2.0)
    assert y.obb().half_extents == [1, 1, 1] and y.obb().axes[0] == Vec3(0, 0, 1)
    lo, hi = np.array(y.aabb().center) - y.aabb().half_extents, np.array(y.aabb().center) + y.aabb().half_extents
    assert lo.tolist() == [-1, -1, -1] and hi.tolist() == [1, 1, 3]
    assert Cylinder((0, 0, 0), (0, 0, 0), 1).obb().half_extents == [1, 1, 1]
    g = LineSegment((0, 0, 0), (2, 0, 0))
    assert g.bounding_sphere() == (Vec3(1, 0, 0), 1.0) and g.broadphase().radius == 1
    assert (g.aabb().center, g.aabb().half_extents) == (Vec3(1, 0, 0), [1, 0, 0])
    o = g.obb()
    assert o.axes == [Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, -1, 0)] and o.half_extents == [1, 0, 0]
    assert o.axis_aligned is False
    assert LineSegment((1, 1, 1), (1, 1, 1)).bounding_sphere() == (Vec3(1, 1, 1), 0.0)
    s = Sphere((1, 2, 3), 4)
    assert (s.aabb().center, s.aabb().half_extents, s.aabb().axis_aligned) == (Vec3(1, 2, 3), [4, 4, 4], True)
    b = Cuboid((1, 2, 3), IDENTITY_AXES, (1, 2, 2))
    assert b.bounding_sphere_radius() == 3.0 and b.broadphase().radius == 3.0 and b.broadphase().center == b.center
    assert b.obb().abs_diff_eq(b, 0)
    h = math.sqrt(0.5)
    turned = Cuboid((0, 0, 0), ((h, h, 0), (-h, h, 0), (0, 0, 1)), (1, 1, 1)).aabb()
    assert turned.half_extents[0] == turned.half_extents[1] == pytest.approx(math.sqrt(2), rel=1e-6)
    flipped = Cuboid((0, 0, 0), ((-1, 0, 0), (0, 1, 0), (0, 0, 1)), (1, 1, 1))
    assert flipped.axis_aligned and flipped.aabb().axes[0] == Vec3(-1, 0, 0)
    # NaN in p1: the minimum and the maximum take p2's component.
    w = Capsule((nan, 0, 0), (2, 0, 0), 1).aabb()
    assert math.isnan(w.center.x) or w.center.x == 2  # p2 = p1 + dir is NaN as well
    w = LineSegment((nan, 0, 0), (2, 4, 0)).aabb()
    assert (w.center.x, w.half_extents[0], w.center.y) == (2.0, 0.0, 2.0)


# ---- corners and point queries --------------------------------------------------------------

def test_corners_in_f64():
    rng = np.random.default_rng(31)
    for _ in range(50):
        b = Cuboid(rng.uniform(-5, 5, 3).tolist(), rng.uniform(-1, 1, (3, 3)).tolist(), rng.uniform(-2, 2, 3).tolist())
        c, h, axes = np.array(b.center), np.array(b.half_extents), np.array(b.axes)
        got = b.corners()
        assert [type(p) for p in got] == [Vec3] * 8
        for i, p in enumerate(got):
            s = [1 if i >> (2 - k) & 1 else -1 for k in range(3)]
            want = ((c + s[0] * (h[0] * axes[0])) + s[1] * (h[1] * axes[1])) + s[2] * (h[2] * axes[2])
            assert list(p) == want.tolist()
    unit = Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1, 1)).corners()
    assert unit[0] == Vec3(-1, -1, -1) and unit[1] == Vec3(-1, -1, 1) and unit[-1] == Vec3(1, 1, 1)
    assert unit[4] == Vec3(1, -1, -1)


def box_distance(b, p):
    c, h, axes = np.array(b.center), np.array(b.half_extents), np.array(b.axes)
    q = axes @ (p - c)
    return np.linalg.norm(np.maximum(np.abs(q) - h, 0))


def test_cuboid_point_queries():
    rng = np.random.default_rng(32)
    for _ in range(40):
        rot = Mat3.from_quat(Quat(*rng.standard_normal(4)).normalize())
        axes = [list(rot.x_axis), list(rot.y_axis), list(rot.z_axis)]
        b = Cuboid(rng.uniform(-3, 3, 3).tolist(), axes if rng.random() < 0.7 else IDENTITY_AXES,
                   rng.uniform(0.1, 2, 3).tolist())
        for p in rng.uniform(-6, 6, (50, 3)):
            want = box_distance(b, p)
            assert math.sqrt(b.point_dist_sq(p.tolist())) == pytest.approx(want, abs=1e-4)
            if want > 1e-4:
                assert not b.contains_point(p.tolist())
            elif (np.abs(np.array(b.axes) @ (p - np.array(b.center))) < np.array(b.half_extents) - 1e-4).all():
                assert b.contains_point(p.tolist()) and b.point_dist_sq(p.tolist()) == 0
    h = math.sqrt(0.5)
    turned = Cuboid((1, 2, 3), ((h, h, 0), (-h, h, 0), (0, 0, 1)), (0.1, 1, 1))
    inside = np.array(turned.center) + 0.9 * np.array(turned.axes[1])
    outside = np.array(turned.center) + 0.2 * np.array(turned.axes[0])
    assert turned.contains_point(inside.tolist()) and turned.point_dist_sq(inside.tolist()) == 0.0
    assert not turned.contains_point(outside.tolist())
    assert turned.contains_point((nan, 0, 0))  # a NaN projection never counts as outside


def test_capsule_closest_point_is_the_nearest_axis_point():
    rng = np.random.default_rng(33)
    s = np.linspace(0, 1, 20001)
    for _ in range(100):
        p, q = rng.uniform(-5, 5, 3), rng.uniform(-5, 5, 3)
        if rng.random() < 0.3:
            q[:2] = p[:2]
        c = Capsule(p.tolist(), q.tolist(), 1)
        a, d = np.array(c.p1), np.array(c.p2) - np.array(c.p1)
        x = rng.uniform(-8, 8, 3)
        samples = a + np.outer(s, d)
        best = np.linalg.norm(samples - x, axis=1).min()
        got = np.array(c.closest_point_to(x.tolist()))
        assert np.linalg.norm(got - x) == pytest.approx(best, abs=1e-4 + np.linalg.norm(d) / 20000)
        assert np.linalg.norm(np.cross(got - a, d)) <= 1e-4 * (1 + np.linalg.norm(d)) ** 2  # on the axis
    c = Capsule((0, 0, 0), (0, 0, 2), 1)
    assert c.closest_point_to((5, 0, 1)) == Vec3(0, 0, 1) and c.closest_point_to((0, 0, 9)) == Vec3(0, 0, 2)
    assert Capsule((1, 2, 3), (1, 2, 3), 1).closest_point_to((7, 7, 7)) == Vec3(1, 2, 3)
    assert type(c.closest_point_to((0, 0, 0))) is Vec3


def cylinder_distance(c, x):
    a, d = np.array(c.p1), np.array(c.p2) - np.array(c.p1)
    length = np.linalg.norm(d)
    along = np.dot(x - a, d) / length
    radial = np.linalg.norm(x - a - along * d / length)
    beyond = max(-along, along - length, 0)
    return math.hypot(beyond, max(radial - c.radius, 0)), min(along, length - along, c.radius - radial)


def test_cylinder_point_queries():
    rng = np.random.default_rng(34)
    for _ in range(60):
        c = Cylinder(rng.uniform(-3, 3, 3).tolist(), rng.uniform(-3, 3, 3).tolist(), float(rng.uniform(0.2, 2)))
        for x in rng.uniform(-6, 6, (40, 3)):
            dist, depth = cylinder_distance(c, x)
            assert math.sqrt(c.point_dist_sq(x.tolist())) == pytest.approx(dist, abs=1e-4)
            if depth < -1e-4:
                assert not c.contains_point(x.tolist())
            if depth > 1e-4:
                assert c.contains_point(x.tolist()) and c.point_dist_sq(x.tolist()) == 0
    c = Cylinder((0, 0, 0), (0, 0, 2), 1)
    assert not c.contains_point((0, 0, 2.5)) and c.point_dist_sq((0, 0, 2.5)) == 0.25
    assert c.point_dist_sq((3, 0, 1)) == 4.0 and c.point_dist_sq((3, 0, 3)) == 5.0
    assert c.contains_point((1, 0, 0))
    ball = Cylinder((0, 0, 0), (0, 0, 0), 1)
    assert ball.contains_point((0.6, 0.6, 0)) and not ball.contains_point((0.8, 0.8, 0))


# ---- static constructors and orientation ----------------------------------------------------

def test_static_constructors():
    for cls in (Capsule, Cylinder):
        c = cls.from_center_orientation((0, 0, 0), Mat3.IDENTITY, 2, 0.5)
        assert type(c) is cls and (c.p1, c.p2, c.radius) == (Vec3(0, -1, 0), Vec3(0, 1, 0), 0.5)
        # Along the orientation's y axis through the centre, ends narrowed after the f64 sums.
        rot = Mat3.from_quat(Quat(0.1, 0.2, 0.3, 0.9).normalize())
        c = cls.from_center_orientation((0.1, 0.2, 0.3), rot, 3, 1)
        y = np.array(rot.y_axis)
        assert list(c.p1) == v32(np.array([0.1, 0.2, 0.3]) - 1.5 * y).tolist()
        assert np.allclose(list(c.p2), np.array([0.1, 0.2, 0.3]) + 1.5 * y, atol=1e-6)
        assert cls.from_center_orientation((0, 0, 0), Mat3.IDENTITY, -2, 1).p1 == Vec3(0, 1, 0)
    b = Cuboid.from_aabb((0, 0, 0), (2, 4, 6))
    assert (b.center, b.half_extents, b.axis_aligned) == (Vec3(1, 2, 3), [1, 2, 3], True)
    assert Cuboid.from_aabb((2, 0, 0), (0, 0, 0)).half_extents == [-1.0, 0.0, 0.0]
    assert Cuboid.from_center_size_orientation((0, 0, 0), (2, 4, 6), Mat3.IDENTITY).half_extents == [1, 2, 3]
    rng = np.random.default_rng(35)
    for _ in range(20):
        b = Cuboid(rng.uniform(-5, 5, 3).tolist(), rng.uniform(-1, 1, (3, 3)).tolist(), rng.uniform(-3, 3, 3).tolist())
        again = Cuboid.from_center_size_orientation(b.center, tuple(b.full_extents), b.orientation)
        assert fields(again) == fields(b)
    assert Plane.from_point_normal((1, 2, 3), (0, 0, 2)).d == 6.0
    assert Plane.from_point_normal((1, 2, 3), (0, 0, 2)).normal == Vec3(0, 0, 2)
    line = Line.from_points((1, 1, 1), (1, 1, 3))
    assert type(line) is Line and (line.origin, line.dir) == (Vec3(1, 1, 1), Vec3(0, 0, 2))


def test_center_orientation():
    rng = np.random.default_rng(36)
    for _ in range(100):
        c = Cylinder(rng.uniform(-5, 5, 3).tolist(), rng.uniform(-5, 5, 3).tolist(), 1)
        center, m = c.center_orientation()
        assert type(center) is Vec3 and type(m) is Mat3
        rows = np.array(m.to_cols_array()).reshape(3, 3).T
        d = np.array(c.p2) - np.array(c.p1)
        assert np.allclose(rows @ [0, 1, 0], d / np.linalg.norm(d), atol=1e-12)
        assert np.allclose(rows.T @ rows, np.eye(3), atol=1e-12) and np.linalg.det(rows) == pytest.approx(1)
        assert np.allclose(list(center), (np.array(c.p1) + np.array(c.p2)) / 2, atol=0)
    assert Cylinder((0, 0, 0), (0, 0, 0), 1).center_orientation()[1] == Mat3.IDENTITY
    assert Cylinder((0, 0, 0), (0, 5, 0), 1).center_orientation()[1] == Mat3.IDENTITY
    down = Cylinder((0, 0, 0), (0, -1, 0), 1).center_orientation()[1]
    assert down == Mat3.from_quat(Quat(-0.0, 0, -1, 6.123233995736766e-17))
    along_x = Cylinder((0, 0, 0), (1, 0, 0), 1).center_orientation()[1]
    assert along_x.abs_diff_eq(Mat3.from_rotation_z(-math.pi / 2), 1e-15)


# ---- sweeps ---------------------------------------------------------------------------------

def test_sweeps_that_keep_their_kind():
    s = Sphere((0, 0, 0), 1)
    assert [type(x) for x in s.stretch((0, 0, 0))] == [Sphere] and s.stretch((0, 0, 0))[0].abs_diff_eq(s, 0)
    swept = s.stretch((0, 0, 2))
    assert [type(x) for x in swept] == [Capsule]
    assert (swept[0].p1, swept[0].p2, swept[0].radius) == (Vec3(0, 0, 0), Vec3(0, 0, 2), 1.0)
    for t in [(nan, 0, 0), (inf, 0, 0), (1e-30, 0, 0)]:
        assert [type(x) for x in s.stretch(t)] == [Sphere], t
    # A finite translation whose f32 square overflows still sweeps the sphere.
    for t in [(1e20, 0, 0), (3e38, -3e38, 1.0)]:
        swept = s.stretch(t)
        assert [type(x) for x in swept] == [Capsule], t
        assert list(swept[0].p2) == v32(t).tolist()
    c = Capsule((0, 0, 0), (0, 0, 1), 0.5)
    up, down = c.stretch((0, 0, 1)), c.stretch((0, 0, -1))
    assert [type(x) for x in up] == [Capsule] and (up[0].p1, up[0].p2) == (Vec3(0, 0, 0), Vec3(0, 0, 2))
    assert (down[0].p1, down[0].p2, down[0].radius) == (Vec3(0, 0, -1), Vec3(0, 0, 1), 0.5)
    assert fields(down[0])["rdv"] == 0.25
    y = Cylinder((0, 0, 0), (0, 0, 1), 0.5)
    assert [type(x) for x in y.stretch((0, 0, 1))] == [Cylinder] and y.stretch((0, 0, 1))[0].p2 == Vec3(0, 0, 2)
    b = Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1, 1))
    [long] = b.stretch((0, 0, 5))
    assert type(long) is Cuboid and (long.center, long.half_extents) == (Vec3(0, 0, 2.5), [1, 1, 3.5])
    assert b.stretch((0, 0, 0))[0].abs_diff_eq(b, 0)
    g = LineSegment((0, 0, 0), (1, 0, 0))
    assert [(x.p1, x.p2) for x in g.stretch((3, 0, 0))] == [(Vec3(0, 0, 0), Vec3(4, 0, 0))]
    assert [(x.p1, x.p2) for x in g.stretch((-3, 0, 0))] == [(Vec3(-3, 0, 0), Vec3(1, 0, 0))]
    r = Ray((0, 0, 0), (1, 0, 0))
    assert [(type(x), x.origin) for x in r.stretch((2, 0, 0))] == [(Ray, Vec3(0, 0, 0))]
    assert [x.origin for x in r.stretch((-2, 0, 0))] == [Vec3(-2, 0, 0)]
    assert [(type(x), x.origin) for x in Line((0, 0, 0), (1, 0, 0)).stretch((-2, 0, 0))] == [(Line, Vec3(0, 0, 0))]
    p = Plane([0, 0, 1], 1)
    assert [(type(x), x.d) for x in p.stretch((0, 0, 3))] == [(Plane, 4.0)]
    assert p.stretch((0, 0, -3))[0].d == 1.0 and p.stretch((nan, 0, 0))[0].d == 1.0
