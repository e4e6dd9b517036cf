// Quat: the double-precision quaternion (x, y, z, w), never normalised implicitly.
#include "codec/pickle/value_state.h"
#include "dataclass.h"
#include "math_wrappers/number_forms.h"
#include "math_wrappers/vector_class.h"
#include "vmath/affine3.h"
#include "vmath/euler.h"
#include "vmath/mat4.h"
#include "vmath/quat.h"

namespace kv {

constinit ClassDef quat_class{.name = "Quat",
                              .doc = "Quat(x=0.0, y=0.0, z=0.0, w=1.0, *, __pickle_state__=None)\n--\n\n",
                              .record_size = sizeof(vmath::Quat),
                              .dealloc = &dealloc_record<vmath::Quat>};

namespace {

using vmath::Quat;
using vmath::Vec2;
using vmath::Vec3;
namespace vc = vector_class;

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"x", "y", "z", "w"};
    static constexpr FunctionDescription desc{"Quat", "__new__", params, 0, pickle_state_kw};
    PyObject* bound[5];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::array<double, 4> c = {0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 4; ++i) {
        if (bound[i] && !read_f64(bound[i], c[i])) {
            add_param_note(params[i]);
            return nullptr;
        }
    }
    if (PyObject* state = bound[4]; state && state != Py_None) {
        std::vector<std::uint8_t> bytes;
        if (!state_arg_bytes(state, bytes)) return nullptr;
        if (auto error = kelvanor::pickle::decode_quat_state(bytes, c)) {
            PyErr_SetString(PyExc_ValueError, error->message().c_str());
            return nullptr;
        }
    }
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj) new (PyObject_GetTypeData(obj, type)) Quat{c[0], c[1], c[2], c[3]};
    return obj;
}

// `+` and `-`: a Quat on the left, a quaternion-like value on the right; no reflected form.
template <class Op>
PyObject* componentwise(PyObject* left, PyObject* right, Op op) {
    if (!is_instance(left, quat_class)) Py_RETURN_NOTIMPLEMENTED;
    Quat o;
    if (!extract_quat(right, o, Mode::quiet)) {
        if (!discard_probe_error()) return nullptr;
        Py_RETURN_NOTIMPLEMENTED;
    }
    return to_python(op(record<Quat>(left), o));
}

PyObject* add(PyObject* a, PyObject* b) {
    return componentwise(a, b, [](const Quat& p, const Quat& q) { return vmath::add(p, q); });
}
PyObject* subtract(PyObject* a, PyObject* b) {
    return componentwise(a, b, [](const Quat& p, const Quat& q) { return vmath::sub(p, q); });
}

PyObject* true_divide(PyObject* left, PyObject* right) {
    if (!is_instance(left, quat_class)) Py_RETURN_NOTIMPLEMENTED;
    double s;
    if (!read_f64(right, s, Mode::quiet)) {
        if (!discard_probe_error()) return nullptr;
        Py_RETURN_NOTIMPLEMENTED;
    }
    return to_python(vmath::div(record<Quat>(left), s));
}

PyObject* unsupported_mul() {
    PyErr_SetString(PyExc_TypeError, "unsupported operand type for *");
    return nullptr;
}

// `*`: quaternion product, rotation of a vector, or scaling, tried in that order; a number may
// stand on the left. What converts to none of them is a TypeError, not NotImplemented.
PyObject* multiply(PyObject* left, PyObject* right) {
    if (is_instance(left, quat_class)) {
        const Quat& q = record<Quat>(left);
        Quat p;
        if (extract_quat(right, p, Mode::quiet)) return to_python(vmath::mul(q, p));
        if (!discard_probe_error()) return nullptr;
        Vec3 v;
        if (extract_vec3(right, v, Mode::quiet)) return to_python(vmath::mul(q, v));
        if (!discard_probe_error()) return nullptr;
        double s;
        if (read_f64(right, s, Mode::quiet)) return to_python(vmath::mul(q, s));
        if (!discard_probe_error()) return nullptr;
        return unsupported_mul();
    }
    double s;
    if (read_f64(left, s, Mode::quiet)) return to_python(vmath::mul(s, record<Quat>(right)));
    if (!discard_probe_error()) return nullptr;
    return unsupported_mul();
}

