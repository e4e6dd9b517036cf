// An owned reference to a Python object, released when its holder ends: at a return, a break or
// a C++ exception. Native code holds one wherever a reference crosses a call that can throw (a
// growing std::vector's std::bad_alloc, a raised PyException, a stopped piece of work), so that
// the unwinding the call wrappers end (frame/entry.h) leaks nothing. Its release may run Python
// code, so a holder ends only where the thread is attached.
//
//   Ref it{PyObject_GetIter(obj)};
//   if (!it) return false;
//   while (Ref item{PyIter_Next(it.get())}) { ... }
#pragma once
#include "frame/python.h"

#include <utility>

namespace kv {

class Ref {
public:
    Ref() = default;
    explicit Ref(PyObject* owned) noexcept : obj_(owned) {}  // takes a new reference, or nullptr
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : obj_(other.release()) {}
    Ref& operator=(Ref&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Ref() { Py_XDECREF(obj_); }

    PyObject* get() const noexcept { return obj_; }
    explicit operator bool() const noexcept { return obj_ != nullptr; }

    // The reference, handed to the caller; the holder is left empty.
    PyObject* release() noexcept { return std::exchange(obj_, nullptr); }
    // Holds `owned` instead, releasing the reference held until now.
    void reset(PyObject* owned = nullptr) noexcept {
        PyObject* old = std::exchange(obj_, owned);
        Py_XDECREF(old);
    }

private:
    PyObject* obj_ = nullptr;
};

}  // namespace kv
