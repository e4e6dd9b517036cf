// The one-row column loaders of the scalar kernel members: result k comes from span k, the
// span's first float when it has a row and `pad` when it has none. Baseline code.
#pragma once

#if defined(LANEWRIGHT_SET)
#error "column_loaders_scalar.h belongs to baseline units"
#endif

#include <cstddef>

#include "column_kernels/column_span.h"
#include "varying/lanes_scalar.h"

namespace vrell {

template <std::size_t N>
inline void lane_load_columns_scalar(float (&out)[N], const ColumnSpan (&spans)[N], float pad) {
  for (std::size_t k = 0; k < N; ++k)
    out[k] = spans[k].n == 1 ? spans[k].p[0] : lanewright::lane_load_partial_scalar(spans[k].p, spans[k].n, pad);
}

// p1, dir and radius of a capsule (or cylinder) row.
inline void lane_load_columns7_scalar(float (&out)[7], const ColumnSpan (&spans)[7], float pad) {
  lane_load_columns_scalar(out, spans, pad);
}

// p1, dir, radius and rdv of a capsule row.
inline void lane_load_columns8_scalar(float (&out)[8], const ColumnSpan (&spans)[8], float pad) {
  lane_load_columns_scalar(out, spans, pad);
}

}  // namespace vrell
