// The any-hit kernel families of sphere sets and point sets described for the generic
// differential tests (set_kernels_test.cpp): how to call an instance, how to draw a query, how
// far an element may lie from the query and still touch it (an f64 replay of the family's
// test, used only to place elements on the edge of touching), an element that never touches,
// and the family's edge cases with the answers the family's definition gives.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "differential.h"
#include "plane/convex.h"
#include "plane/polygon_ref.h"
#include "shapes/derive.h"
#include "shapes/records.h"
#include "column_kernels/points/points_vs_capsule.h"
#include "column_kernels/points/points_vs_cuboid.h"
#include "column_kernels/points/points_vs_cylinder.h"
#include "column_kernels/points/points_vs_linear.h"
#include "column_kernels/points/points_vs_plane.h"
#include "column_kernels/points/points_vs_polygon.h"
#include "column_kernels/points/points_vs_polytope.h"
#include "column_kernels/spheres/spheres_vs_capsule.h"
#include "column_kernels/spheres/spheres_vs_cuboid.h"
#include "column_kernels/spheres/spheres_vs_cylinder.h"
#include "column_kernels/spheres/spheres_vs_linear.h"
#include "column_kernels/spheres/spheres_vs_plane.h"

namespace set_families {

using kelvanor_test::FloatSource;
using kelvanor_test::LevelInstances;
using vrell::Vec3f;

inline constexpr float inf = std::numeric_limits<float>::infinity();
// A comparison with NaN is false, which several families use for an element that cannot touch;
// where a NaN coordinate counts as inside, the filler has to be a far point instead.
inline constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// One element: x, y, z and, for sphere sets, r.
struct Row {
  // The point families pass only the first three columns to their kernels, so their rows carry 0
  // in r and their radius lives in the query.
  float x, y, z, r;
};

// Templated on the query because each family needs its own parameters; a case pairs one element
// with one query, so its answer depends on that element alone.
template <class Query>
struct EdgeCase {
  const char* what;
  Row row;
  Query query;
  // The answer worked out from the family's rule, not taken from the scalar kernel, so that an
  // error shared by every level still shows.
  bool hits;
};

// f64 helpers for placing elements at the edge of touching.
struct D3 {
  // Widening a float to double is exact, so the replay starts from the very inputs the kernel gets
  // and differs from it only by rounding along the way.
  double x, y, z;
};
inline D3 wide(Vec3f v) { return {v.x, v.y, v.z}; }
inline double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 minus(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 along(D3 o, D3 e, double s) { return {o.x + e.x * s, o.y + e.y * s, o.z + e.z * s}; }
inline double norm(D3 a) { return std::sqrt(dot(a, a)); }
// A NaN v fails both comparisons and is returned as it is, so NaN passes through to the distance.
inline double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Distance from p to the points o + e s, s in [lo, hi], with the family's reciprocal k.
inline double range_distance(D3 p, D3 o, D3 e, double k, double lo, double hi) {
  // With p = (7, 4, 0), o = 0, e = (4, 0, 0) and k = 1/16 the projection is 28/16 = 1.75; clamped
  // to 1 it gives the point (4, 0, 0) and the distance 5. A k of 0 makes the projection 0, so over
  // a range that holds 0 the distance is measured to o.
  return norm(minus(p, along(o, e, clamp(dot(minus(p, o), e) * k, lo, hi))));
}

// The braces fix the order of the three draws as x, y, z, so one seed gives the same point with
// every compiler.
inline Vec3f ordinary_point(FloatSource& src, float scale) {
  return {src.ordinary(-scale, scale), src.ordinary(-scale, scale), src.ordinary(-scale, scale)};
}
inline Vec3f special_point(FloatSource& src) { return {src.next(), src.next(), src.next()}; }

// A random orthonormal frame (the rows of a rotation).
inline void random_frame(FloatSource& src, Vec3f (&axes)[3]) {
  // a turns the first axis around z, c is that axis's height on the unit sphere, and b spins the
  // other two axes around it.
  const double a = src.ordinary(0.0f, 6.2831853f), b = src.ordinary(0.0f, 6.2831853f), c = src.ordinary(-1.0f, 1.0f);
  // This makes u a unit vector, since s * s + c * c = 1; c has to stay within -1 to 1, or the root
  // is NaN.
  const double s = std::sqrt(1.0 - c * c);
  const D3 u{s * std::cos(a), s * std::sin(a), c};
  // The helper must not be nearly parallel to u, or the cross product below shrinks towards 0 and
  // its normalisation loses precision. When |u.x| is 0.9 or more, |u.y| is at most about 0.44, so
  // the y axis will do.
  D3 h = std::fabs(u.x) < 0.9 ? D3{1, 0, 0} : D3{0, 1, 0};
  D3 v{u.y * h.z - u.z * h.y, u.z * h.x - u.x * h.z, u.x * h.y - u.y * h.x};
  const double nv = norm(v);
  v = {v.x / nv, v.y / nv, v.z / nv};
  // Needs no normalisation, being the cross product of two perpendicular unit vectors.
  D3 w{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double cb = std::cos(b), sb = std::sin(b);
  // Turning v and w by b within their own plane keeps them perpendicular to u and to each other,
  // and keeps the frame right-handed.
  const D3 v2{v.x * cb + w.x * sb, v.y * cb + w.y * sb, v.z * cb + w.z * sb};
  const D3 w2{w.x * cb - v.x * sb, w.y * cb - v.y * sb, w.z * cb - v.z * sb};
  // Rounding to float comes last, so the axes are orthonormal up to one f32 rounding of each
  // component.
  axes[0] = {float(u.x), float(u.y), float(u.z)};
  axes[1] = {float(v2.x), float(v2.y), float(v2.z)};
  axes[2] = {float(w2.x), float(w2.y), float(w2.z)};
}

// Line, ray or segment ranges.
inline void random_range(FloatSource& src, float& tmin, float& tmax) {
  // The bounds are multiples of the direction vector, not lengths: 0 to 1 runs from the origin o
  // to o + dir, however long dir is.
  switch (src.bits() % 3) {
    case 0: tmin = -inf, tmax = inf; break;
    case 1: tmin = 0.0f, tmax = inf; break;
    default: tmin = 0.0f, tmax = 1.0f;
  }
}

// ---- sphere sets ----------------------------------------------------------------------------

struct SpheresVsLinear {
  static constexpr const char* name = "spheres_vs_linear";
  // Tells the generic tests where the touching value lives: in the row's r for a sphere set, or in
  // the query, changed through set_radius, for a point set.
  static constexpr bool point_set = false;
  using Fn = vrell::SpheresVsLinear;
  // The entries are matched to levels by position, from scalar up to avx512, so a swapped pair
  // would test a kernel under the wrong level.
  static inline const LevelInstances<Fn> instances = {vrell::spheres_vs_linear_scalar, vrell::spheres_vs_linear_sse41,
                                                      vrell::spheres_vs_linear_avx, vrell::spheres_vs_linear_avx2,
                                                      vrell::spheres_vs_linear_avx512};
  struct Query {
    Vec3f o, dir;
    // k is the reciprocal of |dir|^2, or 0 for a direction too short to use; the kernel takes it
    // as given and does not derive it from dir.
    float k, tmin, tmax;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], c[3], n, q.o, q.dir, q.k, q.tmin, q.tmax);
  }
  static Query random_query(FloatSource& src) {
    Query q{ordinary_point(src, 3.0f), ordinary_point(src, 3.0f), 0.0f, 0.0f, 0.0f};
    // About one query in eight has no direction. This must come before k is derived, so that k
    // becomes 0 along with it.
    if (src.bits() % 8 == 0) q.dir = {0.0f, 0.0f, 0.0f};
    q.k = vrell::rdv_of(q.dir);
    random_range(src, q.tmin, q.tmax);
    return q;
  }
  static Query special_query(FloatSource& src) {
    // Here k is drawn apart from dir and the range may be out of order or NaN; the levels must
    // agree even on queries no caller would form.
    return {special_point(src), special_point(src), src.next(), src.next(), src.next()};
  }
  // The smallest radius with which a sphere centred at p touches, in f64; a test can set r to this
  // value, or to one of its neighbours, to put the f32 kernel on the edge.
  static double needed(const Query& q, const Row& p) {
    return range_distance({p.x, p.y, p.z}, wide(q.o), wide(q.dir), q.k, q.tmin, q.tmax);
  }
  // The NaN radius decides by itself, so this row misses whatever the query holds.
  static Row filler(const Query&) { return {0.0f, 0.0f, 0.0f, nan}; }
  // The segment from (-1, 0, 0) to (1, 0, 0) passes through the origin, so a row of zeros would
  // touch it as well; a kernel that took zero padding for an element would answer true where it
  // should not.
  static Query origin_query() { return {{-1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, 0.25f, 0.0f, 1.0f}; }
  // An exact touch: the projection is 1.5 * 2 * 0.25 = 0.75, which is the point (0.5, 0, 0), 3
  // below the centre.
  static Row origin_hit() { return {0.5f, 3.0f, 0.0f, 3.0f}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    // These three queries share the origin and direction and differ only in their range, so a case
    // that changes its answer between them tests the clamp alone.
    const Query seg{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, 0.0f, 1.0f};
    const Query ray{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, 0.0f, inf};
    const Query line{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, -inf, inf};
    // The squared length is 1e-8, below the limit, so k is 0; (4, 1, 1) is then 3 from o and (4.5,
    // 1, 1) is 3.5, whatever the direction says.
    const Query point_seg{{1, 1, 1}, {1e-4f, 0, 0}, 0.0f, 0.0f, 1.0f};  // |dir|^2 <= 2^-23: the point o
    return {
        {"exact touch from the side (3-4-5)", {2, 3, 4, 5}, seg, true},
        {"just short from the side", {2, 3, 4, 0x1.3ffffep+2f}, seg, false},
        {"beyond the end reaches only the end point", {7, 4, 0, 5}, seg, true},
        {"beyond the end misses short of the end point", {7, 4, 0, 4.99f}, seg, false},
        {"before the start measures to the start", {-3, 4, 0, 5}, seg, true},
        {"a ray measures behind its origin to the origin", {-3, 4, 0, 4.99f}, ray, false},
        {"a ray is not clamped ahead", {100, 4, 0, 4}, ray, true},
        {"a line is not clamped at all", {-100, 4, 0, 4}, line, true},
        {"a degenerate direction is the point o", {4, 1, 1, 3}, point_seg, true},
        {"a degenerate direction measures only from o", {4.5f, 1, 1, 3}, point_seg, false},
        {"a negative radius acts as its absolute value", {2, 3, 0, -3}, seg, true},
        {"NaN centre never touches", {nan, 0, 0, 100}, line, false},
        {"NaN radius never touches", {1, 0, 0, nan}, line, false},
        {"NaN tmin falls back to u", {2, 1, 0, 1}, Query{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, nan, 1.0f}, true},
    };
  }
};

// Spheres against the half-space dot(normal, p) <= d. The radius enters linearly here, not
// squared, so a negative one shrinks the reach instead of acting as its absolute value.
struct SpheresVsPlane {
  static constexpr const char* name = "spheres_vs_plane";
  static constexpr bool point_set = false;
  using Fn = vrell::SpheresVsPlane;
  static inline const LevelInstances<Fn> instances = {vrell::spheres_vs_plane_scalar, vrell::spheres_vs_plane_sse41,
                                                      vrell::spheres_vs_plane_avx, vrell::spheres_vs_plane_avx2,
                                                      vrell::spheres_vs_plane_avx512};
  struct Query {
    Vec3f normal;
    // The offset is in the units of the stored normal: a normal of length 5 puts the plane at d /
    // 5 from the origin.
    float d;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], c[3], n, q.normal, q.d);
  }
  // The normal gets any length, not 1, since the kernel must use it as stored.
  static Query random_query(FloatSource& src) { return {ordinary_point(src, 1.5f), src.ordinary(-3.0f, 3.0f)}; }
  static Query special_query(FloatSource& src) { return {special_point(src), src.next()}; }
  // v = (dot - r) - d <= 0: the radius must reach dot - d.
  static double needed(const Query& q, const Row& p) { return dot({p.x, p.y, p.z}, wide(q.normal)) - q.d; }
  static Row filler(const Query&) { return {0.0f, 0.0f, 0.0f, nan}; }
  static Query origin_query() { return {{0.0f, 0.0f, 1.0f}, 1.0f}; }
  // The dot product is 3, and 3 - 2 - 1 = 0, so it just touches; the large x and y must drop out
  // against the normal's zeros.
  static Row origin_hit() { return {100.0f, 100.0f, 3.0f, 2.0f}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    const Query up{{0, 0, 1}, 1.0f};
    // For the centre (0, 2, 2) the dot product is 6 + 8 = 14, so a radius of 4 reaches the offset
    // 10 exactly and 3.99 does not. With the normal scaled to length 1 the two would answer alike.
    const Query tilted{{0, 3, 4}, 10.0f};  // not normalised: used as stored
    return {
        {"centre inside, radius 0", {5, 5, 0.5f, 0}, up, true},
        {"exactly reaching the plane", {0, 0, 3, 2}, up, true},
        {"short of the plane", {0, 0, 3, 1.99f}, up, false},
        {"a stored normal of length 5 is not normalised", {0, 2, 2, 4}, tilted, true},
        {"the same sphere with a smaller radius misses", {0, 2, 2, 3.99f}, tilted, false},
        {"a negative radius demands depth", {0, 0, -1, -2}, up, true},
        {"a negative radius misses without depth", {0, 0, 0, -2}, up, false},
        {"NaN centre never touches", {0, 0, nan, 100}, up, false},
        {"NaN radius never touches", {0, 0, 0, nan}, up, false},
        {"NaN offset never touches", {0, 0, -100, 100}, Query{{0, 0, 1}, nan}, false},
    };
  }
};

