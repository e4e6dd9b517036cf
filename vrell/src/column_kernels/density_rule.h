// The density rule of the store entry points: with n the element count of a member set and k
// the number of its bounding spheres that overlap the query's, the whole set goes to its lane
// kernel when k * 100 >= n * DENSE_SET_PERCENT (unsigned 64-bit products); below that the few
// overlapping elements are tested one by one.
#pragma once

#include <cstdint>

namespace vrell {

inline constexpr std::uint64_t DENSE_SET_PERCENT = 35;

inline bool dense_set(std::uint64_t overlapping, std::uint64_t count) {
  return overlapping * 100 >= count * DENSE_SET_PERCENT;
}

}  // namespace vrell
