// The point screens: every level keeps the scalar instance's points, bit for bit and in order,
// over columns that end at an unreadable page, with boxes and planes of every kind of value and
// the plane hints carried from call to call; the lanes written past the kept points stay within
// the overrun; a hint outside the plane list is an internal fault; and the hints a plane list
// starts from.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "differential.h"
#include "pointcloud/points_screen.h"
#include "varying/fault.h"

namespace {

using kelvanor_test::bits_of;
using kelvanor_test::FloatSource;
using kelvanor_test::GuardedFloats;
using kelvanor_test::LevelInstances;
using vrell::Aabb;
using vrell::Plane;
using vrell::PlaneHints;

constexpr float kInf = INFINITY;

const LevelInstances<vrell::PointsInBox> boxes = {vrell::points_in_box_scalar, vrell::points_in_box_sse41,
                                                  vrell::points_in_box_avx, vrell::points_in_box_avx2,
                                                  vrell::points_in_box_avx512};
const LevelInstances<vrell::PointsWithinPlanes> planes = {
    vrell::points_within_planes_scalar, vrell::points_within_planes_sse41, vrell::points_within_planes_avx,
    vrell::points_within_planes_avx2, vrell::points_within_planes_avx512};

// Three columns of n points: mostly ordinary values about the origin, some every kind of float,
// and some sitting on one of `edges` or next to it.
struct Points {
  GuardedFloats x, y, z;
  Points(FloatSource& src, std::size_t n, const std::vector<float>& edges) : x(n), y(n), z(n) {
    for (GuardedFloats* c : {&x, &y, &z})
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t pick = src.bits() % 8;
        float v = pick < 4 ? src.ordinary(-2.0f, 2.0f) : (pick < 6 ? src.next() : edges[src.bits() % edges.size()]);
        if (pick == 7) v = std::nextafter(v, src.bits() % 2 ? kInf : -kInf);
        c->data()[i] = v;
      }
  }
};

// The kept points of one instance, with the count; every value past them up to the overrun may
// be written, nothing further.
struct Kept {
  std::size_t n = 0;
  std::vector<float> c[3];
  explicit Kept(std::size_t room) {
    for (auto& v : c) v.assign(room + vrell::kPointsScreenOverrun + 16, -7.0f);
  }
  float* col(int k) { return c[k].data(); }
};

void expect_same(const Kept& got, const Kept& want, const std::string& what) {
  ASSERT_EQ(got.n, want.n) << what;
  for (int k = 0; k < 3; ++k) {
    for (std::size_t i = 0; i < want.n; ++i) ASSERT_EQ(bits_of(got.c[k][i]), bits_of(want.c[k][i])) << what << ", row " << i;
    for (std::size_t i = got.n + vrell::kPointsScreenOverrun; i < got.c[k].size(); ++i)
      ASSERT_EQ(got.c[k][i], -7.0f) << what << ": written " << i - got.n << " rows past the kept ones";
    for (std::size_t i = want.n; i < want.c[k].size(); ++i) ASSERT_EQ(want.c[k][i], -7.0f) << what << ": scalar overran";
  }
}

class PointsScreen : public kelvanor_test::LevelTest {};

TEST_P(PointsScreen, BoxScreensKeepTheScalarInstancesPoints) {
  KELVANOR_REQUIRE_LEVEL(level());
  FloatSource src(9100 + unsigned(level()));
  const vrell::PointsInBox fn = boxes.at(level());
  for (std::size_t n : kelvanor_test::edge_sizes(kelvanor_test::lanes_of(level())))
    for (int round = 0; round < 12; ++round) {
      float b[6];
      for (float& v : b) v = src.bits() % 5 == 0 ? src.next() : src.ordinary(-1.5f, 1.5f);
      if (round % 3 == 0) std::swap(b[0], b[3]);  // some boxes are empty on an axis
      const Aabb box{{b[0], b[1], b[2]}, {b[3], b[4], b[5]}};
      const float far = std::vector<float>{kInf, 1.75f, 0x1p32f, std::nanf("")}[round % 4];
      Points p(src, n, {b[0], b[1], b[2], b[3], b[4], b[5], far, -far, 0.0f, -0.0f});
      Kept want(n), got(n);
      want.n = vrell::points_in_box_scalar(want.col(0), want.col(1), want.col(2), p.x.data(), p.y.data(), p.z.data(),
                                           n, box, far);
      got.n = fn(got.col(0), got.col(1), got.col(2), p.x.data(), p.y.data(), p.z.data(), n, box, far);
      expect_same(got, want, "n " + std::to_string(n) + ", round " + std::to_string(round));
    }
}

