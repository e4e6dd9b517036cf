"""How a collider's queries grow with its member count, in one run: per call in microseconds, at
N = 100, 1 000, 10 000, 100 000, 300 000 and 1 000 000 members, beside other builds of the module
and beside python-fcl's dynamic AABB tree.

The scene: N members in equal shares spheres (radius 0.1-0.2), capsules (radius 0.05-0.1, half
length 0.05-0.1, in random directions) and boxes (half extents 0.05-0.1, randomly turned), their
centres spread over a cube of edge (N / 3) ** (1/3), about three members per unit volume, built
once per N and child with `Collider.from_any` of the spheres, then the capsules, then the boxes.
The parent draws the members from a seeded NumPy generator and hands the same arrays to every
child, so every build and fcl are asked about the same members.

The rows, for each N:
- `scene.collides(q)`, a miss: q a sphere of radius 0.05 in an empty spot near the middle of the
  cube (no member's bounding sphere comes within 0.01 of q's, by a NumPy distance check, and the
  module answers False);
- `scene.collides(q)`, a late hit: q a box of half extents 0.01, turned as the last box is, near a
  corner inside the member added last (the last box), which was moved to a spot where no other
  member's bounding sphere comes within 0.05 of its own: q touches it and no other member, so a
  walk in storage order finds it last;
- both orders of collides_other with an arm of 1 member (a capsule) and of 3 (two capsules and a
  box) in an empty spot near the middle (no member's bounding sphere within 0.01 of the arm's
  reach), a miss, so both orders do their whole work: `arm.collides_other(scene)` and
  `scene.collides_other(arm)`.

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
centred between its ends). fcl's answers to the miss, the hit, the arms and the pair are checked
against the module's, and a disagreement is printed. Unset or failing to import, fcl is left out
with a note.

Timings: each row's fastest of REPEATS loops, each as many calls as take about 10 ms (at most
LOOP); a row whose call takes longer than ROW_SECONDS / REPEATS gets fewer loops, at least one.
A child takes its rows' loops in turn, so that each row's loops spread over the child's whole
measurement. Each row's least over ROUNDS rounds (SMALL_ROUNDS up to SMALL members) of child
interpreters run in turns, per N: this build, each `--against DIR` (a folder holding another build
of the module), then fcl, and every other round the reverse. Each child builds one scene and drops it before the next child starts,
so one N's scene is held at a time (a few hundred MB at 1 000 000). The ratios are this build's
time over each other column's. The summary gives, per side, the miss at 300 000 members over the
miss at 1 000, and for each N and arm the time of `arm.collides_other(scene)` over that of
`scene.collides_other(arm)`.

SCALE_SIZES (default 100,1000,10000,100000,300000,1000000) sets the member counts. Run with the
interpreter the test setup builds (`make bench-scale`).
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

SIZES = tuple(int(x) for x in os.environ.get("SCALE_SIZES", "100,1000,10000,100000,300000,1000000").split(","))
LOOP = 1000
REPEATS = 10
ROUNDS = 5
SMALL_ROUNDS = 11  # up to SMALL members, where a child takes about a second: more rounds cost little
SMALL = 10_000
ROW_SECONDS = 1.0
SEED = 49
PAIR_COUNT = 16_000
MISS_RADIUS = 0.05
HIT_HALF = 0.01
MARGIN = 0.01
ROWS = ("collides, miss", "collides, late hit", "arm of 1 asks scene", "scene asks arm of 1",
        "arm of 3 asks scene", "scene asks arm of 3")
PAIR_ROW = "pair: a.collides_other(b)"
TREE_ROW = "pair: cKDTree trees + count"
HERE = os.path.dirname(os.path.abspath(__file__))


def rotations(rng, n):
    """n rotation matrices of random unit quaternions."""
    q = rng.normal(size=(n, 4))
    w, x, y, z = (q / np.linalg.norm(q, axis=1, keepdims=True)).T
    return np.stack([np.stack([1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)], -1),
                     np.stack([2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)], -1),
                     np.stack([2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)], -1)], -2)


def draw_scene(n, rng):
    """The arrays of a scene of n members: spheres, capsules and boxes in equal shares."""
    edge = (n / 3) ** (1 / 3)
    ns = nc = n // 3
    nb = n - ns - nc
    m = {"edge": np.float64(edge)}
    m["sphere_c"], m["sphere_r"] = rng.uniform(0, edge, (ns, 3)), rng.uniform(0.1, 0.2, ns)
    c, d = rng.uniform(0, edge, (nc, 3)), rng.normal(size=(nc, 3))
    d *= rng.uniform(0.05, 0.1, (nc, 1)) / np.linalg.norm(d, axis=1, keepdims=True)
    m["capsule_a"], m["capsule_b"], m["capsule_r"] = c - d, c + d, rng.uniform(0.05, 0.1, nc)
    m["box_c"], m["box_axes"] = rng.uniform(0, edge, (nb, 3)), rotations(rng, nb)
    m["box_h"] = rng.uniform(0.05, 0.1, (nb, 3))
    return m


def bounds(m):
    """The centre and radius of every member's bounding sphere, in the order of from_any."""
    centres = np.concatenate([m["sphere_c"], (m["capsule_a"] + m["capsule_b"]) / 2, m["box_c"]])
    radii = np.concatenate([m["sphere_r"], np.linalg.norm(m["capsule_b"] - m["capsule_a"], axis=1) / 2 + m["capsule_r"],
                            np.linalg.norm(m["box_h"], axis=1)])
    return centres, radii


