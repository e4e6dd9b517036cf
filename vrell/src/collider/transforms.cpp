#include "collider/transforms.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "collider/rebuild.h"
#include "convex_polytope/transform.h"
#include "geom/affine_inverse.h"
#include "geom/stretch.h"
#include "plane/convex.h"
#include "plane/rotate.h"
#include "pointcloud/motion.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "member_sets/member_sets.h"
#include "member_sets/rows_slack.h"
#include "shapes/bounding.h"
#include "shapes/transform.h"
#include "column_kernels/column_buffer.h"
#include "column_kernels/sphere_columns.h"
#include "column_kernels/transforms/column_transforms.h"

namespace vrell {

namespace {

// Each motion moves the members (point, dir, record, polytope, cloud) and the member spheres
// (columns). The bounds rows are then derived from the moved members, never moved themselves: a
// row moved by each map in turn drifts from its member by the rounding of every map.

// x -> x + t.
struct Translation {
  static constexpr bool kKeepsShapes = true;
  Vec3f t;
  Vec3f point(Vec3f p) const { return add(p, t); }
  Vec3f dir(Vec3f v) const { return v; }
  template <class R>
  R record(const R& r) const {
    return translated(r, t);
  }
  void polytope(ConvexPolytope& p) const { translate_polytope(p, t); }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_translated(c, t); }
  void columns(SphereSoa& s) const { translate_columns(s, t); }
};

// x -> M x.
struct MatrixTurn {
  static constexpr bool kKeepsShapes = false;
  Mat3f m;
  Vec3f point(Vec3f p) const { return apply(m, p); }
  Vec3f dir(Vec3f v) const { return apply(m, v); }
  template <class R>
  R record(const R& r) const {
    return rotated(r, m);
  }
  void polytope(ConvexPolytope& p) const { rotate_polytope_mat(p, m); }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_rotated(c, m); }
  void columns(SphereSoa& s) const { rotate_columns(s, m); }
};

// The matrix of v -> rotate(q, v): its columns are the images of the unit vectors.
Mat3f quat_turn_matrix(const Quatf& q) { return {rotate(q, {1, 0, 0}), rotate(q, {0, 1, 0}), rotate(q, {0, 0, 1})}; }

// x -> q(x) for the members, which lengthens by |q|^2. The member spheres move by the same map (for
// a unit q by the rotation matrix of q, which is that map up to rounding); the point clouds, like
// Pointcloud.rotated_quat, by the rotation matrix R of q, which for a q that is not of unit length
// is not a multiple of a rotation.
struct QuatTurn {
  static constexpr bool kKeepsShapes = false;
  Quatf q;
  Vec3f point(Vec3f p) const { return rotate(q, p); }
  Vec3f dir(Vec3f v) const { return rotate(q, v); }
  template <class R>
  R record(const R& r) const {
    return rotated(r, q);
  }
  void polytope(ConvexPolytope& p) const { rotate_polytope_quat(p, q); }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_rotated(c, q); }
  void columns(SphereSoa& s) const {
    rotate_columns(s, stretch_bound(q) == 1.0f ? quat_matrix(q) : quat_turn_matrix(q));
  }
};

// x -> M x + t.
struct AffineMap {
  static constexpr bool kKeepsShapes = false;
  Affine3f a;
  Vec3f point(Vec3f p) const { return apply_point(a, p); }
  Vec3f dir(Vec3f v) const { return apply_vector(a, v); }
  template <class R>
  R record(const R& r) const {
    return transformed(r, a);
  }
  void polytope(ConvexPolytope& p) const { transform_polytope(p, a); }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_transformed(c, a); }
  void columns(SphereSoa& s) const { transform_columns(s, a); }
};

// x -> the member scaled about its own anchor (collider_scaled; its clouds, polygons and
// polytopes apart).
struct Scaling {
  float f;
  template <class R>
  R record(const R& r) const {
    return scaled(r, f);
  }
};

