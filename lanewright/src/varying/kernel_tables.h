// The tables of a family's instances that lanewright::dispatch (dispatch.h) calls through. A
// family defines its table once, in its own header next to the instance declarations, so the
// header reaches the per-set units too: these are plain structs of function pointers and a
// builder evaluated only while compiling, so nothing here becomes code built with a set's flags.
#pragma once

#include <initializer_list>
#include <utility>

namespace lanewright {

// The instances of a family with one instance per level: every accumulator arm of a SIMD
// level calls that level's instance. Fn is the instances' function pointer type.
template <class Fn>
struct KernelInstances {
  Fn scalar, sse41, avx, avx2, avx512;
};

// One SIMD level's instances of a family unrolled per accumulator count, by AccumulatorArm
// (dispatch.h): the arms of 2, 4, ..., 16 accumulators, then the fallback.
template <class Fn>
struct ArmInstances {
  Fn by_arm[9];
};

// Arms for a family with instances of its own for some counts: `own` pairs a count (2, 4, ...,
// 16) with its instance; every other arm, the fallback included, calls `fallback`. E.g.
// arms_by_count(count1, {{2, count2}, {4, count4}, {8, count8}, {12, count12}, {16, count16}}).
template <class Fn>
consteval ArmInstances<Fn> arms_by_count(Fn fallback, std::initializer_list<std::pair<unsigned, Fn>> own) {
  ArmInstances<Fn> arms{};
  for (Fn& f : arms.by_arm) f = fallback;
  for (const auto& [count, instance] : own) {
    if (count < 2 || count > 16 || count % 2 != 0) throw "an arm of its own needs an even count from 2 to 16";
    arms.by_arm[(count - 2) / 2] = instance;
  }
  return arms;
}

// The instances of a family unrolled per accumulator count: the scalar one and the arms of
// each SIMD level.
template <class Fn>
struct KernelArms {
  Fn scalar;
  ArmInstances<Fn> sse41, avx, avx2, avx512;
};

}  // namespace lanewright
