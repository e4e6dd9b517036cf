"""A robot's loop: a 7-link arm posed again and again, each link's collider moved into place and
checked, in one run beside other builds of the module.

The motion rows: `translated`, `transformed`, `rotated_quat` and `rotated_mat` of a collider of 1,
4 and 16 members (a capsule; a link of two capsules, a motor box and a sphere at the joint; four
such links side by side), each beside one query of the same collider: `collides` of a small
sphere among its members that touches none of them, so that it passes the collider's sphere and
screens every member set.

The loop: the arm (links of capsules, boxes, spheres and two convex hulls, 1 to 4 members each,
every link its own collider made once in its own frame) moved through 1 000 configurations along
a smooth path. Each step: the joint frames by forward kinematics with Affine3 and Quat, each
link's collider moved by `transformed` (moving); one collider of the moved links
(`Collider.from_any`, building); every pair of links that are not neighbours in the chain
(`collides_other`, 15 pairs) and the scene against the arm (`scene.collides_other(arm)`)
(checking). The scene: a table, a shelf of three boards and a box on the table, and a depth
camera's view of an object on the table as a point cloud of 4 000 points among them.

Times by default: a motion row's fastest of REPEATS loops of LOOP calls; a phase's time summed
over the steps of one run of the loop, the least of REPEATS runs. With `--against DIR...` (each
DIR a folder holding another build of the module) the rows run in child interpreters in turns,
round by round, this build and each DIR, and the tables give each and its ratio to this build's.
With `--callgrind`, the same rows in instructions under valgrind's callgrind, everything the
interpreter does for a call counted (its loop, the argument, the result's deallocation): the
motion rows per call, the mean of CALLS after one; the phases per step, from one run of the loop
up to each phase after one, the differences of those runs.

Run with the interpreter the test setup builds (`make bench-robot-loop`).
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.spatial import ConvexHull

import timing

STEPS = 1000
REPEATS = 5
ROUNDS = 5
CALLS = 20
LOOP = 2000
SEED = 57

# The arm: each joint turns about an axis of its own frame, placed by an offset in its parent's
# frame; link i lies in the frame of joint i.
JOINT_AXES = [(0, 0, 1), (0, 1, 0), (0, 0, 1), (0, 1, 0), (0, 0, 1), (0, 1, 0), (0, 0, 1)]
JOINT_OFFSETS = [(0, 0, 0.1), (0, 0, 0.2), (0, 0, 0.2), (0, 0, 0.2), (0, 0, 0.2), (0, 0, 0.15), (0, 0, 0.1)]
# Each joint's angle along the path: centre + amplitude * sin(2 pi (rate t + phase)), t in [0, 1).
PATH_CENTRE = [0.0, 0.3, 0.0, 1.8, 0.0, 0.8, 0.0]
PATH_AMPLITUDE = [1.6, 0.7, 1.2, 0.9, 1.5, 0.9, 1.5]
PATH_RATE = [1.0, 2.0, 1.5, 3.0, 2.5, 2.0, 3.5]
PATH_PHASE = [0.0, 0.1, 0.3, 0.2, 0.5, 0.7, 0.4]


def t3(v):
    return tuple(float(x) for x in v)


def hull(k, points):
    """The convex polytope of the points' convex hull (SciPy's), one plane per facet."""
    h = ConvexHull(np.asarray(points, float))
    planes = [(t3(e[:3]), float(-e[3])) for e in h.equations]
    return k.ConvexPolytope(planes, [t3(p) for p in h.points[h.vertices]])


def tapered(k, r0, r1, z0, z1, sides=8):
    """A hull around a tapered link: polygons of `sides` corners of radius r0 at z0 and r1 at z1."""
    a = 2 * np.pi * np.arange(sides) / sides
    ring = np.stack([np.cos(a), np.sin(a)], 1)
    return hull(k, np.concatenate([np.c_[r0 * ring, np.full(sides, z0)], np.c_[r1 * ring, np.full(sides, z1)]]))


def box(k, center, half):
    return k.Cuboid(center, [(1, 0, 0), (0, 1, 0), (0, 0, 1)], half)


def link_pieces(k):
    """The members of each link in its own frame: 1 to 4 each."""
    return [
        [k.Capsule((0, 0, 0), (0, 0, 0.2), 0.07), box(k, (0, 0, 0.2), (0.06, 0.06, 0.05))],
        [k.Capsule((0, 0, 0), (0, 0, 0.2), 0.06)],
        [k.Capsule((0, 0, 0), (0, 0, 0.2), 0.055), box(k, (0.05, 0, 0.1), (0.02, 0.04, 0.06)),
         k.Sphere((0, 0, 0.2), 0.06)],
        [tapered(k, 0.055, 0.045, 0.0, 0.2), k.Sphere((0, 0, 0.2), 0.05)],
        [k.Capsule((0, 0, 0), (0, 0, 0.15), 0.045), box(k, (0, 0.04, 0.12), (0.03, 0.02, 0.03))],
        [tapered(k, 0.045, 0.035, 0.0, 0.1, 6), k.Sphere((0, 0, 0.1), 0.04)],
        [box(k, (0, 0, 0.03), (0.04, 0.08, 0.02)), box(k, (0, 0.05, 0.09), (0.01, 0.01, 0.04)),
         box(k, (0, -0.05, 0.09), (0.01, 0.01, 0.04)), k.Capsule((0, 0, 0), (0, 0, 0.03), 0.03)],
    ]


def camera_object(rng, n=4000):
    """A depth camera's points of an upright can on the table: the half of its side and top that
    a camera at +x sees, with a millimetre of noise."""
    centre, radius, z0, z1 = np.array([0.55, 0.2, 0.5]), 0.05, 0.5, 0.68
    side = n * 3 // 4
    a = rng.uniform(-np.pi / 2, np.pi / 2, side)
    z = rng.uniform(z0, z1, side)
    walls = np.stack([centre[0] + radius * np.cos(a), centre[1] + radius * np.sin(a), z], 1)
    r = radius * np.sqrt(rng.uniform(0, 1, n - side))
    b = rng.uniform(-np.pi / 2, np.pi / 2, n - side)
    top = np.stack([centre[0] + r * np.cos(b), centre[1] + r * np.sin(b), np.full(n - side, z1)], 1)
    return np.concatenate([walls, top]) + rng.normal(0, 0.001, (n, 3))


def scene(k, rng):
    """The boxes and the cloud among them."""
    cloud = k.Pointcloud.from_numpy(camera_object(rng), point_radius=0.003, r_range=(0.03, 0.08))
    return k.Collider.from_any([
        box(k, (0.6, 0.0, 0.25), (0.25, 0.5, 0.25)),  # the table
        box(k, (-0.1, 0.55, 0.3), (0.3, 0.12, 0.01)),  # the shelf's boards and its side
        box(k, (-0.1, 0.55, 0.7), (0.3, 0.12, 0.01)),
        box(k, (-0.41, 0.55, 0.5), (0.01, 0.12, 0.2)),
        box(k, (0.55, -0.25, 0.55), (0.06, 0.08, 0.05)),  # a box on the table
        cloud,
    ])


def path():
    """The joint angles of every step."""
    t = np.arange(STEPS)[:, None] / STEPS
    return np.asarray(PATH_CENTRE) + np.asarray(PATH_AMPLITUDE) * np.sin(
        2 * np.pi * (np.asarray(PATH_RATE) * t + np.asarray(PATH_PHASE)))


# The pairs of links that are not neighbours in the chain.
PAIRS = [(i, j) for i in range(7) for j in range(i + 2, 7)]


class Loop:
    """The arm, the scene and the configurations, and the loop over them."""

    def __init__(self, k):
        self.k = k
        self.links = [k.Collider.from_any(p) for p in link_pieces(k)]
        self.joints = [(k.Vec3(*axis), k.Vec3(*offset)) for axis, offset in zip(JOINT_AXES, JOINT_OFFSETS)]
        self.scene = scene(k, np.random.default_rng(SEED))
        self.configurations = [[float(a) for a in q] for q in path()]

    def moved(self, q):
        """Each link's collider moved to where the configuration puts it."""
        turn, place = self.k.Quat.from_axis_angle, self.k.Affine3.from_rotation_translation
        frame, out = self.k.Affine3.IDENTITY, []
        for link, (axis, offset), angle in zip(self.links, self.joints, q):
            frame = frame * place(turn(axis, angle), offset)
            out.append(link.transformed(frame))
        return out

    def checked(self, moved, arm):
        """Whether links that are not neighbours touch, and whether the arm touches the scene."""
        return any(moved[i].collides_other(moved[j]) for i, j in PAIRS), self.scene.collides_other(arm)

    def timed(self):
        """Seconds of each phase over the whole loop, and what it found."""
        clock, from_any = time.perf_counter, self.k.Collider.from_any
        spent, found = [0.0, 0.0, 0.0], []
        for q in self.configurations:
            t0 = clock()
            moved = self.moved(q)
            t1 = clock()
            arm = from_any(moved)
            t2 = clock()
            found.append(self.checked(moved, arm))
            t3 = clock()
            spent[0] += t1 - t0
            spent[1] += t2 - t1
            spent[2] += t3 - t2
        return spent, found

    def up_to(self, phases):
        """The loop with its first `phases` phases only (1, 2 or 3), for instruction counts, whose
        differences are the phases'."""
        from_any = self.k.Collider.from_any
        for q in self.configurations:
            moved = self.moved(q)
            if phases > 1:
                arm = from_any(moved)
                if phases > 2:
                    self.checked(moved, arm)


