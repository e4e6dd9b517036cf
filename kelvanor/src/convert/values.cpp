/*
 * Turns arbitrary Python objects into the fixed-size records of the math library. Each converter
 * first copies an exact instance of its own class, except the single-precision one, which has no
 * such test. Other objects are read into local storage, and the caller's record is written only
 * once the whole reading has succeeded. The vector and matrix converters are thin calls to two
 * templates, and the affine converter is built from a matrix and a vector converter.
 */
#include "convert/values.h"

#include "classes.h"
#include "convert/names.h"
#include "convert/number.h"
#include "frame/errors.h"

#include <cstring>
#include <string>
#include <string_view>

namespace kv {

namespace {

// A sequence of exactly N numbers, else the named attributes. The sequence's own error is
// discarded (so it is read quietly), and what reaches the caller is the attribute reading's.
template <std::size_t N>
bool read_sequence_or_attributes(PyObject* obj, InternedName* const (&names)[N], double* out, Mode mode) {
    if (read_f64_sequence(obj, N, out, Mode::quiet)) return true;
    // Even a quiet reading can leave an exception of the object's own code pending. When
    // discard_probe_error returns false, the attributes are not tried.
    if (!discard_probe_error()) return false;
    return read_f64_attributes(obj, N, names, out, mode);
}

// The number of names fixes everything: three names ask for three numbers and need a record of 24
// bytes. The doubles are copied in bulk, so the names must follow the order of the record's fields
// in memory.
template <class R, std::size_t N>
bool by_shape(PyObject* obj, ClassDef& cls, InternedName* const (&names)[N], R& out, Mode mode) {
    static_assert(sizeof(R) == N * sizeof(double));
    if (is_exact(obj, cls)) [[likely]] {
        out = record<R>(obj);
        return true;
    }
    double v[N];
    if (!read_sequence_or_attributes(obj, names, v, mode)) return false;
    std::memcpy(&out, v, sizeof(R));
    return true;
}

// A matrix from `obj.to_cols_array()`, read as exactly N numbers in column-major order.
template <class R, std::size_t N = sizeof(R) / sizeof(double)>
bool by_cols_array(PyObject* obj, ClassDef& cls, R& out, Mode mode) {
    if (is_exact(obj, cls)) [[likely]] {
        out = record<R>(obj);
        return true;
    }
    // The interned name is not released here, whereas the method and its result are owned
    // references and are released on each path.
    PyObject* name = names::to_cols_array.get();
    PyObject* method = name ? get_attribute(obj, name, mode) : nullptr;
    if (!method) return false;
    PyObject* cols = PyObject_CallNoArgs(method);
    Py_DECREF(method);
    if (!cols) return false;
    // The count comes from the record's size, so a record of 72 bytes asks for exactly 9 numbers.
    double v[N];
    bool ok = read_f64_sequence(cols, N, v, mode);
    Py_DECREF(cols);
    if (ok) std::memcpy(&out, v, sizeof(R));
    return ok;
}

// An attribute read by another converter.
template <class R, class F>
bool by_attribute(PyObject* obj, InternedName& name, F convert, R& out, Mode mode) {
    PyObject* key = name.get();
    PyObject* value = key ? get_attribute(obj, key, mode) : nullptr;
    if (!value) return false;
    // The value must stay referenced until the converter has finished reading it.
    bool ok = convert(value, out, mode);
    Py_DECREF(value);
    return ok;
}

// obj.__int__() as an order value 0 to 23; false (an error pending or not) otherwise.
bool euler_rot_by_value(PyObject* obj, vmath::EulerRot& out) {
    PyObject* method = names::int_.get();
    PyObject* v = method ? PyObject_CallMethodObjArgs(obj, method, nullptr) : nullptr;
    PyObject* index = v ? PyNumber_Index(v) : nullptr;
    Py_XDECREF(v);
    if (!index) return false;
    // A negative number sets OverflowError, while 24 merely fails the range test, so false comes
    // back with an error for -1 and without one for 24.
    const unsigned long long value = PyLong_AsUnsignedLongLong(index);
    Py_DECREF(index);
    if (PyErr_Occurred() || value > 23) return false;
    out = static_cast<vmath::EulerRot>(value);
    return true;
}

bool euler_rot_by_name(PyObject* obj, vmath::EulerRot& out) {
    PyObject* key = names::name.get();
    PyObject* name = key ? PyObject_GetAttr(obj, key) : nullptr;
    if (!name) return false;
    if (!PyUnicode_Check(name)) {
        raise_type_mismatch(name, "str");
        Py_DECREF(name);
        return false;
    }
    Py_ssize_t size = 0;
    // The text is a buffer owned by the name object, which is therefore released only after the
    // lookup and the error message. A null text leaves its own error set.
    const char* text = PyUnicode_AsUTF8AndSize(name, &size);
    bool ok = false;
    if (text) {
        if (auto order = vmath::euler_rot_from_name(std::string_view(text, size))) {
            out = *order;
            ok = true;
        } else {
            PyErr_Format(PyExc_ValueError, "unknown EulerRot variant '%U'", name);
        }
    }
    Py_DECREF(name);
    return ok;
}

}  // namespace

bool extract_vec2(PyObject* obj, vmath::Vec2& out, Mode mode) { return by_shape(obj, vec2_class, names::xy, out, mode); }
bool extract_vec3(PyObject* obj, vmath::Vec3& out, Mode mode) { return by_shape(obj, vec3_class, names::xyz, out, mode); }
bool extract_vec4(PyObject* obj, vmath::Vec4& out, Mode mode) { return by_shape(obj, vec4_class, names::xyzw, out, mode); }
bool extract_quat(PyObject* obj, vmath::Quat& out, Mode mode) { return by_shape(obj, quat_class, names::xyzw, out, mode); }

bool extract_vec3f(PyObject* obj, Vec3f& out, Mode mode) {
    double v[3];
    if (!read_sequence_or_attributes(obj, names::xyz, v, mode)) return false;
    out = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    return true;
}

bool extract_mat3(PyObject* obj, vmath::Mat3& out, Mode mode) { return by_cols_array(obj, mat3_class, out, mode); }
bool extract_mat4(PyObject* obj, vmath::Mat4& out, Mode mode) { return by_cols_array(obj, mat4_class, out, mode); }

bool extract_affine3(PyObject* obj, vmath::Affine3& out, Mode mode) {
    if (is_exact(obj, affine3_class)) [[likely]] {
        out = record<vmath::Affine3>(obj);
        return true;
    }
    // Filled in a local record, so that a bad translation cannot leave the caller with a new
    // matrix and an old translation.
    vmath::Affine3 a;
    if (!by_attribute(obj, names::matrix3, extract_mat3, a.matrix3, mode)) return false;
    if (!by_attribute(obj, names::translation, extract_vec3, a.translation, mode)) return false;
    out = a;
    return true;
}

bool extract_euler_rot(PyObject* obj, vmath::EulerRot& out) {
    if (is_exact(obj, euler_rot_class)) [[likely]] {
        out = record<vmath::EulerRot>(obj);
        return true;
    }
    PyObject* type_name = PyType_GetName(Py_TYPE(obj));
    if (!type_name) return false;
    // Only the type's name is compared, so a plain int is refused here although it has `__int__`,
    // and a different class named EulerRot goes on to be read.
    const bool named = PyUnicode_CompareWithASCIIString(type_name, "EulerRot") == 0;
    if (!named) {
        PyErr_Format(PyExc_TypeError, "expected an EulerRot, got %S", type_name);
        Py_DECREF(type_name);
        return false;
    }
    Py_DECREF(type_name);
    // The number is tried first; if both readings fail, the error of the name reading is the one
    // reported.
    if (euler_rot_by_value(obj, out)) return true;
    if (!discard_probe_error()) return false;
    return euler_rot_by_name(obj, out);
}

}  // namespace kv
