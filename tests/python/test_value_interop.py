"""NumPy's array protocol, hostile array and sequence arguments, and the operators' fast paths."""
import fractions
import resource
import time
import types

import numpy as np
import pytest

from kelvanor import Affine3, EulerRot, Mat3, Mat4, Quat, Vec2, Vec3, Vec4

VALUES = [
    (Vec2(1, 2), (2,)),
    (Vec3(1, 2, 3), (3,)),
    (Vec4(1, 2, 3, 4), (4,)),
    (Quat(1, 2, 3, 4), (4,)),
    (Mat3.from_cols_array(range(9)), (3, 3)),
    (Mat4.from_cols_array(range(16)), (4, 4)),
    (Affine3.from_cols_array(range(12)), (3, 4)),
]


@pytest.mark.parametrize("value, shape", VALUES, ids=lambda v: type(v).__name__)
def test_numpy_array_protocol(value, shape):
    # numpy.array passes copy= (and dtype= when given) to __array__ on NumPy 2.
    a = np.array(value)
    assert a.shape == shape and a.dtype == np.float64
    np.testing.assert_array_equal(a, value.to_numpy())
    f32 = np.array(value, dtype=np.float32)
    assert f32.dtype == np.float32
    np.testing.assert_array_equal(f32, value.to_numpy().astype(np.float32))
    assert value.__array__(np.int64).dtype == np.int64
    assert np.array(value, copy=True) is not np.array(value, copy=True)
    with pytest.raises(ValueError, match="Unable to avoid copy"):
        value.__array__(copy=False)
    with pytest.raises(ValueError):
        np.array(value, copy=False)


class StrFails(Exception):
    def __str__(self):
        raise RuntimeError("no text")


class FloatFails:
    def __float__(self):
        raise StrFails()


@pytest.mark.parametrize("cls, n", [(Vec3, 3), (Quat, 4), (Mat3, 9), (Affine3, 12)])
def test_from_dict_names_an_exception_without_text(cls, n):
    items = [FloatFails()] + [0] * (n - 1)
    with pytest.raises(ValueError) as info:
        cls.from_dict(items)
    assert str(info.value) == "StrFails: <exception str() failed>"
    assert cls.try_from_dict(items) is None


def huge_view(dtype):
    return np.lib.stride_tricks.as_strided(np.zeros(1, dtype=dtype), shape=(10**9,), strides=(0,))


def cpu_seconds(call):
    """The CPU time this thread spends in call(), which other work on the machine does not
    stretch."""
    start = time.thread_time()
    call()
    return time.thread_time() - start


def shape_refused(call):
    with pytest.raises(ValueError, match=r"from_numpy expected shape"):
        call()


# Each refusal takes less time than NumPy takes to sum a hundredth of the view's 10^9 elements.
@pytest.mark.parametrize("cls", [Vec2, Vec3, Vec4, Quat])
@pytest.mark.parametrize("dtype", [np.float64, np.int64, np.float32])
def test_from_numpy_checks_the_shape_before_reading(cls, dtype):
    view = huge_view(dtype)
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    refusing = cpu_seconds(lambda: shape_refused(lambda: cls.from_numpy(view)))
    assert refusing < cpu_seconds(lambda: view[:10**7].sum())
    assert resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before < 100_000  # KiB


@pytest.mark.parametrize("cls, array", [
    (Mat3, np.lib.stride_tricks.as_strided(np.zeros(1, dtype=np.int32), shape=(10**5, 10**4), strides=(0, 0))),
    (Affine3, np.lib.stride_tricks.as_strided(np.zeros(1), shape=(10**5, 10**4), strides=(0, 0))),
])
def test_matrix_from_numpy_checks_the_shape_before_converting(cls, array):
    refusing = cpu_seconds(lambda: shape_refused(lambda: cls.from_numpy(array)))
    assert refusing < cpu_seconds(lambda: array[:1000].sum())


class Endless:
    """A sequence by its __getitem__ alone that never ends."""

    def __getitem__(self, i):
        return float(i)


class RaisesAt:
    def __init__(self, index, exc):
        self.index, self.exc = index, exc

    def __getitem__(self, i):
        if i == self.index:
            raise self.exc
        if i > 3:
            raise IndexError(i)
        return 1.0


def test_from_numpy_reads_a_sequence_one_item_past_its_length():
    with pytest.raises(ValueError, match=r"Vec3.from_numpy expected shape \(3,\)") as info:
        Vec3.from_numpy(Endless())
    assert info.value.__notes__ == ["while processing 'array'"]
    assert Vec3.from_numpy([1, 2, 3]) == Vec3(1, 2, 3)
    assert Quat.from_numpy((1, 2, 3, 4)) == Quat(1, 2, 3, 4)
    assert Vec3.from_numpy(["1", 2, 3]) == Vec3(1, 2, 3)  # an item that is no number: NumPy reads it


