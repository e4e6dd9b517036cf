// Error helpers shared by every class: the type-mismatch error, the parameter note of a failed
// conversion, wrapping an error in a RuntimeError with its cause, and the panic exception.
#pragma once
#include "frame/python.h"

#include <string>

namespace kv {

// An internal fault (an index out of bounds, a broken invariant). Thrown by native code, turned
// into the module's panic exception by the call wrappers.
struct Panic {
    std::string message;
};

[[noreturn]] void panic(std::string message);

// A Python exception thrown by native code (a method's own ValueError, say); the call wrappers
// raise it.
struct PyException {
    PyObject* type;
    std::string message;
};

[[noreturn]] inline void raise(PyObject* type, std::string message) {
    throw PyException{type, std::move(message)};
}

// Raises the panic exception (a BaseException subclass created on first use) after writing a
// report to standard error. Returns nullptr for use as a call result.
PyObject* raise_panic(const std::string& message);

// The text of the type-mismatch error: "'{}' object is not an instance of '{}'", or
// "'None' is not an instance of '{}'" for None.
std::string type_mismatch_text(PyObject* obj, const char* expected);

// Raises TypeError with the type-mismatch text; returns nullptr.
PyObject* raise_type_mismatch(PyObject* obj, const char* expected);

// Adds the note "while processing '{param}'" to the pending exception through its add_note
// method. If add_note fails with an ordinary exception, the original is kept without the note. A
// signal handler's exception gets no note: it is not the parameter's failure.
void add_param_note(const char* param);

// For paths that try a reading and fall back when it fails: clears the pending error and returns
// true when it is an Exception; leaves it pending and returns false when it is not (for example
// KeyboardInterrupt or SystemExit) or when a signal handler raised it (frame/signals.h), so the
// caller propagates it.
bool discard_probe_error();

// str(exc) as UTF-8 into `text`, or "<exception str() failed>" where str() fails with an
// ordinary error (dropped): false where it fails with what discard_probe_error keeps (a
// KeyboardInterrupt raised in the exception's own __str__), which is left pending.
bool exception_text(PyObject* exc, std::string& text);

// The texts of a refused borrow (frame/borrow_guard.h): a shared borrow during the exclusive one, and
// the exclusive borrow during any.
inline constexpr char kSharedBorrowRefused[] = "Already mutably borrowed";
inline constexpr char kExclusiveBorrowRefused[] = "Already borrowed";

// Whether exc is the refusal of a borrow: exactly a RuntimeError, no subclass, whose only
// argument is one of the two texts above. A reader that drops the errors of a reading that does
// not fit keeps this one: the object is readable, only not now.
bool is_borrow_refusal(PyObject* exc);

// Replaces the pending exception (if any) with exc_type(message), whose __cause__ is the old one.
void reraise_as(PyObject* exc_type, const std::string& message);

inline void wrap_in_runtime_error(const std::string& message) { reraise_as(PyExc_RuntimeError, message); }

}  // namespace kv
