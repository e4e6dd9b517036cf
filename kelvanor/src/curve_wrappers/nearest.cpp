/*
 * Binds the result of a closest-point query to Python: a parameter, a point and a squared
 * distance, all held as f32. Such a record can come from a curve's nearest method, from the
 * constructor, from a pickle state or from the attributes of another object. The inputs are not
 * checked against each other, so a hand-built record may hold a dist_sq that fits no curve.
 */
#include "curve_wrappers/nearest.h"

#include "convert/structural.h"
#include "codec/text/number_text.h"
#include "curve_wrappers/curve_class.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kv {

using curlavon::Nearest;
using curve_class::f32;

bool extract_nearest(PyObject* obj, Nearest& out) {
    // Only the exact class is copied whole; a subclass instance is read attribute by attribute.
    if (is_exact<Nearest>(obj)) [[likely]] {
        out = record<Nearest>(obj);
        return true;
    }
    // Attributes are read in the order t, point, dist_sq, and the first failure decides the error.
    // The local keeps out unchanged until all three have been read.
    Nearest n;
    vmath::Vec3 point;
    if (!curve_class::read_f32_attribute(obj, interned<"t">.get(), n.t)) return false;
    if (!read_attribute_as<"point">(obj, point, Mode::report)) return false;
    if (!curve_class::read_f32_attribute(obj, interned<"dist_sq">.get(), n.dist_sq)) return false;
    // The point arrives as an f64 Vec3 and loses precision here, as the two floats do inside
    // read_f32_attribute.
    n.point = vrell::narrow(point);
    out = n;
    return true;
}

namespace {

// Nearest(t=None, point=None, dist_sq=None, *, __pickle_state__=None).
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"t", "point", "dist_sq"};
    static constexpr FunctionDescription desc{"Nearest", "__new__", params, 0, pickle_state_kw};
    // Three parameters and, last, the keyword-only state.
    PyObject* bound[4];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<double> t, dist_sq;
    std::optional<vmath::Vec3> point;
    // Each argument is converted before the state is examined, so a wrong type is reported even
    // when the state would replace it. The note names the parameter at fault.
    if (!Arg<std::optional<double>>::get(bound[0], t)) {
        add_param_note("t");
        return nullptr;
    }
    if (!Arg<std::optional<vmath::Vec3>>::get(bound[1], point)) {
        add_param_note("point");
        return nullptr;
    }
    if (!Arg<std::optional<double>>::get(bound[2], dist_sq)) {
        add_param_note("dist_sq");
        return nullptr;
    }
    Nearest rec{};
    // The state replaces all three arguments; they are not merged, so Nearest(t=0.5,
    // __pickle_state__=s) takes its t from s.
    if (PyObject* state = bound[3]; state && state != Py_None) {
        if (!curve_class::read_state(state, rec)) return nullptr;
    } else if (t && point && dist_sq) {
        rec = {f32(*t), vrell::narrow(*point), f32(*dist_sq)};
    } else {
        PyErr_SetString(PyExc_ValueError, "Nearest requires t, point, dist_sq arguments");
        return nullptr;
    }
    return curve_class::new_of_type(type, rec);
}

// Prints the stored f32 values in constructor order, with the point as a bracketed triple and not
// as a Vec3 text.
PyObject* repr(PyObject* self) {
    const Nearest& n = record<Nearest>(self);
    std::string s = "Nearest(t=";
    kelvanor::text::append_positional_f32(s, n.t);
    s += ", point=[";
    kelvanor::text::append_positional_f32(s, n.point.x);
    s += ", ";
    kelvanor::text::append_positional_f32(s, n.point.y);
    s += ", ";
    kelvanor::text::append_positional_f32(s, n.point.z);
    s += "], dist_sq=";
    kelvanor::text::append_positional_f32(s, n.dist_sq);
    s += ")";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
};

// distance uses the f64 kernel, whereas a curve's own distance method uses the f32 one, so the two
// need not agree bit for bit. t and dist_sq are read directly by offset, but the point is held as
// f32, so its getter builds a widened copy on each access.
const MethodBlock own{
    .methods = Methods<Nearest,
    Method<"distance", [](const Nearest& n) { return curlavon::nearest_distance_f64(n); }>,
    Method<"abs_diff_eq",
           [](const Nearest& n, const Nearest& rhs, double max_abs_diff) {
               return curlavon::nearest_abs_diff_eq(n, rhs, f32(max_abs_diff));
           },
           "rhs", "max_abs_diff">,
    Method<"__getnewargs_ex__", &curve_class::state_args<Nearest>>>::table,
    .getters = Getters<Nearest, Getter<"point", [](const Nearest& n) { return vrell::widen(n.point); }>>::table,
    .members = Members<Nearest, Member<"t", offsetof(Nearest, t), float>,
                       Member<"dist_sq", offsetof(Nearest, dist_sq), float>>::table,
    .slots = slots,
};

const MethodBlock* const blocks[] = {&own};

}  // namespace

// The docstring signature and the field names follow the order of the constructor's params; keep
// the three in step.
constinit ClassDef nearest_class = describe<Nearest>(
    "Nearest(t=None, point=None, dist_sq=None, *, __pickle_state__=None)\n--\n\n", blocks,
    fields<"t", "point", "dist_sq">);

}  // namespace kv
