// The search tree's query: one descent to the leaf whose cell holds the centre, the leaf-box
// test, then the leaf kernel over the leaf's rows.
#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "pointcloud/capt.h"
#include "pointcloud/points_vs_sphere.h"
#include "varying/fault.h"

namespace vrell {

namespace {

// The leaf node of centre c: from node 0, node becomes 2 node + 2 when c[k] >= tests[node]
// (ordered: a NaN goes to the lower child), else 2 node + 1, k cycling x, y, z. Three levels
// at a time: the seven split values below a node whose depth is a multiple of 3 are compared
// at once (x against the node, y against its two children, z against its four grandchildren,
// each group in one lane comparison), and the path follows from the comparison bits, so only
// one load per three levels waits for the last.
std::size_t descend(const float* tests, int depth, const float c[3]) {
  const __m128 y = _mm_set1_ps(c[1]), z = _mm_set1_ps(c[2]);
  std::size_t node = 0;
  for (; depth >= 3; depth -= 3) {
    const __m128 children = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(tests + 2 * node + 1)));
    const unsigned s0 = c[0] >= tests[node] ? 1 : 0;
    const unsigned ys = unsigned(_mm_movemask_ps(_mm_cmpge_ps(y, children)));
    const unsigned zs = unsigned(_mm_movemask_ps(_mm_cmpge_ps(z, _mm_loadu_ps(tests + 4 * node + 3))));
    const unsigned s1 = (ys >> s0) & 1u;
    const unsigned s2 = (zs >> (2 * s0 + s1)) & 1u;
    node = 8 * node + 7 + (4 * s0 + 2 * s1 + s2);
  }
  for (unsigned k = 0; depth > 0; --depth, ++k) node = 2 * node + (c[k] >= tests[node] ? 2 : 1);
  return node;
}

// The squared distance from q to the box, each coordinate clamped as c = lo where q < lo, else
// hi where hi < q, else q (so a NaN coordinate stays), summed as (dx^2 + dy^2) + dz^2.
float box_distance_sq(const Aabb& box, const Vec3f& q) {
  const __m128 p = _mm_setr_ps(q.x, q.y, q.z, 0.0f);
  const __m128 lo = _mm_loadu_ps(&box.lo.x);                 // lo.x lo.y lo.z hi.x
  const __m128 hi_shifted = _mm_loadu_ps(&box.lo.z);         // lo.z hi.x hi.y hi.z
  const __m128 hi = _mm_shuffle_ps(hi_shifted, hi_shifted, _MM_SHUFFLE(0, 3, 2, 1));
  const __m128 below = _mm_cmplt_ps(p, lo), above = _mm_cmplt_ps(hi, p);
  const __m128 inside = _mm_or_ps(_mm_and_ps(above, hi), _mm_andnot_ps(above, p));
  const __m128 c = _mm_or_ps(_mm_and_ps(below, lo), _mm_andnot_ps(below, inside));
  const __m128 d = _mm_sub_ps(p, c);
  const __m128 d2 = _mm_mul_ps(d, d);
  const __m128 xy = _mm_add_ss(d2, _mm_shuffle_ps(d2, d2, _MM_SHUFFLE(1, 1, 1, 1)));
  return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(d2, d2)));
}

}  // namespace

bool capt_query_sphere(const CaptTree& tree, const Vec3f& q, float r) {
  const float reach = r + tree.r_point;
  const float rsq = reach * reach;
  const std::size_t n_tests = tree.tests.size();
  const float c[3] = {q.x, q.y, q.z};
  const std::size_t node = descend(tree.tests.data(), std::countr_one(n_tests), c);
  if (tree.aabbs.empty()) return false;  // no leaves: an all-zero record
  const std::size_t j = node - n_tests;
  if (j >= tree.aabbs.size() || j + 1 >= tree.starts.size()) lanewright::internal_fault("index out of range");

  if (box_distance_sq(tree.aabbs[j], q) > rsq) return false;

  const std::uint32_t begin = tree.starts[j], end = tree.starts[j + 1];
  for (const AlignedFloats& column : tree.afforded)
    if (begin > end || end > column.size()) lanewright::internal_fault("index out of range");
  const std::size_t rows = end - begin;
  return points_vs_sphere_dispatch(tree.afforded[0].data() + begin, rows, tree.afforded[1].data() + begin, rows,
                                   tree.afforded[2].data() + begin, rows, q, rsq);
}

}  // namespace vrell
