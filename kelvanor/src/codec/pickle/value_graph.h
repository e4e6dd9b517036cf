// The parsed form of a pickle: a graph of nodes in one arena. Containers hold slots; a memo fetch
// or DUP puts a second slot to an existing node (marked shared), so a value stored once and
// referred to many times is held once, and freeing the arena never recurses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    std::uint32_t node = 0;
    bool shared = false;  // reached through a memo fetch or DUP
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

// The aux of a container that has never held an item.
inline constexpr std::uint32_t no_items = 0xFFFFFFFFu;

struct Graph {
    std::vector<Node> nodes;
    std::vector<std::vector<Slot>> items;  // one per container that holds items
    std::vector<std::string> strings;      // text, bytes; a global's module then its name

    const Node& node(Slot s) const { return nodes[s.node]; }
    const std::vector<Slot>& items_of(const Node& n) const {
        static const std::vector<Slot> empty;
        return n.aux == no_items ? empty : items[n.aux];
    }
    std::string_view string_of(const Node& n) const { return strings[n.aux]; }
};

inline bool is_sequence(Kind k) {
    return k == Kind::list || k == Kind::tuple || k == Kind::set || k == Kind::frozenset;
}

inline bool is_container(Kind k) { return is_sequence(k) || k == Kind::dict; }

}  // namespace kelvanor::pickle
