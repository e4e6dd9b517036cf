/*
 * Sets a refused borrow's RuntimeError and yields false to pass on.
 */
#include "frame/borrow.h"

namespace kv {

bool BorrowGuard::refuse(const char* text) {
    PyErr_SetString(PyExc_RuntimeError, text);
    return false;
}

}  // namespace kv
