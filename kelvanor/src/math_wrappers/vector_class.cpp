/*
 * Turns a Python object into exactly n doubles for a vector class, trying the most direct reading
 * first. A native float64 array is read through its strides, another sequence item by item, and
 * what is left goes through a NumPy conversion. All three fill the same buffer, so the length is
 * checked in one place and out stays untouched until the count is right. NumPy must be loaded
 * first, because the array checks and calls go through its function table.
 */
#include "math_wrappers/vector_class.h"

#include <vector>

namespace kv::vector_class {

namespace {

// Accepts just what read_strided can copy bit for bit: one dimension, float64, native byte order.
// Strides and alignment are left open.
bool is_native_f64_vector(PyObject* obj) {
    if (!PyArray_Check(obj)) return false;
    auto* a = reinterpret_cast<PyArrayObject*>(obj);
    return PyArray_NDIM(a) == 1 && PyArray_TYPE(a) == NPY_DOUBLE && PyArray_ISNOTSWAPPED(a);
}

// Reads a one-dimensional float64 array in place, whatever its strides.
void read_strided(PyArrayObject* a, std::vector<double>& out) {
    const npy_intp n = PyArray_DIM(a, 0), stride = PyArray_STRIDE(a, 0);
    const char* p = static_cast<const char*>(PyArray_DATA(a));
    out.resize(static_cast<std::size_t>(n));
    for (npy_intp i = 0; i < n; ++i) std::memcpy(&out[i], p + i * stride, sizeof(double));
}

// Every item of a sequence as a number; false (error pending) when one does not convert.
bool read_all_items(PyObject* seq, std::vector<double>& out) {
    PyObject* fast = PySequence_Fast(seq, "not a sequence");
    if (!fast) return false;
    bool ok = true;
    Py_BEGIN_CRITICAL_SECTION(fast);
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast);
    out.resize(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; ok && i < n; ++i) ok = read_f64(PySequence_Fast_GET_ITEM(fast, i), out[i]);
    Py_END_CRITICAL_SECTION();
    Py_DECREF(fast);
    return ok;
}

}  // namespace

bool numbers_from_numpy(PyObject* array, std::size_t n, const char* cls, double* out) {
    if (!ensure_numpy()) return false;
    std::vector<double> values;
    if (is_native_f64_vector(array)) {
        read_strided(reinterpret_cast<PyArrayObject*>(array), values);
    } else if (!PyUnicode_Check(array) && PySequence_Check(array) && read_all_items(array, values)) {
        // read as a plain sequence of numbers
    } else {
        // A failed item read arrives with an exception pending, which discard_probe_error must
        // agree to drop before NumPy gets a try. A str or a non-sequence arrives with none.
        if (PyErr_Occurred() && !discard_probe_error()) return false;
        // PyArray_FromAny takes over the descriptor reference, so it is not released here. The two
        // zeros set no limit on dimensions, hence the check below.
        PyObject* arr = PyArray_FromAny(array, PyArray_DescrFromType(NPY_DOUBLE), 0, 0, NPY_ARRAY_FORCECAST, nullptr);
        if (!arr) return false;
        auto* a = reinterpret_cast<PyArrayObject*>(arr);
        if (PyArray_NDIM(a) != 1) {
            PyErr_Format(PyExc_TypeError, "%s.from_numpy expected a one-dimensional array, got %d dimensions",
                         cls, PyArray_NDIM(a));
            Py_DECREF(arr);
            return false;
        }
        read_strided(a, values);
        Py_DECREF(arr);
    }
    if (values.size() != n) {
        PyErr_Format(PyExc_ValueError, "%s.from_numpy expected shape (%zu,)", cls, n);
        return false;
    }
    std::memcpy(out, values.data(), n * sizeof(double));
    return true;
}

}  // namespace kv::vector_class
