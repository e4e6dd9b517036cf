// Mat3: the double-precision 3×3 matrix, stored column-major.
#include "math_wrappers/mat3.h"

#include "convert/structural.h"
#include "math_wrappers/matrix_class.h"
#include "math_wrappers/number_forms.h"
#include "math_wrappers/vec2.h"
#include "vmath/projection.h"

namespace kv {

// Number 3 * c + r of the nine is row r of column c, so number 5 is the last component of y_axis.
// A Mat4 gives sixteen numbers and is refused; from_mat4 converts one.
bool extract_mat3(PyObject* obj, vmath::Mat3& out, Mode mode) { return extract_by_cols_array(obj, out, mode); }

namespace {

using vmath::Mat3;
using vmath::Mat4;
using vmath::Vec2;
using vmath::Vec3;
namespace mc = matrix_class;

using getters = Getters<Mat3, Getter<"x_axis", &mc::column<Mat3, 0>>, Getter<"y_axis", &mc::column<Mat3, 1>>, Getter<"z_axis", &mc::column<Mat3, 2>>>;

// ClassAttr is one type for the Mat3 and Mat4 constants alike, so the argument of make_constant
// carries the matrix type and must match the object whose address follows.
constexpr ClassAttr constants[] = {
    {"NAN", &value_class::make_constant<Mat3>, &vmath::mat3::nan},
    {"ZERO", &value_class::make_constant<Mat3>, &vmath::mat3::zero},
    {"IDENTITY", &value_class::make_constant<Mat3>, &vmath::mat3::identity},
};

// Leaves out column i and row j of m: i = 1, j = 2 keeps columns 0, 2, 3 and rows 0, 1, 3.
Mat3 from_mat4_minor(const Mat4& m, mc::Index i, mc::Index j) {
    // Index is unsigned and a negative Python int already fails in its conversion, so an upper
    // bound is enough. With i = 4 and j = 4 the column is the one reported.
    if (i.v > 3) raise(PyExc_IndexError, "column index out of range");
    if (j.v > 3) raise(PyExc_IndexError, "row index out of range");
    // The dereference relies on both checks above and on raise not returning.
    return *vmath::mat3::from_mat4_minor(m, i.v, j.v);
}

// A callable's parameter types choose the Python conversions, and the names after it match by
// position. A Method's first parameter is the matrix itself and gets no name, so mul_vec3 lists
// just rhs.
const MethodBlock own{
    .methods = Methods<Mat3,
    // constructors
    Static<"from_cols",
                 [](const Vec3& x_axis, const Vec3& y_axis, const Vec3& z_axis) {
                     // Columns (1, 2, 3), (4, 5, 6), (7, 8, 9) give row 0 = (1, 4, 7).
                     return vmath::mat3::from_cols(x_axis, y_axis, z_axis);
                 },
                 "x_axis", "y_axis", "z_axis">,
    Static<"from_mat4", [](const Mat4& m) { return vmath::mat3::from_mat4(m); }, "m">,
    Static<"from_mat4_minor", &from_mat4_minor, "m", "i", "j">,
    Static<"from_scaled_axis", [](const Vec3& v) { return vmath::mat3::from_scaled_axis(v); },
                 "v">,
    Static<"from_angle", [](double angle) { return vmath::mat3::from_angle(angle); }, "angle">,
    Static<"from_scale", [](const Vec2& scale) { return vmath::mat3::from_scale(scale); },
                 "scale">,
    Static<"from_translation", [](const Vec2& t) { return vmath::mat3::from_translation(t); },
                 "translation">,
    Static<"from_scale_angle_translation",
                 [](const Vec2& scale, double angle, const Vec2& translation) {
                     return vmath::mat3::from_scale_angle_translation(scale, angle, translation);
                 },
                 "scale", "angle", "translation">,
    Static<"look_to_lh", [](const Vec3& dir, const Vec3& up) { return vmath::mat3::look_to_lh(dir, up); },
                 "dir", "up">,
    Static<"look_to_rh", [](const Vec3& dir, const Vec3& up) { return vmath::mat3::look_to_rh(dir, up); },
                 "dir", "up">,
    // products with vectors and matrices
    Method<"mul_vec3", [](const Mat3& m, const Vec3& rhs) { return vmath::mul_vec3(m, rhs); }, "rhs">,
    Method<"mul_transpose_vec3", [](const Mat3& m, const Vec3& rhs) { return vmath::mul_transpose_vec3(m, rhs); },
           "rhs">,
    Method<"transform_point2", [](const Mat3& m, const Vec2& rhs) { return vmath::transform_point2(m, rhs); },
           "rhs">,
    Method<"transform_vector2", [](const Mat3& m, const Vec2& rhs) { return vmath::transform_vector2(m, rhs); },
           "rhs">,
    Method<"add_mat3", [](const Mat3& m, const Mat3& rhs) { return vmath::add_mat3(m, rhs); }, "rhs">,
    Method<"sub_mat3", [](const Mat3& m, const Mat3& rhs) { return vmath::sub_mat3(m, rhs); }, "rhs">,
    Method<"mul_mat3", [](const Mat3& m, const Mat3& rhs) { return vmath::mul_mat3(m, rhs); }, "rhs">>::table,
    .getters = getters::table,
    .attrs = constants,
};

const MethodBlock* const blocks[] = {&mc::shared<Mat3>, &own, &number_forms::block<Mat3, "a sequence of 9 f64 values">};

}  // namespace

// The axes default to None because a pickle state can replace them; with neither, construct raises
// ValueError. constinit has the descriptor ready before any run-time initialization of globals.
constinit ClassDef mat3_class = describe<vmath::Mat3>("Mat3(x_axis=None, y_axis=None, z_axis=None, *, __pickle_state__=None)\n--\n\n", blocks,
                                                      fields<"x_axis", "y_axis", "z_axis">);

}  // namespace kv
