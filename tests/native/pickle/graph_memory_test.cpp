// The memory of a parsed graph: a small state is parsed, read and freed without one allocation
// (its arrays fit in the graph's own storage), and a large one's graph lies in blocks of at most
// max_block_bytes, whatever the length of its lists. Its own binary: it counts the allocations
// of the whole program.
#include "codec/pickle/record.h"
#include "pickle_state/shape_states.h"

#include "pickle_bytes.h"
#include "sample_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
thread_local std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace kelvanor::pickle;

namespace {

// The allocations of a decode after a first one (which makes the record's texts once).
template <class R>
std::size_t allocations_of_decode(const std::vector<std::uint8_t>& state) {
    R rec{};
    EXPECT_FALSE(decode_record_state(state, rec));
    const std::size_t before = allocations;
    const auto err = decode_record_state(state, rec);
    const std::size_t made = allocations - before;
    EXPECT_FALSE(err) << err->message();
    return made;
}

TEST(GraphMemory, SmallStatesDecodeWithoutAllocating) {
    const vrell::Capsule capsule{{0, 0, 0}, {1, 2, 3}, 0.25f, 0.07f, false};
    const vrell::Cuboid cuboid{{3, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, true};
    EXPECT_EQ(allocations_of_decode<SphereRecord>(encode_record_state(SphereRecord{{1, 2, 3}, 0.5f})), 0u);
    EXPECT_EQ(allocations_of_decode<vrell::Capsule>(encode_record_state(capsule)), 0u);
    EXPECT_EQ(allocations_of_decode<vrell::Cuboid>(encode_record_state(cuboid)), 0u);
}

TEST(GraphMemory, LargeGraphsLieInBoundedBlocks) {
    // 300 000 floats in one list, half of them held by no f32 (each a node of its own), and
    // 20 000 small dictionaries of strings: every array of the graph outgrows its own storage
    // many times over.
    Pk big = Pk::proto3().mark().list().mark();
    for (int i = 0; i < 300000; ++i) big.f(i % 2 ? 0.1 * i : i);
    big.appends().list().mark();
    for (int i = 0; i < 20000; ++i) big.dict().mark().s("key").s(std::to_string(i)).setitems();
    big.appends().tuple().stop();
    ParsedPickle parsed;
    ASSERT_FALSE(parse_pickle(as_bytes(big.b), parsed));
    const Items outer = parsed.graph.items_of(parsed.graph.node(parsed.root));
    ASSERT_EQ(outer.size(), 2u);
    ItemCursor lists = outer.cursor();
    const Items floats = parsed.graph.items_of(parsed.graph.node(lists.next()));
    EXPECT_EQ(floats.size(), 300000u);
    ItemCursor next = floats.cursor();
    for (int i = 0; i < 300000; ++i) ASSERT_EQ(parsed.graph.node(next.next()).f, i % 2 ? 0.1 * i : i) << i;
    EXPECT_EQ(parsed.graph.items_of(parsed.graph.node(lists.next())).size(), 20000u);
    std::size_t blocks = 0, bytes = 0;
    while (parsed.graph.arena.free_newest(bytes)) {
        ++blocks;
        EXPECT_LE(bytes, max_block_bytes);
    }
    EXPECT_GT(blocks, 10u);
}

}  // namespace
