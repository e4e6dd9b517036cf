// The stretch bound of a linear map: 1 exactly for maps that keep lengths, otherwise a bound of
// |M v| / |v| over every v that stays within 2 % of the largest singular value; and how far a
// map is from keeping lengths (gram_excess).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geom/affine_inverse.h"
#include "geom/stretch.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::inf;
using vrell_test::nan;

struct Mat3d {
  double c[3][3];  // columns
};

Mat3d widened(const Mat3f& m) {
  const Vec3f cols[3] = {m.c0, m.c1, m.c2};
  Mat3d out{};
  for (int j = 0; j < 3; ++j) out.c[j][0] = cols[j].x, out.c[j][1] = cols[j].y, out.c[j][2] = cols[j].z;
  return out;
}

double image_length(const Mat3d& m, const double v[3]) {
  double w[3] = {0, 0, 0};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) w[i] += m.c[j][i] * v[j];
  return std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
}

// The largest singular value by power iteration on m^T m, from a start of the random draws.
double largest_singular_value(const Mat3d& m, std::mt19937& rng) {
  std::normal_distribution<double> g;
  double v[3] = {g(rng), g(rng), g(rng)};
  double sigma = 0;
  for (int k = 0; k < 500; ++k) {
    double w[3] = {0, 0, 0}, u[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) w[i] += m.c[j][i] * v[j];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) u[j] += m.c[j][i] * w[i];
    const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (n == 0) return 0;
    for (int j = 0; j < 3; ++j) v[j] = u[j] / n;
    sigma = image_length(m, v);
  }
  return sigma;
}

// The matrix of a unit quaternion computed in f64 and narrowed, as a Mat3 from Python arrives.
Mat3f narrowed_rotation(std::mt19937& rng) {
  std::normal_distribution<double> g;
  double x = g(rng), y = g(rng), z = g(rng), w = g(rng);
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  x /= n, y /= n, z /= n, w /= n;
  const auto f = [](double v) { return static_cast<float>(v); };
  return {{f(1 - 2 * (y * y + z * z)), f(2 * (x * y + w * z)), f(2 * (x * z - w * y))},
          {f(2 * (x * y - w * z)), f(1 - 2 * (x * x + z * z)), f(2 * (y * z + w * x))},
          {f(2 * (x * z + w * y)), f(2 * (y * z - w * x)), f(1 - 2 * (x * x + y * y))}};
}

Mat3f product(const Mat3f& a, const Mat3f& b) { return {apply(a, b.c0), apply(a, b.c1), apply(a, b.c2)}; }
Mat3f diagonal(float x, float y, float z) { return {{x, 0, 0}, {0, y, 0}, {0, 0, z}}; }

TEST(StretchBound, OneForMapsThatKeepLengths) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int k = 0; k < 2000; ++k) {
    const Mat3f r = narrowed_rotation(rng);
    ASSERT_EQ(stretch_bound(r), 1.0f);
    const Quatf q{u(rng), u(rng), u(rng), u(rng)};
    const float n = std::sqrt(((q.x * q.x + q.y * q.y) + q.z * q.z) + q.w * q.w);
    const Quatf unit{q.x / n, q.y / n, q.z / n, q.w / n};
    ASSERT_EQ(stretch_bound(unit), 1.0f);
    ASSERT_EQ(stretch_bound(quat_matrix(unit)), 1.0f);  // the rotation matrix computed in f32
    ASSERT_EQ(stretch_bound(r.c0, r.c2), 1.0f);
  }
  EXPECT_EQ(stretch_bound(diagonal(-1, 1, 1)), 1.0f);              // a reflection
  EXPECT_EQ(stretch_bound(Mat3f{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}), 1.0f);  // a permutation
}

TEST(StretchBound, BoundsEveryImageAndStaysNearTheLargestSingularValue) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.25f, 4.0f);
  std::normal_distribution<double> g;
  std::vector<Mat3f> maps;
  for (int k = 0; k < 300; ++k) {
    const Mat3f a = narrowed_rotation(rng), b = narrowed_rotation(rng);
    maps.push_back(product(a, diagonal(u(rng), u(rng), u(rng))));                    // scaled axes
    maps.push_back(product(product(a, diagonal(u(rng), u(rng), u(rng))), b));        // general
    maps.push_back(product(a, Mat3f{{1, 0, 0}, {u(rng), 1, 0}, {0, u(rng), 1}}));    // shear
    maps.push_back(Mat3f{scale(a.c0, u(rng)), scale(a.c0, u(rng)), scale(a.c0, -u(rng))});  // rank one
    maps.push_back(Mat3f{scale(a.c0, 1e-20f), scale(a.c1, 3e-20f), a.c2});         // tiny columns
    maps.push_back(Mat3f{scale(a.c0, 1e18f), scale(a.c1, 2e18f), scale(a.c2, 5e17f)});  // huge ones
  }
  for (const Mat3f& m : maps) {
    const float k = stretch_bound(m);
    const Mat3d w = widened(m);
    const double sigma = largest_singular_value(w, rng);
    ASSERT_GE(double(k), sigma);
    ASSERT_LE(double(k), sigma * 1.02);
    for (int i = 0; i < 50; ++i) {
      double v[3] = {g(rng), g(rng), g(rng)};
      const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      for (double& x : v) x /= n;
      ASSERT_LE(image_length(w, v), double(k));
    }
  }
}