// The bounds rows of a member set written in place, row i once for member i, each folded into the
// set's reach and, when there is one, into the fold of the collider's sphere: the store is
// allocated once at the size a set builder gives it (stride n rounded up to a multiple of 32, the
// rows past n zero). The fold is kept here while the rows are written, where the stores of the
// rows cannot alias it, and handed back at the end.
class RowsOut {
 public:
  RowsOut(SphereSoa& rows, RowsReach& reach, SphereFold* fold, std::uint64_t n) : reach_(reach), out_(fold) {
    const std::uint64_t stride = round_up_32(n);
    rows = {std::vector<float>(column_buffer_size(4, stride), 0.0f), stride, n};
    reach_ = {};
    if (out_) fold_ = *out_;
    stride_ = stride;
    at_ = rows.buffer.data();
  }
  RowsOut(const RowsOut&) = delete;
  RowsOut& operator=(const RowsOut&) = delete;
  ~RowsOut() {
    if (out_) *out_ = fold_;
  }
  [[gnu::always_inline]] void put(std::uint64_t i, const Sphere& row) {
    at_[i] = row.center.x;
    at_[stride_ + i] = row.center.y;
    at_[2 * stride_ + i] = row.center.z;
    at_[3 * stride_ + i] = row.radius;
    add_row_reach(reach_, row);
    if (out_) fold_.add(row);
  }

 private:
  RowsReach& reach_;
  SphereFold* out_;
  SphereFold fold_;
  std::uint64_t stride_ = 0;
  float* at_ = nullptr;
};

// How the rows of a capsule, cylinder or cuboid store are records (member_sets/capsule_soa.h,
// member_sets/cuboid_soa.h).
template <class Kind>
struct AxisRows {
  static constexpr std::uint64_t kColumns = kCapsuleColumns;
  static AxisShape<Kind> record(const float (&v)[kColumns]) { return capsule_of_row<Kind>(v); }
  static void row(const AxisShape<Kind>& r, float (&v)[kColumns]) { capsule_row_of(r, v); }
};
struct CuboidRows {
  static constexpr std::uint64_t kColumns = kCuboidColumns;
  static Cuboid record(const float (&v)[kColumns]) { return cuboid_of_row(v); }
  static void row(const Cuboid& r, float (&v)[kColumns]) { cuboid_row_of(r, v); }
};

// A column store set of the source's records moved, each row read, moved and written once with
// its bounds row: the store of exactly n rows and its bounds as the set builders make them
// (capsule_set_from_records, cuboid_set_from_records), without a list of records between.
template <class Rows, class Store, class Map>
void map_store_set(BoundedSet<Store>& out, const BoundedSet<Store>& source, const Map& map, SphereFold* fold) {
  // The map's own copy, which the stores below cannot alias, so that what it derives from its
  // values once (a quaternion's w^2 - |b|^2) stays in registers over the rows.
  const Map m = map;
  constexpr std::uint64_t k = Rows::kColumns;
  const Store& from = source.items;
  check_column_buffer(from.buffer, k, from.stride, from.count);
  const std::uint64_t n = from.count;
  out.items = {std::vector<float>(column_buffer_size(k, n), 0.0f), n, n};
  RowsOut rows(out.bounds, out.reach, fold, n);
  const float* in = from.buffer.data();
  float* to = out.items.buffer.data();
  for (std::uint64_t i = 0; i < n; ++i) {
    float v[k];
    for (std::uint64_t c = 0; c < k; ++c) v[c] = in[c * from.stride + i];
    const auto moved = m.record(Rows::record(v));
    Rows::row(moved, v);
    for (std::uint64_t c = 0; c < k; ++c) to[c * n + i] = v[c];
    rows.put(i, member_bounding_sphere(moved));
  }
}

// A list set of the source's items copied and moved in place, each with its bounds row.
template <class Item, class Move>
void map_list_set(BoundedSet<std::vector<Item>>& out, const BoundedSet<std::vector<Item>>& source, SphereFold* fold,
                  Move&& move) {
  out.items = source.items;
  RowsOut rows(out.bounds, out.reach, fold, out.items.size());
  for (std::size_t i = 0; i < out.items.size(); ++i) {
    move(out.items[i]);
    rows.put(i, member_bounding_sphere(out.items[i]));
  }
}

// A plain list (planes, lines, rays) of the source's items moved.
template <class Item, class Motion>
void map_list(std::vector<Item>& out, const std::vector<Item>& source, const Motion& m) {
  out = source;
  for (Item& item : out) item = m.record(item);
}

