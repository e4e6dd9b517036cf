// Prints random shape pairs and the answers of the pair tests at every level this processor
// runs, for pairs_crosscheck.py. One record per line:
//   <kind> <float * n> answers <scalar> <sse41> <avx> <avx2> <avx512>
// floats as the hex of their bits; answers 0 or 1 (a, t or o for the steps before GJK: apart,
// touching, open); "-" for a level this processor lacks. Each pair has a scale between 1e-3 and
// 1e3 (the two shapes' sizes within a factor 3 of it), random poses, and an offset that makes
// both answers common. Axes and directions stay clear of the length 2^-11.5, below which
// the tests take them as points. Kinds and their floats:
//   capsule_box, cylinder_box:         p1 p2 r | center axes[3] h
//   segment_box, ray_box, line_box:    p d | center axes[3] h         (a segment: d = end - start)
//   segment_capsule:                   start end | p1 p2 r
//   segment_cylinder, ray_cylinder,
//   line_cylinder:                     p d | p1 p2 r
//   cylinder_capsule, cylinder_cylinder: p1 p2 r | p1 p2 r
//   cylinder_polytope:                 p1 p2 r | 4 vertices, 4 planes (normal, d), obb center h
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "convex_polytope/record.h"
#include "cuboid/capsule_vs_cuboid.h"
#include "cylinder/cylinder_vs_capsule.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "cylinder/cylinder_vs_cylinder.h"
#include "cylinder/cylinder_vs_polytope.h"
#include "cylinder/line_range_vs_cylinder.h"
#include "segment/pair_tests.h"
#include "shapes/derive.h"
#include "varying/isa.h"

namespace {

using namespace vrell;
using lanewright::IsaLevel;

std::mt19937_64 gen(20260612);

double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); }

struct Frame {
  Vec3f axes[3];
};