PHASES = ("moving", "building", "checking")


def members(k, n):
    """A collider of n members (1, 4 or 16): a capsule, or n / 4 links side by side of two
    capsules, a motor box and a sphere; and a small sphere among them that touches none."""
    if n == 1:
        return k.Collider.from_any([k.Capsule((0, 0, 0), (0, 0, 0.2), 0.03)]), k.Sphere((0.05, 0.05, 0.1), 0.005)
    out = []
    for i in range(n // 4):
        x = 0.2 * i
        out += [k.Capsule((x, 0, 0), (x, 0, 0.2), 0.03), k.Capsule((x, 0, 0.2), (x + 0.1, 0, 0.3), 0.025),
                box(k, (x, 0.06, 0.1), (0.02, 0.03, 0.04)), k.Sphere((x, 0, 0.2), 0.035)]
    return k.Collider.from_any(out), k.Sphere((0.1, 0.1, 0.05), 0.005)


def motion_rows(k):
    """(name, call) of each motion row and its query, the answers checked first."""
    axis = np.array([0.36, 0.48, 0.8])
    q = k.Quat.from_axis_angle(t3(axis), 0.7)
    m = k.Mat3.from_quat(q)
    a = k.Affine3.from_rotation_translation(q, (0.1, -0.2, 0.3))
    t = k.Vec3(0.1, -0.2, 0.3)
    out = []
    for n in (1, 4, 16):
        c, probe = members(k, n)
        assert not c.collides(probe) and c.broadphase().collides(probe)
        out += [(f"{n:2} translated", lambda c=c: c.translated(t)),
                (f"{n:2} transformed", lambda c=c: c.transformed(a)),
                (f"{n:2} rotated_quat", lambda c=c: c.rotated_quat(q)),
                (f"{n:2} rotated_mat", lambda c=c: c.rotated_mat(m)),
                (f"{n:2} one query", lambda c=c, p=probe: c.collides(p))]
    return out


def answers(found):
    """What the loop found: steps with a contact between links, with the scene, with either."""
    return {"links touch": sum(a for a, _ in found), "arm touches scene": sum(b for _, b in found),
            "either": sum(a or b for a, b in found)}


def child_times():
    import kelvanor as k

    loop = Loop(k)
    out = {name: timing.per_call(call, LOOP, REPEATS) for name, call in motion_rows(k)}
    runs = [loop.timed() for _ in range(REPEATS)]
    for i, phase in enumerate(PHASES):
        out[phase] = min(spent[i] for spent, _ in runs) / STEPS * 1e6
    out["answers"] = answers(runs[0][1])
    print(json.dumps(out))


def child_counts():
    """Under callgrind, which counts only inside exec: each row once, a dump, n calls, a dump, 2 n
    calls, a dump (n = CALLS for a motion row, 1 for the loop up to each phase), the calls made by
    exec of one loop, so that the difference of the last two intervals is n calls and nothing
    else (a dump's own subprocess lies outside exec)."""
    import kelvanor as k

    def dump(label):
        subprocess.run(["callgrind_control", "-d", label, str(os.getpid())], check=True, capture_output=True)

    loop = Loop(k)
    rows = [(call, CALLS) for _, call in motion_rows(k)]
    rows += [((lambda n: lambda: loop.up_to(n))(n), 1) for n in range(1, len(PHASES) + 1)]
    calls = compile("for _ in range(n): call()", "calls", "exec")
    for i, (call, n) in enumerate(rows):
        exec(calls, {"n": 1, "call": call})
        dump(f"warm-{i}")
        for times, label in ((n, "once"), (2 * n, "twice")):
            exec(calls, {"n": times, "call": call})
            dump(f"{label}-{i}")


def counts(env):
    """Instructions per call of each motion row and per step of each phase, in the build `env`
    imports."""
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=builtin_exec*",
                        f"--callgrind-out-file={out}", sys.executable, os.path.join(here, "robot_loop.py"),
                        "--child-counts"], env=env, check=True, capture_output=True)
        found = {"once": {}, "twice": {}}
        for name in os.listdir(d):
            text = open(os.path.join(d, name)).read()
            trigger = [line for line in text.splitlines() if line.startswith("desc: Trigger: dump ")]
            label, _, row = trigger[0].rsplit(" ", 1)[1].partition("-") if trigger else ("", "", "")
            if label in found:
                total = next(line for line in text.splitlines() if line.startswith("summary:"))
                found[label][int(row)] = int(total.split()[1])
    rows = [found["twice"][i] - found["once"][i] for i in sorted(found["once"])]
    motions, loops = rows[:-len(PHASES)], [0] + rows[-len(PHASES):]
    return [r / CALLS for r in motions] + [(loops[i + 1] - loops[i]) / STEPS for i in range(len(PHASES))]


