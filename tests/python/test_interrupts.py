"""Calls whose work the caller's sizes set end on a signal, and refusals that a size decides.

The walks over a caller's items, the point search tree's build, the polytope sweeps and the
state readers run the interpreter's signal handlers every few milliseconds of work: Ctrl-C, or
whatever a handler raises, ends the call with the handler's exception and leaves every object as
it was. An array's rows are read with no handler running, as one could free them. Native work
and the walks let other threads collect garbage while they run. A point count or len() that no tree can hold
is refused before any row or item is read.

A signal is sent for one call: a handler that runs anywhere else (before the call started, in
Python code that it calls back) waits for the next one (landing.Calls). Every wait is measured
against the pace of the run itself, a child's own start or its call's own length, so that a
machine several times slower than a quiet one, or loaded by other work, gives the same verdict.
"""
import contextlib
import functools
import os
import pickle
import selectors
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import kelvanor as k
from conftest import GIL_DISABLED, UNDER_TSAN
from landing import Calls

HERE = os.path.dirname(os.path.abspath(__file__))

# What every child defines before its call: inputs whose reading never ends, a polytope whose
# sweep takes minutes (3000 planes, and their normals a hundred times over as its vertices), and
# the record of the calls it makes (landing.Calls).
CHILD_SETUP = f"import sys\nsys.path.insert(0, {HERE!r})\n" + """
import signal
import numpy as np
import kelvanor as k
from landing import Calls

calls = Calls()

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
polytope = k.ConvexPolytope([(tuple(n), 1.0) for n in normals.tolist()], normals.tolist() * 100)
collider = k.Collider.from_any([k.Sphere((0, 0, 0), 1.0)])
"""

# Calls that do not end on their own, as (name, the callable, its argument), each evaluated in the
# child before the call: the collider converter's index walk through every method that converts
# an argument, a polytope's vertex list read by its name and by probing, and the sweeps of the
# polytope.
ENDLESS = [
    ("from_any", "k.Collider.from_any", "Endless()"),
    ("with_any", "collider.with_any", "Endless()"),
    ("merge", "collider.merge", "Endless()"),
    ("include", "collider.include", "Endless()"),
    ("collides_other", "collider.collides_other", "Endless()"),
    ("add", "collider.add", "ConvexPolytope()"),
    ("probed item", "k.Collider.from_any", "[Rows()]"),
    ("stretch", "polytope.stretch", "(0.3, 0.2, 0.1)"),
    ("try_stretch_d", "k.Collider.from_any([polytope]).try_stretch_d", "(0.3, 0.2, 0.1)"),
]

# How many times as long as a child took to say it is ready it may take from its signal (or its
# own timer) to its end: a sound build ends it within a small part of that, as the handler runs
# at the call's next check, a millisecond of its work on, and the load that stretches the start
# stretches the end as much.
PATIENCE = 10

# How many paces of this process (pace()) a child may take to write its first line: a sound
# build's child takes a few hundred, and a few thousand under AddressSanitizer.
START_PACES = 10000


def pace():
    """Seconds a fixed pure-Python loop takes in this process now (about 10 ms on a quiet
    machine): the unit of the wait for a child's first line, stretched by the load that
    stretches the child."""
    start = time.perf_counter()
    total = 0
    for i in range(300_000):
        total += i
    return time.perf_counter() - start


