#include "curve_wrappers/curve_class.h"

#include "convert/number.h"
#include "frame/errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kv::curve_class {

void append_f32(std::string& out, float v) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    if (std::signbit(v)) out += '-';
    if (v == 0.0f) {
        out += '0';
        return;
    }
    // The shortest round-trip digits of the f32 in scientific form, e.g. "1.2345e+02".
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    std::string digits;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int e = 0;
    if (p < r.ptr) {
        const bool negative = p[1] == '-';
        for (p += 2; p < r.ptr; ++p) e = e * 10 + (*p - '0');
        if (negative) e = -e;
    }
    const int n = static_cast<int>(digits.size());
    if (e < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += digits;
    } else if (e < n - 1) {
        out.append(digits, 0, static_cast<std::size_t>(e + 1));
        out += '.';
        out.append(digits, static_cast<std::size_t>(e + 1));
    } else {
        out += digits;
        out.append(static_cast<std::size_t>(e - n + 1), '0');
    }
}

namespace {

// A reported length only hints the reservation.
constexpr Py_ssize_t max_reserved_points = 1 << 16;

}  // namespace

bool read_f32_attribute(PyObject* obj, PyObject* name, float& out) {
    if (!name) return false;
    PyObject* value = get_attribute(obj, name, Mode::report);
    if (!value) return false;
    double v;
    const bool ok = read_f64(value, v);
    Py_DECREF(value);
    if (ok) out = f32(v);
    return ok;
}

bool read_points(PyObject* obj, std::vector<Vec3f>& out) {
    if (PyUnicode_Check(obj) || !PySequence_Check(obj)) {
        raise_type_mismatch(obj, "Sequence");
        return false;
    }
    const Py_ssize_t hint = PyObject_LengthHint(obj, 0);
    if (hint < 0) return false;
    PyObject* it = PyObject_GetIter(obj);
    if (!it) return false;
    std::vector<Vec3f> points;
    points.reserve(static_cast<std::size_t>(std::min(hint, max_reserved_points)));
    bool ok = true;
    while (PyObject* item = PyIter_Next(it)) {
        vmath::Vec3 v;
        ok = extract_vec3(item, v);
        Py_DECREF(item);
        if (!ok) break;
        points.push_back(vrell::narrow(v));
    }
    Py_DECREF(it);
    if (!ok || PyErr_Occurred()) return false;
    out = std::move(points);
    return true;
}

bool read_points_attribute(PyObject* obj, std::vector<Vec3f>& out) {
    PyObject* name = interned<"points">.get();
    PyObject* value = name ? get_attribute(obj, name, Mode::report) : nullptr;
    if (!value) return false;
    const bool ok = read_points(value, out);
    Py_DECREF(value);
    return ok;
}

PyObject* vec3_list(std::span<const vmath::Vec3> points) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(points.size()));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < points.size(); ++i) {
        PyObject* v = to_python(points[i]);
        if (!v) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), v);
    }
    return list;
}

PyObject* aabb_object(std::span<const Vec3f> points) {
    const std::optional<vrell::Cuboid> box = curlavon::curve_aabb(points);
    if (!box) raise(PyExc_ValueError, "cannot compute the aabb of an empty curve");
    raise(PyExc_NotImplementedError, "aabb() returns a Cuboid, and the Cuboid class is not part of this build yet");
}

void raise_nan_length() {
    raise(PyExc_ValueError, "the curve's length is NaN, so no parameter lies at a given distance along it");
}

bool decode_state_error(const kelvanor::pickle::DecodeError& err) {
    PyObject* type = err.kind == kelvanor::pickle::ErrorKind::type_error       ? PyExc_TypeError
                     : err.kind == kelvanor::pickle::ErrorKind::overflow_error ? PyExc_OverflowError
                                                                               : PyExc_ValueError;
    PyErr_SetString(type, err.message().c_str());
    return false;
}

}  // namespace kv::curve_class
