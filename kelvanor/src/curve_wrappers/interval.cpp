/*
 * Binds the f32 parameter range to Python: a record of two floats with construction, text form,
 * pickling and small range queries. Values come in as Python floats and are narrowed to f32 before
 * they are stored or given to a kernel. Neither the constructor nor the attribute reader checks
 * that min <= max, so an inverted or NaN range can exist, and clamp has to handle it when called.
 */
#include "curve_wrappers/interval.h"

#include "codec/text/number_text.h"
#include "curve_wrappers/curve_class.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kv {

using curlavon::Interval;
using curve_class::f32;

bool extract_interval(PyObject* obj, Interval& out) {
    // Only the exact class takes this copy; a subclass instance goes through its attributes below.
    if (is_exact<Interval>(obj)) [[likely]] {
        out = record<Interval>(obj);
        return true;
    }
    // Both bounds are read into a local, so a failure on max does not leave out with a new min and
    // an old max.
    Interval i;
    if (!curve_class::read_f32_attribute(obj, interned<"min">.get(), i.min)) return false;
    if (!curve_class::read_f32_attribute(obj, interned<"max">.get(), i.max)) return false;
    out = i;
    return true;
}

namespace {

// Interval(min=None, max=None, *, __pickle_state__=None).
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"min", "max"};
    static constexpr FunctionDescription desc{"Interval", "__new__", params, 0, pickle_state_kw};
    // One slot for each of the two parameters, then one for the keyword-only state.
    PyObject* bound[3];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<double> bounds[2];
    for (std::size_t i = 0; i < 2; ++i) {
        // The bounds are converted even when a state is given, so a min of the wrong type fails
        // here, with a note naming it, before the state is looked at.
        if (!Arg<std::optional<double>>::get(bound[i], bounds[i])) {
            add_param_note(params[i]);
            return nullptr;
        }
    }
    Interval rec{};
    // A state takes precedence over the bounds; a state of None counts as absent.
    if (PyObject* state = bound[2]; state && state != Py_None) {
        if (!curve_class::read_state(state, rec)) return nullptr;
    } else if (bounds[0] && bounds[1]) {
        rec = {f32(*bounds[0]), f32(*bounds[1])};
    } else {
        PyErr_SetString(PyExc_ValueError, "Interval requires min, max arguments");
        return nullptr;
    }
    // The instance is allocated from the type the call was made on, so a subclass gets its own
    // kind of object.
    return curve_class::new_of_type(type, rec);
}

PyObject* repr(PyObject* self) {
    const Interval& i = record<Interval>(self);
    std::string s = "Interval(min=";
    kelvanor::text::append_positional_f32(s, i.min);
    s += ", max=";
    kelvanor::text::append_positional_f32(s, i.max);
    s += ")";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

float clamp(const Interval& i, double t) {
    // The kernel returns no value for a range it cannot clamp to, such as (5, 2); raise does not
    // return, so the dereference below always has a value.
    const std::optional<float> c = curlavon::interval_clamp(i, f32(t));
    if (!c) raise(PyExc_ValueError, "clamp needs an interval with min <= max and no NaN bound");
    return *c;
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
};

// The static entries build a range without an instance. min and max are exposed straight from the
// record by offset, so both must remain float fields of Interval.
const MethodBlock own{
    .methods = Methods<Interval,
    Static<"all", [] { return curlavon::interval_all(); }>,
    Static<"unit", [] { return curlavon::interval_unit(); }>,
    Method<"lerp", [](const Interval& i, double s) { return curlavon::interval_lerp(i, f32(s)); }, "s">,
    Method<"span", [](const Interval& i) { return curlavon::interval_span(i); }>,
    Method<"clamp", &clamp, "t">,
    Method<"contains", [](const Interval& i, double t) { return curlavon::interval_contains(i, f32(t)); }, "t">,
    Method<"is_finite", [](const Interval& i) { return curlavon::interval_is_finite(i); }>,
    Method<"abs_diff_eq",
           [](const Interval& i, const Interval& rhs, double max_abs_diff) {
               // The tolerance is narrowed too, so the comparison receives f32 values throughout.
               return curlavon::interval_abs_diff_eq(i, rhs, f32(max_abs_diff));
           },
           "rhs", "max_abs_diff">,
    Method<"__getnewargs_ex__", &curve_class::state_args<Interval>>>::table,
    .members = Members<Interval, Member<"min", offsetof(Interval, min), float>,
                       Member<"max", offsetof(Interval, max), float>>::table,
    .slots = slots,
};

const MethodBlock* const blocks[] = {&own};

}  // namespace

// constinit requires constant initialisation, so the definition does not depend on the order in
// which other files' globals are set up. The "--" line lets CPython split the signature from the
// docstring.
constinit ClassDef interval_class = describe<Interval>("Interval(min=None, max=None, *, __pickle_state__=None)\n--\n\n",
                                                       blocks, fields<"min", "max">);

}  // namespace kv
