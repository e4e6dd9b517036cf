// The methods Vec2, Vec3 and Vec4 share: products and lengths, normalization, projection and
// interpolation, and the element-wise family, as the block `vector_class::algebra<V>`.
#pragma once
#include "frame/bound.h"
#include "vmath/vec_elementwise.h"
#include "vmath/vec_interp.h"
#include "vmath/vec_length.h"

namespace kv::vector_class {

// Each entry joins a Python name, a captureless lambda and the Python names of the arguments after
// the receiver, in order: clamp_length has two strings for its two doubles, length has none. The
// lambda gives one fixed signature for V, where the bare vmath name stands for several vector
// sizes and would not name a single function. The receiver is const, so results come back as new
// values. In lerp the keyword is s although the lambda calls that number t; renaming the string
// would break Python callers that pass it by keyword. An entry added here needs a vmath function
// for each V the table is instantiated with.
template <class V>
struct Algebra {
    using table = Methods<V,
        // products, lengths, normalization
        Method<"dot", [](const V& s, const V& rhs) { return vmath::dot(s, rhs); }, "rhs">,
        Method<"length", [](const V& s) { return vmath::length(s); }>,
        Method<"length_squared", [](const V& s) { return vmath::length_squared(s); }>,
        Method<"length_recip", [](const V& s) { return vmath::length_recip(s); }>,
        Method<"distance", [](const V& s, const V& rhs) { return vmath::distance(s, rhs); }, "rhs">,
        Method<"distance_squared", [](const V& s, const V& rhs) { return vmath::distance_squared(s, rhs); },
               "rhs">,
        Method<"normalize", [](const V& s) { return vmath::normalize(s); }>,
        Method<"try_normalize", [](const V& s) { return vmath::try_normalize(s); }>,
        Method<"normalize_or", [](const V& s, const V& fallback) { return vmath::normalize_or(s, fallback); },
               "fallback">,
        Method<"normalize_or_zero", [](const V& s) { return vmath::normalize_or_zero(s); }>,
        Method<"normalize_and_length", [](const V& s) { return vmath::normalize_and_length(s); }>,
        Method<"is_normalized", [](const V& s) { return vmath::is_normalized(s); }>,
        Method<"clamp_length", [](const V& s, double min, double max) { return vmath::clamp_length(s, min, max); },
               "min", "max">,
        Method<"clamp_length_max", [](const V& s, double max) { return vmath::clamp_length_max(s, max); },
               "max">,
        Method<"clamp_length_min", [](const V& s, double min) { return vmath::clamp_length_min(s, min); },
               "min">,
        // projection and interpolation
        Method<"project_onto", [](const V& s, const V& rhs) { return vmath::project_onto(s, rhs); }, "rhs">,
        Method<"reject_from", [](const V& s, const V& rhs) { return vmath::reject_from(s, rhs); }, "rhs">,
        Method<"project_onto_normalized",
               [](const V& s, const V& rhs) { return vmath::project_onto_normalized(s, rhs); }, "rhs">,
        Method<"reject_from_normalized",
               [](const V& s, const V& rhs) { return vmath::reject_from_normalized(s, rhs); }, "rhs">,
        Method<"reflect", [](const V& s, const V& normal) { return vmath::reflect(s, normal); }, "normal">,
        Method<"refract", [](const V& s, const V& normal, double eta) { return vmath::refract(s, normal, eta); },
               "normal", "eta">,
        Method<"lerp", [](const V& s, const V& rhs, double t) { return vmath::lerp(s, rhs, t); }, "rhs", "s">,
        Method<"midpoint", [](const V& s, const V& rhs) { return vmath::midpoint(s, rhs); }, "rhs">,
        Method<"move_towards", [](const V& s, const V& rhs, double d) { return vmath::move_towards(s, rhs, d); },
               "rhs", "d">,
        // element-wise
        Method<"min", [](const V& s, const V& rhs) { return vmath::min(s, rhs); }, "rhs">,
        Method<"max", [](const V& s, const V& rhs) { return vmath::max(s, rhs); }, "rhs">,
        Method<"clamp", [](const V& s, const V& min, const V& max) { return vmath::clamp(s, min, max); },
               "min", "max">,
        Method<"min_element", [](const V& s) { return vmath::min_element(s); }>,
        Method<"max_element", [](const V& s) { return vmath::max_element(s); }>,
        Method<"min_position", [](const V& s) { return vmath::min_position(s); }>,
        Method<"max_position", [](const V& s) { return vmath::max_position(s); }>,
        Method<"element_sum", [](const V& s) { return vmath::element_sum(s); }>,
        Method<"element_product", [](const V& s) { return vmath::element_product(s); }>,
        Method<"powf", [](const V& s, double n) { return vmath::powf(s, n); }, "n">,
        Method<"step", [](const V& s, const V& rhs) { return vmath::step(s, rhs); }, "rhs">,
        Method<"mul_add", [](const V& s, const V& a, const V& b) { return vmath::mul_add(s, a, b); }, "a", "b">,
        Method<"sin_cos", [](const V& s) { return vmath::sin_cos(s); }>,
        Method<"copysign", [](const V& s, const V& rhs) { return vmath::copysign(s, rhs); }, "rhs">,
        Method<"div_euclid", [](const V& s, const V& rhs) { return vmath::div_euclid(s, rhs); }, "rhs">,
        Method<"rem_euclid", [](const V& s, const V& rhs) { return vmath::rem_euclid(s, rhs); }, "rhs">,
        Method<"is_nan", [](const V& s) { return vmath::is_nan(s); }>,
        Method<"is_finite", [](const V& s) { return vmath::is_finite(s); }>,
        Method<"abs_diff_eq",
               [](const V& s, const V& rhs, double max_abs_diff) { return vmath::abs_diff_eq(s, rhs, max_abs_diff); },
               "rhs", "max_abs_diff">,
        Method<"abs", [](const V& s) { return vmath::abs(s); }>,
        Method<"signum", [](const V& s) { return vmath::signum(s); }>,
        Method<"floor", [](const V& s) { return vmath::floor(s); }>,
        Method<"ceil", [](const V& s) { return vmath::ceil(s); }>,
        Method<"trunc", [](const V& s) { return vmath::trunc(s); }>,
        Method<"round", [](const V& s) { return vmath::round(s); }>,
        Method<"fract", [](const V& s) { return vmath::fract(s); }>,
        Method<"fract_gl", [](const V& s) { return vmath::fract_gl(s); }>,
        Method<"exp", [](const V& s) { return vmath::exp(s); }>,
        Method<"exp2", [](const V& s) { return vmath::exp2(s); }>,
        Method<"ln", [](const V& s) { return vmath::ln(s); }>,
        Method<"log2", [](const V& s) { return vmath::log2(s); }>,
        Method<"sin", [](const V& s) { return vmath::sin(s); }>,
        Method<"cos", [](const V& s) { return vmath::cos(s); }>,
        Method<"sqrt", [](const V& s) { return vmath::sqrt(s); }>,
        Method<"recip", [](const V& s) { return vmath::recip(s); }>,
        Method<"saturate", [](const V& s) { return vmath::saturate(s); }>>;
};

// One constant block per vector type, which a class file lists by address, as vec4.cpp does with
// algebra<Vec4>. The address stays valid because the variable has static storage. In the
// initialiser the first table is the Methods type inside Algebra and the second is that type's own
// array. Only methods are set here; the arithmetic operators come from the slots of frame<V>, so a
// change to + or * belongs there and not in this list.
template <class V>
inline const MethodBlock algebra{.methods = Algebra<V>::table::table};

}  // namespace kv::vector_class
