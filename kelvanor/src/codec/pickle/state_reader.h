// Reading parsed states: the reader context every field and record reader works through, the
// readers of the scalar field kinds, and the state decoder (parse, read, refuse trailing bytes).
//
// Every value a reader converts is entered through Reader::enter, which bounds the work of the
// whole read in proportion to the state's length: memo references may share one value many
// times, but converting it again each time is paid for. A value reached through a memo reference,
// and every value skipped without conversion, is first checked to contain neither itself nor a
// global reference (each node is checked at most once per read). Every value entered counts
// against the caller's poll (varying/poll.h), whose stop ends the read with WorkStopped.
#pragma once

#include "codec/pickle/decode_error.h"
#include "codec/pickle/parser.h"
#include "codec/pickle/value_graph.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvanor::pickle {

// A read may enter at most this many values per byte of state (plus a fixed allowance).
inline constexpr std::uint64_t work_per_byte = 16;
inline constexpr std::uint64_t work_allowance = 4096;

class Reader {
public:
    Reader(const Graph& graph, std::size_t state_size, lanewright::PollMeter& meter);

    const Graph& graph() const { return g_; }
    // The caller's poll, for readers that do long work of their own on what they read.
    lanewright::PollMeter& meter() { return meter_; }

    // The node of a slot, counted against the work bound; for a shared slot, after checking the
    // value it refers to. False with the error set.
    bool enter(Slot s, Node& node);
    // A value passed over without conversion (an unknown field, elements past the last field):
    // checked for self-containment and global references only.
    bool skip(Slot s);
    // Skips the next n items of a cursor.
    bool skip_next(ItemCursor& items, std::uint64_t n);

    // Sets the error (the text that follows "decoding error: ") and returns false.
    bool fail(std::string text);
    // "invalid type: {kind}, expected {expected}"; for integers beyond 64 bits "invalid value:
    // integer too large", for globals "unresolved global reference".
    bool unexpected(const Node& n, std::string_view expected);
    // "invalid length {n}, expected {expected}".
    bool invalid_length(std::size_t n, std::string_view expected);

    const std::string& error() const { return error_; }

private:
    // A container on the path of check_value: its items not yet walked.
    struct Walk {
        std::uint32_t node;
        std::uint64_t left;
        ItemCursor items;
    };

    bool next_batch();
    bool check_value(std::uint32_t node);

    const Graph& g_;
    lanewright::PollMeter& meter_;
    // Values are entered in batches, counted against the poll and the work bound as each ends:
    // `left_` values remain in the current batch of `batch_`, and the bound allows `allowed_`
    // more after it.
    std::uint64_t left_;
    std::uint64_t batch_;
    std::uint64_t allowed_;
    std::vector<std::uint8_t> state_;  // per node: unchecked, on the current path, checked; made at the first check
    std::vector<Walk> path_;
    std::string error_;
};

// Scalar field kinds. Each converts one value or fails with the texts of the record readers.
bool read_f32(Reader& r, Slot s, float& out);          // float narrowed, or 64-bit integer
bool read_f64(Reader& r, Slot s, double& out);         // float, or 64-bit integer
bool read_bool(Reader& r, Slot s, bool& out);          // booleans only
bool read_u32(Reader& r, Slot s, std::uint32_t& out);  // 0 to 2^32 - 1
bool read_count(Reader& r, Slot s, std::uint64_t& out);  // 0 to 2^63 - 1

// The expectation text of a count: the name of the unsigned machine-size integer type.
inline constexpr std::string_view count_expectation = "usize";

// Enters a list, tuple, set or frozenset and returns its items in the order stored; any other
// kind fails with "invalid type: {}, expected {expected}".
bool enter_sequence(Reader& r, Slot s, std::string_view expected, Items& items);

// Reads the first n items of a sequence with elem(i, slot) -> bool, in order; a shorter sequence
// fails with "invalid length {}, expected {expected}" after its items have been read; items after
// the n-th are skipped.
bool read_fixed_sequence(Reader& r, Slot s, std::size_t n, std::string_view expected,
                         const std::function<bool(std::size_t, Slot)>& elem);

// Matches a dictionary key against field names: sets index to the field's position, or -1 for an
// unknown text or byte-string key; other keys fail ("expected field identifier").
bool match_field(Reader& r, Slot key, std::span<const std::string_view> names, int& index);

// Parses `state` as one pickle, converts its value with `read`, refuses bytes after STOP, then
// frees the parsed graph. The parse, the read and the freeing ask the meter's poll (a stop ends
// the decode with WorkStopped): `read` converts into the caller's own locals, which the caller
// keeps only once the decode has returned without an error.
std::optional<DecodeError> decode_state(std::span<const std::uint8_t> state,
                                        const std::function<bool(Reader&, Slot)>& read, lanewright::PollMeter& meter);
inline std::optional<DecodeError> decode_state(std::span<const std::uint8_t> state,
                                               const std::function<bool(Reader&, Slot)>& read) {
    lanewright::PollMeter never;
    return decode_state(state, read, never);
}

}  // namespace kelvanor::pickle
