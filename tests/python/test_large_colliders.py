"""Colliders of many members, from a few hundred to a hundred thousand, answer every query as their
members do: as colliders of at most CHUNK of those members each, which walk their members whole,
answer together. So built at once or member by member, included, merged, moved and moved back,
scaled, pickled, with members whose values are NaN or infinite, whose radii are below 0 or whose
boxes' axes are not orthonormal, each kind of query and collides_other in both orders; and so on the
shapes of the scenes robots live in (a cube, a yard, a corridor, clusters, a voxel floor), built at
once and grown member by member in scan order."""
import math
import pickle

import numpy as np
import pytest

from scipy.spatial.transform import Rotation

from kelvanor import (Capsule, Collider, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment, Plane,
                      Pointcloud, Quat, Ray, Sphere)
from test_collider_queries import KINDS, random_shape, t

CHUNK = 32  # a collider of this many members walks every member
BOUNDED = ["sphere", "capsule", "cuboid", "cylinder", "polytope", "polygon", "segment"]
NAN, INF = math.nan, math.inf
IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1))


def spread_for(n):
    """Half the side of a cube that n members 0.2 to 1.2 across fill so that about a third of the
    queries of that size touch one."""
    return 1.1 * n ** (1 / 3)


def scatter(rng, n, kinds=BOUNDED, clouds=0):
    """n members of the kinds, at random in the cube of spread_for(n), and `clouds` point clouds."""
    s = spread_for(n)
    members = [random_shape(kind, rng).translated(tuple(rng.uniform(-s, s, 3)))
               for kind in rng.choice(kinds, n)]
    for _ in range(clouds):
        points = rng.uniform(-1, 1, (int(rng.integers(1, 40)), 3)) + rng.uniform(-s, s, 3)
        members.append(Pointcloud(points.tolist(), point_radius=float(rng.choice([0.0, 0.2]))))
    rng.shuffle(members)
    return members


def odd_members(s):
    """Members that no box can bound as the regular ones are bounded, about the cube of side 2s."""
    skew = ((2, 0, 0), (0.6, 0.8, 0), (0, 0, 0.5))
    return [Sphere((NAN, 0, 0), 1), Sphere((INF, 0, 0), 1), Sphere((0.5 * s, 0, 0), -0.4),
            Capsule((0, 0.3 * s, 0), (INF, 0.3 * s, 0), 0.2), Capsule((0, 0, -s), (0, 0, s), -0.2),
            Capsule((NAN, 1, 1), (2, 2, 2), 0.3), Cylinder((-s, 0, 0), (0, 0, 0), -0.1),
            Cuboid((0, -0.5 * s, 0), skew, (1, 1, 1)), Cuboid((0.2 * s, 0.2 * s, 0), IDENTITY, (-1, 0.5, 0.5)),
            Pointcloud([(0.1 * s, -0.1 * s, 0.2 * s), (0, 0, 0)], point_radius=NAN),
            Pointcloud([(1e30, 0, 0), (-0.4 * s, 0, 0)], point_radius=0.1)]


def chunked(members):
    return [Collider.from_any(members[i:i + CHUNK]) for i in range(0, len(members), CHUNK)]


def queries(rng, s, count):
    """count queries of each kind, about the cube of side 2s."""
    return [random_shape(kind, rng).translated(tuple(rng.uniform(-s, s, 3))) for kind in KINDS for _ in range(count)]


def assert_answers_as_parts(collider, parts, qs, what):
    want = [any(p.collides(q) for p in parts) for q in qs]
    got = [collider.collides(q) for q in qs]
    wrong = [(q, w) for q, w, g in zip(qs, want, got) if w != g]
    assert not wrong, f"{what}: {len(wrong)} of {len(qs)} wrong, first {wrong[0]}"
    other = [collider.collides_other(q) for q in qs]
    assert other == want, what
    return want


def built_by_adds(members):
    c = Collider()
    for m in members:
        c.add(m)
    return c


def built_by_includes(members):
    c = Collider.from_any(members[:1])
    for part in chunked(members[1:]):
        c.include(part)
    return c


def built_by_merges(members):
    half = len(members) // 2
    return Collider.from_any(members[:half]).merge(Collider.from_any(members[half:]))


BUILDS = {"from_any": Collider.from_any, "adds": built_by_adds, "includes": built_by_includes,
          "merge": built_by_merges}


