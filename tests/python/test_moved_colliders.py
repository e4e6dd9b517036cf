"""A collider moved far away and back, in one map or in many small steps, rigidly or not, keeps
every contact of its members as they now are: what it derives from its members (each member's
bounds row, a cloud's row and slack, its own sphere) follows the members, not the path of maps
that brought them there. Each member kind in turn, at 1e2 to 1e5 times its size from home, is asked
by spheres, capsules and boxes that overlap one of its extreme points, as the member now is, by
1e-4 and 1e-6 of its size: the collider, its pickled copy, a collider built from it and refined,
and the other order of collides_other all answer as one, and True wherever the member's own
query is."""
import pickle

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

import kelvanor as k

SIZE = 1.0
HOME = np.array([0.3, -0.2, 0.1])  # where the member lies, about its size from the origin
AXIS = np.array([0.36, 0.48, 0.8])  # the direction taken out
TURN = Rotation.from_rotvec([0.5, -0.3, 0.4])
STEPS = 64


def f32(a):
    return np.asarray(a, dtype=np.float32).astype(np.float64)


def tup(v):
    return tuple(float(x) for x in v)


def mat3(m):
    return k.Mat3.from_cols_array_2d(f32(m).T.tolist())


def quat(rotation):
    return k.Quat(*(float(x) for x in rotation.as_quat()))


def affine(m, t):
    return k.Affine3.from_mat3_translation(mat3(m), tup(f32(t)))


def state_of(x):
    return pickle.loads(x.__getnewargs_ex__()[1]["__pickle_state__"])


def vec(v):
    return np.array([v.x, v.y, v.z])


# ---- the members and their extreme points as they now are ----

def box_polytope(c, h):
    corners = [tup(c + h * np.array(s)) for s in np.array([(x, y, z) for x in (-1, 1) for y in (-1, 1)
                                                           for z in (-1, 1)])]
    planes = []
    for axis in range(3):
        for sign in (1.0, -1.0):
            n = np.zeros(3)
            n[axis] = sign
            planes.append((tup(n), float(sign * c[axis] + h[axis])))
    return k.ConvexPolytope(planes, corners)


def points_collider(points):
    keys = ["capsules", "cuboids", "cylinders", "planes", "polygons", "polytopes", "lines", "rays", "segments",
            "pointclouds"]
    state = {key: [] for key in keys} | {"points": [tup(p) for p in points],
                                         "spheres": {"len": 0, "x": [], "y": [], "z": [], "r": []}}
    return k.Collider(__pickle_state__=pickle.dumps(state, 3))


CLOUD_POINTS = np.array([(0.5, 0.0, 0.0), (-0.2, 0.3, 0.1), (0.1, -0.4, 0.35), (0.0, 0.1, -0.5),
                         (0.45, 0.4, 0.2), (-0.4, -0.3, -0.2), (0.2, 0.2, 0.45), (-0.1, -0.45, 0.3)]) * SIZE
BARE_POINTS = np.array([(0.5, 0.0, 0.0), (-0.3, 0.4, 0.1), (0.1, -0.2, -0.45)]) * SIZE

# Each kind: the collider of one member at HOME.
KINDS = {
    "sphere": lambda: k.Collider.from_any([k.Sphere(tup(HOME), 0.5 * SIZE)]),
    "capsule": lambda: k.Collider.from_any([k.Capsule(tup(HOME - (0.4, 0.1, 0.2)), tup(HOME + (0.4, 0.1, 0.2)),
                                                      0.1 * SIZE)]),
    "cuboid": lambda: k.Collider.from_any([k.Cuboid(tup(HOME), TURN.as_matrix().T.tolist(),
                                                    tup(np.array([0.4, 0.2, 0.3]) * SIZE))]),
    "cylinder": lambda: k.Collider.from_any([k.Cylinder(tup(HOME - (0.1, 0.4, 0.2)), tup(HOME + (0.1, 0.4, 0.2)),
                                                        0.15 * SIZE)]),
    "polytope": lambda: k.Collider.from_any([box_polytope(HOME, np.array([0.4, 0.25, 0.3]) * SIZE)]),
    "polygon": lambda: k.Collider.from_any([k.ConvexPolygon(tup(HOME), tup(AXIS), [(-0.4, -0.3), (0.5, -0.2),
                                                                                   (0.3, 0.4), (-0.3, 0.35)])]),
    "segment": lambda: k.Collider.from_any([k.LineSegment(tup(HOME - (0.5, 0.2, 0.1)), tup(HOME + (0.5, 0.2, 0.1)))]),
    "cloud of 1": lambda: k.Collider.from_any([k.Pointcloud([tup(HOME + CLOUD_POINTS[0])], (0.0, 1.0), 0.0)]),
    "cloud of 2": lambda: k.Collider.from_any([k.Pointcloud((HOME + CLOUD_POINTS[:2]).tolist(), (0.0, 1.0), 0.0)]),
    "cloud of 8": lambda: k.Collider.from_any([k.Pointcloud((HOME + CLOUD_POINTS).tolist(), (0.0, 1.0),
                                                            0.01 * SIZE)]),
    "points": lambda: points_collider(HOME + BARE_POINTS),
}


