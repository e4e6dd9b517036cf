// Answers sphere-set and point-set queries read from stdin with every instance this processor
// runs, for sets_crosscheck.py. One query per line:
//   <family> <arrays> then per array: <length> <floats as the hex of their bits>
// and one answer line per query: <label>=<answer> for every instance (and the dispatcher where
// the family has one), "-" for an instance this processor lacks or that the query does not
// fit. Answers are 0 or 1, counts decimal integers.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "plane/polygon_ref.h"
#include "shapes/records.h"
#include "column_kernels/points/points_vs_capsule.h"
#include "column_kernels/points/points_vs_cuboid.h"
#include "column_kernels/points/points_vs_cylinder.h"
#include "column_kernels/points/points_vs_linear.h"
#include "column_kernels/points/points_vs_plane.h"
#include "column_kernels/points/points_vs_polygon.h"
#include "column_kernels/points/points_vs_polytope.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "column_kernels/spheres/spheres_abs_diff_eq.h"
#include "column_kernels/spheres/spheres_count_vs_sphere.h"
#include "column_kernels/spheres/spheres_vs_capsule.h"
#include "column_kernels/spheres/spheres_vs_cuboid.h"
#include "column_kernels/spheres/spheres_vs_cylinder.h"
#include "column_kernels/spheres/spheres_vs_linear.h"
#include "column_kernels/spheres/spheres_vs_plane.h"
#include "column_kernels/spheres/spheres_vs_spheres.h"
#include "varying/isa.h"

