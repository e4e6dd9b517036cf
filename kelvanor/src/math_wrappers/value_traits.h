// How the value records cross into Python: `Arg<T>` converts a parameter, `to_python` builds the
// result object of exactly the record's class.
#pragma once
#include "classes.h"
#include "convert/number.h"
#include "convert/values.h"
#include "frame/method.h"

namespace kv {

// Numbers have a case the record types below lack: a null object.
template <>
struct Arg<double> {
    static bool get(PyObject* o, double& out) {
        // A null object counts as success and reads as 0.0, so the caller can't tell it from a 0.0
        // that was passed. A parameter that must be given has to be checked before this.
        if (!o) {
            out = 0.0;
            return true;
        }
        return read_f64(o, out);
    }
};

// This and the record converters after it leave out the mode. Where the headers show the default
// it is `Mode::report`, so a failed conversion returns false with the Python error set, rather
// than failing quietly as a probe does.
template <>
struct Arg<vmath::Vec2> {
    static bool get(PyObject* o, vmath::Vec2& out) { return extract_vec2(o, out); }
};
template <>
struct Arg<vmath::Vec3> {
    static bool get(PyObject* o, vmath::Vec3& out) { return extract_vec3(o, out); }
};
template <>
struct Arg<vmath::Vec4> {
    static bool get(PyObject* o, vmath::Vec4& out) { return extract_vec4(o, out); }
};
template <>
struct Arg<vmath::Quat> {
    static bool get(PyObject* o, vmath::Quat& out) { return extract_quat(o, out); }
};
template <>
struct Arg<vmath::Mat3> {
    static bool get(PyObject* o, vmath::Mat3& out) { return extract_mat3(o, out); }
};
template <>
struct Arg<vmath::Mat4> {
    static bool get(PyObject* o, vmath::Mat4& out) { return extract_mat4(o, out); }
};
template <>
struct Arg<vmath::Affine3> {
    static bool get(PyObject* o, vmath::Affine3& out) { return extract_affine3(o, out); }
};
// An order is only read: this header has an `Arg` for EulerRot but no `ToPython`, and the reverse
// holds for EulerAngles.
template <>
struct Arg<vmath::EulerRot> {
    static bool get(PyObject* o, vmath::EulerRot& out) { return extract_euler_rot(o, out); }
};

// Here and in the specialisations like it, a copy of the record goes into the new object, so the
// result doesn't depend on the lifetime of `v`, which may be a temporary.
template <>
struct ToPython<vmath::Vec2> {
    static PyObject* make(const vmath::Vec2& v) { return new_instance(vec2_class, vmath::Vec2(v)); }
};
template <>
struct ToPython<vmath::Vec3> {
    static PyObject* make(const vmath::Vec3& v) { return new_instance(vec3_class, vmath::Vec3(v)); }
};
template <>
struct ToPython<vmath::Vec4> {
    static PyObject* make(const vmath::Vec4& v) { return new_instance(vec4_class, vmath::Vec4(v)); }
};
template <>
struct ToPython<vmath::Quat> {
    static PyObject* make(const vmath::Quat& v) { return new_instance(quat_class, vmath::Quat(v)); }
};
template <>
struct ToPython<vmath::Mat3> {
    static PyObject* make(const vmath::Mat3& v) { return new_instance(mat3_class, vmath::Mat3(v)); }
};
template <>
struct ToPython<vmath::Mat4> {
    static PyObject* make(const vmath::Mat4& v) { return new_instance(mat4_class, vmath::Mat4(v)); }
};
// Angles have no class of their own here: they come out as a plain tuple of three floats in the
// order a, b, c, so callers unpack them by position.
template <>
struct ToPython<vmath::EulerAngles> {
    static PyObject* make(const vmath::EulerAngles& e) { return to_python(std::tuple<double, double, double>(e.a, e.b, e.c)); }
};
template <>
struct ToPython<vmath::Affine3> {
    static PyObject* make(const vmath::Affine3& v) { return new_instance(affine3_class, vmath::Affine3(v)); }
};

}  // namespace kv
