// A long decode under a caller's poll: one that lets it go on reads every bit of the state (the
// value read writes the same state again), and one that says stop, at any of its asks (in the
// parse, the read, the copies of long columns or the freeing of the parsed graph), ends the
// decode with WorkStopped and leaves the output as it was (under AddressSanitizer, whatever the
// unwinding failed to free is a reported leak). Each state holds a list longer than a block of
// the parsed graph (65536 items), so that its items and the graph's values span blocks.
#include "pickle_state/pointcloud_state.h"
#include "pickle_state/sphere_soa_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <variant>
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

vrell::Pointcloud cloud_of_points(std::size_t n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<vrell::Vec3f> points(n);
    for (vrell::Vec3f& p : points) p = {u(rng), u(rng), u(rng)};
    return std::get<vrell::Pointcloud>(vrell::pointcloud_new(points, 0.0f, 0.05f, 0.001f));
}

// One kind of state and a decode of it into an output that holds another value before: the
// decode gives the state of what it read, or, stopped, sets `stopped` to the output's state
// and throws on.
struct Case {
    std::string name;
    std::vector<std::uint8_t> state;
    std::vector<std::uint8_t> before;  // the state of the output's value before the decode
    std::function<std::vector<std::uint8_t>(lanewright::PollMeter&, std::vector<std::uint8_t>& stopped)> decode;
};

template <class T, class Encode, class Decode>
Case make_case(std::string name, const T& value, const T& before, Encode encode, Decode decode) {
    const std::vector<std::uint8_t> state = encode(value);
    return {std::move(name), state, encode(before),
            [=](lanewright::PollMeter& meter, std::vector<std::uint8_t>& stopped) {
                T out = before;
                try {
                    if (const auto err = decode(state, out, meter)) ADD_FAILURE() << err->message();
                } catch (const lanewright::WorkStopped&) {
                    stopped = encode(out);
                    throw;
                }
                return encode(out);
            }};
}

std::vector<Case> cases() {
    const auto decode_store = [](const std::vector<std::uint8_t>& s, vrell::SphereSoa& out, lanewright::PollMeter& m) {
        return decode_sphere_soa_state(s, out, m);
    };
    const auto decode_cloud = [](const std::vector<std::uint8_t>& s, vrell::Pointcloud& out, lanewright::PollMeter& m) {
        return decode_record_state(s, out, m);
    };
    return {
        make_case("sphere store", store_of_rows(70000), store_of_rows(3), encode_sphere_soa_state, decode_store),
        make_case("point cloud", cloud_of_points(4000), cloud_of_points(10),
                  encode_record_state<vrell::Pointcloud>, decode_cloud),
    };
}

TEST(DecodePoll, APollThatLetsTheDecodeGoOnReadsEveryBit) {
    for (const Case& c : cases()) {
        std::vector<std::uint8_t> stopped;
        lanewright::PollMeter never;
        EXPECT_EQ(c.decode(never, stopped), c.state) << c.name;
        CountingPoll counted;
        lanewright::PollMeter meter{{&count_ask, &counted}};
        EXPECT_EQ(c.decode(meter, stopped), c.state) << c.name;
        EXPECT_GT(counted.asks, 4u) << c.name;
    }
}

TEST(DecodePoll, AStopAtAnyAskEndsTheDecodeAndWritesNothing) {
    for (const Case& c : cases()) {
        CountingPoll counted;
        lanewright::PollMeter meter{{&count_ask, &counted}};
        std::vector<std::uint8_t> stopped;
        c.decode(meter, stopped);
        for (std::uint64_t stop_at = 1; stop_at <= counted.asks; ++stop_at) {
            CountingPoll poll{0, stop_at};
            lanewright::PollMeter stopping{{&count_ask, &poll}};
            stopped.clear();
            EXPECT_THROW(c.decode(stopping, stopped), lanewright::WorkStopped) << c.name << ", stop at " << stop_at;
            EXPECT_EQ(poll.asks, stop_at) << c.name;
            EXPECT_EQ(stopped, c.before) << c.name << ", stop at " << stop_at;
        }
    }
}

}  // namespace
