/*
 * Bridges value-class pickle states to the codec: reading decodes under the signal runner and
 * turns a decode error into ValueError, while writing returns the encoder's bytes unchanged.
 */
#include "codec/pickle/value_state.h"

#include "frame/signals.h"
#include "pickle_state/state_arg.h"

namespace kv {

bool read_value_state(std::span<const std::uint8_t> state, std::span<double> out) {
    std::optional<kelvanor::pickle::DecodeError> error;
    // False here means an exception is already pending, so `error` is not consulted.
    if (!run_with_signals([&](lanewright::PollMeter& meter) {
            error = kelvanor::pickle::read_value_state(state, out, meter);
        }))
        return false;
    if (error) {
        PyErr_SetString(PyExc_ValueError, error->message().c_str());
        return false;
    }
    return true;
}

std::vector<std::uint8_t> write_value_state(std::span<const double> values) {
    return kelvanor::pickle::encode_value_state(values);
}

}  // namespace kv