def motion_table(unit, names, columns):
    """Each motion row in every build, its ratio to the other builds', and its ratio to the one
    query of the same collider in this build."""
    sides = list(columns)
    digits = 0 if unit == "Ir" else 2
    print(f"{'row':18} " + " ".join(f"{s[-24:]:>24}" for s in sides) + "".join(f"  {'ratio':>6}" for _ in sides[1:])
          + f"  {'x query':>8}")
    query = {}
    for i, name in enumerate(names):
        if name.endswith("one query"):
            query[name.split()[0]] = columns[sides[0]][i]
    for i, name in enumerate(names):
        mine = columns[sides[0]][i]
        cells = " ".join(f"{columns[s][i]:>24,.{digits}f}" for s in sides)
        ratios = "".join(f"  {mine / columns[s][i]:6.2f}" for s in sides[1:])
        print(f"{name:18} {cells}{ratios}  {mine / query[name.split()[0]]:8.2f}")


def loop_table(unit, columns):
    """Each phase per step in every build, its share of the step, and the ratios to the other
    builds'."""
    sides = list(columns)
    digits = 0 if unit == "Ir" else 2
    print(f"{'phase':18} " + " ".join(f"{s[-24:]:>24}  {'share':>5}" for s in sides)
          + "".join(f"  {'ratio':>6}" for _ in sides[1:]))
    totals = {s: sum(columns[s]) for s in sides}
    for i, name in enumerate(list(PHASES) + ["whole step"]):
        value = {s: (columns[s][i] if i < len(PHASES) else totals[s]) for s in sides}
        cells = " ".join(f"{value[s]:>24,.{digits}f}  {value[s] / totals[s]:5.0%}" for s in sides)
        ratios = "".join(f"  {value[sides[0]] / value[s]:6.2f}" for s in sides[1:])
        print(f"{name:18} {cells}{ratios}")