namespace {

using namespace vrell;
using Arrays = std::vector<std::vector<float>>;

// The order here is the index order for everything per level: supported, the flags in main and the
// slots of Five::fn all use the same l, so a level added or moved in one must be added or moved in
// the others.
const char* const levels[] = {"scalar", "sse41", "avx", "avx2", "avx512"};
// main fills this once before it reads the first query; run and answers only read it.
bool supported[5];

// One function pointer per level, in the order of levels. A slot may be null as long as no loop
// calls it, as with the scalar slot of the _acc tables in run.
template <class Fn>
struct Five {
  Fn fn[5];
};

// Takes three consecutive floats starting at `at`. There is no bounds check, so the query array
// must reach at least at + 2.
Vec3f v3(const std::vector<float>& q, std::size_t at) { return {q[at], q[at + 1], q[at + 2]}; }

// Prints label=answer for every supported level; `call` runs one instance.
template <class Fn, class Call>
void answers(const Five<Fn>& five, Call&& call, const char* suffix = "") {
  // printf and std::cout both write this line. Their output stays in order because the default
  // synchronisation with stdio is left on. Turning it off would let labels change places.
  for (int l = 0; l < 5; ++l) {
    if (!supported[l]) {
      std::printf(" %s%s=-", levels[l], suffix);
      continue;
    }
    // The unary plus promotes a bool or a narrow integer to int, so the answer prints as a number
    // and never as a character; a wider count passes through unchanged.
    std::cout << ' ' << levels[l] << suffix << '=' << +call(five.fn[l]);
  }
}

// Copies four separate columns into the one-buffer layout that the sphere dispatchers take: all x,
// then all y, all z and all r, each column stride floats long.
SphereSoa store(const float* x, const float* y, const float* z, const float* r, std::size_t n) {
  SphereSoa s;
  // Rounds n up to a multiple of 32: 0 stays 0, 1 gives 32 and 33 gives 64. With n = 33 the buffer
  // has 256 floats and the radii start at 192.
  s.stride = (n + 31) / 32 * 32;
  s.count = n;
  // Zero fill gives the rows between count and stride defined values, a zero radius at the origin.
  // count still holds the real n.
  s.buffer.assign(4 * s.stride, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    s.buffer[i] = x[i], s.buffer[s.stride + i] = y[i], s.buffer[2 * s.stride + i] = z[i];
    s.buffer[3 * s.stride + i] = r[i];
  }
  return s;
}

// Picks the branch by family name and appends its labels to the line main has begun. The arrays
// come in a fixed order: the x, y and z columns, then the radii for sphere sets, then the query.
// Each branch indexes its arrays and query floats directly, so the input must match the layout
// that branch reads.
void run(const std::string& family, const Arrays& a) {
  // The first column alone sets the row count; the other columns must be at least as long.
  const std::size_t n = a.empty() ? 0 : a[0].size();
  // These reads come before the family is known, so at least three arrays must exist even for an
  // unknown name. main supplies at least four.
  const float *x = a[0].data(), *y = a[1].data(), *z = a[2].data();
  if (family == "spheres_count_vs_sphere") {
    const float* r = a[3].data();
    const std::vector<float>& q = a[4];
    const Vec3f c = v3(q, 0);
    answers(Five<SpheresCountVsSphere>{{spheres_count_vs_sphere_scalar, spheres_count_vs_sphere_sse41,
                                        spheres_count_vs_sphere_avx, spheres_count_vs_sphere_avx2,
                                        spheres_count_vs_sphere_avx512}},
            [&](auto f) { return f(x, y, z, r, n, c, q[3]); });
    // One row per suffix below, in the same order. The scalar slot is null because these variants
    // exist only for the SIMD levels.
    const Five<SpheresCountVsSphere> by_k[] = {
        {{nullptr, spheres_count_vs_sphere_sse41_acc2, spheres_count_vs_sphere_avx_acc2,
          spheres_count_vs_sphere_avx2_acc2, spheres_count_vs_sphere_avx512_acc2}},
        {{nullptr, spheres_count_vs_sphere_sse41_acc4, spheres_count_vs_sphere_avx_acc4,
          spheres_count_vs_sphere_avx2_acc4, spheres_count_vs_sphere_avx512_acc4}},
        {{nullptr, spheres_count_vs_sphere_sse41_acc8, spheres_count_vs_sphere_avx_acc8,
          spheres_count_vs_sphere_avx2_acc8, spheres_count_vs_sphere_avx512_acc8}},
        {{nullptr, spheres_count_vs_sphere_sse41_acc12, spheres_count_vs_sphere_avx_acc12,
          spheres_count_vs_sphere_avx2_acc12, spheres_count_vs_sphere_avx512_acc12}},
        {{nullptr, spheres_count_vs_sphere_sse41_acc16, spheres_count_vs_sphere_avx_acc16,
          spheres_count_vs_sphere_avx2_acc16, spheres_count_vs_sphere_avx512_acc16}}};
    const char* suffixes[] = {"_acc2", "_acc4", "_acc8", "_acc12", "_acc16"};
    for (int k = 0; k < 5; ++k) {
      // Starts at 1 to step over the null scalar slot. A level the processor lacks adds no label
      // here, whereas answers() prints a dash.
      for (int l = 1; l < 5; ++l) {
        if (!supported[l]) continue;
        std::cout << ' ' << levels[l] << suffixes[k] << '=' << by_k[k].fn[l](x, y, z, r, n, c, q[3]);
      }
    }
    // The dispatcher takes a SphereSoa instead of loose columns, so it runs on a padded copy of
    // the same rows.
    std::cout << " dispatch=" << spheres_count_vs_sphere_dispatch(store(x, y, z, r, n), Sphere{c, q[3]});
  } else if (family == "spheres_vs_linear") {
    const float* r = a[3].data();
    const std::vector<float>& q = a[4];
    answers(Five<SpheresVsLinear>{{spheres_vs_linear_scalar, spheres_vs_linear_sse41, spheres_vs_linear_avx,
                                   spheres_vs_linear_avx2, spheres_vs_linear_avx512}},
            [&](auto f) { return f(x, y, z, r, n, v3(q, 0), v3(q, 3), q[6], q[7], q[8]); });
    // The instances take q[8] but the dispatcher has no such argument, so its answer is printed
    // only when q[8] is exactly positive infinity, compared by bits.
    if (std::bit_cast<std::uint32_t>(q[8]) == 0x7F800000u)
      std::cout << " dispatch=" << +spheres_vs_linear_dispatch(v3(q, 0), v3(q, 3), q[6], q[7], store(x, y, z, r, n));
  } else if (family == "spheres_vs_plane") {
    const float* r = a[3].data();
    const std::vector<float>& q = a[4];
    answers(Five<SpheresVsPlane>{{spheres_vs_plane_scalar, spheres_vs_plane_sse41, spheres_vs_plane_avx,
                                  spheres_vs_plane_avx2, spheres_vs_plane_avx512}},
            [&](auto f) { return f(x, y, z, r, n, v3(q, 0), q[3]); });
  } else if (family == "spheres_vs_cuboid") {
    const float* r = a[3].data();
    const std::vector<float>& q = a[4];
    // The query is packed as one vector, three axes and a last vector: floats 0 to 2, 3 to 11 and
    // 12 to 14.
    const Vec3f axes[3] = {v3(q, 3), v3(q, 6), v3(q, 9)};
    answers(Five<SpheresVsCuboid>{{spheres_vs_cuboid_scalar, spheres_vs_cuboid_sse41, spheres_vs_cuboid_avx,
                                   spheres_vs_cuboid_avx2, spheres_vs_cuboid_avx512}},
            [&](auto f) { return f(x, y, z, r, n, v3(q, 0), axes, v3(q, 12)); });
  } else if (family == "spheres_vs_capsule") {
    const float* r = a[3].data();
    const std::vector<float>& q = a[4];
    answers(Five<SpheresVsCapsule>{{spheres_vs_capsule_scalar, spheres_vs_capsule_sse41, spheres_vs_capsule_avx,
                                    spheres_vs_capsule_avx2, spheres_vs_capsule_avx512}},
            [&](auto f) { return f(x, y, z, r, n, v3(q, 0), v3(q, 3), q[6], q[7]); });
  } else if (family == "spheres_vs_cylinder") {
    const float* r = a[3].data();
    const std::vector<float>& q = a[4];
    answers(Five<SpheresVsCylinder>{{spheres_vs_cylinder_scalar, spheres_vs_cylinder_sse41, spheres_vs_cylinder_avx,
                                     spheres_vs_cylinder_avx2, spheres_vs_cylinder_avx512}},
            [&](auto f) { return f(x, y, z, r, n, v3(q, 0), v3(q, 3), q[6], q[7], q[8]); });
  } else if (family == "spheres_vs_spheres") {
    const std::size_t m = a[4].size();
    const float *r = a[3].data(), *bx = a[4].data(), *by = a[5].data(), *bz = a[6].data(), *br = a[7].data();
    // With an empty first set only the dispatcher answers, and the line has no per-level labels.
    // An empty second set still goes to the instances.
    if (n != 0)
      answers(Five<SpheresVsSpheres>{{spheres_vs_spheres_scalar, spheres_vs_spheres_sse41, spheres_vs_spheres_avx,
                                      spheres_vs_spheres_avx2, spheres_vs_spheres_avx512}},
              [&](auto f) { return f(x, y, z, r, n, bx, by, bz, br, m); });
    std::cout << " dispatch=" << +spheres_vs_spheres_dispatch(store(x, y, z, r, n), store(bx, by, bz, br, m));
  } else if (family == "spheres_abs_diff_eq") {
    const std::size_t m = a[4].size();
    const float *r = a[3].data(), *bx = a[4].data(), *by = a[5].data(), *bz = a[6].data(), *br = a[7].data();
    const float tol = a[8][0];
    // The instances take a single row count for both sets, so they run only when the sizes agree.
    // The dispatcher receives both stores with their own counts and also answers for unequal
    // sizes.
    if (n == m)
      answers(Five<SpheresAbsDiffEq>{{spheres_abs_diff_eq_scalar, spheres_abs_diff_eq_sse41, spheres_abs_diff_eq_avx,
                                      spheres_abs_diff_eq_avx2, spheres_abs_diff_eq_avx512}},
              [&](auto f) { return f(x, bx, y, by, z, bz, r, br, n, tol); });
    std::cout << " dispatch=" << +spheres_abs_diff_eq_dispatch(store(x, y, z, r, n), store(bx, by, bz, br, m), tol);
  } else if (family == "points_vs_polytope") {
    const std::vector<float>& planes = a[3];
    std::vector<Plane> p;
    // Four floats make a plane, the vector first and then the scalar. Writing the test as i + 3 <
    // size avoids unsigned wrap on an empty array and drops an incomplete last group: 9 floats
    // give two planes.
    for (std::size_t i = 0; i + 3 < planes.size(); i += 4) p.push_back({v3(planes, i), planes[i + 3]});
    answers(Five<PointsVsPolytope>{{points_vs_polytope_scalar, points_vs_polytope_sse41, points_vs_polytope_avx,
                                    points_vs_polytope_avx2, points_vs_polytope_avx512}},
            [&](auto f) { return f(x, y, z, n, p.data(), p.size(), a[4][0]); });
  } else if (family == "points_vs_linear") {
    const std::vector<float>& q = a[3];
    answers(Five<PointsVsLinear>{{points_vs_linear_scalar, points_vs_linear_sse41, points_vs_linear_avx,
                                  points_vs_linear_avx2, points_vs_linear_avx512}},
            [&](auto f) { return f(x, y, z, n, v3(q, 0), v3(q, 3), q[6], q[7], q[8], q[9]); });
    // This dispatcher takes the raw columns, so no store copy is needed, and its arguments are the
    // same as those of the instances.
    std::cout << " dispatch=" << +points_vs_linear_dispatch(x, y, z, n, v3(q, 0), v3(q, 3), q[6], q[7], q[8], q[9]);
  } else if (family == "points_vs_plane") {
    const std::vector<float>& q = a[3];
    answers(Five<PointsVsPlane>{{points_vs_plane_scalar, points_vs_plane_sse41, points_vs_plane_avx,
                                 points_vs_plane_avx2, points_vs_plane_avx512}},
            [&](auto f) { return f(x, y, z, n, v3(q, 0), q[3]); });
  } else if (family == "points_vs_cuboid") {
    const std::vector<float>& q = a[3];
    // Same packing as for spheres_vs_cuboid, with one more scalar at q[15].
    const Vec3f axes[3] = {v3(q, 3), v3(q, 6), v3(q, 9)};
    answers(Five<PointsVsCuboid>{{points_vs_cuboid_scalar, points_vs_cuboid_sse41, points_vs_cuboid_avx,
                                  points_vs_cuboid_avx2, points_vs_cuboid_avx512}},
            [&](auto f) { return f(x, y, z, n, v3(q, 0), axes, v3(q, 12), q[15]); });
  } else if (family == "points_vs_capsule") {
    const std::vector<float>& q = a[3];
    answers(Five<PointsVsCapsule>{{points_vs_capsule_scalar, points_vs_capsule_sse41, points_vs_capsule_avx,
                                   points_vs_capsule_avx2, points_vs_capsule_avx512}},
            [&](auto f) { return f(x, y, z, n, v3(q, 0), v3(q, 3), q[6], q[7]); });
    std::cout << " dispatch=" << +points_vs_capsule_dispatch(x, y, z, n, v3(q, 0), v3(q, 3), q[6], q[7]);
  } else if (family == "points_vs_cylinder") {
    const std::vector<float>& q = a[3];
    answers(Five<PointsVsCylinder>{{points_vs_cylinder_scalar, points_vs_cylinder_sse41, points_vs_cylinder_avx,
                                    points_vs_cylinder_avx2, points_vs_cylinder_avx512}},
            [&](auto f) { return f(x, y, z, n, v3(q, 0), v3(q, 3), q[6], q[7], q[8], q[9]); });
  } else if (family == "points_vs_polygon") {
    const std::vector<float>& q = a[3];
    // The size of the third polygon array sets m, while corners_flat below gets its own count,
    // half the floats of a[4].
    const std::size_t m = a[6].size();
    // The casts read consecutive floats as x, y pairs, which relies on Vec2f being exactly two
    // packed floats. ref only points into the arrays, so they must outlive every call that uses
    // it.
    ConvexPolygonRef ref{reinterpret_cast<const Vec2f*>(a[4].data()),
                         m,
                         nullptr,
                         0,
                         reinterpret_cast<const Vec2f*>(a[5].data()),
                         a[6].data(),
                         v3(q, 0),
                         v3(q, 3),
                         v3(q, 6),
                         v3(q, 9),
                         0.0f,
                         corners_flat(reinterpret_cast<const Vec2f*>(a[4].data()), a[4].size() / 2)};
    answers(Five<PointsVsPolygon>{{points_vs_polygon_scalar, points_vs_polygon_sse41, points_vs_polygon_avx,
                                   points_vs_polygon_avx2, points_vs_polygon_avx512}},
            [&](auto f) { return f(x, y, z, n, ref, q[12]); });
  } else {
    // An unknown name still yields an answer line, so the reader stays in step with its queries. A
    // blank line ends up here too, with an empty name.
    std::cout << " unknown=" << family;
  }
}

}  // namespace

