"""collides_other where a point cloud is the query of the other collider's member sets, and where
many clouds are the collider, in one run: per call in microseconds, or in instructions.

The member rows: `big.collides_other(Collider.from_any([cloud]))`, `big` 2 000 small members (radius
or half extents 0.01) spread evenly over the unit sphere: spheres, capsules, boxes, and the five
kinds spheres, capsules, boxes, cylinders and segments in equal shares. The cloud of 50 points
lies in the ball of radius 0.3 about the centre and misses them all; beside it the same call with
a ball of radius 0.1 in the cloud's place; and a hit, a cloud of 50 points within 0.005 of the
middle of member 1 000 of the capsules and of the boxes.

The cloud rows: a collider of 64 clouds (16 points each in cubes of side 0.2 on a 4 x 4 x 4 grid
of spacing 1) against a collider of two spheres of radius 0.05 just outside the first cube, which
reach over its cloud's bound and miss its points, and against two such spheres far away, which
the colliders' spheres already part; beside each a collider of the first cloud alone.

The argument rows: which collider is asked and which is the argument. `arm` (a capsule and a
sphere) asks `env` (a depth camera's cloud far off, r_range (0, 0.06), and a sphere beside the
arm that misses it), and the reverse order; `far` (two spheres apart) asks `q` (a cloud far off
and a capsule) and `q` without its cloud; `arm` asks a lone cloud. Each with a cloud of 20 000
points and of its first 20, so that a row's cost beside its 20-point twin shows what the cloud's
size adds to a call.

Timings: each row's fastest of REPEATS loops of LOOP calls (fewer for a call slower than 10 us). With `--against DIR...`, each DIR a
folder holding another build of the module, the rows run in child interpreters in turns, round
by round, this build and each DIR, and the table gives each and its ratio to this build's.

With `--callgrind` (and the same `--against`), each build's rows run twice under valgrind's
callgrind, once collecting only inside vrell::collider_vs_collider (inclusive) and once inside the
module's entry of the method, the binding, the borrows and the reading of the argument with it:
each row's call once to warm it, then the instructions per call of CALLS calls, which the two
tables give.

Run with the interpreter the test setup builds (`make bench-collides-other`).
"""
import json
import os
import sys

import numpy as np

import timing

N = 2000
SIZE = 0.01
LOOP = 1000
REPEATS = 7
ROUNDS = 5
CALLS = 10
CLOUD = 20_000


def shell(n):
    """n directions spread evenly over the unit sphere (a Fibonacci lattice)."""
    i = np.arange(n) + 0.5
    z = 1 - 2 * i / n
    a = np.pi * (1 + 5 ** 0.5) * i
    r = np.sqrt(1 - z * z)
    return np.stack([r * np.cos(a), r * np.sin(a), z], 1)


def t(v):
    return tuple(float(x) for x in v)


def tangent(p):
    u = np.cross(p, [0.0, 0.0, 1.0] if abs(p[2]) < 0.9 else [1.0, 0.0, 0.0])
    return u / np.linalg.norm(u)


def member(k, kind, p):
    u = tangent(p)
    if kind == "sphere":
        return k.Sphere(t(p), SIZE)
    if kind == "capsule":
        return k.Capsule(t(p - SIZE * u), t(p + SIZE * u), SIZE)
    if kind == "cylinder":
        return k.Cylinder(t(p - SIZE * u), t(p + SIZE * u), SIZE)
    if kind == "segment":
        return k.LineSegment(t(p - SIZE * u), t(p + SIZE * u))
    return k.Cuboid(t(p), [t(u), t(np.cross(p, u)), t(p)], (SIZE, SIZE, SIZE))


def ball_points(rng, n, centre, radius):
    d = rng.normal(size=(n, 3))
    d /= np.linalg.norm(d, axis=1, keepdims=True)
    return (np.asarray(centre) + d * radius * rng.uniform(0, 1, (n, 1)) ** (1 / 3)).tolist()


def rows(k):
    """(name, call) of each row, with the colliders made first."""
    rng = np.random.default_rng(5)
    at = shell(N)
    sets = {kind: k.Collider.from_any([member(k, kind, p) for p in at]) for kind in ("sphere", "capsule", "cuboid")}
    kinds = ("sphere", "capsule", "cuboid", "cylinder", "segment")
    sets["mixed"] = k.Collider.from_any([member(k, kinds[i % 5], p) for i, p in enumerate(at)])
    cloud = k.Collider.from_any([k.Pointcloud(ball_points(rng, 50, (0, 0, 0), 0.3))])
    ball = k.Collider.from_any([k.Sphere((0, 0, 0), 0.1)])
    near = k.Collider.from_any([k.Pointcloud(ball_points(rng, 50, at[1000], 0.005))])
    grid = [np.array([x, y, z], float) for x in range(4) for y in range(4) for z in range(4)]
    cubes = [(g + rng.uniform(-0.1, 0.1, (16, 3))).tolist() for g in grid]
    many = k.Collider.from_any([k.Pointcloud(c) for c in cubes])
    one = k.Collider.from_any([k.Pointcloud(cubes[0])])
    two = k.Collider.from_any([k.Sphere((0.19, 0, 0), 0.05), k.Sphere((0, 0.19, 0), 0.05)])
    apart = k.Collider.from_any([k.Sphere((10, 10, 10), 0.05), k.Sphere((11, 10, 10), 0.05)])
    out = [
        ("2 000 spheres, cloud misses", sets["sphere"], cloud),
        ("2 000 spheres, ball misses", sets["sphere"], ball),
        ("2 000 capsules, cloud misses", sets["capsule"], cloud),
        ("2 000 capsules, ball misses", sets["capsule"], ball),
        ("2 000 boxes, cloud misses", sets["cuboid"], cloud),
        ("mixed kinds, cloud misses", sets["mixed"], cloud),
        ("2 000 capsules, cloud hits", sets["capsule"], near),
        ("2 000 boxes, cloud hits", sets["cuboid"], near),
        ("64 clouds vs 2 spheres, miss", many, two),
        ("1 cloud vs 2 spheres, miss", one, two),
        ("64 clouds vs 2 spheres apart", many, apart),
        ("1 cloud vs 2 spheres apart", one, apart),
    ]
    expected = [False] * 6 + [True, True] + [False] * 4
    argument_rows = arguments(k, rng)
    out += argument_rows
    expected += [False] * len(argument_rows)
    assert [a.collides_other(b) for _, a, b in out] == expected
    return [(name, (lambda a, b: lambda: a.collides_other(b))(a, b)) for name, a, b in out]


