// Arc length by composite five-point Gauss-Legendre quadrature of the speed, and its inverse
// by a bracketed Newton iteration. Shared by the spline and the Bezier curves, which differ
// only in their speed function and sub-interval count.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "curve/control_points.h"
#include "curve/frame.h"

namespace curlavon {

// The f32 values of the seven-digit Gauss-Legendre nodes and weights used everywhere.
inline constexpr float gl_node_outer = 0.9061798f;
inline constexpr float gl_node_inner = 0.5384693f;
inline constexpr float gl_weight_outer = 0.2369269f;
inline constexpr float gl_weight_inner = 0.4786287f;
inline constexpr float gl_weight_middle = 0.5688889f;
static_assert(std::bit_cast<std::uint32_t>(gl_node_outer) == 0x3F67FB66u);
static_assert(std::bit_cast<std::uint32_t>(gl_node_inner) == 0x3F09D920u);
static_assert(std::bit_cast<std::uint32_t>(gl_weight_outer) == 0x3E729CF7u);
static_assert(std::bit_cast<std::uint32_t>(gl_weight_inner) == 0x3EF50ED2u);
static_assert(std::bit_cast<std::uint32_t>(gl_weight_middle) == 0x3F11A2B4u);

// The integral of speed(t) over [0, upper] in `count` equal sub-intervals, summed in ascending
// order: 0 for upper <= 0, NaN for a NaN upper. upper is not clamped to the curve.
template <class Speed>
float gauss_legendre_arc_length(const Speed& speed, float upper, std::uint64_t count) {
  if (upper <= 0.0f) return 0.0f;
  const float h = upper / float(count);
  const float half = 0.5f * h;
  const float o1 = -gl_node_outer * half, o2 = -gl_node_inner * half, o3 = 0.0f * half;
  const float o4 = gl_node_inner * half, o5 = gl_node_outer * half;
  float total = 0.0f;
  for (std::uint64_t i = 0; i < count; ++i) {
    const float mid = (float(i) + 0.5f) * h;
    float g = gl_weight_outer * speed(mid + o1);
    g = gl_weight_inner * speed(mid + o2) + g;
    g = gl_weight_middle * speed(mid + o3) + g;
    g = gl_weight_inner * speed(mid + o4) + g;
    g = gl_weight_outer * speed(mid + o5) + g;
    total = total + g * half;
  }
  return total;
}

// The plain Newton steps of the inverse, the longest last step that counts as settled, and the
// bracketed steps that may follow when the plain iteration has not settled.
inline constexpr int arc_inverse_newton_steps = 8;
inline constexpr float arc_inverse_settled_step = 1.0f / 65536.0f;
inline constexpr int arc_inverse_guarded_steps = 24;

// The parameter t in [0, 1] whose arc length arc_length(t) is s clamped to [0, L], with
// L = arc_length(1): 0 when L <= 2^-23, NaN for a NaN s, empty for a NaN L (no clamp bound).
//
// First eight plain Newton steps t = clamp(t - (arc_length(t) - s) / speed(t)) from t = s / L,
// stopping at a point of speed <= 2^-23. Their result stands when the last step moved t by at
// most 2^-16, or when the stop hit s exactly. Otherwise (the iteration cycles, crawls, or stopped
// at a zero of the speed) up to 24 more steps run inside the bracket of parameters measured
// short of and beyond s, a Newton step that would leave it being replaced by bisection. So the
// result is monotone in s up to the rounding of the quadrature, at a cost of at most 34 arc
// lengths.
template <class Speed, class ArcLength>
std::optional<float> invert_arc_length(const Speed& speed, const ArcLength& arc_length, float s) {
  const float total = arc_length(1.0f);
  if (total <= curve_epsilon) return 0.0f;
  if (std::isnan(total)) return std::nullopt;
  float target = s;
  if (target < 0.0f) target = 0.0f;
  if (target > total) target = total;
  float t = target / total;
  if (std::isnan(t)) return t;

  float lo = 0.0f, hi = 1.0f;  // measured: arc_length(lo) <= target <= arc_length(hi)
  auto measure = [&](float at, float f) {
    if (f < target) lo = at > lo ? at : lo;
    else if (f > target) hi = at < hi ? at : hi;
  };
  bool stalled = false;
  float last_step = 1.0f;
  for (int i = 0; i < arc_inverse_newton_steps; ++i) {
    const float v = speed(t);
    if (!(v > curve_epsilon)) {
      stalled = true;
      break;
    }
    const float f = arc_length(t);
    if (std::isnan(f)) return f;
    measure(t, f);
    const float next = clamp_unit(t - (f - target) / v);
    last_step = std::fabs(next - t);
    t = next;
  }
  if (stalled) {
    const float f = arc_length(t);
    if (f == target) return t;
    if (std::isnan(f)) return f;
    measure(t, f);
  } else if (last_step <= arc_inverse_settled_step) {
    return t;
  }

  if (!(lo < t && t < hi)) t = lo + (hi - lo) * 0.5f;
  for (int i = 0; i < arc_inverse_guarded_steps; ++i) {
    if (!(lo < t && t < hi)) return t;  // no parameter left between the two sides
    const float f = arc_length(t);
    if (std::isnan(f)) return f;
    if (f == target) return t;
    measure(t, f);
    const float v = speed(t);
    if (v > curve_epsilon) {
      const float next = clamp_unit(t - (f - target) / v);
      if (lo < next && next < hi) {
        const bool settled = std::fabs(next - t) <= arc_inverse_settled_step;
        t = next;
        if (settled) return t;
        continue;
      }
    }
    t = lo + (hi - lo) * 0.5f;
  }
  return t;
}

}  // namespace curlavon
