// Kernel dispatch: the level read, the accumulator-count selection and the call of the
// instance that every family's `_dispatch` entry performs, written once over a table of the
// family's instances. Baseline code.
//
// How to add a kernel family `<set>s_vs_<shape>`. The worked example is spheres_vs_sphere in
// vrell/src/soa; the excerpts below are its code.
//
//   1. The shared source `<family>.inc`, written once against the lane policy of the set header
//      that each generated per-set unit includes before it (lanes_sse41.h, lanes_avx.h,
//      lanes_avx2.h or lanes_avx512.h; lane_policy.h lists the members). Name every exported
//      instance LANEWRIGHT_SET_NAME(<family>), which pastes the set suffix, and keep helpers
//      in a namespace carrying the set (vrell::LANEWRIGHT_SET, LANEWRIGHT_SET_NAMESPACE)
//      inside an unnamed one:
//
//          bool LANEWRIGHT_SET_NAME(spheres_vs_sphere)(const float* x, const float* y,
//              const float* z, const float* r, std::size_t n, const Vec3f& center, float radius) {
//            using namespace vrell::LANEWRIGHT_SET;  // P = the set's Lanes
//            const P::F R = P::splat(radius);
//            const P::F cx = P::splat(center.x);
//            const P::F cy = P::splat(center.y);
//            const P::F cz = P::splat(center.z);
//            return lanewright::any_lane_hits<P>(n, [&](auto load) {
//              return LANEWRIGHT_SET_NAME(sphere_lanes_overlap)(R, cx, cy, cz, load(x), load(y),
//                                                               load(z), load(r));
//            });
//          }
//
//      Widths, loads, tail masks and the any-lane test come from P (P::width, P::load,
//      P::load_partial, P::tail_mask, P::any); the lane loop is lane_loop.h, the accumulator
//      fold accumulate.h (keep counts as template parameters). P::select(mask, a, b) and
//      P::blend(a, mask, b) give b where the mask is set; the mask type is never the value
//      type, so the operands cannot be swapped unnoticed. Use no std:: template that might
//      stay out of line (it would be emitted as a shared weak symbol built with the set's
//      flags): plain loops, pointers and the policy only.
//   2. The header `<family>.h`, included by the shared source and by every user: the
//      instances' pointer type, the five instance declarations and, next to them, the family's
//      one instance table `<family>_instances` (a KernelInstances, kernel_tables.h). The table
//      is written nowhere else: the dispatcher and any caller that runs the level switch itself
//      (a collider query passing other arguments, say) hand this one to lanewright::dispatch.
//
//          using SpheresVsSphere = bool (*)(const float* x, const float* y, const float* z,
//              const float* r, std::size_t n, const Vec3f& center, float radius);
//          bool spheres_vs_sphere_scalar(...);  // likewise _sse41, _avx, _avx2, _avx512
//          inline constexpr lanewright::KernelInstances<SpheresVsSphere>
//              spheres_vs_sphere_instances = {spheres_vs_sphere_scalar, spheres_vs_sphere_sse41,
//                                             spheres_vs_sphere_avx, spheres_vs_sphere_avx2,
//                                             spheres_vs_sphere_avx512};
//
//      A family unrolled per accumulator count defines a KernelArms table `<family>_arms`
//      instead, one arms_by_count(...) per SIMD level (tests/native/lanewright/sample_family.h).
//   3. The scalar instance `<family>_scalar`, written by hand in the baseline unit
//      `<family>.cpp`: the differential tests use it as the independent reference of the four
//      SIMD instances.
//   4. The dispatcher in the same baseline unit, if the family has one: one call over the table.
//
//          bool spheres_vs_sphere_dispatch(const SphereSoa& spheres, const Sphere& query) {
//            if (spheres.count == 0) return false;  // the family's empty answer, if it has one
//            const SphereColumns c = sphere_columns(spheres);  // the checked column slices
//            return lanewright::dispatch(spheres_vs_sphere_instances, c.x, c.y, c.z, c.r, c.n,
//                                        query.center, query.radius);
//          }
//
//   5. One line in the package's CMakeLists.txt, which generates the four per-set units in the
//      build directory and builds each with its set's flags:
//          lanewright_family(vrell src/column_kernels/spheres/spheres_vs_sphere.inc)
//   6. Tests: tests/native/harness/differential.h runs every instance the processor supports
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
#include <utility>

#include "varying/calibrate.h"
#include "varying/fault.h"
#include "varying/isa.h"
#include "varying/kernel_tables.h"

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

// The dispatch of a family with one instance per level: the level read; in a SIMD arm the
// count selection (it may calibrate, though every arm calls the level's one instance) and the
// call; any level outside sse41 .. avx512 calls the scalar instance, which reads no count.
template <class Fn, class... Args>
inline auto dispatch(const KernelInstances<Fn>& instances, Args&&... args) {
  switch (const IsaLevel level = current_isa_level()) {
    case IsaLevel::sse41: (void)accumulator_arm(level); return instances.sse41(std::forward<Args>(args)...);
    case IsaLevel::avx: (void)accumulator_arm(level); return instances.avx(std::forward<Args>(args)...);
    case IsaLevel::avx2: (void)accumulator_arm(level); return instances.avx2(std::forward<Args>(args)...);
    case IsaLevel::avx512: (void)accumulator_arm(level); return instances.avx512(std::forward<Args>(args)...);
    default: return instances.scalar(std::forward<Args>(args)...);
  }
}

// The dispatch of a family unrolled per accumulator count: as above, with the instance of the
// selected arm.
template <class Fn, class... Args>
inline auto dispatch(const KernelArms<Fn>& instances, Args&&... args) {
  switch (const IsaLevel level = current_isa_level()) {
    case IsaLevel::sse41: return instances.sse41.by_arm[unsigned(accumulator_arm(level))](std::forward<Args>(args)...);
    case IsaLevel::avx: return instances.avx.by_arm[unsigned(accumulator_arm(level))](std::forward<Args>(args)...);
    case IsaLevel::avx2: return instances.avx2.by_arm[unsigned(accumulator_arm(level))](std::forward<Args>(args)...);
    case IsaLevel::avx512: return instances.avx512.by_arm[unsigned(accumulator_arm(level))](std::forward<Args>(args)...);
    default: return instances.scalar(std::forward<Args>(args)...);
  }
}

}  // namespace lanewright
