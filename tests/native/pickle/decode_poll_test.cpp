// A long decode under a caller's poll: one that lets it go on changes nothing in what it reads,
// and one that says stop, at its first ask, a middle one or its last, ends the parse or the read
// with WorkStopped and leaves the output as it was.
#include "pickle_state/sphere_soa_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kelvanor::pickle;

namespace {

struct CountingPoll {
    std::uint64_t asks = 0;
    std::uint64_t stop_at = 0;  // 0: never
};

bool count_ask(void* context) {
    CountingPoll& p = *static_cast<CountingPoll*>(context);
    return ++p.asks == p.stop_at;
}

vrell::SphereSoa store_of_rows(std::uint64_t n) {
    vrell::SphereSoa s;
    s.stride = n;
    s.count = n;
    s.buffer.resize(4 * n);
    for (std::uint64_t i = 0; i < 4 * n; ++i) s.buffer[i] = static_cast<float>(i) * 0.25f;
    return s;
}

TEST(DecodePoll, AStopAtAnyAskEndsTheDecodeAndWritesNothing) {
    const std::vector<std::uint8_t> state = encode_sphere_soa_state(store_of_rows(100000));
    vrell::SphereSoa unpolled;
    ASSERT_FALSE(decode_sphere_soa_state(state, unpolled));
    CountingPoll counted;
    lanewright::PollMeter meter{{&count_ask, &counted}};
    vrell::SphereSoa polled;
    ASSERT_FALSE(decode_sphere_soa_state(state, polled, meter));
    EXPECT_EQ(polled.buffer, unpolled.buffer);
    EXPECT_EQ(polled.count, unpolled.count);
    EXPECT_GT(counted.asks, 1u);
    const vrell::SphereSoa before = store_of_rows(3);
    for (const std::uint64_t stop_at : {std::uint64_t{1}, (counted.asks + 1) / 2, counted.asks}) {
        CountingPoll poll{0, stop_at};
        lanewright::PollMeter stopping{{&count_ask, &poll}};
        vrell::SphereSoa out = before;
        EXPECT_THROW(decode_sphere_soa_state(state, out, stopping), lanewright::WorkStopped) << stop_at;
        EXPECT_EQ(poll.asks, stop_at);
        EXPECT_EQ(out.buffer, before.buffer);
        EXPECT_EQ(out.count, before.count);
    }
}

}  // namespace
