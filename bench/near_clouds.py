"""A shape just above a point cloud, as the cloud's query and as a collider's member, in one run:
per call in microseconds beside `complex + complex`, or in instructions.

The cloud: 2 000 points spread over a 0.6 m square at about z = 0 (a table a depth camera sees),
point radius 0.01 and r_range (0, 0.05), so that its tree does not serve any of the shapes'
reaches. The shapes, each about 0.2 m across: a convex hull of 160 points on an ellipsoid (some
300 planes, SciPy's facets), the box of the hull's extents, a capsule along x and an upright
cylinder in the same place. `miss`: the shape's lowest point 2 cm above the highest point of the
cloud (1 cm beyond the points' radius); `hit`: 3 cm lower, so it dips into the cloud.

The paths of each: `cloud.collides(shape)`, `clouds.collides(shape)` (a collider of the cloud),
`shapes.collides_other(clouds)` and `clouds.collides_other(shapes)` (a collider of the shape).

Timings: each row's fastest of REPEATS loops of LOOP calls. With `--against DIR...`, each DIR a
folder holding another build of the module, the rows run in child interpreters in turns, ROUNDS
rounds, and the table gives each build's time, its ratio to `complex + complex` in the same child
and this build's ratio to it; below, each build's hull rows beside its box rows.

With `--callgrind` (and the same `--against`), the instructions per call inside the module's entry
of the method (valgrind's callgrind, the mean of CALLS calls after one), which the load of the
machine does not move.

Run with the interpreter the test setup builds (`make bench-near-clouds`).
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

import timing

LOOP = 2000
REPEATS = 7
ROUNDS = 5
CALLS = 20
GAP = 0.02
DIP = 0.03


def t(v):
    return tuple(float(x) for x in v)


def scene(k):
    """The cloud and, per shape, its miss and hit placements: {shape: {placement: record}}."""
    from scipy.spatial import ConvexHull

    rng = np.random.default_rng(5)
    points = np.column_stack([rng.uniform(-0.3, 0.3, 2000), rng.uniform(-0.3, 0.3, 2000),
                              rng.normal(0.0, 0.002, 2000)]).astype(np.float32)
    cloud = k.Pointcloud.from_numpy(points, point_radius=0.01, r_range=(0.0, 0.05))
    d = rng.normal(size=(160, 3))
    corners = d / np.linalg.norm(d, axis=1, keepdims=True) * np.array([0.1, 0.06, 0.05]) + [0.05, 0.02, 0.0]
    shapes = {}
    for placement, lift in (("miss", GAP), ("hit", GAP - DIP)):
        v = (corners + [0.0, 0.0, float(points[:, 2].max()) + lift - corners[:, 2].min()]).astype(np.float32)
        hull = ConvexHull(v)
        lo, hi = v.min(axis=0).astype(float), v.max(axis=0).astype(float)
        mid = (lo + hi) / 2
        made = {
            "hull": k.ConvexPolytope([(t(e[:3]), float(-e[3])) for e in hull.equations], v[hull.vertices].tolist()),
            "box": k.Cuboid(t(mid), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], t((hi - lo) / 2)),
            "capsule": k.Capsule((mid[0] - 0.05, mid[1], lo[2] + 0.05), (mid[0] + 0.05, mid[1], lo[2] + 0.05), 0.05),
            "cylinder": k.Cylinder((mid[0], mid[1], lo[2]), (mid[0], mid[1], hi[2]), 0.06),
        }
        for name, shape in made.items():
            shapes.setdefault(name, {})[placement] = shape
    return cloud, shapes


def rows(k):
    """(name, call) of each row, every answer checked first, then the floor."""
    cloud, shapes = scene(k)
    clouds = k.Collider.from_any([cloud])
    out = []
    for name, placed in shapes.items():
        for placement, shape in placed.items():
            members = k.Collider.from_any([shape])
            calls = [
                ("cloud.collides", lambda s=shape: cloud.collides(s)),
                ("clouds.collides", lambda s=shape: clouds.collides(s)),
                ("shapes.collides_other", lambda m=members: m.collides_other(clouds)),
                ("clouds.collides_other", lambda m=members: clouds.collides_other(m)),
            ]
            for path, call in calls:
                assert call() is (placement == "hit"), (name, placement, path)
                out.append((f"{name} {placement}, {path}", call))
    a, b = complex(1.0, 2.0), complex(3.0, 4.0)
    return out + [("complex + complex", lambda: a + b)]


def child_times():
    import kelvanor as k

    print(json.dumps({name: timing.per_call(call, LOOP, REPEATS) for name, call in rows(k)}))


def child_counts():
    """Under callgrind: each row's call once, a dump, CALLS calls, a dump."""
    import kelvanor as k

    def dump(label):
        subprocess.run(["callgrind_control", "-d", label, str(os.getpid())], check=True, capture_output=True)

    for i, (name, call) in enumerate(rows(k)):
        if name == "complex + complex":
            continue
        call()
        dump(f"warm-{i}")
        for _ in range(CALLS):
            call()
        dump(f"counted-{i}")


