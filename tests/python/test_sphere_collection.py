"""SphereCollection: construction, indexing, growth, the two set queries and the tolerance
comparison against NumPy float32, its pickle state, and its borrow counter under threads."""
import dataclasses
import pickle
import struct
import threading
import time

import numpy as np
import pytest

from conftest import GIL_DISABLED, needs_failing_allocation
from kelvanor import Sphere, SphereCollection

F = np.float32


def spheres_of(rng, n, spread=6.0):
    c = rng.uniform(-spread, spread, (n, 3)).astype(F)
    r = rng.uniform(0.0, 2.0, n).astype(F)
    return [Sphere([float(v) for v in c[i]], float(r[i])) for i in range(n)], c, r


def columns(coll):
    """The collection's spheres as float32 arrays, read back one by one."""
    rows = [coll.get(i) for i in range(len(coll))]
    c = np.array([[s.center.x, s.center.y, s.center.z] for s in rows], dtype=F).reshape(-1, 3)
    return c, np.array([s.radius for s in rows], dtype=F)


def numpy_overlaps(c, r, center, radius):
    """The overlap test in float32, one operation at a time."""
    cx, cy, cz = (F(v) for v in center)
    dx, dy, dz = cx - c[:, 0], cy - c[:, 1], cz - c[:, 2]
    s = r + F(radius)
    return (dx * dx + dy * dy) + dz * dz <= s * s


def key(s):
    """A sphere's values; spheres have no value equality of their own."""
    return (s.center.x, s.center.y, s.center.z, s.radius)


def keys(seq):
    return [key(s) for s in seq]


def state_of(coll):
    args, kwargs = coll.__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"]
    return kwargs["__pickle_state__"]


class Duck:
    """A sphere read by its attributes; `on_read` runs while the collection reads it."""

    def __init__(self, center, radius, on_read=None):
        self._center, self.radius, self._on_read = center, radius, on_read

    @property
    def center(self):
        if self._on_read:
            self._on_read()
        return self._center


# ---- construction and reading -------------------------------------------------------------------

@pytest.mark.parametrize("make", [SphereCollection, lambda: SphereCollection.from_slice([]),
                                  lambda: SphereCollection.with_capacity(1000),
                                  lambda: SphereCollection(__pickle_state__=None)])
def test_empty_collections(make):
    c = make()
    assert type(c) is SphereCollection
    assert len(c) == 0 and c.len() == 0 and c.is_empty() is True
    assert repr(c) == "SphereCollection(len=0)"
    assert c.count_overlaps(Sphere([0, 0, 0], 1e30)) == 0
    assert c.any_collides_sphere(Sphere([0, 0, 0], float("inf"))) is False
    c.push(Sphere([1, 2, 3], 0.5))
    assert len(c) == 1 and key(c.get(0)) == key(c[0]) == (1.0, 2.0, 3.0, 0.5)


def test_with_capacity_takes_any_u64_and_reserves_nothing_it_needs():
    assert len(SphereCollection.with_capacity(2**64 - 1)) == 0
    for bad, error in [(-1, OverflowError), (2**64, OverflowError), (1.5, TypeError)]:
        with pytest.raises(error) as info:
            SphereCollection.with_capacity(bad)
        assert info.value.__notes__ == ["while processing 'cap'"]


def test_indexing_rules():
    rng = np.random.default_rng(1)
    items, _, _ = spheres_of(rng, 5)
    c = SphereCollection.from_slice(items)
    assert keys(c[i] for i in range(5)) == keys(items) == keys(c.get(i) for i in range(5))
    assert key(c[-1]) == key(items[-1]) and key(c[-5]) == key(items[0])
    for index in (-6, 5, 2**62):
        with pytest.raises(IndexError, match="^SphereCollection index out of range$"):
            c[index]
    with pytest.raises(IndexError, match="^index out of range$"):
        c.get(5)
    for bad, error in [(1.0, TypeError), (slice(0, 2), TypeError), (2**63, OverflowError)]:
        with pytest.raises(error) as info:
            c[bad]
        assert info.value.__notes__ == ["while processing 'index'"]
    with pytest.raises(OverflowError) as info:
        c.get(-1)
    assert info.value.__notes__ == ["while processing 'index'"]