PyObject* negative(PyObject* self) { return to_python(vmath::neg(record<Quat>(self))); }

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&vc::repr<Quat>>)},
    {Py_tp_str, slot_fn(&unary_entry<&vc::str<Quat>>)},
    {Py_tp_hash, slot_fn(&hash_entry<&vc::hash<Quat>>)},
    {Py_tp_richcompare, slot_fn(&compare_entry<&vc::richcompare<Quat>>)},
    {Py_nb_add, slot_fn(&binary_entry<&add>)},
    {Py_nb_subtract, slot_fn(&binary_entry<&subtract>)},
    {Py_nb_multiply, slot_fn(&binary_entry<&multiply>)},
    {Py_nb_true_divide, slot_fn(&binary_entry<&true_divide>)},
    {Py_nb_negative, slot_fn(&unary_entry<&negative>)},
};

const PyGetSetDef getters[] = {
    getter<&vc::component<Quat, 0>>("x"),
    getter<&vc::component<Quat, 1>>("y"),
    getter<&vc::component<Quat, 2>>("z"),
    getter<&vc::component<Quat, 3>>("w"),
};

constexpr ClassAttr constants[] = {
    {"NAN", &vc::make_constant<Quat>, &vmath::quat::nan},
    {"IDENTITY", &vc::make_constant<Quat>, &vmath::quat::identity},
};

const PyMethodDef constructors[] = {
    StaticMethod<"Quat", "from_xyzw", [](double x, double y, double z, double w) { return Quat{x, y, z, w}; },
                 "x", "y", "z", "w">::def(),
    StaticMethod<"Quat", "from_array", [](const vc::FromArray<Quat>& a) { return a.v; },
                 "a">::def(),
    StaticMethod<"Quat", "from_numpy", [](const vc::FromNumpy<Quat>& a) { return a.v; }, "array">::def(),
    StaticMethod<"Quat", "from_axis_angle", [](const Vec3& axis, double angle) { return vmath::quat::from_axis_angle(axis, angle); },
                 "axis", "angle">::def(),
    StaticMethod<"Quat", "from_scaled_axis", [](const Vec3& v) { return vmath::quat::from_scaled_axis(v); }, "v">::def(),
    StaticMethod<"Quat", "from_rotation_x", [](double angle) { return vmath::quat::from_rotation_x(angle); }, "angle">::def(),
    StaticMethod<"Quat", "from_rotation_y", [](double angle) { return vmath::quat::from_rotation_y(angle); }, "angle">::def(),
    StaticMethod<"Quat", "from_rotation_z", [](double angle) { return vmath::quat::from_rotation_z(angle); }, "angle">::def(),
    StaticMethod<"Quat", "from_euler",
                 [](vmath::EulerRot order, double a, double b, double c) { return vmath::quat::from_euler(order, a, b, c); },
                 "order", "a", "b", "c">::def(),
    StaticMethod<"Quat", "from_mat3", [](const vmath::Mat3& m) { return vmath::quat::from_mat3(m); }, "mat">::def(),
    StaticMethod<"Quat", "from_mat4", [](const vmath::Mat4& m) { return vmath::quat::from_mat4(m); }, "mat">::def(),
    StaticMethod<"Quat", "from_affine3", [](const vmath::Affine3& a) { return vmath::quat::from_affine3(a); }, "a">::def(),
    StaticMethod<"Quat", "from_rotation_axes",
                 [](const Vec3& x, const Vec3& y, const Vec3& z) { return vmath::quat::from_rotation_axes(x, y, z); },
                 "x_axis", "y_axis", "z_axis">::def(),
    StaticMethod<"Quat", "from_rotation_arc", [](const Vec3& f, const Vec3& t) { return vmath::quat::from_rotation_arc(f, t); },
                 "from", "to">::def(),
    StaticMethod<"Quat", "from_rotation_arc_colinear",
                 [](const Vec3& f, const Vec3& t) { return vmath::quat::from_rotation_arc_colinear(f, t); }, "from", "to">::def(),
    StaticMethod<"Quat", "from_rotation_arc_2d", [](const Vec2& f, const Vec2& t) { return vmath::quat::from_rotation_arc_2d(f, t); },
                 "from", "to">::def(),
    StaticMethod<"Quat", "look_to_lh", [](const Vec3& dir, const Vec3& up) { return vmath::quat::look_to_lh(dir, up); },
                 "dir", "up">::def(),
    StaticMethod<"Quat", "look_to_rh", [](const Vec3& dir, const Vec3& up) { return vmath::quat::look_to_rh(dir, up); },
                 "dir", "up">::def(),
    StaticMethod<"Quat", "look_at_lh",
                 [](const Vec3& eye, const Vec3& center, const Vec3& up) { return vmath::quat::look_at_lh(eye, center, up); },
                 "eye", "center", "up">::def(),
    StaticMethod<"Quat", "look_at_rh",
                 [](const Vec3& eye, const Vec3& center, const Vec3& up) { return vmath::quat::look_at_rh(eye, center, up); },
                 "eye", "center", "up">::def(),
};

