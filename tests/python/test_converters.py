"""The value converters, seen through arguments that take a vector or a matrix."""
import dataclasses
import math
import struct

import numpy as np
import pytest

from kelvanor import Vec2, Vec3, Vec4


class XYZ:
    def __init__(self, x, y, z):
        self.x, self.y, self.z = x, y, z


@dataclasses.dataclass
class Point:
    x: float
    y: float
    z: float


def components(v):
    return [struct.pack("<d", c) for c in v]


@pytest.mark.parametrize("obj, expected", [
    (Vec3(1, 2, 3), [1, 2, 3]),
    ((1, 2, 3), [1, 2, 3]),
    ([1, 2, 3], [1, 2, 3]),
    (range(3), [0, 1, 2]),
    (np.array([1.5, 2, 3]), [1.5, 2, 3]),
    (np.array([1, 2, 3], dtype=np.int32), [1, 2, 3]),
    ((True, 2, 3.5), [1, 2, 3.5]),
    (XYZ(1, 2, 3), [1, 2, 3]),
    (Point(1, 2, 3), [1, 2, 3]),
    (Vec4(1, 2, 3, 4), [1, 2, 3]),  # through its attributes: the rest is dropped
    ((math.nan, -0.0, -math.inf), [math.nan, -0.0, -math.inf]),
])
def test_vec3_accepts(obj, expected):
    # Multiplying by one keeps every bit: NaN, infinities and the sign of zero.
    assert components(Vec3.ONE * obj) == components(expected)


@pytest.mark.parametrize("obj, error, text", [
    ([1, 2], AttributeError, "'list' object has no attribute 'x'"),
    ([1, "a", 3], AttributeError, "'list' object has no attribute 'x'"),
    ("abc", AttributeError, "'str' object has no attribute 'x'"),
    ({"x": 1, "y": 2, "z": 3}, AttributeError, "'dict' object has no attribute 'x'"),
    (5, AttributeError, "'int' object has no attribute 'x'"),
    ([10**400, 0, 0], AttributeError, "'list' object has no attribute 'x'"),
    (XYZ(10**400, 0, 0), OverflowError, None),
    (Vec2(1, 2), AttributeError, "'kelvanor.Vec2' object has no attribute 'z'"),
    (XYZ(1, "2", 3), TypeError, None),
])
def test_vec3_refuses(obj, error, text):
    with pytest.raises(error) as info:
        Vec3().dot(obj)
    if text:
        assert str(info.value) == text
    assert info.value.__notes__ == ["while processing 'rhs'"]


def test_sizes_read_what_they_need():
    assert Vec2(1, 1).dot(Vec3(1, 2, 3)) == 3.0
    assert Vec4(1, 1, 1, 1).dot((1, 2, 3, 4)) == 10.0
    with pytest.raises(AttributeError, match="'w'"):
        Vec4().dot(Vec3(1, 2, 3))


class Cols:
    def __init__(self, value):
        self.value = value

    def to_cols_array(self):
        return self.value


@pytest.mark.parametrize("rotation, result", [
    (Cols(range(9)), Vec3(0, 2, 4)),
    (Cols([1, 2, 3, 0, 1, 0, 0, 0, 1]), Vec3(2, 4, 6)),
])
def test_mat3_reads_to_cols_array(rotation, result):
    assert Vec3.from_spherical(rotation, 2.0) == result


@pytest.mark.parametrize("rotation, error, text", [
    ([1, 0, 0, 0, 1, 0, 0, 0, 1], AttributeError, "'list' object has no attribute 'to_cols_array'"),
    (np.eye(3), AttributeError, "'numpy.ndarray' object has no attribute 'to_cols_array'"),
    (Cols(range(8)), ValueError, "expected a sequence of length 9 (got 8)"),
    (Cols(5), TypeError, "'int' object is not an instance of 'Sequence'"),
])
def test_mat3_refuses(rotation, error, text):
    with pytest.raises(error) as info:
        Vec3.from_spherical(rotation, 1.0)
    assert str(info.value) == text
    assert info.value.__notes__ == ["while processing 'rotation'"]


def test_sequence_read_sees_each_access():
    class Growing:
        def __init__(self):
            self.reads = []

        def __len__(self):
            return 3

        def __getitem__(self, i):
            self.reads.append(i)
            return float(i)

    g = Growing()
    assert Vec3.from_array(g) == Vec3(0, 1, 2)
    assert g.reads == [0, 1, 2]
