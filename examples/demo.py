"""A tour of what kelvanor offers. Run it with `bash tools/run-demo`."""
import math
import pickle
import sys
import time

import kelvanor as k


def timed(label, fn, n=200_000):
    start = time.perf_counter()
    for _ in range(n):
        fn()
    ns = (time.perf_counter() - start) / n * 1e9
    print(f"  {label:34} {ns:7.1f} ns per call")


def vectors():
    print("Vectors")
    a, b = k.Vec3(1, 2, 3), k.Vec3(4, 5, 6)
    print("  a + b =", a + b, " a x b =", a.cross(b), " |a| =", a.length())
    print("  repr:", repr(a.normalize()), " json:", a.to_json(), " numpy:", a.to_numpy())
    print("  reflect (1,-1,0) about +y:", k.Vec3(1, -1, 0).reflect((0, 1, 0)))
    timed("Vec3 + Vec3", lambda: a + b)
    timed("Vec3.dot", lambda: a.dot(b))


def rotations():
    print("Rotations")
    q = k.Quat.from_euler(k.EulerRot.ZYX, math.pi / 2, 0.0, 0.0)
    print("  quarter turn about z:", q, " rotates x to", q * k.Vec3.X)
    print("  back to angles:", tuple(round(x, 12) for x in q.to_euler(k.EulerRot.ZYX)))
    r = q.slerp(k.Quat.IDENTITY, 0.5)
    print("  half way back:", r, " angle", r.angle_between(k.Quat.IDENTITY))
    print("  as a matrix:", k.Mat3.from_quat(q))
    t = k.Affine3.from_rotation_translation(q, (1, 2, 3))
    print("  transform of (1, 0, 0):", t.transform_point3((1, 0, 0)), " inverse:", t.inverse())
    m = k.Mat4.perspective_rh(math.pi / 3, 16 / 9, 0.1, 100.0)
    print("  projected:", m.project_point3((0.5, 0.25, -10.0)))
    timed("Quat * Vec3", lambda: q * a_vec)
    timed("Mat4 * Mat4", lambda: m * m)


def pickling():
    print("Pickling")
    v = k.Vec3(1.5, -0.0, math.nan)
    back = pickle.loads(pickle.dumps(v))
    print("  round trip:", repr(back), " state bytes:", len(v.__getnewargs_ex__()[1]["__pickle_state__"]))


a_vec = k.Vec3(1, 2, 3)


def main():
    gil = getattr(sys, "_is_gil_enabled", lambda: True)()
    print(f"kelvanor on Python {sys.version.split()[0]} (GIL {'enabled' if gil else 'disabled'})")
    print("classes:", ", ".join(k.__all__))
    vectors()
    rotations()
    pickling()


if __name__ == "__main__":
    main()