class Child:
    """A fresh interpreter running CHILD_SETUP and then a body. Its output is read as it comes
    (read_some), so that nothing it wrote is lost however its end is waited for."""

    def __init__(self, body):
        self.proc = subprocess.Popen([sys.executable, "-c", CHILD_SETUP + textwrap.dedent(body)],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.started = time.monotonic()
        self.out, self.err = bytearray(), bytearray()
        self.told = 0  # the lines of `out` already handed to new_lines()'s caller
        self.heard = (self.started, None)  # when its latest line came, and that line
        self.start_length = None  # how long it took to write its first line
        self.pace_of_call = None  # a length its test reads from its output
        self.until = None  # when it is killed unless it writes or ends first
        self.signal_at = None  # when it is sent SIGINT
        self.killed = None  # why it was killed

    def new_lines(self):
        lines = self.out.decode(errors="replace").split("\n")[:-1]
        new, self.told = lines[self.told:], len(lines)
        return new

    def ended(self):
        return self.proc.stdout.closed and self.proc.stderr.closed and self.proc.poll() is not None

    def report(self):
        killed = f", killed {self.killed}" if self.killed else ""
        err = self.err.decode(errors="replace").strip()[-300:]
        return f"exit {self.proc.returncode}{killed}, out {self.out.decode(errors='replace')!r}, error {err!r}"


def read_some(children, timeout):
    """Reads what the children write within `timeout` seconds, closing each pipe at its end."""
    with selectors.DefaultSelector() as selector:
        for child in children:
            for pipe, kept in ((child.proc.stdout, child.out), (child.proc.stderr, child.err)):
                if not pipe.closed:
                    selector.register(pipe, selectors.EVENT_READ, kept)
        if not selector.get_map():
            time.sleep(max(0.0, min(timeout, 0.01)))  # only the exit codes are awaited
            return
        for key, _ in selector.select(max(0.0, timeout)):
            data = os.read(key.fd, 1 << 16)
            key.data.extend(data)
            if not data:
                key.fileobj.close()


def run_children(bodies, on_line=lambda child, line, now: None):
    """Runs one child per body, all at once, until each has ended; returns them. on_line(child,
    line, now) hears each line of a child's output as it comes and returns how many seconds the
    child may take from then on to write its next line or end (None: the wait it had); it may
    set child.signal_at, a time.monotonic() value at which the child is sent SIGINT. A child has
    START_PACES paces for its first line; one that outlasts its wait is killed, and its report
    says when it was last heard from."""
    start_wait = START_PACES * pace()
    children = [Child(body) for body in bodies]
    for child in children:
        child.until = child.started + start_wait
    try:
        while not all(child.ended() for child in children):
            now = time.monotonic()
            for child in children:
                for line in child.new_lines():
                    child.heard = (now, line)
                    if child.start_length is None:
                        child.start_length = now - child.started
                    wait = on_line(child, line, now)
                    if wait is not None:
                        child.until = now + wait
                running = child.proc.poll() is None
                if running and child.signal_at is not None and now >= child.signal_at:
                    child.proc.send_signal(signal.SIGINT)
                    child.signal_at = None
                if running and now >= child.until:
                    child.proc.kill()
                    child.killed = (f"{now - child.heard[0]:.1f} s after its last line {child.heard[1]!r} "
                                    f"({now - child.started:.1f} s after its start)")
            times = [t for child in children if child.proc.poll() is None
                     for t in (child.until, child.signal_at) if t is not None]
            read_some(children, min([0.1] + [t - now for t in times]))
    finally:
        for child in children:
            if child.proc.poll() is None:
                child.proc.kill()
            child.proc.wait()
            child.proc.stdout.close()
            child.proc.stderr.close()
    return children


def test_ctrl_c_ends_every_endless_call():
    # Each call in its own child, all at once: SIGINT half a second after the child says it is
    # ready, and again whenever its handler ran anywhere but at the call's checks (before the
    # call started, in Python code it calls back). The child must end by the KeyboardInterrupt
    # (its traceback, and the exit by SIGINT that an uncaught one makes). The calls never end on
    # their own, so a sound build always ends the child; one that does not within PATIENCE times
    # its start is taken as never ending.
    bodies = [f"""
        def on_int(signum, frame):
            if calls.inside(frame):
                signal.default_int_handler(signum, frame)
            print("again", flush=True)

        signal.signal(signal.SIGINT, on_int)
        function, argument = {function}, {argument}
        print("ready", flush=True)
        calls.run(function, argument)
        print("returned", flush=True)
    """ for _, function, argument in ENDLESS]

    def on_line(child, line, now):
        if line not in ("ready", "again"):
            return None
        child.signal_at = now + (0.5 if line == "ready" else 0.1)
        return child.signal_at - now + PATIENCE * child.start_length

    children = run_children(bodies, on_line)
    failures = [f"{name}: {child.report()}" for (name, _, _), child in zip(ENDLESS, children)
                if child.proc.returncode != -signal.SIGINT or "KeyboardInterrupt" not in child.err.decode().splitlines()
                or child.out.decode().replace("again\n", "") != "ready\n"]
    assert not failures, "\n".join(failures)


def test_a_handlers_own_exception_ends_every_endless_call_and_changes_nothing():
    # An ordinary Exception raised by a SIGALRM handler comes out of the call itself: no
    # fallback of the converter drops it or replaces it, and the collider the call was given is
    # as it was. The timer is set again for a handler run anywhere but at the call's checks.
    bodies = [f"""
        class Alarm(Exception):
            pass

        def on_alarm(signum, frame):
            if calls.inside(frame):
                raise Alarm()
            signal.setitimer(signal.ITIMER_REAL, 0.05)

        before = collider.__getnewargs_ex__()
        signal.signal(signal.SIGALRM, on_alarm)
        function, argument = {function}, {argument}
        print("ready", flush=True)
        signal.setitimer(signal.ITIMER_REAL, 0.3)
        try:
            calls.run(function, argument)
            print("returned")
        except Alarm:
            print("Alarm", collider.__getnewargs_ex__() == before)
    """ for _, function, argument in ENDLESS]

    def on_line(child, line, now):
        return 0.3 + PATIENCE * child.start_length if line == "ready" else None

    children = run_children(bodies, on_line)
    failures = [f"{name}: {child.report()}" for (name, _, _), child in zip(ENDLESS, children)
                if child.proc.returncode != 0 or child.out.decode() != "ready\nAlarm True\n"]
    assert not failures, "\n".join(failures)


# The decode of a cloud's state of about 256 MB (the README's 200 000 points, most of a second of
# work), all timed in the process's CPU time, which other work on the machine does not stretch.
# First the whole decode under a timer every millisecond of that time whose handler only notes
# it: the child prints the longest stretch with no handler run, up to the end of the statement
# (the freeing of the cloud it drops included), as a part of the decode's length, then that
# length and its wall time. Then the timer's signal, with Ctrl-C's handler, once at moments from
# its first milliseconds (its first arrays growing) to its middle, and around its end (its last
# reads, the freeing of what it parsed, the freeing of its result), all as parts of its length:
# per moment, whether the decode had returned, and how long after the moment its handler ran and
# the KeyboardInterrupt came out, as parts of its length. The timer is set inside the `try`, and
# a call that returned spins in Python code, where the handler runs at once.
#
# The length is the shortest decode seen so far. The CPU time of one decode is not that of the
# next on a loaded machine: beside busy loops on every core a decode can take half the time of
# the one measured first (a core's caches and memory bandwidth shared, or not, from one run to
# the next), so a moment at half of the first length can come after a later decode's end, which
# says nothing of the decode's checks. An early moment whose decode returned before the moment
# came (or so soon after it that the handler's delay, up to a twentieth of the length, covers
# it) is tried again, that decode's own length the new shortest; one that returned later than
# that is the decode running past its signal, and is printed as returned.
STATE_DECODE = """
    import time

    cloud = k.Pointcloud.from_numpy(np.random.default_rng(0).uniform(0, 1, (200_000, 3)), 0.001, (0, 0.02))
    state = cloud.__getnewargs_ex__()[1]["__pickle_state__"]
    del cloud

    runs = []
    signal.signal(signal.SIGPROF, lambda signum, frame: runs.append(time.process_time()))
    wall, start = time.monotonic(), time.process_time()
    signal.setitimer(signal.ITIMER_PROF, 0.001, 0.001)
    k.Pointcloud(__pickle_state__=state)
    end = time.process_time()
    signal.setitimer(signal.ITIMER_PROF, 0)
    wall = time.monotonic() - wall
    times = [start] + [t for t in runs if t < end] + [end]
    length = end - start
    print("gap", max(b - a for a, b in zip(times, times[1:])) / length, length, wall, flush=True)

    seen = []

    def on_int(signum, frame):
        seen.append(time.process_time())
        signal.default_int_handler(signum, frame)

    # The decode with the signal due `moment` lengths in: how long it took when it returned (else
    # None), when it returned, when the signal was due and when the exception came out.
    def interrupted(moment):
        seen.clear()
        returned = None
        try:
            start = time.process_time()
            due = start + moment * length
            signal.setitimer(signal.ITIMER_PROF, moment * length)
            k.Pointcloud(__pickle_state__=state)
            returned = time.process_time() - start
            while True:
                pass
        except KeyboardInterrupt:
            out = time.process_time()
        return returned, start + (returned or 0), due, out

    signal.signal(signal.SIGPROF, on_int)
    moments = [(f"{f}", f, 4) for f in (0.0025, 0.025, 0.125, 0.5)]
    moments += [(f"end{f - 1:+.2f}", f, 1) for f in (0.97, 0.99, 1.0, 1.01, 1.03)]
    for name, moment, tries in moments:
        for attempt in range(1, tries + 1):
            returned, ended, due, out = interrupted(moment)
            if returned is None or ended >= due + length / 20:
                break
            length = min(length, returned)
        print(name, "stopped" if returned is None else "returned", (seen[0] - due) / length, (out - due) / length,
              f"attempts={attempt}", flush=True)
"""


@pytest.mark.skipif(UNDER_TSAN, reason="its bounds are those of an uninstrumented build")
def test_ctrl_c_ends_a_state_decode_at_any_moment():
    # A handler runs within a twentieth of the decode's length (40 ms of the README's 0.8 s) at
    # every moment of the decode and of the freeing of its result; a signal in its first moments
    # ends it, the handler run within 5/16 of its length and the exception out within 5/4 (a
    # quarter of a second and a second of its 0.8 s). Each of the child's lines may take
    # PATIENCE times the decode's wall time to come.
    def on_line(child, line, now):
        if line.startswith("gap "):
            child.pace_of_call = float(line.split()[3])
        return PATIENCE * child.pace_of_call if child.pace_of_call else None

    [child] = run_children([STATE_DECODE], on_line)
    assert child.proc.returncode == 0, child.report()
    out = child.out.decode()
    [gap, *lines] = [line.split() for line in out.splitlines()]
    assert gap[0] == "gap" and float(gap[1]) < 1 / 20, out
    assert [line[0] for line in lines] == ["0.0025", "0.025", "0.125", "0.5", "end-0.03", "end-0.01", "end+0.00",
                                           "end+0.01", "end+0.03"], out
    early, ends = lines[:4], lines[4:]
    late = [line for line in early if line[1] == "returned" or float(line[2]) > 5 / 16 or float(line[3]) > 5 / 4]
    late += [line for line in ends if float(line[2]) > 1 / 20]
    assert not late, out


class Spheres:
    """A collider-like object whose spheres() is a range of indices, none of them a sphere."""

    def __init__(self, n):
        self.n = n

    def spheres(self):
        return range(self.n)


def bounded_calls():
    """(name, function, its arguments...) of calls whose work takes tens of milliseconds, their
    arguments made first."""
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
        ("array rows and tree build", k.Pointcloud.from_numpy, points, 0.001, (0.0, 0.02)),
        ("point list", k.Pointcloud, point_list, (0.0, 0.02)),
        ("scaled cloud", cloud.scaled, 2.0),
        ("scaled collider", k.Collider.from_any([cloud]).scaled, 2.0),
        ("cloud state", pickle.loads, pickle.dumps(small)),
        ("collider state", pickle.loads, pickle.dumps(k.Collider.from_any([small]))),
        ("index walk", k.Collider.from_any, Spheres(100_000)),
        ("sphere list", k.SphereCollection.from_slice, [k.Sphere((0, 0, 0), 1.0)] * 1_000_000),
        ("curve points", k.Polyline, point_list * 4),
        ("state sequence", functools.partial(k.Vec3, __pickle_state__=value_state)),
        ("polytope sweep", polytope.stretch, (0.3, 0.2, 0.1)),
        ("polytope swept", polytope.swept, (0.3, 0.2, 0.1)),
        ("collider sweep", k.Collider.from_any([polytope]).try_stretch_d, (0.3, 0.2, 0.1)),
    ]


