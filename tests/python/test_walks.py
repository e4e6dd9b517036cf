"""The walks over a caller's items (list arguments, the lists and sequences a duck's accessors
and attributes give, pickle states given as lists): a walk that fails part-way leaves the
references of what it walked as they were."""
import re
import textwrap

from conftest import ADDRESS_SPACE_CAP, needs_failing_allocation

# Each walk is given a sequence of some four million items (sixteen million for the state's
# bytes), all the same object, whose copy outgrows an address space capped 4 MiB above what the
# child maps, so the walk fails with the allocator's MemoryError (no text) a few hundred thousand
# items in; a walk that reads into a collider, with the MemoryError of the collider's converter,
# which says what it was making. The sequence and its item keep the references they had before the call. The heap's
# large blocks are mapped and unmapped as they come and go (a fixed threshold, which glibc
# would otherwise raise to the size of a block freed), so no walk finds room that one before it
# left mapped.
WALKS = ADDRESS_SPACE_CAP + textwrap.dedent("""
    import sys
    import kelvanor as k

    class Accessors:
        def __init__(self, **results):
            for name, value in results.items():
                setattr(self, name, (lambda v: lambda: v)(value))

    class Points:
        def __init__(self, points):
            self.points = points

    class ConvexPolytope:  # read by the converter its class name selects
        def __init__(self, planes):
            self.planes, self.vertices = planes, []

    class Indexed:  # read by len() and index only: the iteration stops at its first item
        def __init__(self, items):
            self.items = items
        def __len__(self):
            return len(self.items)
        def __getitem__(self, i):
            return self.items[i]

    N = 1 << 22
    point = tuple([0.5, 1.0, 2.0])  # made at run time: a constant would be immortal
    plane, sphere = (point, 0.0), k.Sphere(point, 1.0)
    capsule = k.Capsule(point, (1.0, 0.0, 0.0), 0.5)
    walks = [
        ("Polyline(list)", lambda: [point] * N, k.Polyline),
        ("Spline(list)", lambda: [point] * N, k.Spline),
        ("Polyline.abs_diff_eq(a duck's points)", lambda: [point] * N,
         lambda s: k.Polyline([point]).abs_diff_eq(Points(s), 0.0)),
        ("Pointcloud(list)", lambda: [point] * N, k.Pointcloud),
        ("Pointcloud.from_list(list)", lambda: [point] * N, k.Pointcloud.from_list),
        ("ConvexPolytope(vertices=list)", lambda: [point] * N, lambda s: k.ConvexPolytope(vertices=s)),
        ("ConvexPolygon(vertices_2d=list)", lambda: [point[:2]] * N, lambda s: k.ConvexPolygon(vertices_2d=s)),
        ("Collider.add(a duck polytope's planes)", lambda: [plane] * N, lambda s: k.Collider().add(ConvexPolytope(s))),
        ("Collider.from_any(list)", lambda: [sphere] * N, k.Collider.from_any),
        ("Collider.include(list)", lambda: [sphere] * N, lambda s: k.Collider().include(s)),
        ("Collider.from_any(a duck's spheres())", lambda: [sphere] * N,
         lambda s: k.Collider.from_any(Accessors(spheres=s))),
        ("Collider.from_any(a duck's capsules())", lambda: [capsule] * N,
         lambda s: k.Collider.from_any(Accessors(capsules=s))),
        ("Collider.from_any(a duck's spheres() by index)", lambda: Indexed([None] + [sphere] * N),
         lambda s: k.Collider.from_any(Accessors(spheres=s))),
        ("SphereCollection.from_slice(list)", lambda: [sphere] * N, k.SphereCollection.from_slice),
        ("Vec3(__pickle_state__=list)", lambda: [128] * (N << 2), lambda s: k.Vec3(__pickle_state__=s)),
    ]
    for name, make, call in walks:
        seq = make()
        item = seq[1]
        before = sys.getrefcount(seq), sys.getrefcount(item)
        cap(4 << 20)
        try:
            call(seq)
            outcome = "returned"
        except MemoryError as e:
            outcome = f"MemoryError {str(e)!r}"
        finally:
            lift()
        after = sys.getrefcount(seq), sys.getrefcount(item)
        print(name, outcome, "kept" if after == before else f"{before} -> {after}", sep=" | ")
        del seq, item
""")


@needs_failing_allocation
def test_a_walk_refused_by_memory_error_keeps_every_reference(run_python):
    lines = run_python(WALKS, env={"MALLOC_MMAP_THRESHOLD_": str(128 << 10)}).strip().split("\n")
    assert len(lines) == 15, lines
    into_a_collider = [line for line in lines if line.startswith("Collider.") and not line.startswith("Collider.add")]
    assert len(into_a_collider) == 5, lines
    assert [line for line in lines if line not in into_a_collider and not line.endswith(" | MemoryError '' | kept")] == []
    refused = (r'\S.* \| MemoryError "cannot make a collider of it: an allocation (of \d+\.\d MB for \d+ spheres|toward '
               r"the collider's members) was refused, with (\d+\.\d MB|\d+ bytes) left under this process's address-space "
               r'limit" \| kept')
    assert [line for line in into_a_collider if not re.fullmatch(refused, line)] == []
