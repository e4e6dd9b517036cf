// The methods Vec2, Vec3 and Vec4 share: products and lengths, normalization, projection and
// interpolation, and the element-wise family. Each class adds its table to its registration list.
#pragma once
#include "math_wrappers/value_traits.h"
#include "vmath/vec_elementwise.h"
#include "vmath/vec_interp.h"
#include "vmath/vec_length.h"

namespace kv::vector_class {

template <class V, Str Cls>
struct SharedMethods {
    static inline const PyMethodDef methods[] = {
        // products, lengths, normalization
        Method<Cls, "dot", [](const V& s, const V& rhs) { return vmath::dot(s, rhs); }, "rhs">::def(),
        Method<Cls, "length", [](const V& s) { return vmath::length(s); }>::def(),
        Method<Cls, "length_squared", [](const V& s) { return vmath::length_squared(s); }>::def(),
        Method<Cls, "length_recip", [](const V& s) { return vmath::length_recip(s); }>::def(),
        Method<Cls, "distance", [](const V& s, const V& rhs) { return vmath::distance(s, rhs); }, "rhs">::def(),
        Method<Cls, "distance_squared", [](const V& s, const V& rhs) { return vmath::distance_squared(s, rhs); },
               "rhs">::def(),
        Method<Cls, "normalize", [](const V& s) { return vmath::normalize(s); }>::def(),
        Method<Cls, "try_normalize", [](const V& s) { return vmath::try_normalize(s); }>::def(),
        Method<Cls, "normalize_or", [](const V& s, const V& fallback) { return vmath::normalize_or(s, fallback); },
               "fallback">::def(),
        Method<Cls, "normalize_or_zero", [](const V& s) { return vmath::normalize_or_zero(s); }>::def(),
        Method<Cls, "normalize_and_length", [](const V& s) { return vmath::normalize_and_length(s); }>::def(),
        Method<Cls, "is_normalized", [](const V& s) { return vmath::is_normalized(s); }>::def(),
        Method<Cls, "clamp_length", [](const V& s, double min, double max) { return vmath::clamp_length(s, min, max); },
               "min", "max">::def(),
        Method<Cls, "clamp_length_max", [](const V& s, double max) { return vmath::clamp_length_max(s, max); },
               "max">::def(),
        Method<Cls, "clamp_length_min", [](const V& s, double min) { return vmath::clamp_length_min(s, min); },
               "min">::def(),
        // projection and interpolation
        Method<Cls, "project_onto", [](const V& s, const V& rhs) { return vmath::project_onto(s, rhs); }, "rhs">::def(),
        Method<Cls, "reject_from", [](const V& s, const V& rhs) { return vmath::reject_from(s, rhs); }, "rhs">::def(),
        Method<Cls, "project_onto_normalized",
               [](const V& s, const V& rhs) { return vmath::project_onto_normalized(s, rhs); }, "rhs">::def(),
        Method<Cls, "reject_from_normalized",
               [](const V& s, const V& rhs) { return vmath::reject_from_normalized(s, rhs); }, "rhs">::def(),
        Method<Cls, "reflect", [](const V& s, const V& normal) { return vmath::reflect(s, normal); }, "normal">::def(),
        Method<Cls, "refract", [](const V& s, const V& normal, double eta) { return vmath::refract(s, normal, eta); },
               "normal", "eta">::def(),
        Method<Cls, "lerp", [](const V& s, const V& rhs, double t) { return vmath::lerp(s, rhs, t); }, "rhs", "s">::def(),
        Method<Cls, "midpoint", [](const V& s, const V& rhs) { return vmath::midpoint(s, rhs); }, "rhs">::def(),
        Method<Cls, "move_towards", [](const V& s, const V& rhs, double d) { return vmath::move_towards(s, rhs, d); },
               "rhs", "d">::def(),
        // element-wise
        Method<Cls, "min", [](const V& s, const V& rhs) { return vmath::min(s, rhs); }, "rhs">::def(),
        Method<Cls, "max", [](const V& s, const V& rhs) { return vmath::max(s, rhs); }, "rhs">::def(),
        Method<Cls, "clamp", [](const V& s, const V& min, const V& max) { return vmath::clamp(s, min, max); },
               "min", "max">::def(),
        Method<Cls, "min_element", [](const V& s) { return vmath::min_element(s); }>::def(),
        Method<Cls, "max_element", [](const V& s) { return vmath::max_element(s); }>::def(),
        Method<Cls, "min_position", [](const V& s) { return vmath::min_position(s); }>::def(),
        Method<Cls, "max_position", [](const V& s) { return vmath::max_position(s); }>::def(),
        Method<Cls, "element_sum", [](const V& s) { return vmath::element_sum(s); }>::def(),
        Method<Cls, "element_product", [](const V& s) { return vmath::element_product(s); }>::def(),
        Method<Cls, "powf", [](const V& s, double n) { return vmath::powf(s, n); }, "n">::def(),
        Method<Cls, "step", [](const V& s, const V& rhs) { return vmath::step(s, rhs); }, "rhs">::def(),
        Method<Cls, "mul_add", [](const V& s, const V& a, const V& b) { return vmath::mul_add(s, a, b); }, "a", "b">::def(),
        Method<Cls, "sin_cos", [](const V& s) { return vmath::sin_cos(s); }>::def(),
        Method<Cls, "copysign", [](const V& s, const V& rhs) { return vmath::copysign(s, rhs); }, "rhs">::def(),
        Method<Cls, "div_euclid", [](const V& s, const V& rhs) { return vmath::div_euclid(s, rhs); }, "rhs">::def(),
        Method<Cls, "rem_euclid", [](const V& s, const V& rhs) { return vmath::rem_euclid(s, rhs); }, "rhs">::def(),
        Method<Cls, "is_nan", [](const V& s) { return vmath::is_nan(s); }>::def(),
        Method<Cls, "is_finite", [](const V& s) { return vmath::is_finite(s); }>::def(),
        Method<Cls, "abs_diff_eq",
               [](const V& s, const V& rhs, double max_abs_diff) { return vmath::abs_diff_eq(s, rhs, max_abs_diff); },
               "rhs", "max_abs_diff">::def(),
        Method<Cls, "abs", [](const V& s) { return vmath::abs(s); }>::def(),
        Method<Cls, "signum", [](const V& s) { return vmath::signum(s); }>::def(),
        Method<Cls, "floor", [](const V& s) { return vmath::floor(s); }>::def(),
        Method<Cls, "ceil", [](const V& s) { return vmath::ceil(s); }>::def(),
        Method<Cls, "trunc", [](const V& s) { return vmath::trunc(s); }>::def(),
        Method<Cls, "round", [](const V& s) { return vmath::round(s); }>::def(),
        Method<Cls, "fract", [](const V& s) { return vmath::fract(s); }>::def(),
        Method<Cls, "fract_gl", [](const V& s) { return vmath::fract_gl(s); }>::def(),
        Method<Cls, "exp", [](const V& s) { return vmath::exp(s); }>::def(),
        Method<Cls, "exp2", [](const V& s) { return vmath::exp2(s); }>::def(),
        Method<Cls, "ln", [](const V& s) { return vmath::ln(s); }>::def(),
        Method<Cls, "log2", [](const V& s) { return vmath::log2(s); }>::def(),
        Method<Cls, "sin", [](const V& s) { return vmath::sin(s); }>::def(),
        Method<Cls, "cos", [](const V& s) { return vmath::cos(s); }>::def(),
        Method<Cls, "sqrt", [](const V& s) { return vmath::sqrt(s); }>::def(),
        Method<Cls, "recip", [](const V& s) { return vmath::recip(s); }>::def(),
        Method<Cls, "saturate", [](const V& s) { return vmath::saturate(s); }>::def(),
    };
    static inline const MethodBlock block{.methods = methods};
};

}  // namespace kv::vector_class
