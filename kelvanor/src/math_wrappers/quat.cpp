/*
 * Builds the Python class of a quaternion record from tables: operator slots, two constants, the
 * methods and the four doubles as members, gathered into blocks that `quat_class` points to.
 * Python values come in through `extract_quat`, which the header binds to the record type, and
 * results leave through `to_python` as new objects. The operators read their own record in place
 * and probe the other operand, so a value of the wrong kind can end quietly while a real exception
 * is passed on. The arithmetic itself is left to vmath, and this layer adds no normalising step.
 */
#include "math_wrappers/quat.h"

#include "convert/structural.h"
#include "math_wrappers/affine3.h"
#include "math_wrappers/euler_rot.h"
#include "math_wrappers/mat3.h"
#include "math_wrappers/mat4.h"
#include "math_wrappers/number_forms.h"
#include "math_wrappers/vec2.h"
#include "math_wrappers/vec3.h"
#include "math_wrappers/vector_class.h"
#include "vmath/affine3.h"
#include "vmath/euler.h"
#include "vmath/mat4.h"

namespace kv {

// The names stand in record order, with w last. The constructor, the member offsets and the field
// list of `quat_class` use the same order, so a change to one must be made in all of them;
// otherwise a value would come back with its components swapped.
bool extract_quat(PyObject* obj, vmath::Quat& out, Mode mode) {
    return extract_by_shape<vmath::Quat, "x", "y", "z", "w">(obj, out, mode);
}

namespace {

using vmath::Quat;
using vmath::Vec2;
using vmath::Vec3;
using value_class::make_constant;
namespace vc = vector_class;

// Quat(x=0.0, y=0.0, z=0.0, w=1.0).
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    // The defaults are the identity (0, 0, 0, 1), not zero. The array is passed by value and only
    // the arguments given overwrite it: `Quat(1, w=2)` gives (1, 0, 0, 2). A pickle state other
    // than None is read afterwards and replaces all four.
    return value_class::ComponentConstructor<Quat, "x", "y", "z", "w">::construct(type, args, kwargs, {0.0, 0.0, 0.0, 1.0});
}

// `+` and `-`: a Quat on the left, a quaternion-like value on the right; no reflected form.
template <class Op>
PyObject* componentwise(PyObject* left, PyObject* right, Op op) {
    // Python calls the same slot when the Quat is only the right operand, so `left` can be an
    // object of another type. This test has to come before `record<Quat>(left)`, which reads the
    // object's memory as a Quat.
    if (!is_exact<Quat>(left)) Py_RETURN_NOTIMPLEMENTED;
    Quat o;
    // `o` holds a value only after `Probe::ok`. The other outcomes go to `not_converted`: an
    // operand of another shape becomes NotImplemented, which gives its reflected method a turn,
    // and an exception raised while reading it is passed on.
    if (const Probe p = probe(right, o); p != Probe::ok) return not_converted(p);
    return to_python(op(record<Quat>(left), o));
}

PyObject* add(PyObject* a, PyObject* b) {
    return componentwise(a, b, [](const Quat& p, const Quat& q) { return vmath::add(p, q); });
}
PyObject* subtract(PyObject* a, PyObject* b) {
    return componentwise(a, b, [](const Quat& p, const Quat& q) { return vmath::sub(p, q); });
}

// Only quaternion / number is served: in `2.0 / q` the left operand fails the exact test, and the
// NotImplemented ends as Python's own TypeError. The divisor may be whatever `probe_number`
// accepts, not just a float, and zero is not singled out here.
PyObject* true_divide(PyObject* left, PyObject* right) {
    if (!is_exact<Quat>(left)) Py_RETURN_NOTIMPLEMENTED;
    double s;
    if (const Probe p = probe_number(right, s); p != Probe::ok) return not_converted(p);
    return to_python(vmath::div(record<Quat>(left), s));
}

// Returns null so that a caller can end with `return unsupported_mul()`. Because an error is set,
// Python stops there: when this slot is the first one tried, an `__rmul__` of the right operand
// gets no turn, unlike after the NotImplemented of `+`, `-` and `/`.
PyObject* unsupported_mul() {
    PyErr_SetString(PyExc_TypeError, "unsupported operand type for *");
    return nullptr;
}

// `*`: quaternion product, rotation of a vector, or scaling, tried in that order; a number may
// stand on the left. What converts to none of them is a TypeError, not NotImplemented. An exact
// Quat, a Vec3 of an unchanged class (which never reads as a quaternion) and an exact float take
// their fast paths; any other right operand of a Quat is read by `multiply_read`, out of their
// line, so that they need no room for what a probe reads.
[[gnu::noinline]] PyObject* multiply_read(const Quat& q, PyObject* right) {
    // The quaternion reading must come before the vector one: an object with x, y, z and w also
    // has x, y and z, and read as a vector it would lose its w without notice.
    Quat p;
    // A probe has three outcomes. `ok` returns the product, `error` leaves at once so that a later
    // probe doesn't run with an exception pending, and the remaining one means only that the
    // operand has another shape, so the next reading is tried.
    if (Probe r = probe(right, p); r == Probe::ok) return to_python(vmath::mul(q, p));
    else if (r == Probe::error) return nullptr;
    // Three plain numbers get this far: in `q * (1, 2, 3)` the tuple is one short for a
    // quaternion, so it is read as a vector and rotated.
    Vec3 v;
    if (Probe r = probe(right, v); r == Probe::ok) return to_python(vmath::mul(q, v));
    else if (r == Probe::error) return nullptr;
    // Numbers come last. The fast path in `multiply` takes exact floats only, so an int is scaled
    // here: `q * 2` fails both shapes and goes on with s = 2.0.
    double s;
    if (Probe r = probe_number(right, s); r == Probe::ok) return to_python(vmath::mul(q, s));
    else if (r == Probe::error) return nullptr;
    return unsupported_mul();
}

// One slot serves both operand orders, so the type of `left` decides which case this is. With a
// Quat on the left, every right operand is handled in the first branch; the code after it is for
// `number * quaternion` alone.
PyObject* multiply(PyObject* left, PyObject* right) {
    if (is_exact<Quat>(left)) {
        // A reference into the left object, not a copy. It holds because the caller keeps both
        // operands alive for the length of the slot call, including while `multiply_read` runs the
        // right operand's own code.
        const Quat& q = record<Quat>(left);
        if (is_exact<Quat>(right)) return to_python_computed([&] { return vmath::mul(q, record<Quat>(right)); });
        // An exact Vec3 is not enough here: the class must also be unaltered. Only then does
        // skipping the quaternion probe give the same answer as the ordered probes in
        // `multiply_read`, which a Vec3 of a changed class still goes through.
        if (is_pristine<Vec3>(right)) return to_python_computed([&] { return vmath::mul(q, record<Vec3>(right)); });
        // The exact check is what allows the unchecked `PyFloat_AS_DOUBLE`. Float subclasses and
        // ints fail it and take the slower reading.
        if (PyFloat_CheckExact(right)) return to_python(vmath::mul(q, PyFloat_AS_DOUBLE(right)));
        return multiply_read(q, right);
    }
    // Python calls this slot because one operand has it, so with no Quat on the left the code
    // relies on `right` being one and reads its record without a test. `2 * q` arrives here with s
    // = 2.0; `(1, 2, 3) * q` does too, but a tuple is no number, so it ends in the TypeError.
    double s;
    if (Probe r = probe_number(left, s); r == Probe::ok) return to_python(vmath::mul(s, record<Quat>(right)));
    else if (r == Probe::error) return nullptr;
    return unsupported_mul();
}

// Each function goes through the entry adapter for its slot's signature. There are no separate
// reflected slots at C level, which is why the binary functions must look at `left` themselves.
// Hash and comparison belong together: a type that defines comparison without a hash is made
// unhashable by Python. Comparison follows IEEE rules, so a Quat with a NaN component is unequal
// even to itself.
const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&value_class::repr<Quat>>)},
    {Py_tp_str, slot_fn(&unary_entry<&value_class::str<Quat>>)},
    {Py_tp_hash, slot_fn(&hash_entry<&value_class::hash<Quat>>)},
    {Py_tp_richcompare, slot_fn(&compare_entry<&value_class::richcompare<Quat>>)},
    {Py_nb_add, slot_fn(&binary_entry<&add>)},
    {Py_nb_subtract, slot_fn(&binary_entry<&subtract>)},
    {Py_nb_multiply, slot_fn(&binary_entry<&multiply>)},
    {Py_nb_true_divide, slot_fn(&binary_entry<&true_divide>)},
    {Py_nb_negative, slot_fn(&unary_entry<&value_class::negative<Quat>>)},
};

