"""Thread scaling of calls on the free-threaded interpreter, in one run.

For 1, 2, 4 and 8 threads, each workload runs the same number of iterations per thread; the
table shows total throughput relative to one thread (8 threads doing 8x the work in the same
time is 8.0x), from the first thread's start to the last thread's end. Each workload's iteration
count is set so that one thread runs it for a tenth of a second: in much shorter runs the
moments threads take to wake and start are a large part of the time, and a light workload looks
as if it scaled worse than a heavy one. In each of several rounds every workload runs on one
thread and then on each larger count, so that each ratio compares runs moments apart; the table
gives the median of the rounds' ratios, which a moment when the machine is busy with other work
moves less than it moves a best or a mean. Beside each ratio, the CPU time one call takes on
each thread, relative to one thread: a call that contends for memory other threads write takes
longer on the CPU, while a machine that cannot run every thread at full speed lowers the
throughput with no such rise. "the loop alone" (an empty loop body) shows how far the machine
itself lets a thread count scale. Workloads on per-thread objects (every thread makes its own
operands) and on shared objects (every thread uses the same instances and constants), beside
`complex + complex` and a Python class with `__slots__` measured the same way. The scene queries
ask one point cloud (10,000 points), one collider and one sphere collection whether a sphere
touches them, the scene objects shared or each thread's own copy (read back from the shared
one's pickle state, so that every copy answers as the original). In the ", own s" rows each
thread first makes its own copy of the query sphere, so that in the shared table only the scene
object is shared; the ", bound" rows do that and also bind the method once per thread
(`collides = pc.collides`): the lookup in `pc.collides(s)` takes a new reference to the shared
object on every call, a write to its reference count that every thread makes, while a method
bound once is the thread's own object and calling it writes no count of the scene's.

Run with the interpreter the test setup builds (`make bench-threads`).
"""
import os
import random
import statistics
import sys
import threading
import time

import kelvanor as k

# Seconds one thread spends on one run of a workload; BENCH_THREADS_ITERATIONS fixes the
# iterations per thread instead.
SECONDS = float(os.environ.get("BENCH_THREADS_SECONDS", "0.1"))
ITERATIONS = int(os.environ.get("BENCH_THREADS_ITERATIONS", "0"))
THREADS = [1, 2, 4, 8]
# Rounds over the whole table; each figure is the median of its rounds.
REPEAT = int(os.environ.get("BENCH_THREADS_REPEAT", "7"))


class Slots:
    __slots__ = ("x", "y", "z")

    def __init__(self, x, y, z):
        self.x, self.y, self.z = x, y, z


def scenes():
    """A point cloud of 10,000 points uniform in the unit cube with its tree for reaches of 0.5
    to 2 mean spacings, a collider of 60 spheres, capsules and boxes in a shell around the cube,
    a sphere collection of 100 spheres in that shell, and a query sphere of one spacing's radius at the cube's centre
    (it touches the cloud and misses the collider's members and the collection)."""
    rng = random.Random(7)
    n = 10_000
    spacing = n ** (-1 / 3)
    cloud = k.Pointcloud([(rng.random(), rng.random(), rng.random()) for _ in range(n)],
                         r_range=(0.5 * spacing, 2.0 * spacing))

    def outside():  # a point of the shell 2 to 3 around the cube's centre
        while True:
            p = [rng.uniform(-3, 3) + 0.5 for _ in range(3)]
            if 2 <= sum((c - 0.5) ** 2 for c in p) ** 0.5 <= 3:
                return tuple(p)

    members = []
    for i in range(20):
        p = outside()
        members += [k.Sphere(p, 0.2), k.Capsule(p, tuple(c + 0.3 for c in p), 0.05),
                    k.Cuboid(outside(), ((1, 0, 0), (0, 1, 0), (0, 0, 1)), (0.1, 0.2, 0.1))]
    collider = k.Collider.from_any(members)
    collection = k.SphereCollection.from_slice([k.Sphere(outside(), 0.2) for _ in range(100)])
    return cloud, collider, collection, k.Sphere((0.5, 0.5, 0.5), spacing)


def copy_of(obj):
    args, kwargs = obj.__getnewargs_ex__()
    return type(obj)(*args, **kwargs)


def made_on_a_thread_of_its_own(make):
    """make() run on a new thread: what it allocates comes from that thread's heap, so objects
    made this way for different threads share no cache line (objects one thread makes one after
    another lie side by side, and every thread that writes a header's reference count would then
    take the line from the others)."""
    out = []
    t = threading.Thread(target=lambda: out.append(make()))
    t.start()
    t.join()
    return out[0]


SCENE = scenes()
# Each thread's own copy of the cloud, collider and collection, made once before the runs, each
# on a thread of its own: thread i of a run takes copy i. The query sphere is made by the thread
# that asks (operands).
SCENE_COPIES = [made_on_a_thread_of_its_own(lambda: tuple(copy_of(o) for o in SCENE[:3]))
                for _ in range(max(THREADS))]