def test_handlers_run_while_bounded_work_runs():
    # A timer firing every millisecond, and the handler's runs at the call's checks counted: a
    # call that never ran the handlers would see one at most, as it returned; each of these runs
    # them throughout.
    calls = Calls()
    runs = 0

    def count(signum, frame):
        nonlocal runs
        runs += calls.inside(frame)

    previous = signal.signal(signal.SIGALRM, count)
    seen = {}
    try:
        for name, function, *args in bounded_calls():
            runs = 0
            signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
            with contextlib.suppress(ValueError):  # the value state's trailing bytes
                calls.run(function, *args)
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
    # nothing in the cloud. The timer is set again for a run anywhere but at the call's checks
    # (before the call started). In a child, as a read of the freed buffer ends the process.
    out = run_python(f"""
        import signal, sys
        sys.path.insert(0, {HERE!r})
        import numpy as np
        import kelvanor as k
        from landing import Calls

        a = np.random.default_rng(2).uniform(0, 1, (1_000_000, 3))
        rows = a.copy()
        runs = []
        calls = Calls()

        def shrink(signum, frame):
            if not calls.inside(frame):
                signal.setitimer(signal.ITIMER_REAL, 0.001)
                return
            runs.append(a.shape)
            a.resize((4, 3), refcheck=False)

        signal.signal(signal.SIGALRM, shrink)
        signal.setitimer(signal.ITIMER_REAL, 0.001)
        cloud = calls.run(k.Pointcloud.from_numpy, a, 0.001, (0.0, 0.002))
        signal.setitimer(signal.ITIMER_REAL, 0)
        print(runs, a.shape, cloud.abs_diff_eq(k.Pointcloud.from_numpy(rows, 0.001, (0.0, 0.002)), 0.0))
    """)
    assert out.split("\n")[0] == "[(1000000, 3)] (4, 3) True"


