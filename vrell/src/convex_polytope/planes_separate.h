// Whether one plane of a plane list has a whole query shape strictly on its outer side
// (inside is dot(normal, x) <= d; normals used as stored, dot products (x + y) + z). True
// proves the shape apart from the polytope the planes bound; false decides nothing. A NaN on
// either side of a plane's comparison makes that plane not separate; an empty list separates
// nothing. Per plane:
//   point p:              dot(n, p) > d
//   sphere (c, r):        dot(n, c) - d > r
//   capsule (a, b, r):    min(dot(n, a), dot(n, b)) - d > r, the minimum skipping a NaN side
//   cuboid (c, axes, h):  dot(n, c) - ((|dot(n, a0)| h0 + |dot(n, a1)| h1) + |dot(n, a2)| h2) > d
// Every instance gives the same answer.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using PlanesSeparatePoint = bool (*)(const Plane* planes, std::size_t count, Vec3f point);
using PlanesSeparateSphere = bool (*)(const Plane* planes, std::size_t count, Vec3f center, float radius);
using PlanesSeparateCapsule = bool (*)(const Plane* planes, std::size_t count, Vec3f a, Vec3f b, float radius);
// axes: three axes, axis 0 first.
using PlanesSeparateCuboid = bool (*)(const Plane* planes, std::size_t count, Vec3f center, const Vec3f* axes,
                                      Vec3f half_extents);

bool planes_separate_point_scalar(const Plane* planes, std::size_t count, Vec3f point);
bool planes_separate_point_sse41(const Plane* planes, std::size_t count, Vec3f point);
bool planes_separate_point_avx(const Plane* planes, std::size_t count, Vec3f point);
bool planes_separate_point_avx2(const Plane* planes, std::size_t count, Vec3f point);
bool planes_separate_point_avx512(const Plane* planes, std::size_t count, Vec3f point);
inline constexpr lanewright::KernelInstances<PlanesSeparatePoint> planes_separate_point_instances = {
    planes_separate_point_scalar, planes_separate_point_sse41, planes_separate_point_avx, planes_separate_point_avx2,
    planes_separate_point_avx512};

bool planes_separate_sphere_scalar(const Plane* planes, std::size_t count, Vec3f center, float radius);
bool planes_separate_sphere_sse41(const Plane* planes, std::size_t count, Vec3f center, float radius);
bool planes_separate_sphere_avx(const Plane* planes, std::size_t count, Vec3f center, float radius);
bool planes_separate_sphere_avx2(const Plane* planes, std::size_t count, Vec3f center, float radius);
bool planes_separate_sphere_avx512(const Plane* planes, std::size_t count, Vec3f center, float radius);
inline constexpr lanewright::KernelInstances<PlanesSeparateSphere> planes_separate_sphere_instances = {
    planes_separate_sphere_scalar, planes_separate_sphere_sse41, planes_separate_sphere_avx,
    planes_separate_sphere_avx2, planes_separate_sphere_avx512};

bool planes_separate_capsule_scalar(const Plane* planes, std::size_t count, Vec3f a, Vec3f b, float radius);
bool planes_separate_capsule_sse41(const Plane* planes, std::size_t count, Vec3f a, Vec3f b, float radius);
bool planes_separate_capsule_avx(const Plane* planes, std::size_t count, Vec3f a, Vec3f b, float radius);
bool planes_separate_capsule_avx2(const Plane* planes, std::size_t count, Vec3f a, Vec3f b, float radius);
bool planes_separate_capsule_avx512(const Plane* planes, std::size_t count, Vec3f a, Vec3f b, float radius);
inline constexpr lanewright::KernelInstances<PlanesSeparateCapsule> planes_separate_capsule_instances = {
    planes_separate_capsule_scalar, planes_separate_capsule_sse41, planes_separate_capsule_avx,
    planes_separate_capsule_avx2, planes_separate_capsule_avx512};

bool planes_separate_cuboid_scalar(const Plane* planes, std::size_t count, Vec3f center, const Vec3f* axes,
                                   Vec3f half_extents);
bool planes_separate_cuboid_sse41(const Plane* planes, std::size_t count, Vec3f center, const Vec3f* axes,
                                  Vec3f half_extents);
bool planes_separate_cuboid_avx(const Plane* planes, std::size_t count, Vec3f center, const Vec3f* axes,
                                Vec3f half_extents);
bool planes_separate_cuboid_avx2(const Plane* planes, std::size_t count, Vec3f center, const Vec3f* axes,
                                 Vec3f half_extents);
bool planes_separate_cuboid_avx512(const Plane* planes, std::size_t count, Vec3f center, const Vec3f* axes,
                                   Vec3f half_extents);
inline constexpr lanewright::KernelInstances<PlanesSeparateCuboid> planes_separate_cuboid_instances = {
    planes_separate_cuboid_scalar, planes_separate_cuboid_sse41, planes_separate_cuboid_avx,
    planes_separate_cuboid_avx2, planes_separate_cuboid_avx512};

// The instances of the current level.
bool planes_separate_point_dispatch(const Plane* planes, std::size_t count, Vec3f point);
bool planes_separate_sphere_dispatch(const Plane* planes, std::size_t count, Vec3f center, float radius);
bool planes_separate_capsule_dispatch(const Plane* planes, std::size_t count, Vec3f a, Vec3f b, float radius);
bool planes_separate_cuboid_dispatch(const Plane* planes, std::size_t count, const Cuboid& cuboid);

}  // namespace vrell
