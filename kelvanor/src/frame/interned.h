// An interned Python string made on first use and kept for the life of the process. Two threads
// may both make it; the first stored survives.
#pragma once
#include "frame/python.h"

#include <atomic>

namespace kv {

struct InternedName {
    const char* text;
    std::atomic<PyObject*> value{nullptr};

    // Borrowed reference, or nullptr with an error set.
    PyObject* get() {
        PyObject* v = value.load(std::memory_order_acquire);
        if (v) [[likely]] return v;
        PyObject* fresh = PyUnicode_InternFromString(text);
        if (!fresh) return nullptr;
        PyObject* expected = nullptr;
        if (!value.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
            Py_DECREF(fresh);
            return expected;
        }
        return fresh;
    }
};

}  // namespace kv
