"""Per-call cost of the value classes beside the closest built-in C calls, in one run.

Run with the interpreter the test setup builds (`make bench-percall`). Prints ns per call, the
fastest of several repeats, and the ratio to the built-in floor of the same kind of call. A row
and its floor are timed in turns, repeat by repeat, so that both see the same state of the
machine: a moment when other work slows it changes both or neither.
"""
import math
import sys
import timeit

import kelvanor as k

REPEATS = 9


def ns_per_call(*stmts, setup_globals, number=200_000):
    """ns per call of each statement, timed in turns; the fastest repeat of each."""
    timers = [timeit.Timer(stmt, globals=setup_globals) for stmt in stmts]
    best = [math.inf] * len(stmts)
    for _ in range(REPEATS):
        for i, timer in enumerate(timers):
            best[i] = min(best[i], timer.timeit(number))
    best = [t / number * 1e9 for t in best]
    return best[0] if len(stmts) == 1 else best


def main():
    v, w = k.Vec3(1.0, 2.0, 3.0), k.Vec3(4.0, 5.0, 6.0)
    c1, c2 = complex(1, 2), complex(3, 4)
    g = dict(k=k, v=v, w=w, c1=c1, c2=c2, math=math, t=(1.0, 2.0, 3.0), x=1.0, y=2.0, z=3.0)
    floors = {
        "binary op": ("c1 + c2", "complex + complex"),
        "method, 1 arg": ("math.hypot(x, y)", "math.hypot(x, y)"),
        "method, no arg": ("c1.conjugate()", "complex.conjugate()"),
        "constructor": ("complex(x, y)", "complex(x, y)"),
    }
    cases = [
        ("Vec3 + Vec3", "v + w", "binary op"),
        ("Vec3.dot", "v.dot(w)", "method, 1 arg"),
        ("Vec3.cross", "v.cross(w)", "method, 1 arg"),
        ("Vec3.normalize", "v.normalize()", "method, no arg"),
        ("Vec3(x, y, z)", "k.Vec3(x, y, z)", "constructor"),
        ("Vec3.from_array(tuple)", "k.Vec3.from_array(t)", "method, 1 arg"),
        ("Vec3.dot(tuple)", "v.dot(t)", "method, 1 arg"),
    ]
    operators = [
        ("Vec3 + Vec3", "v + w"), ("Vec3 - Vec3", "v - w"), ("Vec3 * Vec3", "v * w"), ("Vec3 / Vec3", "v / w"),
        ("Vec3 % Vec3", "v % w"), ("Vec3 * 2.0", "v * 2.0"), ("2.0 * Vec3", "2.0 * v"), ("Vec3 * 2", "v * 2"),
        ("-Vec3", "-v"), ("+Vec3", "+v"), ("Vec3 == Vec3", "v == w"), ("Vec2 + Vec2", "v2 + v2"),
        ("Vec4 + Vec4", "v4 + v4"), ("Quat * Vec3", "q * v"), ("Quat * Quat", "q * q"), ("Quat + Quat", "q + q"),
        ("Quat * 2.0", "q * 2.0"), ("Mat3 * Vec3", "m3 * v"), ("Mat3 * Mat3", "m3 * m3"), ("Mat4 * Vec4", "m * v4"),
        ("Mat4 * Mat4", "m * m"), ("Affine3 * Affine3", "a * a"), ("Vec3.x", "v.x"), ("Quat.w", "q.w"),
        ("Mat4.x_axis", "m.x_axis"), ("Affine3.translation", "a.translation"),
    ]
    g.update(q=k.Quat.from_rotation_x(0.3), m=k.Mat4.IDENTITY, m3=k.Mat3.IDENTITY, a=k.Affine3.IDENTITY,
             v2=k.Vec2(1, 2), v4=k.Vec4(1, 2, 3, 1))
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    print(f"{'call':28} {'ns/call':>9} {'floor':>9}  ratio  floor call")
    for name, stmt, kind in cases:
        ns, floor = ns_per_call(stmt, floors[kind][0], setup_globals=g)
        print(f"{name:28} {ns:9.1f} {floor:9.1f}  {ns / floor:5.2f}  {floors[kind][1]}")
    print()
    print(f"{'operator or property':28} {'ns/call':>9} {'floor':>9}  ratio  floor call")
    for name, stmt in operators:
        ns, floor = ns_per_call(stmt, floors["binary op"][0], setup_globals=g)
        print(f"{name:28} {ns:9.1f} {floor:9.1f}  {ns / floor:5.2f}  complex + complex")
    shapes(floors)
    collisions()
    scene_queries()
    rotations_and_matrices()