// Spheres against a turned box: the centre's offset is projected on each box axis, and what
// exceeds the half extent there is squared and summed, then compared with the squared radius.
struct SpheresVsCuboid {
  static constexpr const char* name = "spheres_vs_cuboid";
  static constexpr bool point_set = false;
  using Fn = vrell::SpheresVsCuboid;
  static inline const LevelInstances<Fn> instances = {vrell::spheres_vs_cuboid_scalar, vrell::spheres_vs_cuboid_sse41,
                                                      vrell::spheres_vs_cuboid_avx, vrell::spheres_vs_cuboid_avx2,
                                                      vrell::spheres_vs_cuboid_avx512};
  struct Query {
    Vec3f center;
    // The rows have to be orthonormal for the summed excesses to be a true distance; the special
    // queries break this on purpose and only compare the levels.
    Vec3f axes[3];
    Vec3f half;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], c[3], n, q.center, q.axes, q.half);
  }
  static Query random_query(FloatSource& src) {
    // The axes start as zeros and are filled in by random_frame below; a half extent may come out
    // near 0, which gives a flat box.
    Query q{ordinary_point(src, 3.0f), {}, {src.ordinary(0.0f, 3.0f), src.ordinary(0.0f, 3.0f), src.ordinary(0.0f, 3.0f)}};
    random_frame(src, q.axes);
    return q;
  }
  static Query special_query(FloatSource& src) {
    return {special_point(src), {special_point(src), special_point(src), special_point(src)}, special_point(src)};
  }
  static double needed(const Query& q, const Row& p) {
    const D3 d = minus({p.x, p.y, p.z}, wide(q.center));
    const double h[3] = {q.half.x, q.half.y, q.half.z};
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
      // A negative excess means the centre is within the box on this axis and adds nothing. A NaN
      // excess fails the test below too, so a NaN centre counts as inside, as the edge cases
      // demand.
      const double e = std::fabs(dot(wide(q.axes[k]), d)) - h[k];
      if (e > 0.0) sum += e * e;
    }
    return std::sqrt(sum);
  }
  static Row filler(const Query&) { return {0.0f, 0.0f, 0.0f, nan}; }
  static Query origin_query() { return {{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}}; }
  // The excesses are 3, 0 and 0, so the radius 3 touches the face x = 1 exactly, level with a
  // corner of it.
  static Row origin_hit() { return {4.0f, 1.0f, 1.0f, 3.0f}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    // The box spans 0 to 2, 0 to 4 and 0 to 6. The centre (5, 8, 3) has the excesses 4 - 1 = 3 and
    // 6 - 2 = 4, a distance of 5; (4, 7, 12) has 2, 3 and 6, a distance of 7.
    const Query box{{1, 2, 3}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}};
    // Turned about z by the 3-4-5 angle. The centre (2.6, 0.8, 0) projects to 2.2 and -1.6, so the
    // excesses are 1.2 and 0.6 and the distance is about 1.34, within the radius 2.
    const Query turned{{0, 0, 0}, {{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}}, {1, 1, 1}};
    return {
        {"centre inside, radius 0", {1.5f, 2.5f, 3.5f, 0}, box, true},
        {"touching a face exactly", {5, 2, 3, 3}, box, true},
        {"touching an edge exactly (3-4-5)", {5, 8, 3, 5}, box, true},
        {"short of an edge", {5, 8, 3, 4.99f}, box, false},
        {"touching a corner exactly (2-3-6)", {4, 7, 12, 7}, box, true},
        {"a turned box measures along its own axes", {2.6f, 0.8f, 0, 2}, turned, true},
        {"a negative radius acts as its absolute value", {5, 2, 3, -3}, box, true},
        {"NaN centre touches every box", {nan, 1000, 1000, 0}, box, true},
        {"NaN radius never touches", {1, 2, 3, nan}, box, false},
    };
  }
};

