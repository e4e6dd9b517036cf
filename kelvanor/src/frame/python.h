// The one include of the interpreter's C API for the extension's sources.
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

// Per-object critical sections exist only in the free-threaded era's API; where the interpreter
// has none, the global interpreter lock already serialises the access.
#ifndef Py_BEGIN_CRITICAL_SECTION
#define Py_BEGIN_CRITICAL_SECTION(op) {
#define Py_END_CRITICAL_SECTION() }
#endif

// dict[key] as a new reference: 1 found, 0 absent, -1 with an error set. 3.13 has it built in
// (safe against a concurrent writer of the dict); 3.12 has the GIL, which makes the borrowed
// lookup safe.
inline int dict_get_ref(PyObject* dict, PyObject* key, PyObject** out) {
#if PY_VERSION_HEX >= 0x030D0000
    return PyDict_GetItemRef(dict, key, out);
#else
    PyObject* v = PyDict_GetItemWithError(dict, key);
    *out = Py_XNewRef(v);
    return v ? 1 : (PyErr_Occurred() ? -1 : 0);
#endif
}