def shapes(floors):
    """Shape methods beside the value-class method of the same argument count and the C floor."""
    import dataclasses

    @dataclasses.dataclass
    class Ball:  # a structural sphere: a dataclass with tuples
        center: tuple
        radius: float

    s, c = k.Sphere((1.0, 2.0, 3.0), 0.5), k.Capsule((0.0, 0.0, 0.0), (0.0, 0.0, 2.0), 0.5)
    v, w = k.Vec3(1.0, 2.0, 3.0), k.Vec3(4.0, 5.0, 6.0)
    g = dict(k=k, s=s, s2=k.Sphere((1.0, 2.0, 3.0), 0.5), ball=Ball((1.0, 2.0, 3.0), 0.5), c=c,
             b=k.Cuboid((1.0, 2.0, 3.0), ((1.0, 0, 0), (0, 1.0, 0), (0, 0, 1.0)), (1.0, 2.0, 3.0)), v=v, w=w,
             t=(1.0, 2.0, 3.0), p1=(0.0, 0.0, 0.0), p2=(0.0, 0.0, 2.0), x=1.0, y=2.0, math=math,
             c1=complex(1, 2), c2=complex(3, 4))
    floors = dict(floors, **{"method, 2 args": ("math.copysign(x, y)", "math.copysign(x, y)")})
    cases = [
        ("Sphere(tuple, r)", "k.Sphere(t, 0.5)", "constructor", "k.Vec3(x, y, x)"),
        ("Sphere(Vec3, r)", "k.Sphere(v, 0.5)", "constructor", "k.Vec3(x, y, x)"),
        ("Capsule(tuple, tuple, r)", "k.Capsule(p1, p2, 0.5)", "constructor", "k.Vec3(x, y, x)"),
        ("Sphere.aabb", "s.aabb()", "method, no arg", "v.normalize()"),
        ("Capsule.aabb", "c.aabb()", "method, no arg", "v.normalize()"),
        ("Cuboid.aabb", "b.aabb()", "method, no arg", "v.normalize()"),
        ("Capsule.translated(Vec3)", "c.translated(v)", "method, 1 arg", "v.cross(w)"),
        ("Cuboid.translated(tuple)", "b.translated(t)", "method, 1 arg", "v.cross(t)"),
        ("Sphere.abs_diff_eq(Sphere)", "s.abs_diff_eq(s2, 0.1)", "method, 2 args", "v.abs_diff_eq(w, 0.1)"),
        ("Sphere.abs_diff_eq(dataclass)", "s.abs_diff_eq(ball, 0.1)", "method, 2 args", "v.abs_diff_eq(t, 0.1)"),
    ]
    print()
    print(f"{'shape call':30} {'ns/call':>9} {'value-class':>11} {'floor':>9}  ratio  value-class call / floor call")
    for name, stmt, kind, value_stmt in cases:
        ns, value_ns, floor = ns_per_call(stmt, value_stmt, floors[kind][0], setup_globals=g)
        print(f"{name:30} {ns:9.1f} {value_ns:11.1f} {floor:9.1f}  {ns / floor:5.2f}  "
              f"{value_stmt} / {floors[kind][1]}")


