"""How a collider's queries grow with its member count and with the shape of its scene, in one run:
per query in microseconds (or, with --callgrind, in instructions), at N = 1 000, 10 000, 100 000 and
1 000 000 members on five scenes, beside other builds of the module and beside python-fcl's dynamic
AABB tree.

The scenes: N members in equal shares spheres (radius 0.1-0.2), capsules (radius 0.05-0.1, half
length 0.05-0.1, in random directions) and boxes (half extents 0.05-0.1, randomly turned), but on
the voxel floor, built once per N and child with `Collider.from_any` of the spheres, then the
capsules, then the boxes:
- cube: centres spread over a cube of edge (N / 3) ** (1/3), about three members a unit volume;
- yard: centres over a square floor, 0.28 members a square metre, 0.1-1.5 m up;
- corridor: the same members over a strip 2 m wide, long in x (an aisle), 25 a square metre, so
  that a million of them lie within 20 km, where float32 still parts them by some millimetres;
- clusters: balls of 1 000 members each at the cube's density, their centres spread over a cube
  thirty times their volume, the queries inside a ball;
- voxels: N axis-aligned boxes of half extent 0.01 in columns one to three voxels high on a square
  grid of 2 cm (a floor seen by a depth camera), the queries just above it (the late hit's box
  under it).
The parent draws the members from a seeded NumPy generator and hands the same arrays to every child,
so every build and fcl are asked about the same members.

The rows, for each scene and N:
- `scene.collides(q)`, a miss: q a sphere of radius 0.05 in an empty spot (no member's bounding
  sphere comes within 0.01 of q's: members that did were moved elsewhere in the scene), at each of
  SPOTS such spots in one loop, the row the mean per query, so that it is the mean over several
  ways down the tree and not the luck of one;
- `scene.collides(q)`, a late hit: q a box of half extents 0.01, turned as the last box is, near a
  corner inside the member added last (the last box), which was moved to a spot where no other
  member's bounding sphere comes within 0.05 of its own: q touches it and no other member, so a
  walk in storage order finds it last;
- both orders of collides_other with an arm of 1 member (a capsule), of 3 (two capsules and a box)
  and of 7 (a chain of capsules) in an empty spot (no member's bounding sphere within 0.01 of the
  arm's reach), a miss, so both orders do their whole work: `arm.collides_other(scene)` and
  `scene.collides_other(arm)`, an arm at each of SPOTS spots, likewise;
- the same miss, late hit and arm of 7 asked of the scene grown by `add`, one member at a time in
  the order of their centres' x (a scan), to GROWN_MOST members.

The pair row, once: `a.collides_other(b)` of two colliders of 16 000 spheres of radius 0.001
filling the neighbouring slabs 0 <= x <= 0.5 and 0.51 <= x <= 1.01 of the unit square in y and z
(bench/collider.py's construction: their bounding spheres overlap, no two members touch), beside
SciPy's cKDTree building a tree of each set and counting the pairs within 0.002. fcl's trees bound
the slabs by boxes, which lie apart, so fcl answers this one at the roots of its two trees.

fcl: where the environment variable BENCH_FCL_PYTHON names an interpreter that imports python-fcl
and NumPy, the same questions are asked of fcl's DynamicAABBTreeCollisionManager in a child of that
interpreter (broad phase and narrow phase through fcl.collide, stopping at the first contact): a
query a CollisionObject given to the scene's manager, collides_other one manager given to the
other (`arm.collide(scene)` beside `arm asks scene`), the members the same spheres, boxes (fcl's
full side lengths) and capsules (fcl's capsule stands along z, turned onto the capsule's axis and
centred between its ends). fcl's answers are checked against the module's, and a disagreement is
printed. Unset or failing to import, fcl is left out with a note. fcl has no grown rows.

Timings: each row's fastest of REPEATS loops, each as many calls as take about 10 ms (at most
LOOP); a row whose call takes longer than ROW_SECONDS / REPEATS gets fewer loops, at least one.
A child takes its rows' loops in turn, so that each row's loops spread over the child's whole
measurement. Each row's least over ROUNDS rounds (SMALL_ROUNDS up to SMALL members) of child
interpreters run in turns, per scene and N: this build, each `--against DIR` (a folder holding
another build of the module), then fcl, and every other round the reverse. Each child builds one
scene and drops it before the next child starts, so one scene is held at a time (a few hundred MB
at 1 000 000).

With `--callgrind`, each build's child runs once under valgrind's callgrind instead, collecting only
inside the module's entry of each method (the binding, the borrows and the query): each row's call
once to warm it, then the instructions per query of CALLS calls. Instructions do not move with the
load of the machine, which the times do; fcl is left out of this mode.

The ratios are this build's figure over each other column's. The summary gives, per scene and side,
each row at 100 000 and 1 000 000 members over the same row at 1 000, for each N and arm
`arm.collides_other(scene)` over `scene.collides_other(arm)`, each grown row over the built one,
and (with fcl) the largest of this build's time over fcl's.

SCALE_SIZES (default 1000,10000,100000,1000000) sets the member counts, SCALE_SCENES (default all)
the scenes. Run with the interpreter the test setup builds (`make bench-scale`).
"""
import gc
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import timing

