// Prints random capsule, cuboid, cylinder and sphere stores with a query and the answer of one
// store entry point at every level this processor runs, for store_entries_crosscheck.py. One
// record per line:
//   <entry> <a> <b> <floats of the a query-side shapes> <floats of the b set elements>
//       answers <scalar> <sse41> <avx> <avx2> <avx512>
// Shapes as hex float bits: sphere (centre, radius), capsule and cylinder (p1, p2, radius), box
// (centre, axis0, axis1, axis2, half extents). Answers 0 or 1, "-" for a level this processor
// lacks. Axes are long enough (|dir| >= 0.2) for the f64 references.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "member_sets/member_sets.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "column_kernels/capsules_cuboids/capsule_cuboid_entries.h"
#include "column_kernels/cylinders/cylinder_entries.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "varying/isa.h"

namespace {

using namespace vrell;

// Every helper below draws from this one engine, so a draw added, dropped or moved changes every
// record after it. The fixed seed makes a run repeatable with the same standard library.
std::mt19937_64 gen(20261215);

float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
// The braces fix the order of the three draws as x, y, z, which function arguments would not.
Vec3f point(float s) { return {uniform(-s, s), uniform(-s, s), uniform(-s, s)}; }

// Redraws until the length is at least 0.2, the bound the references need.
Vec3f axis(float length) {
  Vec3f d;
  do d = point(length);
  while (std::sqrt(length_squared(d)) < 0.2f);
  // One axis in six is put exactly on z. Moving z by 0.2 away from zero keeps the length bound
  // once x and y are gone: (0.3, 0.1, -0.05) becomes (0, 0, -0.25), where clearing x and y alone
  // would leave a length of 0.05.
  if (gen() % 6 == 0) d.x = d.y = 0, d.z = d.z < 0 ? d.z - 0.2f : d.z + 0.2f;
  return d;
}

template <class Kind>
AxisShape<Kind> axis_shape(float where) {
  // Drawn into a local because both the start point and the end point are built from it.
  const Vec3f p1 = point(where);
  return derive_capsule_fields<Kind>(p1, add(p1, axis(2.0f)), uniform(0.05f, 0.6f));
}

Cuboid box(float where) {
  double q[4], n = 0;
  // A random quaternion, redrawn while it is too short to be normalised well by the division
  // below. The arithmetic stays in double and is rounded to float once, when the axes are stored.
  do {
    for (double& c : q) c = std::uniform_real_distribution<double>(-1, 1)(gen);
    n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  } while (n < 0.1);
  const double x = q[0] / n, y = q[1] / n, z = q[2] / n, w = q[3] / n;
  Cuboid b{};
  // One box in four gets exact world axes, which a random rotation would practically never
  // produce.
  if (gen() % 4 == 0) {
    b.axes[0] = {1, 0, 0}, b.axes[1] = {0, 1, 0}, b.axes[2] = {0, 0, 1};
  } else {
    // The columns of the quaternion's rotation matrix. A quarter turn about z (z = w = sqrt(1/2),
    // x = y = 0) gives axis0 = (0, 1, 0) and axis1 = (-1, 0, 0).
    b.axes[0] = {float(1 - 2 * (y * y + z * z)), float(2 * (x * y + z * w)), float(2 * (x * z - y * w))};
    b.axes[1] = {float(2 * (x * y - z * w)), float(1 - 2 * (x * x + z * z)), float(2 * (y * z + x * w))};
    b.axes[2] = {float(2 * (x * z + y * w)), float(2 * (y * z - x * w)), float(1 - 2 * (x * x + y * y))};
  }
  b.center = point(where);
  b.half_extents = {uniform(0.1f, 0.8f), uniform(0.1f, 0.8f), uniform(0.1f, 0.8f)};
  // Derived from the axes, so it has to follow both branches above.
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

Sphere sphere(float where) { return {point(where), uniform(0.05f, 0.8f)}; }

std::string hex(float v) {
  char buf[16];
  // The bits are printed instead of a decimal, so the reader of the record gets exactly the float
  // the kernels saw. Eight digits and the terminator fit the buffer.
  std::snprintf(buf, sizeof buf, "%08x", std::bit_cast<std::uint32_t>(v));
  return buf;
}
std::string floats(const Sphere& s) {
  return hex(s.center.x) + " " + hex(s.center.y) + " " + hex(s.center.z) + " " + hex(s.radius);
}
template <class Kind>
std::string floats(const AxisShape<Kind>& c) {
  // The record's p2 is the float sum of the stored p1 and dir, so it describes the shape as stored
  // and not the end point that was drawn.
  const Vec3f p2 = add(c.p1, c.dir);
  std::string out;
  for (float v : {c.p1.x, c.p1.y, c.p1.z, p2.x, p2.y, p2.z, c.radius}) out += hex(v) + " ";
  out.pop_back();
  return out;
}
std::string floats(const Cuboid& b) {
  std::string out = hex(b.center.x) + " " + hex(b.center.y) + " " + hex(b.center.z);
  for (const Vec3f& a : b.axes) out += " " + hex(a.x) + " " + hex(a.y) + " " + hex(a.z);
  return out + " " + hex(b.half_extents.x) + " " + hex(b.half_extents.y) + " " + hex(b.half_extents.z);
}
// Puts a space before each shape, while the overloads for one shape start without one. That is why
// main adds a space itself when the query is a single shape.
template <class Shape>
std::string floats(const std::vector<Shape>& v) {
  std::string out;
  for (const Shape& s : v) out += " " + floats(s);
  return out;
}

std::vector<lanewright::IsaLevel> levels_here() {
  std::vector<lanewright::IsaLevel> out;
  const auto top = std::uint8_t(lanewright::probe_isa_level());
  // The levels are consecutive from 1, so the size of the list is also the highest usable level.
  // emit relies on that.
  for (std::uint8_t l = 1; l <= top && l <= 5; ++l) out.push_back(lanewright::IsaLevel(l));
  return out;
}

void emit(const char* entry, const std::string& a, std::size_t na, const std::string& b, std::size_t nb,
          const std::function<bool()>& answer) {
  std::string answers;
  const std::vector<lanewright::IsaLevel> here = levels_here();
  // Walks all five levels so that each record has five answers: on a processor whose top level is
  // 4, the fifth is "-".
  for (std::uint8_t l = 1; l <= 5; ++l) {
    if (l > here.size()) {
      answers += " -";
      continue;
    }
    // Forces the level the entry point will run at. Both globals keep their last values on return,
    // and the next emit overwrites them before its first call.
    lanewright::cached_isa_level.store(lanewright::IsaLevel(l));
    lanewright::accumulator_count.store(4);
    answers += answer() ? " 1" : " 0";
  }
  // No spaces stand between the last three strings because each already begins with one.
  std::printf("%s %zu %zu%s%s answers%s\n", entry, na, nb, a.c_str(), b.c_str(), answers.c_str());
}

template <class Make>
auto many(std::size_t n, Make make) {
  // decltype does not evaluate make(), so naming the element type uses up no random draw.
  std::vector<decltype(make())> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(make());
  return v;
}

}  // namespace

int main() {
  const std::size_t sizes[] = {1, 2, 3, 5, 8, 13, 21};
  // Seven sizes and four spreads have no common factor, so 28 rounds cover every pairing and 70
  // rounds use each size ten times.
  for (int round = 0; round < 70; ++round) {
    const std::size_t n = sizes[round % 7];
    const float where = 1.0f + float(round % 4);
    const auto caps = many(n, [&] { return axis_shape<CapsuleKind>(where); });
    const auto cyls = many(n, [&] { return axis_shape<CylinderKind>(where); });
    const auto boxes = many(n, [&] { return box(where); });
    const auto few_spheres = many(2, [&] { return sphere(where); });
    const auto few_caps = many(2, [&] { return axis_shape<CapsuleKind>(where); });
    const auto few_cyls = many(2, [&] { return axis_shape<CylinderKind>(where); });
    // Capsules and cylinders share one set type, so only the entry point called tells which shape
    // the rows of P and C stand for.
    const CapsuleSet P = capsule_set_from_records(caps), C = capsule_set_from_records(cyls);
    const CuboidSet B = cuboid_set_from_records(boxes);
    SphereSoa S;
    for (const Sphere& s : few_spheres) sphere_soa_push(S, s);
    const CapsuleSet FP = capsule_set_from_records(few_caps), FC = capsule_set_from_records(few_cyls);
    // The queries are placed within half the spread of the elements, near the middle of the cloud.
    const Sphere qs = sphere(where * 0.5f);
    const Capsule qp = axis_shape<CapsuleKind>(where * 0.5f);
    const Cylinder qc = axis_shape<CylinderKind>(where * 0.5f);
    const Cuboid qb = box(where * 0.5f);
    emit("cuboids_vs_spheres", floats(few_spheres), 2, floats(boxes), n,
         [&] { return cuboids_vs_spheres_dispatch(S, B); });
    emit("cuboids_vs_capsules", floats(few_caps), 2, floats(boxes), n,
         [&] { return cuboids_vs_capsules_dispatch(FP, B); });
    emit("capsules_vs_spheres", floats(few_spheres), 2, floats(caps), n,
         [&] { return capsules_vs_spheres_dispatch(S, P); });
    // This dispatcher takes the query as separate fields plus its bounding sphere and squared axis
    // length, which the caller must compute from the same capsule.
    emit("capsules_vs_capsule", " " + floats(qp), 1, floats(caps), n, [&] {
      return capsules_vs_capsule_dispatch(P, item_bounding_sphere(qp), qp.p1, qp.dir, qp.radius,
                                          length_squared(qp.dir));
    });
    emit("cuboids_vs_cuboid", " " + floats(qb), 1, floats(boxes), n, [&] { return cuboids_vs_cuboid_collide(qb, B); });
    emit("capsules_vs_sphere", " " + floats(qs), 1, floats(caps), n, [&] { return capsules_vs_sphere_collide(qs, P); });
    emit("cylinders_vs_spheres", floats(few_spheres), 2, floats(cyls), n,
         [&] { return cylinders_vs_spheres_dispatch(S, C); });
    // The same query and set are printed again below through the collide entry point. The
    // "_filter" suffix keeps the two records apart.
    emit("cylinders_vs_cylinder_filter", " " + floats(qc), 1, floats(cyls), n, [&] {
      return cylinders_vs_cylinder_dispatch(C, item_bounding_sphere(qc), qc.p1, qc.dir, qc.radius,
                                            length_squared(qc.dir), qc.rdv);
    });
    emit("cuboids_vs_cylinders", floats(few_cyls), 2, floats(boxes), n,
         [&] { return cuboids_vs_cylinders_collide(FC, B); });
    emit("cylinders_vs_capsules", floats(few_caps), 2, floats(cyls), n,
         [&] { return cylinders_vs_capsules_collide(FP, C); });
    emit("cylinders_vs_capsule", " " + floats(qp), 1, floats(cyls), n,
         [&] { return cylinders_vs_capsule_collide(qp, C); });
    emit("cylinders_vs_cylinder", " " + floats(qc), 1, floats(cyls), n,
         [&] { return cylinders_vs_cylinder_collide(qc, C); });
  }
  return 0;
}
