/*
 * Moves curve data between Python and the f32 records: readers for numbers and point lists,
 * builders for result lists, and the mapping of decode failures to exceptions. The readers work on
 * local values and assign the caller's output last, so a false return leaves it untouched and an
 * error set. By contrast, aabb_of and raise_nan_length report through raise, which does not
 * return.
 */
#include "curve_wrappers/curve_class.h"

#include "convert/number.h"
#include "frame/errors.h"
#include "frame/ref.h"
#include "frame/signals.h"

#include <algorithm>
#include <cmath>

namespace kv::curve_class {

namespace {

// A reported length only hints the reservation.
constexpr Py_ssize_t max_reserved_points = 1 << 16;

}  // namespace

bool read_f32_attribute(PyObject* obj, PyObject* name, float& out) {
    // Callers pass an interned name unchecked, so a null one ends here as a failure.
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
    // A str passes PySequence_Check, so it is refused separately; a set or generator is iterable
    // but fails the sequence check.
    if (PyUnicode_Check(obj) || !PySequence_Check(obj)) {
        raise_type_mismatch(obj, "Sequence");
        return false;
    }
    // An object that reports no length gives 0 and is still read; a negative result means its
    // length hook raised.
    const Py_ssize_t hint = PyObject_LengthHint(obj, 0);
    if (hint < 0) return false;
    const Ref it{PyObject_GetIter(obj)};
    if (!it) return false;
    std::vector<Vec3f> points;
    // A reported length of 1,000,000 reserves only 65,536 points; the vector grows past that as
    // items really arrive.
    points.reserve(static_cast<std::size_t>(std::min(hint, max_reserved_points)));
    ItemWalk walk;
    while (const Ref item{PyIter_Next(it.get())}) {
        vmath::Vec3 v;
        if (!extract_vec3(item.get(), v)) return false;
        points.push_back(vrell::narrow(v));
        if (!walk_on(walk)) return false;
    }
    // PyIter_Next returns null both at the end and on an exception, and only the pending error
    // tells them apart.
    if (PyErr_Occurred()) return false;
    out = std::move(points);
    return true;
}

bool read_points_attribute(PyObject* obj, std::vector<Vec3f>& out) {
    PyObject* name = interned<"points">.get();
    const Ref value{name ? get_attribute(obj, name, Mode::report) : nullptr};
    return value && read_points(value.get(), out);
}

PyObject* vec3_list(std::span<const vmath::Vec3> points) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(points.size()));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < points.size(); ++i) {
        PyObject* v = to_python(points[i]);
        if (!v) {
            // Releasing a partly filled list is fine: its unset slots are null and the list's
            // deallocation skips them.
            Py_DECREF(list);
            return nullptr;
        }
        // The list takes over the reference to v, so it is not released here.
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), v);
    }
    return list;
}

vrell::Cuboid aabb_of(std::span<const Vec3f> points) {
    const std::optional<vrell::Cuboid> box = curlavon::curve_aabb(points);
    if (!box) raise(PyExc_ValueError, "cannot compute the aabb of an empty curve");
    return *box;
}

void raise_nan_length() {
    raise(PyExc_ValueError, "the curve's length is NaN, so no parameter lies at a given distance along it");
}

bool decode_state_error(const kelvanor::pickle::DecodeError& err) {
    PyObject* type = err.kind == kelvanor::pickle::ErrorKind::type_error       ? PyExc_TypeError
                     : err.kind == kelvanor::pickle::ErrorKind::overflow_error ? PyExc_OverflowError
                                                                               : PyExc_ValueError;
    // PyErr_SetString copies the text, so the temporary message may die at the end of this
    // statement.
    PyErr_SetString(type, err.message().c_str());
    return false;
}

}  // namespace kv::curve_class
