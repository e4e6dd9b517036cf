// States of the double-precision value classes (Vec2, Vec3, Vec4, Quat, Mat3, Mat4, Affine3): a
// tuple of their N components, each a BINFLOAT, in record order (matrices column by column,
// Affine3 its matrix then its translation):
//   80 03 | 28 | N x (47 + 8 bytes big-endian) | 74 | 2E      (5 + 9 N bytes)
#pragma once

#include "codec/pickle/decode_error.h"
#include "codec/pickle/state_reader.h"
#include "codec/pickle/state_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvanor::pickle {

// Component counts of the value classes.
inline constexpr std::size_t vec2_components = 2;
inline constexpr std::size_t vec3_components = 3;
inline constexpr std::size_t vec4_components = 4;
inline constexpr std::size_t quat_components = 4;
inline constexpr std::size_t mat3_components = 9;
inline constexpr std::size_t mat4_components = 16;
inline constexpr std::size_t affine3_components = 12;

// The reader's expectation text: "a sequence of 3 f64 values" for 2, 3 and 4 components,
// "a sequence of 9 f64values" (no blank) for 9, 12 and 16.
std::string value_state_expectation(std::size_t n);

// The body: MARK, one BINFLOAT per component (bits copied, NaN payloads and -0.0 kept), TUPLE.
void write_value_components(StateWriter& w, std::span<const double> components);

// The whole state: PROTO 3, the body, STOP.
std::vector<std::uint8_t> encode_value_state(std::span<const double> components);

// Reads out.size() components from a parsed value: any list, tuple, set or frozenset whose first
// out.size() elements are floats or 64-bit integers; later elements are ignored.
bool read_value_components(Reader& r, Slot s, std::span<double> out);

// Decodes a whole state into out.size() components; `out` is untouched on failure. The decode
// asks the meter's poll.
std::optional<DecodeError> read_value_state(std::span<const std::uint8_t> state, std::span<double> out,
                                            lanewright::PollMeter& meter);
inline std::optional<DecodeError> read_value_state(std::span<const std::uint8_t> state, std::span<double> out) {
    lanewright::PollMeter never;
    return read_value_state(state, out, never);
}

// Vec4: `xyzw` holds the converted constructor arguments; with a state they are replaced by the
// decoded components, without one they stay as they are.
std::optional<DecodeError> read_vec4_pickle_state(std::array<double, 4>& xyzw,
                                                  std::optional<std::span<const std::uint8_t>> state);

// Quat: the x, y, z, w decoded from a state (not normalised).
std::optional<DecodeError> decode_quat_state(std::span<const std::uint8_t> state, std::array<double, 4>& xyzw);

}  // namespace kelvanor::pickle
