// Flat JSON arrays of doubles: the compact writer and a strict reader for exactly N numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvanor::text {

// The interpreter exception a failed read is raised as.
enum class ExceptionKind : std::uint8_t { ValueError };

struct ReadStatus {
    bool ok = true;
    ExceptionKind kind = ExceptionKind::ValueError;
    std::string message;  // "{reason} at line {line} column {column}" when !ok
    std::size_t line = 0;
    std::size_t column = 0;
};

// "[" values "," ... "]" without whitespace, each in the JSON number form ("null" when not finite).
std::string write_json_array(std::span<const double> values);

// The text naming the expected document in the reader's messages: "a sequence of {count} f64 values".
std::string f64_sequence_expectation(std::size_t count);

// Reads `text` (UTF-8) as one JSON array of exactly out.size() numbers, optionally surrounded by
// whitespace, converting each number to the nearest double. `expected` names the array in the
// messages "invalid type: {}, expected {}" and "invalid length {}, expected {}". On failure the
// status carries the message and the position of the last character read (line from 1, column 0
// when nothing was read on that line); `out` is then left partly written.
ReadStatus read_json_f64_array(std::string_view text, std::span<double> out, std::string_view expected);

}  // namespace kelvanor::text