def arguments(k, rng):
    """The argument rows: (name, asked, argument), every answer False."""
    scan = rng.uniform((10.0, -0.5, 0.5), (11.0, 0.5, 1.5), (CLOUD, 3))
    arm = k.Collider.from_any([k.Capsule((0, 0, 0.5), (0, 0, 0.9), 0.05), k.Sphere((0.3, 0, 0.9), 0.06)])
    far = k.Collider.from_any([k.Sphere((-5, 0, 0), 0.1), k.Sphere((5, 0, 5), 0.1)])
    capsule = k.Capsule((0, 0, 0), (0, 0, 0.3), 0.05)
    q_bare = k.Collider.from_any([capsule])
    out = []
    for n in (CLOUD, 20):
        cloud = k.Pointcloud.from_numpy(scan[:n], point_radius=0.005, r_range=(0.0, 0.06))
        env = k.Collider.from_any([cloud, k.Sphere((0.3, 0.3, 0.9), 0.1)])
        q = k.Collider.from_any([cloud, capsule])
        size = f"{n:,}".replace(",", " ")
        out += [(f"arm asks env, {size} points", arm, env),
                (f"env asks arm, {size} points", env, arm),
                (f"far asks q, {size} points", far, q),
                (f"arm asks a cloud, {size} points", arm, cloud)]
    return out + [("far asks q without its cloud", far, q_bare)]


def per_call(call):
    """Microseconds per call: the fastest of REPEATS loops of LOOP calls, or of as many as take
    about 10 ms where a call is slow (a build that copies a large argument)."""
    return timing.per_call(call, LOOP, REPEATS)


def child_times():
    import kelvanor as k

    print(json.dumps({name: per_call(call) for name, call in rows(k)}))


def child_counts():
    """Under callgrind: each row's call once, a dump, CALLS calls, a dump, 2 CALLS calls, a dump:
    the difference of the last two intervals is CALLS calls, whatever else the collection takes
    in."""
    import kelvanor as k

    dump = timing.dump_counts

    for i, (_, call) in enumerate(rows(k)):
        call()
        dump(f"warm-{i}")
        for n, label in ((CALLS, "once"), (2 * CALLS, "twice")):
            for _ in range(n):
                call()
            dump(f"{label}-{i}")


def counts(env, inside):
    """Instructions per call of each row, in the build `env` imports: inside collider_vs_collider,
    or (`inside` false) inside the module's entry of the method, which binds, borrows and reads the
    argument, asks collider_vs_collider and makes the result."""
    here = os.path.dirname(os.path.abspath(__file__))
    collect = ["--toggle-collect=vrell::collider_vs_collider(*" if inside else "--toggle-collect=*kv::fastcall_entry<*"]
    found = timing.callgrind_dumps([os.path.join(here, "collides_other.py"), "--child-counts"], env, collect)
    return [(found["twice"][i] - found["once"][i]) / CALLS for i in sorted(found["once"])]


def table(unit, names, columns):
    sides = list(columns)
    head = f"{'row':32} " + " ".join(f"{s[-24:]:>24}" for s in sides) + "".join(f"  {'ratio':>7}" for _ in sides[1:])
    print(head)
    for i, name in enumerate(names):
        mine = columns[sides[0]][i]
        cells = " ".join(f"{columns[s][i]:>24,.{0 if unit == 'Ir' else 2}f}" for s in sides)
        # A build whose call never enters the collected function counts 0 there: no ratio.
        ratios = "".join(f"  {mine / columns[s][i]:7.2f}" if columns[s][i] else f"  {'-':>7}" for s in sides[1:])
        print(f"{name:32} {cells}{ratios}")


def main():
    args = sys.argv[1:]
    grind = "--callgrind" in args
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    envs = timing.builds(args)
    against = list(envs)[1:]
    import kelvanor as k
    names = [name for name, _ in rows(k)]
    if grind:
        print(f"instructions per call inside collider_vs_collider (callgrind, the mean of {CALLS})")
        table("Ir", names, {side: counts(env, True) for side, env in envs.items()})
        print(f"instructions per call inside the method's entry (callgrind, the mean of {CALLS})")
        table("Ir", names, {side: counts(env, False) for side, env in envs.items()})
        return
    print(f"microseconds per call (fastest of {REPEATS} loops of {LOOP}"
          + (f", of {ROUNDS} rounds in turns)" if against else ")"))
    if against:
        here = os.path.dirname(os.path.abspath(__file__))
        best = timing.in_turns([os.path.join(here, "collides_other.py"), "--child-times"], envs, ROUNDS)
        table("us", names, {side: [best[side][n] for n in names] for side in envs})
    else:
        table("us", names, {"this build": [per_call(call) for _, call in rows(k)]})


if __name__ == "__main__":
    if sys.argv[1:] == ["--child-times"]:
        child_times()
    elif sys.argv[1:] == ["--child-counts"]:
        child_counts()
    else:
        main()
