// The lane column loaders of a set, for per-set units (include after the set header, i.e. from
// a family's shared source). lane_load_columns4_<set> and lane_load_columns7_<set> fill one
// lane vector per span, in span order: a span of exactly the lane count is one full load, any
// other span goes through the padded partial load, which reads its first min(n, L) floats and
// puts `pad` in the remaining lanes. The four-column loader serves the x, y, z, r columns of a
// bounds sphere store, the seven-column loader p1, dir and radius of capsule or cylinder rows.
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "column_loaders.h belongs to per-set units"
#endif

#include <cstddef>

#include "column_kernels/column_span.h"

namespace vrell::LANEWRIGHT_SET {
namespace {

using P = LANEWRIGHT_SET_NAMESPACE::Lanes;

inline P::F load_column_span(ColumnSpan span, float pad) {
  return span.n == P::width ? P::load(span.p) : P::load_partial(span.p, span.n, pad);
}

template <std::size_t N>
inline void load_column_spans(P::F (&out)[N], const ColumnSpan (&spans)[N], float pad) {
  for (std::size_t k = 0; k < N; ++k) out[k] = load_column_span(spans[k], pad);
}

inline void LANEWRIGHT_SET_NAME(lane_load_columns4)(P::F (&out)[4], const ColumnSpan (&spans)[4], float pad) {
  load_column_spans(out, spans, pad);
}

inline void LANEWRIGHT_SET_NAME(lane_load_columns7)(P::F (&out)[7], const ColumnSpan (&spans)[7], float pad) {
  load_column_spans(out, spans, pad);
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
