"""Every class but EulerRot looks like a dataclass: __dataclass_fields__ and a read-only __dict__."""
import dataclasses

import pytest

import _kelvanor
from kelvanor import Affine3, EulerRot, Mat3, Mat4, Quat, Shape, Vec2, Vec3, Vec4

FIELDS = {
    "Vec2": ["x", "y"], "Vec3": ["x", "y", "z"], "Vec4": ["x", "y", "z", "w"], "Quat": ["x", "y", "z", "w"],
    "Mat3": ["x_axis", "y_axis", "z_axis"], "Mat4": ["x_axis", "y_axis", "z_axis", "w_axis"],
    "Affine3": ["matrix3", "translation"], "Shape": [],
    "Sphere": ["center", "radius"], "Capsule": ["p1", "p2", "radius"], "Cylinder": ["p1", "p2", "radius"],
    "Cuboid": ["center", "half_extents", "axes"], "ConvexPolytope": ["planes", "vertices"],
    "ConvexPolygon": ["center", "normal", "u_axis", "v_axis", "vertices_2d"],
    "Plane": ["normal", "d"], "Line": ["origin", "dir"],
    "Ray": ["origin", "dir"], "LineSegment": ["p1", "p2"], "Pointcloud": [], "SphereCollection": [], "Collider": [],
    "Interval": ["min", "max"], "Nearest": ["t", "point", "dist_sq"], "QuadraticBezier": ["points"],
    "CubicBezier": ["points"], "Polyline": ["points"], "Spline": ["points"],
}


@pytest.mark.parametrize("name", [n for n in _kelvanor.__all__ if n != "EulerRot"])
def test_field_tables(name):
    cls = getattr(_kelvanor, name)
    table = cls.__dataclass_fields__
    assert type(table) is dict and list(table) == FIELDS[name]
    assert all(isinstance(f, dataclasses.Field) and f.name == key for key, f in table.items())
    assert dataclasses.is_dataclass(cls)
    assert type(cls.__dict__).__name__ == "mappingproxy"  # the class's own namespace, not the property


def test_euler_rot_is_no_dataclass():
    with pytest.raises(AttributeError):
        EulerRot.__dataclass_fields__
    assert not dataclasses.is_dataclass(EulerRot.XYZ)


def test_instance_dicts_read_the_properties():
    v = Vec3(1, 2, 3)
    assert vars(v) == {"x": 1.0, "y": 2.0, "z": 3.0} and list(vars(v)) == ["x", "y", "z"]
    assert vars(v) is not vars(v)
    vars(v)["x"] = 9.0
    assert v.x == 1.0
    m = vars(Mat3.IDENTITY)
    assert list(m) == ["x_axis", "y_axis", "z_axis"] and all(type(c) is Vec3 for c in m.values())
    a = vars(Affine3.IDENTITY)
    assert type(a["matrix3"]) is Mat3 and type(a["translation"]) is Vec3
    assert [f.name for f in dataclasses.fields(Mat4.IDENTITY)] == ["x_axis", "y_axis", "z_axis", "w_axis"]


def test_dataclass_functions():
    assert dataclasses.asdict(Mat3.IDENTITY) == {
        "x_axis": {"x": 1.0, "y": 0.0, "z": 0.0},
        "y_axis": {"x": 0.0, "y": 1.0, "z": 0.0},
        "z_axis": {"x": 0.0, "y": 0.0, "z": 1.0},
    }
    assert dataclasses.astuple(Vec2(1, 2)) == (1.0, 2.0)
    assert dataclasses.replace(Vec3(1, 2, 3), z=5) == Vec3(1, 2, 5)
    assert dataclasses.replace(Quat(), w=2) == Quat(0, 0, 0, 2)
    assert dataclasses.replace(Mat3.IDENTITY, y_axis=(0, 2, 0)) == Mat3.from_diagonal((1, 2, 1))
    with pytest.raises(TypeError, match="^Affine3.__new__\\(\\) got an unexpected keyword argument 'matrix3'$"):
        dataclasses.replace(Affine3.IDENTITY, translation=(1, 2, 3))
    assert dataclasses.is_dataclass(Vec4()) and dataclasses.is_dataclass(Shape)
