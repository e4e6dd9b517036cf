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
