// Kernel dispatch: the level read and the accumulator-count selection that every family's
// `_dispatch` entry performs. Baseline code.
//
// Adding a kernel family `<set>s_vs_<shape>` (e.g. in vrell/src/soa):
//
//   1. Shared source `<family>.inc`, written once against the lane policy `Lanes` of the set
//      header included before it (set_sse41.h, set_avx.h, set_avx2.h or set_avx512.h). Put
//      helpers and templates in `namespace LANEWRIGHT_SET_NAMESPACE { namespace { ... } }` and
//      name every exported instance with LANEWRIGHT_SET_NAME(<family>), which pastes the set
//      suffix (_sse41, _avx, _avx2, _avx512). Use P::width, P::load, P::load_partial,
//      P::tail_mask, P::any and the lane loop of lane_loop.h; keep accumulator counts as
//      template parameters and fold with fold_accumulators<P, K> (accumulate.h). The policy's
//      members are the lane operations of the set (the AVX2 policy: AVX members with the AVX2
//      splat, abs and not); P::select(mask, a, b) gives b where the mask is set. Do not
//      instantiate std:: templates that might stay out of line (they would be emitted as
//      shared weak symbols built with the set's flags); plain loops and the lane operations
//      only.
//   2. One unit per set, `<family>_<set>.cpp`, of two lines:
//          #include "varying/set_avx2.h"
//          #include "<family>.inc"
//      and in CMake: lanewright_isa_sources(avx2 <family>_avx2.cpp) (one call per set), which
//      gives the unit the set's compile flags.
//   3. The scalar instance `<family>_scalar` and `<family>_dispatch` in ordinary baseline units:
//
//          bool family_dispatch(const SphereSoa& s, ...) {
//            if (s.count == 0) return false;                      // where the family has one
//            auto x = column_slice(buffer, s.stride, s.count, 0);  // columns.h, then y, z, r
//            switch (current_isa_level()) {
//              case IsaLevel::sse41: return pick(accumulator_arm(IsaLevel::sse41), ...);
//              case IsaLevel::avx:   ...
//              case IsaLevel::avx2:  ...
//              case IsaLevel::avx512: ...
//              default: return family_scalar(...);
//            }
//          }
//
//      where `pick` switches over AccumulatorArm (every arm may name the same instance).
//   4. Tests: tests/native/harness/differential.h runs every instance the processor supports
//      against the scalar one; tools/checks/isa-symbols.sh requires AVX and AVX-512 code to lie
//      in symbols carrying a set suffix or namespace.
#pragma once

// Baseline units only: its inline functions compiled with a set's flags could be merged into
// the baseline copies at link time.
#if defined(LANEWRIGHT_SET)
#error "dispatch.h belongs to baseline units, not to per-set units"
#endif
#define LANEWRIGHT_DISPATCH_H_INCLUDED

#include <bit>
#include <cstdint>

#include "varying/calibrate.h"
#include "varying/fault.h"
#include "varying/isa.h"

namespace lanewright {

// The level read: cached_isa_level, probed and stored first when it is still 0.
inline IsaLevel current_isa_level() {
  IsaLevel level = cached_isa_level.load(std::memory_order_relaxed);
  if (level == IsaLevel::unprobed) {
    level = probe_isa_level();
    cached_isa_level.store(level, std::memory_order_relaxed);
  }
  return level;
}

// The count for a SIMD arm of `level` (sse41 .. avx512): accumulator_count clamped to 16, or,
// while it is 0, the result of that level's calibration.
inline std::uint64_t accumulator_count_for(IsaLevel level) {
  const std::uint64_t stored = accumulator_count.load(std::memory_order_relaxed);
  if (stored != 0) return stored < 16 ? stored : 16;
  switch (level) {
    case IsaLevel::sse41: return calibrate_accumulator_count_sse41();
    case IsaLevel::avx: return calibrate_accumulator_count_avx();
    case IsaLevel::avx2: return calibrate_accumulator_count_avx2();
    case IsaLevel::avx512: return calibrate_accumulator_count_avx512();
    default: internal_fault("accumulator count read outside a SIMD level");
  }
}

// The arms a count selects: index rotate_right(k - 2, 1) for k = 2, 4, ..., 16; every other
// count (1, odd counts) takes the fallback arm.
enum class AccumulatorArm : unsigned { acc2, acc4, acc6, acc8, acc10, acc12, acc14, acc16, fallback };

inline AccumulatorArm accumulator_arm_from_count(std::uint64_t k) {
  const std::uint64_t index = std::rotr(k - 2, 1);
  return index < 8 ? AccumulatorArm(index) : AccumulatorArm::fallback;
}

// Count selection of a SIMD arm: read (or calibrate) the count, then pick the arm.
inline AccumulatorArm accumulator_arm(IsaLevel level) {
  return accumulator_arm_from_count(accumulator_count_for(level));
}

}  // namespace lanewright
