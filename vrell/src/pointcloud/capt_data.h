// The search tree from its stored fields (a pickle state's `tree`): the fields are checked
// against the layout every query relies on before anything is kept, since they come from the
// caller's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pointcloud/aabb.h"
#include "pointcloud/capt.h"
#include "varying/poll.h"

namespace vrell {

// The stored form of a CaptTree, field for field.
struct CaptData {
  std::vector<float> tests;
  std::vector<Aabb> aabbs;
  std::vector<std::uint32_t> starts;
  std::vector<std::vector<float>> afforded;  // any number of lists as read; a tree has three
  float r_point = 0.0f;
  std::uint32_t lanes_log2 = 0;
};

// Column alignments up to 4 * 2^kCaptMaxLanesLog2 bytes (a page) are accepted.
inline constexpr std::uint32_t kCaptMaxLanesLog2 = 10;

// The tree, or the text of the decode error. Checked in this order: the lane exponent
// s = lanes_log2 mod 64 is at most kCaptMaxLanesLog2; there are three afforded lists; `tests`
// holds 2^d - 1 values, `aabbs` 2^d and `starts` 2^d + 1; the three lists have one length;
// `starts` never decreases and ends within it. The lists are copied into columns aligned to
// 4 * 2^s bytes (an empty one allocates nothing); the other fields are kept as stored,
// lanes_log2 with its full value. The copies ask the meter's poll.
std::variant<CaptTree, std::string> capt_from_data(CaptData&& data, lanewright::PollMeter& meter);
inline std::variant<CaptTree, std::string> capt_from_data(CaptData&& data) {
  lanewright::PollMeter never;
  return capt_from_data(std::move(data), never);
}

}  // namespace vrell
