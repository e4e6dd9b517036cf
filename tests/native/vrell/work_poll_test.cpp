// Long work under a caller's poll: the tree build, the rebuilds of scaled clouds and colliders,
// and the polytope and collider sweeps. A poll that lets the work go on changes no bit of its
// result; one that says stop, at its first ask, a middle one or its last, ends the work with
// WorkStopped (under AddressSanitizer, whatever the unwinding failed to free is a reported
// leak).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "collider/adds.h"
#include "stretch/collider_stretch.h"
#include "collider/transforms.h"
#include "convex_polytope/box_fit.h"
#include "stretch/polytope_stretch.h"
#include "pointcloud/motion.h"
#include "pointcloud_test_util.h"
#include "varying/poll.h"
#include "vrell_test_util.h"

namespace {

using vrell::Collider;
using vrell::ConvexPolytope;
using vrell::Pointcloud;
using vrell::Vec3f;
using Bits = std::vector<std::uint32_t>;

// A poll that counts its asks and says stop at ask number `stop_at` (0: never).
struct CountingPoll {
  std::uint64_t asks = 0;
  std::uint64_t stop_at = 0;
};

bool count_ask(void* context) {
  CountingPoll& p = *static_cast<CountingPoll*>(context);
  return ++p.asks == p.stop_at;
}

template <class T>
void append(Bits& out, const T* items, std::size_t n) {
  static_assert(sizeof(T) % 4 == 0 && std::is_trivially_copyable_v<T>, "whole 32-bit words without padding");
  const std::size_t at = out.size();
  out.resize(at + n * sizeof(T) / 4);
  if (n != 0) std::memcpy(out.data() + at, items, n * sizeof(T));
}

Bits tree_bits(const vrell::CaptTree& t) {
  Bits b;
  append(b, t.tests.data(), t.tests.size());
  append(b, t.aabbs.data(), t.aabbs.size());
  append(b, t.starts.data(), t.starts.size());
  for (const vrell::AlignedFloats& column : t.afforded) append(b, column.data(), column.size());
  return b;
}

Bits cloud_bits(const Pointcloud& c) {
  Bits b = tree_bits(c.tree);
  append(b, c.spheres.buffer.data(), c.spheres.buffer.size());
  return b;
}

Bits polytope_bits(const ConvexPolytope& p) {
  Bits b;
  append(b, p.planes.data(), p.planes.size());
  append(b, p.vertices.data(), p.vertices.size());
  const vrell::Cuboid& box = p.obb;
  const Vec3f parts[5] = {box.center, box.axes[0], box.axes[1], box.axes[2], box.half_extents};
  append(b, parts, 5);
  return b;
}

std::vector<Vec3f> random_points(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Vec3f> points(n);
  for (Vec3f& p : points) p = vrell_test::random_point(rng, 1.0f);
  return points;
}

// A polytope of `n` planes with random unit normals at distance 1, its vertices on the sphere.
ConvexPolytope many_planes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> g;
  std::vector<vrell::Plane> planes;
  std::vector<Vec3f> vertices;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3f v{g(rng), g(rng), g(rng)};
    const Vec3f u = vrell::scale(v, 1.0f / std::sqrt(vrell::dot(v, v)));
    planes.push_back({u, 1.0f});
    vertices.push_back(u);
  }
  return vrell::convex_polytope_new(std::move(planes), std::move(vertices));
}

// One kind of long work under a meter, its result as bits; the same work without a poll.
struct Work {
  std::string name;
  std::function<Bits(lanewright::PollMeter&)> run;
  std::function<Bits()> unpolled;
};

std::vector<Work> works() {
  static const std::vector<Vec3f> points = random_points(20000, 11);
  static const Pointcloud cloud = vrell_test::make_cloud(points, 0.0f, 0.1f, 0.01f);
  static const ConvexPolytope polytope = many_planes(300, 12);
  static const Collider with_cloud = [] {
    Collider c;
    vrell::collider_add_pointcloud(c, cloud);
    return c;
  }();
  static const Collider with_polytope = [] {
    Collider c;
    vrell::collider_add_polytope(c, polytope);
    return c;
  }();
  const Vec3f t{0.3f, 0.2f, 0.1f};
  const auto built = [](auto&& made) { return tree_bits(std::get<vrell::CaptTree>(made)); };
  const auto scaled = [](auto&& made) { return cloud_bits(std::get<Pointcloud>(made)); };
  const auto collider_cloud = [](auto&& made) { return cloud_bits(std::get<Collider>(made).pointclouds.items.at(0)); };
  const auto collider_polytopes = [](const std::optional<Collider>& made) {
    Bits b;
    for (const ConvexPolytope& p : made.value().polytopes.items) {
      const Bits one = polytope_bits(p);
      b.insert(b.end(), one.begin(), one.end());
    }
    return b;
  };
  return {
      {"tree build", [=](auto& m) { return built(vrell::capt_build(points, 0.0f, 0.1f, 0.01f, m)); },
       [=] { return built(vrell::capt_build(points, 0.0f, 0.1f, 0.01f)); }},
      {"cloud scaled", [=](auto& m) { return scaled(vrell::pointcloud_scaled(cloud, 2.0f, m)); },
       [=] { return scaled(vrell::pointcloud_scaled(cloud, 2.0f)); }},
      {"collider scaled", [=](auto& m) { return collider_cloud(vrell::collider_scaled(with_cloud, 2.0f, m)); },
       [=] { return collider_cloud(vrell::collider_scaled(with_cloud, 2.0f)); }},
      {"polytope sweep", [=](auto& m) { return polytope_bits(vrell::polytope_stretch(polytope, t, m)); },
       [=] { return polytope_bits(vrell::polytope_stretch(polytope, t)); }},
      {"collider sweep", [=](auto& m) { return collider_polytopes(vrell::collider_stretch(with_polytope, t, m)); },
       [=] {
         lanewright::PollMeter never;
         return collider_polytopes(vrell::collider_stretch(with_polytope, t, never));
       }},
  };
}

Bits run_with(const Work& w, CountingPoll& poll) {
  lanewright::PollMeter meter{{&count_ask, &poll}};
  return w.run(meter);
}

TEST(WorkPoll, APollThatLetsTheWorkGoOnChangesNoBit) {
  for (const Work& w : works()) {
    CountingPoll poll;
    EXPECT_EQ(run_with(w, poll), w.unpolled()) << w.name;
    EXPECT_GT(poll.asks, 1u) << w.name;
  }
}

TEST(WorkPoll, AStopAtAnyAskEndsTheWork) {
  for (const Work& w : works()) {
    CountingPoll counted;
    run_with(w, counted);
    for (const std::uint64_t stop_at : {std::uint64_t{1}, (counted.asks + 1) / 2, counted.asks}) {
      CountingPoll poll{0, stop_at};
      EXPECT_THROW(run_with(w, poll), lanewright::WorkStopped) << w.name << ", stop at ask " << stop_at;
      EXPECT_EQ(poll.asks, stop_at) << w.name;
    }
  }
}

}  // namespace