def test_a_handlers_exception_is_kept_through_calls_made_while_the_call_ends():
    # The list a duck's capsules() hands over is dropped when the alarm ends its walk, and its
    # __del__ calls the module, which fails and is caught: that call keeps to its own memory of
    # a handler's exception, so the alarm still comes out of from_any as raised, not as the
    # converter's TypeError. A handler's exception gains no "while processing" note, however
    # many calls it ends. The alarm is set again for a run anywhere but at the call's checks.
    class Alarm(Exception):
        pass

    alarm = Alarm()
    calls = Calls()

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
        if not calls.inside(frame):
            signal.setitimer(signal.ITIMER_REAL, 0.001)
            return
        raise alarm

    points = [(0.0, 0.0, 0.0)] * 3_000_000
    first, second = Duck(), Duck()  # made before the alarm is set, so that it fires in the walk
    made = [(k.Collider.from_any, first), (k.Pointcloud.from_list, points), (k.Pointcloud, points),
            (k.Collider.from_any, second)]
    previous = signal.signal(signal.SIGALRM, raise_alarm)
    outcomes = []
    try:
        for function, argument in made:
            signal.setitimer(signal.ITIMER_REAL, 0.01)
            try:
                calls.run(function, argument)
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
    # depth the outer call's alarm comes out as raised, not as the converter's TypeError. An
    # alarm is set again for a run anywhere but at the checks of the innermost call (in
    # capsules(), say, where the converter would take it for the accessor's own failure).
    class Alarm(Exception):
        pass

    cap = k.Capsule((0, 0, 0), (1, 0, 0), 0.1)
    calls = Calls()

    class Doomed(list):
        def __del__(self):
            if self.depth:
                try:
                    calls.run(k.Collider.from_any, Duck(self.depth - 1))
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
        if not calls.inside(frame):
            signal.setitimer(signal.ITIMER_REAL, 0.001)
            return
        raise Alarm()

    previous = signal.signal(signal.SIGALRM, raise_alarm)
    outcomes = []
    try:
        for depth in (1, 4, 7):
            try:
                calls.run(k.Collider.from_any, Duck(depth))
                outcomes.append((depth, "returned"))
            except Exception as e:
                outcomes.append((depth, type(e).__name__))
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert outcomes == [(1, "Alarm"), (4, "Alarm"), (7, "Alarm")]