@pytest.mark.parametrize("odd", [False, True], ids=["regular", "with odd members"])
def test_every_build_answers_as_its_members(odd):
    rng = np.random.default_rng(49 + odd)
    n = 1500
    s = spread_for(n)
    members = scatter(rng, n, clouds=40) + (odd_members(s) if odd else [])
    rng.shuffle(members)
    parts = chunked(members)
    qs = queries(rng, s, 40)
    for name, build in BUILDS.items():
        want = assert_answers_as_parts(build(members), parts, qs, name)
    spheres = [w for q, w in zip(qs, want) if isinstance(q, Sphere)]
    assert 5 < sum(spheres) < len(spheres) - 5  # the queries are near the members, some touch


TURN = Quat.from_axis_angle((0.36, 0.48, 0.8), 0.7)
MOTIONS = {
    "out and back": lambda c: c.translated((1e4, -3e3, 2e3)).translated((-1e4, 3e3, -2e3)),
    "in 64 steps": lambda c: _steps(c),
    "turned": lambda c: c.rotated_quat(TURN),
    "scaled": lambda c: c.scaled(1.75),
    "pickled": lambda c: pickle.loads(pickle.dumps(c)),
    "moved and pickled": lambda c: pickle.loads(pickle.dumps(c.translated((40.0, 0.0, 0.0)))),
}


def _steps(c):
    for _ in range(64):
        c = c.translated((1.5, -0.25, 0.75)).rotated_quat(Quat.from_axis_angle((0, 0, 1), 0.01))
    return c


@pytest.mark.parametrize("motion", MOTIONS.values(), ids=MOTIONS.keys())
def test_moved_colliders_answer_as_their_members_moved_alike(motion):
    """The moved collider against its parts moved the same way, so both hold the same members;
    queries about where the members now are."""
    rng = np.random.default_rng(7)
    n = 1200
    members = scatter(rng, n, clouds=30) + odd_members(spread_for(n))
    moved = motion(Collider.from_any(members))
    parts = [motion(p) for p in chunked(members)]
    centre = moved.broadphase().center
    s = spread_for(n) * 1.75
    qs = [q.translated((centre.x, centre.y, centre.z)) for q in queries(rng, s, 25)]
    assert_answers_as_parts(moved, parts, qs, "moved")


def test_a_hundred_thousand_members():
    rng = np.random.default_rng(100_000)
    n = 100_000
    s = spread_for(n)
    members = scatter(rng, n, kinds=["sphere", "capsule", "cuboid", "cylinder"])
    members += scatter(np.random.default_rng(1), 300, clouds=20)
    big = Collider.from_any(members)
    parts = chunked(members)
    qs = queries(rng, s, 8) + queries(rng, 1.1 * 300 ** (1 / 3), 8)
    want = assert_answers_as_parts(big, parts, qs, "100k")
    assert 0 < sum(want) < len(want)
    far = big.translated((3 * s, 0, 0))
    assert not far.collides_other(big) and not big.collides_other(far)


@pytest.mark.parametrize("odd", [False, True], ids=["regular", "with odd members"])
def test_collides_other_answers_as_the_pairs_of_parts(odd):
    """Two large colliders, a large and a small one either way, and each against itself."""
    rng = np.random.default_rng(11 + odd)
    n = 1000
    s = spread_for(n)
    extra = odd_members(s) if odd else []
    a_members = scatter(rng, n, clouds=20) + extra
    b_members = scatter(rng, n, clouds=20)
    a, b = Collider.from_any(a_members), Collider.from_any(b_members)
    a_parts, b_parts = chunked(a_members), chunked(b_members)
    for shift in [(0, 0, 0), (2 * s, 0, 0), (2 * s + 2, 0.5, 0), (0, 2.4 * s, 0), (3 * s, 3 * s, 3 * s)]:
        bs, bs_parts = b.translated(shift), [p.translated(shift) for p in b_parts]
        want = any(p.collides_other(q) for p in a_parts for q in bs_parts)
        assert a.collides_other(bs) == want and bs.collides_other(a) == want, shift
        for small in bs_parts[::7]:
            want = any(p.collides_other(small) for p in a_parts)
            assert a.collides_other(small) == want and small.collides_other(a) == want, shift
    assert a.collides_other(a) == any(p.collides_other(q) for p in a_parts for q in a_parts)


