#!/usr/bin/env python3
"""Writes the type stub of the kelvanor package from the built module.

Every class the module publishes gets its constructor, methods, properties and constants; the
parameters come from the module's own text signatures and the result types from the table
below, which holds the result each class documents for each member. The generator fails when
the module has a member the table does not type, or the table types a member the module lacks,
so the stub cannot silently fall behind the module. Its output depends only on the module and
this file.

    python tools/gen-stub.py            prints the stub
    python tools/gen-stub.py --write    writes python/kelvanor/__init__.pyi

Run it with the interpreter the module is installed for.
"""
import keyword
import pathlib
import sys

import kelvanor

STUB = pathlib.Path(__file__).resolve().parent.parent / "python" / "kelvanor" / "__init__.pyi"

# Result types, per class and member; "{C}" stands for the class itself. A list gives
# overloads: (type of the operand, result) pairs, for operators whose result follows the
# operand's type. OMIT marks a member the stub leaves out: one the module publishes but always
# refuses (an ordering comparison, or a reflected operator that returns NotImplemented for every
# operand), so that a type checker flags the expression; and `__dict__`, which object's own stub
# declares.
OMIT = None
NUMPY_ARRAY = "NDArray[np.float64]"
ANY_ARRAY = "NDArray[Any]"  # __array__ honours the dtype NumPy asks for

ORDERING = {"__lt__": OMIT, "__le__": OMIT, "__gt__": OMIT, "__ge__": OMIT}
EQUALITY = {"__eq__": "bool", "__ne__": "bool", "__hash__": "int", **ORDERING}
COMMON = {"__repr__": "str", "__dict__": OMIT, "__dataclass_fields__": "dict[str, Field[Any]]"}
# Every class that can be made: the constructor and its pickle arguments.
VALUE = {**COMMON, "__new__": "{C}", "__getnewargs_ex__": "tuple[tuple[()], dict[str, bytes]]"}
TRANSFORMS = {name: "{C}" for name in ("scaled", "translated", "rotated_mat", "rotated_quat", "transformed")}
BOUNDS = {"aabb": "Cuboid", "obb": "Cuboid", "broadphase": "Sphere"}
SHAPE = {**VALUE, **TRANSFORMS, "collides": "bool", "abs_diff_eq": "bool"}
JSON_FORMS = {"to_json": "str", "from_json": "{C}", "try_from_json": "{C} | None", "from_dict": "{C}",
              "try_from_dict": "{C} | None"}

VECTOR = {
    **VALUE, **EQUALITY, "__str__": "str", "__len__": "int", "__getitem__": "float",
    **{op: "{C}" for op in ("__add__", "__radd__", "__sub__", "__rsub__", "__mul__", "__rmul__", "__truediv__",
                            "__rtruediv__", "__mod__", "__rmod__", "__neg__", "__pos__")},
    "x": "float", "y": "float", "splat": "{C}", "with_x": "{C}", "with_y": "{C}",
    "to_list": "list[float]", "to_array": "list[float]", "to_numpy": NUMPY_ARRAY, "__array__": ANY_ARRAY,
    "from_array": "{C}", "from_numpy": "{C}",
    **{name: "float" for name in ("dot", "length", "length_squared", "length_recip", "distance", "distance_squared",
                                  "min_element", "max_element", "element_sum", "element_product")},
    "min_position": "int", "max_position": "int", "try_normalize": "{C} | None",
    "normalize_and_length": "tuple[{C}, float]", "sin_cos": "tuple[{C}, {C}]",
    **{name: "bool" for name in ("is_normalized", "is_nan", "is_finite", "abs_diff_eq")},
    **{name: "{C}" for name in (
        "normalize", "normalize_or", "normalize_or_zero", "clamp_length", "clamp_length_max", "clamp_length_min",
        "project_onto", "reject_from", "project_onto_normalized", "reject_from_normalized", "reflect", "refract",
        "lerp", "midpoint", "move_towards", "min", "max", "clamp", "powf", "step", "mul_add", "copysign",
        "div_euclid", "rem_euclid", "abs", "signum", "floor", "ceil", "trunc", "round", "fract", "fract_gl", "exp",
        "exp2", "ln", "log2", "sin", "cos", "sqrt", "recip", "saturate")},
}