# Native work of a second or more on a worker thread (with the GIL, some ten of its turns for
# the other threads), each with what it needs made first.
CLOUD = "k.Pointcloud.from_numpy(np.random.default_rng(3).uniform(0, 1, ({n}, 3)), 0.001, (0.0, {r}))"
WORKER_CALLS = [
    ("polytope sweep", "p = polytope_of(1400)", "p.stretch((0.3, 0.2, 0.1))"),
    ("collider sweep", "c = k.Collider.from_any([polytope_of(1400)])", "c.try_stretch_d((0.3, 0.2, 0.1))"),
    ("tree build", "rows = np.random.default_rng(3).uniform(0, 1, (2_000_000, 3))",
     "k.Pointcloud.from_numpy(rows, 0.001, (0.0, 0.004))"),
    ("cloud scaled", "c = " + CLOUD.format(n=2_000_000, r=0.004), "c.scaled(2.0)"),
    ("collider scaled", "c = k.Collider.from_any([" + CLOUD.format(n=2_000_000, r=0.004) + "])", "c.scaled(2.0)"),
    ("state decode", "state = " + CLOUD.format(n=300_000, r=0.02) + ".__getnewargs_ex__()[1]", "k.Pointcloud(**state)"),
]

# Walks over a caller's items that run no bytecode, and so pass none of the interpreter's own
# safe points: a duck's spheres() as a range of ints read index by index, and a list of points.
WALK_CALLS = [
    ("index walk", "class Duck:\n    def spheres(self):\n        return range(1_000_000)",
     "k.Collider.from_any(Duck())"),
    ("list of points", "points = [(0.0, 0.0, 0.0)] * 10_000_000", "k.Polyline(points)"),
]