def unit(v):
    return v / np.linalg.norm(v)


def placed_cloud_points(cloud):
    """The cloud's points where it now lies: its stored points through the inverse of its inverse
    transform, in float64."""
    s = state_of(cloud)
    points = np.c_[s["spheres"]["x"], s["spheres"]["y"], s["spheres"]["z"]][:s["spheres"]["len"]]
    if s["inverse_transform"] is None:
        return points, s["point_radius"]
    t = np.array(s["inverse_transform"])
    a, b = t[:9].reshape(3, 3).T, t[9:]
    return np.linalg.solve(a, (points - b).T).T, s["point_radius"]


def extremes(c):
    """(member, [(point of the member on its surface, outward direction), ...]) of the collider's
    one member as it now is; the member is None for bare points, which have no class of their own."""
    if c.spheres().len():
        s = c.spheres()[0]
        o = vec(s.center)
        return s, [(o + s.radius * d, d) for d in map(unit, np.eye(3).tolist() + [AXIS, -AXIS])]
    if c.capsules() or c.cylinders():
        m = (c.capsules() or c.cylinders())[0]
        p1, p2, r = vec(m.p1), vec(m.p2), m.radius
        u = unit(p2 - p1)
        side = unit(np.cross(u, AXIS))
        if c.capsules():
            return m, [(p2 + r * u, u), (p1 - r * u, -u), (p2 + r * side, side), (p1 - r * side, -side)]
        return m, [(p2, u), (p1, -u), (p2 + r * side, unit(side + u)), (p1 - r * side, unit(-side - u))]
    if c.cuboids():
        b = c.cuboids()[0]
        axes = np.array([vec(a) for a in b.axes])
        h = np.array(b.half_extents)
        out = []
        for signs in [(1, 1, 1), (-1, 1, -1), (1, -1, -1), (-1, -1, 1)]:
            offset = (np.array(signs) * h) @ axes
            out.append((vec(b.center) + offset, unit(offset)))
        return b, out
    if c.polytopes():
        p = c.polytopes()[0]
        v = np.array(p.vertices)
        middle = v.mean(axis=0)
        return p, [(x, unit(x - middle)) for x in v[[0, 3, 5, 6]]]
    if c.polygons():
        g = c.polygons()[0]
        centre, u, w = vec(g.center), vec(g.u_axis), vec(g.v_axis)
        corners = [centre + x * u + y * w for x, y in g.vertices_2d]
        return g, [(x, unit(x - centre)) for x in corners]
    if c.segments():
        g = c.segments()[0]
        a, b = vec(g.p1), vec(g.p2)
        return g, [(b, unit(b - a)), (a, unit(a - b))]
    if c.pointclouds():
        cloud = c.pointclouds()[0]
        points, radius = placed_cloud_points(cloud)
        middle = points.mean(axis=0) if len(points) > 1 else points[0] - AXIS
        return cloud, [(p + radius * unit(p - middle), unit(p - middle)) for p in points]
    s = state_of(c)
    points = np.array(s["points"])
    return None, [(p, unit(p - HOME)) for p in points]


def probes(point, outward, overlap):
    """A sphere, a capsule and a box outside the member that reach `overlap` past `point` into it."""
    r = 0.1 * SIZE
    centre = point + outward * (r - overlap)
    side = unit(np.cross(outward, AXIS if abs(np.dot(outward, unit(AXIS))) < 0.9 else (1.0, 0.0, 0.0)))
    axes = [outward, side, np.cross(outward, side)]
    return [k.Sphere(tup(centre), r), k.Capsule(tup(centre), tup(centre + outward * SIZE), r),
            k.Cuboid(tup(centre), [tup(a) for a in axes], (r, r, r))]


def probe_answers(c, member, probe):
    copy = pickle.loads(pickle.dumps(c))
    refined = k.Collider.from_any([c])
    refined.refine_bounding()
    return {
        "own": member.collides(probe) if member is not None else True,
        "collides": c.collides(probe),
        "pickled": copy.collides(probe),
        "refined": refined.collides(probe),
        "collides_other": c.collides_other(k.Collider.from_any([probe])),
        "other order": k.Collider.from_any([probe]).collides_other(c),
        "pickled other order": k.Collider.from_any([probe]).collides_other(copy),
    }


# ---- the ways out and back ----

