#include "frame/immortal.h"

#include <cstdint>

namespace kv {

// Only the free-threaded 3.13 interpreter needs this. There a heap type and the objects stored
// in it have one shared atomic reference count, written by every allocation and deallocation of
// an instance and by every load of the class from a module or a global, so calls that make
// objects stop scaling with threads. The interpreter's own static types are immortal: their
// counts are never written (Py_INCREF and Py_DECREF return at once when the local count reads
// _Py_IMMORTAL_REFCNT_LOCAL). Py_SET_REFCNT turns an object owned by the calling thread into
// such an immortal object when the count it is given does not fit the 32-bit local count; a
// collected object is untracked first, as the interpreter does for the objects it makes
// immortal, so the collector never frees it and what it refers to stays reachable through it.
//
// With the GIL a reference count is a plain field that only the thread holding the GIL writes,
// and from 3.14 on the interpreter gives heap types per-thread reference counts itself: in both
// cases this does nothing, and the objects simply live on through the references we keep.
void make_immortal(PyObject* op) {
#if defined(Py_GIL_DISABLED) && PY_VERSION_HEX >= 0x030D0000 && PY_VERSION_HEX < 0x030E0000
    if (PyObject_IS_GC(op)) PyObject_GC_UnTrack(op);
    Py_SET_REFCNT(op, static_cast<Py_ssize_t>(UINT32_MAX) + 1);
#else
    (void)op;
#endif
}

}  // namespace kv
