import dataclasses
import sys
import weakref

import pytest

import _kelvanor
import kelvanor
from conftest import ALL_CLASSES, needs_no_gil

published = list(_kelvanor.__all__)


def test_all_lists_the_classes_in_publication_order():
    assert published == [name for name in ALL_CLASSES if name in published]
    assert [a for a in dir(_kelvanor) if not a.startswith("__")] == sorted(published)
    assert _kelvanor.__doc__ == ""
    assert kelvanor.__all__ == published
    assert all(getattr(kelvanor, n) is getattr(_kelvanor, n) for n in published)


@pytest.mark.parametrize("name", published)
def test_class_identity(name):
    cls = getattr(_kelvanor, name)
    assert isinstance(cls, type)
    assert (cls.__module__, cls.__name__, cls.__qualname__) == ("kelvanor", name, name)
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})


@needs_no_gil
def test_import_keeps_the_gil_disabled(run_python):
    out = run_python("""
        import sys, _kelvanor
        print(sys._is_gil_enabled())
    """)
    assert out.strip() == "False"


def test_shape_is_a_memberless_dataclass_lookalike():
    Shape = _kelvanor.Shape
    assert Shape.__doc__ is None
    assert Shape.__dataclass_fields__ == {}
    assert dataclasses.is_dataclass(Shape)
    with pytest.raises(TypeError, match="cannot create 'kelvanor.Shape' instances"):
        Shape()


def test_class_attributes_stay_settable(run_python):
    out = run_python("""
        import _kelvanor
        _kelvanor.Shape.__dataclass_fields__ = {"a": 1}
        _kelvanor.Shape.extra = 5
        print(_kelvanor.Shape.__dataclass_fields__, _kelvanor.Shape.extra)
    """)
    assert out.split() == ["{'a':", "1}", "5"]


def test_instances_made_behind_the_constructor_are_safe(run_python):
    # Python code can replace __new__ and reach object.__new__, which gives an instance whose
    # memory is all zero.
    out = run_python("""
        import gc, weakref, _kelvanor
        Shape = _kelvanor.Shape
        Shape.__new__ = staticmethod(lambda cls: object.__new__(cls))
        s = Shape()
        print(vars(s), type(s).__name__)
        for name in ("anything", "__dict__"):
            try:
                setattr(s, name, {})
            except AttributeError:
                print("cannot set", name)
        try:
            weakref.ref(s)
        except TypeError:
            print("no weakrefs")
        del s
        gc.collect()
    """)
    assert out.splitlines() == ["{} Shape", "cannot set anything", "cannot set __dict__", "no weakrefs"]


def test_every_class_survives_instances_with_zeroed_records(run_python):
    out = run_python("""
        import gc, _kelvanor
        survivors = []
        for name in _kelvanor.__all__:
            cls = getattr(_kelvanor, name)
            if name in ("EulerRot",):
                continue
            cls.__new__ = staticmethod(lambda c, *a, **k: object.__new__(c))
            obj = cls()
            repr(obj); vars(obj)
            if hasattr(obj, "__getnewargs_ex__"):
                obj.__getnewargs_ex__()
            del obj
            gc.collect()
            survivors.append(name)
        print(len(survivors) == len(_kelvanor.__all__) - 1)
    """)
    assert out.strip() == "True"


def test_concurrent_first_use_sees_one_type_object(run_python):
    out = run_python("""
        import threading
        barrier = threading.Barrier(16)
        seen = []
        def work():
            barrier.wait()
            import _kelvanor
            for name in _kelvanor.__all__:
                cls = getattr(_kelvanor, name)
                getattr(cls, "__dataclass_fields__", None)
                seen.append((name, id(cls)))
            for _ in range(2000):
                v = _kelvanor.Vec3(1, 2, 3) + _kelvanor.Vec3.ONE
                q = _kelvanor.Quat.IDENTITY * _kelvanor.Quat(0, 0, 0, 1)
                assert v == (2, 3, 4) and q == _kelvanor.Quat.IDENTITY
                assert _kelvanor.EulerRot.XYZ is _kelvanor.EulerRot.XYZ
        threads = [threading.Thread(target=work) for _ in range(16)]
        for t in threads: t.start()
        for t in threads: t.join()
        ids = {}
        for name, i in seen:
            ids.setdefault(name, set()).add(i)
        print(len(seen) > 0 and all(len(v) == 1 for v in ids.values()))
    """)
    assert out.strip() == "True"


def test_reimport_reuses_the_types_and_subinterpreters_are_refused(run_python):
    pytest.importorskip("_interpreters")
    out = run_python("""
        import sys, _interpreters, _kelvanor as first
        del sys.modules["_kelvanor"]
        import _kelvanor as second
        print(first is not second, all(getattr(first, n) is getattr(second, n) for n in first.__all__))
        print(_interpreters.run_string(_interpreters.create(), "import _kelvanor").msg)
    """)
    assert out.splitlines() == ["True True", "module _kelvanor does not support loading in subinterpreters"]


def test_classes_and_constants_take_no_reference_count_writes(run_python):
    # On the free-threaded 3.13 interpreter the type objects and class constants are immortal;
    # everything that counts or collects references keeps working around them.
    out = run_python("""
        import gc, pickle, sys, threading, _kelvanor as k
        free_threaded_313 = sys.version_info[:2] == (3, 13) and not sys._is_gil_enabled()
        before = [sys.getrefcount(o) for o in (k.Vec3, k.Vec3.ZERO, k.EulerRot.XYZ, k.Mat4)]
        def work():
            for _ in range(5000):
                v = k.Vec3(1, 2, 3) + k.Vec3.ZERO
                m = k.Mat4.IDENTITY * k.Mat4.IDENTITY
                assert k.Quat() * v == v and m == k.Mat4.IDENTITY
        threads = [threading.Thread(target=work) for _ in range(8)]
        for t in threads: t.start()
        for t in threads: t.join()
        gc.collect()
        after = [sys.getrefcount(o) for o in (k.Vec3, k.Vec3.ZERO, k.EulerRot.XYZ, k.Mat4)]
        print(before == after)
        print(not free_threaded_313 or min(after) >= 2**32 - 1)
        print(pickle.loads(pickle.dumps(k.Vec3.ZERO, protocol=2)) == k.Vec3.ZERO)
        k.Vec3.ZERO = k.Vec3(9, 9, 9)  # a constant can still be replaced
        print(k.Vec3.ZERO.x)
    """)
    assert out.split() == ["True", "True", "True", "9.0"]
