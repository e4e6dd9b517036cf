// EulerRot: the 24 Euler-angle orders. No constructor: the 24 variants are class attributes,
// each one object for the life of the process.
#include "classes.h"
#include "codec/text/siphash.h"
#include "frame/entry.h"
#include "frame/errors.h"
#include "vmath/euler.h"

#include <atomic>
#include <string>

namespace kv {

namespace {

using vmath::EulerRot;

std::atomic<PyObject*> variants[vmath::euler_rot_count];

// The cached object of one variant, made on first request.
PyObject* variant(const void* value) {
    const auto order = *static_cast<const EulerRot*>(value);
    std::atomic<PyObject*>& cell = variants[vmath::euler_rot_value(order)];
    if (PyObject* v = cell.load(std::memory_order_acquire)) return Py_NewRef(v);
    PyTypeObject* type = class_type_or_panic(euler_rot_class);
    PyObject* fresh = type->tp_alloc(type, 0);
    if (!fresh) return nullptr;
    record<EulerRot>(fresh) = order;
    PyObject* expected = nullptr;
    if (!cell.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
        Py_DECREF(fresh);
        return Py_NewRef(expected);
    }
    return Py_NewRef(fresh);  // one reference stays with the cell
}

PyObject* repr(PyObject* self) {
    const std::string text = "EulerRot." + std::string(vmath::euler_rot_name(record<EulerRot>(self)));
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* to_int(PyObject* self) { return PyLong_FromLong(vmath::euler_rot_value(record<EulerRot>(self))); }

Py_hash_t hash(PyObject* self) {
    return static_cast<Py_hash_t>(kelvanor::text::hash_u64(vmath::euler_rot_value(record<EulerRot>(self))));
}

PyObject* richcompare(PyObject* self, PyObject* other, int op) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    const long long mine = vmath::euler_rot_value(record<EulerRot>(self));
    long long theirs;
    if (Py_TYPE(other) == Py_TYPE(self)) {
        theirs = vmath::euler_rot_value(record<EulerRot>(other));
    } else {
        theirs = PyLong_AsLongLong(other);
        if (theirs == -1 && PyErr_Occurred()) {
            if (!discard_probe_error()) return nullptr;
            Py_RETURN_NOTIMPLEMENTED;
        }
    }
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
    return {ClassAttr{vmath::euler_rot_names[I].data(), &variant, &orders[I]}...};
}
constexpr auto attrs = make_attrs(std::make_index_sequence<vmath::euler_rot_count>{});

const PyType_Slot slots[] = {
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
    {Py_nb_int, slot_fn(&unary_entry<&to_int>)},
    {Py_tp_richcompare, slot_fn(&compare_entry<&richcompare>)},
    {Py_tp_hash, slot_fn(&hash_entry<&hash>)},
};

const MethodBlock builtin{.attrs = attrs, .slots = slots};

}  // namespace

constinit ClassDef euler_rot_class{.name = "EulerRot",
                                   .doc = nullptr,
                                   .record_size = sizeof(vmath::EulerRot),
                                   .dealloc = &dealloc_record<vmath::EulerRot>,
                                   .builtin = &builtin};

}  // namespace kv