@pytest.mark.parametrize("exc", [TimeoutError("late"), KeyError("odd")])
def test_from_numpy_keeps_exceptions_of_the_callers_code(exc):
    with pytest.raises(type(exc)):
        Vec4.from_numpy(RaisesAt(2, exc))


def test_fast_paths_follow_changed_classes(run_python):
    # A class that gains attributes reads differently; the operators must see that.
    out = run_python("""
        import kelvanor as k
        q, v, m, v4 = k.Quat(0, 0, 0, 1), k.Vec3(1, 2, 3), k.Mat4.IDENTITY, k.Vec4(1, 2, 3, 4)
        print(type(q * v).__name__)
        k.Vec3.w = property(lambda self: 2.0)          # now it also reads as a quaternion
        print(type(q * v).__name__, q * v)
        print(type(m * v4).__name__)
        k.Vec4.to_cols_array = lambda self: list(range(16))   # now it also reads as a matrix
        print(type(m * v4).__name__)
        print(type(k.Vec3(1, 2, 3) + k.Vec3(1, 1, 1)).__name__)
    """)
    assert out.split("\n")[:5] == ["Vec3", "Quat [1, 2, 3, 2]", "Vec4", "Mat4", "Vec3"]


@pytest.mark.parametrize("expr, expected", [
    ("Vec3(1, 2, 3) * 2", Vec3(2, 4, 6)),
    ("2 * Vec3(1, 2, 3)", Vec3(2, 4, 6)),
    ("Vec3(1, 2, 3) * True", Vec3(1, 2, 3)),
    ("Vec3(1, 2, 3) + Quat(1, 1, 1, 9)", Vec3(2, 3, 4)),
    ("Quat(0, 0, 0, 2) * Vec3(1, 2, 3)", Vec3(4, 8, 12)),
    ("Quat(0, 0, 0, 1) * (1, 2, 3, 4)", Quat(1, 2, 3, 4)),
    ("Quat(0, 0, 0, 1) * [1, 2, 3]", Vec3(1, 2, 3)),
    ("Mat3.IDENTITY * (1, 2, 3)", Vec3(1, 2, 3)),
    ("Mat4.IDENTITY * 2.0 == Mat4.from_diagonal((2, 2, 2, 2))", True),
])
def test_operands_read_alike_on_every_path(expr, expected):
    ns = dict(Vec3=Vec3, Quat=Quat, Mat3=Mat3, Mat4=Mat4)
    assert eval(expr, ns) == expected


def _structural(value):
    """An object of no class of ours that reads as `value`."""
    if isinstance(value, Quat):
        return (value.x, value.y, value.z, value.w)
    if isinstance(value, (Vec3, Vec4)):
        return tuple(value)
    if isinstance(value, Affine3):
        return types.SimpleNamespace(matrix3=value.matrix3, translation=value.translation)
    if isinstance(value, int):
        return fractions.Fraction(value)
    return types.SimpleNamespace(to_cols_array=lambda: value.to_cols_array())


_Q = Quat.from_euler(EulerRot.XYZ, 0.3, -1.2, 2.5)
_P = Quat.from_euler(EulerRot.ZYX, -0.7, 0.4, 1.9)
_M4 = Mat4.from_rotation_translation(_Q, (1.5, -2.25, 3.0)) * Mat4.from_scale((0.3, 7.0, 1.1))
_M3 = Mat3.from_quat(_P) * Mat3.from_diagonal((2.5, 0.1, -3.0))
_A = Affine3.from_scale_rotation_translation((1, 2, 3), Quat.from_rotation_y(0.4), (4, 5, 6))


@pytest.mark.parametrize("left, right", [
    (_Q, Vec3(0.1, -7.3, 2.9)), (_Q, _P), (_M4, _M4.inverse()), (_M4, Vec4(0.2, 1.7, -3.3, 1.0)),
    (_M3, _M3.transpose()), (_M3, Vec3(-4.1, 0.6, 2.2)), (_Q, 3), (_M4, -7), (_M3, 2**60 + 1),
    (_A, Affine3.from_scale_rotation_translation((0.5, 2, 1), Quat.from_rotation_x(1.1), (-1, 0, 2))),
])
def test_products_are_bit_for_bit_the_same_on_the_fast_and_the_reading_path(left, right):
    # The fast paths compute an exact operand's product straight into the new object; any other
    # operand is read first. Both must give the same bits.
    assert repr(left * right) == repr(left * _structural(right))


def test_huge_int_operands_are_not_implemented():
    with pytest.raises(TypeError):
        Vec3(1, 2, 3) * 10**400
    with pytest.raises(TypeError, match="unsupported operand type for \\*"):
        Quat() * 10**400
