"""A point cloud's search tree: its memory, its pickle and its copies, in one run.

- memory: the resident memory a cloud adds to a fresh interpreter once built (its points and its
  tree), and the time of the build. Uniform points in the unit cube, the arm scene's camera
  points (examples/arm_scene.py) with the scene's own r_range and with (0, 0.3), and points 0.1
  apart on a line, on a square grid in a plane and on a cubic grid, with (0, 0.02).
- pickle: `pickle.dumps` and `pickle.loads` of a cloud beside building it anew from its points
  (`from_numpy`, its point radius and r_range), and beside pickling the points alone as a float32
  NumPy array.
- copies: the operations that copy a cloud's whole tree, per call, for 20 000 points with
  (0, 0.06), beside NumPy copying an array of as many bytes as the tree (`copy.copy` goes
  through the pickle state); then `scaled`, which builds a new tree, and two calls that copy no
  cloud.

Each time is the fastest of a few repeats. Run with the interpreter the test setup builds
(`make bench-clouds`); the largest cloud takes some 1.3 GB while it is measured.
"""
import copy
import gc
import os
import pickle
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
import arm_scene  # noqa: E402

import kelvanor as k  # noqa: E402
from timing import fastest  # noqa: E402

REPEATS = 3


def record(cloud):
    return pickle.loads(cloud.__getnewargs_ex__()[1]["__pickle_state__"])


def tree_bytes(cloud):
    """The bytes of a cloud's tree by its state's arrays: its afforded rows of three float32, leaf
    boxes, leaf starts and split values (the state is read into Python lists: keep it small)."""
    tree = record(cloud)["tree"]
    rows, leaves, tests = len(tree["afforded"][0]), len(tree["aabbs"]), len(tree["tests"])
    return 12 * rows + 24 * leaves + 4 * len(tree["starts"]) + 4 * tests


MEMORY_ROWS = [
    ("uniform", 100_000, (0.0, 0.02)),
    ("uniform", 100_000, (0.0, 0.05)),
    ("scene", None, None),
    ("scene", None, (0.0, 0.3)),
    ("uniform", 5_000, (0.0, float("inf"))),
    ("uniform", 10_000, (0.0, float("inf"))),
    ("line", 16_000, (0.0, 0.02)),
    ("line", 64_000, (0.0, 0.02)),
    ("sheet", 64_000, (0.0, 0.02)),
    ("cube", 16_000, (0.0, 0.02)),
    ("cube", 64_000, (0.0, 0.02)),
]

# The grid points' spacing, and the sides of their grids (a line's is its count).
SPACING = 0.1
GRID_SIDES = {("sheet", 64_000): (320, 200), ("cube", 16_000): (40, 20, 20), ("cube", 64_000): (40, 40, 40)}


def grid_points(kind, n):
    """n points SPACING apart: on the x axis, or on the grid of GRID_SIDES in the z = 0 plane or in
    space."""
    sides = (n,) if kind == "line" else GRID_SIDES[(kind, n)]
    axes = np.meshgrid(*(np.arange(side) * SPACING for side in sides), indexing="ij")
    points = np.zeros((n, 3))
    for a, axis in enumerate(axes):
        points[:, a] = axis.ravel()
    return points


