#include "codec/pickle/state_reader.h"

#include "codec/pickle/texts.h"

namespace kelvanor::pickle {

namespace {
constexpr std::uint8_t unchecked = 0;
constexpr std::uint8_t on_path = 1;
constexpr std::uint8_t checked = 2;
}  // namespace

// The poll's units (about a nanosecond each) of entering a value, of marking a node unchecked
// (a byte of new memory), and of freeing an allocation of the graph and each of its items.
constexpr std::uint64_t kValueUnits = 16;
constexpr std::uint64_t kMarkUnits = 1;
constexpr std::uint64_t kFreeUnits = 64;
constexpr std::uint64_t kFreedItemUnits = 1;

Reader::Reader(const Graph& graph, std::size_t state_size, lanewright::PollMeter& meter)
    : g_(graph), meter_(meter), budget_(work_allowance + work_per_byte * static_cast<std::uint64_t>(state_size)) {
    const std::size_t nodes = graph.nodes.size();
    state_.reserve(nodes);
    lanewright::poll_chunks(meter_, nodes, kMarkUnits, [&](std::uint64_t, std::uint64_t end) {
        state_.resize(static_cast<std::size_t>(end), unchecked);
        return true;
    });
}

bool Reader::fail(std::string text) {
    error_ = std::move(text);
    return false;
}

bool Reader::unexpected(const Node& n, std::string_view expected) {
    if (n.kind == Kind::big_integer) return fail("invalid value: integer too large");
    if (n.kind == Kind::global) return fail("unresolved global reference");
    return fail("invalid type: " + kind_words(g_, n) + ", expected " + std::string(expected));
}

bool Reader::invalid_length(std::size_t n, std::string_view expected) {
    return fail("invalid length " + std::to_string(n) + ", expected " + std::string(expected));
}

bool Reader::enter(Slot s, const Node*& node) {
    if (++work_ > budget_) return fail("invalid value: shared values expand beyond the size of the state");
    lanewright::poll_spend(meter_, kValueUnits);
    if (s.shared && !check_value(s.node)) return false;
    node = &g_.nodes[s.node];
    return true;
}

bool Reader::skip(Slot s) { return check_value(s.node); }

bool Reader::skip_from(const Items& items, std::size_t first) {
    for (std::size_t i = first; i < items.size(); ++i) {
        if (!skip(items[i])) return false;
    }
    return true;
}

// Depth-first walk without recursion. A node met again while it is on the current path contains
// itself; nodes once checked are not walked again, so all checks of one read cost at most the
// size of the graph.
bool Reader::check_value(std::uint32_t root) {
    const auto visit = [&](std::uint32_t id) {
        const Node& n = g_.nodes[id];
        if (n.kind == Kind::global) return fail("unresolved global reference");
        if (is_container(n.kind) && !g_.items_of(n).empty()) {
            state_[id] = on_path;
            path_.emplace_back(id, 0);
        } else {
            state_[id] = checked;
        }
        return true;
    };
    if (state_[root] == checked) return true;
    path_.clear();
    if (!visit(root)) return false;
    while (!path_.empty()) {
        auto& [id, next] = path_.back();
        const auto& items = g_.items_of(g_.nodes[id]);
        if (next == items.size()) {
            state_[id] = checked;
            path_.pop_back();
            continue;
        }
        const std::uint32_t child = items[next++].node;
        if (state_[child] == on_path) return fail("recursive structure found");
        if (state_[child] == unchecked && !visit(child)) return false;
    }
    return true;
}

bool read_f32(Reader& r, Slot s, float& out) {
    const Node* n = nullptr;
    if (!r.enter(s, n)) return false;
    if (n->kind == Kind::floating) {
        out = static_cast<float>(n->f);
        return true;
    }
    if (n->kind == Kind::integer) {
        out = static_cast<float>(n->i);
        return true;
    }
    return r.unexpected(*n, "f32");
}

bool read_f64(Reader& r, Slot s, double& out) {
    const Node* n = nullptr;
    if (!r.enter(s, n)) return false;
    if (n->kind == Kind::floating) {
        out = n->f;
        return true;
    }
    if (n->kind == Kind::integer) {
        out = static_cast<double>(n->i);
        return true;
    }
    return r.unexpected(*n, "f64");
}

bool read_bool(Reader& r, Slot s, bool& out) {
    const Node* n = nullptr;
    if (!r.enter(s, n)) return false;
    if (n->kind == Kind::boolean) {
        out = n->b;
        return true;
    }
    return r.unexpected(*n, "a boolean");
}

bool read_u32(Reader& r, Slot s, std::uint32_t& out) {
    const Node* n = nullptr;
    if (!r.enter(s, n)) return false;
    if (n->kind != Kind::integer) return r.unexpected(*n, "u32");
    if (n->i < 0 || n->i > 0xFFFFFFFFll) {
        return r.fail("invalid value: integer `" + std::to_string(n->i) + "`, expected u32");
    }
    out = static_cast<std::uint32_t>(n->i);
    return true;
}

bool read_count(Reader& r, Slot s, std::uint64_t& out) {
    const Node* n = nullptr;
    if (!r.enter(s, n)) return false;
    if (n->kind != Kind::integer) return r.unexpected(*n, count_expectation);
    if (n->i < 0) {
        return r.fail("invalid value: integer `" + std::to_string(n->i) + "`, expected " +
                      std::string(count_expectation));
    }
    out = static_cast<std::uint64_t>(n->i);
    return true;
}

bool enter_sequence(Reader& r, Slot s, std::string_view expected, const Items*& items) {
    const Node* n = nullptr;
    if (!r.enter(s, n)) return false;
    if (!is_sequence(n->kind)) return r.unexpected(*n, expected);
    items = &r.graph().items_of(*n);
    return true;
}

bool read_fixed_sequence(Reader& r, Slot s, std::size_t n, std::string_view expected,
                         const std::function<bool(std::size_t, Slot)>& elem) {
    const Items* items = nullptr;
    if (!enter_sequence(r, s, expected, items)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == items->size()) return r.invalid_length(items->size(), expected);
        if (!elem(i, (*items)[i])) return false;
    }
    return r.skip_from(*items, n);
}