// A uniformly random rotation (from a random unit quaternion, in f64, then narrowed); now and
// then the world axes, so that the axis-aligned shortcuts run.
Frame random_frame(bool world) {
  if (world) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  double q[4], n;
  do {
    for (double& c : q) c = uniform(-1, 1);
    n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  } while (n < 0.1 || n > 1);
  const double x = q[0] / n, y = q[1] / n, z = q[2] / n, w = q[3] / n;
  const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                          {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                          {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
  Frame f;
  for (int k = 0; k < 3; ++k) f.axes[k] = {float(m[k][0]), float(m[k][1]), float(m[k][2])};
  return f;
}

Vec3f unit_direction() {
  double v[3], n;
  do {
    for (double& c : v) c = uniform(-1, 1);
    n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  } while (n < 0.1 || n > 1);
  return {float(v[0] / n), float(v[1] / n), float(v[2] / n)};
}

Vec3f scaled(Vec3f v, double s) { return {float(v.x * s), float(v.y * s), float(v.z * s)}; }
Vec3f shifted(Vec3f p, Vec3f v, double s) {
  return {float(p.x + v.x * s), float(p.y + v.y * s), float(p.z + v.z * s)};
}

// The pair's scale, log-uniform in [1e-3, 1e3], and a size near it.
double pair_scale() { return std::pow(10.0, uniform(-3, 3)); }
double size_near(double scale) { return scale * std::pow(3.0, uniform(-1, 1)); }

struct Axial {
  Vec3f p1, p2;
  float r;
};

// An axis shape around `center`: length and radius near `size` (length ratio within 0.2 .. 5
// of the radius), upright now and then.
Axial random_axial(Vec3f center, double size, bool upright) {
  const Vec3f u = upright ? Vec3f{0, 0, gen() % 2 ? 1.0f : -1.0f} : unit_direction();
  // An axis with |dir|^2 near 2^-23 or below acts as a point by design (the native tests
  // cover it); these stay at least 7e-4 long.
  const double len = std::fmax(size * uniform(0.4, 2.0), 7e-4 * uniform(1.0, 2.0));
  const double r = size * uniform(0.2, 1.0);
  return {shifted(center, u, -len / 2), shifted(center, u, len / 2), float(r)};
}

Cuboid random_box(Vec3f center, double size) {
  const Frame f = random_frame(gen() % 4 == 0);
  Cuboid b{center, {f.axes[0], f.axes[1], f.axes[2]},
           {float(size * uniform(0.2, 1.0)), float(size * uniform(0.2, 1.0)), float(size * uniform(0.2, 1.0))}, false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

// The second shape's centre: at a random direction from the first, at a distance that makes
// about half the pairs touch.
Vec3f partner_center(Vec3f first, double reach) { return shifted(first, unit_direction(), reach * uniform(0.0, 1.3)); }

std::string line;
void put(float v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, " %08x", std::bit_cast<std::uint32_t>(v));
  line += buf;
}
void put(Vec3f v) { put(v.x), put(v.y), put(v.z); }
void put(const Axial& a) { put(a.p1), put(a.p2), put(a.r); }
void put(const Cuboid& b) { put(b.center), put(b.axes[0]), put(b.axes[1]), put(b.axes[2]), put(b.half_extents); }

const IsaLevel kLevels[] = {IsaLevel::scalar, IsaLevel::sse41, IsaLevel::avx, IsaLevel::avx2, IsaLevel::avx512};

bool supported(IsaLevel level) {
  lanewright::IsaFeatures f;
  lanewright::detect_isa_features(f);
  switch (level) {
    case IsaLevel::sse41: return f.sse41;
    case IsaLevel::avx: return f.avx;
    case IsaLevel::avx2: return f.avx2;
    case IsaLevel::avx512: return f.avx512;
    default: return true;
  }
}

char letter(Verdict v) { return v == Verdict::apart ? 'a' : (v == Verdict::touching ? 't' : 'o'); }

// Runs `answer` at every level (the dispatching pair tests read cached_isa_level) and ends the
// record.
void finish(const std::function<char()>& answer) {
  line += " answers";
  for (IsaLevel level : kLevels) {
    if (!supported(level)) {
      line += " -";
      continue;
    }
    lanewright::cached_isa_level.store(level);
    line += ' ';
    line += answer();
  }
  std::puts(line.c_str());
  line.clear();
}

char yes(bool b) { return b ? '1' : '0'; }

void capsule_box() {
  const double s = pair_scale();
  const double a = size_near(s), b = size_near(s);
  const Axial c = random_axial({float(uniform(-3, 3) * s), float(uniform(-3, 3) * s), float(uniform(-3, 3) * s)}, a,
                               gen() % 4 == 0);
  const Cuboid box = random_box(partner_center(shifted(c.p1, sub(c.p2, c.p1), 0.5), 1.5 * (a + b)), b);
  line = "capsule_box";
  put(c), put(box);
  const Capsule cap = derive_capsule_fields<CapsuleKind>(c.p1, c.p2, c.r);
  finish([&] { return yes(capsule_vs_cuboid(cap, box)); });
}

void cylinder_box() {
  const double s = pair_scale();
  const double a = size_near(s), b = size_near(s);
  const Axial c = random_axial({float(uniform(-3, 3) * s), 0, float(uniform(-3, 3) * s)}, a, gen() % 4 == 0);
  const Cuboid box = random_box(partner_center(shifted(c.p1, sub(c.p2, c.p1), 0.5), 1.5 * (a + b)), b);
  line = "cylinder_box";
  put(c), put(box);
  const Cylinder cyl = derive_capsule_fields<CylinderKind>(c.p1, c.p2, c.r);
  finish([&] {
    const Verdict v = cylinder_vs_cuboid_before_gjk(cyl, box);
    const Verdict bounded = cylinder_vs_cuboid_bounded_before_gjk(cyl, box);
    // The bounded form either rejects by the spheres or gives the same verdict.
    return bounded == v || bounded == Verdict::apart ? letter(v) : '!';
  });
}

// A path: origin near the box or cylinder, a direction of random length near the scale.
void path_record(const char* kind, Vec3f near, double reach, double s, const std::function<void()>& shape,
                 const std::function<char(Vec3f, Vec3f)>& answer) {
  const Vec3f p = partner_center(near, 1.5 * reach);
  const Vec3f d = scaled(unit_direction(), s * std::pow(10.0, uniform(-0.3, 0.7)));
  line = kind;
  put(p), put(d);
  shape();
  finish([&] { return answer(p, d); });
}

void paths_vs_box() {
  const double s = pair_scale();
  Cuboid box = random_box({float(uniform(-3, 3) * s), float(uniform(-3, 3) * s), 0}, size_near(s));
  const double reach = length(box.half_extents);
  const auto shape = [&] { put(box); };
  const float inf = INFINITY;
  path_record("segment_box", box.center, reach, s, shape, [&](Vec3f p, Vec3f d) { return yes(segment_vs_cuboid({p, add(p, d)}, box)); });
  path_record("ray_box", box.center, reach, s, shape, [&](Vec3f p, Vec3f d) { return yes(line_from_vs_cuboid(p, d, box, 0.0f)); });
  path_record("line_box", box.center, 3 * reach, s, shape, [&](Vec3f p, Vec3f d) { return yes(line_from_vs_cuboid(p, d, box, -inf)); });
}

void segment_capsule() {
  const double s = pair_scale();
  const Axial c = random_axial({0, float(uniform(-3, 3) * s), 0}, size_near(s), gen() % 4 == 0);
  const Vec3f mid = shifted(c.p1, sub(c.p2, c.p1), 0.5);
  const Vec3f start = partner_center(mid, 2 * (length(sub(c.p2, c.p1)) + c.r));
  const Vec3f end = shifted(start, unit_direction(), size_near(s) * 2);
  line = "segment_capsule";
  put(start), put(end), put(c);
  const Capsule cap = derive_capsule_fields<CapsuleKind>(c.p1, c.p2, c.r);
  finish([&] { return yes(segment_vs_capsule({start, end}, cap)); });
}

void paths_vs_cylinder() {
  const double s = pair_scale();
  const Axial c = random_axial({float(uniform(-3, 3) * s), 0, 0}, size_near(s), gen() % 4 == 0);
  const Cylinder cyl = derive_capsule_fields<CylinderKind>(c.p1, c.p2, c.r);
  const Vec3f mid = shifted(c.p1, sub(c.p2, c.p1), 0.5);
  const double reach = 0.5 * length(sub(c.p2, c.p1)) + c.r;
  const auto shape = [&] { put(c); };
  const float inf = INFINITY;
  path_record("segment_cylinder", mid, reach, s, shape, [&](Vec3f p, Vec3f d) { return yes(line_range_vs_cylinder(p, d, cyl, 0.0f, 1.0f)); });
  path_record("ray_cylinder", mid, reach, s, shape, [&](Vec3f p, Vec3f d) { return yes(line_range_vs_cylinder(p, d, cyl, 0.0f, inf)); });
  path_record("line_cylinder", mid, 2 * reach, s, shape, [&](Vec3f p, Vec3f d) { return yes(line_range_vs_cylinder(p, d, cyl, -inf, inf)); });
}

void axial_pairs() {
  const double s = pair_scale();
  const double a = size_near(s), b = size_near(s);
  const Axial first = random_axial({0, 0, float(uniform(-3, 3) * s)}, a, gen() % 4 == 0);
  const Vec3f mid = shifted(first.p1, sub(first.p2, first.p1), 0.5);
  const Axial second = random_axial(partner_center(mid, 1.5 * (a + b)), b, gen() % 4 == 0);
  const Cylinder cyl = derive_capsule_fields<CylinderKind>(first.p1, first.p2, first.r);
  line = "cylinder_capsule";
  put(first), put(second);
  const Capsule cap = derive_capsule_fields<CapsuleKind>(second.p1, second.p2, second.r);
  finish([&] { return letter(cylinder_vs_capsule_before_gjk(cyl, cap)); });
  line = "cylinder_cylinder";
  put(first), put(second);
  const Cylinder other = derive_capsule_fields<CylinderKind>(second.p1, second.p2, second.r);
  finish([&] {
    const Verdict v = cylinder_vs_cylinder_before_gjk(cyl, other);
    const Verdict bounded = cylinder_vs_cylinder_bounded_before_gjk(cyl, other);
    return bounded == v || bounded == Verdict::apart ? letter(v) : '!';
  });
}

// A random tetrahedron: its vertices, its four outward face planes with unit normals, and the
// world box of the vertices as its obb.
void cylinder_polytope() {
  const double s = pair_scale();
  const double a = size_near(s), b = size_near(s);
  const Axial c = random_axial({float(uniform(-3, 3) * s), 0, 0}, a, gen() % 4 == 0);
  const Vec3f center = partner_center(shifted(c.p1, sub(c.p2, c.p1), 0.5), 1.5 * (a + b));
  ConvexPolytope poly;
  for (int i = 0; i < 4; ++i) poly.vertices.push_back(shifted(center, unit_direction(), b * uniform(0.5, 1.0)));
  const int faces[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};
  for (int f = 0; f < 4; ++f) {
    const Vec3f& p = poly.vertices[faces[f][0]];
    const Vec3f e1 = sub(poly.vertices[faces[f][1]], p), e2 = sub(poly.vertices[faces[f][2]], p);
    Vec3f n = cross(e1, e2);
    const float len = length(n);
    n = {n.x / len, n.y / len, n.z / len};
    // Outward: away from the vertex not on the face.
    if (dot(n, sub(poly.vertices[f], p)) > 0) n = neg(n);
    poly.planes.push_back({n, dot(n, p)});
  }
  Vec3f lo = poly.vertices[0], hi = poly.vertices[0];
  for (const Vec3f& v : poly.vertices) {
    lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
    hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
  }
  poly.obb = {{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f},
              {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
              // Rounded up a little so that the box surely encloses the vertices.
              {(hi.x - lo.x) * 0.50001f, (hi.y - lo.y) * 0.50001f, (hi.z - lo.z) * 0.50001f},
              true};
  line = "cylinder_polytope";
  put(c);
  for (const Vec3f& v : poly.vertices) put(v);
  for (const Plane& p : poly.planes) put(p.normal), put(p.d);
  put(poly.obb.center), put(poly.obb.half_extents);
  const Cylinder cyl = derive_capsule_fields<CylinderKind>(c.p1, c.p2, c.r);
  finish([&] { return letter(cylinder_vs_polytope_before_gjk(cyl, poly)); });
}

}  // namespace

int main() {
  lanewright::accumulator_count.store(1);  // no calibration: every count runs the same instance
  for (int i = 0; i < 3000; ++i) capsule_box(), paths_vs_box(), segment_capsule(), paths_vs_cylinder();
  for (int i = 0; i < 1200; ++i) cylinder_box(), axial_pairs(), cylinder_polytope();
  return 0;
}
