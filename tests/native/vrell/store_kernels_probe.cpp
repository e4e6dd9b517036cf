// Prints capsule and cuboid member sets, queries and argument stores with the answers of every
// member of the store families this processor runs, for store_kernels_crosscheck.py. One
// record per line:
//   <family> <kind> <n> <m> <Q> <A> <I> <B> <Q query floats> <A argument-store floats>
//       <I item floats> <B bounds floats> <scalar> <sse41> <avx> <avx2> <avx512>
// n elements, m argument rows; stores column by column with stride = count; floats as the hex
// of their bits; answers 0 or 1, "-" for a level this processor lacks. Kinds: 0 consistent
// sets, 1 consistent sets with one pair near contact (the rounding decides), 2 special values
// anywhere, 3 finite values with bounds rows that do not enclose their elements, 4 one
// element with consistent bounds and ordinary geometry (for the f64 references; no loops). Kind 3 gives
// some elements bounds elsewhere and others bounds too small, so that screens and exact tests
// part ways.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "member_sets/member_sets.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "column_kernels/capsules_cuboids/capsules_vs_plane.h"
#include "column_kernels/capsules_cuboids/capsules_vs_sphere.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_capsule.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_cuboid.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_plane.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_sphere.h"
#include "varying/isa.h"

namespace {

using namespace vrell;

// Generates random capsule and cuboid sets with queries, runs the kernels on them and prints
// inputs and answers as text records. A record function draws shapes, flattens them to float rows,
// damages the rows for kinds 2 and 3, and builds stores and query arguments from those same rows,
// so that the printed bits are what the kernels received. The emit step then calls one kernel
// through its table at the levels the processor supports. The draws come from this one fixed-seed
// generator, so adding, removing or reordering a draw changes the records after it. main has to
// fill the feature flags before the first record is emitted.
std::mt19937_64 gen(20260612);

// The standard leaves the algorithm of this distribution to the library, so the same seed can give
// other shapes on another standard library. The records carry their inputs for that reason as much
// as any: a reader cannot regenerate them from the seed alone.
float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
// Uniform in a cube, not a ball, so the distance from the origin can reach s times the square root
// of 3. Brace initialisation evaluates left to right, which fixes the draw order as x, y, z.
Vec3f point(float s) { return {uniform(-s, s), uniform(-s, s), uniform(-s, s)}; }
// A factor within spread steps of 2^-23 around 1. With spread 4, gen() % 9 gives 0 to 8, less 4
// gives -4 to 4, so the factor runs from 1 - 4 * 2^-23 to 1 + 4 * 2^-23, and 1 itself is among the
// values.
float ulps(int spread) { return 1.0f + float(int(gen() % (2 * spread + 1)) - spread) * 0x1p-23f; }

// Ordinary values mostly; now and then NaN, an infinity, a signed zero, a subnormal, the
// largest float or a random bit pattern.
float special_or(float ordinary) {
  // Seven of the sixteen outcomes replace the value. Callers come here for one value in six (rows)
  // or one in eight (queries), so about 7% and 5% of the floats end up special and many records
  // keep mostly ordinary geometry.
  switch (gen() % 16) {
    case 0: return NAN;
    case 1: return INFINITY;
    case 2: return -INFINITY;
    case 3: return -0.0f;
    case 4: return 1e-40f;
    case 5: return 3.4028235e38f;
    case 6: return std::bit_cast<float>(std::uint32_t(gen()));
    default: return ordinary;
  }
}

// Turns a random quaternion into a rotation and writes the images of the x, y and z axes. For a
// quarter turn about z, z and w are both about 0.707, so axes[0] becomes (0, 1, 0) and axes[1]
// becomes (-1, 0, 0). The work is done in double and narrowed at the end, which leaves the axes
// orthonormal to about float rounding.
void axes_of_rotation(Vec3f (&axes)[3]) {
  double q[4], n = 0;
  // Draws again when the quaternion is short, because the division by n below would blow up at
  // zero and lose accuracy near it.
  do {
    for (double& c : q) c = std::uniform_real_distribution<double>(-1, 1)(gen);
    n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  } while (n < 0.1);
  const double x = q[0] / n, y = q[1] / n, z = q[2] / n, w = q[3] / n;
  const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                          {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                          {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
  for (int k = 0; k < 3; ++k) axes[k] = {float(m[k][0]), float(m[k][1]), float(m[k][2])};
}

Cuboid random_box(float where, float size) {
  // Half extents start at 0.05, so a box is never flat. The final false is the axis_aligned flag,
  // which stays false even for the world axes chosen below; fields() leaves it out, so it reaches
  // neither the stores nor the output.
  Cuboid b{point(where), {}, {uniform(0.05f, size), uniform(0.05f, size), uniform(0.05f, size)}, false};
  // One box in five gets exact world axes, whose zeros and ones a random rotation would
  // practically never produce.
  if (gen() % 5 == 0) {
    b.axes[0] = {1, 0, 0}, b.axes[1] = {0, 1, 0}, b.axes[2] = {0, 0, 1};
  } else {
    axes_of_rotation(b.axes);
  }
  return b;
}

Capsule random_capsule(float where, float length, float size) {
  const Vec3f p1 = point(where);
  Vec3f dir = point(length);
  // One capsule in eight has zero length and is in effect a sphere. The next line independently
  // clears x and y, which puts both ends at exactly the same x and y and makes the axis vertical,
  // or leaves a zero axis zero.
  if (gen() % 8 == 0) dir = {0, 0, 0};
  if (gen() % 8 == 0) dir.x = dir.y = 0;
  return derive_capsule_fields<CapsuleKind>(p1, add(p1, dir), uniform(0.0f, size));
}

// Float views of the records, field by field in store column order.
std::vector<float> fields(const Cuboid& b) {
  // This order is the column order of the store, and its length, 15, is the width handed to
  // store_of and emit. A change here needs the same change in both places, or columns shift
  // without any error.
  return {b.center.x,    b.center.y,    b.center.z,    b.axes[0].x,       b.axes[0].y,       b.axes[0].z,
          b.axes[1].x,   b.axes[1].y,   b.axes[1].z,   b.axes[2].x,       b.axes[2].y,       b.axes[2].z,
          b.half_extents.x, b.half_extents.y, b.half_extents.z};
}
std::vector<float> fields(const Capsule& c) {
  // Eight columns. The derived rdv is a column of its own, so kind 2 can damage it while the
  // fields it was derived from stay intact.
  return {c.p1.x, c.p1.y, c.p1.z, c.dir.x, c.dir.y, c.dir.z, c.radius, c.rdv};
}
std::vector<float> fields(const Sphere& s) { return {s.center.x, s.center.y, s.center.z, s.radius}; }

// Rows of `width` floats as a column store with stride = count.
template <class Store>
Store store_of(const std::vector<std::vector<float>>& rows, std::size_t width) {
  Store s;
  // No padding: column c of row i lies at c * count + i. With 3 rows, column 2 of row 1 is float
  // 7. An empty row list gives count 0, stride 0 and an empty buffer, which happens for argument
  // stores with no rows.
  s.stride = s.count = rows.size();
  s.buffer.assign(width * rows.size(), 0.0f);
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t c = 0; c < width; ++c) s.buffer[c * rows.size() + i] = rows[i][c];
  return s;
}

// The rows of a set under construction: element fields and bounds fields.
struct Rows {
  // Both lists have one row per element, in the same order; row i of bounds belongs to row i of
  // items.
  std::vector<std::vector<float>> items, bounds;
};

template <class Shape>
Rows rows_of(const std::vector<Shape>& shapes) {
  Rows r;
  // Bounds are computed from the undamaged shapes, so they start out consistent, and unsettle()
  // has to run afterwards.
  for (const Shape& s : shapes) r.items.push_back(fields(s)), r.bounds.push_back(fields(item_bounding_sphere(s)));
  return r;
}

// Kinds 2 and 3 damage what kinds 0 and 1 keep consistent.
void unsettle(Rows& r, int kind) {
  // Kinds 0, 1 and 4 pass through unchanged and use up no random numbers. The shapes the rows came
  // from are not touched, only the flattened floats.
  for (auto& row : r.items)
    if (kind == 2)
      for (float& v : row) v = gen() % 6 == 0 ? special_or(v) : v;
  // Kind 2 damages items and bounds independently, so a healthy element can have a NaN in its
  // bounds and the other way round.
  for (auto& row : r.bounds) {
    if (kind == 2)
      for (float& v : row) v = gen() % 6 == 0 ? special_or(v) : v;
    // Kind 3 leaves the item floats alone and changes every bounds row: about half are replaced by
    // an unrelated sphere, the others keep their centre and lose half their radius.
    if (kind == 3) {
      if (gen() % 2 == 0)
        row = {uniform(-6, 6), uniform(-6, 6), uniform(-6, 6), uniform(0.0f, 4.0f)};
      else
        row[3] = row[3] * 0.5f;  // a bounding sphere smaller than its element
    }
  }
}

void special_query(std::vector<float>& q, int kind) {
  // Must run before the kernel arguments are built from q, since those are read back out of it.
  if (kind == 2)
    for (float& v : q) v = gen() % 8 == 0 ? special_or(v) : v;
}

// Printing the bits rather than a decimal keeps NaN payloads, the sign of zero and subnormals
// exact. The leading space separates the fields, so no caller adds one.
void put(float v) { std::printf(" %08x", std::bit_cast<std::uint32_t>(v)); }

void put_rows_by_column(const std::vector<std::vector<float>>& rows, std::size_t width) {
  // Same order as the buffer made by store_of: the whole first column, then the second. Two rows
  // (a, b) and (c, d) print as a c b d.
  for (std::size_t c = 0; c < width; ++c)
    for (const auto& row : rows) put(row[c]);
}

// Filled by main and read by supported(); before that the levels above scalar cannot be relied on.
lanewright::IsaFeatures features;

// The level numbers are also the indices into the kernel tables below. Level 0 falls to the
// default, as the scalar member needs no special instructions.
bool supported(int level) {
  switch (level) {
    case 1: return features.sse41;
    case 2: return features.avx;
    case 3: return features.avx2;
    case 4: return features.avx512;
    default: return true;
  }
}

// Prints one record; call(level) runs the member of level 0 (scalar) .. 4 (avx512).
void emit(const char* family, int kind, const std::vector<float>& query, const std::vector<std::vector<float>>& args,
          std::size_t arg_width, const Rows& rows, std::size_t item_width, const std::function<bool(int)>& call) {
  // The four sizes after n and m let a reader split the floats that follow without knowing the
  // family. A cuboids_vs_sphere record with two boxes starts with 2 0 4 0 30 8: two elements, no
  // arguments, 4 query floats, 0 argument floats, 2 * 15 item floats and 2 * 4 bounds floats.
  std::printf("%s %d %zu %zu %zu %zu %zu %zu", family, kind, rows.items.size(), args.size(), query.size(),
              args.size() * arg_width, rows.items.size() * item_width, rows.bounds.size() * 4);
  for (float v : query) put(v);
  put_rows_by_column(args, arg_width);
  put_rows_by_column(rows.items, item_width);
  put_rows_by_column(rows.bounds, 4);
  // The support check comes before the call because executing an instruction set the processor
  // lacks would end the process. A dash keeps the five answer columns in place.
  for (int level = 0; level < 5; ++level) {
    if (supported(level))
      std::printf(" %d", call(level) ? 1 : 0);
    else
      std::printf(" -");
  }
  std::printf("\n");
}

template <class Fn>
Fn member(const Fn (&members)[5], int level) {
  return members[level];
}

// In this and the following tables the index is the level, so the order must match supported(). A
// swapped pair would print answers under the wrong level and might run instructions the check did
// not cover.
const CuboidsVsSphere cuboids_vs_sphere[5] = {cuboids_vs_sphere_scalar, cuboids_vs_sphere_sse41, cuboids_vs_sphere_avx,
                                              cuboids_vs_sphere_avx2, cuboids_vs_sphere_avx512};
const CuboidsVsSpheres cuboids_vs_spheres[5] = {cuboids_vs_spheres_scalar, cuboids_vs_spheres_sse41,
                                                cuboids_vs_spheres_avx, cuboids_vs_spheres_avx2,
                                                cuboids_vs_spheres_avx512};
const CapsulesVsSphere capsules_vs_sphere[5] = {capsules_vs_sphere_scalar, capsules_vs_sphere_sse41,
                                                capsules_vs_sphere_avx, capsules_vs_sphere_avx2,
                                                capsules_vs_sphere_avx512};
const CapsulesVsSpheres capsules_vs_spheres[5] = {capsules_vs_spheres_scalar, capsules_vs_spheres_sse41,
                                                  capsules_vs_spheres_avx, capsules_vs_spheres_avx2,
                                                  capsules_vs_spheres_avx512};
const CuboidsVsPlane cuboids_vs_plane[5] = {cuboids_vs_plane_scalar, cuboids_vs_plane_sse41, cuboids_vs_plane_avx,
                                            cuboids_vs_plane_avx2, cuboids_vs_plane_avx512};
const CapsulesVsPlane capsules_vs_plane[5] = {capsules_vs_plane_scalar, capsules_vs_plane_sse41,
                                              capsules_vs_plane_avx, capsules_vs_plane_avx2,
                                              capsules_vs_plane_avx512};
const CuboidsVsCapsule cuboids_vs_capsule[5] = {cuboids_vs_capsule_scalar, cuboids_vs_capsule_sse41,
                                                cuboids_vs_capsule_avx, cuboids_vs_capsule_avx2,
                                                cuboids_vs_capsule_avx512};
const CuboidsVsCapsules cuboids_vs_capsules[5] = {cuboids_vs_capsules_scalar, cuboids_vs_capsules_sse41,
                                                  cuboids_vs_capsules_avx, cuboids_vs_capsules_avx2,
                                                  cuboids_vs_capsules_avx512};
const CuboidsVsCuboid cuboids_vs_cuboid[5] = {cuboids_vs_cuboid_scalar, cuboids_vs_cuboid_sse41, cuboids_vs_cuboid_avx,
                                              cuboids_vs_cuboid_avx2, cuboids_vs_cuboid_avx512};

// Kind 4 draws centres from a smaller cube, which brings the single element and its query close
// enough to meet often.
std::vector<Cuboid> boxes(std::size_t n, int kind) {
  std::vector<Cuboid> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(random_box(kind == 4 ? 2.0f : 5.0f, 1.5f));
  return v;
}
std::vector<Capsule> capsules(std::size_t n, int kind) {
  std::vector<Capsule> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(random_capsule(kind == 4 ? 2.0f : 5.0f, 3.0f, 1.0f));
  return v;
}

// A sphere about touching box b: out of a face along axis k by r, within a few ulps.
Sphere sphere_near_box(const Cuboid& b) {
  // The centre sits on the line through the middle of a face, so the face is the nearest feature.
  // With half extent 1 and r 0.5 it lies 1.5 from the box centre, give or take a few ulps of r,
  // and the sign of the gap is left to rounding.
  const int k = int(gen() % 3);
  const float r = uniform(0.0f, 1.5f), side = gen() % 2 ? 1.0f : -1.0f;
  const float h = (&b.half_extents.x)[k];
  return {add(b.center, scale(b.axes[k], side * (h + r * ulps(4)))), r};
}

// A sphere about touching capsule c beside the middle of its axis.
Sphere sphere_near_capsule(const Capsule& c) {
  const Vec3f mid = add(c.p1, scale(c.dir, 0.5f));
  // The cross product is perpendicular to the axis, so the nearest axis point is the middle and
  // the distance is the length of the offset.
  Vec3f side = cross(c.dir, {0.3f, -0.5f, 0.8f});
  // For a zero-length axis, or one nearly parallel to the fixed vector, the cross product vanishes
  // and normalising it would divide by about zero. The fixed vector then serves as the direction;
  // a zero-length capsule touches alike from any side.
  if (length(side) < 1e-3f) side = {0.3f, -0.5f, 0.8f};
  side = scale(side, 1.0f / length(side));
  const float R = uniform(0.0f, 1.5f);
  return {add(mid, scale(side, (c.radius + R) * ulps(4))), R};
}

// A capsule about touching box b: parallel to axis 1, out of face 0 by r, within a few ulps.
Capsule capsule_near_box(const Cuboid& b) {
  const float r = uniform(0.05f, 1.0f);
  // With half extent 1 and r 0.5 the axis runs about 1.5 from the box centre. Its ends lie one
  // unit to either side of the middle, so it passes over the face centre even when it overhangs a
  // narrow box.
  const Vec3f mid = add(b.center, scale(b.axes[0], b.half_extents.x + r * ulps(4)));
  const Vec3f p1 = add(mid, b.axes[1]);
  return derive_capsule_fields<CapsuleKind>(p1, sub(mid, b.axes[1]), r);
}

Plane random_plane(bool unit) {
  // Without unit the normal keeps whatever length it was drawn with, up to the square root of 3,
  // and d is drawn independently of that length.
  Vec3f n = point(1.0f);
  if (unit) n = scale(n, 1.0f / length(n));
  return {n, uniform(-4.0f, 4.0f)};
}

float lowest_of_box(const Cuboid& b, Vec3f n) {
  // The smallest dot(n, p) over the box: the centre's projection less the box's reach along n. For
  // n = (0, 0, 1), world axes, centre z 3 and half extent z 1, this is 3 - 1 = 2. Kind 1 uses it
  // to place a plane at the lowest corner.
  float s = 0.0f;
  for (int k = 0; k < 3; ++k) s = s + std::fabs(dot(n, b.axes[k])) * (&b.half_extents.x)[k];
  return dot(n, b.center) - s;
}

void cuboid_sphere_records(int kind, std::size_t n) {
  std::vector<Cuboid> set = boxes(n, kind);
  Sphere q{point(kind == 4 ? 2.5f : 4.0f), uniform(0.0f, kind == 4 ? 2.5f : 1.5f)};
  // Picks its target from the undamaged shapes. The same holds in the other record functions, and
  // the modulo needs n to be at least 1.
  if (kind == 1) q = sphere_near_box(set[gen() % n]);
  Rows rows = rows_of(set);
  unsettle(rows, kind);
  // The query goes through a float vector so that it can be damaged and printed, and the kernel's
  // sphere is rebuilt from that vector below. Passing q directly would let kind 2 print one query
  // and test another.
  std::vector<float> query = fields(q);
  special_query(query, kind);
  // Built after unsettle(), so the stores hold the same floats that emit prints.
  const CuboidSet s{store_of<CuboidSoa>(rows.items, 15), store_of<SphereSoa>(rows.bounds, 4)};
  const Sphere qs{{query[0], query[1], query[2]}, query[3]};
  emit("cuboids_vs_sphere", kind, query, {}, 4, rows, 15, [&](int l) { return member(cuboids_vs_sphere, l)(s, qs); });

  // The loop with a few argument spheres (near contact among them for kind 1).
  if (kind == 4) return;
  std::vector<std::vector<float>> args;
  // m is drawn once, 0 to 4, so about one record in five tests an empty argument store.
  for (std::size_t i = 0, m = gen() % 5; i < m; ++i) {
    Sphere a{point(4.0f), uniform(0.0f, 1.0f)};
    if (kind == 1 && gen() % 2 == 0) a = sphere_near_box(set[gen() % n]);
    std::vector<float> f = fields(a);
    special_query(f, kind);
    args.push_back(f);
  }
  const SphereSoa arg_store = store_of<SphereSoa>(args, 4);
  // The query list is empty and the arguments are printed instead. These members take the argument
  // store first and the set second, the reverse of the single-query members.
  emit("cuboids_vs_spheres", kind, {}, args, 4, rows, 15,
       [&](int l) { return member(cuboids_vs_spheres, l)(arg_store, s); });
}

void capsule_sphere_records(int kind, std::size_t n) {
  std::vector<Capsule> set = capsules(n, kind);
  Sphere q{point(kind == 4 ? 2.5f : 4.0f), uniform(0.0f, kind == 4 ? 2.5f : 1.5f)};
  if (kind == 1) q = sphere_near_capsule(set[gen() % n]);
  Rows rows = rows_of(set);
  unsettle(rows, kind);
  std::vector<float> query = fields(q);
  special_query(query, kind);
  const CapsuleSet s{store_of<CapsuleSoa>(rows.items, 8), store_of<SphereSoa>(rows.bounds, 4)};
  const Sphere qs{{query[0], query[1], query[2]}, query[3]};
  emit("capsules_vs_sphere", kind, query, {}, 4, rows, 8, [&](int l) { return member(capsules_vs_sphere, l)(s, qs); });

  if (kind == 4) return;
  std::vector<std::vector<float>> args;
  for (std::size_t i = 0, m = gen() % 5; i < m; ++i) {
    Sphere a{point(4.0f), uniform(0.0f, 1.0f)};
    if (kind == 1 && gen() % 2 == 0) a = sphere_near_capsule(set[gen() % n]);
    std::vector<float> f = fields(a);
    // Damages the flattened row before it is stored, so the argument store and the printed
    // arguments agree.
    special_query(f, kind);
    args.push_back(f);
  }
  const SphereSoa arg_store = store_of<SphereSoa>(args, 4);
  emit("capsules_vs_spheres", kind, {}, args, 4, rows, 8,
       [&](int l) { return member(capsules_vs_spheres, l)(arg_store, s); });
}

void plane_records(int kind, std::size_t n) {
  {
    std::vector<Cuboid> set = boxes(n, kind);
    // Kind 4 gets unit normals without a draw, since the condition short-circuits; the other kinds
    // are unit about half the time.
    Plane p = random_plane(kind == 4 || gen() % 2 == 0);
    if (kind == 1) p.d = lowest_of_box(set[gen() % n], p.normal) * ulps(4);
    Rows rows = rows_of(set);
    unsettle(rows, kind);
    std::vector<float> query = {p.normal.x, p.normal.y, p.normal.z, p.d};
    special_query(query, kind);
    const CuboidSet s{store_of<CuboidSoa>(rows.items, 15), store_of<SphereSoa>(rows.bounds, 4)};
    const Plane qp{{query[0], query[1], query[2]}, query[3]};
    emit("cuboids_vs_plane", kind, query, {}, 4, rows, 15, [&](int l) { return member(cuboids_vs_plane, l)(s, qp); });
  }
  {
    std::vector<Capsule> set = capsules(n, kind);
    Plane p = random_plane(kind == 4 || gen() % 2 == 0);
    if (kind == 1) {
      const Capsule& c = set[gen() % n];
      const float a = dot(p.normal, c.p1), b = dot(p.normal, add(c.p1, c.dir));
      // The end with the smaller projection decides, less the radius. Projections 3 and 1 with
      // radius 0.5 give a d of about 0.5.
      p.d = ((a < b ? a : b) - c.radius) * ulps(4);
    }
    Rows rows = rows_of(set);
    unsettle(rows, kind);
    std::vector<float> query = {p.normal.x, p.normal.y, p.normal.z, p.d};
    special_query(query, kind);
    const CapsuleSet s{store_of<CapsuleSoa>(rows.items, 8), store_of<SphereSoa>(rows.bounds, 4)};
    const Plane qp{{query[0], query[1], query[2]}, query[3]};
    emit("capsules_vs_plane", kind, query, {}, 4, rows, 8, [&](int l) { return member(capsules_vs_plane, l)(s, qp); });
  }
}

void cuboid_capsule_records(int kind, std::size_t n) {
  std::vector<Cuboid> set = boxes(n, kind);
  Capsule c = random_capsule(kind == 4 ? 2.5f : 4.0f, 4.0f, kind == 4 ? 1.5f : 1.0f);
  if (kind == 1) c = capsule_near_box(set[gen() % n]);
  Rows rows = rows_of(set);
  unsettle(rows, kind);
  // Taken after the kind 1 replacement, so the sphere belongs to the capsule actually tested.
  const Sphere cb = item_bounding_sphere(c);
  // The query as the kernel takes it: bounds sphere, p1, dir, radius^2.
  std::vector<float> query = {cb.center.x, cb.center.y, cb.center.z, cb.radius, c.p1.x, c.p1.y,
                              c.p1.z,      c.dir.x,     c.dir.y,     c.dir.z,   c.radius * c.radius};
  special_query(query, kind);
  const CuboidSet s{store_of<CuboidSoa>(rows.items, 15), store_of<SphereSoa>(rows.bounds, 4)};
  const Sphere qb{{query[0], query[1], query[2]}, query[3]};
  const Vec3f p1{query[4], query[5], query[6]}, dir{query[7], query[8], query[9]};
  emit("cuboids_vs_capsule", kind, query, {}, 4, rows, 15,
       [&](int l) { return member(cuboids_vs_capsule, l)(s, qb, p1, dir, query[10]); });

  if (kind == 4) return;
  std::vector<std::vector<float>> args;
  for (std::size_t i = 0, m = gen() % 4; i < m; ++i) {
    Capsule a = random_capsule(4.0f, 3.0f, 0.8f);
    if (kind == 1 && gen() % 2 == 0) a = capsule_near_box(set[gen() % n]);
    // Arguments are plain capsule rows of 8 floats with the unsquared radius and no bounding
    // sphere, unlike the single query above.
    std::vector<float> f = fields(a);
    special_query(f, kind);
    args.push_back(f);
  }
  const CapsuleSoa arg_store = store_of<CapsuleSoa>(args, 8);
  emit("cuboids_vs_capsules", kind, {}, args, 8, rows, 15,
       [&](int l) { return member(cuboids_vs_capsules, l)(arg_store, s); });
}

void cuboid_cuboid_records(int kind, std::size_t n) {
  std::vector<Cuboid> set = boxes(n, kind);
  Cuboid q = random_box(3.0f, 1.5f);
  if (kind == 1) {
    // Out of the element's face 0 by the query's reach along that axis, within a few ulps
    // (with the 1e-6 slack of the rotation terms, the rounding decides).
    const Cuboid& e = set[gen() % n];
    // The summed half extents of both boxes along the element's axis 0. With element half extent
    // 1, aligned axes and query half extents of 0.5, it is 1 + 0.5 * 1.000001 + 2 * 0.5 *
    // 0.000001, about 1.5000015.
    float reach = e.half_extents.x;
    for (int i = 0; i < 3; ++i)
      reach = reach + (&q.half_extents.x)[i] * (std::fabs(dot(q.axes[i], e.axes[0])) + 1e-6f);
    q.center = add(e.center, scale(e.axes[0], reach * ulps(6)));
  }
  Rows rows = rows_of(set);
  unsettle(rows, kind);
  // Has to follow the move of q.center above, or the bounds would enclose the box at its old
  // place.
  const Sphere qb = item_bounding_sphere(q);
  // Sixteen floats in the end: sphere at 0 to 3, the three axes at 4 to 12, half extents at 13 to
  // 15. The rebuilding below reads them by these positions.
  std::vector<float> query = {qb.center.x, qb.center.y, qb.center.z, qb.radius};
  for (int i = 0; i < 3; ++i) query.insert(query.end(), {q.axes[i].x, q.axes[i].y, q.axes[i].z});
  query.insert(query.end(), {q.half_extents.x, q.half_extents.y, q.half_extents.z});
  special_query(query, kind);
  const CuboidSet s{store_of<CuboidSoa>(rows.items, 15), store_of<SphereSoa>(rows.bounds, 4)};
  const Sphere bounds{{query[0], query[1], query[2]}, query[3]};
  const Vec3f axes[3] = {
      {query[4], query[5], query[6]}, {query[7], query[8], query[9]}, {query[10], query[11], query[12]}};
  const Vec3f half{query[13], query[14], query[15]};
  emit("cuboids_vs_cuboid", kind, query, {}, 4, rows, 15,
       [&](int l) { return member(cuboids_vs_cuboid, l)(s, bounds, axes, half); });
}

}  // namespace

int main() {
  lanewright::detect_isa_features(features);
  // The sizes fall on and around 4, 8, 16 and 32, giving vector loops exact multiples of their
  // width, short tails and sets smaller than one vector. Zero must stay out, because kind 1 takes
  // gen() % n.
  const std::size_t sizes[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 31, 33};
  for (int kind = 0; kind < 4; ++kind) {
    for (std::size_t n : sizes) {
      // One pass prints 9 records, two from each function but the last, so 4 kinds, 15 sizes and
      // 14 repetitions give 7560 lines.
      for (int rep = 0; rep < 14; ++rep) {
        cuboid_sphere_records(kind, n);
        capsule_sphere_records(kind, n);
        plane_records(kind, n);
        cuboid_capsule_records(kind, n);
        cuboid_cuboid_records(kind, n);
      }
    }
  }
  // Kind 4 skips the argument loops and prints 6 records per pass, 18000 in all.
  for (int rep = 0; rep < 3000; ++rep) {
    cuboid_sphere_records(4, 1);
    capsule_sphere_records(4, 1);
    plane_records(4, 1);
    cuboid_capsule_records(4, 1);
    cuboid_cuboid_records(4, 1);
  }
  return 0;
}
