/*
 * Evaluates the squared distance at 28 parameters, each clamped into [0, 1], and ORs the
 * comparisons. For finite input every sample is thus a point of the segment, so a parameter that a
 * guard replaced may lose a useful sample but adds no false hit.
 */
#include "column_kernels/capsules_cuboids/segment_box_samples_scalar.h"

#include <cmath>
#include <initializer_list>

#include "geom/minmax.h"
#include "shapes/derive.h"

namespace vrell {

namespace {

constexpr float kLargest = 3.4028235e38f;

float max0(float x) { return max_ignoring_nan(x, 0.0f); }
float reciprocal_or(float x, float fallback, bool usable) { return usable ? 1.0f / x : fallback; }

struct SegmentInBox {
  const float (&s)[3];
  const float (&u)[3];
  const float (&h)[3];
  float r2;

  float dist_sq(float t) const {
    float e[3];
    for (int k = 0; k < 3; ++k) e[k] = max0(std::fabs(u[k] * t + s[k]) - h[k]);
    return (e[0] * e[0] + e[1] * e[1]) + e[2] * e[2];
  }
  // t clamped as the lane members clamp it: max with 0 (NaN gives 0), then min with 1.
  bool within(float t) const { return dist_sq(min_ignoring_nan(max0(t), 1.0f)) <= r2; }
};

}  // namespace

bool segment_box_samples_scalar(const float (&s)[3], const float (&u)[3], const float (&h)[3], float r2) {
  const SegmentInBox a{s, u, h, r2};
  float inv[3];
  // With u_k = 0, h_k = 1 and s_k = 0 the two crossings become -kLargest and +kLargest, which the
  // clamp turns into the ends 0 and 1.
  for (int k = 0; k < 3; ++k) inv[k] = reciprocal_or(u[k], kLargest, std::fabs(u[k]) > kDegenerate);
  // Every parameter is evaluated before the decision.
  bool hit = a.within(0.0f);
  hit |= a.within(1.0f);
  for (int k = 0; k < 3; ++k) {
    hit |= a.within((0.0f - h[k] - s[k]) * inv[k]);
    hit |= a.within((h[k] - s[k]) * inv[k]);
  }
  const float len_sq = (u[0] * u[0] + u[1] * u[1]) + u[2] * u[2];
  // A NaN len_sq selects 1 here, and the second guard on w then yields 0.
  const float across_min = kDegenerate * (len_sq < 1.0f ? len_sq : 1.0f);
  constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& [j, k] : pairs) {
    const float sum = u[j] * u[j] + u[k] * u[k];
    const float w = reciprocal_or(sum, 0.0f, sum > across_min && len_sq > kDegenerate);
    for (float sj : {-1.0f, 1.0f}) {
      const float along_j = (sj * h[j] - s[j]) * u[j];
      for (float sk : {-1.0f, 1.0f}) hit |= a.within((along_j + (sk * h[k] - s[k]) * u[k]) * w);
    }
  }
  // For s = (-3, 0, 0), u = (6, 0, 0), h = (1, 1, 1) and s0 = -1 the sum is (-1 + 3) * 6 = 12 and
  // w = 1/36, so t = 1/3, where the segment meets the face x = -1.
  const float w = reciprocal_or(len_sq, 0.0f, len_sq > kDegenerate);
  for (float s0 : {-1.0f, 1.0f}) {
    const float along0 = (s0 * h[0] - s[0]) * u[0];
    for (float s1 : {-1.0f, 1.0f}) {
      const float along01 = along0 + (s1 * h[1] - s[1]) * u[1];
      for (float s2 : {-1.0f, 1.0f}) hit |= a.within((along01 + (s2 * h[2] - s[2]) * u[2]) * w);
    }
  }
  return hit;
}

}  // namespace vrell
