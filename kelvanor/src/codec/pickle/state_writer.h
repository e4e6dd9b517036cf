// The protocol-3 opcode writer of pickle states: appends opcodes straight into a growable byte
// buffer. Only the opcodes a state needs exist here; writing cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvanor::pickle {

namespace op {
inline constexpr std::uint8_t mark = 0x28;         // '('
inline constexpr std::uint8_t stop = 0x2E;         // '.'
inline constexpr std::uint8_t binfloat = 0x47;     // 'G'
inline constexpr std::uint8_t binint = 0x4A;       // 'J'
inline constexpr std::uint8_t none = 0x4E;         // 'N'
inline constexpr std::uint8_t binunicode = 0x58;   // 'X'
inline constexpr std::uint8_t empty_list = 0x5D;   // ']'
inline constexpr std::uint8_t appends = 0x65;      // 'e'
inline constexpr std::uint8_t tuple = 0x74;        // 't'
inline constexpr std::uint8_t setitems = 0x75;     // 'u'
inline constexpr std::uint8_t empty_dict = 0x7D;   // '}'
inline constexpr std::uint8_t proto = 0x80;
inline constexpr std::uint8_t newtrue = 0x88;
inline constexpr std::uint8_t newfalse = 0x89;
inline constexpr std::uint8_t long1 = 0x8A;
}  // namespace op

// Entries of a dictionary and elements of a list are written in batches of this many, each batch
// between MARK and SETITEMS or APPENDS.
inline constexpr std::size_t batch_size = 1000;

class StateWriter {
public:
    // The buffer starts with room for 128 bytes; when a write does not fit, the capacity becomes
    // the larger of twice the old capacity and the length needed (at least 8).
    StateWriter();

    void proto3();  // 0x80 0x03
    void stop();
    void mark();
    void tuple();
    void empty_dict();
    void setitems();
    void empty_list();
    void appends();
    void none();
    void boolean(bool v);
    void binfloat(double v);               // the double's bits, most significant byte first
    void text(std::string_view utf8);      // BINUNICODE with a 4-byte length
    void u32(std::uint32_t v);             // BININT below 2^31, else LONG1 with 5 bytes
    void count(std::uint64_t v);           // BININT below 2^31, else LONG1 with 9 bytes

    std::span<const std::uint8_t> bytes() const { return buf_; }
    std::size_t size() const { return buf_.size(); }
    std::size_t capacity() const { return buf_.capacity(); }
    std::vector<std::uint8_t> take() { return std::move(buf_); }

private:
    std::uint8_t* grow(std::size_t n);  // room for n more bytes; returns where they go
    void byte(std::uint8_t b) { *grow(1) = b; }

    std::vector<std::uint8_t> buf_;
};

// Counts the elements of a growable list as they are written: EMPTY_LIST, and for a non-empty
// list MARK, the elements with APPENDS and a new MARK after every 1000th, and a closing APPENDS.
class ListWriter {
public:
    ListWriter(StateWriter& w, std::size_t n);
    // Call after writing each element.
    void element_done();
    // Call after the last element.
    void finish();

private:
    StateWriter& w_;
    std::size_t n_;
    std::size_t written_ = 0;
};

}  // namespace kelvanor::pickle
