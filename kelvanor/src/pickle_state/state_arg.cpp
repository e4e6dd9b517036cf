/*
 * Turns the Python object given as pickle state into a span of bytes, and packs encoded bytes into
 * the (args, kwargs) pair that pickle's `__getnewargs_ex__` protocol expects. A bytes object is
 * viewed in place, while a bytearray or other sequence is copied first. Both directions use the
 * keyword `__pickle_state__`, which must stay the same in each.
 */
#include "pickle_state/state_arg.h"

#include "frame/errors.h"
#include "frame/signals.h"

#include <algorithm>
#include <new>

namespace kv {

namespace {

constexpr Py_ssize_t max_reserved_state = 1 << 16;  // a reported length only hints the reservation

bool bytes_from_sequence(PyObject* state, std::vector<std::uint8_t>& out) {
    if (!PySequence_Check(state)) {
        raise_type_mismatch(state, "Sequence");
        return false;
    }
    const Py_ssize_t hint = PyObject_LengthHint(state, 0);
    if (hint < 0) return false;
    // A hint of 10,000,000 reserves 65,536 bytes; the vector grows past that as items really
    // arrive.
    out.reserve(static_cast<std::size_t>(std::min(hint, max_reserved_state)));
    const Ref it{PyObject_GetIter(state)};
    if (!it) return false;
    ItemWalk walk;
    while (const Ref item{PyIter_Next(it.get())}) {
        const long v = PyLong_AsLong(item.get());
        if (v == -1 && PyErr_Occurred()) {
            if (!PyErr_ExceptionMatches(PyExc_OverflowError)) break;
            // An int too big for a long, such as 2**70, leaves v at -1, so the range test below
            // gives it the same error as 256.
            PyErr_Clear();
        }
        if (v < 0 || v > 255) {
            PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
            break;
        }
        out.push_back(static_cast<std::uint8_t>(v));
        if (!walk_on(walk)) break;
    }
    // PyIter_Next returns null both at the end and on an error, so the pending exception tells
    // them apart.
    return !PyErr_Occurred();
}

bool bytes_of(PyObject* state, StateBytes& out) {
    if (PyBytes_Check(state)) {
        // The span points into the object's own storage, so this reference must live as long as
        // the span.
        out.held = Ref{Py_NewRef(state)};
        out.bytes = {reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(state)),
                     static_cast<std::size_t>(PyBytes_GET_SIZE(state))};
        return true;
    }
    // Python code may resize a bytearray: it is copied in one step, inside its critical section,
    // which a failed allocation must not leave unended.
    if (PyByteArray_Check(state)) {
        bool copied = true;
        Py_BEGIN_CRITICAL_SECTION(state);
        const auto* p = reinterpret_cast<const std::uint8_t*>(PyByteArray_AS_STRING(state));
        try {
            out.copy.assign(p, p + PyByteArray_GET_SIZE(state));
        } catch (const std::bad_alloc&) {
            copied = false;
        }
        Py_END_CRITICAL_SECTION();
        if (!copied) throw std::bad_alloc();
    } else if (PyUnicode_Check(state)) {
        // A str is a sequence too: without this branch an empty one would pass as an empty state.
        PyErr_SetString(PyExc_TypeError, "a str cannot be used as pickle state");
        return false;
    } else if (!bytes_from_sequence(state, out.copy)) {
        return false;
    }
    // Taken only once the copy is complete, since growth can move its storage.
    out.bytes = out.copy;
    return true;
}

}  // namespace

bool state_arg_bytes(PyObject* state, StateBytes& out) {
    if (bytes_of(state, out)) return true;
    add_param_note("__pickle_state__");
    return false;
}

PyObject* getnewargs_ex(std::span<const std::uint8_t> state) {
    PyObject* args = PyTuple_New(0);
    PyObject* kwargs = PyDict_New();
    PyObject* bytes = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(state.data()),
                                                static_cast<Py_ssize_t>(state.size()));
    PyObject* key = PyUnicode_FromString("__pickle_state__");
    PyObject* result = nullptr;
    // The dict and tuple take their own references, so all four locals are released on success and
    // failure alike.
    if (args && kwargs && bytes && key && PyDict_SetItem(kwargs, key, bytes) == 0)
        result = PyTuple_Pack(2, args, kwargs);
    Py_XDECREF(key);
    Py_XDECREF(bytes);
    Py_XDECREF(kwargs);
    Py_XDECREF(args);
    return result;
}

}  // namespace kv
