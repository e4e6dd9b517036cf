/*
 * Assembles the Python class of the 2-vector. Most of its behaviour comes from blocks in
 * `vector_class` that are instantiated for the record; this code adds the methods special to two
 * dimensions, the constants and the converter. `vec2_class` ties the blocks together, and the
 * header binds it to the record type so that other wrappers can take and return the vector.
 */
#include "math_wrappers/vec2.h"

#include "convert/structural.h"
#include "math_wrappers/vector_class.h"
#include "math_wrappers/vector_methods.h"
#include "math_wrappers/vec3.h"
#include "vmath/vec_rotation.h"

namespace kv {

// `mode` is handed on as it is, so the same reading serves reporting callers and quiet probes.
// `(3, 4)` gives x = 3.0 and y = 4.0, while a tuple of three numbers has the wrong length.
bool extract_vec2(PyObject* obj, vmath::Vec2& out, Mode mode) { return extract_by_shape<vmath::Vec2, "x", "y">(obj, out, mode); }

namespace {

using vmath::Vec2;
using value_class::make_constant;

// The record behind each row is kept as an untyped address, so the type in `make_constant` must be
// that of the record.
constexpr ClassAttr constants[] = {
    {"ZERO", &make_constant<Vec2>, &vmath::vec2::zero},
    {"ONE", &make_constant<Vec2>, &vmath::vec2::one},
    {"NEG_ONE", &make_constant<Vec2>, &vmath::vec2::neg_one},
    {"X", &make_constant<Vec2>, &vmath::vec2::unit_x},
    {"Y", &make_constant<Vec2>, &vmath::vec2::unit_y},
    {"NEG_X", &make_constant<Vec2>, &vmath::vec2::neg_x},
    {"NEG_Y", &make_constant<Vec2>, &vmath::vec2::neg_y},
    {"INFINITY", &make_constant<Vec2>, &vmath::vec2::infinity},
    {"NEG_INFINITY", &make_constant<Vec2>, &vmath::vec2::neg_infinity},
    {"NAN", &make_constant<Vec2>, &vmath::vec2::nan},
};

// The first lambda parameter is the vector the method is called on; the strings name only those
// after it.
const MethodBlock own{
    .methods = Methods<Vec2,
                       Method<"extend", [](const Vec2& v, double z) { return vmath::extend(v, z); }, "z">,
                       Method<"perp", [](const Vec2& s) { return vmath::perp(s); }>,
                       Method<"perp_dot", [](const Vec2& s, const Vec2& rhs) { return vmath::perp_dot(s, rhs); }, "rhs">,
                       Method<"rotate", [](const Vec2& s, const Vec2& rhs) { return vmath::rotate(s, rhs); }, "rhs">,
                       Method<"angle_to", [](const Vec2& s, const Vec2& rhs) { return vmath::angle_to(s, rhs); }, "rhs">,
                       Method<"rotate_towards",
                              [](const Vec2& s, const Vec2& rhs, double max_angle) {
                                  // The wrapper sets no range for `max_angle`: the converted
                                  // double is passed on unchanged.
                                  return vmath::rotate_towards(s, rhs, max_angle);
                              },
                              "rhs", "max_angle">>::table,
    .attrs = constants,
};

// Pointers to blocks, so the shared ones are instantiated per record type and not copied into this
// class. Unlike the list in vec3.cpp, this one has no `number_forms` block.
const MethodBlock* const blocks[] = {&vector_class::frame<Vec2>, &vector_class::with_components<Vec2>, &own,
                                     &vector_class::algebra<Vec2>};

}  // namespace

// The field names repeat the order given in `extract_vec2`; keep the two alike. Since this is
// constant initialisation, only the addresses of the blocks can be used here, not the contents of
// `own`.
constinit ClassDef vec2_class =
    describe<vmath::Vec2>("Vec2(x=0.0, y=0.0, *, __pickle_state__=None)\n--\n\n", blocks, fields<"x", "y">);

}  // namespace kv
