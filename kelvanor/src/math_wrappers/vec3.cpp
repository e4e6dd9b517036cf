/*
 * Assembles the Python class of the 3-vector from shared `vector_class` blocks, the tuple and JSON
 * block and a block of its own with the methods special to three dimensions. Arguments are
 * converted by the types the lambdas declare, the work is done in vmath, and the result goes back
 * by its return type. `extract_vec3` is the way in for other wrappers too, such as the quaternion
 * product, which probes for a vector after it has ruled out a quaternion.
 */
#include "math_wrappers/vec3.h"

#include "convert/structural.h"
#include "math_wrappers/mat3.h"
#include "math_wrappers/number_forms.h"
#include "math_wrappers/vec2.h"
#include "math_wrappers/vec4.h"
#include "math_wrappers/vector_class.h"
#include "math_wrappers/vector_methods.h"
#include "vmath/vec_rotation.h"

namespace kv {

// Three names, so a plain sequence must hold three numbers. That length is what lets `q * (1, 2,
// 3)` be told from a product with four numbers.
bool extract_vec3(PyObject* obj, vmath::Vec3& out, Mode mode) {
    return extract_by_shape<vmath::Vec3, "x", "y", "z">(obj, out, mode);
}

namespace {

using vmath::Vec3;
using vmath::Vec4;
using value_class::make_constant;

// Rows are matched by hand: the Python name, the maker for Vec3 and the address of a Vec3 record.
// The maker casts the address back without a check, so a record of another type would be read as
// three doubles all the same.
constexpr ClassAttr constants[] = {
    {"ZERO", &make_constant<Vec3>, &vmath::vec3::zero},
    {"ONE", &make_constant<Vec3>, &vmath::vec3::one},
    {"NEG_ONE", &make_constant<Vec3>, &vmath::vec3::neg_one},
    {"X", &make_constant<Vec3>, &vmath::vec3::unit_x},
    {"Y", &make_constant<Vec3>, &vmath::vec3::unit_y},
    {"Z", &make_constant<Vec3>, &vmath::vec3::unit_z},
    {"NEG_X", &make_constant<Vec3>, &vmath::vec3::neg_x},
    {"NEG_Y", &make_constant<Vec3>, &vmath::vec3::neg_y},
    {"NEG_Z", &make_constant<Vec3>, &vmath::vec3::neg_z},
    {"INFINITY", &make_constant<Vec3>, &vmath::vec3::infinity},
    {"NEG_INFINITY", &make_constant<Vec3>, &vmath::vec3::neg_infinity},
    {"NAN", &make_constant<Vec3>, &vmath::vec3::nan},
};

// The string lists fix the keywords Python callers use, and they need not agree with the C++
// names: the third value of `slerp` is `t` in the lambda but `s` to the caller, while the lambda's
// own `s` is the vector itself. `from_homogeneous` and `from_spherical` are Static, so they have
// no such first value and name every parameter. They take a Vec4 and a Mat3, which is why those
// two headers are included.
const MethodBlock own{
    .methods = Methods<Vec3,
    Method<"extend", [](const Vec3& v, double w) { return vmath::extend(v, w); }, "w">,
    Method<"truncate", [](const Vec3& v) { return vmath::truncate(v); }>,
    Method<"to_homogeneous", [](const Vec3& v) { return vmath::to_homogeneous(v); }>,
    Static<"from_homogeneous", [](const Vec4& v) { return vmath::vec3::from_homogeneous(v); }, "v">,
    Method<"cross", [](const Vec3& s, const Vec3& rhs) { return vmath::cross(s, rhs); }, "rhs">,
    Method<"slerp", [](const Vec3& s, const Vec3& rhs, double t) { return vmath::slerp(s, rhs, t); },
           "rhs", "s">,
    Method<"rotate_x", [](const Vec3& s, double angle) { return vmath::rotate_x(s, angle); }, "angle">,
    Method<"rotate_y", [](const Vec3& s, double angle) { return vmath::rotate_y(s, angle); }, "angle">,
    Method<"rotate_z", [](const Vec3& s, double angle) { return vmath::rotate_z(s, angle); }, "angle">,
    Method<"rotate_axis", [](const Vec3& s, const Vec3& axis, double angle) { return vmath::rotate_axis(s, axis, angle); },
           "axis", "angle">,
    Method<"angle_between", [](const Vec3& s, const Vec3& rhs) { return vmath::angle_between(s, rhs); },
           "rhs">,
    Method<"rotate_towards",
           [](const Vec3& s, const Vec3& rhs, double max_angle) { return vmath::rotate_towards(s, rhs, max_angle); },
           "rhs", "max_angle">,
    Method<"any_orthogonal_vector", [](const Vec3& s) { return vmath::any_orthogonal_vector(s); }>,
    Method<"any_orthonormal_vector", [](const Vec3& s) { return vmath::any_orthonormal_vector(s); }>,
    Method<"any_orthonormal_pair", [](const Vec3& s) { return vmath::any_orthonormal_pair(s); }>,
    Method<"angle",
           [](const Vec3& s, const std::optional<Vec3>& ref_axis) {
               // `ref_axis` may be left out; the optional is passed on as it is, so vmath decides
               // what an absent axis means.
               const vmath::AngleResult r = vmath::angle(s, ref_axis);
               // vmath reports failure as a value beside the matrix, not as a Python error. It
               // must be looked at before the matrix is used, and this is where it becomes a
               // ValueError with vmath's own message.
               if (r.error) raise(PyExc_ValueError, vmath::message(*r.error));
               return r.matrix;
           },
           "ref_axis">,
    Static<"from_spherical",
                 [](const vmath::Mat3& rotation, double radius) { return vmath::vec3::from_spherical(rotation, radius); },
                 "rotation", "radius">>::table,
    .attrs = constants,
};

// The last block takes its count from the record, 24 / 8 = 3, and the text names what the JSON
// reader expects; the 3 in it is not derived and has to be kept equal by hand.
const MethodBlock* const blocks[] = {&vector_class::frame<Vec3>, &vector_class::with_components<Vec3>, &own,
                                     &vector_class::algebra<Vec3>,
                                     &number_forms::block<Vec3, "a sequence of 3 f64 values">};

}  // namespace

// The signature text, the field names and the names in `extract_vec3` all state the order x, y, z
// separately, and nothing here compares them, so change them together.
constinit ClassDef vec3_class = describe<vmath::Vec3>("Vec3(x=0.0, y=0.0, z=0.0, *, __pickle_state__=None)\n--\n\n",
                                                      blocks, fields<"x", "y", "z">);

}  // namespace kv