// Spheres against a capsule: the distance from the centre to the axis segment is compared,
// squared, with the sum of the two radii, so it is the sign of the sum that is lost, not that of
// the sphere's radius.
struct SpheresVsCapsule {
  static constexpr const char* name = "spheres_vs_capsule";
  static constexpr bool point_set = false;
  using Fn = vrell::SpheresVsCapsule;
  static inline const LevelInstances<Fn> instances = {
      vrell::spheres_vs_capsule_scalar, vrell::spheres_vs_capsule_sse41, vrell::spheres_vs_capsule_avx,
      vrell::spheres_vs_capsule_avx2, vrell::spheres_vs_capsule_avx512};
  struct Query {
    Vec3f p1, dir;
    // rdv is the reciprocal of the squared axis length, with 0 for a capsule that is only the ball
    // around p1.
    float rdv, radius;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], c[3], n, q.p1, q.dir, q.rdv, q.radius);
  }
  static Query random_query(FloatSource& src) {
    Query q{ordinary_point(src, 3.0f), ordinary_point(src, 3.0f), 0.0f, src.ordinary(0.0f, 2.0f)};
    if (src.bits() % 8 == 0) q.dir = {0.0f, 0.0f, 0.0f};
    // Derived last, so that a zeroed direction gives 0 and the query becomes the ball form.
    q.rdv = vrell::rdv_of(q.dir);
    return q;
  }
  static Query special_query(FloatSource& src) { return {special_point(src), special_point(src), src.next(), src.next()}; }
  static double needed(const Query& q, const Row& p) {
    // Negative when the centre is already inside the capsule, by as much as it lies below the
    // surface.
    return range_distance({p.x, p.y, p.z}, wide(q.p1), wide(q.dir), q.rdv, 0.0, 1.0) - q.radius;
  }
  static Row filler(const Query&) { return {0.0f, 0.0f, 0.0f, nan}; }
  static Query origin_query() { return {{-1, 0, 0}, {2, 0, 0}, 0.25f, 0.5f}; }
  // The centre is 3 above the axis and 2.5 + 0.5 = 3, an exact touch.
  static Row origin_hit() { return {0.0f, 3.0f, 0.0f, 2.5f}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    // The centre (2, 3, 4) is 5 from the axis, reached by 4 + 1. At (2, 0, 0.5) a radius of -1.5
    // gives the sum -0.5, whose square 0.25 equals the squared distance, so it touches.
    const Query cap{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, 1.0f};
    // Its centre cases measure from p1 alone: (4, 1, 1) is 3 away, equal to 2 + 1, and (4.5, 1, 1)
    // is 3.5 away.
    const Query ball{{1, 1, 1}, {1e-4f, 0, 0}, 0.0f, 1.0f};
    return {
        {"touching the side exactly (3-4-5)", {2, 3, 4, 4}, cap, true},
        {"short of the side", {2, 3, 4, 3.99f}, cap, false},
        {"beyond the second end reaches only its ball", {7, 4, 0, 4}, cap, true},
        {"beyond the second end, short", {7, 4, 0, 3.99f}, cap, false},
        {"rdv 0 is the ball around p1", {4, 1, 1, 2}, ball, true},
        {"rdv 0 does not reach along the short axis", {4.5f, 1, 1, 2}, ball, false},
        {"a radius of -R leaves no reach", {2, 0, 0.5f, -1}, cap, false},
        {"a radius below -R reaches again", {2, 0, 0.5f, -1.5f}, cap, true},
        {"NaN centre never touches", {nan, 0, 0, 100}, cap, false},
        {"NaN radius never touches", {1, 0, 0, nan}, cap, false},
    };
  }
};

