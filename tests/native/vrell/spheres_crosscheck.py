"""Cross-checks spheres_vs_sphere against a NumPy float32 replay of the overlap test.

Usage: spheres_crosscheck.py PROBE  (the vrell_spheres_probe executable)

For every set the probe prints, NumPy computes in float32, one operation at a time,
dx = cx - x, dy = cy - y, dz = cz - z, s = r + R and (dx*dx + dy*dy) + dz*dz <= s*s, and the
answer is whether any sphere overlaps. Every instance the processor runs and the dispatcher
must give that answer.
"""
import subprocess
import sys

import numpy as np

LEVELS = ["scalar", "sse41", "avx", "avx2", "avx512", "dispatch"]


def floats(words):
    return np.array([int(w, 16) for w in words], dtype=np.uint32).view(np.float32)


def overlaps(query, x, y, z, r):
    cx, cy, cz, radius = query
    with np.errstate(all="ignore"):
        dx = cx - x
        dy = cy - y
        dz = cz - z
        d2 = (dx * dx + dy * dy) + dz * dz
        s = r + radius
        return bool(np.any(d2 <= s * s))


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    failures = []
    records = 0
    answers = {}  # (kind, answer) -> count
    ran = set()
    for line in out.splitlines():
        tag, kind, n, *rest = line.split()
        if tag != "set":
            failures.append(f"unknown record {tag}")
            continue
        n = int(n)
        split = rest.index("answers")
        values = floats(rest[:split])
        got = rest[split + 1:]
        if len(values) != 4 + 4 * n or len(got) != len(LEVELS):
            failures.append(f"malformed record: {line[:80]}")
            continue
        query = values[:4]
        x, y, z, r = (values[4 + c * n: 4 + (c + 1) * n] for c in range(4))
        want = overlaps(query, x, y, z, r)
        answers[(kind, want)] = answers.get((kind, want), 0) + 1
        records += 1
        for level, answer in zip(LEVELS, got):
            if answer == "-":
                continue
            ran.add(level)
            if (answer == "1") != want:
                failures.append(f"{level}: got {answer}, NumPy {int(want)} for kind {kind}, n = {n}: {line[:160]}")
    # Each kind must have produced both answers, or the comparison proves little.
    for kind in ("0", "1", "2"):
        for want in (False, True):
            if answers.get((kind, want), 0) < 20:
                failures.append(f"kind {kind} gave the answer {want} only {answers.get((kind, want), 0)} times")
    for f in failures[:20]:
        print("FAIL:", f)
    print(f"{records} sets, levels {sorted(ran)}, answers {sorted(answers.items())}, {len(failures)} failures")
    return 1 if failures or records == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
