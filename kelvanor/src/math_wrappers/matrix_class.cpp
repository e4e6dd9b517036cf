/*
 * Reads nested Python sequences into one flat column-major array, which from_cols_array_2d then
 * turns into a matrix.
 */
#include "math_wrappers/matrix_class.h"

#include "frame/ref.h"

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
        const Ref column{PySequence_GetItem(obj, static_cast<Py_ssize_t>(c))};
        // With n = 3, column 1 fills out[3] to out[5]. A failure here leaves the earlier columns
        // already written.
        if (!column || !read_f64_sequence(column.get(), n, out + c * n)) return false;
    }
    return true;
}

}  // namespace kv::matrix_class