// The cylinder test's radius at which a centre just touches: within the span the lateral
// surface (q - R), beyond a cap the distance to the cap's disc.
inline double cylinder_needed(Vec3f p1, Vec3f dir, float rdv, float R, const Row& p) {
  const D3 e = minus({p.x, p.y, p.z}, wide(p1)), a = wide(dir);
  // The centre's place along the axis as a fraction, 0 at p1 and 1 at the other cap. With rdv 0 it
  // is 0 for every centre, so q is the distance to p1 and the solid acts as a ball of radius R.
  const double s = dot(a, e) * rdv;
  const double q = norm(minus(e, along({0, 0, 0}, a, s)));
  // The cap planes themselves belong to the side test. The result is negative inside the solid,
  // where any radius from 0 up touches.
  if (s >= 0.0 && s <= 1.0) return q - R;
  // The fraction beyond the nearer cap, turned into a length by the axis length.
  const double w = std::fabs(s - clamp(s, 0.0, 1.0)) * norm(a);
  // Over the disc only the height counts; past the rim both do. On the unit cylinder (1.5, 0, 1.5)
  // gives 0.5 and 0.5, about 0.71, which a radius of 1 reaches; (1.8, 0, 1.8) gives 0.8 and 0.8,
  // about 1.13, which it does not.
  const double out = q > R ? q - R : 0.0;
  return std::sqrt(w * w + out * out);
}

// Spheres against a solid cylinder with flat caps; unlike the capsule, a centre beyond a cap is
// measured to the cap's disc and not to the axis end.
struct SpheresVsCylinder {
  static constexpr const char* name = "spheres_vs_cylinder";
  static constexpr bool point_set = false;
  using Fn = vrell::SpheresVsCylinder;
  static inline const LevelInstances<Fn> instances = {
      vrell::spheres_vs_cylinder_scalar, vrell::spheres_vs_cylinder_sse41, vrell::spheres_vs_cylinder_avx,
      vrell::spheres_vs_cylinder_avx2, vrell::spheres_vs_cylinder_avx512};
  struct Query {
    Vec3f p1, dir;
    // d2 is the squared axis length itself, passed beside its reciprocal because rdv is 0 for a
    // short axis and d2 cannot be had back from it.
    float rdv, radius, d2;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], c[3], n, q.p1, q.dir, q.rdv, q.radius, q.d2);
  }
  // Derives both rdv and d2 from the one direction, so they cannot disagree; special_query passes
  // this by and draws them apart.
  static Query make(Vec3f p1, Vec3f dir, float radius) {
    return {p1, dir, vrell::rdv_of(dir), radius, vrell::length_squared(dir)};
  }
  static Query random_query(FloatSource& src) {
    Vec3f dir = ordinary_point(src, 3.0f);
    if (src.bits() % 8 == 0) dir = {0.0f, 0.0f, 0.0f};
    return make(ordinary_point(src, 3.0f), dir, src.ordinary(0.0f, 2.0f));
  }
  static Query special_query(FloatSource& src) {
    return {special_point(src), special_point(src), src.next(), src.next(), src.next()};
  }
  static double needed(const Query& q, const Row& p) { return cylinder_needed(q.p1, q.dir, q.rdv, q.radius, p); }
  static Row filler(const Query&) { return {0.0f, 0.0f, 0.0f, nan}; }
  // The axis runs from z = -1 to z = 1, so the origin is in the middle of the solid.
  static Query origin_query() { return make({0, 0, -1}, {0, 0, 2}, 1.0f); }
  // The centre is level with the middle of the axis and 3 from it, and 3 - 1 = 2 is the radius, so
  // it touches the side exactly.
  static Row origin_hit() { return {3.0f, 0.0f, 0.0f, 2.0f}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    const Query unit = make({0, 0, 0}, {0, 0, 1}, 1.0f);
    // With a radius of 100 the centre (0, 0, 3) is 2 above the cap disc, so 2 touches and 1.99
    // misses; a rounded end would have reached far past it.
    const Query wide_flat = make({0, 0, 0}, {0, 0, 1}, 100.0f);
    // The axis is too short to use, so (1, 1, 3) is tested against the ball around (1, 1, 1): 2
    // apart, with 1 + 1 to span it.
    const Query degenerate = make({1, 1, 1}, {0, 0, 1e-4f}, 1.0f);
    // With no radius of its own the solid is a segment from z = 0 to z = 2; (0, 0, 3.5) is 1.5
    // past its end, more than the sphere's 1.
    const Query thin = make({0, 0, 0}, {0, 0, 2}, 0.0f);
    return {
        {"on the axis inside the span", {0, 0, 0.5f, 0}, unit, true},
        {"reaching the lateral surface exactly", {3, 0, 0.5f, 2}, unit, true},
        {"short of the lateral surface", {3, 0, 0.5f, 1.99f}, unit, false},
        {"centred in a cap plane: the side test", {1.5f, 0, 1, 0.5f}, unit, true},
        {"beyond the rim, touching (1.5, 0, 1.5)", {1.5f, 0, 1.5f, 1}, unit, true},
        {"beyond the rim, missing (1.8, 0, 1.8)", {1.8f, 0, 1.8f, 1}, unit, false},
        {"on the axis beyond a cap, within r of it", {0, 0, 3, 2}, wide_flat, true},
        {"on the axis beyond a cap: flat, however wide", {0, 0, 3, 1.99f}, wide_flat, false},
        {"a degenerate axis is the ball around p1", {1, 1, 3, 1}, degenerate, true},
        {"R = 0: within r of the axis segment", {1, 0, 1, 1}, thin, true},
        {"R = 0: beyond the end by more than r", {0, 0, 3.5f, 1}, thin, false},
        {"radius 0 inside the solid", {0.5f, 0.5f, 0.5f, 0}, unit, true},
        {"NaN centre never touches", {nan, 0, 0.5f, 100}, unit, false},
        {"NaN radius never touches", {0, 0, 0.5f, nan}, unit, false},
    };
  }
};

// ---- point sets -----------------------------------------------------------------------------

