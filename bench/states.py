"""`pickle.loads` of small states and of larger ones, in one run: the states a worker process
receives by the thousand (a Vec3, a Quat, a Sphere, a Capsule, a collider of three members), a
cloud of 1 000 points, and the 256 MB state of 200 000 points decoded by the constructor. Small
figures are ns a call, the fastest of several repeats, beside the C-call floor (`complex +
complex`); the large one is ms, the fastest of a few.

With `--against DIR`, DIR a folder holding another build of the module, the figures come from
child interpreters run in turns, round by round, one importing this build and one the build in
DIR, and the table gives both and their ratio.

Run with the interpreter the test setup builds (`make bench-states`).
"""
import json
import pickle
import sys
import timeit

import numpy as np

from timing import beside, fastest

REPEATS = 7
ROUNDS = 5


def rows(k):
    """(name, call) of each row: a statement for timeit when the figure is ns a call, else a
    function timed whole in ms."""
    points = np.random.default_rng(3).uniform(0, 1, (1000, 3))
    small = {
        "Vec3": k.Vec3(0.1, 0.2, 0.3),
        "Quat": k.Quat(0.1, 0.2, 0.3, 0.9),
        "Sphere": k.Sphere((1, 2, 3), 0.5),
        "Capsule": k.Capsule((0, 0, 0), (1, 2, 3), 0.25),
        "Collider, 3 members": k.Collider.from_any(
            [k.Sphere((0, 0, 0), 1.0), k.Capsule((1, 0, 0), (2, 1, 0), 0.2),
             k.Cuboid((3, 0, 0), ((1, 0, 0), (0, 1, 0), (0, 0, 1)), (0.5, 0.5, 0.5))]),
        "Pointcloud, 1 000 points": k.Pointcloud.from_numpy(points, 0.001, (0.0, 0.02)),
    }
    out = [(f"pickle.loads: {name}", timeit.Timer("loads(data)", globals={"loads": pickle.loads, "data": pickle.dumps(obj)}))
           for name, obj in small.items()]
    large = k.Pointcloud.from_numpy(np.random.default_rng(0).uniform(0, 1, (200_000, 3)), 0.001, (0, 0.02))
    state = large.__getnewargs_ex__()[1]
    out.append(("decode, 200 000 points (ms)", lambda: k.Pointcloud(**state)))
    return out


def ns_per_call(timer, number):
    return min(timer.repeat(number=number, repeat=REPEATS)) / number * 1e9


def figures(k):
    """The floor's ns and each row's figure."""
    floor = timeit.Timer("c1 + c2", globals={"c1": complex(1, 2), "c2": complex(3, 4)})
    result = {"floor: complex + complex": ns_per_call(floor, 200_000)}
    for name, call in rows(k):
        result[name] = ns_per_call(call, 2_000) if isinstance(call, timeit.Timer) else fastest(call, 3) * 1e3
    return result


def main():
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}"
          "; ns a call, the large decode in ms")
    if len(sys.argv) == 3 and sys.argv[1] == "--against":
        best = beside("states.py", sys.argv[2], ROUNDS)
        floor = best["this build"]["floor: complex + complex"]
        print(f"{'call':40} {'this':>10} {'against':>10}  ratio  floors  ({sys.argv[2]}; fastest of {ROUNDS} rounds)")
        for name, value in best["this build"].items():
            other = best["against"][name]
            floors = "" if name.startswith(("floor", "decode")) else f"{value / floor:6.1f}"
            print(f"{name:40} {value:10.1f} {other:10.1f}  {value / other:5.2f}  {floors}")
        return
    import kelvanor as k

    result = figures(k)
    floor = result["floor: complex + complex"]
    print(f"{'call':40} {'figure':>10}  floors")
    for name, value in result.items():
        floors = "" if name.startswith(("floor", "decode")) else f"{value / floor:6.1f}"
        print(f"{name:40} {value:10.1f}  {floors}")


if __name__ == "__main__":
    if sys.argv[1:] == ["--child"]:
        import kelvanor

        print(json.dumps(figures(kelvanor)))
    else:
        main()
