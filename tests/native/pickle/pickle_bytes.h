// Builds pickles opcode by opcode for the tests, including opcodes the state writer never uses.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

// Each appender adds to b and returns the same object, so calls chain in pickle stream order.
// Nothing tracks the pickle stack, so malformed streams can be built too, and a Pk without a
// protocol header or STOP serves as a fragment for raw().
struct Pk {
    std::string b;

    Pk() = default;
    explicit Pk(std::string_view raw) : b(raw) {}

    static Pk proto3() { return Pk("\x80\x03"); }

    // A literal passed here ends at its first zero byte, so callers append zeros through u64(0)
    // instead.
    Pk& raw(std::string_view s) {
        b += s;
        return *this;
    }
    Pk& op(char c) {
        b += c;
        return *this;
    }
    // Lowest byte first: 6 becomes 06 00 00 00.
    Pk& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
        return *this;
    }
    Pk& u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) b += static_cast<char>(v >> (8 * i));
        return *this;
    }
    // Unlike the integers, BINFLOAT is big-endian, so the loop starts at the top byte: 1.0 gives
    // 47 3F F0 and six zero bytes.
    Pk& f(double v) {  // BINFLOAT
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        b += 'G';
        for (int i = 7; i >= 0; --i) b += static_cast<char>(bits >> (8 * i));
        return *this;
    }
    // BININT1 is unsigned, so -1 takes BININT as 4A FF FF FF FF; 4294967296 no longer fits 32 bits
    // and takes LONG1.
    Pk& i(std::int64_t v) {  // BININT1, BININT or LONG1 with 8 bytes
        if (v >= 0 && v < 256) {
            b += 'K';
            b += static_cast<char>(v);
        } else if (v >= INT32_MIN && v <= INT32_MAX) {
            b += 'J';
            u32(static_cast<std::uint32_t>(v));
        } else {
            b += "\x8a\x08";
            u64(static_cast<std::uint64_t>(v));
        }
        return *this;
    }
    Pk& s(std::string_view t) {  // BINUNICODE
        b += 'X';
        u32(static_cast<std::uint32_t>(t.size()));
        b += t;
        return *this;
    }
    // The length field is a single byte, so t may hold at most 255 bytes.
    Pk& by(std::string_view t) {  // SHORT_BINBYTES
        b += 'C';
        b += static_cast<char>(t.size());
        b += t;
        return *this;
    }
    Pk& mark() { return op('('); }
    Pk& tuple() { return op('t'); }
    Pk& list() { return op(']'); }
    Pk& dict() { return op('}'); }
    Pk& setitems() { return op('u'); }
    Pk& appends() { return op('e'); }
    Pk& none() { return op('N'); }
    Pk& stop() { return op('.'); }
    Pk& put(std::uint8_t id) { return op('q').op(static_cast<char>(id)); }
    Pk& get(std::uint8_t id) { return op('h').op(static_cast<char>(id)); }
    Pk& point(double x, double y, double z) { return mark().f(x).f(y).f(z).tuple(); }

    // The view borrows b, so a later append may invalidate it.
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(b.data()), b.size()};
    }
};

inline std::span<const std::uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Pairs are separated by single spaces with none at the end; empty input gives an empty string.
inline std::string hex(std::span<const std::uint8_t> b) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i) out += ' ';
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}
