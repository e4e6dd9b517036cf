// Prints curve evaluations for the cross-check script, one record per line: a tag, the curve
// kind and number, then numbers (%.17g of the f32 values widened) in a fixed layout per tag.
//   curve K I n P...            the control points of curve I of kind K (spline, polyline, quad, cubic)
//   eval K I t p v a T N B k    point, velocity, acceleration, tangent, normal, binormal, curvature
//   arc K I t F                 arc length to t (clamped for spline and polyline, as given for Bezier)
//   inv K I s t p               parameter and point at distance s
//   near K I q t p d            nearest point to q
//   sub K I t0 t1 m P...        sub-curve
//   split K I s P... P...       Bezier split: left, right
//   rev K I P...                reversed control points
//   map I what params... P...   a motion of the point set of curve I
//   box K I lo hi center half   box of the control points
#include <cstdio>
#include <random>
#include <vector>

#include "bezier/bezier.h"
#include "curve/control_points.h"
#include "curve/point_maps.h"
#include "polyline/polyline.h"
#include "spline/spline.h"

namespace {

using curlavon::Bezier;
using vrell::Vec3f;

// Seventeen significant digits are enough to read a double back exactly, so no bit of the f32
// value is lost in the text. The space comes first, which lets a record follow its head directly
// and end without a trailing blank.
void put(float v) { std::printf(" %.17g", double(v)); }
void put(Vec3f v) { put(v.x), put(v.y), put(v.z); }
// The count goes before the coordinates, so a reader knows where a list of varying length ends; an
// empty list prints as 0.
void put(std::span<const Vec3f> pts) {
  std::printf(" %zu", pts.size());
  for (Vec3f p : pts) put(p);
}
// Opens a record without ending its line. Callers chain head, put and end with the comma operator,
// which guarantees left-to-right order; the same calls as function arguments would have none.
void head(const char* tag, const char* kind, int id) { std::printf("%s %s %d", tag, kind, id); }
void end() { std::printf("\n"); }

// The operations every curve kind offers, bound to one curve.
struct Curve {
  // Printed in the records, and also read by main, which takes a first letter of q or c to mean a
  // Bezier curve. A new kind must not start with either unless it can be split like one.
  const char* kind;
  std::vector<Vec3f> points;
  // These are plain function pointers, so the lambdas stored here cannot capture; each receives
  // the curve as its first argument and reads the points from it.
  Vec3f (*point)(const Curve&, float);
  Vec3f (*velocity)(const Curve&, float);
  Vec3f (*acceleration)(const Curve&, float);
  Vec3f (*tangent)(const Curve&, float);
  Vec3f (*normal)(const Curve&, float);
  Vec3f (*binormal)(const Curve&, float);
  float (*curvature)(const Curve&, float);
  float (*arc)(const Curve&, float);
  float (*length)(const Curve&);
  // The optional results are dereferenced in main without a test, so a curve added to the set must
  // have a length for which the inverse exists.
  std::optional<float> (*t_at)(const Curve&, float);
  std::optional<Vec3f> (*point_at)(const Curve&, float);
  curlavon::Nearest (*nearest)(const Curve&, Vec3f);
  std::vector<Vec3f> (*sub)(const Curve&, float, float);
};

// Reads the first N points without checking the count, so the curve must hold at least N: 3 for
// quad, 4 for cubic.
template <std::size_t N>
Bezier<N> bez(const Curve& c) {
  Bezier<N> b;
  for (std::size_t i = 0; i < N; ++i) b.points[i] = c.points[i];
  return b;
}
// Turns a Bezier result back into a vector, so sub-curves and split halves fit the common
// signature and print like any point list.
template <std::size_t N>
std::vector<Vec3f> pts(const Bezier<N>& b) {
  return {b.points.begin(), b.points.end()};
}

// The initializers follow the member order of Curve. Several neighbours have the same signature,
// so two swapped lines, such as velocity and acceleration, would still compile and print under the
// wrong column.
Curve spline(std::vector<Vec3f> p) {
  using namespace curlavon;
  return {"spline",
          std::move(p),
          [](const Curve& c, float t) { return spline_point(c.points, t); },
          [](const Curve& c, float t) { return spline_velocity(c.points, t); },
          [](const Curve& c, float t) { return spline_acceleration(c.points, t); },
          [](const Curve& c, float t) { return spline_tangent(c.points, t); },
          [](const Curve& c, float t) { return spline_normal(c.points, t); },
          [](const Curve& c, float t) { return spline_binormal(c.points, t); },
          [](const Curve& c, float t) { return spline_curvature(c.points, t); },
          [](const Curve& c, float t) { return spline_arc_length_to(c.points, t); },
          [](const Curve& c) { return spline_length(c.points); },
          [](const Curve& c, float s) { return spline_t_at_distance(c.points, s); },
          [](const Curve& c, float s) { return spline_point_at_distance(c.points, s); },
          [](const Curve& c, Vec3f q) { return spline_nearest(c.points, q); },
          [](const Curve& c, float a, float b) { return spline_subcurve(c.points, a, b); }};
}

Curve polyline(std::vector<Vec3f> p) {
  using namespace curlavon;
  return {"polyline",
          std::move(p),
          [](const Curve& c, float t) { return polyline_point(c.points, t); },
          [](const Curve& c, float t) { return polyline_velocity(c.points, t); },
          [](const Curve& c, float t) { return polyline_acceleration(c.points, t); },
          [](const Curve& c, float t) { return polyline_tangent(c.points, t); },
          [](const Curve& c, float t) { return polyline_normal(c.points, t); },
          [](const Curve& c, float t) { return polyline_binormal(c.points, t); },
          [](const Curve& c, float t) { return polyline_curvature(c.points, t); },
          [](const Curve& c, float t) { return polyline_arc_length_to(c.points, t); },
          [](const Curve& c) { return polyline_length(c.points); },
          [](const Curve& c, float s) { return polyline_t_at_distance(c.points, s); },
          [](const Curve& c, float s) { return polyline_point_at_distance(c.points, s); },
          [](const Curve& c, Vec3f q) { return polyline_nearest(c.points, q); },
          [](const Curve& c, float a, float b) { return polyline_subcurve(c.points, a, b); }};
}

// The Bezier kernels take a fixed-size curve, so each call rebuilds one from the vector. They have
// no separate total length here: it is the arc length to t = 1.
Curve quad(std::vector<Vec3f> p) {
  using namespace curlavon;
  return {"quad",
          std::move(p),
          [](const Curve& c, float t) { return quadratic_point(bez<3>(c), t); },
          [](const Curve& c, float t) { return quadratic_velocity(bez<3>(c), t); },
          [](const Curve& c, float t) { return quadratic_acceleration(bez<3>(c), t); },
          [](const Curve& c, float t) { return quadratic_tangent(bez<3>(c), t); },
          [](const Curve& c, float t) { return quadratic_normal(bez<3>(c), t); },
          [](const Curve& c, float t) { return quadratic_binormal(bez<3>(c), t); },
          [](const Curve& c, float t) { return quadratic_curvature(bez<3>(c), t); },
          [](const Curve& c, float t) { return quadratic_arc_length(bez<3>(c), t); },
          [](const Curve& c) { return quadratic_arc_length(bez<3>(c), 1.0f); },
          [](const Curve& c, float s) { return quadratic_t_at_distance(bez<3>(c), s); },
          [](const Curve& c, float s) { return quadratic_point_at_distance(bez<3>(c), s); },
          [](const Curve& c, Vec3f q) { return quadratic_nearest(bez<3>(c), q); },
          [](const Curve& c, float a, float b) { return pts(quadratic_subcurve(bez<3>(c), a, b)); }};
}

Curve cubic(std::vector<Vec3f> p) {
  using namespace curlavon;
  return {"cubic",
          std::move(p),
          [](const Curve& c, float t) { return cubic_point(bez<4>(c), t); },
          [](const Curve& c, float t) { return cubic_velocity(bez<4>(c), t); },
          [](const Curve& c, float t) { return cubic_acceleration(bez<4>(c), t); },
          [](const Curve& c, float t) { return cubic_tangent(bez<4>(c), t); },
          [](const Curve& c, float t) { return cubic_normal(bez<4>(c), t); },
          [](const Curve& c, float t) { return cubic_binormal(bez<4>(c), t); },
          [](const Curve& c, float t) { return cubic_curvature(bez<4>(c), t); },
          [](const Curve& c, float t) { return cubic_arc_length(bez<4>(c), t); },
          [](const Curve& c) { return cubic_arc_length(bez<4>(c), 1.0f); },
          [](const Curve& c, float s) { return cubic_t_at_distance(bez<4>(c), s); },
          [](const Curve& c, float s) { return cubic_point_at_distance(bez<4>(c), s); },
          [](const Curve& c, Vec3f q) { return cubic_nearest(bez<4>(c), q); },
          [](const Curve& c, float a, float b) { return pts(cubic_subcurve(bez<4>(c), a, b)); }};
}

// The fixed seed makes runs repeatable with the same standard library, though the distribution's
// algorithm may differ between libraries. All random values come from this one generator, so one
// extra draw changes everything drawn after it.
std::mt19937_64 gen(20261216);
float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
// Braced initializers are evaluated left to right, so x, y and z take their draws in a fixed
// order; function arguments would not guarantee that.
Vec3f random_point(float r) { return {uniform(-r, r), uniform(-r, r), uniform(-r, r)}; }

std::vector<Vec3f> random_points(std::size_t n, float r) {
  std::vector<Vec3f> p(n);
  for (Vec3f& x : p) x = random_point(r);
  return p;
}

// Points whose consecutive gaps differ by up to two orders of magnitude.
std::vector<Vec3f> uneven_points(std::size_t n) {
  std::vector<Vec3f> p{random_point(1.0f)};
  for (std::size_t i = 1; i < n; ++i) {
    // The first gap is short, then two long ones follow, and the pattern repeats: for five points
    // the gaps are short, long, long, short.
    const float gap = (i % 3 == 1) ? uniform(0.05f, 0.2f) : uniform(5.0f, 20.0f);
    Vec3f d = random_point(1.0f);
    // Keeps the random direction and sets its length to the chosen gap.
    d = vrell::scale(d, gap / vrell::length(d));
    p.push_back(vrell::add(p.back(), d));
  }
  return p;
}

std::vector<Curve> curves() {
  std::vector<Curve> out;
  for (std::size_t n : {2u, 3u, 4u, 5u, 7u, 12u}) out.push_back(spline(random_points(n, 5.0f)));
  // The repeated 8 gives two different curves, since the generator has moved on between them.
  for (std::size_t n : {5u, 6u, 8u, 8u, 9u}) out.push_back(spline(uneven_points(n)));
  {
    std::vector<Vec3f> p = random_points(6, 3.0f);
    p[2] = p[1];  // a zero of the speed at an inner control point
    out.push_back(spline(p));
  }
  for (std::size_t n : {2u, 3u, 5u, 9u}) out.push_back(polyline(random_points(n, 5.0f)));
  out.push_back(polyline(uneven_points(7)));
  for (int i = 0; i < 8; ++i) out.push_back(quad(random_points(3, 4.0f)));
  for (int i = 0; i < 10; ++i) out.push_back(cubic(random_points(4, 4.0f)));
  for (int i = 0; i < 3; ++i) {
    std::vector<Vec3f> p = random_points(4, 4.0f);
    p[1] = p[0];  // ease in and out: zero speed at both ends
    p[2] = p[3];
    out.push_back(cubic(p));
  }
  // The doubled control point at the corner forces a tight turn near (10, 0, 0).
  out.push_back(cubic({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 1, 0}}));
  // A hairpin: x = 200t(1 - t) peaks at 50 while y only grows as 2t. At the tip the velocity is
  // (0, 2, 0) and the acceleration (-400, 0, 0), so the curvature there is 800 / 8 = 100.
  out.push_back(quad({{0, 0, 0}, {100, 1, 0}, {0, 2, 0}}));
  return out;
}

}  // namespace

