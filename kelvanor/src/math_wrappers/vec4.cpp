/*
 * Builds the Python class for the double-precision 4-vector from blocks of members. Shared
 * templates instantiated for Vec4 supply construction, operators, conversions and algebra, and the
 * local block adds the named constants and truncate. vec4_class joins that block list to the four
 * field names, the same names extract_vec4 uses to read other Python objects.
 */
#include "math_wrappers/vec4.h"

#include "convert/structural.h"
#include "math_wrappers/vector_class.h"
#include "math_wrappers/vec3.h"
#include "math_wrappers/vector_methods.h"

namespace kv {

bool extract_vec4(PyObject* obj, vmath::Vec4& out, Mode mode) {
    return extract_by_shape<vmath::Vec4, "x", "y", "z", "w">(obj, out, mode);
}

namespace {

using vmath::Vec4;
using value_class::make_constant;

constexpr ClassAttr constants[] = {
    {"ZERO", &make_constant<Vec4>, &vmath::vec4::zero},
    {"ONE", &make_constant<Vec4>, &vmath::vec4::one},
    {"NEG_ONE", &make_constant<Vec4>, &vmath::vec4::neg_one},
    {"X", &make_constant<Vec4>, &vmath::vec4::unit_x},
    {"Y", &make_constant<Vec4>, &vmath::vec4::unit_y},
    {"Z", &make_constant<Vec4>, &vmath::vec4::unit_z},
    {"W", &make_constant<Vec4>, &vmath::vec4::unit_w},
    {"NEG_X", &make_constant<Vec4>, &vmath::vec4::neg_x},
    {"NEG_Y", &make_constant<Vec4>, &vmath::vec4::neg_y},
    {"NEG_Z", &make_constant<Vec4>, &vmath::vec4::neg_z},
    {"NEG_W", &make_constant<Vec4>, &vmath::vec4::neg_w},
    {"INFINITY", &make_constant<Vec4>, &vmath::vec4::infinity},
    {"NEG_INFINITY", &make_constant<Vec4>, &vmath::vec4::neg_infinity},
    {"NAN", &make_constant<Vec4>, &vmath::vec4::nan},
};

const MethodBlock own{
    .methods = Methods<Vec4, Method<"truncate", [](const Vec4& v) { return vmath::truncate(v); }>>::table,
    .attrs = constants,
};

const MethodBlock* const blocks[] = {&vector_class::frame<Vec4>, &vector_class::with_components<Vec4>, &own,
                                     &vector_class::algebra<Vec4>};

}  // namespace

// The text up to the -- line follows CPython's signature convention, so introspection reports it
// as the call signature. constinit has the definition initialised at compile time, before any
// dynamic initialiser could use it.
constinit ClassDef vec4_class = describe<vmath::Vec4>("Vec4(x=0.0, y=0.0, z=0.0, w=0.0, *, __pickle_state__=None)\n--\n\n",
                                                      blocks, fields<"x", "y", "z", "w">);

}  // namespace kv
