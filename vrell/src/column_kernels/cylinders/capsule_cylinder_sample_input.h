// The input of the capsule-samples-against-cylinder test: the constants it works with, the
// sampled capsule (axis start a = cap_p1, axis vector d = cap_dir, radius r) and the solid
// flat-capped cylinder (axis start c = cyl_p1, axis vector e = cyl_dir, radius R, its |e|^2
// and its rdv = 1 / |e|^2, or 0 for |e|^2 <= 2^-23, both as supplied), as the scalar member
// takes it; the lane members take the same fields as lane vectors, one pair per lane
// (capsule_samples_vs_cylinder.h). Plain data, safe to include anywhere.
#pragma once

namespace vrell {

struct CapsuleCylinderSampleInput {
  using F = float;
  F zero, one, half, four, eps;
  F cyl_dir_len_sq, cyl_rdv;
  F cap_p1[3], cap_dir[3];
  F cap_radius, cap_radius_sq;
  F cyl_p1[3], cyl_dir[3];
  F cyl_radius, cyl_radius_sq;
};

}  // namespace vrell
