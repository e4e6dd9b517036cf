// NumPy's array C API, loaded on first use (never at import). Include this header instead of
// NumPy's own; call `ensure_numpy()` before any NumPy macro.
#pragma once
#include "frame/python.h"

#define PY_ARRAY_UNIQUE_SYMBOL kelvanor_ARRAY_API
#define NPY_NO_DEPRECATED_API NPY_1_23_API_VERSION
#define NPY_TARGET_VERSION NPY_1_23_API_VERSION
#ifndef KELVANOR_NUMPY_API_OWNER
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>

#include <optional>
#include <span>

namespace kv {

// Loads the array API once per process. False with an ImportError "Failed to access NumPy array
// API capsule" set (its cause the underlying error) when NumPy cannot be loaded.
bool ensure_numpy();

// Reading the argument of a `from_numpy` constructor: anything NumPy reads as a float64 array of
// `ndim` (1 or 2) dimensions, whose shape must be one of `shapes`. An ndarray's shape is checked
// before any element is read or converted. In one dimension a plain sequence of numbers is read
// directly, item by item and never beyond one item past the longest shape; a sequence with an
// item that is not a number goes to NumPy's conversion instead.
//
// Returns the index of the matching shape, with the elements in `out` in row-major order; -1 with
// the error set (NumPy's conversion error, an exception of the object's own code, or TypeError
// "{cls}.from_numpy expected a one-dimensional array, got {} dimensions" / "... a
// two-dimensional array ..."); -2 with no error set when the shape is none of `shapes`.
struct ArrayShape {
    npy_intp rows, cols;  // cols is 1 in one dimension
};
int read_float64_array(PyObject* obj, int ndim, std::span<const ArrayShape> shapes, const char* cls, double* out);

// The result of `__array__(dtype=None, copy=None)`: the array `make()` returns, cast to `dtype`
// when one is given. The array is always new, so copy=False, which asks for no copy, raises
// ValueError as NumPy's protocol prescribes.
template <class Make>
PyObject* array_protocol_result(Make&& make, const std::optional<PyObject*>& dtype, const std::optional<PyObject*>& copy);
bool array_copy_refused(const std::optional<PyObject*>& copy);
PyObject* cast_array(PyObject* array, const std::optional<PyObject*>& dtype);

template <class Make>
PyObject* array_protocol_result(Make&& make, const std::optional<PyObject*>& dtype, const std::optional<PyObject*>& copy) {
    if (array_copy_refused(copy)) return nullptr;
    return cast_array(make(), dtype);
}

// New (3, 3) / (4, 4) float64 C-order arrays holding the rows of a matrix (row r = component r
// of every column). nullptr with an error set on failure.
PyObject* rows_to_numpy_3x3(const double (&rows)[3][3]);
PyObject* rows_to_numpy_4x4(const double (&rows)[4][4]);

}  // namespace kv
