// Every lane operation of every set against a scalar reference, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "differential.h"
#include "lane_probe.h"

namespace {

using kelvanor_test::bits_of;
using kelvanor_test::float_from_bits;
using lanewright::IsaLevel;
using lanewright_test::LaneProbe;
using lanewright_test::LaneProbes;

// Runs each lane operation of an instruction set through its probe and compares the result with a
// scalar model of the same operation. op_cases pairs probes with references; the main test draws
// random operands, has reference_of compute the expected lanes, calls the probe and compares bits,
// letting one NaN stand for another only for arithmetic. Masks, selections and packed bits travel
// as float bit patterns, so they must be read through bits_of and not as numbers. Separate tests
// pin down tail masks, compressed stores, NaN and signed-zero rules, reduction order and fused
// rounding.
constexpr std::uint32_t all_ones = 0xFFFFFFFFu;

// Any level other than the first three gets the AVX-512 probes, so callers must pass a SIMD level,
// and one this machine supports before they run a probe.
const LaneProbes& probes_for(IsaLevel level) {
  switch (level) {
    case IsaLevel::sse41: return lanewright_test::lane_probes_sse41();
    case IsaLevel::avx: return lanewright_test::lane_probes_avx();
    case IsaLevel::avx2: return lanewright_test::lane_probes_avx2();
    default: return lanewright_test::lane_probes_avx512();
  }
}

// The calibration step rounds once (fma) at the levels with FMA, twice elsewhere.
bool fused_step(IsaLevel level) { return level == IsaLevel::avx2 || level == IsaLevel::avx512; }

// A set lane is all ones, which is a NaN when read as a float, so comparing masks with == would
// always fail.
float mask_lane(bool set) { return float_from_bits(set ? all_ones : 0u); }
// Reads the bit itself, because x < 0 would miss -0.0 and NaNs with the sign set.
bool sign(float x) { return (bits_of(x) >> 31) != 0; }

// The lane min and max: a where b is NaN; otherwise a if a < b (a > b), else b.
float lane_min(float a, float b) { return std::isnan(b) ? a : (a < b ? a : b); }
// The result depends on operand order when neither is greater: lane_max(+0, -0) gives -0 and
// lane_max(-0, +0) gives +0. A NaN in a needs no test of its own, since the comparison fails and b
// is returned.
float lane_max(float a, float b) { return std::isnan(b) ? a : (a > b ? a : b); }
// The plain hardware forms: y whenever the comparison fails (NaN or equal).
float plain_min(float x, float y) { return x < y ? x : y; }
// Unlike lane_max, a NaN in y is returned: plain_max(1, NaN) is NaN, while plain_max(NaN, 1) is 1.
float plain_max(float x, float y) { return x > y ? x : y; }

// Float addition is not associative, so the reference has to add in the same pairs as the lanes
// do. Each wider form folds its upper half onto its lower half until four values are left.
float hsum_ref(const float* a, std::size_t w) {
  if (w == 4) return (a[0] + a[1]) + (a[2] + a[3]);
  if (w == 8) {
    float b[4];
    for (int i = 0; i < 4; ++i) b[i] = a[i] + a[i + 4];
    return (b[0] + b[1]) + (b[2] + b[3]);
  }
  float c[8], d[4];
  for (int i = 0; i < 8; ++i) c[i] = a[i] + a[i + 8];
  for (int i = 0; i < 4; ++i) d[i] = c[i] + c[i + 4];
  // The 16-lane form joins elements 0 and 2, then 1 and 3, where the narrower forms join
  // neighbours. This changes the rounding, so the last lines cannot be shared.
  return (d[0] + d[2]) + (d[1] + d[3]);
}

// Halving reduction: m(m(a0, a1), m(a2, a3)) after b_i = m(a_i, a_(i+4)) for 8 lanes;
// the 16-lane form pairs i with i + 8, then i + 4, then (d0, d2), (d1, d3).
float reduce_ref(const float* a, std::size_t w, float (*m)(float, float)) {
  // m is not commutative for NaN or for zeros of opposite sign, so the lower lane must stay the
  // first argument throughout.
  if (w == 4) return m(m(a[0], a[1]), m(a[2], a[3]));
  if (w == 8) {
    float b[4];
    for (int i = 0; i < 4; ++i) b[i] = m(a[i], a[i + 4]);
    return m(m(b[0], b[1]), m(b[2], b[3]));
  }
  float c[8], d[4];
  for (int i = 0; i < 8; ++i) c[i] = m(a[i], a[i + 8]);
  for (int i = 0; i < 4; ++i) d[i] = m(c[i], c[i + 4]);
  return m(m(d[0], d[2]), m(d[1], d[3]));
}

// At 16 lanes the plain form is used, so whether a NaN survives depends on its position:
// plain_min(NaN, 2) is 2 but plain_min(2, NaN) is NaN. The narrower widths use lane_min, which
// drops a NaN on either side.
float hmin_ref(const float* a, std::size_t w) { return reduce_ref(a, w, w == 16 ? plain_min : lane_min); }
float hmax_ref(const float* a, std::size_t w) { return reduce_ref(a, w, w == 16 ? plain_max : lane_max); }

// The NaN-ignoring reduction of every level (prepared with blend at level 5).
float ignoring_nan_ref(const float* a, std::size_t w, bool minimum) {
  // lane_min and lane_max already skip NaN, so the narrower levels need no preparation.
  if (w != 16) return minimum ? hmin_ref(a, w) : hmax_ref(a, w);
  float v[16];
  bool all_nan = true;
  for (int i = 0; i < 16; ++i) {
    all_nan = all_nan && std::isnan(a[i]);
    // NaN lanes become the value that cannot win: for a minimum, NaN, 3, NaN, 2 turns into +inf,
    // 3, +inf, 2 and reduces to 2.
    v[i] = std::isnan(a[i]) ? (minimum ? INFINITY : -INFINITY) : a[i];
  }
  // All-NaN input is tracked separately, because after the replacement it would reduce to an
  // infinity and look the same as lanes that really held one.
  if (all_nan) return float_from_bits(0x7FC00000u);
  return minimum ? hmin_ref(v, w) : hmax_ref(v, w);
}

// Sized for the widest set; narrower levels use the first 4 or 8 elements.
struct Inputs {
  float a[16], b[16], c[16];
};

// Reference of one operation: fills `out` (W lanes or out[0]) from the inputs.
using Reference = std::function<void(const Inputs&, const LaneProbes&, float* out)>;

// Says how much of the output counts: lanes means the full width, first means out[0] alone, as for
// reductions and packed bits.
enum class Shape { lanes, first };

struct OpCase {
  const char* name;
  // A pointer to member, so one table serves every level and is resolved against that level's
  // LaneProbes when the test runs.
  LaneProbe LaneProbes::*probe;
  Reference reference;
  Shape shape;
  // Min, max and the selections hand an operand through unchanged, so they use false and even a
  // NaN's payload must match.
  bool any_nan;  // arithmetic: any NaN result matches any NaN (payload depends on operand order)
};

template <class Fn>
Reference per_lane(Fn fn) {
  // fn is captured by value because the returned Reference outlives this call.
  return [fn](const Inputs& in, const LaneProbes& p, float* out) {
    for (std::size_t i = 0; i < p.width; ++i) out[i] = fn(in.a[i], in.b[i], in.c[i], p);
  };
}

// Mask operands: all 32 bits at levels 2 to 4, the sign bit at level 5.
template <class Bits, class Signs>
Reference mask_op(Bits bits, Signs signs) {
  // Levels with integer masks look only at each operand's sign and answer with a full lane. For a
  // = 0x80000000 and b = 0xFFFFFFFF, "and" gives 0x80000000 bit by bit but 0xFFFFFFFF with integer
  // masks.
  return per_lane([bits, signs](float a, float b, float, const LaneProbes& p) {
    if (p.integer_masks) return mask_lane(signs(sign(a), sign(b)));
    return float_from_bits(bits(bits_of(a), bits_of(b)));
  });
}

const std::vector<OpCase>& op_cases() {
  // Built on first use and shared by all levels. The references in the splat and index rows are
  // never called, because reference_of catches those two by name; a renamed row must be renamed
  // there too.
  static const std::vector<OpCase> cases = {
      {"splat", &LaneProbes::splat, per_lane([](float, float, float, const LaneProbes&) { return 0.0f; }), Shape::lanes, false},
      {"zero", &LaneProbes::zero, per_lane([](float, float, float, const LaneProbes&) { return 0.0f; }), Shape::lanes, false},
      {"load", &LaneProbes::load, per_lane([](float a, float, float, const LaneProbes&) { return a; }), Shape::lanes, false},
      {"store", &LaneProbes::store, per_lane([](float a, float, float, const LaneProbes&) { return a; }), Shape::lanes, false},
      {"add", &LaneProbes::add, per_lane([](float a, float b, float, const LaneProbes&) { return a + b; }), Shape::lanes, true},
      {"sub", &LaneProbes::sub, per_lane([](float a, float b, float, const LaneProbes&) { return a - b; }), Shape::lanes, true},
      {"mul", &LaneProbes::mul, per_lane([](float a, float b, float, const LaneProbes&) { return a * b; }), Shape::lanes, true},
      {"div", &LaneProbes::div, per_lane([](float a, float b, float, const LaneProbes&) { return a / b; }), Shape::lanes, true},
      {"sqrt", &LaneProbes::sqrt, per_lane([](float a, float, float, const LaneProbes&) { return std::sqrt(a); }), Shape::lanes, true},
      {"abs", &LaneProbes::abs,
       per_lane([](float a, float, float, const LaneProbes&) { return float_from_bits(bits_of(a) & 0x7FFFFFFFu); }),
       Shape::lanes, false},
      {"max", &LaneProbes::max, per_lane([](float a, float b, float, const LaneProbes&) { return lane_max(a, b); }), Shape::lanes, false},
      {"min", &LaneProbes::min, per_lane([](float a, float b, float, const LaneProbes&) { return lane_min(a, b); }), Shape::lanes, false},
      {"lt", &LaneProbes::lt, per_lane([](float a, float b, float, const LaneProbes&) { return mask_lane(a < b); }), Shape::lanes, false},
      {"le", &LaneProbes::le, per_lane([](float a, float b, float, const LaneProbes&) { return mask_lane(a <= b); }), Shape::lanes, false},
      {"gt", &LaneProbes::gt, per_lane([](float a, float b, float, const LaneProbes&) { return mask_lane(a > b); }), Shape::lanes, false},
      {"unordered", &LaneProbes::unordered,
       per_lane([](float a, float b, float, const LaneProbes&) { return mask_lane(std::isnan(a) || std::isnan(b)); }),
       Shape::lanes, false},
      {"and", &LaneProbes::mask_and, mask_op([](std::uint32_t a, std::uint32_t b) { return a & b; }, [](bool a, bool b) { return a && b; }),
       Shape::lanes, false},
      {"or", &LaneProbes::mask_or, mask_op([](std::uint32_t a, std::uint32_t b) { return a | b; }, [](bool a, bool b) { return a || b; }),
       Shape::lanes, false},
      {"bit_xor", &LaneProbes::bit_xor,
       per_lane([](float a, float b, float, const LaneProbes&) { return float_from_bits(bits_of(a) ^ bits_of(b)); }),
       Shape::lanes, false},
      {"not", &LaneProbes::mask_not, mask_op([](std::uint32_t a, std::uint32_t) { return ~a; }, [](bool a, bool) { return !a; }),
       Shape::lanes, false},
      {"select", &LaneProbes::select, per_lane([](float a, float b, float c, const LaneProbes&) { return sign(c) ? b : a; }),
       Shape::lanes, false},
      {"blend", &LaneProbes::blend, per_lane([](float a, float b, float c, const LaneProbes&) { return sign(c) ? b : a; }),
       Shape::lanes, false},
      {"sign_bits", &LaneProbes::sign_bits,
       [](const Inputs& in, const LaneProbes& p, float* out) {
         // Lane i goes to bit i: with lanes 0 and 2 negative the result is 5, stored as the float
         // whose bits are 5.
         std::uint32_t bits = 0;
         for (std::size_t i = 0; i < p.width; ++i) bits |= std::uint32_t(sign(in.a[i])) << i;
         out[0] = float_from_bits(bits);
       },
       Shape::first, false},
      {"hsum", &LaneProbes::hsum, [](const Inputs& in, const LaneProbes& p, float* out) { out[0] = hsum_ref(in.a, p.width); },
       Shape::first, true},
      {"hmin", &LaneProbes::hmin, [](const Inputs& in, const LaneProbes& p, float* out) { out[0] = hmin_ref(in.a, p.width); },
       Shape::first, false},
      {"hmax", &LaneProbes::hmax, [](const Inputs& in, const LaneProbes& p, float* out) { out[0] = hmax_ref(in.a, p.width); },
       Shape::first, false},
      {"hmin_ignoring_nan", &LaneProbes::hmin_ignoring_nan,
       [](const Inputs& in, const LaneProbes& p, float* out) { out[0] = ignoring_nan_ref(in.a, p.width, true); }, Shape::first,
       false},
      {"hmax_ignoring_nan", &LaneProbes::hmax_ignoring_nan,
       [](const Inputs& in, const LaneProbes& p, float* out) { out[0] = ignoring_nan_ref(in.a, p.width, false); }, Shape::first,
       false},
      {"calibration_step", &LaneProbes::calibration_step,
       per_lane([](float a, float b, float c, const LaneProbes& p) { return fused_step(p.level) ? std::fma(a, b, c) : c + a * b; }),
       Shape::lanes, true},
      {"index", &LaneProbes::index, per_lane([](float, float, float, const LaneProbes&) { return 0.0f; }), Shape::lanes, false},
  };
  return cases;
}

// splat and index depend on the lane number or the first operand; give them their own
// references instead of per_lane.
void reference_of(const OpCase& op, const Inputs& in, const LaneProbes& p, float* out) {
  // Held as a std::string so that == compares the text and not two pointers.
  const std::string name = op.name;
  if (name == "splat") {
    for (std::size_t i = 0; i < p.width; ++i) out[i] = in.a[0];
  } else if (name == "index") {
    for (std::size_t i = 0; i < p.width; ++i) out[i] = float(i);
  } else {
    op.reference(in, p, out);
  }
}

// Random operands; a quarter of the lanes get b equal to a (or to -a), so that the tie rules
// of min and max (+0.0 against -0.0 included) are exercised often.
Inputs random_inputs(kelvanor_test::FloatSource& src) {
  Inputs in;
  for (int i = 0; i < 16; ++i) {
    in.a[i] = src.next();
    // Remainder 0 copies a, 1 negates it and 2 to 7 draw a fresh value, so two cases in eight are
    // related operands.
    switch (src.bits() % 8) {
      case 0: in.b[i] = in.a[i]; break;
      case 1: in.b[i] = -in.a[i]; break;
      default: in.b[i] = src.next();
    }
    in.c[i] = src.next();
  }
  return in;
}

// Prints bits in hexadecimal, since decimal output would hide NaN payloads and most of what a
// one-bit difference means.
std::string lanes_text(const float* v, std::size_t w) {
  std::string s;
  char buf[32];
  for (std::size_t i = 0; i < w; ++i) {
    std::snprintf(buf, sizeof buf, "%s%08x", i ? " " : "", bits_of(v[i]));
    s += buf;
  }
  return s;
}

class LaneOps : public kelvanor_test::LevelTest {};

TEST_P(LaneOps, EveryOperationMatchesTheScalarReference) {
  KELVANOR_REQUIRE_LEVEL(level());
  const LaneProbes& p = probes_for(level());
  // The references take their width, mask kind and rounding from p, so a table returned for the
  // wrong level would be checked against its own rules and could pass.
  ASSERT_EQ(p.level, level());
  // The seed is fixed for each level, so a failure comes back with the same operands on the next
  // run.
  kelvanor_test::FloatSource src(0x5eed0000u + unsigned(level()));
  for (const OpCase& op : op_cases()) {
    const LaneProbe probe = p.*op.probe;
    int failures = 0;
    // Each operation stops after five failing inputs, which keeps a broken one from flooding the
    // log while the others still run.
    for (int iter = 0; iter < 4000 && failures < 5; ++iter) {
      const Inputs in = random_inputs(src);
      float want[16], got[17];
      reference_of(op, in, p, want);
      // Operands and output start one float past a 64-byte boundary: loads and stores must
      // accept any alignment.
      alignas(64) float operands[3][20] = {}, out_storage[20] = {};
      std::memcpy(operands[0] + 1, in.a, sizeof in.a);
      std::memcpy(operands[1] + 1, in.b, sizeof in.b);
      std::memcpy(operands[2] + 1, in.c, sizeof in.c);
      float* out = out_storage + 1;
      probe(operands[0] + 1, operands[1] + 1, operands[2] + 1, out);
      for (std::size_t i = 0; i < 16; ++i) got[i] = out[i];
      // For reductions the lanes after the first carry no result and must not be compared.
      const std::size_t lanes = op.shape == Shape::first ? 1 : p.width;
      for (std::size_t i = 0; i < lanes; ++i) {
        if (!kelvanor_test::same_float(got[i], want[i], op.any_nan)) {
          ADD_FAILURE() << p.set << " " << op.name << " lane " << i << ": got " << std::hex << bits_of(got[i])
                        << ", want " << bits_of(want[i]) << "\n  a = " << lanes_text(in.a, p.width)
                        << "\n  b = " << lanes_text(in.b, p.width) << "\n  c = " << lanes_text(in.c, p.width);
          ++failures;
          // One report per input is enough, because it already prints all operand lanes.
          break;
        }
      }
    }
  }
}

TEST_P(LaneOps, TailMaskKeepsTheLanesBelowTheRemainingCount) {
  KELVANOR_REQUIRE_LEVEL(level());
  const LaneProbes& p = probes_for(level());
  // Starts at 0, where no lane is kept, and stops below the width, since a full vector is not a
  // tail. With 3 remaining of 8, lanes 0 to 2 are all ones and lanes 3 to 7 are zero.
  for (std::size_t remaining = 0; remaining < p.width; ++remaining) {
    // The probe signature takes only float pointers, so the count is passed as a number in a[0].
    float a[16] = {float(remaining)}, out[16];
    p.tail_mask(a, a, a, out);
    for (std::size_t i = 0; i < p.width; ++i) EXPECT_EQ(bits_of(out[i]), i < remaining ? all_ones : 0u) << remaining << " " << i;
  }
}

// Every selection of lanes, the special values among them, stored compressed in lane order.
TEST_P(LaneOps, CompressStoreKeepsTheSelectedLanesInOrder) {
  KELVANOR_REQUIRE_LEVEL(level());
  const LaneProbes& p = probes_for(level());
  kelvanor_test::FloatSource src(1102);
  float a[16];
  // Covers all 2^width selections: 16, 256 or 65536. The selection reaches the probe as the bit
  // pattern of b[0].
  for (std::uint32_t bits = 0; bits < (std::uint32_t{1} << p.width); ++bits) {
    for (std::size_t i = 0; i < p.width; ++i) a[i] = src.next();
    const float b[16] = {float_from_bits(bits)};
    float out[16];
    p.compress_store(a, b, a, out);
    // Counts the lanes stored so far and moves only for a selected lane. For bits 0b1010, out[0]
    // must be a[1] and out[1] must be a[3]; what follows them is not checked.
    std::size_t n = 0;
    for (std::size_t i = 0; i < p.width; ++i)
      if (bits >> i & 1) ASSERT_EQ(bits_of(out[n++]), bits_of(a[i])) << p.set << ", bits " << bits << ", lane " << i;
  }
}

// The edge cases that decide results: NaN and signed-zero rules of min and max, ordered
// comparisons, abs of -0.0 and NaN. Each row is tiled over the lanes.
struct EdgeCase {
  const char* op;
  LaneProbe LaneProbes::*probe;
  float a, b;
  // Expected bits of every lane, which tells +0.0 from -0.0 and one NaN from another.
  std::uint32_t want;
};

TEST_P(LaneOps, EdgeCasesOfMinMaxComparisonsAndAbs) {
  KELVANOR_REQUIRE_LEVEL(level());
  const LaneProbes& p = probes_for(level());
  // The two NaNs differ in sign and payload, so the result shows which operand was passed through.
  const float nan = float_from_bits(0x7FC00000u), other_nan = float_from_bits(0xFFC00001u);
  const std::uint32_t one = bits_of(1.0f), pos0 = 0u, neg0 = 0x80000000u;
  const EdgeCase cases[] = {
      {"max(NaN, 1)", &LaneProbes::max, nan, 1.0f, one},
      {"max(1, NaN)", &LaneProbes::max, 1.0f, nan, one},
      {"max(NaN, NaN') keeps a", &LaneProbes::max, nan, other_nan, bits_of(nan)},
      {"max(+0, -0)", &LaneProbes::max, 0.0f, -0.0f, neg0},
      {"max(-0, +0)", &LaneProbes::max, -0.0f, 0.0f, pos0},
      {"min(NaN, 1)", &LaneProbes::min, nan, 1.0f, one},
      {"min(1, NaN)", &LaneProbes::min, 1.0f, nan, one},
      {"min(NaN, NaN') keeps a", &LaneProbes::min, other_nan, nan, bits_of(other_nan)},
      {"min(+0, -0)", &LaneProbes::min, 0.0f, -0.0f, neg0},
      {"min(-0, +0)", &LaneProbes::min, -0.0f, 0.0f, pos0},
      {"lt(NaN, 1)", &LaneProbes::lt, nan, 1.0f, 0u},
      {"lt(1, NaN)", &LaneProbes::lt, 1.0f, nan, 0u},
      {"le(NaN, NaN)", &LaneProbes::le, nan, nan, 0u},
      {"le(1, 1)", &LaneProbes::le, 1.0f, 1.0f, all_ones},
      {"gt(NaN, 1)", &LaneProbes::gt, nan, 1.0f, 0u},
      {"gt(2, 1)", &LaneProbes::gt, 2.0f, 1.0f, all_ones},
      {"abs(-0)", &LaneProbes::abs, -0.0f, 0.0f, pos0},
      {"abs(-NaN)", &LaneProbes::abs, float_from_bits(0xFFC00000u), 0.0f, 0x7FC00000u},
  };
  for (const EdgeCase& c : cases) {
    float a[16], b[16], out[16];
    // Every lane holds the same pair, so an operation that treats one lane differently is caught.
    // b also fills the third operand, which these operations do not use.
    for (int i = 0; i < 16; ++i) a[i] = c.a, b[i] = c.b;
    (p.*c.probe)(a, b, b, out);
    for (std::size_t i = 0; i < p.width; ++i) EXPECT_EQ(bits_of(out[i]), c.want) << p.set << " " << c.op << " lane " << i;
  }
}

TEST_P(LaneOps, ReductionsFollowTheLevelsPairingAndNanRules) {
  KELVANOR_REQUIRE_LEVEL(level());
  const LaneProbes& p = probes_for(level());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  float v[16], out[16];

  // [1e8, 1, -1e8, 1, 0 ...]: the fixed pairing gives 0 at levels 2 to 4 and 2 at level 5; a
  // left-to-right sum would give 1.
  for (int i = 0; i < 16; ++i) v[i] = 0.0f;
  // Near 1e8 neighbouring floats are 8 apart, so adding 1 is lost. Pairing neighbours gives (1e8 +
  // 1) + (-1e8 + 1) = 1e8 - 1e8 = 0; the 16-lane order gives (1e8 - 1e8) + (1 + 1) = 2.
  v[0] = 1e8f, v[1] = 1.0f, v[2] = -1e8f, v[3] = 1.0f;
  p.hsum(v, v, v, out);
  EXPECT_EQ(out[0], p.width == 16 ? 2.0f : 0.0f) << p.set;

  // [NaN, 3, NaN, 2] tiled: NaN lanes are ignored by the NaN-ignoring reductions.
  for (int i = 0; i < 16; ++i) v[i] = (i % 2 == 0) ? nan : (i % 4 == 1 ? 3.0f : 2.0f);
  p.hmin_ignoring_nan(v, v, v, out);
  EXPECT_EQ(out[0], 2.0f) << p.set;
  p.hmax_ignoring_nan(v, v, v, out);
  EXPECT_EQ(out[0], 3.0f) << p.set;
  // The 16-lane hmin keeps or drops a NaN by position, so only the narrower levels are held to
  // ignoring it.
  if (p.width != 16) {
    p.hmin(v, v, v, out);
    EXPECT_EQ(out[0], 2.0f) << p.set;
  }

  // Every lane NaN: NaN from every reduction; the prepared level-5 form gives 0x7FC00000.
  for (int i = 0; i < 16; ++i) v[i] = float_from_bits(0xFFC00123u);
  p.hmin_ignoring_nan(v, v, v, out);
  EXPECT_TRUE(std::isnan(out[0])) << p.set;
  // The input NaNs have another sign and payload, so these bits show that the result was newly
  // made and not passed through from a lane.
  if (p.width == 16) {
    EXPECT_EQ(bits_of(out[0]), 0x7FC00000u);
  }
  p.hmax(v, v, v, out);
  EXPECT_TRUE(std::isnan(out[0])) << p.set;
}

TEST_P(LaneOps, CalibrationStepFusesOnlyAtTheFmaLevels) {
  KELVANOR_REQUIRE_LEVEL(level());
  const LaneProbes& p = probes_for(level());
  // (1 + 2^-12)^2 - 1 rounds the product away when the step rounds twice.
  float a[16], c[16], out[16];
  for (int i = 0; i < 16; ++i) a[i] = 1.0f + 0x1p-12f, c[i] = -1.0f;
  p.calibration_step(a, a, c, out);
  // The exact square is 1 + 2^-11 + 2^-24. Floats just above 1 are 2^-23 apart, so rounding the
  // product is a tie that goes to the even 1 + 2^-11, and subtracting 1 leaves 2^-11. A fused step
  // subtracts first and keeps the 2^-24.
  const float fused = 0x1p-11f + 0x1p-24f, twice = 0x1p-11f;
  EXPECT_EQ(out[0], fused_step(level()) ? fused : twice) << p.set;
}

KELVANOR_INSTANTIATE_LEVELS(LaneOps);

}  // namespace