# Quat, Mat3 and Mat4: + and - take an operand of the class, / a number; none of them has a
# reflected form.
ROTATION = {**VALUE, **EQUALITY, "__add__": "{C}", "__sub__": "{C}", "__truediv__": "{C}", "__neg__": "{C}",
            "__rmul__": "{C}", "__radd__": OMIT, "__rsub__": OMIT, "__rtruediv__": OMIT,
            "is_nan": "bool", "is_finite": "bool", "abs_diff_eq": "bool", "to_numpy": NUMPY_ARRAY,
            "__array__": ANY_ARRAY}
MATRIX = {**ROTATION, "to_cols_array": "list[float]", "to_cols_array_2d": "list[list[float]]",
          "to_euler": "tuple[float, float, float]", "determinant": "float", "try_inverse": "{C} | None",
          **{name: "{C}" for name in (
              "from_cols", "from_cols_array", "from_cols_array_2d", "from_numpy", "from_diagonal", "from_quat",
              "from_axis_angle", "from_euler", "from_rotation_x", "from_rotation_y", "from_rotation_z", "from_scale",
              "from_translation", "look_to_lh", "look_to_rh", "inverse", "inverse_or_zero", "transpose", "abs",
              "recip", "mul_scalar", "div_scalar", "mul_diagonal_scale")}}

CURVE = {
    **VALUE, **TRANSFORMS, "points": "list[Vec3]", "control_points": "list[Vec3]", "endpoints": "tuple[Vec3, Vec3]",
    **{name: "Vec3" for name in ("point", "point_clamped", "velocity", "acceleration", "tangent", "normal",
                                 "binormal", "point_at_distance")},
    **{name: "float" for name in ("curvature", "length", "arc_length_to", "t_at_distance", "distance",
                                  "distance_sq")},
    "domain": "Interval", "nearest": "Nearest", "aabb": "Cuboid", "abs_diff_eq": "bool",
    **{name: "{C}" for name in ("reversed", "subcurve", "truncate_end", "truncate_start")},
    "split_at": "tuple[{C}, {C}]",
}