struct PointsVsPolytope {
  static constexpr const char* name = "points_vs_polytope";
  static constexpr bool point_set = true;
  using Fn = vrell::PointsVsPolytope;
  static inline const LevelInstances<Fn> instances = {
      vrell::points_vs_polytope_scalar, vrell::points_vs_polytope_sse41, vrell::points_vs_polytope_avx,
      vrell::points_vs_polytope_avx2, vrell::points_vs_polytope_avx512};
  struct Query {
    // The query owns its planes and call passes a pointer and a count into it, so it has to
    // outlive the call; a count of 0 is a valid input.
    std::vector<vrell::Plane> planes;
    float radius;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], n, q.planes.data(), q.planes.size(), q.radius);
  }
  static Query random_query(FloatSource& src) {
    Query q{{}, src.ordinary(0.0f, 1.0f)};
    const std::size_t count = src.bits() % 13;  // 0 .. 12 planes: both sides of the grouping by 8
    for (std::size_t i = 0; i < count; ++i) {
      const Vec3f n = ordinary_point(src, 1.0f);
      // Each offset is at least 0.5, so the origin satisfies every plane and the random body is
      // never empty.
      q.planes.push_back({n, src.ordinary(0.5f, 3.0f)});
    }
    return q;
  }
  static Query special_query(FloatSource& src) {
    Query q{{}, src.next()};
    // Counts from 0 to 9 again fall on both sides of a group of 8, here with special values in the
    // planes.
    for (std::size_t i = 0, count = src.bits() % 10; i < count; ++i) q.planes.push_back({special_point(src), src.next()});
    return q;
  }
  static double needed(const Query& q, const Row& p) {
    // With no planes this start value is the answer, so any ordinary radius is enough. fmax drops
    // a NaN operand, so a plane value that is NaN leaves the maximum as it was.
    double most = -1e300;
    for (const vrell::Plane& plane : q.planes) most = std::fmax(most, dot(wide(plane.normal), {p.x, p.y, p.z}) - plane.d);
    return most;
  }
  // For a point set the touching value belongs to the query, so placing a point on the edge means
  // storing needed(q, p) here instead of in the row.
  static void set_radius(Query& q, float r) { q.radius = r; }
  // NaN will not do as a miss here, since a point whose plane values are all NaN counts as inside;
  // a point far out along x, y and z is used.
  static Row filler(const Query&) { return {1e30f, -1e30f, 1e30f, 0}; }
  // The cube from -1 to 1 on each axis as six planes, one pair of opposite normals for each axis,
  // with the origin inside.
  static Query origin_query() {
    Query q{{}, 0.5f};
    for (int k = 0; k < 3; ++k) {
      Vec3f n{0, 0, 0};
      (&n.x)[k] = 1.0f;
      q.planes.push_back({n, 1.0f});
      q.planes.push_back({vrell::neg(n), 1.0f});
    }
    return q;
  }
  // The plane x = 1 gives 1.5 - 1 = 0.5, equal to the radius, and the other five values are lower.
  static Row origin_hit() { return {1.5f, 0.0f, 0.0f, 0}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    // At (1.4, 1.4, 1.4) the largest excess is 0.4, within the radius 0.5, though the cube's
    // corner is about 0.69 away: the case pins the plane rule against a true distance.
    Query cube = origin_query();
    Query no_planes{{}, 0.0f};
    Query nan_radius = origin_query();
    // A point is rejected only when a value is greater than the radius, which is false for NaN, so
    // even (100, 100, 100) hits.
    nan_radius.radius = nan;
    // NaN times any coordinate is NaN, so both plane values are NaN and there is nothing left to
    // reject the point.
    Query nan_planes{{{{nan, 0, 0}, 0}, {{0, nan, 0}, 1}}, 0.0f};
    return {
        {"inside every plane", {0.2f, -0.3f, 0.9f, 0}, cube, true},
        {"largest excess exactly the radius", {1.5f, 0, 0, 0}, cube, true},
        {"largest excess just above the radius", {1.5000001f, 0, 0, 0}, cube, false},
        {"near a corner: within r of every plane, outside the body", {1.4f, 1.4f, 1.4f, 0}, cube, true},
        {"no planes: every point", {1e30f, 0, 0, 0}, no_planes, true},
        {"NaN radius: every point", {100, 100, 100, 0}, nan_radius, true},
        {"all plane values NaN: inside", {5, 5, 5, 0}, nan_planes, true},
        {"NaN coordinate: all plane values NaN, inside", {nan, 0, 0, 0}, cube, true},
    };
  }
};

// Points against a line, ray or segment thickened by one radius, which is in the query because all
// the points share it.
struct PointsVsLinear {
  static constexpr const char* name = "points_vs_linear";
  static constexpr bool point_set = true;
  using Fn = vrell::PointsVsLinear;
  static inline const LevelInstances<Fn> instances = {vrell::points_vs_linear_scalar, vrell::points_vs_linear_sse41,
                                                      vrell::points_vs_linear_avx, vrell::points_vs_linear_avx2,
                                                      vrell::points_vs_linear_avx512};
  struct Query {
    Vec3f o, dir;
    float k, radius, tmin, tmax;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    // The radius goes between k and the range here, unlike the sphere form of this test, which has
    // no such argument; the parameters around it are all floats, so the compiler would not notice
    // a swap.
    return f(c[0], c[1], c[2], n, q.o, q.dir, q.k, q.radius, q.tmin, q.tmax);
  }
  static Query random_query(FloatSource& src) {
    Query q{ordinary_point(src, 3.0f), ordinary_point(src, 3.0f), 0.0f, src.ordinary(0.0f, 2.0f), 0.0f, 0.0f};
    if (src.bits() % 8 == 0) q.dir = {0.0f, 0.0f, 0.0f};
    q.k = vrell::rdv_of(q.dir);
    // Draws a line, ray or segment, so the random queries cover both infinite bounds and the clamp
    // at both ends.
    random_range(src, q.tmin, q.tmax);
    return q;
  }
  static Query special_query(FloatSource& src) {
    return {special_point(src), special_point(src), src.next(), src.next(), src.next(), src.next()};
  }
  static double needed(const Query& q, const Row& p) {
    return range_distance({p.x, p.y, p.z}, wide(q.o), wide(q.dir), q.k, q.tmin, q.tmax);
  }
  static void set_radius(Query& q, float r) { q.radius = r; }
  // One NaN coordinate makes the distance NaN, which is within no radius, not even an infinite
  // one.
  static Row filler(const Query&) { return {nan, 0.0f, 0.0f, 0}; }
  static Query origin_query() { return {{-1, 0, 0}, {2, 0, 0}, 0.25f, 1.0f, -inf, inf}; }
  // The projection is 8 * 2 * 0.25 = 4, well past dir's end, so only an unclamped line reaches
  // this point, exactly 1 away.
  static Row origin_hit() { return {7.0f, 1.0f, 0.0f, 0}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    // (-3, 4, 0) is clamped to the origin and exactly 5 from it; adding 0.1 in z raises the
    // squared distance from 25 to 25.01 and loses the touch.
    const Query ray{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, 5.0f, 0.0f, inf};
    // Same direction and radius as the ray, with the far end closed: (7, 4, 0.1) is measured to
    // (4, 0, 0), just over 5 away, where the ray would find it about 4 away.
    const Query seg{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, 5.0f, 0.0f, 1.0f};
    const Query line{{0, 0, 0}, {0, 0, 0}, 0.0f, 5.0f, -inf, inf};  // degenerate: s = max(0, -inf) = 0
    return {
        {"exactly the radius from the ray (3-4-5)", {2, 3, 4, 0}, ray, true},
        {"a ray measures behind its origin to the origin", {-3, 4, 0.1f, 0}, ray, false},
        {"behind the origin at exactly the radius", {-3, 4, 0, 0}, ray, true},
        {"beyond a segment's end measures to the end", {7, 4, 0.1f, 0}, seg, false},
        {"a degenerate line is its origin", {3, 4, 0, 0}, line, true},
        {"a degenerate line misses beyond the radius", {3, 4, 0.1f, 0}, line, false},
        {"NaN coordinate never hits", {nan, 0, 0, 0}, Query{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, inf, -inf, inf}, false},
        {"NaN radius never hits", {0, 0, 0, 0}, Query{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, nan, -inf, inf}, false},
    };
  }
};

