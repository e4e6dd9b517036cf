// A sphere against the shapes it is decided against in closed form, the one test of each pair
// (pairs/pair_table.cpp). All f32, ordered comparisons (false with a NaN); touching counts as
// contact.
#pragma once

#include "shapes/records.h"

namespace vrell {

// (ra + rb)^2 >= |ca - cb|^2: the sum is squared, so its sign is lost.
bool sphere_vs_sphere(const Sphere& a, const Sphere& b);

// (r + R)^2 >= the squared distance of the centre to the nearest axis point (along z only the z
// offset is projected); rdv 0 measures to p1.
bool sphere_vs_capsule(const Sphere& s, const Capsule& c);

// r^2 >= the squared distance of the centre to the box.
bool sphere_vs_cuboid(const Sphere& s, const Cuboid& b);

// The exact distance from the centre to the solid flat-capped cylinder: over the side, over a
// cap disc, or to a cap's rim circle (the last without a square root).
bool sphere_vs_cylinder(const Sphere& s, const Cylinder& c);

// r^2 >= the squared distance of the centre to the nearest point of origin + s dir; a direction
// with |dir|^2 <= 2^-23 measures to the origin. A ray clamps s at 0, a segment to [0, 1].
bool sphere_vs_line(const Sphere& s, const Line& l);
bool sphere_vs_ray(const Sphere& s, const Ray& r);
bool sphere_vs_segment(const Sphere& s, const LineSegment& g);

// r >= dot(normal, centre) - d, the normal used as stored.
bool sphere_vs_plane(const Sphere& s, const Plane& p);

}  // namespace vrell