def collections_beside(calls):
    """For each (name, setup, call): the report of a child whose main thread collects garbage
    again and again while the call runs on a worker (after each collection a pause a quarter as
    long as its own work, so that the call goes on between them and lasts many of them however
    slow they are), unless at least three of the collections ended within the first half of the
    call, or with the GIL, within the call. Were the call to hold off collections to its end,
    one would end there at most: the one that the worker met at its last safe point before the
    call (the next one ends as the call does, and with the GIL, only once the worker has noted the
    call's end)."""
    bodies = [f"""
        import gc, sys, threading, time

        def polytope_of(n):
            return k.ConvexPolytope([(tuple(v), 1.0) for v in normals[:n].tolist()], normals[:n].tolist())

        {textwrap.indent(setup, " " * 8).strip()}
        ran = []

        def work():
            ran.append(time.monotonic())
            {call}
            ran.append(time.monotonic())

        worker = threading.Thread(target=work)
        worker.start()
        ended = []
        while worker.is_alive():
            spent = time.thread_time()
            gc.collect()
            ended.append(time.monotonic())
            time.sleep((time.thread_time() - spent) / 4)
        worker.join()
        begin, end = ran
        until = end if getattr(sys, "_is_gil_enabled", lambda: True)() else (begin + end) / 2
        early = sum(begin < t < until for t in ended)
        print("collected", early, "of", len(ended), "within", round(until - begin, 3), "s of the call's",
              round(end - begin, 3))
    """ for _, setup, call in calls]
    return [f"{name}: {child.report()}" for (name, _, _), child in zip(calls, run_children(bodies))
            if child.proc.returncode != 0 or not child.out.startswith(b"collected ") or int(child.out.split()[1]) < 3]


def test_native_work_on_a_worker_lets_other_threads_collect_garbage():
    # A collection stops every thread at a safe point, and without the GIL the work runs
    # detached between its polls: collections on the main thread end throughout the worker's
    # call instead of waiting for its end (as one did when the work stayed attached throughout).
    # With the GIL the work keeps the lock but lets the other threads run every so often, and a
    # collection goes in each turn.
    failures = collections_beside(WORKER_CALLS)
    assert not failures, "\n".join(failures)


@pytest.mark.skipif(not GIL_DISABLED or sys.version_info[:2] != (3, 13),
                    reason="walks give way to a pause on the free-threaded 3.13")
def test_walks_on_a_worker_let_other_threads_collect_garbage():
    # A walk gives way to a collection's pause between its items, so the collections need not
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
