/*
 * Decodes a pickled state into caller values: decode_state parses the bytes into a graph, hands a
 * Reader and the root slot to a callback, and frees the graph afterwards. The read functions go
 * through Reader::enter, which charges one value against a budget set by the state's size and
 * checks a shared slot for cycles and unresolved globals before giving out its node. Items past
 * those a fixed sequence needs go through skip, so they are checked as well. Failure is a false
 * return with its text kept in the Reader, so callers must stop at the first false and pass it up.
 */
#include "codec/pickle/state_reader.h"

#include "codec/pickle/texts.h"

#include <algorithm>

namespace kelvanor::pickle {

namespace {
// A node with items goes from unchecked to on_path while they are walked, then to checked; one
// without items goes straight to checked. The last state covers the whole subtree, so a later
// reference need not walk it again.
constexpr std::uint8_t unchecked = 0;
constexpr std::uint8_t on_path = 1;
constexpr std::uint8_t checked = 2;
}  // namespace

// The poll's units (about a nanosecond each) of entering a value, of marking a node unchecked
// (a byte of new memory), and of freeing a block of the graph and each 16 bytes it held.
constexpr std::uint64_t kValueUnits = 16;
constexpr std::uint64_t kMarkUnits = 1;
constexpr std::uint64_t kFreeUnits = 64;
constexpr std::uint64_t kFreedBytesPerUnit = 16;

// The values of a batch (see Reader::left_): some 16 microseconds' worth.
constexpr std::uint64_t kBatchValues = 1024;

// Fixes how many values may be entered. With a bound of 2500, left_ starts at 1024 and allowed_ at
// 1476; the later batches are 1024 and 452, and the 2501st enter fails.
Reader::Reader(const Graph& graph, std::size_t state_size, lanewright::PollMeter& meter) : g_(graph), meter_(meter) {
    const std::uint64_t bound = work_allowance + work_per_byte * static_cast<std::uint64_t>(state_size);
    batch_ = left_ = std::min(kBatchValues, bound);
    allowed_ = bound - batch_;
}

// Runs when left_ is used up: charges the poll for the finished batch, then draws the next from
// allowed_. Checks walk a shared node once, but reads enter it again through each reference, so
// this limit is what stops nested sharing from multiplying the work.
bool Reader::next_batch() {
    lanewright::poll_spend(meter_, batch_ * kValueUnits);
    if (allowed_ == 0) return fail("invalid value: shared values expand beyond the size of the state");
    batch_ = left_ = std::min(kBatchValues, allowed_);
    allowed_ -= batch_;
    return true;
}

bool Reader::fail(std::string text) {
    error_ = std::move(text);
    return false;
}

// Big integers and globals get a text of their own and leave `expected` unused, because the value
// itself cannot be read, whatever type was wanted.
bool Reader::unexpected(const Node& n, std::string_view expected) {
    if (n.kind == Kind::big_integer) return fail("invalid value: integer too large");
    if (n.kind == Kind::global) return fail("unresolved global reference");
    return fail("invalid type: " + kind_words(g_, n) + ", expected " + std::string(expected));
}

bool Reader::invalid_length(std::size_t n, std::string_view expected) {
    return fail("invalid length " + std::to_string(n) + ", expected " + std::string(expected));
}

bool Reader::enter(Slot s, Node& node) {
    if (left_ == 0 && !next_batch()) [[unlikely]] return false;
    --left_;
    // The whole subtree is checked before the caller descends, so a reader that recurses into a
    // shared container cannot loop on a cycle.
    if (s.shared && !skip(s)) return false;
    node = g_.node(s);
    return true;
}

// An immediate slot has no node in the graph, so there is nothing to walk.
bool Reader::skip(Slot s) { return s.immediate || check_value(s.node); }

bool Reader::skip_next(ItemCursor& items, std::uint64_t n) {
    for (; n > 0; --n) {
        if (!skip(items.next())) return false;
    }
    return true;
}

// Depth-first walk without recursion. A node met again while it is on the current path contains
// itself; nodes once checked are not walked again, so all checks of one read cost at most the
// size of the graph. The marks are made at the first check, under the poll.
bool Reader::check_value(std::uint32_t root) {
    if (state_.empty()) {
        const std::size_t nodes = g_.nodes.size();
        // Reserving first keeps the chunked resizes below from moving the marks already made.
        state_.reserve(nodes);
        lanewright::poll_chunks(meter_, nodes, kMarkUnits, [&](std::uint64_t, std::uint64_t end) {
            state_.resize(static_cast<std::size_t>(end), unchecked);
            return true;
        });
    }
    const auto visit = [&](std::uint32_t id) {
        const Node& n = g_.nodes[id];
        if (n.kind == Kind::global) return fail("unresolved global reference");
        const Items items = is_container(n.kind) ? g_.items_of(n) : Items();
        if (!items.empty()) {
            state_[id] = on_path;
            path_.push_back(Walk{id, items.size(), items.cursor()});
        } else {
            state_[id] = checked;
        }
        return true;
    };
    if (state_[root] == checked) return true;
    path_.clear();
    if (!visit(root)) return false;
    while (!path_.empty()) {
        Walk& walk = path_.back();
        if (walk.left == 0) {
            state_[walk.node] = checked;
            path_.pop_back();
            continue;
        }
        // The count and cursor advance, and the slot is copied, before visit runs: its push_back
        // may reallocate path_ and leave `walk` dangling.
        --walk.left;
        const Slot slot = walk.items.next();
        if (slot.immediate) continue;
        const std::uint32_t child = slot.node;
        // If list A holds list B twice, B is already checked at the second reference and passes;
        // if A holds itself, it is met while still on_path and fails.
        if (state_[child] == on_path) return fail("recursive structure found");
        if (state_[child] == unchecked && !visit(child)) return false;
    }
    return true;
}

bool read_f32(Reader& r, Slot s, float& out) {
    Node n;
    if (!r.enter(s, n)) return false;
    if (n.kind == Kind::floating) {
        out = static_cast<float>(n.f);
        return true;
    }
    // Integers are accepted and rounded to the nearest float, so 16777217 reads as 16777216.
    // Booleans are a separate kind and are refused.
    if (n.kind == Kind::integer) {
        out = static_cast<float>(n.i);
        return true;
    }
    return r.unexpected(n, "f32");
}

bool read_f64(Reader& r, Slot s, double& out) {
    Node n;
    if (!r.enter(s, n)) return false;
    if (n.kind == Kind::floating) {
        out = n.f;
        return true;
    }
    if (n.kind == Kind::integer) {
        out = static_cast<double>(n.i);
        return true;
    }
    return r.unexpected(n, "f64");
}

bool read_bool(Reader& r, Slot s, bool& out) {
    Node n;
    if (!r.enter(s, n)) return false;
    if (n.kind == Kind::boolean) {
        out = n.b;
        return true;
    }
    return r.unexpected(n, "a boolean");
}

bool read_u32(Reader& r, Slot s, std::uint32_t& out) {
    Node n;
    if (!r.enter(s, n)) return false;
    if (n.kind != Kind::integer) return r.unexpected(n, "u32");
    // Tested on the signed 64-bit value before the cast, which would otherwise turn 4294967296
    // into 0.
    if (n.i < 0 || n.i > 0xFFFFFFFFll) {
        return r.fail("invalid value: integer `" + std::to_string(n.i) + "`, expected u32");
    }
    out = static_cast<std::uint32_t>(n.i);
    return true;
}

bool read_count(Reader& r, Slot s, std::uint64_t& out) {
    Node n;
    if (!r.enter(s, n)) return false;
    if (n.kind != Kind::integer) return r.unexpected(n, count_expectation);
    // A cast of -1 would give 18446744073709551615. Integers too large for the node's signed field
    // arrive as another kind and are refused above.
    if (n.i < 0) {
        return r.fail("invalid value: integer `" + std::to_string(n.i) + "`, expected " +
                      std::string(count_expectation));
    }
    out = static_cast<std::uint64_t>(n.i);
    return true;
}

bool enter_sequence(Reader& r, Slot s, std::string_view expected, Items& items) {
    Node n;
    if (!r.enter(s, n)) return false;
    if (!is_sequence(n.kind)) return r.unexpected(n, expected);
    items = r.graph().items_of(n);
    return true;
}

// Passes the first n items to `elem` in order. With n = 3, two items are both delivered before the
// length error, so the caller's output may be partly written on failure; five items deliver three
// and have the other two checked.
bool read_fixed_sequence(Reader& r, Slot s, std::size_t n, std::string_view expected,
                         const std::function<bool(std::size_t, Slot)>& elem) {
    Items items;
    if (!enter_sequence(r, s, expected, items)) return false;
    ItemCursor next = items.cursor();
    for (std::size_t i = 0; i < n; ++i) {
        if (i == items.size()) return r.invalid_length(items.size(), expected);
        if (!elem(i, next.next())) return false;
    }
    // The loop has proved size() >= n, so the subtraction cannot wrap.
    return r.skip_next(next, items.size() - n);
}

// An unknown name is not a failure: the result is true with index -1, and the caller decides what
// to do with the value. Text and bytes keys compare alike, byte for byte.
bool match_field(Reader& r, Slot key, std::span<const std::string_view> names, int& index) {
    Node n;
    if (!r.enter(key, n)) return false;
    if (n.kind != Kind::text && n.kind != Kind::bytes) return r.unexpected(n, "field identifier");
    const std::string_view k = r.graph().string_of(n);
    index = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == k) {
            index = static_cast<int>(i);
            break;
        }
    }
    return true;
}

