"""Cross-checks the store entry points against f64 geometry in NumPy.

Usage: store_entries_crosscheck.py PROBE  (the vrell_store_entries_probe executable)

Each record is one call of an entry point: the query-side shapes (one query, or the rows of an
argument store), the set's elements and the answer at every level the processor runs. Every
pair of a query-side shape and an element is classed by an f64 reference as a clear touch, a
clear miss or unclear (within a relative margin of contact; see pairs_crosscheck.py, whose
references this reuses). A record with a clear touch must answer 1 at every level; a record
whose pairs are all clear misses must answer 0, except for the cylinder reject filter, which
may answer 1 for candidates. Other records are discarded.

  sphere against box, cylinder   signed distance of the centre minus the radius
  sphere against capsule         closest point of the axis segment, closed form
  capsule against capsule        the closed-form segment-segment distance
  box against box                the 15 separating axes, each normalised
  capsule, cylinder against box  as pairs_crosscheck.py
  cylinder against capsule, cylinder
"""
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pairs_crosscheck as pc  # noqa: E402

LEVELS = ["scalar", "sse41", "avx", "avx2", "avx512"]
SIZE = {"sphere": 4, "capsule": 7, "cylinder": 7, "box": 15}
# entry -> (query-side kind, element kind, whether a miss must answer 0)
ENTRIES = {
    "cuboids_vs_spheres": ("sphere", "box", True),
    "cuboids_vs_capsules": ("capsule", "box", True),
    "capsules_vs_spheres": ("sphere", "capsule", True),
    "capsules_vs_capsule": ("capsule", "capsule", True),
    "cuboids_vs_cuboid": ("box", "box", True),
    "capsules_vs_sphere": ("sphere", "capsule", True),
    "cylinders_vs_spheres": ("sphere", "cylinder", True),
    "cylinders_vs_cylinder_filter": ("cylinder", "cylinder", False),
    "cuboids_vs_cylinders": ("cylinder", "box", True),
    "cylinders_vs_capsules": ("capsule", "cylinder", True),
    "cylinders_vs_capsule": ("capsule", "cylinder", True),
    "cylinders_vs_cylinder": ("cylinder", "cylinder", True),
}


def box_parts(v):
    return v[:, 0:3], v[:, 3:12].reshape(-1, 3, 3), v[:, 12:15]


def box_box(a, b, margin):
    ca, aa, ha = box_parts(a)
    cb, ab, hb = box_parts(b)
    axes = [aa[:, k] for k in range(3)] + [ab[:, k] for k in range(3)]
    axes += [np.cross(aa[:, i], ab[:, j]) for i in range(3) for j in range(3)]
    gap = np.full(len(a), -np.inf)
    for n in axes:
        nn = pc.norm(n)
        valid = nn > 1e-9
        n = n / np.where(valid, nn, 1.0)[:, None]
        reach = (np.abs(np.einsum("nkj,nj->nk", aa, n)) * ha).sum(-1) + (np.abs(np.einsum("nkj,nj->nk", ab, n)) * hb).sum(-1)
        gap = np.where(valid, np.maximum(gap, np.abs(pc.dot(cb - ca, n)) - reach), gap)
    return gap < -margin, gap > margin


def point_segment(x, p1, p2):
    d = p2 - p1
    t = np.clip(pc.dot(x - p1, d) / pc.dot(d, d), 0.0, 1.0)
    return pc.norm(x - (p1 + t[:, None] * d))


def classify(qkind, ekind, q, e):
    """(clear touch, clear miss) of the pairs q[i], e[i]."""
    v = np.concatenate([q, e], axis=1)
    margin = pc.RELATIVE_MARGIN * np.abs(v).max(axis=1)
    if qkind == "sphere":
        c, r = q[:, :3], q[:, 3]
        if ekind == "box":
            center, axes, h = box_parts(e)
            gap = pc.sd_box(c[:, None], center, axes, h)[:, 0] - r
        elif ekind == "cylinder":
            gap = pc.sd_cylinder(c[:, None], e[:, :3], e[:, 3:6], e[:, 6])[:, 0] - r
        else:
            gap = point_segment(c, e[:, :3], e[:, 3:6]) - e[:, 6] - r
        return gap < -margin, gap > margin
    if qkind == "box":
        return box_box(q, e, margin)
    if ekind == "box":
        return pc.reference("capsule_box" if qkind == "capsule" else "cylinder_box", v)
    if qkind == "capsule" and ekind == "capsule":
        gap = pc.segment_segment_distance(q[:, :3], q[:, 3:6] - q[:, :3], e[:, :3], e[:, 3:6] - e[:, :3]) - q[:, 6] - e[:, 6]
        return gap < -margin, gap > margin
    if qkind == "capsule":  # against a cylinder: the cylinder first
        return pc.reference("cylinder_capsule", np.concatenate([e, q], axis=1))
    return pc.reference("cylinder_cylinder", v)


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    failures, tally, ran = [], {}, set()
    by_entry = {}
    for line in out.splitlines():
        entry, na, nb, *rest = line.split()
        split = rest.index("answers")
        values, got = pc.floats(rest[:split]), rest[split + 1:]
        qkind, ekind, _ = ENTRIES[entry]
        na, nb = int(na), int(nb)
        if len(values) != na * SIZE[qkind] + nb * SIZE[ekind] or len(got) != len(LEVELS):
            failures.append(f"malformed record: {line[:100]}")
            continue
        q = values[:na * SIZE[qkind]].reshape(na, SIZE[qkind])
        e = values[na * SIZE[qkind]:].reshape(nb, SIZE[ekind])
        answers = {lvl: a for lvl, a in zip(LEVELS, got) if a != "-"}
        ran.update(answers)
        by_entry.setdefault(entry, []).append((q, e, answers, line))
    for entry, records in sorted(by_entry.items()):
        qkind, ekind, miss_is_false = ENTRIES[entry]
        qs = np.concatenate([np.repeat(q, len(e), axis=0) for q, e, _, _ in records])
        es = np.concatenate([np.tile(e, (len(q), 1)) for q, e, _, _ in records])
        touch, miss = classify(qkind, ekind, qs, es)
        t = tally[entry] = {"touch": 0, "miss": 0, "unclear": 0}
        at = 0
        for q, e, answers, line in records:
            pairs = len(q) * len(e)
            tt, mm = touch[at:at + pairs], miss[at:at + pairs]
            at += pairs
            if (tt & mm).any():
                failures.append(f"{entry}: a pair is both touching and apart: {line[:160]}")
                continue
            want = "1" if tt.any() else ("0" if mm.all() else None)
            t["touch" if want == "1" else "miss" if want == "0" else "unclear"] += 1
            if want is None or (want == "0" and not miss_is_false):
                continue
            wrong = {lvl: a for lvl, a in answers.items() if a != want}
            if wrong:
                failures.append(f"{entry}: reference {want}, answers {answers}: {line[:160]}")
        total = len(records)
        if min(t["touch"], t["miss"]) < total // 8:
            failures.append(f"{entry}: too few clear records of one answer: {t}")
        if t["unclear"] > total // 10:
            failures.append(f"{entry}: too many records near contact: {t}")
    for f in failures[:20]:
        print("FAIL:", f)
    for entry, t in sorted(tally.items()):
        print(f"{entry}: {t}")
    print(f"levels {sorted(ran)}, {len(failures)} failures")
    return 1 if failures or len(tally) != len(ENTRIES) else 0


if __name__ == "__main__":
    sys.exit(main())
