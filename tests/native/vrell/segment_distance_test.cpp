// Squared distances between a segment, ray or line and a segment, against an f64 search over
// the parameter of the first piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "segment/distance.h"
#include "varying/fault.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::inf;
using vrell_test::nan;

constexpr float kEps = 1.1920929e-7f;

struct D3 {
  double x, y, z;
};
D3 wide(Vec3f v) { return {v.x, v.y, v.z}; }
double dot3(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 along(D3 p, D3 d, double s) { return {p.x + d.x * s, p.y + d.y * s, p.z + d.z * s}; }
D3 minus(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

struct Reference {
  double dist_sq;
  double s;  // a parameter of the first piece where the distance is reached
};

// The exact squared distance in f64 between p + s d1 (lo <= s <= hi) and q + t d2 (0 <= t <= 1).
// A piece whose f32 squared length is at most 2^-23 is its start point. For each s the best t
// is the clamped projection; the distance over s is convex, so after a dense grid over the
// window of s that holds a minimiser (the projections of the segment's ends, clamped to the
// range), a golden-section search around the best grid point finds the minimum.
Reference reference_dist_sq(Vec3f p32, Vec3f d1_32, double lo, double hi, Vec3f q32, Vec3f d2_32) {
  const D3 p = wide(p32), q = wide(q32);
  const D3 d1 = length_squared(d1_32) <= kEps ? D3{0, 0, 0} : wide(d1_32);
  const D3 d2 = length_squared(d2_32) <= kEps ? D3{0, 0, 0} : wide(d2_32);
  const double a = dot3(d1, d1), e = dot3(d2, d2);
  const auto g = [&](double s) {
    const D3 x = minus(along(p, d1, s), q);
    const double t = e > 0 ? std::clamp(dot3(x, d2) / e, 0.0, 1.0) : 0.0;
    const D3 w = minus(x, {d2.x * t, d2.y * t, d2.z * t});
    return dot3(w, w);
  };
  if (a == 0) return {g(0), 0};
  const double p0 = dot3(minus(q, p), d1) / a, p1 = dot3(minus(along(q, d2, 1), p), d1) / a;
  const double w0 = std::clamp(std::min(p0, p1), lo, hi), w1 = std::clamp(std::max(p0, p1), lo, hi);
  constexpr int kGrid = 2000;
  int best = 0;
  double best_g = g(w0);
  for (int i = 1; i <= kGrid; ++i) {
    const double gi = g(w0 + (w1 - w0) * i / kGrid);
    if (gi < best_g) best_g = gi, best = i;
  }
  double l = w0 + (w1 - w0) * std::max(best - 1, 0) / kGrid, r = w0 + (w1 - w0) * std::min(best + 1, kGrid) / kGrid;
  const double phi = (std::sqrt(5.0) - 1) / 2;
  for (int k = 0; k < 200; ++k) {
    const double m1 = r - phi * (r - l), m2 = l + phi * (r - l);
    if (g(m1) < g(m2)) r = m2; else l = m1;
  }
  const double s = (l + r) / 2;
  return g(s) < best_g ? Reference{g(s), s} : Reference{best_g, w0 + (w1 - w0) * best / kGrid};
}

double length3(Vec3f v) { return std::sqrt(dot3(wide(v), wide(v))); }

// The allowed error of an f32 squared distance: the rounding of points of magnitude up to m,
// and for nearly parallel pieces the error of taking them as parallel (or of a determinant lost
// in rounding): the distance then may be off by up to sqrt(2^-23) times the pieces' length.
double slack(Vec3f p, Vec3f d1, double s, Vec3f q, Vec3f d2, double ref_dist_sq) {
  const double m = std::max({length3(p), length3(q), length3(d1) * std::max(1.0, std::fabs(s)), length3(d2)});
  double tol = 32.0 * kEps * m * m;
  const D3 w1 = wide(d1), w2 = wide(d2);
  const D3 c{w1.y * w2.z - w1.z * w2.y, w1.z * w2.x - w1.x * w2.z, w1.x * w2.y - w1.y * w2.x};
  const double a = dot3(w1, w1), e = dot3(w2, w2);
  if (a > 0 && e > 0 && dot3(c, c) < 1e-4 * a * e) {
    const double off = 4.0 * std::sqrt(kEps) * std::sqrt(std::max(a, e));
    tol += off * (2.0 * std::sqrt(ref_dist_sq) + off);
  }
  return tol;
}

TEST(SegmentDistance, CrossingParallelAndDegenerate) {
  const struct {
    Vec3f p, d1, q, d2;
    float want;
  } cases[] = {
      {{-1, 0, 0}, {2, 0, 0}, {0, -1, 1}, {0, 2, 0}, 1},   // crossing one unit apart
      {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 0, 0}, 2},     // parallel, end to end
      {{0, 0, 0}, {0, 0, 0}, {1, -1, 0}, {0, 2, 0}, 1},    // first piece a point
      {{0, 0, 0}, {0, 0, 0}, {1, 2, 2}, {0, 0, 0}, 9},     // two points
      {{0, 0, 0}, {0, 0, 1e-4f}, {1, 0, 0}, {0, 0, 1}, 1}, // |d1|^2 = 1e-8: the start point
  };
  for (const auto& c : cases) {
    EXPECT_EQ(segment_segment_dist_sq(c.p, c.d1, c.q, c.d2), c.want);
    EXPECT_EQ(line_range_segment_dist_sq(c.p, c.d1, 0, 1, c.q, c.d2), c.want);
  }
  // A ray from the origin along x against the segment (-2, 1, 0) .. (-1, 1, 0): nearest points
  // (0, 0, 0) and (-1, 1, 0); the full line comes within 1.
  EXPECT_EQ(line_from_segment_dist_sq({0, 0, 0}, {1, 0, 0}, 0, {-2, 1, 0}, {1, 0, 0}), 2);
  EXPECT_EQ(line_from_segment_dist_sq({0, 0, 0}, {1, 0, 0}, -inf, {-2, 1, 0}, {1, 0, 0}), 1);
  EXPECT_EQ(line_range_segment_dist_sq({0, 0, 0}, {1, 0, 0}, -inf, inf, {-2, 1, 0}, {1, 0, 0}), 1);
}

TEST(SegmentDistance, NaNCoordinatesGiveNaN) {
  const Vec3f ok{1, 2, 3}, bad{1, nan, 3};
  EXPECT_TRUE(std::isnan(segment_segment_dist_sq(bad, ok, ok, ok)));
  EXPECT_TRUE(std::isnan(segment_segment_dist_sq(ok, ok, ok, bad)));
  EXPECT_TRUE(std::isnan(line_range_segment_dist_sq(ok, bad, -inf, inf, ok, ok)));
  EXPECT_TRUE(std::isnan(line_from_segment_dist_sq(ok, ok, 0, bad, ok)));
}

TEST(SegmentDistance, RangeOutOfOrderIsAnInternalFault) {
  const Vec3f p{0, 0, 0}, d{1, 0, 0};
  EXPECT_THROW(line_range_segment_dist_sq(p, d, 1, 0, p, d), lanewright::InternalFault);
  EXPECT_THROW(line_range_segment_dist_sq(p, d, nan, 1, p, d), lanewright::InternalFault);
  EXPECT_THROW(line_range_segment_dist_sq(p, d, 0, nan, p, d), lanewright::InternalFault);
  EXPECT_THROW(line_from_segment_dist_sq(p, d, nan, p, d), lanewright::InternalFault);
  EXPECT_EQ(line_range_segment_dist_sq(p, d, 0.5f, 0.5f, {0.5f, 1, 0}, {0, 0, 0}), 1);
}

// Checks the three routines for the pieces (p, d1) and (q, d2) over several ranges of s.
void expect_matches_reference(Vec3f p, Vec3f d1, Vec3f q, Vec3f d2) {
  const struct {
    double lo, hi;
  } ranges[] = {{0, 1}, {-inf, inf}, {0, inf}, {-inf, 0}, {-0.5, 2}};
  for (const auto& r : ranges) {
    const Reference ref = reference_dist_sq(p, d1, r.lo, r.hi, q, d2);
    float got;
    if (r.lo == 0 && r.hi == 1)
      got = segment_segment_dist_sq(p, d1, q, d2);
    else if (r.hi == inf)
      got = line_from_segment_dist_sq(p, d1, float(r.lo), q, d2);
    else
      got = line_range_segment_dist_sq(p, d1, float(r.lo), float(r.hi), q, d2);
    ASSERT_NEAR(got, ref.dist_sq, slack(p, d1, ref.s, q, d2, ref.dist_sq))
        << "range [" << r.lo << ", " << r.hi << "] p " << p.x << " " << p.y << " " << p.z << " d1 " << d1.x << " "
        << d1.y << " " << d1.z << " q " << q.x << " " << q.y << " " << q.z << " d2 " << d2.x << " " << d2.y << " "
        << d2.z;
  }
}

TEST(SegmentDistance, RandomPiecesAtMixedScales) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const auto magnitude = [&] { return std::pow(10.0f, -3.0f + 6.0f * u(rng)); };
  for (int n = 0; n < 3000; ++n) {
    const float where = magnitude(), size = magnitude();
    const Vec3f p = vrell_test::random_point(rng, where), q = add(p, vrell_test::random_point(rng, size));
    const Vec3f d1 = vrell_test::random_point(rng, size);
    Vec3f d2 = vrell_test::random_point(rng, magnitude());
    switch (n % 4) {
      case 1:  // parallel or antiparallel, of another length
        d2 = scale(d1, (u(rng) - 0.5f) * 4.0f);
        break;
      case 2: {  // nearly parallel
        const Vec3f tilt = vrell_test::random_point(rng, length(d1) * 1e-3f * u(rng));
        d2 = add(scale(d1, 0.5f + u(rng)), tilt);
        break;
      }
      default:
        break;
    }
    expect_matches_reference(p, d1, q, d2);
  }
}

