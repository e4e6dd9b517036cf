"""Collider.collides per call beside a NumPy brute force of the same question, in one run.

A collider of 1 000 and one of 10 000 mixed members (spheres, capsules, cuboids, cylinders and
segments in equal shares, and one polytope) fill a cube cell whose edge grows with the cube root
of the count, so that a query meets about as many members in both. Each is asked by spheres,
capsules, cuboids, cylinders and polytopes drawn in the same cell. The brute force evaluates the
signed gap of the query to every member in float32 NumPy (examples/shape_gaps.py) and takes
the least: a hit when it is <= 0. Queries whose least gap lies within EPS of 0 are near the
boundary and left out (the near column); every other query must get the same answer from
`collides` (the disagreements column, which must be 0). Hits and misses are timed apart, each the
median over several rounds of a loop over the queries of the row (the brute force over the
first 40 of them).

The gaps are closed forms except for a segment (or capsule) against a cylinder, which has none:
there the convex signed distance is minimised along the segment by golden-section steps. The
cuboids and polytopes are turned about z only and the cylinders stand along z, so that a box and
a cylinder, and two cylinders, meet exactly when their outlines in the xy-plane and their
z-intervals both do.

The pair rows: `collides_other` of two colliders of spheres of radius 0.001 filling the
neighbouring slabs 0 <= x <= 0.5 and 0.51 <= x <= 1.01 of the unit square in y and z, so that
their bounding spheres overlap and no two members touch: it tests every member against every
member. Beside it, per member pair, NumPy's float32 test of every pair (on the first PAIR_SAMPLE
spheres of the first collider against all of the second) on separate x, y and z columns, a block
of rows at a time so that its arrays stay within PAIR_BLOCK pairs, and the whole question through
SciPy's cKDTree: a tree of each set built, then the pairs within 0.002 counted.

The last row is the arm scene's (examples/arm_scene.py) time per `collides_other` step.
Run with the interpreter the test setup builds (`make bench-collider`).
"""
import os
import statistics
import sys
import time

import numpy as np
from scipy.spatial import cKDTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
import arm_scene  # noqa: E402
import shape_gaps as gaps  # noqa: E402

import kelvanor as k  # noqa: E402

F = np.float32
SIZES = (1000, 10000)
QUERIES = 400  # drawn per kind and size; split into hits and misses
BRUTE_QUERIES = 40  # of each row, for the brute force's time
EPS = 1e-3
ROUNDS = 7
KINDS = ("sphere", "capsule", "cuboid", "cylinder", "polytope")
PAIR_SIZES = ((4000, 4000), (16000, 4000), (16000, 16000))
PAIR_RADIUS = 0.001
PAIR_SAMPLE = 4000  # spheres of the first collider in the NumPy test of every pair
PAIR_BLOCK = 1 << 18  # pairs per block of that test: arrays of 1 MB


def t(v):
    return tuple(float(x) for x in v)


def yaw_rows(angle):
    c, s = np.cos(angle), np.sin(angle)
    z = np.zeros_like(angle)
    return np.stack([np.stack([c, s, z], -1), np.stack([-s, c, z], -1),
                     np.stack([z, z, z + 1], -1)], -2).astype(F)


def directions(rng, n):
    d = rng.normal(size=(n, 3))
    return d / np.linalg.norm(d, axis=1, keepdims=True)


def polytope(center, axes, h):
    planes = [(t(s * a), float(s * np.dot(a, center) + hk)) for a, hk in zip(axes, h) for s in (1.0, -1.0)]
    signs = np.array([(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)], dtype=F)
    corners = [t(center + (sg * h) @ axes) for sg in signs]
    return k.ConvexPolytope(planes, corners)


def make_members(n, rng):
    """The members as f32 arrays (what the brute force reads) and the collider built from them."""
    cell = F(10 * (n / 1000) ** (1 / 3))
    each = n // 5
    at = lambda m: rng.uniform(0, cell, (m, 3)).astype(F)  # noqa: E731
    m = {}
    m["sphere"] = (at(each), rng.uniform(0.05, 0.25, each).astype(F))
    c, d, hl = at(each), directions(rng, each), rng.uniform(0.05, 0.3, (each, 1))
    m["capsule"] = ((c - d * hl).astype(F), (c + d * hl).astype(F), rng.uniform(0.03, 0.15, each).astype(F))
    m["cuboid"] = (at(each), yaw_rows(rng.uniform(0, np.pi, each)), rng.uniform(0.05, 0.3, (each, 3)).astype(F))
    base, height = at(each), rng.uniform(0.1, 0.6, each).astype(F)
    m["cylinder"] = (base, (base + np.stack([0 * height, 0 * height, height], -1)).astype(F),
                     rng.uniform(0.05, 0.2, each).astype(F), height)
    c, d, hl = at(each - 1), directions(rng, each - 1), rng.uniform(0.05, 0.4, (each - 1, 1))
    m["segment"] = ((c - d * hl).astype(F), (c + d * hl).astype(F))
    m["polytope"] = (at(1), yaw_rows(rng.uniform(0, np.pi, 1)), rng.uniform(0.1, 0.4, (1, 3)).astype(F))
    shapes = [k.Sphere(t(c), float(r)) for c, r in zip(*m["sphere"])]
    shapes += [k.Capsule(t(a), t(b), float(r)) for a, b, r in zip(*m["capsule"])]
    shapes += [k.Cuboid(t(c), [t(a) for a in ax], t(h)) for c, ax, h in zip(*m["cuboid"])]
    shapes += [k.Cylinder(t(a), t(b), float(r)) for a, b, r, _ in zip(*m["cylinder"])]
    shapes += [k.LineSegment(t(a), t(b)) for a, b in zip(*m["segment"])]
    shapes += [polytope(c, ax, h) for c, ax, h in zip(*m["polytope"])]
    rng.shuffle(shapes)
    return m, k.Collider.from_any(shapes), cell


