/*
 * Gets the shortest round-trip digits by printing the magnitude in scientific form with
 * std::to_chars and splitting that text into digits and a decimal exponent.
 */
#include "codec/text/shortest_digits.h"

#include <charconv>
#include <cmath>

namespace kelvanor::text {

namespace {

// Splits a shortest round-trip scientific text, e.g. "1.2345e+02", "5e-324", "0e+00".
ShortestDigits split_scientific(const char* buf, const char* end) {
    // For "1.2345e+02" the digits become 12345, count 5 and exponent 2.
    ShortestDigits d;
    const char* p = buf;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.' && d.count < static_cast<int>(d.digits.size())) d.digits[d.count++] = *p;
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    if (p < end) {
        ++p;  // 'e'
        const bool negative = *p == '-';
        ++p;  // sign, always written
        int e = 0;
        for (; p < end; ++p) e = e * 10 + (*p - '0');
        d.exponent = negative ? -e : e;
    }
    return d;
}

}  // namespace

ShortestDigits shortest_digits(double magnitude) {
    char buf[32];
    // Without a precision argument to_chars writes the shortest round-trip text; fabs keeps a '-'
    // out of the digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(magnitude), std::chars_format::scientific);
    return split_scientific(buf, r.ptr);
}

ShortestDigits shortest_digits_f32(float magnitude) {
    char buf[32];
    // fabs of a float stays a float, so the digits are shortest for single precision.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(magnitude), std::chars_format::scientific);
    return split_scientific(buf, r.ptr);
}

}  // namespace kelvanor::text
