/*
 * Writes doubles as a JSON array, and reads back an array that must hold exactly the wanted number
 * of them. Reader makes one forward pass with no tree in between: read_document expects the
 * bracket, read_elements alternates values and commas, and read_number checks the grammar before
 * converting. The first error ends the pass: fail records it with line and column, and false
 * travels up through the bool methods to read_document, which returns the stored status. As each
 * message carries the position, the order of advance and failed matters.
 */
#include "codec/text/json_array.h"

#include <charconv>
#include <system_error>

#include "codec/text/number_text.h"

namespace kelvanor::text {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Decimal exponent of the first non-zero digit of a validated JSON number, or a value below zero
// for a number smaller than 1. Only its sign matters; the exponent part saturates.
long long leading_exponent(std::string_view number) {
    // 0.0012e5 has one integer digit and its first non-zero digit at index 3, so the result is 1 -
    // 1 - 3 + 5 = 2, matching the value 120.
    long long integer_digits = 0;
    long long first_nonzero = -1;
    long long index = 0;
    bool in_fraction = false;
    std::size_t i = 0;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            in_fraction = true;
        } else if (is_digit(c)) {
            if (c != '0' && first_nonzero < 0) first_nonzero = index;
            if (!in_fraction) ++integer_digits;
            ++index;
        }
    }
    long long exponent = 0;
    bool negative = false;
    if (i < number.size()) {
        ++i;
        // A validated number has a digit after the e and its optional sign, so number[i] exists.
        if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
        for (; i < number.size(); ++i) {
            // Growth stops at ten digits at the latest, which a long long holds with room to
            // spare.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (number[i] - '0');
        }
    }
    if (first_nonzero < 0) return 0;
    return integer_digits - 1 - first_nonzero + (negative ? -exponent : exponent);
}

