/*
 * Turns native faults and failed conversions into pending Python exceptions. The functions that
 * rework the pending error first take it out with PyErr_GetRaisedException, which leaves none
 * pending and gives them the reference, so each path must either put it back or release it. A
 * panic goes through reraise_as, which chains whatever was pending as the cause of the new
 * exception.
 */
#include "frame/errors.h"

#include "frame/once.h"
#include "frame/ref.h"
#include "frame/signals.h"

#include <atomic>
#include <cstdio>

namespace kv {

void panic(std::string message) { throw Panic{std::move(message)}; }

namespace {

std::atomic<PyObject*> panic_type{nullptr};

PyObject* get_panic_type() {
    // Deriving from BaseException keeps a Python `except Exception` from swallowing a panic.
    return create_once(panic_type, [] { return PyErr_NewException("kelvanor.Panic", PyExc_BaseException, nullptr); });
}

}  // namespace

PyObject* raise_panic(const std::string& message) {
    std::fprintf(stderr, "kelvanor panicked: %s\n", message.c_str());
    std::fflush(stderr);
    // Set aside so that the type is created with no error pending, then put back for reraise_as to
    // find as the cause. If creation fails, its own error stays pending instead.
    PyObject* cause = PyErr_GetRaisedException();
    PyObject* type = get_panic_type();
    if (!type) {
        Py_XDECREF(cause);
        return nullptr;
    }
    PyErr_SetRaisedException(cause);
    reraise_as(type, message);
    return nullptr;
}

std::string type_mismatch_text(PyObject* obj, const char* expected) {
    if (obj == Py_None) return std::string("'None' is not an instance of '") + expected + "'";
    std::string name = Py_TYPE(obj)->tp_name;
    // The qualified name shows nesting: a class Inner defined in Outer reads 'Outer.Inner'.
    // tp_name remains where the lookup or its UTF-8 form fails.
    if (const Ref qualname{PyType_GetQualName(Py_TYPE(obj))})
        if (const char* s = PyUnicode_AsUTF8(qualname.get())) name = s;
    // Drops a failed lookup's error, and also one pending on entry.
    PyErr_Clear();
    return "'" + name + "' object is not an instance of '" + expected + "'";
}

PyObject* raise_type_mismatch(PyObject* obj, const char* expected) {
    PyErr_SetString(PyExc_TypeError, type_mismatch_text(obj, expected).c_str());
    return nullptr;
}

void add_param_note(const char* param) {
    PyObject* exc = PyErr_GetRaisedException();
    if (!exc) return;
    if (is_signal_exception(exc)) {  // the handler's own exception, as it raised it
        PyErr_SetRaisedException(exc);
        return;
    }
    // "N" gives the new string's reference to the call.
    PyObject* result = PyObject_CallMethod(exc, "add_note", "(N)",
                                           PyUnicode_FromFormat("while processing '%s'", param));
    if (result) {
        Py_DECREF(result);
    } else if (!discard_probe_error()) {
        Py_DECREF(exc);  // a KeyboardInterrupt or the like raised by add_note wins
        return;
    }
    PyErr_SetRaisedException(exc);
}

bool discard_probe_error() {
    PyObject* exc = PyErr_GetRaisedException();
    if (!exc) return true;
    if (PyErr_GivenExceptionMatches(exc, PyExc_Exception) && !is_signal_exception(exc)) {
        Py_DECREF(exc);
        return true;
    }
    PyErr_SetRaisedException(exc);
    return false;
}

bool exception_text(PyObject* exc, std::string& text) {
    const Ref str{PyObject_Str(exc)};
    // The bytes belong to `str`, so they are copied into `text` before it is released.
    const char* utf8 = str ? PyUnicode_AsUTF8(str.get()) : nullptr;
    text = utf8 ? utf8 : "<exception str() failed>";
    return discard_probe_error();
}

bool is_borrow_refusal(PyObject* exc) {
    if (!exc || !Py_IS_TYPE(exc, reinterpret_cast<PyTypeObject*>(PyExc_RuntimeError))) return false;
    PyObject* args = PyException_GetArgs(exc);
    bool refusal = false;
    if (args && PyTuple_GET_SIZE(args) == 1) {
        // Borrowed from `args`, which is therefore released only after the comparisons.
        PyObject* text = PyTuple_GET_ITEM(args, 0);
        refusal = PyUnicode_CheckExact(text) &&
                  (PyUnicode_CompareWithASCIIString(text, kSharedBorrowRefused) == 0 ||
                   PyUnicode_CompareWithASCIIString(text, kExclusiveBorrowRefused) == 0);
    }
    Py_XDECREF(args);
    return refusal;
}

void reraise_as(PyObject* exc_type, const std::string& message) {
    PyObject* cause = PyErr_GetRaisedException();
    PyErr_SetString(exc_type, message.c_str());
    PyObject* exc = PyErr_GetRaisedException();
    if (cause) {
        // Both setters steal a reference: the context gets a new one, the cause takes ours.
        PyException_SetContext(exc, Py_NewRef(cause));
        PyException_SetCause(exc, cause);
    }
    PyErr_SetRaisedException(exc);
}

}  // namespace kv