const PyMethodDef methods[] = {
    Method<"Quat", "dot", [](const Quat& q, const Quat& rhs) { return vmath::dot(q, rhs); }, "rhs">::def(),
    Method<"Quat", "length", [](const Quat& q) { return vmath::length(q); }>::def(),
    Method<"Quat", "length_squared", [](const Quat& q) { return vmath::length_squared(q); }>::def(),
    Method<"Quat", "length_recip", [](const Quat& q) { return vmath::length_recip(q); }>::def(),
    Method<"Quat", "conjugate", [](const Quat& q) { return vmath::conjugate(q); }>::def(),
    Method<"Quat", "inverse", [](const Quat& q) { return vmath::inverse(q); }>::def(),
    Method<"Quat", "mul_quat", [](const Quat& q, const Quat& rhs) { return vmath::mul_quat(q, rhs); }, "rhs">::def(),
    Method<"Quat", "mul_vec3", [](const Quat& q, const Vec3& rhs) { return vmath::mul_vec3(q, rhs); }, "rhs">::def(),
    Method<"Quat", "normalize", [](const Quat& q) { return vmath::normalize(q); }>::def(),
    Method<"Quat", "lerp", [](const Quat& q, const Quat& end, double s) { return vmath::lerp(q, end, s); }, "end", "s">::def(),
    Method<"Quat", "slerp", [](const Quat& q, const Quat& end, double s) { return vmath::slerp(q, end, s); }, "end", "s">::def(),
    Method<"Quat", "angle_between", [](const Quat& q, const Quat& rhs) { return vmath::angle_between(q, rhs); }, "rhs">::def(),
    Method<"Quat", "rotate_towards",
           [](const Quat& q, const Quat& rhs, double max_angle) { return vmath::rotate_towards(q, rhs, max_angle); },
           "rhs", "max_angle">::def(),
    Method<"Quat", "xyz", [](const Quat& q) { return vmath::xyz(q); }>::def(),
    Method<"Quat", "to_array", [](const Quat& q) { return vc::to_list(q); }>::def(),
    Method<"Quat", "to_numpy", [](const Quat& q) { return vc::to_numpy(q); }>::def(),
    Method<"Quat", "__array__", [](const Quat& q) { return vc::to_numpy(q); }>::def(),
    Method<"Quat", "to_euler", [](const Quat& q, vmath::EulerRot order) { return vmath::to_euler(q, order); }, "order">::def(),
    Method<"Quat", "to_axis_angle", [](const Quat& q) { return vmath::to_axis_angle(q); }>::def(),
    Method<"Quat", "to_scaled_axis", [](const Quat& q) { return vmath::to_scaled_axis(q); }>::def(),
    Method<"Quat", "is_nan", [](const Quat& q) { return vmath::is_nan(q); }>::def(),
    Method<"Quat", "is_finite", [](const Quat& q) { return vmath::is_finite(q); }>::def(),
    Method<"Quat", "abs_diff_eq",
           [](const Quat& q, const Quat& rhs, double max_abs_diff) { return vmath::abs_diff_eq(q, rhs, max_abs_diff); },
           "rhs", "max_abs_diff">::def(),
    Method<"Quat", "is_normalized", [](const Quat& q) { return vmath::is_normalized(q); }>::def(),
    Method<"Quat", "is_near_identity", [](const Quat& q) { return vmath::is_near_identity(q); }>::def(),
    noargs_method<&vc::getnewargs<Quat>>("__getnewargs_ex__", "__getnewargs_ex__($self)\n--\n\n"),
};

const MethodBlock frame_block{.methods = methods, .getters = getters, .attrs = constants, .slots = slots};
const MethodBlock constructor_block{.methods = constructors};
BlockRegistration frame_registration(quat_class, frame_block);
BlockRegistration constructor_registration(quat_class, constructor_block);
BlockRegistration form_registration(quat_class, number_forms::Methods<Quat, "Quat", "a sequence of 4 f64 values">::block);
DataclassBlock quat_dataclass(quat_class, "x", "y", "z", "w");

}  // namespace

}  // namespace kv
