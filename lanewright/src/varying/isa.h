// Processor features, the instruction-set level and the two process-wide dispatch bytes.
// Baseline code: nothing here needs more than x86-64 SSE2.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lanewright {

// What the processor and the operating system let the kernels use.
struct IsaFeatures {
  bool sse41 = false;
  bool avx = false;     // AVX with the YMM state saved by the operating system
  bool avx2 = false;    // AVX2 and FMA, under the same condition
  bool avx512 = false;  // AVX-512F and AVX-512BW with the opmask and ZMM state saved
};

// The instruction set the kernels use. Values other than sse41 .. avx512 run the scalar
// instances.
enum class IsaLevel : std::uint8_t { unprobed = 0, scalar = 1, sse41 = 2, avx = 3, avx2 = 4, avx512 = 5 };

// The raw words the features derive from: CPUID leaf 0 EAX, leaf 1 ECX, leaf 7 subleaf 0
// EBX (ignored when the highest leaf is below 7) and XCR0 (ignored unless leaf 1 reports
// OSXSAVE).
struct CpuidRegisters {
  std::uint32_t max_leaf = 0;
  std::uint32_t leaf1_ecx = 0;
  std::uint32_t leaf7_ebx = 0;
  std::uint64_t xcr0 = 0;
};

// Pure derivation of the feature flags from register values.
IsaFeatures isa_features_from_registers(const CpuidRegisters& regs);

// First test that holds: avx512 -> 5, avx2 -> 4, avx -> 3, sse41 -> 2, else 1.
IsaLevel isa_level_from_features(const IsaFeatures& features);

// Reads CPUID and XGETBV of this processor.
CpuidRegisters read_cpuid_registers();

// Fills `out` from the process-wide feature cache, probing on first use.
void detect_isa_features(IsaFeatures& out);

// The level the kernels use: this processor's (probe plus derivation), capped at the build's
// ceiling (the KELVANOR_ISA_CEILING option, none by default). Does not touch cached_isa_level.
IsaLevel probe_isa_level();

// Lanes per vector at `level`: the width of the set's lane policy (lanes_<set>.h), 1 for the
// scalar level and every value outside sse41 .. avx512.
std::size_t lane_width(IsaLevel level);

// The policies' widths as the per-set units of lane_width.inc export them.
extern const std::size_t lane_width_sse41, lane_width_avx, lane_width_avx2, lane_width_avx512;

// 0 until the first dispatch that reads it; then the level of this processor. Relaxed loads
// and stores: racing first readers all store the same value.
extern std::atomic<IsaLevel> cached_isa_level;

// 0 until calibrated, then 1, 2, 4, 8, 12 or 16 as measured; readers clamp it to 16. Racing
// calibrations may store different counts; the last one stays.
extern std::atomic<std::uint8_t> accumulator_count;

}  // namespace lanewright
