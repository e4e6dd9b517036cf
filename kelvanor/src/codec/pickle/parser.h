// The pickle parser: runs the opcodes of protocols 0 to 5 on a private stack until STOP and
// leaves the result as a value graph. It never resolves a global, imports or calls anything:
// globals stay unresolved references, and every opcode that would call one fails.
//
// Cost is linear in the input: every opcode reads its own bytes and moves at most the items it
// pops; every length prefix is checked against the bytes that remain before anything is
// allocated; memo ids live in a hash map, so a large id costs no more than a small one; strings
// are not copied but viewed where they lie in the input.
// Every opcode counts its work (the bytes it reads and the graph memory it writes) against the
// caller's poll (varying/poll.h), whose stop ends the parse with WorkStopped.
#pragma once

#include "codec/pickle/decode_error.h"
#include "codec/pickle/value_graph.h"
#include "varying/poll.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvanor::pickle {

// Open MARKs and container nesting (measured when an item is placed) are bounded by this.
inline constexpr std::size_t max_nesting = 1000;

struct ParsedPickle {
    Graph graph;
    Slot root;
    std::size_t end = 0;  // bytes consumed, STOP included
};

// Parses one pickle from the start of `bytes` into `out`, as constructed (unparsed); bytes after
// its STOP are left to the caller. The graph's strings view `bytes`, which must outlive it.
// Errors are "eval error at offset {}: {}".
std::optional<DecodeError> parse_pickle(std::span<const std::uint8_t> bytes, ParsedPickle& out,
                                        lanewright::PollMeter& meter);
inline std::optional<DecodeError> parse_pickle(std::span<const std::uint8_t> bytes, ParsedPickle& out) {
    lanewright::PollMeter never;
    return parse_pickle(bytes, out, never);
}

}  // namespace kelvanor::pickle