// Each row pairs a name with a maker and the address of a record. The address travels as `const
// void*` and `make_constant<Quat>` casts it back, so the compiler can't catch a row whose template
// argument and record differ in type.
constexpr ClassAttr constants[] = {
    {"NAN", &make_constant<Quat>, &vmath::quat::nan},
    {"IDENTITY", &make_constant<Quat>, &vmath::quat::identity},
};

// An entry holds the Python name, the function to call and the names of its Python parameters. For
// a Method the first C++ parameter is the object itself and gets no name, so `rotate_towards`
// takes three values but names two; a Static names them all. The parameter types choose the
// conversion, which is why the headers of the other value classes are included. `from` is a Python
// keyword, so an argument of that name is passed by position or through `**`. Member offsets are
// in bytes, 8 per double, hence 0, 8, 16 and 24.
const MethodBlock own{
    .methods = Methods<Quat,
    // constructors
    Static<"from_xyzw", [](double x, double y, double z, double w) { return Quat{x, y, z, w}; },
                 "x", "y", "z", "w">,
    Static<"from_array", [](const vc::FromArray<Quat>& a) { return a.v; },
                 "a">,
    Static<"from_numpy", [](const vc::FromNumpy<Quat>& a) { return a.v; }, "array">,
    Static<"from_axis_angle", [](const Vec3& axis, double angle) { return vmath::quat::from_axis_angle(axis, angle); },
                 "axis", "angle">,
    Static<"from_scaled_axis", [](const Vec3& v) { return vmath::quat::from_scaled_axis(v); }, "v">,
    Static<"from_rotation_x", [](double angle) { return vmath::quat::from_rotation_x(angle); }, "angle">,
    Static<"from_rotation_y", [](double angle) { return vmath::quat::from_rotation_y(angle); }, "angle">,
    Static<"from_rotation_z", [](double angle) { return vmath::quat::from_rotation_z(angle); }, "angle">,
    Static<"from_euler",
                 [](vmath::EulerRot order, double a, double b, double c) { return vmath::quat::from_euler(order, a, b, c); },
                 "order", "a", "b", "c">,
    Static<"from_mat3", [](const vmath::Mat3& m) { return vmath::quat::from_mat3(m); }, "mat">,
    Static<"from_mat4", [](const vmath::Mat4& m) { return vmath::quat::from_mat4(m); }, "mat">,
    Static<"from_affine3", [](const vmath::Affine3& a) { return vmath::quat::from_affine3(a); }, "a">,
    Static<"from_rotation_axes",
                 [](const Vec3& x, const Vec3& y, const Vec3& z) { return vmath::quat::from_rotation_axes(x, y, z); },
                 "x_axis", "y_axis", "z_axis">,
    Static<"from_rotation_arc", [](const Vec3& f, const Vec3& t) { return vmath::quat::from_rotation_arc(f, t); },
                 "from", "to">,
    Static<"from_rotation_arc_colinear",
                 [](const Vec3& f, const Vec3& t) { return vmath::quat::from_rotation_arc_colinear(f, t); }, "from", "to">,
    Static<"from_rotation_arc_2d", [](const Vec2& f, const Vec2& t) { return vmath::quat::from_rotation_arc_2d(f, t); },
                 "from", "to">,
    Static<"look_to_lh", [](const Vec3& dir, const Vec3& up) { return vmath::quat::look_to_lh(dir, up); },
                 "dir", "up">,
    Static<"look_to_rh", [](const Vec3& dir, const Vec3& up) { return vmath::quat::look_to_rh(dir, up); },
                 "dir", "up">,
    Static<"look_at_lh",
                 [](const Vec3& eye, const Vec3& center, const Vec3& up) { return vmath::quat::look_at_lh(eye, center, up); },
                 "eye", "center", "up">,
    Static<"look_at_rh",
                 [](const Vec3& eye, const Vec3& center, const Vec3& up) { return vmath::quat::look_at_rh(eye, center, up); },
                 "eye", "center", "up">,
    // operations
    Method<"dot", [](const Quat& q, const Quat& rhs) { return vmath::dot(q, rhs); }, "rhs">,
    Method<"length", [](const Quat& q) { return vmath::length(q); }>,
    Method<"length_squared", [](const Quat& q) { return vmath::length_squared(q); }>,
    Method<"length_recip", [](const Quat& q) { return vmath::length_recip(q); }>,
    Method<"conjugate", [](const Quat& q) { return vmath::conjugate(q); }>,
    Method<"inverse", [](const Quat& q) { return vmath::inverse(q); }>,
    Method<"mul_quat", [](const Quat& q, const Quat& rhs) { return vmath::mul_quat(q, rhs); }, "rhs">,
    Method<"mul_vec3", [](const Quat& q, const Vec3& rhs) { return vmath::mul_vec3(q, rhs); }, "rhs">,
    Method<"normalize", [](const Quat& q) { return vmath::normalize(q); }>,
    Method<"lerp", [](const Quat& q, const Quat& end, double s) { return vmath::lerp(q, end, s); }, "end", "s">,
    Method<"slerp", [](const Quat& q, const Quat& end, double s) { return vmath::slerp(q, end, s); }, "end", "s">,
    Method<"angle_between", [](const Quat& q, const Quat& rhs) { return vmath::angle_between(q, rhs); }, "rhs">,
    Method<"rotate_towards",
           [](const Quat& q, const Quat& rhs, double max_angle) { return vmath::rotate_towards(q, rhs, max_angle); },
           "rhs", "max_angle">,
    Method<"xyz", [](const Quat& q) { return vmath::xyz(q); }>,
    Method<"to_array", &value_class::to_list<Quat>>,
    Method<"to_numpy", &vc::to_numpy<Quat>>,
    Method<"__array__", &value_class::array_protocol<Quat, &vc::to_numpy<Quat>>, "dtype", "copy">,
    Method<"to_euler", [](const Quat& q, vmath::EulerRot order) { return vmath::to_euler(q, order); }, "order">,
    Method<"to_axis_angle", [](const Quat& q) { return vmath::to_axis_angle(q); }>,
    Method<"to_scaled_axis", [](const Quat& q) { return vmath::to_scaled_axis(q); }>,
    Method<"is_nan", [](const Quat& q) { return vmath::is_nan(q); }>,
    Method<"is_finite", [](const Quat& q) { return vmath::is_finite(q); }>,
    Method<"abs_diff_eq",
           [](const Quat& q, const Quat& rhs, double max_abs_diff) { return vmath::abs_diff_eq(q, rhs, max_abs_diff); },
           "rhs", "max_abs_diff">,
    Method<"is_normalized", [](const Quat& q) { return vmath::is_normalized(q); }>,
    Method<"is_near_identity", [](const Quat& q) { return vmath::is_near_identity(q); }>,
    Method<"__getnewargs_ex__", &value_class::state_args<Quat>>>::table,
    .members = Members<Quat, Member<"x", 0, double>, Member<"y", 8, double>, Member<"z", 16, double>,
                       Member<"w", 24, double>>::table,
    .attrs = constants,
    .slots = slots,
};

// The second block adds the tuple and JSON methods. It works out its count from the record size,
// 32 / 8 = 4, but the 4 in the message text is typed by hand and must be kept in step.
const MethodBlock* const blocks[] = {&own, &number_forms::block<Quat, "a sequence of 4 f64 values">};

}  // namespace

// `constinit` makes the compiler refuse an initialiser that needs code at startup, so other files
// can take this object's address or use it without depending on start order. The text before the
// `--` line has the form CPython reads as a signature; its defaults are only text and must match
// those in `construct`.
constinit ClassDef quat_class = describe<vmath::Quat>(
    "Quat(x=0.0, y=0.0, z=0.0, w=1.0, *, __pickle_state__=None)\n--\n\n", blocks, fields<"x", "y", "z", "w">);

}  // namespace kv