def operands(i=None):
    """Thread i's own operands, or with no index the shared ones. The numbers are made when this
    runs, not taken from literals: a literal's float is shared by every caller and may or may
    not be immortal, depending on whether its code was compiled from source or loaded from a
    cached file."""
    pc, col, sc, s = SCENE if i is None else SCENE_COPIES[i] + (copy_of(SCENE[3]),)
    return dict(a=k.Vec3(1.0, 2.0, 3.0), b=k.Vec3(4.0, 5.0, 6.0), q=k.Quat.from_rotation_x(0.3),
                m=k.Mat4.from_rotation_translation(k.Quat.from_rotation_y(0.2), (1, 2, 3)),
                c1=complex(1, 2), c2=complex(3, 4), x=float(1), y=float(2), z=float(3),
                pc=pc, col=col, sc=sc, s=s)


SHARED = operands()


WORKLOADS = [
    ("the loop alone", "pass"),
    ("complex + complex", "c1 + c2"),
    ("Slots(x, y, z)", "Slots(x, y, z)"),
    ("a.dot(b)", "a.dot(b)"),
    ("a + b", "a + b"),
    ("Quat * Vec3", "q * a"),
    ("Mat4 * Mat4", "m * m"),
    ("Vec3(x, y, z)", "Vec3(x, y, z)"),
    ("Vec3.ZERO", "Vec3.ZERO"),
    ("Pointcloud.collides", "pc.collides(s)"),
    ("Pointcloud, own s", "pc.collides(s)", "s = copy_of(s)"),
    ("Pointcloud, bound", "collides(s)", "s = copy_of(s); collides = pc.collides"),
    ("Collider.collides", "col.collides(s)"),
    ("Collider, own s", "col.collides(s)", "s = copy_of(s)"),
    ("Collider, bound", "collides(s)", "s = copy_of(s); collides = col.collides"),
    ("SphereCollection any", "sc.any_collides_sphere(s)"),
]


def make_loop(stmt, setup="pass"):
    # Locals for the operands (as a hot loop in user code would have them); the class names
    # are globals, as they are in user code. `setup` runs once per call, on the calling thread.
    src = (f"def loop(n, a, b, q, m, c1, c2, x, y, z, pc, col, sc, s):\n"
           f"    {setup}\n"
           f"    for _ in range(n):\n"
           f"        {stmt}\n")
    ns = dict(Slots=Slots, Vec3=k.Vec3, copy_of=copy_of)
    exec(src, ns)
    return ns["loop"]


def run(loop, iterations, threads, shared):
    """Calls per second of all threads together, and CPU seconds per call on a thread."""
    barrier = threading.Barrier(threads)
    spans, cpu = [], []

    def worker(i):
        ops = SHARED if shared else operands(i)
        args = tuple(ops[name] for name in ("a", "b", "q", "m", "c1", "c2", "x", "y", "z", "pc", "col", "sc", "s"))
        barrier.wait()
        start, cpu_start = time.perf_counter(), time.thread_time()
        loop(iterations, *args)
        cpu.append(time.thread_time() - cpu_start)
        spans.append((start, time.perf_counter()))

    pool = [threading.Thread(target=worker, args=(i,)) for i in range(threads)]
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    # From the first thread's start to the last thread's end: the time the whole work took.
    wall = max(e for _, e in spans) - min(s for s, _ in spans)
    return threads * iterations / wall, sum(cpu) / (threads * iterations)


def iterations_for(loop):
    """Iterations that one thread runs in about SECONDS."""
    if ITERATIONS:
        return ITERATIONS
    n = 10_000
    rate, _ = run(loop, n, 1, False)
    return max(n, int(rate * SECONDS))


def main():
    gil = getattr(sys, "_is_gil_enabled", lambda: True)()
    length = f"{ITERATIONS} iterations" if ITERATIONS else f"{SECONDS:g} s"
    print(f"Python {sys.version.split()[0]}, GIL {'on' if gil else 'off'}, {os.cpu_count()} CPUs, "
          f"{length} per thread and run, median of {REPEAT} rounds")
    loops = [(name, make_loop(*code)) for name, *code in WORKLOADS]
    counts = {name: iterations_for(loop) for name, loop in loops}
    rates, speedups, cpu_ratios = {}, {}, {}
    for _ in range(REPEAT):
        for shared in (False, True):
            for name, loop in loops:
                one, one_cpu = run(loop, counts[name], 1, shared)
                rates.setdefault((shared, name), []).append(one)
                for t in THREADS[1:]:
                    rate, per_call = run(loop, counts[name], t, shared)
                    speedups.setdefault((shared, name, t), []).append(rate / one)
                    cpu_ratios.setdefault((shared, name, t), []).append(per_call / one_cpu)
    for shared in (False, True):
        print()
        print(("shared objects" if shared else "per-thread objects") +
              ": throughput vs 1 thread (CPU time per call vs 1 thread)")
        print(f"{'workload':20} {'1 thread Mops/s':>16} " + " ".join(f"{f'{t}T':>14}" for t in THREADS[1:]))
        for name, _ in loops:
            cells = [f"{statistics.median(speedups[shared, name, t]):5.2f}x "
                     f"({statistics.median(cpu_ratios[shared, name, t]):4.2f})" for t in THREADS[1:]]
            print(f"{name:20} {statistics.median(rates[shared, name]) / 1e6:16.2f} " +
                  " ".join(f"{c:>14}" for c in cells))


if __name__ == "__main__":
    main()
