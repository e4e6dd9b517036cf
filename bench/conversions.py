"""A collider made from a list of shapes, and a list given to collides_other, beside the same work
done with a collider: instructions per call counted by valgrind's callgrind, every instruction
the process runs in the call's Python statement (the interpreter's loop included), in one run.

The from_any rows: `Collider.from_any(members)` of one capsule, of four members (a sphere, a
capsule, a box and a cylinder) and of one and four hulls (prisms of 20 planes and 36 vertices),
each beside `c = Collider()` followed by one `c.add(m)` a member, the same collider made without
a list. The collides_other rows: an arm of seven capsules asks a list of one capsule and a list
of the four members, all apart from it, beside asking the collider the list makes (made once).
The targets table gives each list row's ratio to its collider row.

Each row's call runs once to warm it, then a dump, CALLS calls, a dump, 2 CALLS calls, a dump:
the difference of the last two intervals is CALLS calls, whatever the dumps themselves cost.
With `--against DIR...`, each DIR a folder holding another build of the module, every build's
rows run in a child interpreter of its own, and the tables give each and this build's ratio to it.

Run with the interpreter the test setup builds (`make bench-conversions`).
"""
import math
import os
import subprocess
import sys
import tempfile

import timing

CALLS = 200


def prism(k, x, sides=18, radius=0.05, height=0.2):
    """A convex prism about (x, 0, 0): `sides` side planes and two caps, 2 * sides vertices."""
    planes, vertices = [], []
    for i in range(sides):
        a = 2 * math.pi * i / sides
        n = (math.cos(a), math.sin(a), 0.0)
        planes.append((n, n[0] * x + radius))
        r = radius / math.cos(math.pi / sides)
        b = a + math.pi / sides
        vertices += [(x + r * math.cos(b), r * math.sin(b), z) for z in (0.0, height)]
    planes += [((0.0, 0.0, 1.0), height), ((0.0, 0.0, -1.0), 0.0)]
    return k.ConvexPolytope(planes, vertices)


def rows(k):
    """(name, call) of each row."""
    axes = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))
    capsule = k.Capsule((5.0, 0.0, 0.0), (5.0, 0.0, 0.3), 0.05)
    four = [k.Sphere((5.0, 1.0, 0.0), 0.1), capsule, k.Cuboid((5.0, -1.0, 0.0), axes, (0.1, 0.1, 0.1)),
            k.Cylinder((5.0, 2.0, 0.0), (5.0, 2.0, 0.3), 0.05)]
    hull = prism(k, 5.0)
    hulls = [prism(k, 5.0 + i) for i in range(4)]
    arm = k.Collider.from_any([k.Capsule((0.0, 0.0, 0.1 * i), (0.0, 0.0, 0.1 * i + 0.08), 0.03) for i in range(7)])

    def made(members):
        def call():
            c = k.Collider()
            for m in members:
                c.add(m)
        return call

    one = [capsule]
    out = [("Collider()", k.Collider)]
    for label, members in (("1 capsule", one), ("4 members", four), ("1 hull", [hull]), ("4 hulls", hulls)):
        out += [(f"Collider() + add, {label}", made(members)),
                (f"from_any, {label}", (lambda ms: lambda: k.Collider.from_any(ms))(members))]
    for label, members in (("1 capsule", one), ("4 members", four)):
        collider = k.Collider.from_any(members)
        assert arm.collides_other(collider) is False and arm.collides_other(members) is False
        out += [(f"arm asks the collider, {label}", (lambda c: lambda: arm.collides_other(c))(collider)),
                (f"arm asks the list, {label}", (lambda ms: lambda: arm.collides_other(ms))(members))]
    return out


# (target, row, reference row): the ratios the targets table gives.
TARGETS = [
    (f"from_any / Collider() + add, {label}", f"from_any, {label}", f"Collider() + add, {label}")
    for label in ("1 capsule", "4 members", "1 hull", "4 hulls")
] + [
    (f"list / collider asked, {label}", f"arm asks the list, {label}", f"arm asks the collider, {label}")
    for label in ("1 capsule", "4 members")
]


def child_counts():
    import gc

    import kelvanor as k

    gc.disable()  # a collection would land in one interval and not in the other

    def dump(label):
        subprocess.run(["callgrind_control", "-d", label, str(os.getpid())], check=True, capture_output=True)

    for i, (_, call) in enumerate(rows(k)):
        call()
        gc.collect()
        dump(f"warm-{i}")
        for n, label in ((CALLS, "once"), (2 * CALLS, "twice")):
            for _ in range(n):
                call()
            dump(f"{label}-{i}")


def counts(env):
    """Instructions per call of each row, in the build `env` imports."""
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "callgrind.out")
        # A fixed hash seed: the interpreter's caches of attribute look-ups are indexed by the
        # names' hashes, which would otherwise move the counts from run to run.
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", sys.executable,
                        os.path.join(here, "conversions.py"), "--child-counts"],
                       env=dict(env, PYTHONHASHSEED="0"), check=True, capture_output=True)
        found = {"once": {}, "twice": {}}
        for name in os.listdir(d):
            text = open(os.path.join(d, name)).read()
            trigger = [line for line in text.splitlines() if line.startswith("desc: Trigger: dump ")]
            label, _, row = trigger[0].rsplit(" ", 1)[1].partition("-") if trigger else ("", "", "")
            if label in found:
                total = next(line for line in text.splitlines() if line.startswith("summary:"))
                found[label][int(row)] = int(total.split()[1])
    return [(found["twice"][i] - found["once"][i]) / CALLS for i in sorted(found["once"])]


def table(names, columns, digits):
    sides = list(columns)
    print(f"{'row':40} " + " ".join(f"{s[-24:]:>24}" for s in sides) + "".join(f"  {'ratio':>7}" for _ in sides[1:]))
    for i, name in enumerate(names):
        mine = columns[sides[0]][i]
        cells = " ".join(f"{columns[s][i]:>24,.{digits}f}" for s in sides)
        ratios = "".join(f"  {mine / columns[s][i]:7.2f}" for s in sides[1:])
        print(f"{name:40} {cells}{ratios}")


def main():
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    envs = timing.builds(sys.argv[1:])
    import kelvanor as k
    names = [name for name, _ in rows(k)]
    found = {side: dict(zip(names, counts(env))) for side, env in envs.items()}
    print(f"instructions per call, the whole statement (callgrind, the mean of {CALLS})")
    table(names, {side: [found[side][n] for n in names] for side in envs}, 0)
    print()
    print("targets: a list row's instructions over its collider row's")
    table([t for t, _, _ in TARGETS],
          {side: [found[side][row] / found[side][ref] for _, row, ref in TARGETS] for side in envs}, 2)


if __name__ == "__main__":
    if sys.argv[1:] == ["--child-counts"]:
        child_counts()
    else:
        main()
