"""Calls whose work the caller's sizes set end on a signal, and refusals that a size decides.

The walks over a caller's items, the point search tree's build, the polytope sweeps and the
state readers run the interpreter's signal handlers every few milliseconds of work: Ctrl-C, or
whatever a handler raises, ends the call with the handler's exception and leaves every object as
it was. An array's rows are read with no handler running, as one could free them. Native work
and the walks let other threads collect garbage while they run. A point count or len() that no tree can hold
is refused before any row or item is read.
"""
import contextlib
import os
import pickle
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import kelvanor as k
from conftest import GIL_DISABLED, UNDER_TSAN

# What every child defines before its call: inputs whose reading never ends and a polytope whose
# sweep takes many seconds.
CHILD_SETUP = """
import signal
import numpy as np
import kelvanor as k

# Ctrl-C raises KeyboardInterrupt even where the child started with SIGINT ignored (as a
# background job does).
signal.signal(signal.SIGINT, signal.default_int_handler)

class Endless:  # spheres() holds 10**18 indices, none of them a sphere
    def spheres(self):
        return range(10**18)

class Rows:  # a polytope's attributes, its vertices an endless view of one point
    planes = []
    vertices = np.lib.stride_tricks.as_strided(np.zeros(3), (10**12, 3), (0, 8))

ConvexPolytope = type("ConvexPolytope", (Rows,), {})  # read as a polytope by its type's name

normals = np.random.default_rng(5).normal(size=(3000, 3))
normals /= np.linalg.norm(normals, axis=1)[:, None]
polytope = k.ConvexPolytope([(tuple(n), 1.0) for n in normals.tolist()], normals.tolist())
collider = k.Collider.from_any([k.Sphere((0, 0, 0), 1.0)])
"""

# Calls that do not end on their own: the collider converter's index walk through every method
# that converts an argument, a polytope's vertex list read by its name and by probing, and the
# sweeps of a polytope of 3000 planes.
ENDLESS = [
    ("from_any", "k.Collider.from_any(Endless())"),
    ("with_any", "collider.with_any(Endless())"),
    ("merge", "collider.merge(Endless())"),
    ("include", "collider.include(Endless())"),
    ("collides_other", "collider.collides_other(Endless())"),
    ("add", "collider.add(ConvexPolytope())"),
    ("probed item", "k.Collider.from_any([Rows()])"),
    ("stretch", "polytope.stretch((0.3, 0.2, 0.1))"),
    ("try_stretch_d", "k.Collider.from_any([polytope]).try_stretch_d((0.3, 0.2, 0.1))"),
]


