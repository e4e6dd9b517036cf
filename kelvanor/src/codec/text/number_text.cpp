/*
 * Turns a double or float into one of three text layouts: positional, debug or JSON. Each append
 * function settles non-finite values first, then writes the sign, then handles zero, and only then
 * fetches the shortest digits, which carry no sign. The layouts share the digit writers and differ
 * in when they switch to an exponent and whether an integral value gets ".0". The format functions
 * run the matching append on an empty string.
 */
#include "codec/text/number_text.h"

#include <cmath>
#include <string_view>

#include "codec/text/shortest_digits.h"

namespace kelvanor::text {
namespace {

// The view points into `d`, so it must not outlive it.
std::string_view digit_view(const ShortestDigits& d) { return {d.digits.data(), static_cast<std::size_t>(d.count)}; }

// d1...dn x 10^E without an exponent; returns whether a decimal point was written.
bool append_plain_digits(std::string& out, const ShortestDigits& d) {
    const std::string_view digits = digit_view(d);
    const int n = d.count;
    const int e = d.exponent;
    // Digits 15 with exponent -3 get two zeros after the point: 0.0015.
    if (e < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += digits;
        return true;
    }
    // The point falls inside the digits: 12345 with exponent 2 splits after three of them, giving
    // 123.45.
    if (e < n - 1) {
        out += digits.substr(0, static_cast<std::size_t>(e + 1));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(e + 1));
        return true;
    }
    // Digits 15 with exponent 3 are padded with 3 - 2 + 1 = 2 zeros, giving 1500; the false return
    // lets callers add ".0".
    out += digits;
    out.append(static_cast<std::size_t>(e - n + 1), '0');
    return false;
}

// d1[.d2...dn]e[sign]|E|; `plus` selects whether a positive exponent carries "+".
void append_exponent_digits(std::string& out, const ShortestDigits& d, bool plus) {
    const std::string_view digits = digit_view(d);
    out += digits[0];
    if (d.count > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    if (d.exponent < 0) {
        out += '-';
    } else if (plus) {
        out += '+';
    }
    out += std::to_string(d.exponent < 0 ? -d.exponent : d.exponent);
}

// Writes "NaN", "inf" or "-inf" and returns true for a non-finite value.
bool append_non_finite(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return true;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

// Tests the sign bit because v < 0 would miss negative zero.
void append_sign(std::string& out, double v) {
    if (std::signbit(v)) out += '-';
}

}  // namespace

void append_positional(std::string& out, double v) {
    if (append_non_finite(out, v)) return;
    append_sign(out, v);
    if (v == 0.0) {
        out += '0';
        return;
    }
    append_plain_digits(out, shortest_digits(v));
}

void append_positional_f32(std::string& out, float v) {
    if (append_non_finite(out, v)) return;
    append_sign(out, v);
    if (v == 0.0f) {
        out += '0';
        return;
    }
    // Widening to double first would spell the f32 nearest 0.1 as 0.10000000149011612.
    append_plain_digits(out, shortest_digits_f32(v));
}

void append_debug(std::string& out, double v) {
    if (append_non_finite(out, v)) return;
    append_sign(out, v);
    // Zero must leave here: being below 1e-4, it would otherwise print as "0e0".
    if (v == 0.0) {
        out += "0.0";
        return;
    }
    const double a = std::fabs(v);
    const ShortestDigits d = shortest_digits(v);
    if (a >= 1e16 || a < 1e-4) {
        append_exponent_digits(out, d, false);
    } else if (!append_plain_digits(out, d)) {
        out += ".0";
    }
}

void append_json_number(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    append_sign(out, v);
    if (v == 0.0) {
        out += "0.0";
        return;
    }
    const ShortestDigits d = shortest_digits(v);
    // The decimal exponent decides, so 1e-5 stays "0.00001" while 1e16 becomes "1e+16".
    if (d.exponent < -5 || d.exponent > 15) {
        append_exponent_digits(out, d, true);
    } else if (!append_plain_digits(out, d)) {
        out += ".0";
    }
}

std::string format_positional(double v) {
    std::string s;
    append_positional(s, v);
    return s;
}

std::string format_positional_f32(float v) {
    std::string s;
    append_positional_f32(s, v);
    return s;
}

std::string format_debug(double v) {
    std::string s;
    append_debug(s, v);
    return s;
}

std::string format_json_number(double v) {
    std::string s;
    append_json_number(s, v);
    return s;
}

}  // namespace kelvanor::text
