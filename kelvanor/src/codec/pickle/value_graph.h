// The parsed form of a pickle: a graph of nodes in one arena. Containers hold slots; a memo fetch
// or DUP puts a second slot to an existing node (marked shared), so a value stored once and
// referred to many times is held once, and freeing the arena never recurses.
//
// Every array whose length the input sets lies in blocks (Blocks): growing one never moves more
// than a block, and it is freed a block at a time, so no single step of a parse or of freeing a
// graph touches memory in proportion to the state.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvanor::pickle {

// A growable array in blocks of block_items items. The first block grows as a vector does, so a
// short array is one allocation; the later blocks are allocated whole.
template <class T>
class Blocks {
public:
    static constexpr std::size_t block_shift = 16;
    static constexpr std::size_t block_items = std::size_t{1} << block_shift;

    std::size_t size() const { return rest_.empty() ? first_.size() : block_items * rest_.size() + rest_.back().size(); }
    bool empty() const { return first_.empty(); }

    const T& operator[](std::size_t i) const { return i < block_items ? first_[i] : rest_[(i >> block_shift) - 1][i & mask]; }
    T& operator[](std::size_t i) { return i < block_items ? first_[i] : rest_[(i >> block_shift) - 1][i & mask]; }

    void push_back(T value) {
        std::vector<T>& last = room(1);
        last.push_back(std::move(value));
    }

    // Appends [first, last) one block's room at a time.
    void append(const T* first, const T* last) {
        while (first != last) {
            std::vector<T>& block = room(static_cast<std::size_t>(last - first));
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(last - first), block_items - block.size());
            block.insert(block.end(), first, first + n);
            first += n;
        }
    }

    // Frees the last block (the first one last) and returns the items it held: 0 once empty.
    std::size_t free_last_block() {
        std::vector<T> freed;
        freed.swap(rest_.empty() ? first_ : rest_.back());
        if (!rest_.empty()) rest_.pop_back();
        return freed.size();
    }

private:
    static constexpr std::size_t mask = block_items - 1;

    // The block the next items go to, with room for `wanted` of them or the rest of the block.
    std::vector<T>& room(std::size_t wanted) {
        if (rest_.empty() && first_.size() < block_items) {
            const std::size_t need = std::min(block_items, first_.size() + wanted);
            if (need > first_.capacity()) first_.reserve(std::min(block_items, std::max(need, 2 * first_.capacity())));
            return first_;
        }
        if (rest_.empty() || rest_.back().size() == block_items) {
            rest_.emplace_back();
            rest_.back().reserve(block_items);
        }
        return rest_.back();
    }

    std::vector<T> first_;
    std::vector<std::vector<T>> rest_;
};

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

using Items = Blocks<Slot>;

struct Graph {
    Blocks<Node> nodes;
    Blocks<Items> items;            // one per container that holds items
    Blocks<std::string> strings;    // text, bytes; a global's module then its name

    const Node& node(Slot s) const { return nodes[s.node]; }
    const Items& items_of(const Node& n) const {
        static const Items empty;
        return n.aux == no_items ? empty : items[n.aux];
    }
    std::string_view string_of(const Node& n) const { return strings[n.aux]; }
};

inline bool is_sequence(Kind k) {
    return k == Kind::list || k == Kind::tuple || k == Kind::set || k == Kind::frozenset;
}

inline bool is_container(Kind k) { return is_sequence(k) || k == Kind::dict; }

}  // namespace kelvanor::pickle
