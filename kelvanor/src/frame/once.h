// Process-wide Python objects made on first use. Two threads may both make one; the first stored
// survives and the other is released, so callers never hold a lock while running Python code.
#pragma once
#include "frame/python.h"

#include <atomic>

namespace kv {

// The object in `cell`, made by `make()` (a new reference, or nullptr with an error set) when the
// cell is still empty. Borrowed result; the cell keeps its reference for the process.
template <class T, class Make>
T* create_once(std::atomic<T*>& cell, Make&& make) {
    if (T* v = cell.load(std::memory_order_acquire)) [[likely]] return v;
    T* fresh = make();
    if (!fresh) return nullptr;
    T* expected = nullptr;
    if (!cell.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
        Py_DECREF(reinterpret_cast<PyObject*>(fresh));
        return expected;
    }
    return fresh;
}

}  // namespace kv