def test_from_slice_reads_spheres_and_refuses_other_items():
    items = [Sphere([1, 2, 3], 4), Duck((5, 6, 7), 8.0)]
    c = SphereCollection.from_slice(items)
    assert keys([c[0], c[1]]) == [(1, 2, 3, 4), (5, 6, 7, 8)]
    assert len(SphereCollection.from_slice(tuple(items))) == 2
    for bad, error in [("ab", TypeError), (5, TypeError), ([Sphere([0, 0, 0], 1), 3], AttributeError)]:
        with pytest.raises(error) as info:
            SphereCollection.from_slice(bad)
        assert info.value.__notes__ == ["while processing 'spheres'"]


def test_pushes_grow_and_read_back_in_order():
    rng = np.random.default_rng(2)
    items, _, _ = spheres_of(rng, 70)
    c = SphereCollection()
    for s in items:
        c.push(s)
    assert keys(c[i] for i in range(70)) == keys(items)
    assert c.abs_diff_eq(SphereCollection.from_slice(items), 0.0)
    c.clear()
    assert len(c) == 0 and c.is_empty()
    c.push(items[5])
    assert len(c) == 1 and key(c[0]) == key(items[5]) and c.count_overlaps(items[5]) == 1


def test_a_failed_push_appends_nothing():
    c = SphereCollection.from_slice([Sphere([0, 0, 0], 1)])
    with pytest.raises(AttributeError) as info:
        c.push(object())
    assert info.value.__notes__ == ["while processing 'sphere'"]
    assert len(c) == 1


def test_dataclass_look_alike_has_no_fields():
    c = SphereCollection.from_slice([Sphere([0, 0, 0], 1)])
    assert c.__dict__ == {} and dataclasses.fields(c) == ()


# ---- the two queries against NumPy ----------------------------------------------------------------

def test_touching_spheres_overlap():
    c = SphereCollection.from_slice([Sphere([0, 0, 0], 1)])
    assert c.count_overlaps(Sphere([2, 0, 0], 1)) == 1 and c.any_collides_sphere(Sphere([2, 0, 0], 1))
    assert c.count_overlaps(Sphere([2, 0, 0], 0.99)) == 0 and not c.any_collides_sphere(Sphere([2, 0, 0], 0.99))
    assert c.count_overlaps(Duck([2, 0, 0], 1.0)) == 1


@pytest.mark.parametrize("n", [1, 3, 15, 16, 17, 100, 1000, 5003])
def test_queries_match_numpy_float32(n):
    rng = np.random.default_rng(n)
    items, c32, r32 = spheres_of(rng, n)
    for build in (lambda: SphereCollection.from_slice(items), lambda: pickle.loads(pickle.dumps(
            SphereCollection.from_slice(items)))):
        c = build()
        for _ in range(30):
            center = [float(v) for v in rng.uniform(-8, 8, 3).astype(F)]
            radius = float(F(rng.uniform(0, 3)))
            want = numpy_overlaps(c32, r32, center, radius)
            q = Sphere(center, radius)
            assert c.count_overlaps(q) == int(np.count_nonzero(want))
            assert c.any_collides_sphere(q) is bool(want.any())


# ---- tolerance comparison ---------------------------------------------------------------------------

@pytest.mark.parametrize("n", [0, 1, 7, 16, 33, 200])
def test_abs_diff_eq_matches_numpy(n):
    rng = np.random.default_rng(100 + n)
    items, c32, r32 = spheres_of(rng, n)
    a = np.concatenate([c32, r32[:, None]], axis=1)
    for _ in range(20):
        tol = F(rng.uniform(0, 0.01))
        step = (rng.uniform(-1.02, 1.02, a.shape) * tol).astype(F)
        b = (a + step).astype(F)
        other = SphereCollection.from_slice([Sphere([float(v) for v in row[:3]], float(row[3])) for row in b])
        want = bool(np.all(np.abs(a - b) <= tol))
        assert SphereCollection.from_slice(items).abs_diff_eq(other, float(tol)) is want


