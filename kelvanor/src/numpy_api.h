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

namespace kv {

// Loads the array API once per process. False with an ImportError "Failed to access NumPy array
// API capsule" set (its cause the underlying error) when NumPy cannot be loaded.
bool ensure_numpy();

// New (3, 3) / (4, 4) float64 C-order arrays holding the rows of a matrix (row r = component r
// of every column). nullptr with an error set on failure.
PyObject* rows_to_numpy_3x3(const double (&rows)[3][3]);
PyObject* rows_to_numpy_4x4(const double (&rows)[4][4]);

}  // namespace kv
