/*
 * Renders parsed values and raw bytes as readable text for error messages. kind_words picks the
 * wording for a node and hands strings to quoted_text and floats to float_text. quoted_text and
 * quoted_byte share one set of ASCII escapes, while quoted_text and valid_utf8 share one UTF-8
 * decoder, so checking and printing agree on what is valid. No state is kept between calls.
 */
#include "codec/pickle/texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelvanor::pickle {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when there is none.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    // i must be below s.size(), as the lead byte is read before any length check.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = at(i);
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // C0 and C1 are left out: they could only start overlong two-byte forms, so the overlong test
    // below needs only lengths 3 and 4.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off by the end of the text is not read past it.
    if (s.size() - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char b = at(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return 0;  // overlong
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;                             // surrogate
    // Lead F4 alone would still let values up to 0x13FFFF through.
    if (cp > 0x10FFFF) return 0;
    return len;
}

void append_hex(std::string& out, unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    out += buf;
}

// Escapes of one ASCII character inside a quoted string or character; false when it is plain.
bool append_ascii_escape(std::string& out, unsigned char c, char quote) {
    switch (c) {
        case '\t': out += "\\t"; return true;
        case '\r': out += "\\r"; return true;
        case '\n': out += "\\n"; return true;
        case '\\': out += "\\\\"; return true;
        case '\0': out += "\\0"; return true;
        default: break;
    }
    // Only the enclosing quote is escaped: an apostrophe stays plain in a string, a double quote
    // stays plain in a character.
    if (c == static_cast<unsigned char>(quote)) {
        out += '\\';
        out += quote;
        return true;
    }
    if (c < 0x20 || c == 0x7F) {
        out += "\\u{";
        append_hex(out, c);
        out += '}';
        return true;
    }
    return false;
}

}  // namespace

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_sequence(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string quoted_text(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (!append_ascii_escape(out, c, '"')) out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t n = utf8_sequence(s, i);
        // Just the one bad byte is escaped and decoding starts afresh at the next, so valid text
        // after it still appears as it is.
        if (n == 0) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    out += '"';
    return out;
}

std::string quoted_byte(std::uint8_t b) {
    std::string out = "'";
    if (b < 0x80) {
        if (!append_ascii_escape(out, b, '\'')) out += static_cast<char>(b);
    } else if (b < 0xA0 || b == 0xAD) {
        // C1 controls and the soft hyphen (0xAD) have no dependable visible form, so they are
        // shown by number.
        out += "\\u{";
        append_hex(out, b);
        out += '}';
    } else {
        // The byte value is the code point, written here as two UTF-8 bytes: 0xFF becomes C3 BF.
        out += static_cast<char>(0xC0 | (b >> 6));
        out += static_cast<char>(0x80 | (b & 0x3F));
    }
    out += '\'';
    return out;
}

std::string float_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Room for every finite double in fixed form: up to 309 integer digits, or around 324
    // decimals, with sign and point. That is why res.ec goes unchecked.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string out(buf, res.ptr);
    // to_chars writes whole numbers bare, so 1 becomes "1.0" and negative zero "-0.0".
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

std::string_view kind_name(Kind k) {
    switch (k) {
        case Kind::none: return "None";
        case Kind::boolean: return "bool";
        case Kind::integer:
        case Kind::big_integer: return "int";
        case Kind::floating: return "float";
        case Kind::text: return "str";
        case Kind::bytes: return "bytes";
        case Kind::list: return "list";
        case Kind::tuple: return "tuple";
        case Kind::set: return "set";
        case Kind::frozenset: return "frozenset";
        case Kind::dict: return "dict";
        case Kind::global: return "global";
    }
    return "value";
}

std::string kind_words(const Graph& g, const Node& n) {
    switch (n.kind) {
        case Kind::none: return "unit value";
        case Kind::boolean: return n.b ? "boolean `true`" : "boolean `false`";
        case Kind::integer: return "integer `" + std::to_string(n.i) + "`";
        // No digits here: the graph keeps only the sign of such an integer.
        case Kind::big_integer: return "integer";
        case Kind::floating: return "floating point `" + float_text(n.f) + "`";
        case Kind::text: return "string " + quoted_text(g.string_of(n));
        case Kind::bytes: return "byte array";
        case Kind::list:
        case Kind::tuple:
        case Kind::set:
        case Kind::frozenset: return "sequence";
        case Kind::dict: return "map";
        case Kind::global: return "global reference";
    }
    return "value";
}

}  // namespace kelvanor::pickle
