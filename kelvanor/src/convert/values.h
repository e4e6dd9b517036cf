// The value converters: any Python object to a vector, quaternion, matrix, transform or Euler
// order record. An exact instance of the class is copied; anything else is read by its shape (a
// sequence of numbers, named attributes, or a named method). False with the error set.
#pragma once
#include "frame/python.h"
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

bool extract_vec2(PyObject* obj, vmath::Vec2& out);
bool extract_vec3(PyObject* obj, vmath::Vec3& out);
bool extract_vec4(PyObject* obj, vmath::Vec4& out);
bool extract_vec3f(PyObject* obj, Vec3f& out);
bool extract_quat(PyObject* obj, vmath::Quat& out);
bool extract_mat3(PyObject* obj, vmath::Mat3& out);
bool extract_mat4(PyObject* obj, vmath::Mat4& out);
bool extract_affine3(PyObject* obj, vmath::Affine3& out);
bool extract_euler_rot(PyObject* obj, vmath::EulerRot& out);

template <class V>
bool extract_vector(PyObject* obj, V& out);
template <>
inline bool extract_vector(PyObject* obj, vmath::Vec2& out) { return extract_vec2(obj, out); }
template <>
inline bool extract_vector(PyObject* obj, vmath::Vec3& out) { return extract_vec3(obj, out); }
template <>
inline bool extract_vector(PyObject* obj, vmath::Vec4& out) { return extract_vec4(obj, out); }
template <>
inline bool extract_vector(PyObject* obj, vmath::Quat& out) { return extract_quat(obj, out); }

}  // namespace kv
