// Texts of values inside error messages: quoted strings, quoted opcode bytes, float digits, and
// the kind words of the readers' type errors.
#pragma once

#include "codec/pickle/value_graph.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvanor::pickle {

// "abc" in double quotes; quotes, backslashes and control characters escaped ("\n", "\u{1b}"),
// bytes that are no UTF-8 shown as "\xff". The result is always valid UTF-8.
std::string quoted_text(std::string_view s);

// One byte as a quoted character: 'P', '\n', '\u{0}', 'ÿ' (bytes from 0xA0 as their Latin-1
// character).
std::string quoted_byte(std::uint8_t b);

// Shortest round-trip digits, positional, with ".0" when there is no fraction: "1.0", "-0.0",
// "0.1", "1e300" in full; "NaN", "inf", "-inf".
std::string float_text(double v);

// The Python type name of a kind, for parser errors: "int", "list", "dict", ...
std::string_view kind_name(Kind k);

// The kind word of a type error: "unit value", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"abc\"", "byte array", "sequence", "map".
std::string kind_words(const Graph& g, const Node& n);

// True when `s` is valid UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool valid_utf8(std::string_view s);

}  // namespace kelvanor::pickle