bool match_field(Reader& r, Slot key, std::span<const std::string_view> names, int& index) {
    const Node* n = nullptr;
    if (!r.enter(key, n)) return false;
    if (n->kind != Kind::text && n->kind != Kind::bytes) return r.unexpected(*n, "field identifier");
    const std::string_view k = r.graph().string_of(*n);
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

// Frees the last block of `blocks`, counting its items and its allocation.
template <class T>
void free_last_block(Blocks<T>& blocks, lanewright::PollMeter& meter) {
    lanewright::poll_spend(meter, kFreeUnits + blocks.free_last_block() * kFreedItemUnits);
}

template <class T>
void free_blocks(Blocks<T>& blocks, lanewright::PollMeter& meter) {
    while (!blocks.empty()) free_last_block(blocks, meter);
}

template <class T>
std::size_t last_block_start(const Blocks<T>& blocks) {
    return (blocks.size() - 1) & ~(Blocks<T>::block_items - 1);
}

// Frees a parsed graph a block at a time, asking the poll between blocks. The blocks go in about
// the reverse order of their allocation, newest first (a list's block after the nodes of the
// items it begins with), so that an allocator that returns memory from the top of its heap
// returns it a little at a time rather than all at one free.
void free_graph(Graph& g, lanewright::PollMeter& meter) {
    free_blocks(g.strings, meter);
    std::size_t lists = g.items.size();
    while (!g.nodes.empty()) {
        const std::size_t newest_nodes = last_block_start(g.nodes);
        for (; lists > 0; --lists) {
            Items& items = g.items[lists - 1];
            while (!items.empty() && items[last_block_start(items)].node >= newest_nodes) free_last_block(items, meter);
            if (!items.empty()) break;
        }
        free_last_block(g.nodes, meter);
    }
    for (; lists > 0; --lists) free_blocks(g.items[lists - 1], meter);
    free_blocks(g.items, meter);
}

}  // namespace

std::optional<DecodeError> decode_state(std::span<const std::uint8_t> state,
                                        const std::function<bool(Reader&, Slot)>& read, lanewright::PollMeter& meter) {
    ParsedPickle parsed;
    std::optional<DecodeError> err = parse_pickle(state, parsed, meter);
    if (!err) {
        Reader r(parsed.graph, state.size(), meter);
        if (!read(r, parsed.root)) {
            err = decoding_error(r.error());
        } else if (parsed.end < state.size()) {
            err = eval_error(parsed.end, "trailing bytes found");
        }
    }
    free_graph(parsed.graph, meter);
    return err;
}

}  // namespace kelvanor::pickle
