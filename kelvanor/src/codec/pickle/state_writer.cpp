/*
 * Builds a pickle state opcode by opcode in one byte buffer: each write claims its exact length
 * through grow, then fills the bytes in place. Nothing checks that the opcodes form a valid
 * pickle, so the caller must open with proto3, pair marks with tuple, setitems or appends, and end
 * with stop. ListWriter frames elements that the caller writes to the same StateWriter.
 */
#include "codec/pickle/state_writer.h"

#include "codec/pickle/byte_order.h"

#include <algorithm>

namespace kelvanor::pickle {

StateWriter::StateWriter() { buf_.reserve(128); }

// The returned pointer holds only until the next grow, which may move the buffer. A full buffer of
// 128 bytes that needs 9 more goes to 256; one that needs 1000 more goes straight to 1128.
std::uint8_t* StateWriter::grow(std::size_t n) {
    const std::size_t old = buf_.size();
    const std::size_t needed = old + n;
    if (needed > buf_.capacity()) {
        buf_.reserve(std::max({buf_.capacity() * 2, needed, std::size_t{8}}));
    }
    buf_.resize(needed);
    return buf_.data() + old;
}

void StateWriter::proto3() {
    std::uint8_t* p = grow(2);
    p[0] = op::proto;
    p[1] = 3;
}

void StateWriter::stop() { byte(op::stop); }
void StateWriter::mark() { byte(op::mark); }
void StateWriter::tuple() { byte(op::tuple); }
void StateWriter::empty_dict() { byte(op::empty_dict); }
void StateWriter::setitems() { byte(op::setitems); }
void StateWriter::empty_list() { byte(op::empty_list); }
void StateWriter::appends() { byte(op::appends); }
void StateWriter::none() { byte(op::none); }
void StateWriter::boolean(bool v) { byte(v ? op::newtrue : op::newfalse); }

void StateWriter::binfloat(double v) {
    std::uint8_t* p = grow(9);
    p[0] = op::binfloat;
    store_f64_be(p + 1, v);
}

void StateWriter::text(std::string_view utf8) {
    std::uint8_t* p = grow(5 + utf8.size());
    p[0] = op::binunicode;
    store_u32_le(p + 1, static_cast<std::uint32_t>(utf8.size()));
    std::copy(utf8.begin(), utf8.end(), p + 5);
}

void StateWriter::u32(std::uint32_t v) {
    if (v < 0x80000000u) {
        std::uint8_t* p = grow(5);
        p[0] = op::binint;
        store_u32_le(p + 1, v);
        return;
    }
    // Two's complement needs a zero byte above the four value bytes to stay positive.
    std::uint8_t* p = grow(7);
    // 2^31 becomes 8A 05 00 00 00 80 00; as a BININT its top bit would read as a sign.
    p[0] = op::long1;
    p[1] = 5;
    store_u32_le(p + 2, v);
    p[6] = 0;
}

void StateWriter::count(std::uint64_t v) {
    if (v < 0x80000000u) {
        std::uint8_t* p = grow(5);
        p[0] = op::binint;
        store_u32_le(p + 1, static_cast<std::uint32_t>(v));
        return;
    }
    std::uint8_t* p = grow(11);
    p[0] = op::long1;
    p[1] = 9;
    store_u64_le(p + 2, v);
    // The ninth byte keeps counts from 2^63 up positive, as the fifth does in u32.
    p[10] = 0;
}

ListWriter::ListWriter(StateWriter& w, std::size_t n) : w_(w), n_(n) {
    w_.empty_list();
    if (n_ > 0) w_.mark();
}

void ListWriter::element_done() {
    // A list of exactly 1000 ends with an empty batch: the MARK written here, then the APPENDS of
    // finish.
    if (++written_ % batch_size == 0) {
        w_.appends();
        w_.mark();
    }
}

void ListWriter::finish() {
    if (n_ > 0) w_.appends();
}

}  // namespace kelvanor::pickle
