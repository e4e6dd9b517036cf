// The chunk walk of the store kernels, for per-set units (include after the set header). A
// chunk is L consecutive rows of the set (L = the set's lane count): the full chunks from row
// 0 upwards while L rows remain, then one tail chunk of the last count mod L rows. Lane k of a
// chunk holds row offset + k; the lane mask of a full chunk is index < L (all set), that of
// the tail chunk index < count mod L, so the zero-padded lanes never count.
//
// For each chunk the walk takes the family's screen mask, ANDs it with the lane mask and skips
// the chunk when no lane is left, before any element column of the chunk is read. Otherwise it
// runs the family's exact test on every lane and ANDs its mask with that screened mask: a lane
// counts only when it passed its own screen, as in the scalar walk, so every member answers as
// the scalar member for any store (NaN rows and bounds rows that do not enclose their element
// included). The first chunk with a set lane ends the walk with true.
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "column_walk.h belongs to per-set units"
#endif

#include <cstddef>

#include "shapes/records.h"
#include "column_kernels/column_loaders.h"
#include "column_kernels/column_span.h"
#include "column_kernels/plane_screen.h"
#include "column_kernels/sphere_columns.h"
#include "column_kernels/sphere_lanes_overlap.h"

namespace vrell::LANEWRIGHT_SET {
namespace {

// The rows of one chunk: `rows` is L for a full chunk and count mod L for the tail chunk.
struct Chunk {
  std::size_t offset;
  std::size_t rows;

  ColumnSpan span(const float* column) const { return {column + offset, rows}; }
  // One column of the chunk: the full load for L rows, the partial load padded with 0.0
  // otherwise.
  P::F load(const float* column) const { return load_column_span(span(column), 0.0f); }
};

// screen(chunk) -> P::M, exact(chunk) -> P::M.
template <class Screen, class Exact>
inline bool walk_chunks(std::size_t count, Screen&& screen, Exact&& exact) {
  const P::F index = P::index();
  const auto examine = [&](Chunk chunk, P::M lanes) {
    const P::M screened = P::mask_and(screen(chunk), lanes);
    if (!P::any(screened)) return false;
    const P::M hit = exact(chunk);
    return P::any(P::mask_and(hit, screened));
  };
  const P::M full = P::lt(index, P::splat(float(P::width)));
  std::size_t offset = 0;
  for (; count - offset >= P::width; offset += P::width)
    if (examine(Chunk{offset, P::width}, full)) return true;
  const std::size_t rest = count - offset;
  if (rest == 0) return false;
  return examine(Chunk{offset, rest}, P::lt(index, P::splat(float(rest))));
}

// The bounding-sphere screen of a chunk against a query sphere (the sphere form): the four
// bounds columns through the four-column loader, then sphere_lanes_overlap_<set>.
struct SphereScreen {
  const SphereColumns& bounds;
  P::F R, cx, cy, cz;

  SphereScreen(const SphereColumns& b, const Sphere& q)
      : bounds(b), R(P::splat(q.radius)), cx(P::splat(q.center.x)), cy(P::splat(q.center.y)),
        cz(P::splat(q.center.z)) {}

  P::M operator()(Chunk chunk) const {
    P::F v[4];
    const ColumnSpan spans[4] = {chunk.span(bounds.x), chunk.span(bounds.y), chunk.span(bounds.z),
                                 chunk.span(bounds.r)};
    LANEWRIGHT_SET_NAME(lane_load_columns4)(v, spans, 0.0f);
    return LANEWRIGHT_SET_NAME(sphere_lanes_overlap)(R, cx, cy, cz, v[0], v[1], v[2], v[3]);
  }
};

// The plane form of the screen: (dot(n', c_b) - r_b) - d' <= 0, ordered (a NaN fails), with
// (n', d') = plane_screen_form of the query plane and the bounds columns loaded one by one.
// `dot` and `d` are those of the query plane as given, for the exact tests.
struct PlaneScreen {
  const SphereColumns& bounds;
  P::F nx, ny, nz, d, zero;
  P::F screen_nx, screen_ny, screen_nz, screen_d;

  PlaneScreen(const SphereColumns& b, const Plane& plane) : PlaneScreen(b, plane, plane_screen_form(plane)) {}
  PlaneScreen(const SphereColumns& b, const Plane& plane, const Plane& screen)
      : bounds(b), nx(P::splat(plane.normal.x)), ny(P::splat(plane.normal.y)), nz(P::splat(plane.normal.z)),
        d(P::splat(plane.d)), zero(P::splat(0.0f)), screen_nx(P::splat(screen.normal.x)),
        screen_ny(P::splat(screen.normal.y)), screen_nz(P::splat(screen.normal.z)), screen_d(P::splat(screen.d)) {}

  // (nx * x + ny * y) + nz * z.
  P::F dot(P::F x, P::F y, P::F z) const { return P::add(P::add(P::mul(nx, x), P::mul(ny, y)), P::mul(nz, z)); }

  P::M operator()(Chunk chunk) const {
    const P::F x = chunk.load(bounds.x), y = chunk.load(bounds.y), z = chunk.load(bounds.z);
    const P::F r = chunk.load(bounds.r);
    const P::F height = P::add(P::add(P::mul(screen_nx, x), P::mul(screen_ny, y)), P::mul(screen_nz, z));
    return P::le(P::sub(P::sub(height, r), screen_d), zero);
  }
};

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