// Points against the half-space dot(normal, p) <= threshold: one comparison for each point, with
// no radius apart from the threshold.
struct PointsVsPlane {
  static constexpr const char* name = "points_vs_plane";
  static constexpr bool point_set = true;
  using Fn = vrell::PointsVsPlane;
  static inline const LevelInstances<Fn> instances = {vrell::points_vs_plane_scalar, vrell::points_vs_plane_sse41,
                                                      vrell::points_vs_plane_avx, vrell::points_vs_plane_avx2,
                                                      vrell::points_vs_plane_avx512};
  struct Query {
    Vec3f normal;
    float threshold;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], n, q.normal, q.threshold);
  }
  static Query random_query(FloatSource& src) { return {ordinary_point(src, 1.5f), src.ordinary(-3.0f, 3.0f)}; }
  static Query special_query(FloatSource& src) { return {special_point(src), src.next()}; }
  // The dot product is itself the smallest threshold that takes the point in, negative values
  // included.
  static double needed(const Query& q, const Row& p) { return dot({p.x, p.y, p.z}, wide(q.normal)); }
  // The threshold plays the part of the radius, so the generic tests can move the edge here as in
  // the other point families.
  static void set_radius(Query& q, float t) { q.threshold = t; }
  static Row filler(const Query&) { return {nan, 0.0f, 0.0f, 0}; }
  static Query origin_query() { return {{0, 0, 1}, 1.0f}; }
  // The dot product is 0.5, under the threshold 1; x and y are large to show that they have no
  // effect.
  static Row origin_hit() { return {50.0f, -50.0f, 0.5f, 0}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    // For (7, 2, 1) the dot product is 6 + 4 = 10, exactly the threshold; a step of about 1e-6 in
    // z adds four times that, which f32 can still tell from 10.
    const Query q{{0, 3, 4}, 10.0f};
    return {
        {"exactly on the threshold plane", {7, 2, 1, 0}, q, true},
        {"just beyond it", {7, 2, 1.000001f, 0}, q, false},
        {"NaN coordinate never hits", {0, nan, -100, 0}, q, false},
        {"NaN threshold never hits", {0, 0, -100, 0}, Query{{0, 3, 4}, nan}, false},
    };
  }
};

// Points against a turned box grown by a radius: the same excess sum as for spheres, but compared
// with a radius the caller has already squared.
struct PointsVsCuboid {
  static constexpr const char* name = "points_vs_cuboid";
  static constexpr bool point_set = true;
  using Fn = vrell::PointsVsCuboid;
  static inline const LevelInstances<Fn> instances = {vrell::points_vs_cuboid_scalar, vrell::points_vs_cuboid_sse41,
                                                      vrell::points_vs_cuboid_avx, vrell::points_vs_cuboid_avx2,
                                                      vrell::points_vs_cuboid_avx512};
  struct Query {
    Vec3f center;
    Vec3f axes[3];
    Vec3f half;
    float radius_sq;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], n, q.center, q.axes, q.half, q.radius_sq);
  }
  static Query random_query(FloatSource& src) {
    Query q{ordinary_point(src, 3.0f), {}, {src.ordinary(0.0f, 3.0f), src.ordinary(0.0f, 3.0f), src.ordinary(0.0f, 3.0f)},
            src.ordinary(0.0f, 2.0f)};
    random_frame(src, q.axes);
    return q;
  }
  static Query special_query(FloatSource& src) {
    return {special_point(src), {special_point(src), special_point(src), special_point(src)}, special_point(src),
            src.next()};
  }
  static double needed(const Query& q, const Row& p) {
    const double d = SpheresVsCuboid::needed({q.center, {q.axes[0], q.axes[1], q.axes[2]}, q.half}, p);
    // Squared, to be in the same unit as radius_sq, which set_radius stores directly.
    return d * d;
  }
  static void set_radius(Query& q, float r2) { q.radius_sq = r2; }
  // A NaN coordinate counts as inside here, so a miss has to come from size: the square of 1e30
  // overflows to infinity in f32, which is beyond any finite squared radius.
  static Row filler(const Query&) { return {1e30f, 1e30f, 1e30f, 0}; }
  static Query origin_query() { return {{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, 0.25f}; }
  // Only x exceeds its half extent, by 0.5, and 0.5 * 0.5 = 0.25 is the squared radius, an exact
  // touch.
  static Row origin_hit() { return {1.5f, 0.5f, -0.5f, 0}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    // The same box as in the sphere cases with the radius 5, so (7, 2, 3) is 6 - 1 = 5 from the
    // face and (5, 8, 3) is 5 from an edge.
    const Query box{{1, 2, 3}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}, 25.0f};
    // With a squared radius of 0 only an excess sum of exactly 0 passes, so this shows that the
    // faces belong to the box.
    const Query box0{{1, 2, 3}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}, 0.0f};
    return {
        {"inside with radius 0", {1.5f, 0.5f, 5.5f, 0}, box0, true},
        {"on a face with radius 0", {2, 2, 3, 0}, box0, true},
        {"exactly the radius from a face", {7, 2, 3, 0}, box, true},
        {"exactly the radius from an edge (3-4-5)", {5, 8, 3, 0}, box, true},
        {"just beyond an edge", {5, 8.000001f, 3, 0}, box, false},
        {"NaN coordinate clamps to inside", {nan, 2, 3, 0}, box0, true},
        {"NaN squared radius never hits", {1, 2, 3, 0}, Query{{1, 2, 3}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}, nan}, false},
    };
  }
};

// Points against a capsule; radius is the full reach from the axis, the capsule's own radius and
// that of the points already added together.
struct PointsVsCapsule {
  static constexpr const char* name = "points_vs_capsule";
  static constexpr bool point_set = true;
  using Fn = vrell::PointsVsCapsule;
  static inline const LevelInstances<Fn> instances = {vrell::points_vs_capsule_scalar, vrell::points_vs_capsule_sse41,
                                                      vrell::points_vs_capsule_avx, vrell::points_vs_capsule_avx2,
                                                      vrell::points_vs_capsule_avx512};
  struct Query {
    Vec3f p1, dir;
    float rdv, radius;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], n, q.p1, q.dir, q.rdv, q.radius);
  }
  static Query random_query(FloatSource& src) {
    Query q{ordinary_point(src, 3.0f), ordinary_point(src, 3.0f), 0.0f, src.ordinary(0.0f, 2.0f)};
    if (src.bits() % 8 == 0) q.dir = {0.0f, 0.0f, 0.0f};  // the sphere form
    q.rdv = vrell::rdv_of(q.dir);
    return q;
  }
  static Query special_query(FloatSource& src) { return {special_point(src), special_point(src), src.next(), src.next()}; }
  // Unlike the sphere form, nothing is subtracted, since the value looked for is the full reach
  // itself.
  static double needed(const Query& q, const Row& p) {
    return range_distance({p.x, p.y, p.z}, wide(q.p1), wide(q.dir), q.rdv, 0.0, 1.0);
  }
  static void set_radius(Query& q, float r) { q.radius = r; }
  static Row filler(const Query&) { return {nan, 0.0f, 0.0f, 0}; }
  static Query origin_query() { return {{-1, 0, 0}, {2, 0, 0}, 0.25f, 1.0f}; }
  // The projection 2.5 * 2 * 0.25 = 1.25 is clamped to 1, so the point is measured to (1, 0, 0):
  // about 0.71, within the radius 1.
  static Row origin_hit() { return {1.5f, 0.5f, 0.0f, 0}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    const Query cap{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, 5.0f};
    // A direction of exactly 0 picks the sphere form; (4, 6, 3) is offset by 3 and 4 from the
    // centre, so it is exactly 5 away.
    const Query sphere{{1, 2, 3}, {0, 0, 0}, 0.0f, 5.0f};
    // The direction is not 0 but rdv is. The point (6.0001, 2, 3) lies about 5 from p1 + dir but
    // 5.0001 from p1, and must miss, so the short axis adds no reach.
    const Query short_axis{{1, 2, 3}, {1e-4f, 0, 0}, 0.0f, 5.0f};
    return {
        {"exactly the radius from the axis", {2, 3, 4, 0}, cap, true},
        {"before p1 measures to p1", {-3, 4, 0.1f, 0}, cap, false},
        {"beyond the second end measures to it", {7, 4, 0, 0}, cap, true},
        {"the zero-axis sphere form: exactly the summed radius", {4, 6, 3, 0}, sphere, true},
        {"the zero-axis sphere form misses beyond it", {4, 6, 3.001f, 0}, sphere, false},
        {"an infinite coordinate never hits the sphere form", {inf, 2, 3, 0}, sphere, false},
        {"rdv 0 with a short axis is a sphere around p1", {6.0001f, 2, 3, 0}, short_axis, false},
        {"NaN radius never hits", {0, 0, 0, 0}, Query{{0, 0, 0}, {4, 0, 0}, 1.0f / 16.0f, nan}, false},
    };
  }
};