RESULTS = {
    "EulerRot": {"__repr__": "str", "__int__": "int", **EQUALITY},
    "Vec2": {**VECTOR, "extend": "Vec3", "perp": "Vec2", "perp_dot": "float", "rotate": "Vec2", "angle_to": "float",
             "rotate_towards": "Vec2"},
    "Vec3": {**VECTOR, **JSON_FORMS, "z": "float", "with_z": "Vec3", "extend": "Vec4", "truncate": "Vec2",
             "to_homogeneous": "Vec4", "from_homogeneous": "Vec3", "cross": "Vec3", "slerp": "Vec3",
             "rotate_x": "Vec3", "rotate_y": "Vec3", "rotate_z": "Vec3", "rotate_axis": "Vec3",
             "angle_between": "float", "rotate_towards": "Vec3", "any_orthogonal_vector": "Vec3",
             "any_orthonormal_vector": "Vec3", "any_orthonormal_pair": "tuple[Vec3, Vec3]", "angle": "Mat3",
             "from_spherical": "Vec3", "to_dict": "tuple[float, float, float]"},
    "Vec4": {**VECTOR, "z": "float", "w": "float", "with_z": "Vec4", "with_w": "Vec4", "truncate": "Vec3"},
    "Quat": {
        **ROTATION, **JSON_FORMS, "__str__": "str",
        # A quaternion composes with a quaternion (or four numbers), rotates a vector (three
        # numbers) and scales by a number.
        "__mul__": [("Quat | Vec4 | tuple[float, float, float, float]", "Quat"),
                    ("Vec3 | tuple[float, float, float]", "Vec3"), ("float", "Quat"), ("Any", "Quat | Vec3")],
        "x": "float", "y": "float", "z": "float", "w": "float",
        **{name: "Quat" for name in (
            "from_xyzw", "from_array", "from_numpy", "from_axis_angle", "from_scaled_axis", "from_rotation_x",
            "from_rotation_y", "from_rotation_z", "from_euler", "from_mat3", "from_mat4", "from_affine3",
            "from_rotation_axes", "from_rotation_arc", "from_rotation_arc_colinear", "from_rotation_arc_2d",
            "look_to_lh", "look_to_rh", "look_at_lh", "look_at_rh", "conjugate", "inverse", "mul_quat", "normalize",
            "lerp", "slerp", "rotate_towards")},
        "dot": "float", "length": "float", "length_squared": "float", "length_recip": "float",
        "angle_between": "float", "mul_vec3": "Vec3", "xyz": "Vec3", "to_scaled_axis": "Vec3",
        "to_array": "list[float]", "to_euler": "tuple[float, float, float]", "to_axis_angle": "tuple[Vec3, float]",
        "is_normalized": "bool", "is_near_identity": "bool", "to_dict": "tuple[float, float, float, float]",
    },
    "Mat3": {
        **MATRIX, **JSON_FORMS,
        # Vec4 and Quat operands are read as their x, y, z.
        "__mul__": [("Mat3", "Mat3"), ("Vec3 | Vec4 | Quat | tuple[float, float, float]", "Vec3"),
                    ("float", "Mat3"), ("Any", "Mat3 | Vec3")],
        "x_axis": "Vec3", "y_axis": "Vec3", "z_axis": "Vec3", "col": "Vec3", "row": "Vec3", "diagonal": "Vec3",
        "mul_vec3": "Vec3", "mul_transpose_vec3": "Vec3", "transform_point2": "Vec2", "transform_vector2": "Vec2",
        **{name: "Mat3" for name in ("from_mat4", "from_mat4_minor", "from_scaled_axis", "from_angle",
                                     "from_scale_angle_translation", "add_mat3", "sub_mat3", "mul_mat3")},
        "to_dict": "tuple[float, ...]",
    },
    "Mat4": {
        **MATRIX,
        # A Quat operand is read as its x, y, z, w.
        "__mul__": [("Mat4", "Mat4"), ("Vec4 | Quat | tuple[float, float, float, float]", "Vec4"),
                    ("float", "Mat4"), ("Any", "Mat4 | Vec4")],
        "x_axis": "Vec4", "y_axis": "Vec4", "z_axis": "Vec4", "w_axis": "Vec4", "col": "Vec4", "row": "Vec4",
        "diagonal": "Vec4", "mul_vec4": "Vec4", "mul_transpose_vec4": "Vec4", "project_point3": "Vec3",
        "transform_point3": "Vec3", "transform_vector3": "Vec3", "to_affine3": "Affine3",
        "to_scale_rotation_translation": "tuple[Vec3, Quat, Vec3]",
        **{name: "Mat4" for name in (
            "from_mat3", "from_affine3", "from_mat3_translation", "from_rotation_translation",
            "from_scale_rotation_translation", "add_mat4", "sub_mat4", "mul_mat4", "frustum_lh", "frustum_rh",
            "frustum_rh_gl", "perspective_lh", "perspective_rh", "perspective_rh_gl", "perspective_infinite_lh",
            "perspective_infinite_rh", "perspective_infinite_reverse_lh", "perspective_infinite_reverse_rh",
            "orthographic_lh", "orthographic_rh", "orthographic_rh_gl", "look_at_lh", "look_at_rh")},
    },
    "Affine3": {
        **VALUE, **EQUALITY, **JSON_FORMS, "__mul__": "Affine3", "__rmul__": OMIT,
        "matrix3": "Mat3", "translation": "Vec3", "is_finite": "bool", "is_nan": "bool", "abs_diff_eq": "bool",
        **{name: "Affine3" for name in (
            "just", "from_cols", "from_cols_array", "from_cols_array_2d", "from_numpy", "from_scale", "from_quat",
            "from_axis_angle", "from_rotation_x", "from_rotation_y", "from_rotation_z", "from_translation",
            "from_mat3", "from_mat3_translation", "from_scale_rotation_translation", "from_rotation_translation",
            "from_mat4", "look_to_lh", "look_to_rh", "look_at_lh", "look_at_rh", "inverse")},
        "transform_point3": "Vec3", "transform_vector3": "Vec3",
        "to_scale_rotation_translation": "tuple[Vec3, Quat, Vec3]", "to_cols_array": "list[float]",
        "to_cols_array_2d": "list[list[float]]", "to_numpy": NUMPY_ARRAY, "__array__": ANY_ARRAY,
        "to_mat4": "Mat4", "to_dict": "tuple[float, ...]",
    },
    "Sphere": {**SHAPE, **BOUNDS, "center": "Vec3", "radius": "float", "stretch": "list[Sphere | Capsule]"},
    "Capsule": {**SHAPE, **BOUNDS, "p1": "Vec3", "p2": "Vec3", "radius": "float", "length": "float",
                "bounding_sphere": "tuple[Vec3, float]", "closest_point_to": "Vec3",
                "from_center_orientation": "Capsule", "stretch": "list[Capsule | ConvexPolytope]"},
    "Cuboid": {**SHAPE, **BOUNDS, "center": "Vec3", "axes": "list[Vec3]", "half_extents": "list[float]",
               "full_extents": "list[float]", "orientation": "Mat3", "axis_aligned": "bool", "from_aabb": "Cuboid",
               "from_center_size_orientation": "Cuboid", "corners": "list[Vec3]", "bounding_sphere_radius": "float",
               "point_dist_sq": "float", "contains_point": "bool", "stretch": "list[Cuboid | ConvexPolytope]"},
    "Cylinder": {**SHAPE, **BOUNDS, "p1": "Vec3", "p2": "Vec3", "radius": "float", "length": "float",
                 "bounding_sphere": "tuple[Vec3, float]", "point_dist_sq": "float", "contains_point": "bool",
                 "center_orientation": "tuple[Vec3, Mat3]", "from_center_orientation": "Cylinder",
                 # A sweep across the axis gives the hull and the four edge capsules.
                 "stretch": "list[Cylinder | Capsule | ConvexPolytope]"},
    "ConvexPolytope": {**SHAPE, **BOUNDS, "planes": "list[tuple[list[float], float]]",
                       "vertices": "list[list[float]]", "with_obb": "ConvexPolytope", "swept": "ConvexPolytope",
                       "stretch": "list[ConvexPolytope]"},
    "ConvexPolygon": {**SHAPE, **BOUNDS, "center": "Vec3", "normal": "Vec3", "u_axis": "Vec3", "v_axis": "Vec3",
                      "vertices_2d": "list[list[float]]", "with_axes": "ConvexPolygon",
                      "stretch": "list[ConvexPolygon | ConvexPolytope]"},
    "Line": {**SHAPE, "origin": "Vec3", "dir": "Vec3", "from_points": "Line", "stretch": "list[Line | ConvexPolygon]"},
    "Ray": {**SHAPE, "origin": "Vec3", "dir": "Vec3", "stretch": "list[Ray | ConvexPolygon]"},
    "LineSegment": {**SHAPE, **BOUNDS, "p1": "Vec3", "p2": "Vec3", "bounding_sphere": "tuple[Vec3, float]",
                    "stretch": "list[LineSegment | ConvexPolygon]"},
    "Plane": {**SHAPE, "normal": "Vec3", "d": "float", "from_point_normal": "Plane", "stretch": "list[Plane]"},
    "Pointcloud": {**SHAPE, **BOUNDS, "from_list": "Pointcloud", "from_numpy": "Pointcloud"},
    "SphereCollection": {**VALUE, "__len__": "int", "__getitem__": "Sphere", "with_capacity": "SphereCollection",
                         "from_slice": "SphereCollection", "len": "int", "is_empty": "bool", "get": "Sphere",
                         "push": "None", "clear": "None", "count_overlaps": "int", "any_collides_sphere": "bool",
                         "abs_diff_eq": "bool"},
    "Shape": {"__dict__": OMIT, "__dataclass_fields__": "dict[str, Field[Any]]"},
    "Collider": {**VALUE, **TRANSFORMS, **BOUNDS, "add": "None", "include": "None", "merge": "Collider",
                 "with_any": "Collider", "from_any": "Collider", "mask": "int", "capsules": "list[Capsule]",
                 "cuboids": "list[Cuboid]", "cylinders": "list[Cylinder]", "planes": "list[Plane]",
                 "polygons": "list[ConvexPolygon]", "polytopes": "list[ConvexPolytope]",
                 "spheres": "SphereCollection", "lines": "list[Line]", "rays": "list[Ray]",
                 "segments": "list[LineSegment]", "pointclouds": "list[Pointcloud]", "collides": "bool",
                 "collides_other": "bool", "refine_bounding": "None", "try_stretch_d": "Collider | None"},
    "Interval": {**VALUE, "min": "float", "max": "float", "all": "Interval", "unit": "Interval", "lerp": "float",
                 "span": "float", "clamp": "float", "contains": "bool", "is_finite": "bool", "abs_diff_eq": "bool"},
    "Nearest": {**VALUE, "t": "float", "point": "Vec3", "dist_sq": "float", "distance": "float",
                "abs_diff_eq": "bool"},
    "QuadraticBezier": {**CURVE, "split": "tuple[{C}, {C}]"},
    "CubicBezier": {**CURVE, "split": "tuple[{C}, {C}]"},
    "Polyline": {**CURVE, "segments": "list[LineSegment]"},
    "Spline": CURVE,
}