def counts(env):
    """Instructions per call of each row inside the method's entry, in the build `env` imports."""
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=*kv::fastcall_entry<*",
                        f"--callgrind-out-file={out}", sys.executable, os.path.join(here, "near_clouds.py"),
                        "--child-counts"], env=dict(env, PYTHONHASHSEED="0"), check=True, capture_output=True)
        found = {}
        for name in os.listdir(d):
            text = open(os.path.join(d, name)).read().splitlines()
            trigger = [line for line in text if line.startswith("desc: Trigger: dump counted-")]
            if trigger:
                total = next(line for line in text if line.startswith("summary:"))
                found[int(trigger[0].rsplit("-", 1)[1])] = int(total.split()[1]) / CALLS
    return [found[i] for i in sorted(found)]


def beside_box(names, column, fmt):
    """Each hull row of a build beside the box row of the same placement and path."""
    for i, name in enumerate(names):
        if name.startswith("hull "):
            box = column[names.index("box " + name[len("hull "):])]
            print(f"  {name:36} {fmt(column[i])} beside {fmt(box)}: {column[i] / box:5.2f}x")


def main():
    args = sys.argv[1:]
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    envs = timing.builds(args)
    sides = list(envs)
    import kelvanor as k
    names = [name for name, _ in rows(k)]
    if "--callgrind" in args:
        names = names[:-1]
        columns = {side: counts(env) for side, env in envs.items()}
        print(f"instructions per call inside the method's entry (callgrind, the mean of {CALLS} after one)")
        print(f"{'row':36} " + " ".join(f"{s[-24:]:>24}" for s in sides) + "".join(f"  {'ratio':>7}" for _ in sides[1:]))
        for i, name in enumerate(names):
            cells = " ".join(f"{columns[s][i]:>24,.0f}" for s in sides)
            print(f"{name:36} {cells}" + "".join(f"  {columns[sides[0]][i] / columns[s][i]:7.3f}" for s in sides[1:]))
        for side in sides:
            print(f"hull beside box, {side}")
            beside_box(names, columns[side], lambda v: f"{v:>10,.0f}")
        return
    here = os.path.dirname(os.path.abspath(__file__))
    best = timing.in_turns([os.path.join(here, "near_clouds.py"), "--child-times"], envs, ROUNDS if len(sides) > 1 else 1)
    print(f"microseconds per call (fastest of {REPEATS} loops of {LOOP}"
          + (f", of {ROUNDS} rounds in turns)" if len(sides) > 1 else ")") + ", and each beside complex + complex")
    print(f"{'row':36} " + " ".join(f"{s[-24:]:>24}" for s in sides) + "".join(f"  {'ratio':>7}" for _ in sides[1:]))
    for name in names:
        cells = " ".join(f"{best[s][name]:>12.3f} {best[s][name] / best[s]['complex + complex']:>10.1f}x" for s in sides)
        print(f"{name:36} {cells}" + "".join(f"  {best[sides[0]][name] / best[s][name]:7.3f}" for s in sides[1:]))
    for side in sides:
        print(f"hull beside box, {side}")
        beside_box(names, [best[side][n] for n in names], lambda v: f"{v:8.3f} us")


if __name__ == "__main__":
    if sys.argv[1:] == ["--child-times"]:
        child_times()
    elif sys.argv[1:] == ["--child-counts"]:
        child_counts()
    else:
        main()