// Random plane lists, some with NaN or infinite values, some without planes; each round screens
// two sets of columns with the same hints, so the second starts from what the first learnt.
TEST_P(PointsScreen, PlaneScreensKeepTheScalarInstancesPoints) {
  KELVANOR_REQUIRE_LEVEL(level());
  FloatSource src(9200 + unsigned(level()));
  const vrell::PointsWithinPlanes fn = planes.at(level());
  for (std::size_t n : kelvanor_test::edge_sizes(kelvanor_test::lanes_of(level())))
    for (int round = 0; round < 12; ++round) {
      std::vector<Plane> list(std::vector<std::size_t>{0, 1, 4, 6, 13, 40}[round % 6]);
      for (Plane& pl : list) {
        const auto value = [&] { return src.bits() % 9 == 0 ? src.next() : src.ordinary(-1.0f, 1.0f); };
        pl = {{value(), value(), value()}, value()};
      }
      const float bound = std::vector<float>{0.0f, 0.25f, 1.0f, kInf}[round % 4];
      PlaneHints hints = vrell::plane_hints(list.data(), list.size());
      PlaneHints scalar_hints = hints;
      for (int call = 0; call < 2; ++call) {
        Points p(src, n, {0.0f, 1.0f, -1.0f, bound});
        Kept want(n), got(n);
        want.n = vrell::points_within_planes_scalar(want.col(0), want.col(1), want.col(2), p.x.data(), p.y.data(),
                                                    p.z.data(), n, list.data(), list.size(), bound, scalar_hints);
        got.n = fn(got.col(0), got.col(1), got.col(2), p.x.data(), p.y.data(), p.z.data(), n, list.data(),
                   list.size(), bound, hints);
        expect_same(got, want, "n " + std::to_string(n) + ", " + std::to_string(list.size()) + " planes, call " +
                                   std::to_string(call));
        ASSERT_LE(hints.count, PlaneHints::kMost);
        for (std::uint32_t h = 0; h < hints.count; ++h) ASSERT_LT(hints.plane[h], list.size());
      }
    }
}

TEST_P(PointsScreen, AHintOutsideThePlaneListIsAnInternalFault) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Plane list[2] = {{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}};
  float x[1] = {0}, out[1 + vrell::kPointsScreenOverrun];
  for (const vrell::PointsWithinPlanes fn : {planes.scalar, planes.at(level())}) {
    PlaneHints beyond;
    beyond.plane[0] = 2, beyond.count = 1;
    EXPECT_THROW(fn(out, out, out, x, x, x, 1, list, 2, 0.0f, beyond), lanewright::InternalFault);
    PlaneHints too_many;
    too_many.count = PlaneHints::kMost + 1;
    EXPECT_THROW(fn(out, out, out, x, x, x, 1, list, 2, 0.0f, too_many), lanewright::InternalFault);
  }
}

KELVANOR_INSTANTIATE_LEVELS(PointsScreen);

std::vector<std::uint32_t> hinted(const std::vector<Plane>& list) {
  const PlaneHints h = vrell::plane_hints(list.data(), list.size());
  return {h.plane, h.plane + h.count};
}

TEST(PlaneHints, TheFurthestNormalAlongEachAxisDirectionOnce) {
  const float nan = std::nanf("");
  // A box's planes, out of order: +x, -x, +y, -y, +z, -z are planes 3, 0, 5, 1, 2, 4.
  EXPECT_EQ(hinted({{{-1, 0, 0}, 1}, {{0, -1, 0}, 1}, {{0, 0, 1}, 1}, {{1, 0, 0}, 1}, {{0, 0, -1}, 1}, {{0, 1, 0}, 1}}),
            (std::vector<std::uint32_t>{3, 0, 5, 1, 2, 4}));
  // One plane furthest along +x and +y is named once; no normal reaches along -y, +z or -z; of
  // equal reaches the first counts, and a NaN component reaches nowhere.
  EXPECT_EQ(hinted({{{nan, 0.2f, 0}, 0}, {{0.9f, 0.9f, 0}, 0}, {{-0.5f, 0.1f, 0}, 0}, {{-0.5f, 0, 0}, 0}}),
            (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(hinted({{{nan, nan, nan}, 0}, {{0, 0, 0}, 1}}), std::vector<std::uint32_t>{});
  EXPECT_EQ(hinted({}), std::vector<std::uint32_t>{});
}

}  // namespace