ODD_CLOUDS = [  # (points, point radius)
    ([(0.0, 0.0, 0.0), (1.0, 0.0, 0.0)], NAN), ([(0.0, 0.0, 0.0), (1.0, 0.0, 0.0)], -0.5),
    ([(0.0, 0.0, 0.0), (1.0, 0.0, 0.0)], INF), ([(0.0, 0.0, 0.0), (3e38, 0.0, 0.0)], 0.2),
    ([(3.0, 0.0, 0.0), (1.0, 0.0, 0.0)], 0.2),
]
ODD_OTHERS = [
    [Sphere((0.5, 0.1, 0), 0.3)], [Sphere((0.5, 0.1, 0), -0.05)], [Sphere((2.0, 0, 0), 0.3)],
    [Capsule((0.5, -1, 0), (0.5, 1, 0), -0.1), Sphere((9, 0, 0), 1)], [Cuboid((0.5, 0, 0), IDENTITY, (-0.1, 1, 1))],
    [Sphere((x, 0, 0), 0.1) for x in np.linspace(-20, 20, 81)],
]


@pytest.mark.parametrize("points, radius", ODD_CLOUDS)
@pytest.mark.parametrize("members", ODD_OTHERS, ids=lambda m: f"{len(m)} members")
def test_a_lone_cloud_answers_as_a_collider_of_it(points, radius, members):
    """A point cloud given to collides_other answers as the collider of that cloud alone, on
    either side: with NaN, infinite or negative radii, a point near the largest float. That answer
    is the members' own, but where a point radius is below 0 (the collider's bounds then follow the
    radius, the cloud's own test the square of a sum of radii)."""
    cloud = Pointcloud(points, point_radius=radius)
    c = Collider.from_any(members)
    alone = Collider.from_any([cloud])
    answer = c.collides_other(cloud)
    assert c.collides_other(alone) == alone.collides_other(c) == answer
    if not radius < 0:
        assert answer == any(cloud.collides(m) for m in members)


@pytest.mark.parametrize("odd", [False, True], ids=["regular", "with odd members"])
def test_collides_other_finds_the_one_member_that_touches(odd):
    """A collider of members that miss a large one, and the same with one member that touches it
    (the last added): collides_other in both orders finds that one, through both trees; and each
    probe alone answers as the parts do."""
    rng = np.random.default_rng(23 + odd)
    n = 1000
    s = spread_for(n)
    a_members = scatter(rng, n, clouds=20) + (odd_members(s) if odd else [])
    a, parts = Collider.from_any(a_members), chunked(a_members)
    probes = [random_shape(kind, rng).scaled(0.3).translated(tuple(rng.uniform(-s, s, 3)))
              for kind in rng.choice(BOUNDED, 1500)]
    touch = [any(p.collides(q) for p in parts) for q in probes]
    misses = [q for q, t in zip(probes, touch) if not t][:150]
    hits = [q for q, t in zip(probes, touch) if t][:30]
    assert len(misses) == 150 and len(hits) == 30
    apart = Collider.from_any(misses)
    assert not a.collides_other(apart) and not apart.collides_other(a)
    for hit in hits:
        b = Collider.from_any(misses + [hit])
        assert a.collides_other(b) and b.collides_other(a), hit
    for q, want in list(zip(probes, touch))[:300]:
        alone = Collider.from_any([q])
        assert a.collides_other(alone) == want and alone.collides_other(a) == want, q


def shape_at(kind, rng, p, size):
    """A shape of `kind` about `size` across, centred at p, turned at random."""
    p = np.asarray(p, dtype=float)
    rot = Rotation.random(random_state=rng).as_matrix()
    h = size / 2
    if kind == "sphere":
        return Sphere(t(p), h)
    if kind in ("capsule", "cylinder"):
        return (Capsule if kind == "capsule" else Cylinder)(t(p - rot[2] * h * 0.6), t(p + rot[2] * h * 0.6), 0.4 * h)
    if kind == "cuboid":
        return Cuboid(t(p), tuple(t(a) for a in rot), t(h * rng.uniform(0.3, 1, 3)))
    if kind == "polytope":
        e = h * rng.uniform(0.3, 1, 3)
        planes = [(t(n), float(n @ p + e[i])) for i in range(3) for n in (np.eye(3)[i], -np.eye(3)[i])]
        return ConvexPolytope(planes, [t(p + np.array([x, y, z]) * e) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)])
    if kind == "polygon":
        ring = [(h * np.cos(a), h * np.sin(a)) for a in np.sort(rng.uniform(0, 2 * np.pi, 5))]
        return ConvexPolygon(t(p), t(rot[0]), [list(q) for q in ring])
    if kind == "segment":
        return LineSegment(t(p - rot[0] * h), t(p + rot[0] * h))
    if kind in ("line", "ray"):
        return (Line if kind == "line" else Ray)(t(p), t(rot[0]))
    return Plane(t(rot[0]), float(rot[0] @ p))


