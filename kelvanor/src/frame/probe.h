// Reading the other operand of an operator or of `==`: the class's converter run quietly, so a
// value that merely does not convert costs no exception object, while an exception raised by
// the object's own code (not an Exception: KeyboardInterrupt, SystemExit) is kept.
#pragma once
#include "convert/number.h"
#include "frame/bound.h"
#include "frame/errors.h"

namespace kv {

enum class Probe { ok, mismatch, error };

inline Probe probe_outcome(bool ok) {
    if (ok) return Probe::ok;
    return discard_probe_error() ? Probe::mismatch : Probe::error;
}

// No record reads from an int (records are read from instances, sequences, attributes and
// arrays), so an exact int is a mismatch at the cost of a type check: a number operand of `*` or
// `==` is not asked for attributes first.
template <BoundRecord R>
Probe probe(PyObject* obj, R& out) {
    if (PyLong_CheckExact(obj)) [[unlikely]] return Probe::mismatch;
    return probe_outcome(Bound<R>::extract(obj, out, Mode::quiet));
}

inline Probe probe_number(PyObject* obj, double& out) { return probe_outcome(read_f64(obj, out, Mode::quiet)); }

// The result of an operator whose operand did not convert: NotImplemented, or nullptr with the
// kept exception.
inline PyObject* not_converted(Probe p) {
    if (p == Probe::error) return nullptr;
    Py_RETURN_NOTIMPLEMENTED;
}

}  // namespace kv