SIZES = tuple(int(x) for x in os.environ.get("SCALE_SIZES", "1000,10000,100000,1000000").split(","))
SCENES = ("cube", "yard", "corridor", "clusters", "voxels")
CHOSEN = tuple(os.environ.get("SCALE_SCENES", ",".join(SCENES)).split(","))
LOOP = 1000
REPEATS = 10
ROUNDS = 5
SMALL_ROUNDS = 11  # up to SMALL members, where a child takes about a second: more rounds cost little
SMALL = 10_000
ROW_SECONDS = 1.0
SPOTS = 16
CALLS = 4
SEED = 49
PAIR_COUNT = 16_000
MISS_RADIUS = 0.05
HIT_HALF = 0.01
MARGIN = 0.01
GROWN_MOST = 100_000
ARMS = (1, 3, 7)
ROWS = ("collides, miss", "collides, late hit") + tuple(
    row for count in ARMS for row in (f"arm of {count} asks scene", f"scene asks arm of {count}"))
GROWN_ROWS = ("grown: collides, miss", "grown: collides, late hit", "grown: arm of 7 asks scene",
              "grown: scene asks arm of 7")
PAIR_ROW = "pair: a.collides_other(b)"
TREE_ROW = "pair: cKDTree trees + count"
VOXEL = 0.01  # half the edge of a voxel
YARD_DENSITY = 0.28  # members a square metre of floor
AISLE_DENSITY = 25.0
CLUSTER = 1000  # members a cluster
HERE = os.path.dirname(os.path.abspath(__file__))


def rotations(rng, n):
    """n rotation matrices of random unit quaternions."""
    q = rng.normal(size=(n, 4))
    w, x, y, z = (q / np.linalg.norm(q, axis=1, keepdims=True)).T
    return np.stack([np.stack([1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)], -1),
                     np.stack([2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)], -1),
                     np.stack([2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)], -1)], -2)


class Place:
    """Where a scene's members lie: `anywhere(rng, count)` draws centres over the whole scene,
    `spot(rng)` one where its queries go, `carve` whether members near a query's spot are moved
    away (the voxel floor's spots lie above it and under it instead)."""

    def __init__(self, anywhere, spot, carve=True):
        self.anywhere, self.spot, self.carve = anywhere, spot, carve


def uniform(lo, hi):
    lo, hi = np.asarray(lo, dtype=float), np.asarray(hi, dtype=float)
    return lambda rng, count=None: rng.uniform(lo, hi, None if count is None else (count, 3))


def cube_place(n):
    edge = (n / 3) ** (1 / 3)
    return Place(uniform(0, (edge,) * 3), uniform((0.3 * edge,) * 3, (0.7 * edge,) * 3))


def yard_place(n):
    side = (n / YARD_DENSITY) ** 0.5
    return Place(uniform((0, 0, 0.1), (side, side, 1.5)), uniform((0.3 * side, 0.3 * side, 0.5), (0.7 * side, 0.7 * side, 1.1)))


def corridor_place(n):
    length = n / AISLE_DENSITY / 2
    return Place(uniform((0, 0, 0.1), (length, 2, 1.5)), uniform((0.3 * length, 0.6, 0.5), (0.7 * length, 1.4, 1.1)))


def clusters_place(n, rng):
    count = max(1, round(n / CLUSTER))
    radius = (3 / (4 * np.pi) * (n / count) / 3) ** (1 / 3)
    edge = (30 * count * 4 / 3 * np.pi * radius ** 3) ** (1 / 3)
    middles = rng.uniform(radius, edge - radius, (count, 3))

    def in_ball(rng, m, size):
        d = rng.normal(size=(size, 3))
        d *= (radius * rng.uniform(0, 1, (size, 1)) ** (1 / 3)) / np.linalg.norm(d, axis=1, keepdims=True)
        return m + d

    def anywhere(rng, size=None):
        got = in_ball(rng, middles[rng.integers(0, count, 1 if size is None else size)], 1 if size is None else size)
        return got[0] if size is None else got

    return Place(anywhere, lambda rng: in_ball(rng, middles[rng.integers(0, count)], 1)[0] * 1.0)