@contextlib.contextmanager
def children_running(bodies):
    """A fresh interpreter per body, running CHILD_SETUP then the body; any still running at the
    end is killed."""
    children = [subprocess.Popen([sys.executable, "-c", CHILD_SETUP + textwrap.dedent(body)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) for body in bodies]
    try:
        yield children
    finally:
        for child in children:
            if child.poll() is None:
                child.kill()
                child.communicate()


def wait_ready(child):
    """Waits for the child's line 'ready', after which it prints nothing unless its call returns."""
    line = child.stdout.readline()
    if line != "ready\n":
        child.kill()
        out, err = child.communicate()
        raise AssertionError(f"the child did not start its call: {line!r}{out}\n{err}")


def finish(children, deadline):
    """Each child's exit code, output and error output; None for the code of one still running at
    the deadline (a time.monotonic() value), which is then killed."""
    while time.monotonic() < deadline and any(child.poll() is None for child in children):
        time.sleep(0.01)
    results = []
    for child in children:
        code = child.poll()
        if code is None:
            child.kill()
        out, err = child.communicate()
        results.append((code, out, err))
    return results


def test_ctrl_c_ends_every_endless_call():
    # Each call in its own child, all at once: SIGINT 0.5 s after the call started, and the
    # child must end by the KeyboardInterrupt (its traceback, and the exit by SIGINT that an
    # uncaught one makes) within 2 s.
    bodies = [f"""
        print("ready", flush=True)
        {call}
        print("returned", flush=True)
    """ for _, call in ENDLESS]
    with children_running(bodies) as children:
        for child in children:
            wait_ready(child)
        time.sleep(0.5)
        for child in children:
            child.send_signal(signal.SIGINT)
        results = finish(children, time.monotonic() + 2.0)
    failures = []
    for (name, _), (code, out, err) in zip(ENDLESS, results):
        if code != -signal.SIGINT or "KeyboardInterrupt" not in err.splitlines() or out:
            failures.append(f"{name}: exit {code}, out {out!r}, error {err.strip()[-300:]}")
    assert not failures, "\n".join(failures)


def test_a_handlers_own_exception_ends_every_endless_call_and_changes_nothing():
    # An ordinary Exception raised by a SIGALRM handler comes out of the call itself: no
    # fallback of the converter drops it or replaces it, and the collider the call was given is
    # as it was.
    bodies = [f"""
        class Alarm(Exception):
            pass

        def on_alarm(signum, frame):
            raise Alarm()

        before = collider.__getnewargs_ex__()
        signal.signal(signal.SIGALRM, on_alarm)
        print("ready", flush=True)
        signal.setitimer(signal.ITIMER_REAL, 0.3)
        try:
            {call}
            print("returned")
        except Alarm:
            print("Alarm", collider.__getnewargs_ex__() == before)
    """ for _, call in ENDLESS]
    with children_running(bodies) as children:
        results = finish(children, time.monotonic() + 30.0)
    failures = []
    for (name, _), (code, out, err) in zip(ENDLESS, results):
        if code != 0 or out != "ready\nAlarm True\n":
            failures.append(f"{name}: exit {code}, out {out!r}, error {err.strip()[-300:]}")
    assert not failures, "\n".join(failures)


# The decode of a cloud's state of about 256 MB (the README's 200 000 points, most of a second of
# work). First the whole decode under a timer every millisecond whose handler only notes the
# time: the child prints the longest stretch with no handler run, up to the end of the statement
# (the freeing of the cloud it drops included), and the decode's length. Then SIGINT at moments
# from its first milliseconds (its first arrays growing) to its middle, and around its end (its
# last reads, the freeing of what it parsed, the freeing of its result): per moment, whether the
# decode had returned, and how long after the signal its handler ran and the KeyboardInterrupt
# came out.
STATE_DECODE = """
    import os
    import threading
    import time

    cloud = k.Pointcloud.from_numpy(np.random.default_rng(0).uniform(0, 1, (200_000, 3)), 0.001, (0, 0.02))
    state = cloud.__getnewargs_ex__()[1]["__pickle_state__"]
    del cloud

    runs = []
    signal.signal(signal.SIGALRM, lambda signum, frame: runs.append(time.monotonic()))
    start = time.monotonic()
    signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
    k.Pointcloud(__pickle_state__=state)
    end = time.monotonic()
    signal.setitimer(signal.ITIMER_REAL, 0)
    times = [start] + [t for t in runs if t < end] + [end]
    length = end - start
    print("gap", max(b - a for a, b in zip(times, times[1:])), length, flush=True)

    seen = []

    def on_int(signum, frame):
        seen.append(time.monotonic())
        signal.default_int_handler(signum, frame)

    signal.signal(signal.SIGINT, on_int)
    moments = [("0.002", 0.002), ("0.02", 0.02), ("0.1", 0.1), ("0.4", 0.4)]
    moments += [(f"end{f - 1:+.2f}", length * f) for f in (0.97, 0.99, 1.0, 1.01, 1.03)]
    for name, moment in moments:
        sent = []
        timer = threading.Timer(moment, lambda: (sent.append(time.monotonic()), os.kill(os.getpid(), signal.SIGINT)))
        seen.clear()
        returned = False
        timer.start()
        try:
            k.Pointcloud(__pickle_state__=state)
            returned = True
            while True:
                time.sleep(0.001)
        except KeyboardInterrupt:
            out = time.monotonic()
        timer.join()
        print(name, "returned" if returned else "stopped", seen[0] - sent[0], out - sent[0], flush=True)
"""


@pytest.mark.skipif(UNDER_TSAN, reason="its time bounds are those of an uninstrumented build")
def test_ctrl_c_ends_a_state_decode_at_any_moment():
    # A handler runs within 40 ms (where the README says 20) at every moment of the decode and of
    # the freeing of its result; a signal in its first moments ends it, the handler run within a
    # quarter of a second and the exception out within a second.
    with children_running([STATE_DECODE]) as children:
        [(code, out, err)] = finish(children, time.monotonic() + 120.0)
    assert code == 0, (code, out, err.strip()[-300:])
    [gap, *lines] = [line.split() for line in out.splitlines()]
    assert gap[0] == "gap" and float(gap[1]) < 0.04, out
    assert [line[0] for line in lines] == ["0.002", "0.02", "0.1", "0.4", "end-0.03", "end-0.01", "end+0.00",
                                           "end+0.01", "end+0.03"], out
    early, ends = lines[:4], lines[4:]
    late = [line for line in early if line[1] == "returned" or float(line[2]) > 0.25 or float(line[3]) > 1.0]
    late += [line for line in ends if float(line[2]) > 0.04]
    assert not late, out


class Spheres:
    """A collider-like object whose spheres() is a range of indices, none of them a sphere."""

    def __init__(self, n):
        self.n = n

    def spheres(self):
        return range(self.n)


def bounded_calls():
    rng = np.random.default_rng(31)
    points = rng.uniform(0, 1, (60_000, 3))
    cloud = k.Pointcloud.from_numpy(points, 0.001, (0.0, 0.02))
    small = k.Pointcloud.from_numpy(points[:20_000], 0.001, (0.0, 0.02))
    normals = rng.normal(size=(400, 3))
    normals /= np.linalg.norm(normals, axis=1)[:, None]
    polytope = k.ConvexPolytope([(tuple(n), 1.0) for n in normals.tolist()], normals.tolist())
    point_list = points.tolist()
    value_state = list(k.Vec3(1, 2, 3).__getnewargs_ex__()[1]["__pickle_state__"]) + [0] * 2_000_000
    return [
        ("array rows and tree build", lambda: k.Pointcloud.from_numpy(points, 0.001, (0.0, 0.02))),
        ("point list", lambda: k.Pointcloud(point_list, (0.0, 0.02))),
        ("scaled cloud", lambda: cloud.scaled(2.0)),
        ("scaled collider", lambda: k.Collider.from_any([cloud]).scaled(2.0)),
        ("cloud state", lambda: pickle.loads(pickle.dumps(small))),
        ("collider state", lambda: pickle.loads(pickle.dumps(k.Collider.from_any([small])))),
        ("index walk", lambda: k.Collider.from_any(Spheres(100_000))),
        ("sphere list", lambda: k.SphereCollection.from_slice([k.Sphere((0, 0, 0), 1.0)] * 1_000_000)),
        ("curve points", lambda: k.Polyline(point_list * 4)),
        ("state sequence", lambda: k.Vec3(__pickle_state__=value_state)),
        ("polytope sweep", lambda: polytope.stretch((0.3, 0.2, 0.1))),
        ("polytope swept", lambda: polytope.swept((0.3, 0.2, 0.1))),
        ("collider sweep", lambda: k.Collider.from_any([polytope]).try_stretch_d((0.3, 0.2, 0.1))),
    ]


def test_handlers_run_while_bounded_work_runs():
    # A timer firing every millisecond: a call that never ran the handlers would see one run at
    # most, after it returned; each of these runs them throughout.
    runs = 0

    def count(signum, frame):
        nonlocal runs
        runs += 1

    previous = signal.signal(signal.SIGALRM, count)
    seen = {}
    try:
        for name, call in bounded_calls():
            runs = 0
            signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
            with contextlib.suppress(ValueError):  # the value state's trailing bytes
                call()
            seen[name] = runs
            signal.setitimer(signal.ITIMER_REAL, 0)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert {name: n for name, n in seen.items() if n < 2} == {}


# A tree's rows are counted in u32 offsets and every point owns eight rows at least.
MAX_POINTS = 4294967295 // 8


class Huge:
    """A sequence whose len() is more than any cloud holds; reading one of its items fails the test."""

    def __len__(self):
        return 10**12

    def __getitem__(self, index):
        raise AssertionError("an item was read")


def view(rows, columns=3, value=0.0):
    return np.lib.stride_tricks.as_strided(np.full(columns, value), (rows, columns), (0, 8))


def outcome(call):
    try:
        call()
    except (TypeError, ValueError) as e:
        return type(e).__name__, str(e), getattr(e, "__notes__", [])
    return "returned"


def test_a_length_no_tree_holds_is_refused_before_an_item_is_read():
    # The refusal of a list one point too long, as a list is read up to one point past the limit.
    one_too_many = outcome(lambda: k.Pointcloud.from_numpy(view(MAX_POINTS + 1)))
    assert one_too_many[0] == "ValueError" and "TooManyPoints" in one_too_many[1]
    for make in (k.Pointcloud, k.Pointcloud.from_list):
        assert outcome(lambda: make(Huge())) == one_too_many
    # An argument converted after the points still fails first, as it does after a list read
    # up to its one point too many.
    assert outcome(lambda: k.Pointcloud(Huge(), r_range=5)) == outcome(lambda: k.Pointcloud([(0, 0, 0)], r_range=5))


def test_a_row_count_no_tree_holds_is_refused_before_a_row_is_read(run_python):
    # In a child, since reading 10^12 rows would not end. Each huge view against a view of two
    # rows: the count refuses before the rows' NaNs are seen, and the argument checks that come
    # first today (the numbers, then the shape) answer as they do for a small array. A view
    # given as a list of points is refused by its len() as a list one point too long is.
    out = run_python(f"""
        import sys
        sys.path.insert(0, {os.path.dirname(__file__)!r})
        import kelvanor as k
        from test_interrupts import outcome, view

        huge, nan = view(10**12), view(10**12, value=float("nan"))
        refused = outcome(lambda: k.Pointcloud.from_numpy(huge))
        print(refused == outcome(lambda: k.Pointcloud.from_numpy(nan)))
        print(outcome(lambda: k.Pointcloud.from_numpy(view(10**12, 4))) ==
              outcome(lambda: k.Pointcloud.from_numpy(view(2, 4))))
        print(outcome(lambda: k.Pointcloud.from_numpy(huge, point_radius="x")) ==
              outcome(lambda: k.Pointcloud.from_numpy(view(2), point_radius="x")))
        one_too_many = outcome(lambda: k.Pointcloud.from_numpy(view({MAX_POINTS + 1})))
        print(outcome(lambda: k.Pointcloud(huge)) == one_too_many == outcome(lambda: k.Pointcloud.from_list(huge)))
        print(refused[1])
    """)
    assert out.strip().split("\n") == [
        "True", "True", "True", "True",
        f"cannot build the point search tree: TooManyPoints (it would need {8 * 10**12} afforded rows, "
        "at most 4294967295 fit)",
    ]


def test_writing_a_state_runs_to_its_end():
    # The state writer takes no signal checks: a timer firing every millisecond through a write
    # of a tenth of a second or more runs its handler only after the write (once, or a few times
    # when the thread waits for a core in between), where checks would run it throughout.
    cloud = k.Pointcloud.from_numpy(np.random.default_rng(4).uniform(0, 1, (60_000, 3)), 0.001, (0.0, 0.02))
    runs = []
    previous = signal.signal(signal.SIGALRM, lambda signum, frame: runs.append(time.monotonic()))
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
        start = time.monotonic()
        state = cloud.__getnewargs_ex__()
        end = time.monotonic()
        signal.setitimer(signal.ITIMER_REAL, 0)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    during = [t for t in runs if start < t <= end]
    assert len(state[1]["__pickle_state__"]) > 10**7 and end - start > 0.02
    assert len(during) <= 3, (end - start, len(during))


def test_a_handler_freeing_the_array_runs_only_after_its_rows_are_copied(run_python):
    # The rows are read with no handler running, and the tree build that follows runs them over
    # the copy: a handler that shrinks the array (freeing the buffer under the read) changes
    # nothing in the cloud. In a child, as a read of the freed buffer ends the process.
    out = run_python("""
        import signal
        import numpy as np
        import kelvanor as k

        a = np.random.default_rng(2).uniform(0, 1, (1_000_000, 3))
        rows = a.copy()
        runs = []

        def shrink(signum, frame):
            runs.append(a.shape)
            a.resize((4, 3), refcheck=False)

        signal.signal(signal.SIGALRM, shrink)
        signal.setitimer(signal.ITIMER_REAL, 0.001)
        cloud = k.Pointcloud.from_numpy(a, 0.001, (0.0, 0.002))
        signal.setitimer(signal.ITIMER_REAL, 0)
        print(runs, a.shape, cloud.abs_diff_eq(k.Pointcloud.from_numpy(rows, 0.001, (0.0, 0.002)), 0.0))
    """)
    assert out.split("\n")[0] == "[(1000000, 3)] (4, 3) True"


def test_a_handlers_exception_is_kept_through_calls_made_while_the_call_ends():
    # The list a duck's capsules() hands over is dropped when the alarm ends its walk, and its
    # __del__ calls the module, which fails and is caught: that call keeps to its own memory of
    # a handler's exception, so the alarm still comes out of from_any as raised, not as the
    # converter's TypeError. A handler's exception gains no "while processing" note, however
    # many calls it ends.
    class Alarm(Exception):
        pass

    alarm = Alarm()

    class Doomed(list):
        def __del__(self):
            try:
                k.Vec3.from_json("x")
            except ValueError:
                pass

    class Duck:
        def __init__(self):
            self.items = Doomed([k.Capsule((0, 0, 0), (1, 0, 0), 0.1)] * 3_000_000)

        def capsules(self):
            return self.__dict__.pop("items")  # the walk holds the only reference

    def raise_alarm(signum, frame):
        raise alarm

    points = [(0.0, 0.0, 0.0)] * 3_000_000
    first, second = Duck(), Duck()  # made before the alarm is set, so that it fires in the walk
    calls = [lambda: k.Collider.from_any(first), lambda: k.Pointcloud.from_list(points),
             lambda: k.Pointcloud(points), lambda: k.Collider.from_any(second)]
    previous = signal.signal(signal.SIGALRM, raise_alarm)
    outcomes = []
    try:
        for call in calls:
            signal.setitimer(signal.ITIMER_REAL, 0.01)
            try:
                call()
                outcomes.append("returned")
            except Exception as e:
                outcomes.append(e)
            signal.setitimer(signal.ITIMER_REAL, 0)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert all(e is alarm for e in outcomes), outcomes
    assert getattr(alarm, "__notes__", []) == []


def test_a_handlers_exception_is_kept_however_deep_the_calls_made_while_calls_end():
    # Each duck's capsules() sets a 10 ms alarm and hands over a list whose __del__, run as the
    # alarm ends the walk, converts a duck one level shallower and catches its alarm: at each
    # depth the outer call's alarm comes out as raised, not as the converter's TypeError.
    class Alarm(Exception):
        pass

    cap = k.Capsule((0, 0, 0), (1, 0, 0), 0.1)

    class Doomed(list):
        def __del__(self):
            if self.depth:
                try:
                    k.Collider.from_any(Duck(self.depth - 1))
                except Alarm:
                    pass

    class Duck:
        def __init__(self, depth):
            self.depth = depth

        def capsules(self):
            items = Doomed([cap] * 3_000_000)
            items.depth = self.depth
            signal.setitimer(signal.ITIMER_REAL, 0.01)
            return items

    def raise_alarm(signum, frame):
        raise Alarm()

    previous = signal.signal(signal.SIGALRM, raise_alarm)
    outcomes = []
    try:
        for depth in (1, 4, 7):
            try:
                k.Collider.from_any(Duck(depth))
                outcomes.append((depth, "returned"))
            except Exception as e:
                outcomes.append((depth, type(e).__name__))
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert outcomes == [(1, "Alarm"), (4, "Alarm"), (7, "Alarm")]


# Native work of a second or more on a worker thread, each with what it needs made first.
CLOUD = "k.Pointcloud.from_numpy(np.random.default_rng(3).uniform(0, 1, ({n}, 3)), 0.001, (0.0, {r}))"
WORKER_CALLS = [
    ("polytope sweep", "p = polytope_of(800)", "p.stretch((0.3, 0.2, 0.1))"),
    ("collider sweep", "c = k.Collider.from_any([polytope_of(800)])", "c.try_stretch_d((0.3, 0.2, 0.1))"),
    ("tree build", "rows = np.random.default_rng(3).uniform(0, 1, (1_000_000, 3))",
     "k.Pointcloud.from_numpy(rows, 0.001, (0.0, 0.004))"),
    ("cloud scaled", "c = " + CLOUD.format(n=1_000_000, r=0.004), "c.scaled(2.0)"),
    ("collider scaled", "c = k.Collider.from_any([" + CLOUD.format(n=1_000_000, r=0.004) + "])", "c.scaled(2.0)"),
    ("state decode", "state = " + CLOUD.format(n=100_000, r=0.02) + ".__getnewargs_ex__()[1]", "k.Pointcloud(**state)"),
]

# Walks over a caller's items that run no bytecode, and so pass none of the interpreter's own
# safe points: a duck's spheres() as a range of ints read index by index, and a list of points.
WALK_CALLS = [
    ("index walk", "class Duck:\n    def spheres(self):\n        return range(3_000_000)",
     "k.Collider.from_any(Duck())"),
    ("list of points", "points = [(0.0, 0.0, 0.0)] * 10_000_000", "k.Polyline(points)"),
]


def collections_beside(calls):
    """For each (name, setup, call): what a child prints of a gc.collect() on its main thread
    50 ms into the call on a worker, "collected early" when it ended before half of the call
    had run, and with the GIL, once it ended before the call did."""
    bodies = [f"""
        import gc, sys, threading, time

        def polytope_of(n):
            return k.ConvexPolytope([(tuple(v), 1.0) for v in normals[:n].tolist()], normals[:n].tolist())

        {textwrap.indent(setup, " " * 8).strip()}
        started, ended = threading.Event(), threading.Event()

        def work():
            started.set()
            {call}
            ended.set()

        threading.Thread(target=work).start()
        started.wait()
        begin = time.monotonic()
        time.sleep(0.05)
        gc.collect()
        collected = time.monotonic() - begin
        ended.wait()
        worked = time.monotonic() - begin
        bar = worked if getattr(sys, "_is_gil_enabled", lambda: True)() else worked / 2
        print("collected early" if collected < bar else f"collected after {{collected:.2f}} s of {{worked:.2f}} s")
    """ for _, setup, call in calls]
    with children_running(bodies) as children:
        results = finish(children, time.monotonic() + 120.0)
    return [f"{name}: exit {code}, out {out!r}, error {err.strip()[-300:]}"
            for (name, _, _), (code, out, err) in zip(calls, results)
            if code != 0 or out != "collected early\n"]


def test_native_work_on_a_worker_lets_other_threads_collect_garbage():
    # A collection stops every thread at a safe point, and without the GIL the work runs
    # detached between its polls: a collection on the main thread ends early in the worker's
    # call instead of waiting for its end (as it did when the work stayed attached throughout).
    # With the GIL the work keeps the lock but lets the other threads run every so often, so
    # the collection ends before the call does.
    failures = collections_beside(WORKER_CALLS)
    assert not failures, "\n".join(failures)


@pytest.mark.skipif(not GIL_DISABLED or sys.version_info[:2] != (3, 13),
                    reason="walks give way to a pause on the free-threaded 3.13")
def test_walks_on_a_worker_let_other_threads_collect_garbage():
    # A walk gives way to a collection's pause between its items, so the collection need not
    # wait for the walk's end. (With the GIL a collection waits for the lock, which a walk
    # holds as any call into the module does.)
    failures = collections_beside(WALK_CALLS)
    assert not failures, "\n".join(failures)


def test_a_handlers_exception_raised_in_the_callers_own_code_is_that_codes_failure():
    # A handler that runs while the caller's own Python code runs inside a walk (here its code
    # raises the signal itself) raises out of that code, which the walk cannot tell from the
    # code's own failure: an ordinary Exception is read as one (the index walk leaves out the
    # item and goes on; a converter tries its next form and reports its own TypeError), while a
    # KeyboardInterrupt always ends the call.
    sphere = k.Sphere((0, 0, 0), 1.0)

    class Items:  # read through len() and indexing; item 5 raises the signal
        def __len__(self):
            return 10

        def __getitem__(self, i):
            if i == 5:
                signal.raise_signal(signal.SIGALRM)
            return sphere

    class Listed:
        def spheres(self):
            return Items()

    class Accessor:
        def spheres(self):
            signal.raise_signal(signal.SIGALRM)
            return [sphere]

    class Attributes:
        radius = 1.0

        @property
        def center(self):
            signal.raise_signal(signal.SIGALRM)
            return (0, 0, 0)

    def timeout(signum, frame):
        raise TimeoutError("from the handler")

    def outcome(call):
        try:
            return call()
        except BaseException as e:
            return type(e).__name__, str(e)

    previous = signal.signal(signal.SIGALRM, timeout)
    try:
        seen = {
            "index walk": outcome(lambda: len(k.Collider.from_any(Listed()).spheres())),
            "accessor": outcome(lambda: k.Collider.from_any(Accessor())),
            "attribute": outcome(lambda: sphere.collides(Attributes())),
            "attribute in a list": outcome(lambda: k.Collider.from_any([Attributes()])),
        }
        signal.signal(signal.SIGALRM, signal.default_int_handler)
        seen["index walk, Ctrl-C"] = outcome(lambda: k.Collider.from_any(Listed()))
        seen["attribute, Ctrl-C"] = outcome(lambda: sphere.collides(Attributes()))
    finally:
        signal.signal(signal.SIGALRM, previous)
    assert seen == {
        "index walk": 9,
        "accessor": ("TypeError", "expected a Shape, a sequence of Shapes, or a Collider-like object; `Accessor` "
                                  "exposes none of the collider accessors"),
        "attribute": ("TypeError", "expected a Shape (Sphere, Cuboid, Cylinder, etc.)"),
        "attribute in a list": ("TypeError", "PyCollider: sequence item is not a Shape or Collider"),
        "index walk, Ctrl-C": ("KeyboardInterrupt", ""),
        "attribute, Ctrl-C": ("KeyboardInterrupt", ""),
    }


def test_ctrl_c_while_a_reading_checks_or_describes_the_callers_objects_ends_the_call():
    # A reading runs the caller's code beyond its items too: the check that a value's form is a
    # Sequence (the ABC's hooks, a __class__ property) and the text of an item's error (its
    # __str__), which goes into the module's own error. A KeyboardInterrupt raised there ends the
    # call, as one raised by the items' own code does; an ordinary exception raised in the text is
    # read as the text's failure.
    class Told(Exception):  # its text raises the signal
        def __str__(self):
            signal.raise_signal(signal.SIGALRM)
            return "told"

    class Untold:  # read as a number or as a capsule, fails with Told
        def __float__(self):
            raise Told()

        def __getattr__(self, name):
            raise Told()

    class Classed:  # its __class__ raises the signal
        @property
        def __class__(self):
            signal.raise_signal(signal.SIGALRM)
            return list

    class Capsules:
        def capsules(self):
            return [Untold()]

    def timeout(signum, frame):
        raise TimeoutError("from the handler")

    def outcome(call):
        try:
            return call()
        except BaseException as e:
            return type(e).__name__, str(e)

    reads = {
        "sequence check": lambda: k.Vec3.from_dict(Classed()),
        "sequence check, try form": lambda: k.Vec3.try_from_dict(Classed()),
        "item's error text": lambda: k.Vec3.from_dict([1.0, 2.0, Untold()]),
        "accessor item's error text": lambda: k.Collider.from_any(Capsules()),
    }
    previous = signal.signal(signal.SIGALRM, timeout)
    try:
        ordinary = {name: outcome(reads[name]) for name in ("item's error text", "accessor item's error text")}
        signal.signal(signal.SIGALRM, signal.default_int_handler)
        ctrl_c = {name: outcome(read) for name, read in reads.items()}
    finally:
        signal.signal(signal.SIGALRM, previous)
    assert ordinary == {
        "item's error text": ("ValueError", "Told: <exception str() failed>"),
        "accessor item's error text": ("TypeError", "PyCollider: capsules() is not a sequence of shapes: "
                                                    f"{Told.__qualname__}: <exception str() failed>"),
    }
    assert ctrl_c == dict.fromkeys(reads, ("KeyboardInterrupt", ""))
