// The entries the interpreter calls, one shape per kind of Python signature. Each hands the call
// to the body and turns a C++ exception escaping it into a Python exception: a Panic into the
// module's panic exception, an allocation failure into MemoryError, native work that a signal
// handler stopped into the exception the handler raised (already pending). A call that fails
// with a handler's exception ends the memory of it (frame/signals.h).
#pragma once
#include "frame/python.h"
#include "frame/signals.h"

namespace kv {

PyObject* translate_exception() noexcept;  // call inside a catch block

// The result of a call that has ended: a failure (nullptr) forgets the handler's exception it
// fails with.
inline PyObject* ended(PyObject* result) {
    if (!result) [[unlikely]] forget_signal_exception();
    return result;
}
inline Py_ssize_t ended_size(Py_ssize_t result) {
    if (result == -1) [[unlikely]] forget_signal_exception();
    return result;
}

using FastBody = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
using NoArgsBody = PyObject* (*)(PyObject*);
using BinaryBody = PyObject* (*)(PyObject*, PyObject*);
using CompareBody = PyObject* (*)(PyObject*, PyObject*, int);
using LenBody = Py_ssize_t (*)(PyObject*);
using HashBody = Py_hash_t (*)(PyObject*);
using NewBody = PyObject* (*)(PyTypeObject*, PyObject*, PyObject*);
using GetterBody = PyObject* (*)(PyObject*);

template <FastBody Body>
PyObject* fastcall_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    try {
        return ended(Body(self, args, nargs, kwnames));
    } catch (...) {
        return ended(translate_exception());
    }
}

// METH_NOARGS: the interpreter passes an unused second argument.
template <NoArgsBody Body>
PyObject* noargs_entry(PyObject* self, PyObject*) noexcept {
    try {
        return ended(Body(self));
    } catch (...) {
        return ended(translate_exception());
    }
}

template <NoArgsBody Body>
PyObject* unary_entry(PyObject* self) noexcept {
    try {
        return ended(Body(self));
    } catch (...) {
        return ended(translate_exception());
    }
}

template <BinaryBody Body>
PyObject* binary_entry(PyObject* a, PyObject* b) noexcept {
    try {
        return ended(Body(a, b));
    } catch (...) {
        return ended(translate_exception());
    }
}

template <CompareBody Body>
PyObject* compare_entry(PyObject* a, PyObject* b, int op) noexcept {
    try {
        return ended(Body(a, b, op));
    } catch (...) {
        return ended(translate_exception());
    }
}

template <LenBody Body>
Py_ssize_t len_entry(PyObject* self) noexcept {
    try {
        return ended_size(Body(self));
    } catch (...) {
        translate_exception();
        return ended_size(-1);
    }
}

template <HashBody Body>
Py_hash_t hash_entry(PyObject* self) noexcept {
    try {
        return ended_size(Body(self));
    } catch (...) {
        translate_exception();
        return ended_size(-1);
    }
}

template <NewBody Body>
PyObject* new_entry(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
    try {
        return ended(Body(type, args, kwargs));
    } catch (...) {
        return ended(translate_exception());
    }
}

template <GetterBody Body>
PyObject* getter_entry(PyObject* self, void*) noexcept {
    try {
        return ended(Body(self));
    } catch (...) {
        return ended(translate_exception());
    }
}

// Method-table entries.
template <FastBody Body>
inline PyMethodDef method(const char* name, const char* doc) {
    return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastcall_entry<Body>)),
            METH_FASTCALL | METH_KEYWORDS, doc};
}
template <FastBody Body>
inline PyMethodDef static_method(const char* name, const char* doc) {
    return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastcall_entry<Body>)),
            METH_FASTCALL | METH_KEYWORDS | METH_STATIC, doc};
}
template <NoArgsBody Body>
inline PyMethodDef noargs_method(const char* name, const char* doc) {
    return {name, &noargs_entry<Body>, METH_NOARGS, doc};
}
template <NoArgsBody Body>
inline PyMethodDef static_noargs_method(const char* name, const char* doc) {
    return {name, &noargs_entry<Body>, METH_NOARGS | METH_STATIC, doc};
}
template <GetterBody Body>
inline PyGetSetDef getter(const char* name) {
    return {name, &getter_entry<Body>, nullptr, nullptr, nullptr};
}

template <class F>
inline void* slot_fn(F* f) {
    return reinterpret_cast<void*>(f);
}

}  // namespace kv