// Points against a flat-capped cylinder, each point carrying the shared point_radius; the rules
// beyond the caps and the rim are those of the sphere form.
struct PointsVsCylinder {
  static constexpr const char* name = "points_vs_cylinder";
  static constexpr bool point_set = true;
  using Fn = vrell::PointsVsCylinder;
  static inline const LevelInstances<Fn> instances = {
      vrell::points_vs_cylinder_scalar, vrell::points_vs_cylinder_sse41, vrell::points_vs_cylinder_avx,
      vrell::points_vs_cylinder_avx2, vrell::points_vs_cylinder_avx512};
  struct Query {
    Vec3f p1, dir;
    // The two radii stay apart, because beyond a cap the disc is as wide as radius while the reach
    // from it is point_radius; their sum would not tell flat caps from rounded ones.
    float rdv, radius, point_radius, d2;
  };
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], n, q.p1, q.dir, q.rdv, q.radius, q.point_radius, q.d2);
  }
  static Query make(Vec3f p1, Vec3f dir, float radius, float r) {
    // The fields are filled by position, and four floats in a row would take any order without
    // complaint: rdv, the cylinder's radius, the points' radius, then the squared length.
    return {p1, dir, vrell::rdv_of(dir), radius, r, vrell::length_squared(dir)};
  }
  static Query random_query(FloatSource& src) {
    Vec3f dir = ordinary_point(src, 3.0f);
    if (src.bits() % 8 == 0) dir = {0.0f, 0.0f, 0.0f};
    return make(ordinary_point(src, 3.0f), dir, src.ordinary(0.0f, 2.0f), src.ordinary(0.0f, 1.0f));
  }
  static Query special_query(FloatSource& src) {
    return {special_point(src), special_point(src), src.next(), src.next(), src.next(), src.next()};
  }
  static double needed(const Query& q, const Row& p) { return cylinder_needed(q.p1, q.dir, q.rdv, q.radius, p); }
  // Changes the points' radius and not the cylinder's, since needed measures from the solid's
  // surface.
  static void set_radius(Query& q, float r) { q.point_radius = r; }
  static Row filler(const Query&) { return {nan, 0.0f, 0.0f, 0}; }
  static Query origin_query() { return make({0, 0, -1}, {0, 0, 2}, 1.0f, 0.5f); }
  // 1.5 from the axis less the radius 1 leaves 0.5, exactly the point radius.
  static Row origin_hit() { return {1.5f, 0.0f, 0.0f, 0}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    // (0, 0, 2) is 1 above the cap, exactly the point radius, and the next case lies one f32 step
    // further up.
    const Query unit = make({0, 0, 0}, {0, 0, 1}, 1.0f, 1.0f);
    return {
        {"on the axis inside the span", {0, 0, 0.5f, 0}, make({0, 0, 0}, {0, 0, 1}, 0.0f, 0.0f), true},
        {"beyond a cap on the axis within r", {0, 0, 2, 0}, unit, true},
        {"beyond a cap on the axis beyond r", {0, 0, 2.0000002f, 0}, unit, false},
        {"beyond the rim, touching (1.5, 0, 1.5)", {1.5f, 0, 1.5f, 0}, unit, true},
        {"beyond the rim, missing (1.8, 0, 1.8)", {1.8f, 0, 1.8f, 0}, unit, false},
        {"a degenerate axis is the ball around p1", {2.5f, 0, 0, 0}, make({0, 0, 0}, {0, 0, 1e-4f}, 1.5f, 1.0f), true},
        {"point radius 0: inside the closed solid", {1, 0, 1, 0}, make({0, 0, 0}, {0, 0, 1}, 1.0f, 0.0f), true},
        {"NaN coordinate never hits", {nan, 0, 0.5f, 0}, unit, false},
    };
  }
};

// A polygon record with its own arrays, and the view the kernel reads.
struct PolygonQueryData {
  // Held by value so that the corner and edge arrays live as long as the query; the view made from
  // it is formed anew for each call.
  vrell::ConvexPolygon polygon;
  float radius_sq;
};

