// The point search tree: a complete binary space partition over a cloud's points in which every
// leaf carries (affords) each point that a query centred in the leaf's cell could reach, for
// reaches within the range the tree was built for. A query descends to one leaf and scans its
// rows.
//
// Layout: `tests` holds the L - 1 split values in heap order (node i has children 2i + 1, lower,
// and 2i + 2, upper; the split axis is the depth modulo 3, x at the root); `aabbs` the box of
// each leaf's afforded points; leaf j owns rows starts[j] .. starts[j + 1] - 1 of the three
// afforded columns: its own point, the candidates it kept, then filler rows (+inf, +inf, +inf)
// up to a multiple of 8. A leaf whose own point is padding owns no rows and has the box at
// +infinity.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "geom/vec3f.h"
#include "pointcloud/aabb.h"
#include "pointcloud/aligned_floats.h"
#include "pointcloud/memory_room.h"
#include "varying/poll.h"

namespace vrell {

struct CaptTree {
  std::vector<float> tests;
  std::vector<Aabb> aabbs;
  std::vector<std::uint32_t> starts;
  AlignedFloats afforded[3];  // x, y, z
  float r_point = 0.0f;       // added to every query's radius
  std::uint32_t lanes_log2 = 0;  // row granularity and column alignment (in floats), log2
};

enum class CaptError { TooManyPoints, NonFinite, InvalidLaneCount, OutOfMemory };

// The afforded columns hold at most this many rows (the offsets are u32), so a tree holds at
// most kCaptMaxPoints points: each of them owns a group of eight rows at least.
inline constexpr std::uint64_t kCaptMaxRows = 0xFFFFFFFFu;
inline constexpr std::uint64_t kCaptMaxPoints = kCaptMaxRows / 8;

// A failed build: the error and, for TooManyPoints, the number of afforded rows the tree would
// have needed (at least that many when `rows_at_least`: a refusal from the point count alone);
// for OutOfMemory, the bytes the build would have held at its peak (at least that many when
// `bytes_at_least`: a refusal before the rows were counted), the room it had, and the range
// asked for. An allocation refused once the checks had passed (`refused`: others took the room
// they read) gives the room read again after the build let go of its arrays, and, when the peak
// was not known yet, the bytes the build held then and those it asked for instead of the peak.
struct CaptFailure {
  CaptError error;
  std::uint64_t rows_needed = 0;
  bool rows_at_least = false;
  std::uint64_t bytes_needed = 0;
  bool bytes_at_least = false;
  MemoryRoom room{};
  float r_min = 0.0f, r_max = 0.0f;
  bool refused = false;
  std::uint64_t bytes_held = 0, bytes_asked = 0;  // bytes_asked is 0 once the peak is known
};

// The variant's name: "TooManyPoints", "NonFinite", "InvalidLaneCount" or "OutOfMemory".
std::string_view capt_error_debug(CaptError error);

// The text a caller reports for a failed build: the variant's name (and for TooManyPoints the
// rows needed against the limit); for OutOfMemory the bytes needed against the room (a refused
// allocation: the bytes held and asked for, or the peak, beside the room left), and that
// r_range sizes the tree.
std::string capt_failure_message(const CaptFailure& failure);

// Builds the tree over `points` for reaches in (r_min, r_max). Before anything is allocated it
// fails with capt_refusal's failure, then with OutOfMemory (bytes at least) when the arrays
// that count the rows do not fit in the memory room that `room` reads. The total row count is
// computed before the columns are allocated: more than kCaptMaxRows fails with TooManyPoints,
// and a peak (the builder's arrays with the tree's columns and boxes) beyond the room with
// OutOfMemory. The checks read the room at most once, and only for a build of more than
// kCaptUncheckedBytes. An allocation that fails once they have read it (others took the room
// they found) fails with OutOfMemory too (`refused`): the peak's bytes, or before the peak was
// known the bytes held and asked for, beside the room read a second time, once the build holds
// nothing. The build asks the meter's poll about once a millisecond and ends with WorkStopped
// when it says stop; an allocation that fails in a build that read no room throws
// std::bad_alloc. Each leaves nothing allocated.
std::variant<CaptTree, CaptFailure> capt_build(std::span<const Vec3f> points, float r_min, float r_max,
                                               float r_point, lanewright::PollMeter& meter,
                                               MemoryRoom (*room)() = memory_room);

// Builds whose peak is at most this many bytes do not read the memory room: the read costs some
// 10 microseconds, more than such a build, and under an address-space limit an allocation past
// it still fails, with std::bad_alloc.
inline constexpr std::uint64_t kCaptUncheckedBytes = std::uint64_t{64} << 20;
inline std::variant<CaptTree, CaptFailure> capt_build(std::span<const Vec3f> points, float r_min, float r_max,
                                                      float r_point) {
  lanewright::PollMeter never;
  return capt_build(points, r_min, r_max, r_point, never);
}

// With an unbounded reach range (r_max = +inf, r_min^2 finite or NaN) every real leaf whose
// cell keeps a face at infinity affords every point, provided no split value overflows, which
// coordinates of at most kCaptSplitSafe in magnitude ensure. The rows such leaves need: n times
// their number, which grows like n^(2/3); 0 for any other range.
inline constexpr float kCaptSplitSafe = 0x1p126f;
std::uint64_t capt_unbounded_rows(std::uint64_t n, float r_min, float r_max);

// The refusal that the point count alone decides: TooManyPoints, with 8 rows a point, for more
// than kCaptMaxPoints points.
inline std::optional<CaptFailure> capt_count_refusal(std::uint64_t n) {
  if (n > kCaptMaxPoints) return CaptFailure{CaptError::TooManyPoints, n * 8};
  return std::nullopt;
}

// How a build over n points must fail, told from the count and then one pass over the points
// (row(i) gives point i) without copying them: capt_count_refusal's failure, before any point is
// read; NonFinite at a NaN or infinite coordinate; TooManyPoints for more rows than kCaptMaxRows
// by capt_unbounded_rows; nothing when only the build can tell. The pass asks the meter's poll.
template <class Row>
std::optional<CaptFailure> capt_refusal(std::uint64_t n, float r_min, float r_max, Row&& row,
                                        lanewright::PollMeter& meter) {
  if (auto refused = capt_count_refusal(n)) return refused;
  bool split_safe = true;
  const bool finite = lanewright::poll_chunks(meter, n, 2, [&](std::uint64_t begin, std::uint64_t end) {
    for (std::uint64_t i = begin; i < end; ++i) {
      const Vec3f p = row(i);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
      split_safe = split_safe && std::fabs(p.x) <= kCaptSplitSafe && std::fabs(p.y) <= kCaptSplitSafe &&
                   std::fabs(p.z) <= kCaptSplitSafe;
    }
    return true;
  });
  if (!finite) return CaptFailure{CaptError::NonFinite};
  if (const std::uint64_t rows = split_safe ? capt_unbounded_rows(n, r_min, r_max) : 0; rows > kCaptMaxRows)
    return CaptFailure{CaptError::TooManyPoints, rows, true};
  return std::nullopt;
}
template <class Row>
std::optional<CaptFailure> capt_refusal(std::uint64_t n, float r_min, float r_max, Row&& row) {
  lanewright::PollMeter never;
  return capt_refusal(n, r_min, r_max, row, never);
}

// Whether a point of the tree lies within r + r_point of q: (r + r_point)^2 >= |q - p|^2 in f32.
// Exact when the reach r + r_point lies within the build's range (see capt_range_covers);
// outside it the answer may be false although a point is in reach, never true when none is.
// A tree without leaves (an all-zero record) answers false; row offsets outside the columns are
// an internal fault.
bool capt_query_sphere(const CaptTree& tree, const Vec3f& q, float r);

// Whether a tree built for (r_min, r_max) answers a (non-negative) reach exactly: r_max >= reach
// and the squared reach is not below r_min^2, since the build shortcuts cells through r_min^2.
// Ordered comparisons: a NaN reach or r_max is never covered; a NaN r_min shortcuts nothing.
inline bool capt_range_covers(float r_min, float r_max, float reach) {
  return r_max >= reach && !(reach * reach < r_min * r_min);
}

}  // namespace vrell