// The rows of a store as they are, into the collider's sphere (and into a reach, when given).
void fold_rows(const SphereSoa& rows, RowsReach* reach, SphereFold& fold) {
  const SphereColumns r = sphere_columns(rows);
  for (std::size_t i = 0; i < r.n; ++i) {
    const Sphere row{{r.x[i], r.y[i], r.z[i]}, r.r[i]};
    if (reach) add_row_reach(*reach, row);
    fold.add(row);
  }
}

// The member spheres: the source's live rows in a store of their own size (stride rounded up to
// a multiple of 32), moved there by the motion's column transform, then read for their reach and
// the collider's sphere.
template <class Motion>
void move_spheres(Collider& c, const SphereSoa& source, const Motion& m, SphereFold& fold) {
  const SphereColumns from = sphere_columns(source);
  const std::uint64_t stride = round_up_32(from.n);
  c.spheres = {std::vector<float>(column_buffer_size(4, stride), 0.0f), stride, from.n};
  float* to = c.spheres.buffer.data();
  const float* const columns[4] = {from.x, from.y, from.z, from.r};
  for (std::uint64_t k = 0; k < 4; ++k) std::copy_n(columns[k], from.n, to + k * stride);
  m.columns(c.spheres);
  c.spheres_reach = {};
  fold_rows(c.spheres, &c.spheres_reach, fold);
}

// A member of a list set moved in place: each kind's own motion.
template <class Motion>
void move_item(const Motion& m, ConvexPolygon& g) {
  if constexpr (std::is_same_v<Motion, QuatTurn>) {
    rotate_polygon_quat(g, m.q);
  } else {
    g.center = m.point(g.center);
    g.normal = m.dir(g.normal);
    g.u_axis = m.dir(g.u_axis);
    g.v_axis = m.dir(g.v_axis);
    for (Vec3f& v : g.vertices_3d) v = m.point(v);
  }
}
template <class Motion>
void move_item(const Motion& m, ConvexPolytope& p) {
  m.polytope(p);
}
template <class Motion>
void move_item(const Motion& m, Vec3f& p) {
  p = m.point(p);
}
template <class Motion>
void move_item(const Motion& m, LineSegment& g) {
  g = m.record(g);
}

// The moved clouds, each made once from its source (a cloud's motion copies its tree), and their
// rows and slack.
template <class Motion>
PointcloudSet moved_clouds(const std::vector<Pointcloud>& clouds, const Motion& m) {
  std::vector<Pointcloud> out;
  out.reserve(clouds.size());
  for (const Pointcloud& cloud : clouds) out.push_back(m.cloud(cloud));
  return pointcloud_set_from_records(std::move(out));
}

// Kind K's set of the moved collider made from the source's, its rows folded into `fold`.
template <class K, class Motion>
void move_kind(Collider& c, const Collider& source, const Motion& m, SphereFold& fold) {
  auto& out = K::set(c);
  const auto& from = K::set(source);
  using Set = std::remove_cvref_t<decltype(out)>;
  if constexpr (std::is_same_v<K, SphereMembers>) {
    move_spheres(c, from, m, fold);
  } else if constexpr (std::is_same_v<Set, PointcloudSet>) {
    out = moved_clouds(from.items, m);
    fold_rows(out.bounds, nullptr, fold);
  } else if constexpr (!kBounded<K>) {
    map_list(out, from, m);
  } else if constexpr (std::is_same_v<Set, CapsuleSet>) {
    map_store_set<AxisRows<AxisKindOf<typename K::Record>>>(out, from, m, &fold);
  } else if constexpr (std::is_same_v<Set, CuboidSet>) {
    map_store_set<CuboidRows>(out, from, m, &fold);
  } else {
    map_list_set(out, from, &fold, [&](typename K::Record& item) { move_item(m, item); });
  }
}