def test_abs_diff_eq_rules():
    c = SphereCollection.from_slice([Sphere([1, 2, 3], 0.5), Sphere([-1, 0, 4], 2)])
    copy = pickle.loads(pickle.dumps(c))
    assert c.abs_diff_eq(copy, 0.0) and copy.abs_diff_eq(c, 0.0) and c.abs_diff_eq(c, 0.0)
    longer = pickle.loads(pickle.dumps(c))
    longer.push(Sphere([0, 0, 0], 0))
    assert not c.abs_diff_eq(longer, float("inf"))
    assert not c.abs_diff_eq(copy, float("nan")) and not c.abs_diff_eq(copy, -1.0)
    for bad in ([Sphere([1, 2, 3], 0.5)], None):
        with pytest.raises(TypeError, match="is not an instance of 'SphereCollection'") as info:
            c.abs_diff_eq(bad, 1.0)
        assert info.value.__notes__ == ["while processing 'rhs'"]
    with pytest.raises(TypeError) as info:
        c.abs_diff_eq(copy, "x")
    assert info.value.__notes__ == ["while processing 'max_abs_diff'"]


# ---- pickle state -------------------------------------------------------------------------------

def test_state_bytes_and_an_independent_reader():
    assert state_of(SphereCollection()) == bytes.fromhex(
        "80037d28580100000078" "5d580100000079" "5d58010000007a" "5d580100000072" "5d58030000006c656e4a00000000752e")
    one = state_of(SphereCollection.from_slice([Sphere([1, 2, 3], 0.5)]))
    assert len(one) == 91
    assert pickle.loads(one) == {"x": [1.0], "y": [2.0], "z": [3.0], "r": [0.5], "len": 1}
    rng = np.random.default_rng(9)
    items, c32, r32 = spheres_of(rng, 1001)
    got = pickle.loads(state_of(SphereCollection.from_slice(items)))
    assert got["len"] == 1001
    assert np.array_equal(np.array([got["x"], got["y"], got["z"]], dtype=F).T, c32)
    assert np.array_equal(np.array(got["r"], dtype=F), r32)


def test_states_round_trip_and_grow_after_reading():
    rng = np.random.default_rng(4)
    items, _, _ = spheres_of(rng, 40)
    c = SphereCollection.from_slice(items)
    back = pickle.loads(pickle.dumps(c))
    assert keys(back[i] for i in range(40)) == keys(items) and state_of(back) == state_of(c)
    back.push(Sphere([9, 9, 9], 1))
    assert len(back) == 41 and key(back[40]) == (9, 9, 9, 1) and key(back[39]) == key(items[39])
    assert len(SphereCollection(__pickle_state__=bytearray(state_of(c)))) == 40


def helper_state(x, y, z, r, n):
    """A Helper dictionary written by Python's own pickler."""
    return pickle.dumps({"x": x, "y": y, "z": z, "r": r, "len": n}, protocol=3)


@pytest.mark.parametrize("state, text", [
    (helper_state([1.0, 2.0], [1.0], [1.0, 2.0], [1.0, 2.0], 1), "differ in length: x 2, y 1, z 2, r 2"),
    (helper_state([1.0], [1.0], [1.0], [1.0, 2.0], 1), "differ in length: x 1, y 1, z 1, r 2"),
    (helper_state([1.0], [1.0], [1.0], [1.0], 2), "holds 1 rows but a len of 2"),
    (helper_state([], [], [], [], 2**40), "holds 0 rows but a len of 1099511627776"),
    (pickle.dumps({"x": [], "y": [], "z": [], "r": []}, protocol=3), "missing field `len`"),
    (helper_state([], [], [], [], 0) + b"\x00", "trailing"),
])
def test_states_that_describe_no_store_are_refused(state, text):
    with pytest.raises(ValueError, match="^pickle decode failed: ") as info:
        SphereCollection(__pickle_state__=state)
    assert text in str(info.value)


def test_a_shorter_len_keeps_only_its_rows():
    c = SphereCollection(__pickle_state__=helper_state([1.0, 100.0], [3.0, 100.0], [5.0, 100.0], [7.0, 1.0], 1))
    assert len(c) == 1 and key(c[0]) == (1, 3, 5, 7)
    assert c.count_overlaps(Sphere([100, 100, 100], 0)) == 0 and not c.any_collides_sphere(Sphere([100, 100, 100], 0))
    assert pickle.loads(state_of(c)) == {"x": [1.0], "y": [3.0], "z": [5.0], "r": [7.0], "len": 1}


# ---- the borrow counter ----------------------------------------------------------------------------

