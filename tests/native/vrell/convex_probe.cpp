// Prints random convex-set inputs and this build's answers, for convex_crosscheck.py. One record
// per line: a tag, then groups separated by " | ", then " = " and the answer. Floats are the
// hex of their bits. Shape groups:
//   P x y z margin                      a point (sphere) with a margin
//   S ax ay az bx by bz margin          a segment (capsule axis) with a margin
//   B cx cy cz a0 a1 a2 hx hy hz        an oriented box (axes by rows)
//   C ax ay az bx by bz r               a cylinder
//   V n x y z ... margin                a point set
//   G c n u v n2 (x y)* n3 (x y z)*     a polygon: frame, 2-D and 3-D corners
//   H np (nx ny nz d)* nv (x y z)*      a polytope: planes and vertices
//   T x y z                             a translation
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <variant>
#include <vector>

#include "convex_polytope/box_fit.h"
#include "convex_polytope/plane_tests.h"
#include "convex_polytope/planes_separate.h"
#include "stretch/polytope_stretch.h"
#include "gjk/gjk.h"
#include "plane/convex.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_pairs.h"
#include "plane/polygon_ref.h"
#include "stretch/polygon_stretch.h"
#include "probe_draws.h"

namespace {

using vrell::ConvexPolygon;
using vrell::ConvexPolytope;
using vrell::Cuboid;
using vrell::GjkShape;
using vrell::GjkShapeKind;
using vrell::Plane;
using vrell::Vec2f;
using vrell::Vec3f;

using namespace vrell_probe;

constexpr std::uint64_t kSeed = 20260612;
void bar() { std::printf(" |"); }
// The overload picks the answer format: 0 or 1 for a test, the bits of the float for a distance.
// An int argument would be ambiguous between the two.
void answer(bool b) { std::printf(" = %d\n", b ? 1 : 0); }
void answer(float f) {
  std::printf(" =");
  put(f);
  std::printf("\n");
}

void put_box(const Cuboid& b) {
  std::printf(" B");
  put(b.center), put(b.axes[0]), put(b.axes[1]), put(b.axes[2]), put(b.half_extents);
}

// The leading count tells a reader where the list ends, since further values such as a margin can
// follow in the same group.
void put_points(const std::vector<Vec3f>& v) {
  std::printf(" %zu", v.size());
  for (const Vec3f& p : v) put(p);
}

void put_shape(const GjkShape& s) {
  switch (s.kind) {
    case GjkShapeKind::Point: std::printf(" P"), put(s.a), put(s.margin); break;
    case GjkShapeKind::Segment: std::printf(" S"), put(s.a), put(s.b), put(s.margin); break;
    case GjkShapeKind::Box: put_box({s.a, {s.axes[0], s.axes[1], s.axes[2]}, s.half_extents, false}); break;
    case GjkShapeKind::Cylinder: std::printf(" C"), put(s.a), put(s.b), put(s.radius); break;
    case GjkShapeKind::PointSet:
      // The points are read through the shape's pointer, so the vector behind it must still be
      // alive and unmoved when the record is printed.
      std::printf(" V"), put_points(std::vector<Vec3f>(s.points, s.points + s.count)), put(s.margin);
      break;
  }
}

// Edge normals, offsets and the radius are not part of the group. A reader who needs them has to
// derive them from the corners.
void put_polygon(const ConvexPolygon& g) {
  std::printf(" G");
  put(g.center), put(g.normal), put(g.u_axis), put(g.v_axis);
  std::printf(" %zu", g.vertices_2d.size());
  for (const Vec2f& p : g.vertices_2d) put(p.x), put(p.y);
  put_points(g.vertices_3d);
}

// The polytope's obb is left out of the group, although some of the recorded tests below are given
// it.
void put_polytope(const ConvexPolytope& p) {
  std::printf(" H %zu", p.planes.size());
  for (const Plane& q : p.planes) put(q.normal), put(q.d);
  put_points(p.vertices);
}

// Shapes of a size about 1, centred at c.
Cuboid random_box(Vec3f c) {
  // One rotation turns all three unit axes, which keeps them perpendicular. The sizes are drawn
  // inside braces, where evaluation runs left to right, so the draw order is fixed.
  const vrell::Quatf q = rotation();
  return {c,
          {vrell::rotate(q, {1, 0, 0}), vrell::rotate(q, {0, 1, 0}), vrell::rotate(q, {0, 0, 1})},
          {uniform(0.2f, 1.5f), uniform(0.2f, 1.5f), uniform(0.2f, 1.5f)},
          false};
}

std::vector<Vec3f> random_cloud(Vec3f c, std::size_t n) {
  const Vec3f stretch{uniform(0.3f, 1.5f), uniform(0.3f, 1.5f), uniform(0.3f, 1.5f)};
  std::vector<Vec3f> v(n);
  // The stretch is applied before the move to c. The other way round it would scale the centre as
  // well.
  for (Vec3f& p : v) p = vrell::add(c, vrell::mul(point_in(1.0f), stretch));
  return v;
}

ConvexPolygon random_polygon(Vec3f c) {
  const std::size_t k = 3 + gen() % 6;
  std::vector<Vec2f> corners(k);
  const float a = uniform(0.3f, 1.5f), b = uniform(0.3f, 1.5f), shift_x = uniform(-0.5f, 0.5f);
  for (std::size_t i = 0; i < k; ++i) {
    // Each corner gets its own sector of 1/k turn and lies in the first 0.7 of it, so the angles
    // rise with gaps of at least 0.3 sector and the corners are distinct, convex and
    // counter-clockwise. For k = 4, corner 1 falls between 90 and 153 degrees.
    const float angle = 6.2831853f * (float(i) + uniform(0.0f, 0.7f)) / float(k);
    corners[i] = {a * std::cos(angle) + shift_x, b * std::sin(angle)};
  }
  return vrell::convex_polygon_new(c, unit_vector(), corners);
}

// A polytope with consistent planes: a turned box, a tetrahedron or a polygon's prism.
ConvexPolytope random_polytope(Vec3f c) {
  switch (gen() % 3) {
    case 0: {
      const Cuboid b = random_box(c);
      std::vector<Vec3f> corners;
      for (float s0 : {-1.0f, 1.0f})
        for (float s1 : {-1.0f, 1.0f})
          for (float s2 : {-1.0f, 1.0f})
            corners.push_back(vrell::add(vrell::add(vrell::add(c, vrell::scale(b.axes[0], s0 * b.half_extents.x)),
                                                    vrell::scale(b.axes[1], s1 * b.half_extents.y)),
                                         vrell::scale(b.axes[2], s2 * b.half_extents.z)));
      std::vector<Plane> planes;
      const float h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
      for (int k = 0; k < 3; ++k) {
        // A plane holds the points with dot(normal, x) <= d. With the centre at 2 along an axis
        // and a half extent of 0.5, the pair is d = 2.5 for the axis and d = -1.5 for its
        // negation, which bounds the box to 1.5 .. 2.5.
        planes.push_back({b.axes[k], vrell::dot(b.axes[k], c) + h[k]});
        planes.push_back({vrell::neg(b.axes[k]), h[k] - vrell::dot(b.axes[k], c)});
      }
      return vrell::convex_polytope_new(planes, corners);
    }
    case 1: {
      std::vector<Vec3f> v;
      for (int i = 0; i < 4; ++i) v.push_back(vrell::add(c, vrell::scale(unit_vector(), uniform(0.5f, 1.5f))));
      std::vector<Plane> planes;
      // The first three indices of a row span the face and the fourth names the vertex opposite
      // it.
      const int faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
      for (const auto& f : faces) {
        Vec3f n = vrell::cross(vrell::sub(v[f[1]], v[f[0]]), vrell::sub(v[f[2]], v[f[0]]));
        // The length has to be 1 for d to be a true distance, which tests with a radius rely on.
        n = vrell::scale(n, 1.0f / std::sqrt(vrell::length_squared(n)));
        // The cross product may point either way, depending on the random vertices. The opposite
        // vertex must lie on the inner side, so a positive product flips the normal, and this has
        // to happen before d is computed from it.
        if (vrell::dot(n, vrell::sub(v[f[3]], v[f[0]])) > 0) n = vrell::neg(n);
        planes.push_back({n, vrell::dot(n, v[f[0]])});
      }
      return vrell::convex_polytope_new(planes, v);
    }
    default: {
      const ConvexPolygon g = random_polygon(c);
      // The sweep is drawn along the normal first and then tilted sideways, giving an oblique
      // prism. A sweep within the plane yields a polygon instead, and std::get would then throw
      // std::bad_variant_access.
      Vec3f t = vrell::scale(g.normal, uniform(0.3f, 1.5f));
      t = vrell::add(t, point_in(0.4f));
      return std::get<ConvexPolytope>(vrell::convex_polygon_stretch(g, t));
    }
  }
}

// Kinds 0 to 3 ignore storage. The point set only points into it, so the caller must keep that
// vector alive and at its size for as long as the shape is used.
GjkShape random_shape(int kind, Vec3f c, std::vector<Vec3f>& storage) {
  switch (kind) {
    // One draw in three has a margin of exactly zero, so plain points occur next to spheres.
    case 0: return vrell::gjk_point(c, gen() % 3 == 0 ? 0.0f : uniform(0.0f, 1.2f));
    case 1: {
      const Vec3f d = vrell::scale(unit_vector(), uniform(0.2f, 1.5f));
      return vrell::gjk_segment(vrell::sub(c, d), vrell::add(c, d), gen() % 3 == 0 ? 0.0f : uniform(0.0f, 0.8f));
    }
    case 2: return vrell::gjk_box(random_box(c));
    case 3: {
      const Vec3f d = vrell::scale(unit_vector(), uniform(0.2f, 1.5f));
      return vrell::gjk_cylinder(vrell::sub(c, d), vrell::add(c, d), uniform(0.2f, 1.2f));
    }
    default:
      // One set in eight is large, with 40 to 79 points; the others have 1 to 12, so single
      // points, pairs and triangles occur too.
      storage = random_cloud(c, gen() % 8 == 0 ? 40 + gen() % 40 : 1 + gen() % 12);
      return vrell::gjk_point_set(storage.data(), storage.size(), 0.0f);
  }
}

// About how far the shape reaches from its reference point.
float reach(const GjkShape& s) {
  // The distance is measured from the point that reference_point returns for the same kind, so the
  // two switches must stay in step: segment middle, box centre, or first point of a set.
  switch (s.kind) {
    case GjkShapeKind::Point: return s.margin;
    case GjkShapeKind::Segment: return 0.5f * std::sqrt(vrell::length_squared(vrell::sub(s.b, s.a))) + s.margin;
    case GjkShapeKind::Box: return std::sqrt(vrell::length_squared(s.half_extents));
    case GjkShapeKind::Cylinder: return 0.5f * std::sqrt(vrell::length_squared(vrell::sub(s.b, s.a))) + s.radius;
    default: {
      float r = 0;
      // The first point is compared with itself too, so a set of one point has reach 0.
      for (std::size_t i = 0; i < s.count; ++i) r = std::fmax(r, std::sqrt(vrell::length_squared(vrell::sub(s.points[i], s.points[0]))));
      return r;
    }
  }
}

Vec3f reference_point(const GjkShape& s) {
  switch (s.kind) {
    case GjkShapeKind::Segment:
    case GjkShapeKind::Cylinder: return vrell::scale(vrell::add(s.a, s.b), 0.5f);
    case GjkShapeKind::PointSet: return s.points[0];
    default: return s.a;
  }
}

void gjk_records() {
  // The pairs the system decides with GJK, and the closed-form pairs for reference.
  const int pairs[][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}, {4, 0}, {4, 1}, {4, 2}, {4, 4},
                          {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {0, 4}};
  for (const auto& pair : pairs) {
    for (int rep = 0; rep < 250; ++rep) {
      std::vector<Vec3f> sa, sb;
      // The vector sa is declared outside the shape and lives to the end of the round, because a
      // point set refers to it until the record is written.
      const GjkShape a = random_shape(pair[0], point_in(5.0f), sa);
      // B at a distance that makes contact about as likely as not.
      GjkShape b = random_shape(pair[1], {0, 0, 0}, sb);
      // The shape b is built at the origin first, since its reach must be known before its
      // distance is chosen. Two reaches of 1 put the reference points up to 1.5 * 2 + 0.2 = 3.2
      // apart; for two bare points only the 0.2 remains.
      const Vec3f offset = vrell::sub(vrell::add(reference_point(a), vrell::scale(unit_vector(), uniform(0.0f, 1.5f) * (reach(a) + reach(b)) + uniform(0.0f, 0.2f))),
                                      reference_point(b));
      // Moving a and b shifts the shapes defined by their own coordinates. A point set is shifted
      // through sb, which it points into, so the loop must edit the elements in place and never
      // resize the vector.
      b.a = vrell::add(b.a, offset), b.b = vrell::add(b.b, offset);
      for (Vec3f& p : sb) p = vrell::add(p, offset);
      std::printf("gjk |");
      put_shape(a);
      bar();
      put_shape(b);
      answer(vrell::gjk_intersects(a, b));
    }
  }
}

void fit_records() {
  for (int rep = 0; rep < 300; ++rep) {
    const std::size_t n = 4 + gen() % 60;
    const vrell::Quatf q = rotation();
    const Vec3f s{uniform(0.1f, 4.0f), uniform(0.1f, 4.0f), uniform(0.1f, 4.0f)};
    const Vec3f c = point_in(20.0f);
    std::vector<Vec3f> v(n);
    // The order is stretch, turn, then move. The cloud is thus longer along turned axes, which the
    // fitted box has to find.
    for (Vec3f& p : v) p = vrell::add(c, vrell::rotate(q, vrell::mul(point_in(1.0f), s)));
    // No planes are given, because only the box fitted to the vertices is recorded.
    const ConvexPolytope p = vrell::convex_polytope_new({}, v);
    std::printf("fit | V");
    put_points(v);
    // The zero closes the V group, whose layout ends with a margin.
    put(0.0f);
    std::printf(" =");
    // The answer is the bare box of 15 floats, without the B tag: centre, three axes, half
    // extents.
    put(p.obb.center), put(p.obb.axes[0]), put(p.obb.axes[1]), put(p.obb.axes[2]), put(p.obb.half_extents);
    std::printf("\n");
  }
}

void polygon_records() {
  for (int rep = 0; rep < 400; ++rep) {
    const ConvexPolygon g = random_polygon(point_in(3.0f));
    const vrell::ConvexPolygonRef r = vrell::polygon_ref(g);
    // This point is in the polygon's own 2-D coordinates. The range goes past the largest corner
    // coordinate of 2, so points both inside and outside are drawn.
    const Vec2f p{uniform(-2.5f, 2.5f), uniform(-2.5f, 2.5f)};
    std::printf("edge |");
    put_polygon(g);
    std::printf(" |");
    put(p.x), put(p.y);
    answer(vrell::polygon_edge_dist_sq(g.vertices_2d.data(), g.vertices_2d.size(), p));
    // A point of the plane, through the zero-length segment: 0 inside.
    const Vec3f in_plane = vrell::add(vrell::add(g.center, vrell::scale(g.u_axis, p.x)), vrell::scale(g.v_axis, p.y));
    std::printf("segdist |");
    put_polygon(g);
    std::printf(" |");
    put(in_plane), put(Vec3f{0, 0, 0});
    answer(vrell::polygon_segment_dist_sq(r, in_plane, {0, 0, 0}));
    // Here d is an offset from a, not an end point, and its length is 0.1 to 3.
    const Vec3f a = vrell::add(g.center, point_in(2.5f)), d = vrell::scale(unit_vector(), uniform(0.1f, 3.0f));
    std::printf("segdist |");
    put_polygon(g);
    std::printf(" |");
    put(a), put(d);
    answer(vrell::polygon_segment_dist_sq(r, a, d));
    // The bounds limit the parameter s in a + s * d to a whole line, a ray or a segment. As d is
    // not of unit length, 0 to 1 covers exactly a to a + d, the same stretch as the record before.
    const float bounds[3][2] = {{-INFINITY, INFINITY}, {0, INFINITY}, {0, 1}};
    const auto& bnd = bounds[gen() % 3];
    std::printf("linedist |");
    put_polygon(g);
    std::printf(" |");
    // Infinite bounds pass through the text unchanged because the bits are written, not a decimal
    // number.
    put(a), put(d), put(bnd[0]), put(bnd[1]);
    answer(vrell::polygon_line_dist_sq(r, a, d, bnd[0], bnd[1]));
    const Cuboid box = random_box(vrell::add(g.center, vrell::scale(unit_vector(), uniform(0.0f, 3.0f))));
    std::printf("polybox |");
    put_polygon(g);
    std::printf(" |");
    put_box(box);
    answer(vrell::polygon_vs_cuboid(r, box));
    const ConvexPolygon other = random_polygon(vrell::add(g.center, vrell::scale(unit_vector(), uniform(0.0f, 2.5f))));
    std::printf("polypoly |");
    put_polygon(g);
    std::printf(" |");
    put_polygon(other);
    answer(vrell::polygon_vs_polygon(r, vrell::polygon_ref(other)));
    const ConvexPolytope h = random_polytope(vrell::add(g.center, vrell::scale(unit_vector(), uniform(0.0f, 2.5f))));
    std::printf("polypolytope |");
    put_polygon(g);
    std::printf(" |");
    put_polytope(h);
    answer(vrell::polygon_vs_polytope(r, h.planes.data(), h.planes.size(), h.vertices.data(), h.vertices.size(), h.obb));
  }
}

void polytope_records() {
  for (int rep = 0; rep < 400; ++rep) {
    const ConvexPolytope a = random_polytope(point_in(3.0f));
    // The distance is taken from the middle of a's fitted box, since the point a tetrahedron or
    // prism was drawn around need not be its middle.
    const ConvexPolytope b = random_polytope(vrell::add(a.obb.center, vrell::scale(unit_vector(), uniform(0.0f, 3.0f))));
    std::printf("facesep |");
    put_polytope(a);
    std::printf(" |");
    put_polytope(b);
    answer(vrell::polytope_faces_separate_dispatch(a.planes.data(), a.planes.size(), a.vertices.data(),
                                                   a.vertices.size(), b.planes.data(), b.planes.size(),
                                                   b.vertices.data(), b.vertices.size()));
    const Vec3f q = vrell::add(a.obb.center, vrell::scale(unit_vector(), uniform(0.0f, 3.0f)));
    const float radius = uniform(0.0f, 1.0f);
    // Unlike the offset d in the polygon records, e is the capsule's second end point in world
    // coordinates.
    const Vec3f e = vrell::add(q, vrell::scale(unit_vector(), uniform(0.2f, 2.0f)));
    const Cuboid box = random_box(q);
    std::printf("planesep |");
    put_polytope(a);
    std::printf(" | P");
    // A point is written as a P group with margin 0, so the record looks like that of a sphere of
    // radius 0, though a separate function answers it.
    put(q), put(0.0f);
    answer(vrell::planes_separate_point_dispatch(a.planes.data(), a.planes.size(), q));
    std::printf("planesep |");
    put_polytope(a);
    std::printf(" | P");
    put(q), put(radius);
    answer(vrell::planes_separate_sphere_dispatch(a.planes.data(), a.planes.size(), q, radius));
    std::printf("planesep |");
    put_polytope(a);
    std::printf(" | S");
    put(q), put(e), put(radius);
    answer(vrell::planes_separate_capsule_dispatch(a.planes.data(), a.planes.size(), q, e, radius));
    std::printf("planesep |");
    put_polytope(a);
    std::printf(" |");
    put_box(box);
    answer(vrell::planes_separate_cuboid_dispatch(a.planes.data(), a.planes.size(), box));
    const Plane plane{unit_vector(), uniform(-4.0f, 4.0f)};
    std::printf("planepolytope |");
    put_polytope(a);
    std::printf(" |");
    put(plane.normal), put(plane.d);
    answer(vrell::plane_vs_polytope(plane, a.vertices.data(), a.vertices.size(), a.obb));
    // Sweeps: the polytope, and a polygon in and out of its plane.
    const Vec3f t = vrell::scale(unit_vector(), uniform(0.0f, 3.0f));
    std::printf("sweeph |");
    put_polytope(a);
    std::printf(" | T");
    put(t);
    // The answer of a sweep is itself a shape group, so a reader can parse it like an input.
    std::printf(" =");
    put_polytope(vrell::polytope_stretch(a, t));
    std::printf("\n");
    const ConvexPolygon g = random_polygon(point_in(3.0f));
    Vec3f tg = vrell::scale(unit_vector(), uniform(0.3f, 3.0f));
    // Subtracting the part along the normal leaves a sweep within the plane, up to rounding, on
    // every even round. Odd rounds keep the free direction, which normally makes a prism.
    if (rep % 2 == 0) tg = vrell::sub(tg, vrell::scale(g.normal, vrell::dot(tg, g.normal)));  // in the plane
    const vrell::PolygonStretch swept = vrell::convex_polygon_stretch(g, tg);
    std::printf("sweepg |");
    put_polygon(g);
    std::printf(" | T");
    put(tg);
    std::printf(" =");
    // The tag of the answer, G or H, shows which form the sweep returned.
    if (std::holds_alternative<ConvexPolygon>(swept)) put_polygon(std::get<ConvexPolygon>(swept));
    else put_polytope(std::get<ConvexPolytope>(swept));
    std::printf("\n");
  }
}

}  // namespace

int main() {
  // All sections draw from this one generator, so the seed must be set before the first of them.
  // Reordering the calls or adding a draw to one changes the inputs of those that follow.
  gen.seed(kSeed);
  gjk_records();
  fit_records();
  polygon_records();
  polytope_records();
  return 0;
}