namespace {

// Frees a parsed graph a block at a time, newest first, asking the poll between blocks.
void free_graph(Graph& g, lanewright::PollMeter& meter) {
    // Set by free_newest to the size of the block just freed; 4096 bytes cost 64 + 4096 / 16 = 320
    // units.
    std::size_t bytes = 0;
    while (g.arena.free_newest(bytes)) lanewright::poll_spend(meter, kFreeUnits + bytes / kFreedBytesPerUnit);
}

}  // namespace

std::optional<DecodeError> decode_state(std::span<const std::uint8_t> state,
                                        const std::function<bool(Reader&, Slot)>& read, lanewright::PollMeter& meter) {
    ParsedPickle parsed;
    std::optional<DecodeError> err = parse_pickle(state, parsed, meter);
    if (!err) {
        Reader r(parsed.graph, state.size(), meter);
        // The callback runs before the trailing-bytes test, so it may have filled its output
        // although an error is returned; callers that must keep their old value decode into a
        // temporary.
        if (!read(r, parsed.root)) {
            err = decoding_error(r.error());
        } else if (parsed.end < state.size()) {
            err = eval_error(parsed.end, "trailing bytes found");
        }
    }
    // The Reader refers to this graph and has gone out of scope by now. The callback must not keep
    // pointers to nodes or items beyond this call.
    free_graph(parsed.graph, meter);
    return err;
}

}  // namespace kelvanor::pickle