// Each set whose bit is set is made from the source's moved members, its bounds rows derived from
// them as they are written and folded into the sphere in the order of collider_sphere_of_rows; the
// others hold no member (every writer of a set sets its bit) and stay empty, so that a small
// collider's motion costs what moving its members costs, with one allocation for each store it
// fills.
template <class Motion>
Collider moved(const Collider& source, const Motion& m) {
  const ShapeKindMask mask = source.mask;
  Collider c;
  c.mask = mask;
  SphereFold fold;
  for_each_kind<RowOrder>([&]<class K>(K) {
    if (mask & kBit<K>) move_kind<K>(c, source, m, fold);
  });
  // The sphere is the fold of the rows, as a decoded state folds it from its members (a cloud row of
  // radius +infinity makes it infinite). Without a bounded member, or with a plane, a line or a
  // ray, whose radius is +infinity whatever the rows, only its centre moves.
  if (fold.started && !collider_has_unbounded_member(c))
    c.bounding_sphere = fold.sphere;
  else
    c.bounding_sphere = {m.point(source.bounding_sphere.center), source.bounding_sphere.radius};
  // A motion keeps the number of rows: a collider without a tree (fewer than kTreeRows rows) has
  // none after it either, and a tree keeps its shape with its boxes made anew.
  if (source.tree.built) {
    c.tree = source.tree;
    member_tree_refit(c.tree, c, Motion::kKeepsShapes);
  }
  return c;
}

// A member of a list set scaled in place about its own anchor: each kind's own scaling.
void scale_item(float f, ConvexPolygon& g) {
  for (Vec2f& v : g.vertices_2d) v = {v.x * f, v.y * f};
  convex_polygon_update_edges(g);
  convex_polygon_update_vertices_3d(g);
}
void scale_item(float f, ConvexPolytope& p) {
  for (Plane& plane : p.planes) plane.d = plane.d * f;
  for (Vec3f& v : p.vertices) v = scale(v, f);
  p.obb.center = scale(p.obb.center, f);
  p.obb.half_extents = scale(p.obb.half_extents, f);
}
void scale_item(float f, LineSegment& g) { g = Scaling{f}.record(g); }

// Kind K's set of the scaled collider from the source's (the clouds apart: collider_scaled makes
// them first, as they can fail).
template <class K>
void scale_kind(Collider& c, const Collider& source, float f) {
  auto& out = K::set(c);
  const auto& from = K::set(source);
  using Set = std::remove_cvref_t<decltype(out)>;
  const Scaling s{f};
  if constexpr (std::is_same_v<K, PointcloudMembers>) {
  } else if constexpr (std::is_same_v<K, SphereMembers>) {
    out = from;
    scale_columns(out, f);
    K::reach(c) = rows_reach(out);
  } else if constexpr (std::is_same_v<K, PointMembers>) {
    out = from;  // a point is its own anchor
  } else if constexpr (!kBounded<K>) {
    map_list(out, from, s);
  } else if constexpr (std::is_same_v<Set, CapsuleSet>) {
    map_store_set<AxisRows<AxisKindOf<typename K::Record>>>(out, from, s, nullptr);
  } else if constexpr (std::is_same_v<Set, CuboidSet>) {
    map_store_set<CuboidRows>(out, from, s, nullptr);
  } else {
    map_list_set(out, from, nullptr, [&](typename K::Record& item) { scale_item(f, item); });
  }
}

}  // namespace

Collider collider_translated(const Collider& c, Vec3f t) { return moved(c, Translation{t}); }
Collider collider_rotated(const Collider& c, const Mat3f& m) { return moved(c, MatrixTurn{m}); }
Collider collider_rotated(const Collider& c, const Quatf& q) { return moved(c, QuatTurn{q}); }
Collider collider_transformed(const Collider& c, const Affine3f& a) { return moved(c, AffineMap{a}); }

std::variant<Collider, CaptFailure> collider_scaled(const Collider& source, float f, lanewright::PollMeter& meter) {
  std::vector<Pointcloud> clouds;
  clouds.reserve(source.pointclouds.items.size());
  for (const Pointcloud& p : source.pointclouds.items) {
    auto made = pointcloud_scaled(p, f, meter);
    if (auto* failure = std::get_if<CaptFailure>(&made)) return *failure;
    clouds.push_back(std::move(std::get<Pointcloud>(made)));
  }
  Collider c;
  c.mask = source.mask;
  c.pointclouds = pointcloud_set_from_records(std::move(clouds));
  for_each_kind<MemberKinds>([&]<class K>(K) { scale_kind<K>(c, source, f); });
  c.bounding_sphere = collider_sphere_of_sets(c);
  c.tree = source.tree;
  member_tree_refit(c.tree, c);
  return c;
}

}  // namespace vrell