def test_a_callback_during_push_cannot_read_the_collection():
    c = SphereCollection.from_slice([Sphere([0, 0, 0], 1)])
    seen = []

    def read_back():
        for call in (c.len, lambda: len(c), lambda: c[0], c.__getnewargs_ex__, lambda: repr(c)):
            try:
                call()
            except RuntimeError as e:
                seen.append(str(e))

    c.push(Duck((1, 1, 1), 1.0, on_read=read_back))
    assert seen == ["Already mutably borrowed"] * 5
    assert len(c) == 2


def test_a_callback_during_a_read_cannot_change_the_collection():
    c = SphereCollection.from_slice([Sphere([0, 0, 0], 1)])
    errors = []

    def write():
        for call in (lambda: c.push(Sphere([5, 5, 5], 1)), c.clear):
            try:
                call()
            except RuntimeError as e:
                errors.append(str(e))
        assert c.len() == 1  # a second shared borrow is fine

    assert c.count_overlaps(Duck((0, 0, 0), 1.0, on_read=write)) == 1
    assert errors == ["Already borrowed"] * 2 and len(c) == 1
    # abs_diff_eq shares the receiver and, briefly, rhs: the same object is fine.
    assert c.abs_diff_eq(c, 0.0)


def blocked_in(method, coll, *extra):
    """Starts a thread that calls coll.method(duck, *extra) and blocks inside the duck's attribute
    read; returns (thread, release, result list)."""
    entered, release, result = threading.Event(), threading.Event(), []

    def hold():
        entered.set()
        assert release.wait(30)

    def run():
        result.append(getattr(coll, method)(Duck((0, 0, 0), 1.0, on_read=hold), *extra))

    t = threading.Thread(target=run)
    t.start()
    assert entered.wait(30)
    return t, release, result


def test_a_reader_holding_the_borrow_refuses_writers_and_admits_readers():
    c = SphereCollection.from_slice([Sphere([0, 0, 0], 1), Sphere([10, 0, 0], 1)])
    t, release, result = blocked_in("count_overlaps", c)
    try:
        for call in (lambda: c.push(Sphere([0, 0, 0], 1)), c.clear):
            with pytest.raises(RuntimeError, match="^Already borrowed$"):
                call()
        assert len(c) == 2 and key(c[1]) == (10, 0, 0, 1) and pickle.loads(pickle.dumps(c)).len() == 2
    finally:
        release.set()
        t.join()
    assert result == [1]
    c.push(Sphere([0, 0, 0], 1))  # free again
    assert len(c) == 3


def test_a_writer_holding_the_borrow_refuses_everyone():
    c = SphereCollection.from_slice([Sphere([0, 0, 0], 1)])
    other = SphereCollection.from_slice([Sphere([0, 0, 0], 1)])
    t, release, result = blocked_in("push", c)
    try:
        for call in (c.len, lambda: len(c), lambda: c[0], lambda: c.get(0), lambda: repr(c), lambda: pickle.dumps(c),
                     lambda: c.count_overlaps(Sphere([0, 0, 0], 1)), lambda: c.any_collides_sphere(Sphere([0, 0, 0], 1)),
                     lambda: c.abs_diff_eq(other, 0.0), c.clear, lambda: c.push(Sphere([0, 0, 0], 1))):
            with pytest.raises(RuntimeError) as info:
                call()
            assert str(info.value) in ("Already mutably borrowed", "Already borrowed")
        with pytest.raises(RuntimeError) as info:
            other.abs_diff_eq(c, 0.0)
        assert str(info.value) == "Already mutably borrowed"
        assert info.value.__notes__ == ["while processing 'rhs'"]
    finally:
        release.set()
        t.join()
    assert result == [None] and len(c) == 2


