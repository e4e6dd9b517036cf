// The parsed form of a pickle: a graph of nodes. Containers hold slots; a memo fetch or DUP puts
// a second slot to an existing node (marked shared), so a value stored once and referred to many
// times is held once, and freeing the graph never recurses. All of its memory lies in the graph
// and its arena (graph_memory.h). Text and byte strings are views of the parsed bytes, which
// outlive the graph, or of the bytes decoded from a protocol-0 literal, kept in the arena.
#pragma once

#include "codec/pickle/graph_memory.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace kelvanor::pickle {

enum class Kind : std::uint8_t {
    none,
    boolean,
    integer,      // fits in a signed 64-bit integer
    big_integer,  // any integer beyond that range; only its sign is kept
    floating,
    text,         // valid UTF-8
    bytes,
    list,
    tuple,
    set,
    frozenset,
    dict,         // items hold key, value, key, value... in the order stored
    global,       // an unresolved (module, name) reference; never imported or called
};

struct Slot {
    std::uint32_t node = 0;  // the node's index; for an immediate float, the bits of its f32
    bool shared = false;     // reached through a memo fetch or DUP
    bool immediate = false;  // a float that an f32 holds exactly (-0.0 included), kept here with no node
};

struct Node {
    Kind kind = Kind::none;
    bool hashable = true;     // usable as a dictionary key or set item
    std::uint16_t depth = 0;  // container nesting, measured when items are placed
    std::uint32_t aux = 0;    // index into Graph::items (or no_items) or Graph::strings
    union {
        std::int64_t i;
        double f;
        bool b;
    };
    Node() : i(0) {}
};

// The node of an immediate float.
inline Node immediate_node(std::uint32_t bits) {
    Node n;
    n.kind = Kind::floating;
    n.f = static_cast<double>(std::bit_cast<float>(bits));
    return n;
}

// The slot of v when an f32 holds it exactly, bit for bit (a NaN never is one): true with `s` set.
inline bool immediate_slot(double v, Slot& s) {
    if (!(std::fabs(v) <= std::numeric_limits<float>::max()) && !std::isinf(v)) return false;
    const auto narrow = static_cast<float>(v);
    if (std::bit_cast<std::uint64_t>(static_cast<double>(narrow)) != std::bit_cast<std::uint64_t>(v)) return false;
    s = Slot{std::bit_cast<std::uint32_t>(narrow), false, true};
    return true;
}

// The aux of a container that has never held an item.
inline constexpr std::uint32_t no_items = 0xFFFFFFFFu;

// Consecutive items of one container, as placed by one opcode (or the part of them that fitted
// in a block), and the index of the container's next run.
struct Run {
    const Slot* slots;
    std::uint32_t count;
    std::uint32_t next;
};

// The runs of a container that holds items, first and last, and their item count.
struct ItemsHead {
    std::uint64_t size;
    std::uint32_t first;
    std::uint32_t last;
};

using Runs = Paged<Run, 4>;

// A container's items in order; next() must not be called past the last.
class ItemCursor {
public:
    ItemCursor() = default;
    ItemCursor(const Runs& runs, std::uint32_t first) : runs_(&runs), next_run_(first) {}

    Slot next() {
        if (at_ == end_) [[unlikely]] enter_next_run();
        return *at_++;
    }

private:
    void enter_next_run() {
        const Run& run = (*runs_)[next_run_];
        at_ = run.slots;
        end_ = run.slots + run.count;
        next_run_ = run.next;
    }

    const Runs* runs_ = nullptr;
    const Slot* at_ = nullptr;
    const Slot* end_ = nullptr;
    std::uint32_t next_run_ = 0;
};

// The items of a container: their count and a cursor at the first.
class Items {
public:
    Items() = default;
    Items(const Runs& runs, const ItemsHead& head) : runs_(&runs), size_(head.size), first_(head.first) {}

    std::uint64_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    ItemCursor cursor() const { return runs_ ? ItemCursor(*runs_, first_) : ItemCursor(); }

private:
    const Runs* runs_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint32_t first_ = 0;
};

// Graphs hold fewer nodes, runs and containers than this (their indices are 32-bit).
inline constexpr std::size_t max_graph_entries = 0xFFFFFFFFu;

struct Graph {
    Arena arena;
    Paged<Node, 6> nodes{arena};
    Paged<std::string_view, 4> strings{arena};  // text, bytes; a global's module then its name
    Paged<ItemsHead, 4> items{arena};           // one per container that holds items
    Runs runs{arena};
    RunStore<Slot, 128> slots{arena};
    RunStore<char, 0> decoded{arena};           // the bytes of strings decoded from literals

    Graph() = default;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    Node node(Slot s) const { return s.immediate ? immediate_node(s.node) : nodes[s.node]; }
    Items items_of(const Node& n) const { return n.aux == no_items ? Items() : Items(runs, items[n.aux]); }
    std::string_view string_of(const Node& n) const { return strings[n.aux]; }
};

// Appends items [first, last) to the container whose ItemsHead is items[head], as many as the
// slot store's last block has room for (one at least, with a new block when it has none); returns
// the first item not appended. A run that ends where the store's next slot goes grows in place;
// otherwise a new run follows, which the caller has checked that runs.size() allows.
inline const Slot* append_items(Graph& g, std::uint32_t head, const Slot* first, const Slot* last) {
    constexpr std::size_t max_run = 0xFFFFFFFFu;
    ItemsHead& h = g.items[head];
    const auto n = static_cast<std::size_t>(last - first);
    if (h.size != 0) {
        Run& tail = g.runs[h.last];
        if (tail.slots + tail.count == g.slots.next() && g.slots.room() != 0 && tail.count < max_run) {
            std::size_t got = 0;
            Slot* to = g.slots.take_some(std::min<std::size_t>(n, max_run - tail.count), got);
            std::copy(first, first + got, to);
            tail.count += static_cast<std::uint32_t>(got);
            h.size += got;
            return first + got;
        }
    }
    std::size_t got = 0;
    Slot* to = g.slots.take_some(std::min(n, max_run), got);
    std::copy(first, first + got, to);
    const auto run = static_cast<std::uint32_t>(g.runs.size());
    g.runs.push_back(Run{to, static_cast<std::uint32_t>(got), 0});
    if (h.size == 0) {
        h.first = run;
    } else {
        g.runs[h.last].next = run;
    }
    h.last = run;
    h.size += got;
    return first + got;
}

inline bool is_sequence(Kind k) {
    return k == Kind::list || k == Kind::tuple || k == Kind::set || k == Kind::frozenset;
}

inline bool is_container(Kind k) { return is_sequence(k) || k == Kind::dict; }

}  // namespace kelvanor::pickle
