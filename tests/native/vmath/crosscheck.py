"""Cross-checks the vector-math layer against SciPy's Rotation and NumPy's linear algebra.

Usage: crosscheck.py PROBE  (the vmath_probe executable; its output is parsed line by line)
"""
import subprocess
import sys
import warnings

import numpy as np
from scipy.spatial.transform import Rotation

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def cols_to_matrix(cols, n):
    return np.array(cols, dtype=float).reshape(n, n).T


def scipy_seq(name):
    # A plain order is the intrinsic upper-case sequence, an Ex order the extrinsic lower-case one.
    return name[:3].lower() if name.endswith("Ex") else name


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    counts = {}
    for line in out.splitlines():
        tag, *rest = line.split()
        counts[tag] = counts.get(tag, 0) + 1
        if tag == "euler":
            name, nums = rest[0], [float(x) for x in rest[1:]]
            angles, quat, cols, back, gimbal = nums[0:3], nums[3:7], nums[7:16], nums[16:19], nums[19]
            seq = scipy_seq(name)
            ref = Rotation.from_euler(seq, angles)
            what = f"{name} {angles}"
            ref_q = ref.as_quat()
            check(np.allclose(quat, ref_q, atol=1e-14) or np.allclose(quat, -ref_q, atol=1e-14), f"quat {what}")
            m = cols_to_matrix(cols, 3)
            check(np.allclose(m, ref.as_matrix(), atol=1e-14), f"matrix {what}")
            # The extracted angles rebuild the same rotation.
            check(np.allclose(Rotation.from_euler(seq, back).as_matrix(), m, atol=1e-12), f"to_euler rebuild {what}")
            repeated = name[0] == name[2]
            s_negative = name in ("ZXZ", "YZY", "XYX", "ZXZEx", "YZYEx", "XYXEx")
            if not gimbal and not (repeated and s_negative):
                # Same principal ranges as SciPy: the angles themselves agree.
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    ref_back = Rotation.from_matrix(m).as_euler(seq)
                check(np.allclose(back, ref_back, atol=1e-9), f"to_euler angles {what}: {back} vs {list(ref_back)}")
        elif tag == "quat":
            nums = [float(x) for x in rest]
            q, cols, q_back = nums[0:4], nums[4:13], nums[13:17]
            ref = Rotation.from_quat(q)
            check(np.allclose(cols_to_matrix(cols, 3), ref.as_matrix(), atol=1e-14), f"quat->matrix {q}")
            ref_q = Rotation.from_matrix(cols_to_matrix(cols, 3)).as_quat()
            check(np.allclose(q_back, ref_q, atol=1e-14) or np.allclose(q_back, -ref_q, atol=1e-14),
                  f"matrix->quat {q}")
        elif tag in ("inv3", "inv4"):
            n = 3 if tag == "inv3" else 4
            nums = [float(x) for x in rest]
            m = cols_to_matrix(nums[: n * n], n)
            det = nums[n * n]
            inv = cols_to_matrix(nums[n * n + 1:], n)
            check(np.isclose(det, np.linalg.det(m), rtol=1e-12, atol=1e-13), f"{tag} det {det} vs {np.linalg.det(m)}")
            check(np.allclose(inv, np.linalg.inv(m), rtol=1e-9, atol=1e-11), f"{tag} inverse of {m.tolist()}")
        else:
            failures.append(f"unknown record {tag}")
    expected = {"euler": 24 * 40, "quat": 200, "inv3": 100, "inv4": 100}
    check(counts == expected, f"record counts {counts}")
    for f in failures[:20]:
        print("FAIL:", f)
    print(f"{sum(counts.values())} records, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