def yard(rng, n):
    side = (n / 0.28) ** 0.5
    return lambda count: rng.uniform((0, 0, 0.1), (side, side, 1.5), (count, 3))


def corridor(rng, n):
    length = n / 25 / 2
    return lambda count: rng.uniform((0, 0, 0.1), (length, 2, 1.5), (count, 3))


def cube(rng, n):
    edge = (n / 3) ** (1 / 3)
    return lambda count: rng.uniform(0, edge, (count, 3))


def clusters(rng, n):
    """Balls of 300 members at the cube's density, spread over a cube thirty times their volume."""
    count = n // 300
    radius = (3 / (4 * np.pi) * 100) ** (1 / 3)
    middles = rng.uniform(radius, (30 * count * 4 / 3 * np.pi * radius ** 3) ** (1 / 3) - radius, (count, 3))

    def draw(size):
        d = rng.normal(size=(size, 3))
        d *= radius * rng.uniform(0, 1, (size, 1)) ** (1 / 3) / np.linalg.norm(d, axis=1, keepdims=True)
        return middles[rng.integers(0, count, size)] + d
    return draw


# The scenes: each draws the places of its members and of its queries, and the size of both.
SCENE_SHAPES = {"cube": (cube, 0.6), "yard": (yard, 1.2), "corridor": (corridor, 0.25),
                "clusters": (clusters, 0.6)}
VOXEL = 0.01  # half the edge of a voxel


def voxel_floor(rng, n):
    """n axis-aligned boxes on a grid of 2 cm in columns one to three high (a floor a depth camera
    sees), and queries of 1 to 6 cm about the floor's top."""
    heights = rng.integers(1, 4, n)
    columns = int(np.searchsorted(np.cumsum(heights), n)) + 1
    side = int(np.ceil(columns ** 0.5))
    cells = [(i % side, i // side, level) for i in range(columns) for level in range(heights[i])][:n]
    members = [Cuboid(t(2 * VOXEL * np.array(c, dtype=float) + VOXEL), IDENTITY, (VOXEL,) * 3) for c in cells]
    width = 2 * VOXEL * side
    return members, lambda count: rng.uniform((0, 0, 0), (width, width, 12 * VOXEL), (count, 3)), 0.06


def scene_of(name, rng, n):
    """The members of the scene, a draw of query places and the queries' largest size."""
    if name == "voxels":
        return voxel_floor(rng, n)
    place, size = SCENE_SHAPES[name]
    where = place(rng, n)
    kinds = rng.choice(BOUNDED, n)
    members = [shape_at(k, rng, p, rng.uniform(0.5, 1) * size) for k, p in zip(kinds, where(n))]
    return members, where, size


def arms(rng, where, size, count):
    """Small colliders of 1, 3 and 7 members each, about `count` places."""
    out = []
    for p, k in zip(where(count), rng.choice([1, 3, 7], count)):
        kinds = rng.choice(BOUNDED, k)
        out.append(Collider.from_any([shape_at(kind, rng, p + rng.uniform(-size, size, 3), size) for kind in kinds]))
    return out


@pytest.mark.parametrize("name", [*SCENE_SHAPES, "voxels"])
def test_every_scene_shape_answers_as_its_members(name):
    """A scene of each shape, built at once and grown by add in the order of its members' x (a
    scan), asked by queries of every kind and by small colliders in both orders: every answer is
    that of its members in parts that walk every member."""
    rng = np.random.default_rng([55, len(name)])
    members, where, size = scene_of(name, rng, 3000)
    parts = chunked(members)
    qs = [shape_at(kind, rng, p, rng.uniform(0.2, 1) * size) for kind in KINDS for p in where(30)]
    scanned = sorted(members, key=lambda m: m.broadphase().center.x)
    small = arms(rng, where, size, 60)
    small_want = [any(p.collides_other(a) for p in parts) for a in small]
    for build, scene in [("at once", Collider.from_any(members)), ("grown in scan order", built_by_adds(scanned))]:
        want = assert_answers_as_parts(scene, parts, qs, f"{name}, {build}")
        assert [scene.collides_other(a) for a in small] == small_want, f"{name}, {build}"
        assert [a.collides_other(scene) for a in small] == small_want, f"{name}, {build}"
    assert 10 < sum(want) < len(want) - 10 and 3 < sum(small_want) < len(small_want) - 3
