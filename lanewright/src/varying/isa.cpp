/*
 * Derives the instruction-set level from CPUID and XCR0 words and defines the process-wide
 * dispatch bytes. Reading the registers, deriving flags and choosing a level are separate steps,
 * so the last two work on any given values. On a cache miss detect_isa_features runs the first two
 * and keeps the packed flags in feature_cache; probe_isa_level then picks a level and caps it.
 */
#include "varying/isa.h"

#include <cpuid.h>

namespace lanewright {

static_assert(std::atomic<IsaLevel>::is_always_lock_free && sizeof(IsaLevel) == 1, "a lock-free byte");

std::atomic<IsaLevel> cached_isa_level{IsaLevel::unprobed};
std::atomic<std::uint8_t> accumulator_count{0};

namespace {

// The highest level the build lets the probe report (the build system defines it; 5 when
// nothing caps it).
#ifndef LANEWRIGHT_ISA_CEILING
#define LANEWRIGHT_ISA_CEILING 5
#endif
constexpr IsaLevel level_ceiling = IsaLevel(LANEWRIGHT_ISA_CEILING);
static_assert(level_ceiling >= IsaLevel::scalar && level_ceiling <= IsaLevel::avx512, "a ceiling from scalar to avx512");

constexpr bool bit(std::uint64_t word, unsigned n) { return ((word >> n) & 1u) != 0; }

// Packed IsaFeatures plus a "filled" bit; 0 until the first probe.
std::atomic<std::uint32_t> feature_cache{0};
// Keeps a packed word nonzero even when no feature is present, so such a processor is not probed
// again on every call.
constexpr std::uint32_t cache_filled = 1u << 31;

std::uint32_t pack(const IsaFeatures& f) {
  return cache_filled | (f.sse41 ? 1u : 0u) | (f.avx ? 2u : 0u) | (f.avx2 ? 4u : 0u) | (f.avx512 ? 8u : 0u);
}

IsaFeatures unpack(std::uint32_t word) {
  return IsaFeatures{bit(word, 0), bit(word, 1), bit(word, 2), bit(word, 3)};
}

std::uint64_t read_xcr0() {
  std::uint32_t lo = 0, hi = 0;
  // XGETBV with ECX = 0; executed only when the processor reports OSXSAVE.
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (std::uint64_t(hi) << 32) | lo;
}

}  // namespace

IsaFeatures isa_features_from_registers(const CpuidRegisters& regs) {
  const std::uint32_t ecx = regs.leaf1_ecx;
  const std::uint32_t ebx7 = regs.max_leaf >= 7 ? regs.leaf7_ebx : 0;
  const bool osxsave = bit(ecx, 26) && bit(ecx, 27);
  const std::uint64_t xcr0 = osxsave ? regs.xcr0 : 0;
  // An XCR0 of 0x7 has bits 1 and 2 set but not 5 to 7, so it allows YMM and rules out ZMM; 0xE7
  // allows both.
  const bool ymm_state = osxsave && bit(xcr0, 1) && bit(xcr0, 2);
  const bool zmm_state = ymm_state && bit(xcr0, 5) && bit(xcr0, 6) && bit(xcr0, 7);
  const bool fma = bit(ecx, 12);
  const bool f16c = bit(ecx, 29);

  IsaFeatures f;
  f.sse41 = bit(ecx, 19);
  f.avx = bit(ecx, 28) && ymm_state;
  // Without FMA the flag stays clear, and the level falls back to avx or lower.
  f.avx2 = bit(ebx7, 5) && fma && ymm_state;
  f.avx512 = bit(ebx7, 16) && bit(ebx7, 30) && zmm_state && fma && f16c;
  return f;
}

IsaLevel isa_level_from_features(const IsaFeatures& f) {
  if (f.avx512) return IsaLevel::avx512;
  if (f.avx2) return IsaLevel::avx2;
  if (f.avx) return IsaLevel::avx;
  if (f.sse41) return IsaLevel::sse41;
  return IsaLevel::scalar;
}

CpuidRegisters read_cpuid_registers() {
  CpuidRegisters regs;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // On failure the registers stay zero, which yields no features and so the scalar level.
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return regs;
  regs.max_leaf = eax;
  if (regs.max_leaf >= 1) {
    __cpuid(1, eax, ebx, ecx, edx);
    regs.leaf1_ecx = ecx;
  }
  if (regs.max_leaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    regs.leaf7_ebx = ebx;
  }
  // XGETBV faults unless OSXSAVE is set, so this test must guard it.
  if (bit(regs.leaf1_ecx, 27)) regs.xcr0 = read_xcr0();
  return regs;
}

void detect_isa_features(IsaFeatures& out) {
  std::uint32_t word = feature_cache.load(std::memory_order_relaxed);
  if (word == 0) {
    word = pack(isa_features_from_registers(read_cpuid_registers()));
    // Relaxed order is enough: the word carries the whole result, and racing threads store the
    // same one.
    feature_cache.store(word, std::memory_order_relaxed);
  }
  out = unpack(word);
}

std::size_t lane_width(IsaLevel level) {
  switch (level) {
    case IsaLevel::sse41: return lane_width_sse41;
    case IsaLevel::avx: return lane_width_avx;
    case IsaLevel::avx2: return lane_width_avx2;
    case IsaLevel::avx512: return lane_width_avx512;
    default: return 1;
  }
}

IsaLevel probe_isa_level() {
  IsaFeatures features;
  detect_isa_features(features);
  const IsaLevel level = isa_level_from_features(features);
  // Only the level is capped; the flags from detect_isa_features are not.
  return level < level_ceiling ? level : level_ceiling;
}

}  // namespace lanewright