def clearance(centres, radii, p):
    """The least gap between the point p and the members' bounding spheres."""
    return float((np.linalg.norm(centres - p, axis=1) - radii).min())


def empty_spot(centres, radii, need, edge, rng):
    """A point in the middle of the cube whose clearance exceeds `need`."""
    for _ in range(10_000):
        p = rng.uniform(0.3 * edge, 0.7 * edge, 3)
        if clearance(centres, radii, p) > need:
            return p
    raise RuntimeError(f"no spot with clearance {need} in a cube of edge {edge}")


def arm(p, count):
    """The first `count` members of an arm about the point p: ("capsule", a, b, r) or ("box", c,
    axes, half extents)."""
    p = np.asarray(p, dtype=float)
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


def place_queries(m, rng):
    """Moves the last box to a spot apart from every other member and adds the queries: the miss
    sphere's centre, the hit box (centre, axes, half extents) and the arm's point, each checked
    against the members' bounding spheres."""
    centres, radii = bounds(m)
    last = radii[-1]
    m["box_c"][-1] = empty_spot(centres[:-1], radii[:-1], last + 0.05, m["edge"], rng)
    centres[-1] = m["box_c"][-1]
    axes, h = m["box_axes"][-1], m["box_h"][-1]
    m["hit_c"], m["hit_axes"], m["hit_h"] = m["box_c"][-1] + (0.8 * h) @ axes, axes, np.full(3, HIT_HALF)
    assert clearance(centres[:-1], radii[:-1], m["hit_c"]) > np.linalg.norm(m["hit_h"]) + MARGIN
    m["miss"] = empty_spot(centres, radii, MISS_RADIUS + MARGIN, m["edge"], rng)
    m["arm"] = empty_spot(centres, radii, reach(arm(np.zeros(3), 3), np.zeros(3)) + MARGIN, m["edge"], rng)


def write_scene(n, path):
    rng = np.random.default_rng([SEED, n])
    m = draw_scene(n, rng)
    place_queries(m, rng)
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


def kelvanor_shape(k, member):
    kind, a, b, r = member
    if kind == "capsule":
        return k.Capsule(a.tolist(), b.tolist(), r)
    return k.Cuboid(a.tolist(), b.tolist(), r.tolist())


def kelvanor_scene(k, m):
    gc.disable()
    shapes = [k.Sphere(c, r) for c, r in zip(m["sphere_c"].tolist(), m["sphere_r"].tolist())]
    shapes += [k.Capsule(a, b, r) for a, b, r in zip(m["capsule_a"].tolist(), m["capsule_b"].tolist(),
                                                       m["capsule_r"].tolist())]
    shapes += [k.Cuboid(c, ax, h) for c, ax, h in zip(m["box_c"].tolist(), m["box_axes"].tolist(), m["box_h"].tolist())]
    scene = k.Collider.from_any(shapes)
    del shapes
    gc.enable()
    gc.collect()
    return scene


def child(path):
    """This build's rows of one scene: {row: microseconds}, after checking every answer."""
    import kelvanor as k

    m = dict(np.load(path))
    scene = kelvanor_scene(k, m)
    miss = k.Sphere(m["miss"].tolist(), MISS_RADIUS)
    hit = k.Cuboid(m["hit_c"].tolist(), m["hit_axes"].tolist(), m["hit_h"].tolist())
    arms = {count: k.Collider.from_any([kelvanor_shape(k, x) for x in arm(m["arm"], count)]) for count in (1, 3)}
    assert not scene.collides(miss) and scene.collides(hit)
    assert not any(a.collides_other(scene) or scene.collides_other(a) for a in arms.values())
    calls = [lambda: scene.collides(miss), lambda: scene.collides(hit)]
    for a in arms.values():
        calls += [lambda a=a: a.collides_other(scene), lambda a=a: scene.collides_other(a)]
    print(json.dumps(per_call(dict(zip(ROWS, calls)))))


def pair_child(path):
    """This build's pair row and cKDTree's: {row: microseconds}."""
    import kelvanor as k
    from scipy.spatial import cKDTree

    p = np.load(path)
    a, b, radius = p["a"], p["b"], float(p["radius"])
    ca = k.Collider.from_any([k.Sphere(c, radius) for c in a.tolist()])
    cb = k.Collider.from_any([k.Sphere(c, radius) for c in b.tolist()])
    assert not ca.collides_other(cb) and cKDTree(a).count_neighbors(cKDTree(b), 2 * radius) == 0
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
        miss = fcl_sphere(fcl, m["miss"], MISS_RADIUS)
        hit = fcl_box(fcl, m["hit_c"], m["hit_axes"], m["hit_h"])
        arms = [fcl_manager(fcl, [fcl_arm_member(fcl, x) for x in arm(m["arm"], count)]) for count in (1, 3)]
        calls = dict(zip(ROWS, [lambda: ask(scene, miss), lambda: ask(scene, hit),
                                lambda: ask(arms[0], scene), lambda: ask(scene, arms[0]),
                                lambda: ask(arms[1], scene), lambda: ask(scene, arms[1])]))
    answers = {name: call() for name, call in calls.items()}
    print(json.dumps({"times": per_call(calls), "answers": answers,
                      "version": f"python-fcl {getattr(fcl, '__version__', '?')} on Python {sys.version.split()[0]}"}))


