/*
 * Turns the stored fields of a search tree into a queryable one, or into a text naming the first
 * layout rule they break. All checks run before anything is moved or copied, so a rejected record
 * leaves the caller's data as it was. On success the float lists are copied into aligned columns
 * in metered chunks, and the other vectors are moved.
 */
#include "pointcloud/capt_data.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace vrell {

namespace {

// The poll's units (about a nanosecond each) of copying a float into a new column: the first
// touch of its memory costs more than the copy.
constexpr std::uint64_t kCopiedFloatUnits = 4;

std::string str(std::uint64_t v) { return std::to_string(v); }

// The layout error of a stored tree, or an empty text.
std::string layout_error(const CaptData& d) {
  const std::uint64_t s = d.lanes_log2 % 64;
  if (s > kCaptMaxLanesLog2)
    return "invalid size or alignment for the afforded columns (lanes_log2 " + str(d.lanes_log2) + ")";
  if (d.afforded.size() != 3) return "expected 3 afforded arrays, got " + str(d.afforded.size());
  // Widened to 64 bits before adding 1. An empty `tests` gives 1 leaf, which passes as a tree of
  // depth 0.
  const std::uint64_t leaves = std::uint64_t(d.tests.size()) + 1;
  if (!std::has_single_bit(leaves))
    return "expected 2^d - 1 split values, got " + str(d.tests.size());
  if (d.aabbs.size() != leaves) return "expected " + str(leaves) + " leaf boxes, got " + str(d.aabbs.size());
  if (d.starts.size() != leaves + 1)
    return "expected " + str(leaves + 1) + " leaf starts, got " + str(d.starts.size());
  const std::size_t rows = d.afforded[0].size();
  if (d.afforded[1].size() != rows || d.afforded[2].size() != rows)
    return "afforded arrays differ in length: " + str(rows) + ", " + str(d.afforded[1].size()) + ", " +
           str(d.afforded[2].size());
  for (std::size_t j = 0; j + 1 < d.starts.size(); ++j)
    if (d.starts[j + 1] < d.starts[j]) return "leaf starts decrease at leaf " + str(j);
  // The size check above leaves at least two starts, so back() exists; as starts never decrease,
  // bounding the last bounds them all.
  if (d.starts.back() > rows)
    return "leaf starts end at " + str(d.starts.back()) + ", beyond the " + str(rows) + " afforded rows";
  return {};
}

}  // namespace

std::variant<CaptTree, std::string> capt_from_data(CaptData&& data, lanewright::PollMeter& meter) {
  if (std::string error = layout_error(data); !error.empty()) return error;
  // The check has limited the exponent to 10, so the shift cannot overflow: lanes_log2 = 66 gives
  // 4 << 2 = 16 bytes.
  const std::size_t alignment = sizeof(float) << (data.lanes_log2 % 64);
  CaptTree tree;
  for (int c = 0; c < 3; ++c) {
    std::vector<float>& list = data.afforded[c];
    tree.afforded[c] = AlignedFloats::uninitialized(list.size(), alignment);
    float* const column = tree.afforded[c].data();
    lanewright::poll_chunks(meter, list.size(), kCopiedFloatUnits, [&](std::uint64_t begin, std::uint64_t end) {
      std::copy(list.begin() + std::ptrdiff_t(begin), list.begin() + std::ptrdiff_t(end), column + begin);
      return true;
    });
    // Swapping with an empty vector releases the list's memory now, which clear() would not, so
    // lists already copied don't add to the peak.
    std::vector<float>().swap(list);
  }
  tree.tests = std::move(data.tests);
  tree.aabbs = std::move(data.aabbs);
  tree.starts = std::move(data.starts);
  tree.r_point = data.r_point;
  tree.lanes_log2 = data.lanes_log2;
  return tree;
}

}  // namespace vrell
