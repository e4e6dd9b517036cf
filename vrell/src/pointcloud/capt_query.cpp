// The search tree's query: one descent to the leaf whose cell holds the centre, the leaf-box
// test, then the leaf kernel over the leaf's rows.
#include <bit>
#include <cstdint>

#include "pointcloud/capt.h"
#include "pointcloud/points_vs_sphere.h"
#include "varying/fault.h"

namespace vrell {

bool capt_query_sphere(const CaptTree& tree, const Vec3f& q, float r) {
  const float reach = r + tree.r_point;
  const float rsq = reach * reach;
  const float* tests = tree.tests.data();
  const std::size_t n_tests = tree.tests.size();
  const float c[3] = {q.x, q.y, q.z};
  // A centre on a split value goes to the upper child, a NaN coordinate to the lower one.
  std::size_t node = 0;
  unsigned k = 0;
  for (int level = std::countr_one(n_tests); level > 0; --level) {
    node = 2 * node + (c[k] >= tests[node] ? 2 : 1);
    k = k == 2 ? 0 : k + 1;
  }
  if (tree.aabbs.empty()) return false;  // no leaves: an all-zero record
  const std::size_t j = node - n_tests;
  if (j >= tree.aabbs.size() || j + 1 >= tree.starts.size()) lanewright::internal_fault("index out of range");

  const Aabb& box = tree.aabbs[j];
  const float cx = q.x < box.lo.x ? box.lo.x : (box.hi.x < q.x ? box.hi.x : q.x);
  const float cy = q.y < box.lo.y ? box.lo.y : (box.hi.y < q.y ? box.hi.y : q.y);
  const float cz = q.z < box.lo.z ? box.lo.z : (box.hi.z < q.z ? box.hi.z : q.z);
  const float dx = q.x - cx, dy = q.y - cy, dz = q.z - cz;
  if ((dx * dx + dy * dy) + dz * dz > rsq) return false;

  const std::uint32_t begin = tree.starts[j], end = tree.starts[j + 1];
  for (const AlignedFloats& column : tree.afforded)
    if (begin > end || end > column.size()) lanewright::internal_fault("index out of range");
  const std::size_t rows = end - begin;
  return points_vs_sphere_dispatch(tree.afforded[0].data() + begin, rows, tree.afforded[1].data() + begin, rows,
                                   tree.afforded[2].data() + begin, rows, q, rsq);
}

}  // namespace vrell
