// EulerRot: the 24 Euler-angle orders. No constructor: the 24 variants are class attributes,
// each one object for the life of the process.
#include "math_wrappers/euler_rot.h"

#include "codec/text/siphash.h"
#include "frame/entry.h"
#include "frame/errors.h"
#include "frame/immortal.h"
#include "frame/once.h"
#include "frame/ref.h"
#include "vmath/euler.h"

#include <atomic>
#include <string>
#include <string_view>

namespace kv {

namespace {

using vmath::EulerRot;

// One slot per order, indexed by the order's value and null until that variant is first asked for.
// The slots are atomic because several threads may make that first request at once.
std::atomic<PyObject*> variants[vmath::euler_rot_count];

// obj.__int__() as an order value 0 to 23; false (an error pending or not) otherwise.
bool euler_rot_by_value(PyObject* obj, vmath::EulerRot& out) {
    // Each step runs only if the one before gave an object, so a failure anywhere falls through to
    // the single null check on index.
    PyObject* method = interned<"__int__">.get();
    PyObject* v = method ? PyObject_CallMethodObjArgs(obj, method, nullptr) : nullptr;
    // __int__ is called here as an ordinary method, so it may return anything. PyNumber_Index
    // insists on an integer: a returned 3.0 is refused, not truncated.
    PyObject* index = v ? PyNumber_Index(v) : nullptr;
    Py_XDECREF(v);
    if (!index) return false;
    const unsigned long long value = PyLong_AsUnsignedLongLong(index);
    Py_DECREF(index);
    // A negative number or one too large for the type leaves an OverflowError pending, while 24
    // fails the range check with no error at all. The caller has to cope with both. The range
    // check also keeps the cast below within the slots of variants.
    if (PyErr_Occurred() || value > 23) return false;
    out = static_cast<vmath::EulerRot>(value);
    return true;
}

bool euler_rot_by_name(PyObject* obj, vmath::EulerRot& out) {
    PyObject* key = interned<"name">.get();
    // The UTF-8 text read below belongs to this string object, so the reference must be held until
    // the lookup is done.
    const Ref name{key ? PyObject_GetAttr(obj, key) : nullptr};
    if (!name) return false;
    if (!PyUnicode_Check(name.get())) {
        raise_type_mismatch(name.get(), "str");
        return false;
    }
    Py_ssize_t size = 0;
    // The size travels with the pointer, so a name with an embedded null character is compared
    // whole. A string with lone surrogates has no UTF-8 form and fails here.
    const char* text = PyUnicode_AsUTF8AndSize(name.get(), &size);
    if (!text) return false;
    if (auto order = vmath::euler_rot_from_name(std::string_view(text, size))) {
        out = *order;
        return true;
    }
    PyErr_Format(PyExc_ValueError, "unknown EulerRot variant '%U'", name.get());
    return false;
}


// The cached object of one variant (a borrowed reference), made on first request.
PyObject* cached_variant(EulerRot order) {
    return create_once(variants[vmath::euler_rot_value(order)],
                       [order] {
                           PyObject* v = new_instance(euler_rot_class, EulerRot(order));
                           if (v) make_immortal(v);  // read by every thread, kept for the process
                           return v;
                       });
}

// The cache keeps its own reference and the caller needs a new one; a null from a failed creation
// passes through.
PyObject* variant(const void* value) { return Py_XNewRef(cached_variant(*static_cast<const EulerRot*>(value))); }

PyObject* repr(PyObject* self) {
    const std::string text = "EulerRot." + std::string(vmath::euler_rot_name(record<EulerRot>(self)));
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* to_int(PyObject* self) { return PyLong_FromLong(vmath::euler_rot_value(record<EulerRot>(self))); }

Py_hash_t hash(PyObject* self) {
    return static_cast<Py_hash_t>(kelvanor::text::hash_u64(vmath::euler_rot_value(record<EulerRot>(self))));
}

PyObject* richcompare(PyObject* self, PyObject* other, int op) {
    // Variants have equality but no ordering.
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    const long long mine = vmath::euler_rot_value(record<EulerRot>(self));
    long long theirs;
    if (Py_TYPE(other) == Py_TYPE(self)) {
        theirs = vmath::euler_rot_value(record<EulerRot>(other));
    } else {
        theirs = PyLong_AsLongLong(other);
        // -1 is also a valid integer, so only a pending error marks a failed conversion. A string
        // or an integer such as 2**70 ends in NotImplemented, and Python then falls back to
        // identity.
        if (theirs == -1 && PyErr_Occurred()) {
            if (!discard_probe_error()) return nullptr;
            Py_RETURN_NOTIMPLEMENTED;
        }
    }
    // Equal values under != give true == false, hence False; unequal values give false == false,
    // hence True.
    return PyBool_FromLong((mine == theirs) == (op == Py_EQ));
}

constexpr EulerRot orders[] = {
    EulerRot::ZYX,   EulerRot::ZXY,   EulerRot::YXZ,   EulerRot::YZX,   EulerRot::XYZ,   EulerRot::XZY,
    EulerRot::ZYZ,   EulerRot::ZXZ,   EulerRot::YXY,   EulerRot::YZY,   EulerRot::XYX,   EulerRot::XZX,
    EulerRot::ZYXEx, EulerRot::ZXYEx, EulerRot::YXZEx, EulerRot::YZXEx, EulerRot::XYZEx, EulerRot::XZYEx,
    EulerRot::ZYZEx, EulerRot::ZXZEx, EulerRot::YXYEx, EulerRot::YZYEx, EulerRot::XYXEx, EulerRot::XZXEx,
};

template <std::size_t... I>
constexpr std::array<ClassAttr, sizeof...(I)> make_attrs(std::index_sequence<I...>) {
    // Only the character pointer is passed on, without a length, so the names must be
    // null-terminated.
    return {ClassAttr{vmath::euler_rot_names[I].data(), &variant, &orders[I]}...};
}
constexpr auto attrs = make_attrs(std::make_index_sequence<vmath::euler_rot_count>{});

const PyType_Slot slots[] = {
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
    {Py_nb_int, slot_fn(&unary_entry<&to_int>)},
    {Py_tp_richcompare, slot_fn(&compare_entry<&richcompare>)},
    {Py_tp_hash, slot_fn(&hash_entry<&hash>)},
};

const MethodBlock own{.attrs = attrs, .slots = slots};
const MethodBlock* const blocks[] = {&own};

}  // namespace

// Besides its own instances this accepts an object of another class that is also named EulerRot,
// such as an enum, first by its integer value and then by its name. out is written only on
// success.
bool extract_euler_rot(PyObject* obj, vmath::EulerRot& out) {
    if (is_exact<EulerRot>(obj)) [[likely]] {
        out = record<EulerRot>(obj);
        return true;
    }
    PyObject* type_name = PyType_GetName(Py_TYPE(obj));
    if (!type_name) return false;
    const bool named = PyUnicode_CompareWithASCIIString(type_name, "EulerRot") == 0;
    if (!named) {
        // The message uses type_name, so its reference is released only afterwards.
        PyErr_Format(PyExc_TypeError, "expected an EulerRot, got %S", type_name);
        Py_DECREF(type_name);
        return false;
    }
    Py_DECREF(type_name);
    if (euler_rot_by_value(obj, out)) return true;
    // Clears whatever the reading by value left, if anything, before the name is tried; an error
    // that must be kept ends the conversion here.
    if (!discard_probe_error()) return false;
    return euler_rot_by_name(obj, out);
}

// Results from C++ are the same objects as the class attributes, so they can be compared with
// "is".
PyObject* ToPython<vmath::EulerRot>::make(vmath::EulerRot order) { return Py_XNewRef(cached_variant(order)); }

// No constructor and no dataclass look-alike: the 24 variants are the class's only instances.
constinit ClassDef euler_rot_class = describe<vmath::EulerRot>(nullptr, blocks, nullptr);

}  // namespace kv