def expected(name):
    return name == "collides, late hit"


class Fcl:
    """The fcl side: the interpreter BENCH_FCL_PYTHON names, or None with the reason it is left out."""

    def __init__(self):
        self.python = os.environ.get("BENCH_FCL_PYTHON")
        self.note = "fcl left out: BENCH_FCL_PYTHON is unset" if not self.python else None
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


def measure(path, envs, fcl, option, label, rounds):
    """Each side's least per row over `rounds` rounds in turns, every other round in the reverse
    order, so that no side always runs first or after the same side: {side: {row: microseconds}}."""
    best = {side: {} for side in envs}
    best["fcl"] = {}
    order = list(envs) + (["fcl"] if fcl.python else [])
    for turn in range(rounds):
        for side in order if turn % 2 == 0 else order[::-1]:
            if side == "fcl":
                least(best["fcl"], fcl.run(path, label) or {})
            else:
                command = [os.path.join(HERE, "scale.py"), option, path]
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


def print_table(label, names, best, sides):
    """One row a line: each side's microseconds, then this build's over each other side's."""
    print(label)
    print(f"{'row':28} " + " ".join(f"{s[-14:]:>14}" for s in sides) + "".join(f"  {'ratio':>7}" for _ in sides[1:]))
    for name in names:
        mine = best["this build"].get(name)
        cells = " ".join(f"{best[s][name]:>14,.2f}" if name in best[s] else f"{'-':>14}" for s in sides)
        ratios = "".join(f"  {ratio(mine, best[s].get(name)):>7}" for s in sides[1:])
        print(f"{name:28} {cells}{ratios}")


def summary(results, sides):
    """The figures the project tracks, one line each, a column a side."""
    figures = []
    if 300_000 in results and 1_000 in results:
        figures.append(("miss at 300 000 / miss at 1 000",
                        [(results[300_000][s].get(ROWS[0]), results[1_000][s].get(ROWS[0])) for s in sides]))
    for n, best in results.items():
        for count in (1, 3):
            figures.append((f"{size(n):>9}, arm of {count}: arm / scene asks",
                            [(best[s].get(f"arm of {count} asks scene"), best[s].get(f"scene asks arm of {count}"))
                             for s in sides]))
    print()
    print("summary: the miss at 300 000 members over the miss at 1 000; per N and arm, arm.collides_other(scene)"
          " over scene.collides_other(arm)")
    print(f"{'figure':40} " + " ".join(f"{s[-14:]:>14}" for s in sides))
    for text, pairs in figures:
        print(f"{text:40} " + " ".join(f"{ratio(top, bottom):>14}" for top, bottom in pairs))


def main():
    start = time.perf_counter()
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    envs = timing.builds(sys.argv[1:])
    fcl = Fcl()
    sides = list(envs) + (["fcl"] if fcl.python else [])
    print(f"microseconds per call: the least of {ROUNDS} rounds in turns ({SMALL_ROUNDS} up to {size(SMALL)} members)"
          f" of the fastest of up to {REPEATS} loops; the ratios are this build's time over each column's")
    results = {}
    with tempfile.TemporaryDirectory() as d:
        for n in SIZES:
            path = os.path.join(d, f"scene-{n}.npz")
            write_scene(n, path)
            label = f"{size(n)} members"
            results[n] = measure(path, envs, fcl, "--child", label, SMALL_ROUNDS if n <= SMALL else ROUNDS)
            os.remove(path)
            print()
            print_table(f"{label} (cube of edge {(n / 3) ** (1 / 3):.1f})", ROWS, results[n], sides)
        path = os.path.join(d, "pair.npz")
        write_pair(path)
        pair = measure(path, envs, fcl, "--pair-child", "the pair", ROUNDS)
    pair_sides = list(envs) + ["cKDTree"] + (["fcl"] if fcl.python else [])
    pair["cKDTree"] = {PAIR_ROW: pair["this build"].pop(TREE_ROW)}
    for side in envs:
        pair[side].pop(TREE_ROW, None)
    print()
    print_table(f"{size(PAIR_COUNT)} x {size(PAIR_COUNT)} spheres of radius 0.001 in neighbouring slabs",
                [PAIR_ROW], pair, pair_sides)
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
        child(sys.argv[2])
    elif sys.argv[1:2] == ["--pair-child"]:
        pair_child(sys.argv[2])
    elif sys.argv[1:2] == ["--fcl-child"]:
        fcl_child(sys.argv[2])
    else:
        main()
