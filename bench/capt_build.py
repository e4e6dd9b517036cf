"""A point cloud's build (`Pointcloud.from_numpy`) beside SciPy's cKDTree of the same points, in
CPU time, in one run.

Rows: n points uniform in the unit cube (n = 16 000, 100 000, 1 000 000; mean spacing
s = n^(-1/3)) with r_range (0, s), and the arm scene's camera cloud (examples/arm_scene.py) with
the scene's own r_range; each also with (0, 0), whose leaves keep no copies of other points (a
query ball of no reach centred in a leaf's cell reaches no other point): what the build costs
besides the copies. The copies' share of a build is its time less that of (0, 0).

Each figure is the least CPU time (time.process_time) of REPEATS builds (three at 1 000 000
points), the cloud's and cKDTree(points) (default arguments, float64 points) taken in turns in
one interpreter, so that both see the same state of the machine; the ratio is the cloud's over
cKDTree's. With `--against DIR...`, each DIR a folder holding another build of the module (as
built at badb1c9, say), the rows come from child interpreters run in turns, ROUNDS rounds, one per
build, each timing cKDTree beside its own builds, and the table gives each build's figures.

Run with the interpreter the test setup builds, which has NumPy and SciPy (`make bench-capt-build`).
"""
import json
import os
import sys
import time

# BLAS threads spinning beside the builds would count in the process's CPU time.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))

import timing  # noqa: E402

REPEATS = 5
ROUNDS = 3
SIZES = (16_000, 100_000, 1_000_000)


def clouds():
    """(name, points, point_radius, r_range) of each row."""
    import arm_scene

    rng = np.random.default_rng(20260617)
    out = []
    for n in SIZES:
        points = rng.uniform(0.0, 1.0, size=(n, 3))
        out.append((f"uniform {n}, (0, s)", points, 0.0, (0.0, n ** (-1.0 / 3.0))))
        out.append((f"uniform {n}, (0, 0)", points, 0.0, (0.0, 0.0)))
    cam, radius, scene_range = arm_scene.camera_scan(np.random.default_rng(arm_scene.SEED))
    out.append((f"camera {len(cam)}, ({scene_range[0]:.3f}, {scene_range[1]:.3f})", cam, radius, scene_range))
    out.append((f"camera {len(cam)}, (0, 0)", cam, radius, (0.0, 0.0)))
    return out


def child():
    """Each row's build and cKDTree in ms, and the tree's rows a point: JSON of row: value."""
    import kelvanor as k
    from scipy.spatial import cKDTree

    result = {}
    for name, points, radius, r_range in clouds():
        repeats = REPEATS if len(points) < 1_000_000 else 3
        ours, theirs = float("inf"), float("inf")
        for _ in range(repeats):
            ours = min(ours, timing.fastest(lambda: k.Pointcloud.from_numpy(points, radius, r_range), 1, time.process_time))
            theirs = min(theirs, timing.fastest(lambda: cKDTree(points), 1, time.process_time))
        result[f"{name}|build"] = ours * 1e3
        result[f"{name}|cKDTree"] = theirs * 1e3
    return result


def main():
    if "--child" in sys.argv:
        print(json.dumps(child()))
        return
    envs = timing.builds(sys.argv[1:])
    best = timing.in_turns([os.path.abspath(__file__), "--child"], envs, ROUNDS if len(envs) > 1 else 1)
    sides = list(envs)
    print(f"CPU ms, the least of {REPEATS} builds (3 at 1 000 000 points)"
          + (f" and of {ROUNDS} rounds in turns" if len(sides) > 1 else "") + "; ratio = build / cKDTree")
    header = f"{'cloud, r_range':34}" + "".join(f" {'build':>9} {'cKDTree':>9} {'ratio':>6}" for _ in sides)
    print(" " * 34 + "".join(f" {('this build' if s == 'this build' else os.path.basename(s)):>26}" for s in sides))
    print(header)
    names = [n.split("|")[0] for n in best[sides[0]] if n.endswith("|build")]
    for name in names:
        line = f"{name:34}"
        for side in sides:
            ours, theirs = best[side][f"{name}|build"], best[side][f"{name}|cKDTree"]
            line += f" {ours:9.1f} {theirs:9.1f} {ours / theirs:6.2f}"
        print(line)
    print()
    print(f"{'the copies: build less (0, 0)':34}" + "".join(f" {'ms':>9} {'share':>9} {'':>6}" for _ in sides))
    for name in names:
        if name.endswith("(0, 0)"):
            continue
        bare = name.split(", ")[0] + ", (0, 0)"
        line = f"{name:34}"
        for side in sides:
            full, rest = best[side][f"{name}|build"], best[side][f"{bare}|build"]
            line += f" {full - rest:9.1f} {(full - rest) / full:9.0%} {'':>6}"
        print(line)


if __name__ == "__main__":
    main()