def test_eight_threads_push_read_count_and_pickle_consistently():
    """Pushers append spheres that name their thread and sequence number; readers check every
    snapshot and answer against the final order, which a single-threaded replay rebuilds."""
    c = SphereCollection()
    queries = [Sphere([float(t), float(s), 0.0], 3.0) for t in range(4) for s in (0, 50, 200)]
    deadline = [0.0]
    # Every thread starts its work at once, when the last one is running.
    start = threading.Barrier(8, action=lambda: deadline.__setitem__(0, time.monotonic() + 3.0))
    failures, snapshots, counts = [], [], []
    lock = threading.Lock()
    refusals = [0]

    def retry(call):
        while True:
            try:
                return call()
            except RuntimeError as e:
                if str(e) not in ("Already borrowed", "Already mutably borrowed"):
                    raise
                with lock:
                    refusals[0] += 1

    def pusher(tid):
        start.wait()
        seq = 0
        while time.monotonic() < deadline[0]:
            if seq < 5000:  # bounded, so that the checks below stay quick
                retry(lambda: c.push(Sphere([float(tid), float(seq), 0.0], 0.5)))
                seq += 1
            else:
                retry(lambda: c.any_collides_sphere(queries[tid]))

    def reader(tid):
        rng = np.random.default_rng(tid)
        start.wait()
        while time.monotonic() < deadline[0]:
            try:
                kind = rng.integers(0, 4)
                if kind == 0:
                    state = pickle.loads(retry(lambda: state_of(c)))
                    with lock:
                        snapshots.append(state)
                elif kind == 1:
                    q = queries[rng.integers(0, len(queries))]
                    before = retry(c.len)
                    got = retry(lambda: c.count_overlaps(q))
                    hit = retry(lambda: c.any_collides_sphere(q))
                    after = retry(c.len)
                    with lock:
                        counts.append((q, before, got, hit, after))
                else:
                    n = retry(lambda: len(c))
                    if n:
                        s = retry(lambda: c[n - 1])
                        assert s.radius == 0.5 and s.center.x in (0.0, 1.0, 2.0, 3.0)
            except Exception as e:  # noqa: BLE001 - reported below
                failures.append(repr(e))
                return

    threads = [threading.Thread(target=pusher, args=(t,)) for t in range(4)]
    threads += [threading.Thread(target=reader, args=(t,)) for t in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
    assert len(snapshots) > 20 and len(counts) > 20
    # Borrows only meet when threads run at once: with the GIL no call is ever interleaved.
    assert refusals[0] > 0 or not GIL_DISABLED

    final = pickle.loads(state_of(c))
    n = final["len"]
    order = list(zip(final["x"], final["y"]))
    assert len(order) == n and n > 100
    for tid in range(4):  # each pusher's spheres in its own order, none lost
        seqs = [s for t, s in order if t == tid]
        assert seqs == [float(k) for k in range(len(seqs))]
    # Every snapshot is a prefix of the final order.
    for snap in snapshots[:: max(1, len(snapshots) // 30)]:
        assert list(zip(snap["x"], snap["y"])) == order[:snap["len"]]
    # A single-threaded replay in the final order gives the same store and the same answers.
    replay = SphereCollection()
    for x, y in order:
        replay.push(Sphere([x, y, 0.0], 0.5))
    assert state_of(replay) == state_of(c) and replay.abs_diff_eq(c, 0.0)
    centers = np.array([[x, y, 0.0] for x, y in order], dtype=F).reshape(-1, 3)
    radii = np.full(n, 0.5, dtype=F)
    prefix_counts = {}
    for q, before, got, hit, after in counts:
        key = (q.center.x, q.center.y)
        if key not in prefix_counts:
            prefix_counts[key] = np.concatenate(
                [[0], np.cumsum(numpy_overlaps(centers, radii, [q.center.x, q.center.y, 0.0], 3.0))])
        cum = prefix_counts[key]
        assert cum[before] <= got <= cum[after]
        assert (not hit) or cum[after] > 0
    for q in queries:
        assert c.count_overlaps(q) == replay.count_overlaps(q)
        assert c.any_collides_sphere(q) is replay.any_collides_sphere(q)


@needs_failing_allocation
def test_a_push_that_cannot_grow_raises_memory_error(run_python):
    out = run_python("""
        import resource
        from kelvanor import Sphere, SphereCollection
        c = SphereCollection()
        s = Sphere([1, 2, 3], 4)
        with open("/proc/self/status") as f:
            vm = next(int(l.split()[1]) * 1024 for l in f if l.startswith("VmSize"))
        resource.setrlimit(resource.RLIMIT_AS, (vm + (48 << 20), resource.RLIM_INFINITY))
        try:
            while True:
                c.push(s)
        except MemoryError:
            n = len(c)
            resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
            print(n > 1000, c[n - 1].radius == 4.0, c.count_overlaps(s) == n)
    """)
    assert out.split() == ["True", "True", "True"]
