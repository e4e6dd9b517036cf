// Number texts of the value and shape classes: the display form of repr/str (f64 and f32), the
// transform debug form and the JSON number form. Each comes as an append to a string and as a returning variant.
#pragma once

#include <string>

namespace kelvanor::text {

// Display form: shortest round-trip digits laid out positionally, never an exponent, no forced ".0".
// "1", "2.5", "-0", "0.0000001", "1000000000000000000000", "NaN" (any sign), "inf", "-inf".
void append_positional(std::string& out, double v);
std::string format_positional(double v);

// The display form of a single-precision value: the shortest digits that read back to the same
// f32, laid out as above ("0.1" for the f32 nearest 0.1, "0.0000001" for the f32 nearest 1e-7).
void append_positional_f32(std::string& out, float v);
std::string format_positional_f32(float v);

// Debug form: exponent notation for 1e16 <= |v| and 0 < |v| < 1e-4 ("1e16", "1.5e-7", "-2.5e20"),
// otherwise positional with at least one fractional digit ("1.0", "-0.0", "0.5"); "NaN", "inf", "-inf".
void append_debug(std::string& out, double v);
std::string format_debug(double v);

// JSON number form: positional with ".0" on integral values for decimal exponents -5 to 15 ("1.0",
// "0.00001", "-0.0"), otherwise exponent notation with a signed exponent ("1e+16", "1.25e-7");
// "null" for NaN and the infinities.
void append_json_number(std::string& out, double v);
std::string format_json_number(double v);

}  // namespace kelvanor::text