def resident_bytes():
    return int(open("/proc/self/statm").read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def memory_row(i):
    """One row of the memory table, built in this (fresh) interpreter: the resident memory that
    the cloud adds once built, points and tree, and the build's time."""
    kind, n, r_range = MEMORY_ROWS[i]
    if kind == "uniform":
        points, radius, name = uniform_points()[n], 0.0, f"{n} uniform"
    elif kind in ("line", "sheet", "cube"):
        points, radius, name = grid_points(kind, n), 0.0, f"{n} on a {kind}, {SPACING} apart"
    else:
        points, radius, scene_range = arm_scene.camera_scan(np.random.default_rng(arm_scene.SEED))
        r_range, name = r_range or scene_range, f"arm scene, {len(points)}"
    gc.collect()
    before = resident_bytes()
    start = time.perf_counter()
    cloud = k.Pointcloud.from_numpy(points, radius, r_range)
    build = time.perf_counter() - start
    grown = resident_bytes() - before
    shown = f"({r_range[0]:.4g}, {r_range[1]:.4g})"
    print(f"{name:30} {radius:12.4g} {shown:>18} {grown / 1e6:9.1f} {build * 1e3:9.0f}", flush=True)
    del cloud


def memory():
    # Each row in an interpreter of its own, so that no memory freed by an earlier row is reused.
    print(f"{'memory: points':30} {'point_radius':>12} {'r_range':>18} {'added MB':>9} {'build ms':>9}", flush=True)
    for i in range(len(MEMORY_ROWS)):
        subprocess.run([sys.executable, os.path.abspath(__file__), "--memory-row", str(i)], check=True)


def pickles(uniform):
    cam, radius, scene_range = arm_scene.camera_scan(np.random.default_rng(arm_scene.SEED))
    clouds = [
        (f"{len(uniform[20_000])} uniform", uniform[20_000], 0.0, (0.0, 0.06)),
        (f"{len(uniform[20_000])} uniform", uniform[20_000], 0.0, (0.0, 0.02)),
        (f"arm scene, {len(cam)}", cam, radius, scene_range),
    ]
    print()
    print(f"{'pickle: points':24} {'r_range':>18} {'MB':>7} {'dumps ms':>9} {'loads ms':>9} {'rebuild ms':>10}"
          f"  {'points kB':>9} {'dumps ms':>9} {'loads ms':>9}")
    for name, points, radius, r_range in clouds:
        build = lambda: k.Pointcloud.from_numpy(points, radius, r_range)  # noqa: E731
        cloud = build()
        data = pickle.dumps(cloud)
        dumps = fastest(lambda: pickle.dumps(cloud), REPEATS)
        loads = fastest(lambda: pickle.loads(data), REPEATS)
        plain = points.astype(np.float32)
        plain_data = pickle.dumps(plain)
        shown = f"({r_range[0]:.4g}, {r_range[1]:.4g})"
        print(f"{name:24} {shown:>18} {len(data) / 1e6:7.1f} {dumps * 1e3:9.0f} {loads * 1e3:9.0f} "
              f"{fastest(build, REPEATS) * 1e3:10.1f}  {len(plain_data) / 1e3:9.0f} "
              f"{fastest(lambda: pickle.dumps(plain), REPEATS) * 1e3:9.3f} "
              f"{fastest(lambda: pickle.loads(plain_data), REPEATS) * 1e3:9.3f}")
        del cloud, data
        gc.collect()


def copies(uniform):
    cloud = k.Pointcloud.from_numpy(uniform[20_000], 0.0, (0.0, 0.06))
    env = k.Collider.from_any([cloud])
    probe = k.Sphere((5, 5, 5), 0.01)
    arm = k.Collider.from_any([probe])
    tree = tree_bytes(cloud)
    raw = np.ones(tree, dtype=np.uint8)
    floor = fastest(lambda: raw.copy(), 9)
    cases = [
        ("Pointcloud.translated", lambda: cloud.translated((1, 0, 0))),
        ("Pointcloud.transformed", lambda: cloud.transformed(k.Affine3.from_translation((1, 0, 0)))),
        ("Pointcloud.abs_diff_eq(cloud)", lambda: cloud.abs_diff_eq(cloud, 0.0)),
        ("Collider.from_any([cloud])", lambda: k.Collider.from_any([cloud])),
        ("Collider.pointclouds()", lambda: env.pointclouds()),
        ("Collider.translated", lambda: env.translated((1, 0, 0))),
        ("Collider.merge", lambda: env.merge(arm)),
        ("arm.collides_other(env)", lambda: arm.collides_other(env)),
        ("copy.copy(cloud)", lambda: copy.copy(cloud)),
        ("rebuilt: Pointcloud.scaled(1)", lambda: cloud.scaled(1.0)),
        ("no copy: env.collides_other(arm)", lambda: env.collides_other(arm)),
        ("no copy: Sphere.collides(cloud)", lambda: probe.collides(cloud)),
    ]
    print()
    print(f"copies of {len(uniform[20_000])} uniform points with (0, 0.06): a tree of {tree / 1e6:.1f} MB; "
          f"NumPy copies as many bytes in {floor * 1e3:.2f} ms")
    print(f"{'call':34} {'ms':>8}  ratio to the NumPy copy")
    for name, fn in cases:
        ms = fastest(fn, 5) * 1e3
        print(f"{name:34} {ms:8.3f}  {ms / (floor * 1e3):6.2f}")


def uniform_points():
    rng = np.random.default_rng(1)
    return {n: rng.uniform(0, 1, (n, 3)) for n in (5_000, 10_000, 20_000, 100_000)}


def main():
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    memory()
    uniform = uniform_points()
    pickles(uniform)
    copies(uniform)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--memory-row"]:
        memory_row(int(sys.argv[2]))
    else:
        main()