def collisions():
    """collides between exact instances and with structural arguments, beside complex + complex."""
    import dataclasses

    Ball = dataclasses.make_dataclass("Ball", ["center", "radius"])  # read by kind order
    Box = dataclasses.make_dataclass("Box", ["center", "half_extents", "axes"])
    Cyl = dataclasses.make_dataclass("Cylinder", ["p1", "p2", "radius"])  # read by its type name
    axes = ((1.0, 0, 0), (0, 1.0, 0), (0, 0, 1.0))
    turned = ((0.6, 0.8, 0), (-0.8, 0.6, 0), (0, 0, 1.0))
    g = dict(
        s=k.Sphere((0, 0, 0), 1.0), s2=k.Sphere((1.5, 0, 0), 1.0), ball=Ball((1.5, 0, 0), 1.0),
        c=k.Capsule((0, 0, 0), (1, 1, 2), 0.5), b=k.Cuboid((1.5, 0.5, 1), turned, (0.5, 0.5, 0.5)),
        box=Box((1.5, 0.5, 1), (0.5, 0.5, 0.5), turned),
        y=k.Cylinder((0, 0, 0), (0, 0, 2), 0.5), far=k.Cylinder((3, 0, 0), (3, 1, 2), 0.5),
        far_dc=Cyl((3, 0, 0), (3, 1, 2), 0.5),
        near=k.Cylinder((0.9, -1, 1), (0.9, 1, 1), 0.5), near_dc=Cyl((0.9, -1, 1), (0.9, 1, 1), 0.5),
        yb=k.Cuboid((0, 0, 0), axes, (1, 1, 1)), c1=complex(1, 2), c2=complex(3, 4),
    )
    cases = [
        ("Sphere.collides(Sphere)", "s.collides(s2)"),
        ("Sphere.collides(dataclass)", "s.collides(ball)"),
        ("Capsule.collides(Cuboid)", "c.collides(b)"),
        ("Capsule.collides(dataclass)", "c.collides(box)"),
        ("Cylinder.collides(Cylinder)", "y.collides(far)"),  # apart by the axis distance
        ("Cylinder.collides(dataclass)", "y.collides(far_dc)"),
        ("Cylinder.collides(Cylinder) GJK", "y.collides(near)"),  # crossing: decided by GJK
        ("  the same, dataclass", "y.collides(near_dc)"),
    ]
    print()
    print(f"{'collides':34} {'ns/call':>9} {'floor':>9}  ratio  floor call")
    for name, stmt in cases:
        ns, floor = ns_per_call(stmt, "c1 + c2", setup_globals=g)
        print(f"{name:34} {ns:9.1f} {floor:9.1f}  {ns / floor:5.2f}  complex + complex")


def scene_queries():
    """A point cloud's and a collider's collides(Sphere) from Python: a loop over 300 query spheres,
    per call, beside the same loop of complex + complex. The cloud is the one of the native tree
    benchmark: 10,000 points uniform in the unit cube, its tree built for reaches of 0.5 to 2 mean
    spacings s, queries of radius 1 s with centres drawn from the cube grown by 3 radii, half of
    them hits; the native query alone is its row capt_query/n:10000/hit%:50/reach:1.0s/range:0.5s-2s
    (`make bench-capt`). The collider holds 20 spheres, 20 capsules and 20 boxes in the unit cube,
    queried with spheres of radius 0.05 anywhere in it.

    The reach rows: the tree serves a query's reach, its radius plus the cloud's point radius, and
    a reach outside r_range tests every point instead. 10,000 points uniform in the unit cube with
    point_radius 0.01 and r_range (0.02, 0.05), queried by spheres of three radii, drawn as above
    (half of each set hits): 0.03 (reach 0.04, inside the range), 0.045 (reach 0.055, past it,
    though the radius lies inside it) and 0.005 (reach 0.015, below it)."""
    import numpy as np

    rng = np.random.default_rng(3)
    n = 10_000
    s = n ** (-1 / 3)

    def half_hits(cloud, radius):
        """300 query spheres of the radius, centres in the unit cube grown by 3 radii, 150 of them hits."""
        hits, misses = [], []
        while len(hits) < 150 or len(misses) < 150:
            q = k.Sphere(tuple(rng.uniform(-3 * radius, 1 + 3 * radius, 3)), radius)
            pool = hits if cloud.collides(q) else misses
            if len(pool) < 150:
                pool.append(q)
        queries = hits + misses
        rng.shuffle(queries)
        return queries

    cloud = k.Pointcloud.from_numpy(rng.uniform(0, 1, (n, 3)), point_radius=0.0, r_range=(0.5 * s, 2 * s))
    cloud_queries = half_hits(cloud, s)
    members = []
    for _ in range(20):
        p = rng.uniform(0, 1, 3)
        members += [k.Sphere(tuple(rng.uniform(0, 1, 3)), 0.05),
                    k.Capsule(tuple(p), tuple(p + rng.uniform(-0.1, 0.1, 3)), 0.02),
                    k.Cuboid(tuple(rng.uniform(0, 1, 3)), ((1, 0, 0), (0, 1, 0), (0, 0, 1)), (0.03, 0.05, 0.04))]
    collider = k.Collider.from_any(members)
    collider_queries = [k.Sphere(tuple(rng.uniform(0, 1, 3)), 0.05) for _ in range(300)]
    ranged = k.Pointcloud.from_numpy(rng.uniform(0, 1, (n, 3)), point_radius=0.01, r_range=(0.02, 0.05))
    g = dict(cloud=cloud, collider=collider, cloud_queries=cloud_queries, collider_queries=collider_queries,
             ranged=ranged, inside=half_hits(ranged, 0.03), past=half_hits(ranged, 0.045),
             below=half_hits(ranged, 0.005), cs=[complex(i, 1.0) for i in range(300)], c2=complex(3, 4))
    floor = "for c in cs: c + c2"
    cases = [
        ("Pointcloud.collides(Sphere)", "for q in cloud_queries: cloud.collides(q)"),
        ("Collider.collides(Sphere)", "for q in collider_queries: collider.collides(q)"),
        ("  reach 0.04, inside (0.02, 0.05)", "for q in inside: ranged.collides(q)"),
        ("  reach 0.055, past the range", "for q in past: ranged.collides(q)"),
        ("  reach 0.015, below the range", "for q in below: ranged.collides(q)"),
    ]
    print()
    print(f"{'scene query, 300 spheres':34} {'ns/call':>9} {'floor':>9}  ratio  floor call (the same loop)")
    for name, stmt in cases:
        ns, floor_ns = (t / 300 for t in ns_per_call(stmt, floor, setup_globals=g, number=500))
        print(f"{name:34} {ns:9.1f} {floor_ns:9.1f}  {ns / floor_ns:5.2f}  complex + complex")
    print("  the native point-cloud query: capt_query/n:10000/hit%:50/reach:1.0s/range:0.5s-2s of make bench-capt")