def make_queries(kind, count, cell, rng):
    """(kelvanor shape, the f32 arrays of the brute force) for `count` queries of one kind."""
    out = []
    for _ in range(count):
        c = rng.uniform(0, cell, 3).astype(F)
        if kind == "sphere":
            r = F(rng.uniform(0.1, 0.4))
            out.append((k.Sphere(t(c), float(r)), (c, r)))
        elif kind == "capsule":
            d, hl = directions(rng, 1)[0], rng.uniform(0.1, 0.4)
            a, b, r = (c - d * hl).astype(F), (c + d * hl).astype(F), F(rng.uniform(0.05, 0.2))
            out.append((k.Capsule(t(a), t(b), float(r)), (a, b, r)))
        elif kind == "cylinder":
            height, r = F(rng.uniform(0.2, 0.8)), F(rng.uniform(0.1, 0.3))
            top = (c + np.array([0, 0, height])).astype(F)
            out.append((k.Cylinder(t(c), t(top), float(r)), (c, top, r, height)))
        else:
            ax, h = yaw_rows(np.array(rng.uniform(0, np.pi))), rng.uniform(0.1, 0.4, 3).astype(F)
            shape = k.Cuboid(t(c), [t(a) for a in ax], t(h)) if kind == "cuboid" else polytope(c, ax, h)
            out.append((shape, (c, ax, h)))
    return out


def gaps_to_members(kind, q, m):
    """The signed gap from query q (its f32 arrays) to every member."""
    S, C, B, Y, G, P = (m[x] for x in ("sphere", "capsule", "cuboid", "cylinder", "segment", "polytope"))
    if kind == "sphere":
        c, r = q
        return [gaps.norm(S[0] - c) - S[1] - r, gaps.point_segment_distance(c, C[0], C[1]) - C[2] - r,
                gaps.box_sd(c, *B) - r, gaps.cylinder_sd(c, Y[0], Y[1], Y[2]) - r,
                gaps.point_segment_distance(c, *G) - r, gaps.box_sd(c, *P) - r]
    if kind == "capsule":
        a, b, r = q
        ya, yb = np.broadcast_to(a, Y[0].shape), np.broadcast_to(b, Y[0].shape)
        return [gaps.point_segment_distance(S[0], a, b) - S[1] - r,
                gaps.segment_segment_distance(a, b, C[0], C[1]) - C[2] - r, gaps.segment_box_gap(a, b, *B) - r,
                gaps.segment_min(lambda x: gaps.cylinder_sd(x, Y[0], Y[1], Y[2]), ya, yb) - r,
                gaps.segment_segment_distance(a, b, *G) - r, gaps.segment_box_gap(a, b, *P) - r]
    if kind == "cylinder":
        base, top, r, height = q
        sd = lambda x: gaps.cylinder_sd(x, base, top, r)  # noqa: E731
        return [sd(S[0]) - S[1], gaps.segment_min(sd, C[0], C[1]) - C[2],
                gaps.upright_box_cylinder_gap(*B, base, height, r),
                gaps.upright_cylinders_gap(base, height, r, Y[0], Y[3], Y[2]), gaps.segment_min(sd, *G),
                gaps.upright_box_cylinder_gap(*P, base, height, r)]
    c, ax, h = q
    return [gaps.box_sd(S[0], c, ax, h) - S[1], gaps.segment_box_gap(C[0], C[1], c, ax, h) - C[2],
            gaps.box_box_gap(c, ax, h, *B), gaps.upright_box_cylinder_gap(c, ax, h, Y[0], Y[3], Y[2]),
            gaps.segment_box_gap(G[0], G[1], c, ax, h), gaps.box_box_gap(c, ax, h, *P)]


def brute_gap(kind, q, m):
    return min(float(g.min()) for g in gaps_to_members(kind, q, m))


def us_per_call(fn, items, rounds=ROUNDS):
    """The median over rounds of the time per item of one loop over the items."""
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        for x in items:
            fn(x)
        times.append((time.perf_counter() - start) / len(items))
    return statistics.median(times) * 1e6