// Points against a flat convex polygon: the squared height over its plane plus the squared
// in-plane distance to it, compared with a squared radius.
struct PointsVsPolygon {
  static constexpr const char* name = "points_vs_polygon";
  static constexpr bool point_set = true;
  using Fn = vrell::PointsVsPolygon;
  static inline const LevelInstances<Fn> instances = {vrell::points_vs_polygon_scalar, vrell::points_vs_polygon_sse41,
                                                      vrell::points_vs_polygon_avx, vrell::points_vs_polygon_avx2,
                                                      vrell::points_vs_polygon_avx512};
  using Query = PolygonQueryData;
  static bool call(Fn f, const float* const* c, std::size_t n, const Query& q) {
    return f(c[0], c[1], c[2], n, vrell::polygon_ref(q.polygon), q.radius_sq);
  }
  static Query make(Vec3f center, Vec3f normal, std::vector<vrell::Vec2f> corners, float radius_sq) {
    // The corners are 2D, in the polygon's own plane frame, and the edge normals and offsets that
    // the inside test reads are left to convex_polygon_new.
    return {vrell::convex_polygon_new(center, normal, std::move(corners)), radius_sq};
  }
  static Query random_query(FloatSource& src) {
    const std::size_t m = src.bits() % 7;  // 0 .. 6 corners on a circle
    std::vector<vrell::Vec2f> corners;
    const float rad = src.ordinary(0.5f, 3.0f);
    for (std::size_t k = 0; k < m; ++k) {
      // Corner k stays within the first 0.8 of the k-th of m equal sectors, so the angles rise and
      // the corners go around the circle in order, which makes the polygon convex. With m = 0 the
      // loop does not run, so nothing is divided by 0.
      const float a = 6.2831853f * (float(k) + src.ordinary(0.0f, 0.8f)) / float(m);
      corners.push_back({rad * std::cos(a), rad * std::sin(a)});
    }
    return make(ordinary_point(src, 2.0f), ordinary_point(src, 1.5f), corners, src.ordinary(0.0f, 2.0f));
  }
  static Query special_query(FloatSource& src) {
    // Filled field by field without the constructor, so that special values reach the kernel
    // unchanged and the axes, normals and offsets need not fit together.
    Query q{{special_point(src), special_point(src), special_point(src), special_point(src), {}, {}, {}, {}, 0.0f},
            src.next()};
    // One entry goes into each of the three arrays per turn, because they are read with the same
    // index and must stay equally long.
    for (std::size_t k = 0, m = src.bits() % 5; k < m; ++k) {
      q.polygon.vertices_2d.push_back({src.next(), src.next()});
      q.polygon.edge_normals_2d.push_back({src.next(), src.next()});
      q.polygon.edge_offsets_2d.push_back(src.next());
    }
    return q;
  }
  // r2 >= h^2 + e2: the squared distance in the plane frame (edges and slack as the kernel).
  static double needed(const Query& q, const Row& p) {
    const vrell::ConvexPolygon& g = q.polygon;
    const D3 d = minus({p.x, p.y, p.z}, wide(g.center));
    // h is the signed height over the plane and u, v are the in-plane coordinates; they make up a
    // true distance only while the three axes are orthonormal.
    const double h = dot(d, wide(g.normal)), u = dot(d, wide(g.u_axis)), v = dot(d, wide(g.v_axis));
    const std::size_t m = g.vertices_2d.size();
    bool inside = true;
    // Holds the smallest squared distance to an edge; with no corners it stays this large, out of
    // reach of any f32 radius.
    double w = 1e300;
    for (std::size_t k = 0; k < m; ++k) {
      // The index wraps, so the last edge runs from the last corner back to the first.
      const vrell::Vec2f a = g.vertices_2d[k], b = g.vertices_2d[(k + 1) % m], en = g.edge_normals_2d[k];
      // The slack counts a point on an edge as inside despite rounding: for the triangle's lower
      // edge, y = -5e-7 is still inside and y = -3e-6 is not.
      if (en.x * u + en.y * v > double(g.edge_offsets_2d[k]) + 1e-6) inside = false;
      const double ex = b.x - a.x, ey = b.y - a.y, len = ex * ex + ey * ey;
      // An edge whose squared length is not above 2^-23 is taken as its start corner, which also
      // avoids a division by 0 when two corners coincide.
      const double t = len > 1.1920929e-7 ? clamp(((u - a.x) * ex + (v - a.y) * ey) / len, 0.0, 1.0) : 0.0;
      const double du = u - (a.x + ex * t), dv = v - (a.y + ey * t);
      w = std::fmin(w, du * du + dv * dv);
    }
    // Inside, only the height counts. A flat polygon has no inside, so it is measured to its edges
    // even when every edge test passes.
    return h * h + (inside && !vrell::polygon_ref(g).flat ? 0.0 : w);
  }
  // Takes a squared radius, the unit that needed returns.
  static void set_radius(Query& q, float r2) { q.radius_sq = r2; }
  static Row filler(const Query&) { return {nan, 0.0f, 0.0f, 0}; }
  static Query origin_query() { return make({0, 0, 0}, {0, 0, 1}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 0.25f); }
  // The height gives 0.09 and the 0.2 past the edge gives 0.04 when the plane axes lie along x and
  // y, in either order: 0.13 in all, under 0.25.
  static Row origin_hit() { return {0.5f, 1.2f, 0.3f, 0}; }
  static std::vector<EdgeCase<Query>> edge_cases() {
    // The triangle (0, 0), (1, 0), (0, 1) in the plane z = 0 with u = x, v = y.
    const auto triangle = [](float r2) {
      // The axes are given outright instead of being derived from the normal, so the cases can be
      // worked out by hand: (2, 0) is nearest to the corner (1, 0), a squared distance of 1.
      return Query{vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {{0, 0}, {1, 0}, {0, 1}}),
                   r2};
    };
    // Corners (0, 0), (1, 0), (2, 0) with edge normals that let every point in: no area, so
    // the polygon is the segment they make whatever its edges' inside test says.
    const auto collinear = [](float r2) {
      Query q{vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {{0, 0}, {1, 0}, {2, 0}}), r2};
      // With zero normals and offsets each edge test reads 0 > 1e-6, which is false, so each point
      // passes as inside and only the flat rule is left to make (1, 0.7) miss.
      q.polygon.edge_normals_2d = {{0, 0}, {0, 0}, {0, 0}};
      q.polygon.edge_offsets_2d = {0, 0, 0};
      return q;
    };
    // The point tested is the polygon's own centre, at height 0 with the squared radius 4, so only
    // the lack of corners can make it miss.
    const Query no_corners{vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {}), 4.0f};
    Query degenerate_edge = triangle(1.0f);
    // All three arrays are replaced together to keep them at two entries each.
    degenerate_edge.polygon.vertices_2d = {{0, 0}, {0, 0}};  // zero-length edges measure to their start corner
    degenerate_edge.polygon.edge_normals_2d = {{0, 0}, {0, 0}};
    // The negative offsets put every point outside, since 0 > -1, so the answer rests on the
    // distance to the corner (0, 0): 1 for the point (1, 0), equal to the squared radius.
    degenerate_edge.polygon.edge_offsets_2d = {-1.0f, -1.0f};
    return {
        {"in-plane (2, 0), h = 0: touches exactly when r2 >= 1", {2, 0, 0, 0}, triangle(1.0f), true},
        {"in-plane (2, 0), h = 0, r2 just below 1", {2, 0, 0, 0}, triangle(0.99999994f), false},
        {"on an edge, radius 0", {0.5f, 0, 0, 0}, triangle(0.0f), true},
        {"beyond an edge within the slack, radius 0", {0.5f, -5e-7f, 0, 0}, triangle(0.0f), true},
        {"beyond an edge past the slack, radius 0", {0.5f, -3e-6f, 0, 0}, triangle(0.0f), false},
        {"inside, h exactly r", {0.25f, 0.25f, 2, 0}, triangle(4.0f), true},
        {"inside, h beyond r", {0.25f, 0.25f, 2.0000002f, 0}, triangle(4.0f), false},
        {"no corners: no point to touch", {0, 0, 0, 0}, no_corners, false},
        {"corners on one line: the segment they make", {1, 0.5f, 0, 0}, collinear(0.25f), true},
        {"corners on one line, a hair beyond r", {1, 0.5001f, 0, 0}, collinear(0.25f), false},
        {"corners on one line, a point beside them in the plane", {1, 0.7f, 0, 0}, collinear(0.0f), false},
        {"degenerate edges measure to their start corner", {1, 0, 0, 0}, degenerate_edge, true},
        {"NaN coordinate never touches", {nan, 0, 0, 0}, triangle(100.0f), false},
    };
  }
};

}  // namespace set_families
