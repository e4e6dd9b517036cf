// The memory of a parsed graph. A graph's arrays begin in storage of their own, inside the graph,
// so that a small state's parse allocates nothing; past that, each array takes blocks from the
// graph's arena, every block twice as large as the array's last one, up to max_block_bytes. No
// item ever moves once stored, so no step of a parse copies memory in proportion to the state,
// and the arena frees its blocks one at a time, so that no step of freeing a graph does either.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace kelvanor::pickle {

// The largest block an array takes at once (a longer string takes a block of its own length).
inline constexpr std::size_t max_block_bytes = std::size_t{1} << 20;

// Blocks of memory freed together, newest first. A block of mapped_block_bytes or more is mapped
// from the system by itself and returned to it when freed: in the heap, the memory a parse frees
// would stay below whatever the read built after it, to be returned only when that is freed, all
// in one step.
class Arena {
public:
    static constexpr std::size_t mapped_block_bytes = std::size_t{256} << 10;

    Arena() = default;
    ~Arena() {
        std::size_t bytes = 0;
        while (free_newest(bytes)) {
        }
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // A new block of `bytes` bytes, aligned for any scalar; std::bad_alloc when there is no memory.
    void* allocate(std::size_t bytes);

    // Frees the newest block, false once none is left; `bytes` is its size.
    bool free_newest(std::size_t& bytes);

private:
    struct alignas(std::max_align_t) Header {
        Header* previous;
        std::size_t bytes;
    };
    Header* newest_ = nullptr;
};

// The item count of an array's next block: as many as it holds already (its first block: its
// own storage's), within max_block_bytes, and never fewer than `wanted` that must lie together.
template <class T>
std::size_t next_block_items(std::size_t held, std::size_t wanted) {
    return std::max(wanted, std::min(held, max_block_bytes / sizeof(T)));
}

// An array of trivially copyable items indexed by position, in pages of 2^PageShift items: the
// first page lies in the array, the others in arena blocks of whole pages, and a table of page
// addresses finds any item with one shift and one load.
template <class T, unsigned PageShift>
class Paged {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    static constexpr std::size_t page_items = std::size_t{1} << PageShift;

    explicit Paged(Arena& arena) : arena_(arena) {}
    Paged(const Paged&) = delete;
    Paged& operator=(const Paged&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const T& operator[](std::size_t i) const { return table_[i >> PageShift][i & (page_items - 1)]; }
    T& operator[](std::size_t i) { return table_[i >> PageShift][i & (page_items - 1)]; }

    void push_back(const T& value) {
        if (size_ == capacity_) [[unlikely]] grow();
        ::new (static_cast<void*>(tail_++)) T(value);
        ++size_;
    }

private:
    static constexpr std::size_t own_table_pages = 8;

    // A new block for the items that follow, its pages entered in the table.
    void grow() {
        const std::size_t items = std::max(page_items, next_block_items<T>(capacity_, 0) & ~(page_items - 1));
        const std::size_t pages = capacity_ >> PageShift;
        const std::size_t added = items >> PageShift;
        if (pages + added > table_capacity_) {
            const std::size_t capacity = std::max(2 * table_capacity_, pages + added);
            T** table = static_cast<T**>(arena_.allocate(capacity * sizeof(T*)));
            std::copy(table_, table_ + pages, table);
            table_ = table;
            table_capacity_ = capacity;
        }
        T* block = static_cast<T*>(arena_.allocate(items * sizeof(T)));
        for (std::size_t p = 0; p < added; ++p) table_[pages + p] = block + (p << PageShift);
        tail_ = block;
        capacity_ += items;
    }

    Arena& arena_;
    std::size_t size_ = 0;
    std::size_t capacity_ = page_items;
    std::size_t table_capacity_ = own_table_pages;
    alignas(T) unsigned char own_page_[page_items * sizeof(T)];
    T* tail_ = reinterpret_cast<T*>(own_page_);
    T* own_table_[own_table_pages] = {reinterpret_cast<T*>(own_page_)};
    T** table_ = own_table_;
};

// Items that are taken in runs and never move: each run lies in one block, the first block
// (OwnItems items, none at all when 0) in the store itself, the others from the arena.
template <class T, std::size_t OwnItems>
class RunStore {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit RunStore(Arena& arena) : arena_(arena) {}
    RunStore(const RunStore&) = delete;
    RunStore& operator=(const RunStore&) = delete;

    // Room for up to `wanted` items (one at least) after the last taken; `got` says how many.
    T* take_some(std::size_t wanted, std::size_t& got) {
        if (tail_ == end_) [[unlikely]] grow(1);
        got = std::min(wanted, static_cast<std::size_t>(end_ - tail_));
        return std::exchange(tail_, tail_ + got);
    }

    // Room for `n` items together.
    T* take(std::size_t n) {
        if (static_cast<std::size_t>(end_ - tail_) < n) grow(n);
        return std::exchange(tail_, tail_ + n);
    }

    // Where the next item taken would go, when the last block has room for it.
    const T* next() const { return tail_; }
    std::size_t room() const { return static_cast<std::size_t>(end_ - tail_); }

private:
    void grow(std::size_t wanted) {
        const std::size_t items = next_block_items<T>(std::max<std::size_t>(held_, 64), wanted);
        tail_ = static_cast<T*>(arena_.allocate(items * sizeof(T)));
        end_ = tail_ + items;
        held_ += items;
    }

    Arena& arena_;
    std::size_t held_ = OwnItems;
    alignas(T) unsigned char own_[std::max<std::size_t>(OwnItems, 1) * sizeof(T)];
    T* tail_ = reinterpret_cast<T*>(own_);
    T* end_ = tail_ + OwnItems;
};

}  // namespace kelvanor::pickle
