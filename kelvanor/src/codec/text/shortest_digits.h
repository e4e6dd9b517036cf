// The shortest decimal digit string that reads back to a given double (or float), split into digits
// and exponent.
#pragma once

#include <array>

namespace kelvanor::text {

// |v| = d1.d2...dn x 10^exponent, with d1 and dn not zero. Among several shortest strings the one
// nearest to the value. A zero gives the single digit '0' and exponent 0.
struct ShortestDigits {
    std::array<char, 17> digits{};
    int count = 0;
    int exponent = 0;
};

// `magnitude` must be finite; its sign is ignored.
ShortestDigits shortest_digits(double magnitude);

// The same for a single-precision value: the shortest digits that read back to the same f32.
ShortestDigits shortest_digits_f32(float magnitude);

}  // namespace kelvanor::text
