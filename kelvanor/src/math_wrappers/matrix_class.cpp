#include "math_wrappers/matrix_class.h"

namespace kv::matrix_class {

PyObject* float_list(const double* values, std::size_t n) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(n));
    for (std::size_t i = 0; list && i < n; ++i) {
        PyObject* f = PyFloat_FromDouble(values[i]);
        if (!f) Py_CLEAR(list);
        else PyList_SET_ITEM(list, i, f);
    }
    return list;
}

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

namespace {

bool is_native_f64_matrix(PyObject* obj) {
    if (!PyArray_Check(obj)) return false;
    auto* a = reinterpret_cast<PyArrayObject*>(obj);
    return PyArray_NDIM(a) == 2 && PyArray_TYPE(a) == NPY_DOUBLE && PyArray_ISNOTSWAPPED(a);
}

// A two-dimensional float64 array: the argument itself (a new reference) or NumPy's conversion
// of it. nullptr with the error set, noted with the parameter name.
PyArrayObject* array_2d(PyObject* obj, const char* cls) {
    if (is_native_f64_matrix(obj)) return reinterpret_cast<PyArrayObject*>(Py_NewRef(obj));
    PyObject* arr = PyArray_FromAny(obj, PyArray_DescrFromType(NPY_DOUBLE), 0, 0, NPY_ARRAY_FORCECAST, nullptr);
    if (!arr) {
        add_param_note("array");
        return nullptr;
    }
    auto* a = reinterpret_cast<PyArrayObject*>(arr);
    if (PyArray_NDIM(a) != 2) {
        PyErr_Format(PyExc_TypeError, "%s.from_numpy expected a two-dimensional array, got %d dimensions", cls,
                     PyArray_NDIM(a));
        add_param_note("array");
        Py_DECREF(arr);
        return nullptr;
    }
    return a;
}

}  // namespace

bool matrix_from_numpy(PyObject* array, std::size_t n, const char* cls, double* out) {
    if (!ensure_numpy()) {
        add_param_note("array");
        return false;
    }
    PyArrayObject* a = array_2d(array, cls);
    if (!a) return false;
    const bool shaped = PyArray_DIM(a, 0) == static_cast<npy_intp>(n) && PyArray_DIM(a, 1) == static_cast<npy_intp>(n);
    if (shaped) {
        // Element [r][c] by logical index, whatever the strides (transposed and sliced views).
        const char* base = static_cast<const char*>(PyArray_DATA(a));
        const npy_intp s0 = PyArray_STRIDE(a, 0), s1 = PyArray_STRIDE(a, 1);
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < n; ++c)
                std::memcpy(out + c * n + r, base + static_cast<npy_intp>(r) * s0 + static_cast<npy_intp>(c) * s1,
                            sizeof(double));
    } else {
        PyErr_Format(PyExc_ValueError, "%s.from_numpy expected shape (%zu, %zu)", cls, n, n);
    }
    Py_DECREF(a);
    return shaped;
}

}  // namespace kv::matrix_class