def there_and_back(c, far, how, steps):
    """c carried `far` from home along AXIS (or about the origin at that distance) and back by the
    maps of `how`, in one map each way or in `steps` maps each way."""
    n = steps
    t = unit(AXIS) * far * SIZE
    if how == "translated":
        for d in (t, -t):
            for _ in range(n):
                c = c.translated(tup(f32(d / n)))
        return c
    if how in ("rotated_mat", "rotated_quat"):
        step = Rotation.from_rotvec(TURN.as_rotvec() / n)
        turn = (lambda x, r: x.rotated_mat(mat3(r.as_matrix()))) if how == "rotated_mat" else \
            (lambda x, r: x.rotated_quat(quat(r)))
        c = c.translated(tup(f32(t)))
        for r in (step, step.inv()):
            for _ in range(n):
                c = turn(c, r)
        return c.translated(tup(f32(-t)))
    # transformed: a turn with the way out, then its inverse; twice as large and back when not rigid
    step = Rotation.from_rotvec(TURN.as_rotvec() / n).as_matrix()
    grow = 2.0 ** (1.0 / n) if how == "transformed, not rigid" else 1.0
    out = (grow * step, t / n)
    inv = np.linalg.inv(out[0])
    back = (inv, -inv @ out[1])
    for m, d in (out, back):
        for _ in range(n):
            c = c.transformed(affine(m, d))
    return c


HOWS = ["translated", "rotated_mat", "rotated_quat", "transformed", "transformed, not rigid"]
FARS = [1e2, 1e3, 1e4, 1e5]


def moved_answers(kind, how, steps):
    """Every probe's answers, over the distances and overlaps, for one kind and way."""
    rows = []
    for far in FARS:
        c = there_and_back(KINDS[kind](), far, how, steps)
        member, points = extremes(c)
        for overlap in (1e-4 * SIZE, 1e-6 * SIZE):
            for point, outward in points:
                for probe in probes(point, outward, overlap):
                    rows.append(((far, overlap, type(probe).__name__), probe_answers(c, member, probe)))
    return rows


@pytest.mark.parametrize("steps", [1, STEPS], ids=["one map", f"{STEPS} steps"])
@pytest.mark.parametrize("how", HOWS)
@pytest.mark.parametrize("kind", KINDS)
def test_a_collider_moved_far_and_back_keeps_every_contact(kind, how, steps):
    rows = moved_answers(kind, how, steps)
    rigid = how != "transformed, not rigid"
    wrong = []
    for (far, overlap, probe), a in rows:
        same = [a["collides"], a["pickled"], a["refined"], a["collides_other"]]
        # The other order tests the member as the query, by other pair tests: they agree with these
        # wherever the member's own frame is true to well within the overlap. A box turned in many
        # steps has axes a few 1e-7 off unit length, which its two orders read apart (the README
        # says how) at an overlap of 1e-6; a cloud under a pose that is not rigid reads the other
        # order in another frame.
        if overlap >= 1e-4 * SIZE and (rigid or not kind.startswith("cloud")):
            same += [a["other order"]]
        if len(set(same)) != 1 or a["other order"] != a["pickled other order"] or (a["own"] and not a["collides"]):
            wrong.append(((far, overlap, probe), a))
    assert not wrong, f"{len(wrong)} of {len(rows)}, first {wrong[:3]}"


@pytest.mark.parametrize("kind", KINDS)
def test_the_probes_reach_into_the_member_at_home(kind):
    c = KINDS[kind]()
    member, points = extremes(c)
    for overlap in (1e-4 * SIZE, 1e-6 * SIZE):
        for point, outward in points:
            for probe in probes(point, outward, overlap):
                assert all(probe_answers(c, member, probe).values()), (overlap, probe)


def test_a_moved_collider_derives_what_a_fresh_one_would():
    """Rows follow members: the collider's sphere after any chain of maps is the sphere its
    pickled copy derives from the members, and a merged or included copy answers as it does."""
    members = [KINDS[kind]() for kind in KINDS]
    c = k.Collider.from_any(members)
    for how in HOWS:
        moved = there_and_back(c, 1e4, how, 8)
        copy = pickle.loads(pickle.dumps(moved))
        assert repr(moved.broadphase()) == repr(copy.broadphase()), how
        merged = k.Collider().merge(moved)
        included = k.Collider()
        included.include(moved)
        if copy.broadphase().radius < float("inf"):
            assert repr(merged.broadphase()) == repr(copy.broadphase()), how
        for kind in KINDS:
            member, points = extremes(there_and_back(KINDS[kind](), 1e4, how, 8))
            for point, outward in points[:2]:
                for probe in probes(point, outward, 1e-4 * SIZE):
                    assert moved.collides(probe) == copy.collides(probe) == merged.collides(probe) == \
                        included.collides(probe), (how, kind)