int main() {
  // All curves are drawn before any sample, so a change to the sampling below alters later samples
  // but leaves the curves as they are.
  const std::vector<Curve> all = curves();
  int id = 0;
  for (const Curve& c : all) {
    const bool bezier = c.kind[0] == 'q' || c.kind[0] == 'c';
    head("curve", c.kind, id), put(std::span<const Vec3f>(c.points)), end();

    // Both ends and one parameter beyond each come first, then twelve random ones inside, so every
    // curve shows how its kind treats parameters outside [0, 1].
    std::vector<float> ts{0.0f, 1.0f, -0.5f, 1.5f};
    for (int i = 0; i < 12; ++i) ts.push_back(uniform(0.0f, 1.0f));
    for (float t : ts) {
      head("eval", c.kind, id), put(t), put(c.point(c, t)), put(c.velocity(c, t)), put(c.acceleration(c, t));
      put(c.tangent(c, t)), put(c.normal(c, t)), put(c.binormal(c, t)), put(c.curvature(c, t)), end();
      head("arc", c.kind, id), put(t), put(c.arc(c, t)), end();
    }
    // A second arc record for t = 1, this time from the total length, so the two ways to the same
    // number can be compared.
    head("arc", c.kind, id), put(1.0f), put(c.length(c)), end();

    const float len = c.length(c);
    // Steps of one percent from -10% to 110% of the length, 121 records, so distances before the
    // start and past the end are included. At i = 100 the factor is exactly 1 and s is the length
    // itself.
    for (int i = -10; i <= 110; ++i) {
      const float s = len * (float(i) / 100.0f);
      const std::optional<float> t = c.t_at(c, s);
      head("inv", c.kind, id), put(s), put(*t), put(*c.point_at(c, s)), end();
    }

    for (int i = 0; i < 14; ++i) {
      const float t = uniform(-0.05f, 1.05f);
      // Seven queries lie close to the curve and six further off. The last is replaced by a point
      // anywhere in a much larger cube, but its first version still uses up random draws.
      Vec3f q = vrell::add(c.point(c, t), random_point(i < 7 ? 0.3f : 3.0f));
      if (i == 13) q = random_point(30.0f);
      const curlavon::Nearest n = c.nearest(c, q);
      head("near", c.kind, id), put(q), put(n.t), put(n.point), put(n.dist_sq), end();
    }

    for (int i = 0; i < 6; ++i) {
      // The two bounds are drawn independently, so they may come reversed or outside [0, 1].
      const float t0 = uniform(-0.2f, 1.2f), t1 = uniform(-0.2f, 1.2f);
      head("sub", c.kind, id), put(t0), put(t1), put(std::span<const Vec3f>(c.sub(c, t0, t1))), end();
    }

    if (bezier) {
      for (float s : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f, -0.4f, 1.7f}) {
        head("split", c.kind, id), put(s);
        // The number of control points tells the two Bezier kinds apart: 3 is a quadratic,
        // otherwise a cubic with 4.
        if (c.points.size() == 3) {
          const auto h = curlavon::quadratic_split(bez<3>(c), s);
          put(std::span<const Vec3f>(pts(h.left))), put(std::span<const Vec3f>(pts(h.right)));
        } else {
          const auto h = curlavon::cubic_split(bez<4>(c), s);
          put(std::span<const Vec3f>(pts(h.left))), put(std::span<const Vec3f>(pts(h.right)));
        }
        end();
      }
    }

    // The reversal works in place, so it gets a copy; the curve itself is still needed for the
    // records below.
    std::vector<Vec3f> r = c.points;
    curlavon::reverse_points(r);
    head("rev", c.kind, id), put(std::span<const Vec3f>(r)), end();

    const vrell::Cuboid box = *curlavon::curve_aabb(c.points);
    head("box", c.kind, id), put(box.center), put(box.half_extents), end();

    // The motions, on a unit quaternion, a general matrix and affine map, a factor and an offset.
    float q[4] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
    // The squares are summed in double to keep rounding out of the norm; dividing by it makes the
    // quaternion unit length up to float rounding.
    const float qn = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
    for (float& x : q) x /= qn;
    const vrell::Quatf quat{q[0], q[1], q[2], q[3]};
    // The columns are independent random vectors, so the matrix is in general no rotation and also
    // stretches and shears.
    const vrell::Mat3f m{random_point(2.0f), random_point(2.0f), random_point(2.0f)};
    const vrell::Affine3f a{{random_point(2.0f), random_point(2.0f), random_point(2.0f)}, random_point(5.0f)};
    const float factor = uniform(-3.0f, 3.0f);
    const Vec3f offset = random_point(5.0f);
    std::vector<Vec3f> p;
    // The motions change the points in place, so p is reset from the curve before each one;
    // without that, every motion would act on the result of the one before.
    p = c.points, curlavon::rotate_points_quat(p, quat);
    // The parameters are printed ahead of the moved points, so a reader can repeat the motion on
    // the points of the curve record with the same number. The motion's name takes the place of
    // the curve kind, which is why head is not used.
    std::printf("map %d quat", id), put(quat.x), put(quat.y), put(quat.z), put(quat.w), put(std::span<const Vec3f>(p)), end();
    p = c.points, curlavon::rotate_points_mat(p, m);
    std::printf("map %d mat", id), put(m.c0), put(m.c1), put(m.c2), put(std::span<const Vec3f>(p)), end();
    p = c.points, curlavon::transform_points(p, a);
    std::printf("map %d affine", id), put(a.m.c0), put(a.m.c1), put(a.m.c2), put(a.t), put(std::span<const Vec3f>(p)),
        end();
    p = c.points, curlavon::scale_points(p, factor);
    std::printf("map %d scale", id), put(factor), put(std::span<const Vec3f>(p)), end();
    p = c.points, curlavon::translate_points(p, offset);
    std::printf("map %d offset", id), put(offset), put(std::span<const Vec3f>(p)), end();
    // Advanced only after the last record, so everything printed for one curve carries the same
    // number, and numbering runs on across the kinds.
    ++id;
  }
  return 0;
}