TEST(StretchBound, ScaledRotationsAndEdgeValues) {
  std::mt19937 rng(3);
  for (float s : {0.5f, 2.0f, 3.0f, 1.0001f}) {
    const Mat3f r = narrowed_rotation(rng);
    const float k = stretch_bound(Mat3f{scale(r.c0, s), scale(r.c1, s), scale(r.c2, s)});
    EXPECT_GE(k, s);
    EXPECT_LE(k, s * (1 + 0x1p-18f)) << s;
    const float frame = stretch_bound(scale(r.c0, s), scale(r.c1, s));
    EXPECT_GE(frame, std::fmax(s, 1.0f));
    EXPECT_LE(frame, std::fmax(s, 1.0f) * (1 + 0x1p-18f)) << s;
  }
  // |q|^2 rounded up; within 2^-19 of 1 it is 1.
  EXPECT_EQ(stretch_bound(Quatf{0, 0, 0, 2}), std::nextafter(4.0f, inf));
  EXPECT_EQ(stretch_bound(Quatf{0, 0.3f, 0, 0.4f}), std::nextafter(0.25f, inf));
  EXPECT_EQ(stretch_bound(Quatf{0, 0, 0, 1 + 0x1p-21f}), 1.0f);
  EXPECT_GT(stretch_bound(Quatf{0, 0, 0, 1 + 0x1p-18f}), 1.0f);
  EXPECT_EQ(stretch_bound(diagonal(0, 0, 0)), 0.0f);
  EXPECT_EQ(stretch_bound(diagonal(1, inf, 1)), inf);
  EXPECT_TRUE(std::isnan(stretch_bound(diagonal(1, 1, nan))));
  EXPECT_TRUE(std::isnan(stretch_bound(Quatf{nan, 0, 0, 1})));
  EXPECT_EQ(stretch_bound(diagonal(1, 1, 1 + 0x1p-21f)), 1.0f);  // m^T m off by 2^-20
  EXPECT_GT(stretch_bound(diagonal(1, 1, 1 + 0x1p-18f)), 1.0f);
}

// gram_excess e bounds | |m v|^2 - 1 | for unit v (so every singular value s has |s^2 - 1| <= e),
// is 0 for the identity, a few units of 2^-24 for a rotation narrowed from f64, the exact excess
// for a diagonal map, and far below its cap of 2^-10 for every map that keeps_lengths accepts.
TEST(GramExcess, BoundsTheSquaredLengthsOfUnitImages) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> near_one(1 - 0x1p-19f, 1 + 0x1p-19f), any(0.5f, 2.0f);
  std::normal_distribution<double> g;
  EXPECT_EQ(gram_excess(diagonal(1, 1, 1)), 0.0);
  EXPECT_EQ(gram_excess(diagonal(1, 1, 1 + 0x1p-20f)), 0x1p-19 + 0x1p-40);
  EXPECT_EQ(gram_excess(diagonal(0.5f, 1, 1)), 0.75);
  EXPECT_TRUE(std::isnan(gram_excess(diagonal(1, nan, 1))));
  for (int k = 0; k < 500; ++k) {
    const Mat3f r = narrowed_rotation(rng);
    ASSERT_LE(gram_excess(r), 0x1p-21);
    const Mat3f maps[] = {product(r, diagonal(near_one(rng), near_one(rng), near_one(rng))),
                          product(product(r, diagonal(any(rng), any(rng), any(rng))), narrowed_rotation(rng))};
    for (const Mat3f& m : maps) {
      const double e = gram_excess(m);
      if (keeps_lengths(m)) {
        ASSERT_LE(e, 0x1p-17);
      }
      const Mat3d w = widened(m);
      for (int i = 0; i < 20; ++i) {
        double v[3] = {g(rng), g(rng), g(rng)};
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (double& x : v) x /= n;
        const double len = image_length(w, v);
        ASSERT_LE(std::fabs(len * len - 1), e * (1 + 0x1p-40) + 0x1p-50);
      }
    }
  }
}

}  // namespace