def slab_spheres(n, x0, rng):
    p = rng.uniform(0, 1, (n, 3))
    p[:, 0] = x0 + 0.5 * p[:, 0]
    return p


def seconds(fn, rounds):
    """The median over rounds of one call's time."""
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def numpy_any_pair(a, b, reach):
    """Whether some sphere centre of a lies within reach of one of b, every pair in float32, on
    the coordinate columns, PAIR_BLOCK pairs at a time."""
    ax, ay, az = (np.ascontiguousarray(a[:, j], dtype=F) for j in range(3))
    bx, by, bz = (np.ascontiguousarray(b[:, j], dtype=F) for j in range(3))
    r2 = F(reach) ** 2
    rows = max(1, PAIR_BLOCK // len(b))
    for i in range(0, len(a), rows):
        d = ax[i:i + rows, None] - bx
        d2 = d * d
        d = ay[i:i + rows, None] - by
        d2 += d * d
        d = az[i:i + rows, None] - bz
        d2 += d * d
        if (d2 <= r2).any():
            return True
    return False


def member_pairs(rng):
    print()
    print(f"collides_other: spheres of radius {PAIR_RADIUS} in neighbouring slabs, no pair touching")
    print(f"{'members':>15} {'collides_other ms':>17} {'ns/pair':>8} {'NumPy ns/pair':>13} {'cKDTree ms':>10}")
    for n, m in PAIR_SIZES:
        a, b = slab_spheres(n, 0.0, rng), slab_spheres(m, 0.51, rng)
        ca = k.Collider.from_any([k.Sphere(t(p), PAIR_RADIUS) for p in a])
        cb = k.Collider.from_any([k.Sphere(t(p), PAIR_RADIUS) for p in b])
        sample = a[:PAIR_SAMPLE]
        assert not ca.collides_other(cb) and cKDTree(a).count_neighbors(cKDTree(b), 2 * PAIR_RADIUS) == 0
        assert not numpy_any_pair(sample, b, 2 * PAIR_RADIUS)
        ours = seconds(lambda: ca.collides_other(cb), ROUNDS)
        brute = seconds(lambda: numpy_any_pair(sample, b, 2 * PAIR_RADIUS), ROUNDS)
        tree = seconds(lambda: cKDTree(a).count_neighbors(cKDTree(b), 2 * PAIR_RADIUS), ROUNDS)
        print(f"{f'{n} x {m}':>15} {ours * 1e3:17.1f} {ours / (n * m) * 1e9:8.2f} "
              f"{brute / (len(sample) * m) * 1e9:13.2f} {tree * 1e3:10.1f}")


def scene_step_us():
    env, _, _, _ = arm_scene.build_scene(np.random.default_rng(arm_scene.SEED))
    arms = [k.Collider.from_any(arm_scene.arm_pieces(q)) for q in arm_scene.path()]
    return us_per_call(env.collides_other, arms)


def main():
    rng = np.random.default_rng(2024)
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}"
          f"; {QUERIES} queries of each kind, gaps within {EPS} of 0 left out")
    print(f"{'members':>7} {'query':9} {'answer':6} {'count':>5} {'near':>4} {'collides us':>11} {'NumPy us':>9} "
          f"{'ratio':>6} {'disagree':>8}")
    per_call = {}
    for n in SIZES:
        m, col, cell = make_members(n, rng)
        for kind in KINDS:
            queries = make_queries(kind, QUERIES, cell, rng)
            found = [(shape, arrays, brute_gap(kind, arrays, m)) for shape, arrays in queries]
            for answer, keep in (("hit", lambda g: g < -EPS), ("miss", lambda g: g > EPS)):
                rows = [(shape, arrays, g) for shape, arrays, g in found if keep(g)]
                shapes = [shape for shape, _, _ in rows]
                wrong = sum(col.collides(shape) != (g <= 0) for shape, _, g in rows)
                ours = us_per_call(col.collides, shapes)
                sample = [a for _, a, _ in rows[:BRUTE_QUERIES]]
                theirs = us_per_call(lambda q: brute_gap(kind, q, m), sample, rounds=3)
                per_call[n, kind, answer] = ours
                near = sum(abs(g) <= EPS for _, _, g in found)
                print(f"{n:7} {kind:9} {answer:6} {len(rows):5} {near:4} {ours:11.2f} {theirs:9.1f} "
                      f"{theirs / ours:6.0f} {wrong:8}")
    n = SIZES[-1]
    for answer in ("hit", "miss"):
        ratio = per_call[n, "polytope", answer] / per_call[n, "cuboid", answer]
        print(f"{n} members, {answer}: polytope query / cuboid query per member = {ratio:.2f}")
    member_pairs(rng)
    print(f"arm scene: {scene_step_us():.1f} us per collides_other step")


if __name__ == "__main__":
    main()
