// The value converters: any Python object to a vector, quaternion, matrix, transform or Euler
// order record. An exact instance of the class is copied; anything else is read by its shape (a
// sequence of numbers, named attributes, or a named method). False with the error set.
#pragma once
#include "convert/number.h"
#include "vmath/affine3.h"
#include "vmath/euler.h"
#include "vmath/mat3.h"
#include "vmath/mat4.h"
#include "vmath/quat.h"
#include "vmath/vec.h"

namespace kv {

// The single-precision point and direction of the shape records.
struct Vec3f {
    float x, y, z;
};

// Mode::report (the default) raises the converter's error. Mode::quiet serves callers that
// discard it (operators, equality): a value that merely does not convert gives false with no
// error set; an exception raised by the object's own Python code may still be pending, which
// the caller passes to discard_probe_error().
bool extract_vec2(PyObject* obj, vmath::Vec2& out, Mode mode = Mode::report);
bool extract_vec3(PyObject* obj, vmath::Vec3& out, Mode mode = Mode::report);
bool extract_vec4(PyObject* obj, vmath::Vec4& out, Mode mode = Mode::report);
bool extract_vec3f(PyObject* obj, Vec3f& out, Mode mode = Mode::report);
bool extract_quat(PyObject* obj, vmath::Quat& out, Mode mode = Mode::report);
bool extract_mat3(PyObject* obj, vmath::Mat3& out, Mode mode = Mode::report);
bool extract_mat4(PyObject* obj, vmath::Mat4& out, Mode mode = Mode::report);
bool extract_affine3(PyObject* obj, vmath::Affine3& out, Mode mode = Mode::report);
bool extract_euler_rot(PyObject* obj, vmath::EulerRot& out);

template <class V>
bool extract_vector(PyObject* obj, V& out, Mode mode = Mode::report);
template <>
inline bool extract_vector(PyObject* obj, vmath::Vec2& out, Mode mode) { return extract_vec2(obj, out, mode); }
template <>
inline bool extract_vector(PyObject* obj, vmath::Vec3& out, Mode mode) { return extract_vec3(obj, out, mode); }
template <>
inline bool extract_vector(PyObject* obj, vmath::Vec4& out, Mode mode) { return extract_vec4(obj, out, mode); }
template <>
inline bool extract_vector(PyObject* obj, vmath::Quat& out, Mode mode) { return extract_quat(obj, out, mode); }

}  // namespace kv
