/*
 * Copies a run of doubles into a new Python list of floats, the step on which `to_list` rests.
 */
#include "math_wrappers/value_class.h"

namespace kv::value_class {

PyObject* float_list(const double* values, std::size_t n) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(n));
    for (std::size_t i = 0; list && i < n; ++i) {
        // `PyList_SET_ITEM` takes over the reference to `f`, so it is not released here. If a
        // float can't be made, `Py_CLEAR` drops the partly filled list and nulls `list`, which
        // ends the loop and returns null with the error set.
        PyObject* f = PyFloat_FromDouble(values[i]);
        if (!f) Py_CLEAR(list);
        else PyList_SET_ITEM(list, i, f);
    }
    return list;
}

}  // namespace kv::value_class