TEST(SegmentDistance, DegeneratePieces) {
  std::mt19937 rng(5);
  for (int n = 0; n < 300; ++n) {
    const Vec3f p = vrell_test::random_point(rng, 3), q = vrell_test::random_point(rng, 3);
    const Vec3f d = vrell_test::random_point(rng, 3), tiny = vrell_test::random_point(rng, 1e-4f);
    expect_matches_reference(p, tiny, q, d);
    expect_matches_reference(p, d, q, tiny);
    expect_matches_reference(p, Vec3f{0, 0, 0}, q, Vec3f{0, 0, 0});
  }
}

TEST(SegmentDistance, TinyCrossingSegments) {
  // Two 1 cm segments crossing at right angles, 1 mm apart and touching.
  EXPECT_NEAR(segment_segment_dist_sq({-0.005f, 0, 0}, {0.01f, 0, 0}, {0, -0.005f, 0.001f}, {0, 0.01f, 0}), 1e-6,
              1e-12);
  EXPECT_NEAR(segment_segment_dist_sq({-0.005f, 0, 0}, {0.01f, 0, 0}, {0, -0.005f, 0}, {0, 0.01f, 0}), 0, 1e-14);
  // Random short crossings (lengths 1 mm to 1 cm, any angle above a few degrees) near the origin.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int n = 0; n < 1000; ++n) {
    const float len = 1e-3f + 9e-3f * u(rng);
    const Vec3f centre = vrell_test::random_point(rng, 0.01f);
    const Vec3f r1 = vrell_test::random_point(rng, 1), r2 = vrell_test::random_point(rng, 1);
    if (length(r1) < 0.1f || length(r2) < 0.1f) continue;
    const Vec3f d1 = scale(r1, len / length(r1)), d2 = scale(r2, len / length(r2));
    if (length(cross(d1, d2)) < 0.05f * length(d1) * length(d2)) continue;
    const Vec3f p = sub(centre, scale(d1, u(rng))), q = sub(centre, scale(d2, u(rng)));
    const float got = segment_segment_dist_sq(p, d1, q, d2);
    const Reference ref = reference_dist_sq(p, d1, 0, 1, q, d2);
    ASSERT_NEAR(got, ref.dist_sq, 1e-11) << n;
    EXPECT_LT(got, 1e-10f) << n;
  }
}

}  // namespace
