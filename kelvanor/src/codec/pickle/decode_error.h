// Errors of the state codec, as values. The binding raises them as Python exceptions.
#pragma once

#include <cstddef>
#include <string>

namespace kelvanor::pickle {

enum class ErrorKind { value_error, type_error, overflow_error };

struct DecodeError {
    ErrorKind kind = ErrorKind::value_error;
    // The pickle error's text: "eval error at offset {}: {}" for parsing errors and trailing
    // bytes, "decoding error: {}" for errors of the readers.
    std::string text;

    // The exception message: "pickle decode failed: {text}".
    std::string message() const { return "pickle decode failed: " + text; }
};

inline DecodeError eval_error(std::size_t offset, const std::string& code) {
    return {ErrorKind::value_error, "eval error at offset " + std::to_string(offset) + ": " + code};
}

inline DecodeError decoding_error(const std::string& text) {
    return {ErrorKind::value_error, "decoding error: " + text};
}

}  // namespace kelvanor::pickle
