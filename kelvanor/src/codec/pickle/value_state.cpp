/*
 * Converts between arrays of doubles and their pickled tuple form. Writing frames the components
 * with a StateWriter; reading goes through decode_state, which parses the bytes and hands the root
 * value to read_value_components. The Vec4 and Quat readers at the end get their count of four
 * from the size of their array.
 */
#include "codec/pickle/value_state.h"

#include <algorithm>

namespace kelvanor::pickle {

std::string value_state_expectation(std::size_t n) {
    const char* gap = n < 5 ? " " : "";
    return "a sequence of " + std::to_string(n) + " f64" + gap + "values";
}

void write_value_components(StateWriter& w, std::span<const double> components) {
    w.mark();
    for (double c : components) w.binfloat(c);
    w.tuple();
}

std::vector<std::uint8_t> encode_value_state(std::span<const double> components) {
    StateWriter w;
    w.proto3();
    write_value_components(w, components);
    w.stop();
    return w.take();
}

bool read_value_components(Reader& r, Slot s, std::span<double> out) {
    // Elements are stored as they convert, so a failure part way leaves `out` partly filled.
    return read_fixed_sequence(r, s, out.size(), value_state_expectation(out.size()),
                               [&](std::size_t i, Slot e) { return read_f64(r, e, out[i]); });
}

std::optional<DecodeError> read_value_state(std::span<const std::uint8_t> state, std::span<double> out,
                                            lanewright::PollMeter& meter) {
    // A decode can fail after all components have converted, for instance on bytes after STOP, so
    // they reach `out` only once it returns without an error.
    std::vector<double> values(out.size());
    auto err = decode_state(state, [&](Reader& r, Slot root) { return read_value_components(r, root, values); }, meter);
    if (!err) std::copy(values.begin(), values.end(), out.begin());
    return err;
}

std::optional<DecodeError> read_vec4_pickle_state(std::array<double, 4>& xyzw,
                                                  std::optional<std::span<const std::uint8_t>> state) {
    if (!state) return std::nullopt;
    return read_value_state(*state, xyzw);
}

std::optional<DecodeError> decode_quat_state(std::span<const std::uint8_t> state, std::array<double, 4>& xyzw) {
    return read_value_state(state, xyzw);
}

}  // namespace kelvanor::pickle
