// The search tree's median selection: rows of three float columns, moved together, arranged by
// one column's values.
#pragma once

#include <cstddef>

namespace vrell {

// Arranges rows first .. last - 1 of the columns so that row nth holds the value of column
// `axis` that a sort by it would put there, no row before it a greater value and no row after
// it a smaller one; rows move whole, all three columns together. Rows of equal values end where
// the C++ library's nth_element leaves them when it compares `a[axis] < b[axis]` over whole
// rows (introselect: median-of-three pivots, Hoare partitions, a heap selection after twice the
// range's log2 rounds, an insertion sort of the last three rows or fewer), which the trees'
// layout is defined by. The values must not be NaN.
void select_rows(float* const (&columns)[3], std::size_t first, std::size_t nth, std::size_t last, unsigned axis);

}  // namespace vrell