def mixed(n, place, rng):
    """The arrays of n mixed members: spheres, capsules and boxes in equal shares."""
    ns = nc = n // 3
    nb = n - ns - nc
    m = {"sphere_c": place.anywhere(rng, ns), "sphere_r": rng.uniform(0.1, 0.2, ns)}
    c, d = place.anywhere(rng, nc), rng.normal(size=(nc, 3))
    d *= rng.uniform(0.05, 0.1, (nc, 1)) / np.linalg.norm(d, axis=1, keepdims=True)
    m["capsule_a"], m["capsule_b"], m["capsule_r"] = c - d, c + d, rng.uniform(0.05, 0.1, nc)
    m["box_c"], m["box_axes"] = place.anywhere(rng, nb), rotations(rng, nb)
    m["box_h"] = rng.uniform(0.05, 0.1, (nb, 3))
    return m


def voxels(n, rng):
    """n voxels in columns one to three high on a square grid, and the place of the floor's
    queries: above its highest voxel."""
    heights = rng.integers(1, 4, n)
    columns = np.searchsorted(np.cumsum(heights), n) + 1
    heights = heights[:columns]
    heights[-1] -= heights.sum() - n
    side = int(np.ceil(columns ** 0.5))
    cells = np.arange(columns)
    c = []
    for level in range(3):
        at = cells[heights > level]
        c.append(np.stack([(at % side) * 2 * VOXEL, (at // side) * 2 * VOXEL, np.full(len(at), (2 * level + 1) * VOXEL)], 1))
    m = {"sphere_c": np.zeros((0, 3)), "sphere_r": np.zeros(0), "capsule_a": np.zeros((0, 3)),
         "capsule_b": np.zeros((0, 3)), "capsule_r": np.zeros(0), "box_c": np.concatenate(c),
         "box_axes": np.broadcast_to(np.eye(3), (n, 3, 3)).copy(), "box_h": np.full((n, 3), VOXEL)}
    top, width = 6 * VOXEL + VOXEL * 3 ** 0.5, side * 2 * VOXEL
    # A spot above the floor: just high enough that what a query needs clears the top of every
    # column; the member added last goes under the floor's middle, as far below its bottom.
    place = Place(None, None, carve=False)
    place.above = lambda rng, need: np.array([*rng.uniform(0.3 * width, 0.7 * width, 2), top + need])
    place.under = lambda need: np.array([width / 2, width / 2, VOXEL - VOXEL * 3 ** 0.5 - need])
    return m, place


def draw(scene, n, rng):
    if scene == "voxels":
        return voxels(n, rng)
    place = {"cube": cube_place, "yard": yard_place, "corridor": corridor_place}.get(scene)
    place = place(n) if place else clusters_place(n, rng)
    return mixed(n, place, rng), place


def bounds(m):
    """The centre and radius of every member's bounding sphere, in the order of from_any."""
    centres = np.concatenate([m["sphere_c"], (m["capsule_a"] + m["capsule_b"]) / 2, m["box_c"]])
    radii = np.concatenate([m["sphere_r"], np.linalg.norm(m["capsule_b"] - m["capsule_a"], axis=1) / 2 + m["capsule_r"],
                            np.linalg.norm(m["box_h"], axis=1)])
    return centres, radii


def move(m, i, p):
    """Member i (in the order of from_any) with its centre moved to p."""
    ns, nc = len(m["sphere_r"]), len(m["capsule_r"])
    if i < ns:
        m["sphere_c"][i] = p
    elif i < ns + nc:
        d = (m["capsule_b"][i - ns] - m["capsule_a"][i - ns]) / 2
        m["capsule_a"][i - ns], m["capsule_b"][i - ns] = p - d, p + d
    else:
        m["box_c"][i - ns - nc] = p


def clearance(centres, radii, p):
    """The least gap between the point p and the members' bounding spheres."""
    return float((np.linalg.norm(centres - p, axis=1) - radii).min())


def arm(p, count):
    """The first `count` members of an arm about the point p: ("capsule", a, b, r) or ("box", c,
    axes, half extents); 7 a chain of capsules."""
    p = np.asarray(p, dtype=float)
    if count == 7:
        joints = p + np.array([(-0.15, 0, -0.1), (-0.05, 0, -0.1), (0.05, 0, -0.05), (0.1, 0, 0.05),
                               (0.1, 0.05, 0.15), (0.05, 0.1, 0.2), (0, 0.1, 0.25), (-0.05, 0.1, 0.2)])
        return [("capsule", a, b, 0.03) for a, b in zip(joints[:-1], joints[1:])]
    upper = ("capsule", p - (0.1, 0, 0), p + (0.1, 0, 0), 0.03)
    fore = ("capsule", p + (0.1, 0, 0), p + (0.1, 0, 0.15), 0.03)
    hand = ("box", p + (0.1, 0, 0.2), np.eye(3), np.array([0.04, 0.04, 0.03]))
    return [upper, fore, hand][:count]


def reach(members, p):
    """How far the members reach from p, by their bounding spheres."""
    out = 0.0
    for kind, a, b, r in members:
        if kind == "capsule":
            out = max(out, np.linalg.norm((a + b) / 2 - p) + np.linalg.norm(b - a) / 2 + r)
        else:
            out = max(out, np.linalg.norm(a - p) + np.linalg.norm(r))
    return out


ARM_REACH = max(reach(arm(np.zeros(3), count), np.zeros(3)) for count in ARMS)


def clear_spots(m, place, needs, rng):
    """A spot for each query (need: the clearance it needs), every member whose bounding sphere
    comes within a spot's need of it moved to where it comes within no spot's; the spots. The first
    is where the member added last goes. On the voxel floor nothing is moved: that member goes
    under the floor and every other spot lies just above it, however many share the floor's middle,
    so that each query comes as near the voxels at every size (spots kept apart there were stacked
    above small floors, out of the floor's bounding sphere)."""
    if not place.carve:
        return [place.under(needs[0])] + [place.above(rng, need) for need in needs[1:]]
    spots = []
    for need in needs:
        # Apart from the spots before it, so that no query reaches another's.
        for _ in range(1000):
            p = place.spot(rng)
            if all(np.linalg.norm(p - s) > need + n for s, n in zip(spots, needs)):
                break
        else:
            p = spots[-1] + (0, 0, needs[len(spots) - 1] + need + MARGIN)
        spots.append(p)
    centres, radii = bounds(m)

    def near(c, r):
        return any(np.linalg.norm(c - s) - r <= need for s, need in zip(spots, needs))

    for s, need in zip(spots, needs):
        for i in np.nonzero(np.linalg.norm(centres - s, axis=1) - radii <= need)[0]:
            p = place.anywhere(rng)
            while near(p, radii[i]):
                p = place.anywhere(rng)
            move(m, i, p)
            centres[i] = p
    return spots


def place_queries(m, place, rng):
    """Moves the last box to a spot apart from every other member and adds the queries: the miss
    sphere's centre, the hit box (centre, axes, half extents) and the arm's point, each checked
    against the members' bounding spheres."""
    centres, radii = bounds(m)
    last = radii[-1]
    needs = [2 * last + 0.05] + [MISS_RADIUS + MARGIN] * SPOTS + [ARM_REACH + MARGIN] * SPOTS
    spots = clear_spots(m, place, needs, rng)
    hit_spot, m["miss"], m["arm"] = spots[0], np.array(spots[1:1 + SPOTS]), np.array(spots[1 + SPOTS:])
    m["box_c"][-1] = hit_spot
    centres, radii = bounds(m)
    axes, h = m["box_axes"][-1], m["box_h"][-1]
    m["hit_c"], m["hit_axes"], m["hit_h"] = m["box_c"][-1] + (0.8 * h) @ axes, axes, np.full(3, HIT_HALF)
    assert clearance(centres[:-1], radii[:-1], m["hit_c"]) > np.linalg.norm(m["hit_h"]) + MARGIN
    assert all(clearance(centres, radii, p) > MISS_RADIUS + MARGIN for p in m["miss"])
    assert all(clearance(centres, radii, p) > ARM_REACH + MARGIN for p in m["arm"])


def write_scene(scene, n, path):
    rng = np.random.default_rng([SEED, n, SCENES.index(scene)])
    m, place = draw(scene, n, rng)
    place_queries(m, place, rng)
    np.savez(path, **m)


def write_pair(path):
    """The pair row's sphere centres, by bench/collider.py's slab_spheres."""
    from collider import PAIR_RADIUS, slab_spheres

    rng = np.random.default_rng(SEED)
    np.savez(path, a=slab_spheres(PAIR_COUNT, 0.0, rng), b=slab_spheres(PAIR_COUNT, 0.51, rng), radius=PAIR_RADIUS)


def loops(call):
    """How many loops a row gets: REPEATS, or fewer for a slow call, as many as fit ROW_SECONDS, at
    least one."""
    start = time.perf_counter()
    call()
    return max(1, min(REPEATS, int(ROW_SECONDS / max(time.perf_counter() - start, 0.01))))


def per_call(calls):
    """Microseconds per call of each of `calls` ({row: call}): the fastest of its loops (each as many
    calls as take about 10 ms, at most LOOP), the rows' loops taken in turn, so that each row's
    loops spread over the whole measurement rather than one stretch of it."""
    left = {name: loops(call) for name, call in calls.items()}
    best = {}
    while any(left.values()):
        for name, call in calls.items():
            if left[name]:
                left[name] -= 1
                best[name] = min(best.get(name, float("inf")), timing.per_call(call, LOOP, 1))
    return best


def counted(calls):
    """Under callgrind: each row's call once, a dump, CALLS calls, a dump, 2 CALLS calls, a dump;
    the instructions per call are the difference of the last two intervals, which the parent reads
    from the dumps; gives each row's queries a call, which the parent divides them by."""
    pid = str(os.getpid())
    subprocess.run(["callgrind_control", "-i", "on", pid], check=True, capture_output=True)
    for i, call in enumerate(calls.values()):
        call()
        for n, label in ((0, "warm"), (CALLS, "once"), (2 * CALLS, "twice")):
            for _ in range(n):
                call()
            subprocess.run(["callgrind_control", "-d", f"{label}-{i}", pid], check=True, capture_output=True)
    return {name: getattr(call, "asks", 1) for name, call in calls.items()}


def kelvanor_shape(k, member):
    kind, a, b, r = member
    if kind == "capsule":
        return k.Capsule(a.tolist(), b.tolist(), r)
    return k.Cuboid(a.tolist(), b.tolist(), r.tolist())


def kelvanor_members(k, m):
    shapes = [k.Sphere(c, r) for c, r in zip(m["sphere_c"].tolist(), m["sphere_r"].tolist())]
    shapes += [k.Capsule(a, b, r) for a, b, r in zip(m["capsule_a"].tolist(), m["capsule_b"].tolist(),
                                                       m["capsule_r"].tolist())]
    shapes += [k.Cuboid(c, ax, h) for c, ax, h in zip(m["box_c"].tolist(), m["box_axes"].tolist(), m["box_h"].tolist())]
    return shapes


def grown(k, m, shapes):
    """A collider of the shapes added one at a time, in the order of their centres' x."""
    centres, _ = bounds(m)
    scene = k.Collider()
    for i in np.argsort(centres[:, 0], kind="stable").tolist():
        scene.add(shapes[i])
    return scene


def at_spots(ask, spots, other, spot_first):
    """A call that asks ask(spot, other) (or ask(other, spot)) of each spot in one loop, its answer
    whether any was true; a row's figure is the call's over len(spots)."""
    if spot_first:
        def call():
            got = False
            for q in spots:
                got |= ask(q, other)
            return got
    else:
        def call():
            got = False
            for q in spots:
                got |= ask(other, q)
            return got
    call.asks = len(spots)
    return call


def per_query(figures, calls):
    """Each row's figure per call over the queries its call asks."""
    return {name: value / getattr(calls[name], "asks", 1) for name, value in figures.items()}


def child(path, grind):
    """This build's rows of one scene: {row: microseconds}, after checking every answer."""
    import kelvanor as k

    m = dict(np.load(path))
    gc.disable()
    shapes = kelvanor_members(k, m)
    scene = k.Collider.from_any(shapes)
    scenes = {"": scene}
    if len(shapes) <= GROWN_MOST:
        scenes["grown: "] = grown(k, m, shapes)
    del shapes
    gc.enable()
    gc.collect()
    misses = [k.Sphere(p, MISS_RADIUS) for p in m["miss"].tolist()]
    hit = k.Cuboid(m["hit_c"].tolist(), m["hit_axes"].tolist(), m["hit_h"].tolist())
    arms = {count: [k.Collider.from_any([kelvanor_shape(k, x) for x in arm(p, count)]) for p in m["arm"]]
            for count in ARMS}
    calls = {}
    for prefix, s in scenes.items():
        assert not any(s.collides(q) for q in misses) and s.collides(hit)
        assert not any(a.collides_other(s) or s.collides_other(a) for placed in arms.values() for a in placed)
        calls[f"{prefix}collides, miss"] = at_spots(k.Collider.collides, misses, s, False)
        calls[f"{prefix}collides, late hit"] = lambda s=s: s.collides(hit)
        for count, placed in arms.items():
            if not prefix or count == 7:
                calls[f"{prefix}arm of {count} asks scene"] = at_spots(k.Collider.collides_other, placed, s, True)
                calls[f"{prefix}scene asks arm of {count}"] = at_spots(k.Collider.collides_other, placed, s, False)
    print(json.dumps(counted(calls) if grind else per_query(per_call(calls), calls)))


def pair_child(path, grind):
    """This build's pair row and cKDTree's: {row: microseconds}."""
    import kelvanor as k
    from scipy.spatial import cKDTree

    p = np.load(path)
    a, b, radius = p["a"], p["b"], float(p["radius"])
    ca = k.Collider.from_any([k.Sphere(c, radius) for c in a.tolist()])
    cb = k.Collider.from_any([k.Sphere(c, radius) for c in b.tolist()])
    assert not ca.collides_other(cb) and cKDTree(a).count_neighbors(cKDTree(b), 2 * radius) == 0
    if grind:
        print(json.dumps(counted({PAIR_ROW: lambda: ca.collides_other(cb)})))
        return
    print(json.dumps(per_call({PAIR_ROW: lambda: ca.collides_other(cb),
                               TREE_ROW: lambda: cKDTree(a).count_neighbors(cKDTree(b), 2 * radius)})))


def fcl_frames(a, b):
    """The poses of fcl's capsules from a to b, rows of arrays: rotations whose third column is the
    unit axis, the centres, the lengths."""
    d = b - a
    length = np.linalg.norm(d, axis=1)
    axis = d / length[:, None]
    helper = np.where(np.abs(axis[:, :1]) < 0.9, [1.0, 0.0, 0.0], [0.0, 1.0, 0.0])
    u = np.cross(helper, axis)
    u /= np.linalg.norm(u, axis=1, keepdims=True)
    return np.stack([u, np.cross(axis, u), axis], -1), (a + b) / 2, length


def fcl_sphere(fcl, c, r):
    return fcl.CollisionObject(fcl.Sphere(r), fcl.Transform(np.asarray(c, dtype=float)))


def fcl_capsules(fcl, a, b, radii):
    return [fcl.CollisionObject(fcl.Capsule(r, length), fcl.Transform(rotation, c))
            for rotation, c, length, r in zip(*fcl_frames(a, b), radii.tolist())]


def fcl_box(fcl, c, axes, h):
    return fcl.CollisionObject(fcl.Box(*(2 * h).tolist()), fcl.Transform(axes.T, c))


def fcl_arm_member(fcl, member):
    kind, a, b, r = member
    if kind == "capsule":
        return fcl_capsules(fcl, a[None], b[None], np.array([r]))[0]
    return fcl_box(fcl, a, b, r)


def fcl_manager(fcl, objects):
    manager = fcl.DynamicAABBTreeCollisionManager()
    manager.registerObjects(objects)
    manager.setup()
    return manager


def fcl_scene(fcl, m):
    gc.disable()
    objects = [fcl_sphere(fcl, c, float(r)) for c, r in zip(m["sphere_c"], m["sphere_r"])]
    objects += fcl_capsules(fcl, m["capsule_a"], m["capsule_b"], m["capsule_r"])
    objects += [fcl_box(fcl, c, ax, h) for c, ax, h in zip(m["box_c"], m["box_axes"], m["box_h"])]
    manager = fcl_manager(fcl, objects)
    gc.enable()
    gc.collect()
    return manager


def fcl_asker(fcl):
    """ask(manager, other): whether the manager's objects touch `other` (an object or a manager),
    through fcl's broad phase and fcl.collide on each candidate pair until the first contact."""
    request = fcl.CollisionRequest(num_max_contacts=1, enable_contact=False)

    def first_contact(o1, o2, data):
        if not data.done:
            fcl.collide(o1, o2, data.request, data.result)
            data.done = data.result.is_collision
        return data.done

    def ask(manager, other):
        data = fcl.CollisionData(request)
        manager.collide(other, data, first_contact)
        return data.result.is_collision
    return ask


def fcl_child(path):
    """fcl's rows of one scene (or of the pair): {"times": {row: microseconds}, "answers": {row:
    answer}, "version": ...}."""
    import fcl

    ask = fcl_asker(fcl)
    m = dict(np.load(path))
    if "a" in m:
        radius = float(m["radius"])
        ma, mb = (fcl_manager(fcl, [fcl_sphere(fcl, c, radius) for c in m[s]]) for s in ("a", "b"))
        calls = {PAIR_ROW: lambda: ask(ma, mb)}
    else:
        scene = fcl_scene(fcl, m)
        misses = [fcl_sphere(fcl, p, MISS_RADIUS) for p in m["miss"]]
        hit = fcl_box(fcl, m["hit_c"], m["hit_axes"], m["hit_h"])
        calls = {ROWS[0]: at_spots(ask, misses, scene, False), ROWS[1]: lambda: ask(scene, hit)}
        for count in ARMS:
            placed = [fcl_manager(fcl, [fcl_arm_member(fcl, x) for x in arm(p, count)]) for p in m["arm"]]
            calls[f"arm of {count} asks scene"] = at_spots(ask, placed, scene, True)
            calls[f"scene asks arm of {count}"] = at_spots(ask, placed, scene, False)
    answers = {name: call() for name, call in calls.items()}
    print(json.dumps({"times": per_query(per_call(calls), calls), "answers": answers,
                      "version": f"python-fcl {getattr(fcl, '__version__', '?')} on Python {sys.version.split()[0]}"}))


def expected(name):
    return name == "collides, late hit"


class Fcl:
    """The fcl side: the interpreter BENCH_FCL_PYTHON names, or None with the reason it is left out."""

    def __init__(self, grind):
        self.python = os.environ.get("BENCH_FCL_PYTHON")
        self.note = "fcl left out: BENCH_FCL_PYTHON is unset" if not self.python else None
        if grind:
            self.python, self.note = None, "fcl left out: instructions are counted for the module's builds alone"
        self.version = None
        self.disagreements = []
        self.checked = 0
        if self.python:
            try:
                got = subprocess.run([self.python, "-c", "import fcl, numpy"], check=False, capture_output=True,
                                     text=True, env=self.env())
                failed = got.returncode and (got.stderr.strip().splitlines() or ["?"])[-1]
            except OSError as e:
                failed = str(e)
            if failed:
                self.note = f"fcl left out: {self.python} cannot import fcl and NumPy: {failed}"
                self.python = None

    def env(self):
        return {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}

    def run(self, path, label):
        """One child's times, its answers checked against the module's; None where it fails."""
        got = subprocess.run([self.python, os.path.join(HERE, "scale.py"), "--fcl-child", path],
                             check=False, capture_output=True, text=True, env=self.env())
        if got.returncode:
            self.note = f"fcl: the child of {label} failed: {(got.stderr.strip().splitlines() or ['?'])[-1]}"
            return None
        out = json.loads(got.stdout)
        self.version = out["version"]
        for name, answer in out["answers"].items():
            self.checked += 1
            if answer != expected(name) and (label, name) not in [d[:2] for d in self.disagreements]:
                self.disagreements.append((label, name, answer))
        return out["times"]


def least(into, times):
    for name, value in times.items():
        into[name] = min(into.get(name, float("inf")), value)


def grind(command, env):
    """Instructions per query of each row the child `command` counts (counted) under callgrind, inside
    the module's entry of the methods: {row: instructions}."""
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "callgrind.out")
        got = subprocess.run(["valgrind", "--tool=callgrind", "--instr-atstart=no", "--toggle-collect=*kv::fastcall_entry<*",
                              f"--callgrind-out-file={out}", sys.executable, *command],
                             env=env, check=True, capture_output=True, text=True)
        asks = json.loads(got.stdout.strip().splitlines()[-1])
        names = list(asks)
        found = {"once": {}, "twice": {}}
        for name in os.listdir(d):
            with open(os.path.join(d, name)) as f:
                text = f.read()
            trigger = [line for line in text.splitlines() if line.startswith("desc: Trigger: dump ")]
            label, _, row = trigger[0].rsplit(" ", 1)[1].partition("-") if trigger else ("", "", "")
            if label in found:
                total = next((line for line in text.splitlines() if line.startswith("summary:")), "summary: 0")
                found[label][int(row)] = int(total.split()[1])
    return {name: (found["twice"][i] - found["once"][i]) / CALLS / asks[name] for i, name in enumerate(names)}


def measure(path, envs, fcl, option, label, rounds, grinding):
    """Each side's least per row over `rounds` rounds in turns, every other round in the reverse
    order, so that no side always runs first or after the same side (under callgrind, one round):
    {side: {row: figure}}."""
    best = {side: {} for side in envs}
    best["fcl"] = {}
    command = [os.path.join(HERE, "scale.py"), option, path]
    if grinding:
        for side, env in envs.items():
            best[side] = grind(command + ["--callgrind"], env)
        return best
    order = list(envs) + (["fcl"] if fcl.python else [])
    for turn in range(rounds):
        for side in order if turn % 2 == 0 else order[::-1]:
            if side == "fcl":
                least(best["fcl"], fcl.run(path, label) or {})
            else:
                least(best[side], timing.in_turns(command, {side: envs[side]}, 1)[side])
    return best


def size(n):
    return f"{n:,}".replace(",", " ")


def ratio(top, bottom):
    """top / bottom to two decimals, to none from 1 000 up; a dash where either is missing."""
    if not (top and bottom):
        return "-"
    q = top / bottom
    return f"{q:.2f}" if q < 1000 else f"{q:,.0f}".replace(",", " ")


def print_table(label, names, best, sides, unit):
    """One row a line: each side's figure, then this build's over each other side's."""
    print(label)
    print(f"{'row':28} " + " ".join(f"{s[-14:]:>14}" for s in sides) + "".join(f"  {'ratio':>7}" for _ in sides[1:]))
    for name in names:
        if not any(name in best[s] for s in sides):
            continue
        mine = best["this build"].get(name)
        cells = " ".join(f"{best[s][name]:>14,.{0 if unit == 'Ir' else 2}f}" if name in best[s] else f"{'-':>14}"
                         for s in sides)
        ratios = "".join(f"  {ratio(mine, best[s].get(name)):>7}" for s in sides[1:])
        print(f"{name:28} {cells}{ratios}")


def summary(results, sides):
    """The figures the project tracks, one line each, a column a side."""
    figures = []
    for scene, by_n in results.items():
        first = by_n.get(min(by_n))
        for n in (100_000, 1_000_000):
            if n in by_n and min(by_n) < n:
                for row in ROWS[:1] + ROWS[2:]:
                    figures.append((f"{scene}, {row} at {size(n)} / {size(min(by_n))}",
                                    [(by_n[n][s].get(row), first[s].get(row)) for s in sides]))
        for n, best in by_n.items():
            for count in ARMS:
                figures.append((f"{scene}, {size(n)}, arm of {count}: arm / scene asks",
                                [(best[s].get(f"arm of {count} asks scene"), best[s].get(f"scene asks arm of {count}"))
                                 for s in sides]))
            for row in GROWN_ROWS:
                if row in best["this build"]:
                    figures.append((f"{scene}, {size(n)}, {row} / built", [(best[s].get(row), best[s].get(row[len("grown: "):]))
                                                                          for s in sides]))
        if "fcl" in sides:
            worst = max(((best["this build"][row] / best["fcl"][row], n, row) for n, best in by_n.items()
                         for row in ROWS if row in best["fcl"] and row in best["this build"]), default=None)
            if worst:
                figures.append((f"{scene}, most this build / fcl ({size(worst[1])}, {worst[2]})",
                                [(worst[0], 1.0)] + [(None, None)] * (len(sides) - 1)))
    print()
    print("summary: per scene, rows at 100 000 and 1 000 000 members over the same row at the fewest; per N and arm,"
          " arm.collides_other(scene) over scene.collides_other(arm); grown over built")
    print(f"{'figure':64} " + " ".join(f"{s[-14:]:>14}" for s in sides))
    for text, pairs in figures:
        print(f"{text:64} " + " ".join(f"{ratio(top, bottom):>14}" for top, bottom in pairs))


def main():
    start = time.perf_counter()
    grinding = "--callgrind" in sys.argv
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    envs = timing.builds(sys.argv[1:])
    fcl = Fcl(grinding)
    sides = list(envs) + (["fcl"] if fcl.python else [])
    unit = "Ir" if grinding else "us"
    if grinding:
        print(f"instructions per query inside the method's entry (callgrind, the mean of {CALLS} calls after one)")
    else:
        print(f"microseconds per query: the least of {ROUNDS} rounds in turns ({SMALL_ROUNDS} up to {size(SMALL)}"
              f" members) of the fastest of up to {REPEATS} loops; the ratios are this build's time over each column's")
    results = {}
    with tempfile.TemporaryDirectory() as d:
        for scene in CHOSEN:
            results[scene] = {}
            for n in SIZES:
                path = os.path.join(d, f"{scene}-{n}.npz")
                write_scene(scene, n, path)
                label = f"{scene}, {size(n)} members"
                results[scene][n] = measure(path, envs, fcl, "--child", label, SMALL_ROUNDS if n <= SMALL else ROUNDS,
                                            grinding)
                os.remove(path)
                print()
                print_table(label, ROWS + GROWN_ROWS, results[scene][n], sides, unit)
                sys.stdout.flush()
        path = os.path.join(d, "pair.npz")
        write_pair(path)
        pair = measure(path, envs, fcl, "--pair-child", "the pair", ROUNDS, grinding)
    pair_sides = list(envs) + ([] if grinding else ["cKDTree"]) + (["fcl"] if fcl.python else [])
    if not grinding:
        pair["cKDTree"] = {PAIR_ROW: pair["this build"].pop(TREE_ROW)}
        for side in envs:
            pair[side].pop(TREE_ROW, None)
    print()
    print_table(f"{size(PAIR_COUNT)} x {size(PAIR_COUNT)} spheres of radius 0.001 in neighbouring slabs",
                [PAIR_ROW], pair, pair_sides, unit)
    summary(results, sides)
    print()
    if fcl.version:
        print(f"fcl: {fcl.version}; " + (f"{fcl.checked} answers, every one the module's" if not fcl.disagreements
                                          else f"{len(fcl.disagreements)} answers differ from the module's:"))
        for label, name, answer in fcl.disagreements:
            print(f"  {label}, {name}: fcl says {answer}, the module {expected(name)}")
    if fcl.note:
        print(fcl.note)
    print(f"whole run: {time.perf_counter() - start:.0f} s")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--child"]:
        child(sys.argv[2], "--callgrind" in sys.argv)
    elif sys.argv[1:2] == ["--pair-child"]:
        pair_child(sys.argv[2], "--callgrind" in sys.argv)
    elif sys.argv[1:2] == ["--fcl-child"]:
        fcl_child(sys.argv[2])
    else:
        main()
