// The Python side of pickle states: the `__pickle_state__` constructor argument turned into
// bytes, and the result of `__getnewargs_ex__`.
#pragma once
#include "frame/python.h"
#include "frame/ref.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kv {

// The bytes of a `__pickle_state__` argument: a bytes object's own buffer, read in place under a
// reference of its own (a bytes object never changes, so nothing a signal handler or another
// thread does moves or frees it), or a copy of the argument's bytes.
struct StateBytes {
    Ref held;  // the bytes object viewed, when one is
    std::vector<std::uint8_t> copy;
    std::span<const std::uint8_t> bytes;

    operator std::span<const std::uint8_t>() const { return bytes; }
};

// Accepts bytes (or a subclass; viewed in place), a bytearray (copied in one step inside its
// critical section) or any other non-str sequence of integers 0 to 255 (read item by item, the
// signal handlers run every so many items). False with the error set, noted with "while
// processing '__pickle_state__'".
bool state_arg_bytes(PyObject* state, StateBytes& out);

// ((), {"__pickle_state__": bytes(state)}), or nullptr with the error set.
PyObject* getnewargs_ex(std::span<const std::uint8_t> state);

// The N doubles of a value-class state; false with ValueError "pickle decode failed: {}" (or a
// signal handler's exception) set.
bool read_value_state(std::span<const std::uint8_t> state, std::span<double> out);

// The protocol-3 state of a value class: a tuple of its doubles.
std::vector<std::uint8_t> write_value_state(std::span<const double> values);

}  // namespace kv
