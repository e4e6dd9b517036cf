// The Frenet frame and the curvature of a curve at one parameter, from its first derivative v
// and second derivative a there. Every sum of three squares or products is (x + y) + z.
#pragma once

#include "geom/vec3f.h"

namespace curlavon {

using vrell::Vec3f;

// x * (1 / sqrt(|x|^2)) when that factor is finite and positive, else (0, 0, 0): zero,
// underflowing and non-finite vectors have no direction.
Vec3f normalize_or_zero(Vec3f x);

// The unit tangent: v normalised, or zero.
Vec3f frame_tangent(Vec3f v);

// The principal normal: the part of a orthogonal to the tangent T, a - (a . T) T, normalised.
// Where v is zero it is the normalised acceleration.
Vec3f frame_normal(Vec3f v, Vec3f a);

// T x N, not normalised again; zero where T or N is zero.
Vec3f frame_binormal(Vec3f v, Vec3f a);

// |v x a| / |v|^3, or 0 when |v| < 2^-23.
float frame_curvature(Vec3f v, Vec3f a);

// The speed below which a curve has no curvature and a parameter search no Newton step.
inline constexpr float curve_epsilon = 1.1920929e-7f;  // 2^-23

}  // namespace curlavon
