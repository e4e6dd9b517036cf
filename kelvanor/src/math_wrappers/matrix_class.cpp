#include "math_wrappers/matrix_class.h"

namespace kv::matrix_class {

bool read_nested_columns(PyObject* obj, std::size_t n, double* out) {
    if (!PySequence_Check(obj)) {
        raise_type_mismatch(obj, "Sequence");
        return false;
    }
    const Py_ssize_t len = PyObject_Size(obj);
    if (len < 0) return false;
    if (static_cast<std::size_t>(len) != n) {
        PyErr_Format(PyExc_ValueError, "expected a sequence of length %zu (got %zd)", n, len);
        return false;
    }
    for (std::size_t c = 0; c < n; ++c) {
        PyObject* column = PySequence_GetItem(obj, static_cast<Py_ssize_t>(c));
        if (!column) return false;
        const bool ok = read_f64_sequence(column, n, out + c * n);
        Py_DECREF(column);
        if (!ok) return false;
    }
    return true;
}

}  // namespace kv::matrix_class