HEADER = '''\
# The type stub of kelvanor, written by tools/gen-stub.py from the built module's text
# signatures and the result types its classes document. Do not edit it: run
# `python tools/gen-stub.py --write` after changing the module.
from dataclasses import Field
from typing import Any, ClassVar, Iterator, final, overload

import numpy as np
from numpy.typing import NDArray
'''


def parameters(obj, first):
    """The parameter list of obj's text signature, with `first` (self or cls) for its bound
    parameter. Read here rather than by inspect, which cannot parse a parameter named by a
    keyword (`from`): such a parameter can only be given by position, so it is written
    positional-only, with an underscore."""
    text = obj.__text_signature__
    assert text.startswith("(") and text.endswith(")"), text
    # A class's signature leaves its bound parameter out.
    out = [first] if first and not text.startswith("($") else []
    by_position = 0
    for item in (p.strip() for p in text[1:-1].split(",")):
        name = item.partition("=")[0]
        if item.startswith("$"):
            item = first
        elif keyword.iskeyword(name):
            item = name + "_" + item[len(name):]
            by_position = len(out) + 1
        out.append(item)
    if by_position:
        out.insert(by_position, "/")
    return ", ".join(out)


def members(cls):
    """(kind, name, object) of every member the class itself defines, kinds in stub order."""
    order = {"new": 0, "property": 1, "constant": 2, "static": 3, "method": 4}
    found = []
    if getattr(cls, "__text_signature__", None) is not None:
        found.append(("new", "__new__", cls))
    for name, obj in vars(cls).items():
        if name in ("__doc__", "__module__", "__new__"):
            continue
        kind = type(obj).__name__
        if kind == "staticmethod":
            found.append(("static", name, obj.__func__))
        elif kind in ("method_descriptor", "wrapper_descriptor"):
            found.append(("method", name, obj))
        elif kind in ("getset_descriptor", "member_descriptor"):
            found.append(("property", name, obj))
        else:
            found.append(("constant", name, obj))
    # EulerRot's constants keep their value order; everything else is sorted by name.
    return sorted(found, key=lambda m: (order[m[0]], int(m[2]) if isinstance(m[2], kelvanor.EulerRot) else 0, m[1]))