def rotations_and_matrices():
    """The same single operation done with kelvanor and with NumPy/SciPy, as users would."""
    import numpy as np
    from scipy.spatial.transform import Rotation, Slerp

    q = k.Quat.from_euler(k.EulerRot.XYZ, 0.1, 0.2, 0.3)
    p = k.Quat.from_euler(k.EulerRot.XYZ, -0.3, 0.5, 1.0)
    m = k.Mat4.from_rotation_translation(q, (1, 2, 3))
    n = k.Mat4.from_rotation_translation(p, (-1, 0, 2))
    r, s = Rotation.from_quat([q.x, q.y, q.z, q.w]), Rotation.from_quat([p.x, p.y, p.z, p.w])
    a, b = np.array(m.to_numpy()), np.array(n.to_numpy())
    slerp = Slerp([0, 1], Rotation.concatenate([r, s]))
    g = dict(k=k, q=q, p=p, m=m, n=n, v=k.Vec3(1, 2, 3), v4=k.Vec4(1, 2, 3, 1), r=r, s=s, a=a, b=b,
             np=np, Rotation=Rotation, slerp=slerp, x=np.array([1.0, 2.0, 3.0]), x4=np.array([1.0, 2.0, 3.0, 1.0]))
    cases = [
        ("Quat * Vec3", "q * v", "r.apply(x)"),
        ("Quat * Quat", "q * p", "r * s"),
        ("Quat.slerp", "q.slerp(p, 0.3)", "slerp(0.3)"),
        ("Mat4 * Mat4", "m * n", "a @ b"),
        ("Mat4.inverse", "m.inverse()", "np.linalg.inv(a)"),
        ("Mat4 * Vec4", "m * v4", "a @ x4"),
        ("Quat.from_euler", "k.Quat.from_euler(k.EulerRot.XYZ, 0.1, 0.2, 0.3)", "Rotation.from_euler('XYZ', [0.1, 0.2, 0.3])"),
    ]
    print()
    print(f"{'operation':20} {'kelvanor ns':>12} {'NumPy/SciPy ns':>15}  speed-up  reference call")
    for name, ours, theirs in cases:
        ns_ours = ns_per_call(ours, setup_globals=g, number=100_000)
        ns_theirs = ns_per_call(theirs, setup_globals=g, number=20_000)
        print(f"{name:20} {ns_ours:12.1f} {ns_theirs:15.1f}  {ns_theirs / ns_ours:7.1f}x  {theirs}")


if __name__ == "__main__":
    main()