// Serves one document, as the position cannot be rewound. peek and advance index the text
// directly, so at_end must be ruled out before either.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    ReadStatus read_document(std::span<double> out, std::string_view expected) {
        skip_space();
        if (at_end()) return fail("EOF while parsing a value");
        if (peek() == '[') {
            advance();
            if (!read_elements(out, expected)) return status_;
        } else {
            return refuse_value(expected);
        }
        skip_space();
        // The stray character is consumed first so that the reported column is its own.
        if (!at_end()) {
            advance();
            return fail("trailing characters");
        }
        return {};
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    void advance() {
        const char c = text_[pos_++];
        // An error raised right after consuming a newline is therefore reported at column 0 of the
        // next line.
        if (c == '\n') {
            ++line_;
            column_ = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column_;  // count characters, not UTF-8 continuation bytes
        }
    }

    void skip_space() {
        while (!at_end() && is_json_space(peek())) advance();
    }

    ReadStatus fail(std::string reason) {
        status_.ok = false;
        status_.kind = ExceptionKind::ValueError;
        status_.line = line_;
        status_.column = column_;
        status_.message = std::move(reason);
        status_.message += " at line " + std::to_string(line_) + " column " + std::to_string(column_);
        return status_;
    }

    // The result is false in every case, so a check can end in `condition || failed(...)`.
    bool failed(std::string reason) {
        fail(std::move(reason));
        return false;
    }

    // Elements after the opening bracket, up to and including the closing one.
    bool read_elements(std::span<double> out, std::string_view expected) {
        const std::size_t n = out.size();
        // Without this case the loop below would not run at all and the closing bracket would stay
        // unread.
        if (n == 0) {
            skip_space();
            if (at_end()) return failed("EOF while parsing a list");
            advance();
            return text_[pos_ - 1] == ']' || failed("trailing characters");
        }
        for (std::size_t i = 0; i < n; ++i) {
            skip_space();
            // "[" ends inside a list, while "[1," ends where a value is due.
            if (at_end()) return failed(i == 0 ? "EOF while parsing a list" : "EOF while parsing a value");
            if (peek() == ']') {
                advance();
                // Only the first pass can mean an empty array; later passes follow a comma.
                return failed(i == 0 ? length_reason(0, expected) : "trailing comma");
            }
            // Stored at once: after a later error, `out` keeps the elements read so far.
            if (!read_element(out[i])) return false;
            skip_space();
            if (at_end()) return failed("EOF while parsing a list");
            const char c = peek();
            advance();
            // "[1,2]" with three wanted gets here at i = 1 and reports length 2.
            if (c == ']') return i + 1 == n || failed(length_reason(i + 1, expected));
            if (c != ',') return failed("expected `,` or `]`");
            // A comma after the n-th element already settles the refusal; the rest is not counted,
            // so the message names no length.
            if (i + 1 == n) return refuse_extra_element();
        }
        // Not reached: the last pass returns at `]`, at a wrong character or at the comma too
        // many.
        return true;
    }

    // After the comma that follows the last wanted element.
    bool refuse_extra_element() {
        skip_space();
        if (at_end()) return failed("EOF while parsing a value");
        const char c = peek();
        advance();
        return failed(c == ']' ? "trailing comma" : "trailing characters");
    }

    static std::string length_reason(std::size_t count, std::string_view expected) {
        std::string s = "invalid length " + std::to_string(count) + ", expected ";
        s += expected;
        return s;
    }

    static std::string type_reason(std::string_view kind, std::string_view expected) {
        std::string s = "invalid type: ";
        s += kind;
        s += ", expected ";
        s += expected;
        return s;
    }

    bool read_element(double& value) {
        // The caller has skipped space and ruled out the end of the text.
        const char c = peek();
        if (c == '-' || is_digit(c)) return read_number(value);
        std::string_view kind;
        // A literal must be spelled right before its type is refused: "[nul]" gives "expected
        // value", "[null]" an invalid type.
        if (!read_other_kind(kind)) return false;
        return failed(type_reason(kind, "f64"));
    }

    // A document that is not an array: name its kind in the refusal.
    ReadStatus refuse_value(std::string_view expected) {
        std::string_view kind = "number";
        const char c = peek();
        if (c == '-' || is_digit(c)) {
            double ignored;
            // Read through although the value is dropped, so that a malformed number is reported
            // as such and not as a wrong type.
            if (!read_number(ignored)) return status_;
        } else if (!read_other_kind(kind)) {
            return status_;
        }
        return fail(type_reason(kind, expected));
    }

    // Classifies a value that is not a number. Literals are read whole; for strings, arrays and
    // objects the opening character settles the kind.
    bool read_other_kind(std::string_view& kind) {
        // kind is set to string literals, so the view stays valid after the return. For the
        // literal words nothing is consumed here, as read_literal compares from the first letter.
        switch (peek()) {
        case '[': advance(); kind = "sequence"; return true;
        case '{': advance(); kind = "map"; return true;
        case '"': advance(); kind = "string"; return true;
        case 't': kind = "boolean"; return read_literal("true");
        case 'f': kind = "boolean"; return read_literal("false");
        case 'n': kind = "null"; return read_literal("null");
        default: advance(); return failed("expected value");
        }
    }

    bool read_literal(std::string_view word) {
        for (char w : word) {
            if (at_end()) return failed("EOF while parsing a value");
            const char c = peek();
            advance();
            if (c != w) return failed("expected value");
        }
        return true;
    }

    // Requires a digit at the current position, consumed; a missing one is an error.
    bool expect_digit() {
        if (at_end()) return failed("EOF while parsing a value");
        const char c = peek();
        // Consumed even when it is no digit, so that the error column points at it.
        advance();
        return is_digit(c) || failed("invalid number");
    }

    void skip_digits() {
        while (!at_end() && is_digit(peek())) advance();
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, converted with correct rounding.
    bool read_number(double& value) {
        const std::size_t start = pos_;
        if (peek() == '-') advance();
        if (!expect_digit()) return false;
        // expect_digit has just consumed the first digit, so it lies at pos_ - 1. No digit may
        // follow a leading zero: "01" fails at the 1.
        if (text_[pos_ - 1] == '0') {
            if (!at_end() && is_digit(peek())) {
                advance();
                return failed("invalid number");
            }
        } else {
            skip_digits();
        }
        if (!at_end() && peek() == '.') {
            advance();
            if (!expect_digit()) return false;
            skip_digits();
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            advance();
            if (!at_end() && (peek() == '+' || peek() == '-')) advance();
            if (!expect_digit()) return false;
            skip_digits();
        }
        // The grammar is settled first because from_chars alone accepts forms that JSON does not,
        // such as "-inf", "01" or "1.".
        return convert_number(text_.substr(start, pos_ - start), value);
    }

    bool convert_number(std::string_view number, double& value) {
        const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
        if (r.ec == std::errc{} && r.ptr == number.data() + number.size()) return true;
        if (r.ec != std::errc::result_out_of_range) return failed("invalid number");
        // Out of range either way: a magnitude below the smallest subnormal rounds to zero.
        if (leading_exponent(number) >= 0) return failed("number out of range");
        // from_chars leaves value unchanged on this error, so it is set here. 1e-400 has exponent
        // -400 and becomes zero with its sign kept; 1e400 was refused above.
        value = number[0] == '-' ? -0.0 : 0.0;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 0;
    // Returned only after fail has filled it; success returns a fresh ReadStatus.
    ReadStatus status_;
};

}  // namespace

std::string write_json_array(std::span<const double> values) {
    std::string s = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) s += ',';
        append_json_number(s, values[i]);
    }
    s += ']';
    return s;
}

std::string f64_sequence_expectation(std::size_t count) {
    // The blank before "values" is there for every count, unlike in the pickle codec's
    // value_state_expectation.
    return "a sequence of " + std::to_string(count) + " f64 values";
}

// The contents of `out` count only when the returned status reports success.
ReadStatus read_json_f64_array(std::string_view text, std::span<double> out, std::string_view expected) {
    return Reader(text).read_document(out, expected);
}

}  // namespace kelvanor::text