int main() {
  lanewright::IsaFeatures f;
  lanewright::detect_isa_features(f);
  // Scalar needs no processor feature and is always on; the rest follow the order of levels.
  const bool flags[5] = {true, f.sse41, f.avx, f.avx2, f.avx512};
  std::memcpy(supported, flags, sizeof flags);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string family;
    std::size_t count = 0;
    in >> family >> count;
    // At least four arrays, empty if not sent, because run indexes the first three before it looks
    // at the name. A count that fails to parse is 0 and gives the same four empty arrays.
    Arrays arrays(count < 4 ? 4 : count);
    for (std::size_t i = 0; i < count; ++i) {
      // Starting from 0 means a length missing from the line leaves the array empty.
      std::size_t len = 0;
      in >> len;
      for (std::size_t j = 0; j < len; ++j) {
        std::string word;
        in >> word;
        // Passing bits instead of decimals keeps NaN payloads, negative zero and the last ulp
        // exact: 3f800000 becomes 1.0f. stoul throws on a missing or non-hex word, and nothing
        // here catches it.
        arrays[i].push_back(std::bit_cast<float>(std::uint32_t(std::stoul(word, nullptr, 16))));
      }
    }
    // The name goes out first because every label that run adds begins with its own space.
    std::cout << family;
    run(family, arrays);
    std::cout << '\n';
  }
  return 0;
}
