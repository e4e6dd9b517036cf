// In-place maps of a polytope record: planes, vertices and box move together; the box is not
// fitted again, but under the motions its half extents grow to any vertex that the motion's
// rounding carried past them, while its axes are orthonormal.
#pragma once

#include "convex_polytope/record.h"
#include "geom/vec3f.h"

namespace vrell {

// Scaling about the origin by s: offsets s d, vertices s v, box centre s c and half extents
// s h; normals, box axes and axis_aligned kept.
void scale_polytope(ConvexPolytope& polytope, float s);

// Translation by t: offsets d + dot(n, t), vertices and box centre + t; the rest kept.
void translate_polytope(ConvexPolytope& polytope, Vec3f t);

// The matrix alone (no translation term, so offsets stay exactly as they are): normals M n,
// vertices and box centre M v, box axes M a, axis_aligned re-derived; half extents kept.
void rotate_polytope_mat(ConvexPolytope& polytope, const Mat3f& m);

// Normals n' = M n with offsets d' = dot(n', t) + d (exact for a rotation with a translation;
// the normals are not carried by the inverse transpose); vertices and the box centre M v + t;
// box axes M a; axis_aligned re-derived.
void transform_polytope(ConvexPolytope& polytope, const Affine3f& map);

// Rotation about the origin by an unnormalised quaternion: normals, vertices, box centre and
// axes rotated; offsets and half extents kept; axis_aligned re-derived.
void rotate_polytope_quat(ConvexPolytope& polytope, const Quatf& q);

}  // namespace vrell