def main():
    args = sys.argv[1:]
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    envs = timing.builds(args)
    import kelvanor as k
    names = [name for name, _ in motion_rows(k)]
    loop = Loop(k)
    found = answers(loop.timed()[1])
    arm = k.Collider.from_any(loop.links)
    print(f"an arm of 7 links, {len(arm.capsules())} capsules, {len(arm.cuboids())} boxes, {len(arm.spheres())} "
          f"spheres and {len(arm.polytopes())} hulls ({', '.join(str(len(p.planes)) for p in arm.polytopes())} "
          f"planes); {STEPS} configurations: {found['links touch']} with links touching, "
          f"{found['arm touches scene']} with the arm touching the scene, {found['either']} with either")
    if "--callgrind" in args:
        measured = {side: counts(env) for side, env in envs.items()}
        print(f"\ninstructions per call (callgrind, the mean of {CALLS} after one)")
        motion_table("Ir", names, {side: m[:len(names)] for side, m in measured.items()})
        print(f"\nthe loop: instructions per step (callgrind, one run of {STEPS} steps after one)")
        loop_table("Ir", {side: m[len(names):] for side, m in measured.items()})
        return
    here = os.path.dirname(os.path.abspath(__file__))
    best = timing.in_turns([os.path.join(here, "robot_loop.py"), "--child-times"], envs, ROUNDS)
    for side, values in best.items():
        if values["answers"] != found:
            raise SystemExit(f"{side} finds {values['answers']}, this build {found}")
    how = f", of {ROUNDS} rounds in turns" if len(envs) > 1 else ""
    print(f"\nmicroseconds per call (fastest of {REPEATS} loops{how})")
    motion_table("us", names, {side: [best[side][n] for n in names] for side in envs})
    print(f"\nthe loop: microseconds per step (fastest of {REPEATS} runs of {STEPS} steps{how})")
    loop_table("us", {side: [best[side][p] for p in PHASES] for side in envs})


if __name__ == "__main__":
    if sys.argv[1:] == ["--child-times"]:
        child_times()
    elif sys.argv[1:] == ["--child-counts"]:
        child_counts()
    else:
        main()
