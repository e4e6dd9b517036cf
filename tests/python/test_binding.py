"""Argument binding, docs and conversion notes of the call frame, seen on the vector classes."""
import inspect

import pytest

from kelvanor import Quat, Vec2, Vec3, Vec4


@pytest.mark.parametrize("call, message", [
    (lambda: Vec3(1, 2, 3, 4),
     "Vec3.__new__() takes from 0 to 3 positional arguments but 4 were given"),
    (lambda: Vec2(1, 2, 3), "Vec2.__new__() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda: Vec3(q=1), "Vec3.__new__() got an unexpected keyword argument 'q'"),
    (lambda: Vec3(1, x=2), "Vec3.__new__() got multiple values for argument 'x'"),
    (lambda: Vec3().dot(), "Vec3.dot() missing 1 required positional argument: 'rhs'"),
    (lambda: Vec3().dot(1, 2), "Vec3.dot() takes 1 positional arguments but 2 were given"),
    (lambda: Vec3().dot(Vec3(), 2), "Vec3.dot() takes 1 positional arguments but 2 were given"),
    (lambda: Vec3().dot(rhs=1, other=2), "Vec3.dot() got an unexpected keyword argument 'other'"),
    (lambda: Vec3().dot(1, rhs=2), "Vec3.dot() got multiple values for argument 'rhs'"),
    (lambda: Vec3.from_spherical(),
     "Vec3.from_spherical() missing 2 required positional arguments: 'rotation' and 'radius'"),
    (lambda: Vec3().clamp(),
     "Vec3.clamp() missing 2 required positional arguments: 'min' and 'max'"),
    (lambda: Vec3.splat(1, 2), "Vec3.splat() takes 1 positional arguments but 2 were given"),
    (lambda: Quat.look_at_rh(), "Quat.look_at_rh() missing 3 required positional arguments: 'eye', 'center', and 'up'"),
    (lambda: Quat.look_at_rh((0, 0, 0)), "Quat.look_at_rh() missing 2 required positional arguments: 'center' and 'up'"),
    (lambda: Quat.from_xyzw(1, y=2), "Quat.from_xyzw() missing 2 required positional arguments: 'z' and 'w'"),
    (lambda: Quat.from_xyzw(1, y=2, q=3), "Quat.from_xyzw() got an unexpected keyword argument 'q'"),
    (lambda: Quat.from_xyzw(1, 2, 3, 4, 5), "Quat.from_xyzw() takes 4 positional arguments but 5 were given"),
    (lambda: Vec3().angle(1, 2), "Vec3.angle() takes from 0 to 1 positional arguments but 2 were given"),
])
def test_binding_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


def test_keywords_fill_any_parameter():
    assert Vec3(z=1) == Vec3.Z
    assert Vec3(1, 2, 3).with_y(y=5) == Vec3(1, 5, 3)
    assert Vec3.splat(v=0.5) == Vec3(0.5, 0.5, 0.5)
    assert Vec3(1, 2, 3).dot(rhs=(1, 1, 1)) == 6.0


def test_signatures_and_docs():
    assert str(inspect.signature(Vec3)) == "(x=0.0, y=0.0, z=0.0, *, __pickle_state__=None)"
    assert Vec3.__doc__ == "" and Vec4.__text_signature__ == "(x=0.0, y=0.0, z=0.0, w=0.0, *, __pickle_state__=None)"
    assert Vec3.dot.__doc__ is None
    assert Vec3.dot.__text_signature__ == "($self, rhs)"
    assert Vec3.splat.__text_signature__ == "(v)"
    assert str(inspect.signature(Vec3.from_spherical)) == "(rotation, radius)"
    assert Vec3.to_list.__text_signature__ == "($self)"


def test_failed_conversion_keeps_its_error_and_gains_one_note():
    with pytest.raises(AttributeError) as info:
        Vec3().dot("abc")
    assert info.value.__notes__ == ["while processing 'rhs'"]
    with pytest.raises(TypeError) as info:
        Vec3(1, "2")
    assert info.value.__notes__ == ["while processing 'y'"]


def test_failing_add_note_keeps_the_error():
    class Stubborn(Exception):
        def add_note(self, note):
            raise RuntimeError("no notes")

    class Coord:
        def __float__(self):
            raise Stubborn("bad coordinate")

    with pytest.raises(Stubborn, match="bad coordinate"):
        Vec3(Coord())


def test_interrupts_are_not_swallowed_by_fallbacks():
    class Interrupting:
        def __len__(self):
            raise KeyboardInterrupt

        def __getitem__(self, i):
            return 0.0

    with pytest.raises(KeyboardInterrupt):
        Vec3() == Interrupting()
    with pytest.raises(KeyboardInterrupt):
        Vec3() + Interrupting()


def test_numpy_is_loaded_on_first_use_and_its_absence_is_an_error(run_python):
    out = run_python("""
        import sys
        sys.modules["numpy"] = None  # importing NumPy now fails
        import kelvanor
        print("numpy._core._multiarray_umath" in sys.modules)
        v = kelvanor.Vec3(1, 2, 3)
        print(v + v)
        try:
            v.to_numpy()
        except ImportError as e:
            print(e, type(e.__cause__).__name__)
    """)
    assert out.splitlines() == ["False", "[2, 4, 6]", "Failed to access NumPy array API capsule ModuleNotFoundError"]
