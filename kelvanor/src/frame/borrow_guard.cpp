/*
 * Raises RuntimeError for a refused borrow; false lets callers return directly.
 */
#include "frame/borrow_guard.h"

namespace kv {

bool BorrowGuard::refuse(const char* text) {
    PyErr_SetString(PyExc_RuntimeError, text);
    return false;
}

}  // namespace kv
