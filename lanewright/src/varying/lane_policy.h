// The members every set's lane policy `Lanes` offers, so that a kernel family written once
// against `P = Lanes` compiles for every set. Each lanes_<set>.h checks its policy with
// static_assert(LanePolicy<Lanes>).
//
// F is the lane vector, M the comparison mask: a vector of all-ones or all-zero lanes at
// SSE4.1, AVX and AVX2 (wrapped in a type of its own), a LaneMask16 integer at AVX-512. M is
// never F, so a mask and a value cannot trade places: select(mask, a, b) and
// blend(a, mask, b) give b where the mask lane is set and a elsewhere.
#pragma once

#include <concepts>
#include <cstddef>

#include "varying/isa.h"

namespace lanewright {

template <class P>
concept LanePolicy =
    requires(typename P::F f, typename P::M m, const float* from, float* to, float x, std::size_t n, unsigned bits) {
      requires std::same_as<decltype(P::level), const IsaLevel>;
      requires std::same_as<decltype(P::width), const std::size_t>;
      requires P::width * sizeof(float) == sizeof(typename P::F);
      requires !std::convertible_to<typename P::F, typename P::M>;
      requires !std::convertible_to<typename P::M, typename P::F>;

      { P::splat(x) } -> std::same_as<typename P::F>;
      { P::zero() } -> std::same_as<typename P::F>;
      { P::load(from) } -> std::same_as<typename P::F>;
      { P::store(to, f) } -> std::same_as<void>;
      { P::compress_store(to, bits, f) } -> std::same_as<void>;
      { P::load_partial(from, n, x) } -> std::same_as<typename P::F>;

      { P::add(f, f) } -> std::same_as<typename P::F>;
      { P::sub(f, f) } -> std::same_as<typename P::F>;
      { P::mul(f, f) } -> std::same_as<typename P::F>;
      { P::div(f, f) } -> std::same_as<typename P::F>;
      { P::sqrt(f) } -> std::same_as<typename P::F>;
      { P::abs(f) } -> std::same_as<typename P::F>;
      { P::max(f, f) } -> std::same_as<typename P::F>;
      { P::min(f, f) } -> std::same_as<typename P::F>;

      { P::lt(f, f) } -> std::same_as<typename P::M>;
      { P::le(f, f) } -> std::same_as<typename P::M>;
      { P::gt(f, f) } -> std::same_as<typename P::M>;
      { P::unordered(f, f) } -> std::same_as<typename P::M>;
      { P::mask_and(m, m) } -> std::same_as<typename P::M>;
      { P::mask_or(m, m) } -> std::same_as<typename P::M>;
      { P::mask_not(m) } -> std::same_as<typename P::M>;
      { P::bit_xor(f, f) } -> std::same_as<typename P::F>;
      { P::select(m, f, f) } -> std::same_as<typename P::F>;
      { P::blend(f, m, f) } -> std::same_as<typename P::F>;
      { P::any(m) } -> std::same_as<bool>;
      { P::sign_bits(m) } -> std::same_as<unsigned>;

      { P::hsum(f) } -> std::same_as<float>;
      { P::hmin(f) } -> std::same_as<float>;
      { P::hmax(f) } -> std::same_as<float>;
      { P::hmin_ignoring_nan(f) } -> std::same_as<float>;
      { P::hmax_ignoring_nan(f) } -> std::same_as<float>;

      { P::index() } -> std::same_as<typename P::F>;
      { P::tail_mask(n) } -> std::same_as<typename P::M>;
      { P::calibration_step(f, f, f) } -> std::same_as<typename P::F>;
    };

}  // namespace lanewright
