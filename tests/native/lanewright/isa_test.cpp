// Feature derivation from register values, and the probe of this machine.
#include <gtest/gtest.h>

#include "differential.h"
#include "varying/isa.h"

namespace {

using lanewright::CpuidRegisters;
using lanewright::IsaLevel;

// Turns CPUID and XCR0 register values into feature flags and those flags into one level, first
// with made-up registers and then with this machine's own. The wide sets count only when their
// instruction bits, the other instructions they rely on and the operating system's register state
// are all present. The level then follows the highest flag that is set. The last test compares the
// detected flags with the kernel's list and is skipped where that list cannot be opened.
constexpr std::uint32_t SSE41 = 1u << 19, FMA = 1u << 12, XSAVE = 1u << 26, OSXSAVE = 1u << 27, AVX = 1u << 28,
                        F16C = 1u << 29;
// Leaf 7 bits; they mean something only when the highest supported leaf is at least 7.
constexpr std::uint32_t AVX2 = 1u << 5, AVX512F = 1u << 16, AVX512BW = 1u << 30;
// 0x6 is bits 1 and 2, the SSE and YMM state, and 0xE0 is bits 5 to 7, the three parts of the
// AVX-512 state. The operating system sets them for the registers it saves.
constexpr std::uint64_t XCR0_SSE_AVX = 0x6, XCR0_ZMM = 0xE0;
constexpr std::uint32_t LEAF1_ALL = SSE41 | FMA | XSAVE | OSXSAVE | AVX | F16C;
constexpr std::uint32_t LEAF7_ALL = AVX2 | AVX512F | AVX512BW;

struct ProbeCase {
  const char* what;
  // In order: highest leaf, leaf 1 flags, leaf 7 flags, XCR0.
  CpuidRegisters regs;
  IsaLevel level;
};

// Taking one requirement away from a full set shows where the level lands. Without FMA, complete
// AVX-512 registers drop past avx2 to avx, because both upper sets need it; without the YMM state
// bit they drop to sse41. With 6 as the highest leaf, the leaf 7 bits are ignored although they
// are set.
TEST(IsaLevelDerivation, FromSyntheticRegisters) {
  const ProbeCase cases[] = {
      {"nothing", {1, 0, 0, 0}, IsaLevel::scalar},
      {"SSE4.1 only", {1, SSE41, 0, 0}, IsaLevel::sse41},
      {"AVX with YMM state", {1, SSE41 | XSAVE | OSXSAVE | AVX, 0, XCR0_SSE_AVX}, IsaLevel::avx},
      {"AVX without OS YMM state (XCR0 bit 2 clear)", {1, SSE41 | XSAVE | OSXSAVE | AVX, 0, 0x2}, IsaLevel::sse41},
      {"AVX without OS state and without SSE4.1", {1, XSAVE | OSXSAVE | AVX, 0, 0x2}, IsaLevel::scalar},
      {"AVX without OSXSAVE (XCR0 not readable)", {1, SSE41 | XSAVE | AVX, 0, XCR0_SSE_AVX}, IsaLevel::sse41},
      {"AVX without XSAVE", {1, SSE41 | OSXSAVE | AVX, 0, XCR0_SSE_AVX}, IsaLevel::sse41},
      {"AVX2 and FMA", {7, LEAF1_ALL, AVX2, XCR0_SSE_AVX}, IsaLevel::avx2},
      {"AVX2 without FMA", {7, LEAF1_ALL & ~FMA, AVX2, XCR0_SSE_AVX}, IsaLevel::avx},
      {"AVX2 reported but leaf 7 beyond the highest leaf", {6, LEAF1_ALL, LEAF7_ALL, XCR0_SSE_AVX | XCR0_ZMM},
       IsaLevel::avx},
      {"AVX-512 F and BW", {7, LEAF1_ALL, LEAF7_ALL, XCR0_SSE_AVX | XCR0_ZMM}, IsaLevel::avx512},
      {"AVX-512F without BW", {7, LEAF1_ALL, AVX2 | AVX512F, XCR0_SSE_AVX | XCR0_ZMM}, IsaLevel::avx2},
      {"AVX-512 without ZMM state", {7, LEAF1_ALL, LEAF7_ALL, XCR0_SSE_AVX}, IsaLevel::avx2},
      {"AVX-512 with XCR0 bit 7 clear", {7, LEAF1_ALL, LEAF7_ALL, XCR0_SSE_AVX | 0x60}, IsaLevel::avx2},
      {"AVX-512 with XCR0 bit 5 clear", {7, LEAF1_ALL, LEAF7_ALL, XCR0_SSE_AVX | 0xC0}, IsaLevel::avx2},
      {"AVX-512 without F16C", {7, LEAF1_ALL & ~F16C, LEAF7_ALL, XCR0_SSE_AVX | XCR0_ZMM}, IsaLevel::avx2},
      {"AVX-512 without FMA (and so without AVX2 level)", {7, LEAF1_ALL & ~FMA, LEAF7_ALL, XCR0_SSE_AVX | XCR0_ZMM},
       IsaLevel::avx},
      {"AVX-512 without the YMM state", {7, LEAF1_ALL, LEAF7_ALL, 0x2 | XCR0_ZMM}, IsaLevel::sse41},
  };
  for (const ProbeCase& c : cases) {
    EXPECT_EQ(lanewright::isa_level_from_features(lanewright::isa_features_from_registers(c.regs)), c.level) << c.what;
  }
}

TEST(IsaLevelDerivation, FlagsAreIndependentOfEachOther) {
  // avx512 needs neither the avx nor the sse41 flag; the level still is 5.
  const auto f = lanewright::isa_features_from_registers({7, XSAVE | OSXSAVE | FMA | F16C, AVX512F | AVX512BW,
                                                          XCR0_SSE_AVX | XCR0_ZMM});
  EXPECT_FALSE(f.sse41);
  EXPECT_FALSE(f.avx);
  EXPECT_FALSE(f.avx2);
  EXPECT_TRUE(f.avx512);
  EXPECT_EQ(lanewright::isa_level_from_features(f), IsaLevel::avx512);
}

TEST(IsaProbe, AgreesWithTheOperatingSystemsView) {
  // The kernel's cpuinfo flags already include its XSAVE state checks (it clears avx, avx2,
  // avx512* when it does not enable their state).
  std::FILE* f = std::fopen("/proc/cpuinfo", "r");
  if (f == nullptr) GTEST_SKIP() << "no /proc/cpuinfo to compare with";
  std::string flags;
  char line[8192];
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "flags", 5) == 0) {
      flags = std::string(line) + " ";
      // The first processor's line stands for the whole machine.
      break;
    }
  }
  std::fclose(f);
  // The spaces on both sides keep avx from matching inside avx2 or avx512f.
  auto has = [&](const char* name) { return flags.find(std::string(" ") + name + " ") != std::string::npos; };
  lanewright::IsaFeatures got;
  lanewright::detect_isa_features(got);
  EXPECT_EQ(got.sse41, has("sse4_1"));
  EXPECT_EQ(got.avx, has("avx"));
  // The avx2 flag covers FMA as well, so two kernel names are combined before the comparison;
  // avx512 below combines four.
  EXPECT_EQ(got.avx2, has("avx2") && has("fma"));
  EXPECT_EQ(got.avx512, has("avx512f") && has("avx512bw") && has("fma") && has("f16c"));
}

}  // namespace