def class_lines(cls, results):
    name = cls.__name__
    lines = ["", "@final", f"class {name}:"]
    used = set()
    for kind, member, obj in members(cls):
        if kind == "constant" and type(obj).__module__ == "kelvanor":  # a constant of a class: typed by its value
            lines.append(f"    {member}: ClassVar[{type(obj).__name__}]")
            continue
        if member not in results:
            raise SystemExit(f"gen-stub: no documented result type for {name}.{member}")
        used.add(member)
        result = results[member]
        if result is OMIT:
            continue
        if kind == "constant":
            lines.append(f"    {member}: ClassVar[{result.format(C=name)}]")
        elif kind == "property":
            lines += ["    @property", f"    def {member}(self) -> {result.format(C=name)}: ..."]
        elif kind == "new":
            lines.append(f"    def __new__({parameters(obj, 'cls')}) -> {name}: ...")
        elif kind == "static":
            lines += ["    @staticmethod", f"    def {member}({parameters(obj, None)}) -> "
                      f"{result.format(C=name)}: ..."]
        elif isinstance(result, list):
            assert obj.__text_signature__ == "($self, value, /)", f"{name}.{member}: overloads of operators only"
            for operand, returned in result:
                lines += ["    @overload", f"    def {member}(self, value: {operand}, /) -> {returned}: ..."]
        else:
            lines.append(f"    def {member}({parameters(obj, 'self')}) -> "
                         f"{result.format(C=name)}: ...")
    # A class with a sequence item slot iterates through it (the interpreter's fallback, so the
    # class has no __iter__ of its own); the stub says so for type checkers, and stubtest is told
    # (tools/stubtest-allowlist.txt).
    if "__getitem__" in results and "__len__" in results:
        lines.append(f"    def __iter__(self) -> Iterator[{results['__getitem__'].format(C=name)}]: ...")
    stale = set(results) - used
    if stale:
        raise SystemExit(f"gen-stub: {name} has no member {', '.join(sorted(stale))}")
    if len(lines) == 3:
        lines.append("    ...")
    return lines


def stub():
    names = list(kelvanor.__all__)
    if sorted(names) != sorted(RESULTS):
        raise SystemExit(f"gen-stub: the module's classes {names} are not the table's {sorted(RESULTS)}")
    lines = [HEADER.rstrip("\n"), "", "__all__ = ["] + [f'    "{n}",' for n in names] + ["]"]
    for n in names:
        lines += class_lines(getattr(kelvanor, n), RESULTS[n])
    return "\n".join(lines) + "\n"


def main(argv):
    if argv == ["--write"]:
        STUB.write_text(stub())
    elif not argv:
        sys.stdout.write(stub())
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
