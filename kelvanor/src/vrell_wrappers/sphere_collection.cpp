/*
 * Exposes a column store of spheres as the Python class SphereCollection. One float buffer holds
 * four columns, x, y, z and radius, each stride rows long with the first count rows in use.
 * Methods on an existing record are reached through shared, exclusive or shared_reading, which
 * deal with its borrow counter, so the functions they wrap work on a plain Record. Whole-store
 * queries go to the dispatched kernels, while get and subscript gather a single sphere through
 * row.
 */
#include "vrell_wrappers/sphere_collection.h"

#include "convert/integer.h"
#include "convert/shapes.h"
#include "frame/binding.h"
#include "frame/errors.h"
#include "frame/ref.h"
#include "frame/signals.h"
#include "pickle_state/sphere_soa_state.h"
#include "pickle_state/state_arg.h"
#include "column_kernels/column_buffer.h"
#include "column_kernels/spheres/spheres_abs_diff_eq.h"
#include "column_kernels/spheres/spheres_count_vs_sphere.h"
#include "column_kernels/spheres/spheres_vs_sphere.h"
#include "vrell_wrappers/sphere.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace kv {

namespace {

using Record = SphereCollectionRecord;
using vrell::Sphere;
using vrell::SphereSoa;

// The items of `spheres` for from_slice: a sequence (not a str), iterated, every item read with
// extract_sphere.
struct SphereList {
    std::vector<Sphere> items;
};

}  // namespace

// The unnamed namespace is closed around this specialisation, because it has to be declared in a
// namespace that encloses the Arg template.
template <>
struct Arg<SphereList> {
    static bool get(PyObject* o, SphereList& out) {
        // A str passes PySequence_Check, so it is refused first; otherwise an empty str would give
        // an empty collection.
        if (PyUnicode_Check(o)) {
            PyErr_SetString(PyExc_TypeError, "a str cannot be read as a sequence of spheres");
            return false;
        }
        // This asks for access by position, so sets and generators are refused although they can
        // be iterated.
        if (!PySequence_Check(o)) {
            raise_type_mismatch(o, "Sequence");
            return false;
        }
        const Ref it{PyObject_GetIter(o)};
        if (!it) return false;
        std::vector<Sphere> items;
        ItemWalk walk;
        while (const Ref item{PyIter_Next(it.get())}) {
            Sphere s{};
            if (!extract_sphere(item.get(), s)) return false;
            items.push_back(s);
            if (!walk_on(walk)) return false;
        }
        // PyIter_Next gives null both at the end and on an error; only the error indicator tells
        // them apart. Without this test a failing iterator would yield a shortened list.
        if (PyErr_Occurred()) return false;
        // out is written only here, so a failure part way leaves it as it was.
        out.items = std::move(items);
        return true;
    }
};

bool extract_sphere_collection(PyObject* obj, SphereCollectionRecord& out) {
    if (!PyObject_TypeCheck(obj, published_type(sphere_collection_class))) {
        raise_type_mismatch(obj, "SphereCollection");
        return false;
    }
    // Only the store is copied. out keeps its own borrow counter, so the borrow held on obj does
    // not travel with the rows.
    return shared_reading<Record>(obj, false, [&](const Record& rhs) {
        out.spheres = rhs.spheres;
        return true;
    });
}

namespace {

// With a stride of 32, row 5 is read from buffer[5], buffer[37], buffer[69] and buffer[101]. i is
// not checked here; callers compare it with the count first.
Sphere row(const SphereSoa& s, std::uint64_t i) {
    return Sphere{{s.buffer[i], s.buffer[s.stride + i], s.buffer[2 * s.stride + i]}, s.buffer[3 * s.stride + i]};
}

// SphereCollection(*, __pickle_state__=None).
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr FunctionDescription desc{"SphereCollection", "__new__", {}, 0, pickle_state_kw};
    PyObject* bound[1];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    SphereSoa store;
    if (bound[0] && bound[0] != Py_None) {
        StateBytes bytes;
        if (!state_arg_bytes(bound[0], bytes)) return nullptr;
        std::optional<kelvanor::pickle::DecodeError> error;
        // Two failures are kept apart: false means that a Python exception is already set, while a
        // decode error comes back in error and still has to be raised.
        if (!run_with_signals([&](lanewright::PollMeter& meter) {
                error = kelvanor::pickle::decode_sphere_soa_state(bytes, store, meter);
            }))
            return nullptr;
        if (error) {
            PyErr_SetString(PyExc_ValueError, error->message().c_str());
            return nullptr;
        }
    }
    // The object is allocated only once the store is ready, so no failed decode has to release an
    // object whose record was never emplaced.
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj) emplace_record<Record>(obj, std::move(store));
    return obj;
}

// The store may reserve room for the rows to come; the first push of a store without rows makes
// its own buffer, so no reservation is made and any capacity gives the empty collection.
Record with_capacity(U64) { return Record{}; }

// Stride n rounded up to a multiple of 32, the rows past n zero.
Record from_slice(const SphereList& spheres) {
    const std::uint64_t n = spheres.items.size();
    Record out;
    SphereSoa& s = out.spheres;
    // For example, 33 spheres give a stride of 64, so the columns start at 0, 64, 128 and 192, and
    // rows 33 to 63 of each keep the zeros from assign.
    s.stride = vrell::round_up_32(n);
    s.buffer.assign(vrell::column_buffer_size(4, s.stride), 0.0f);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Sphere& sphere = spheres.items[i];
        s.buffer[i] = sphere.center.x;
        s.buffer[s.stride + i] = sphere.center.y;
        s.buffer[2 * s.stride + i] = sphere.center.z;
        s.buffer[3 * s.stride + i] = sphere.radius;
    }
    s.count = n;
    return out;
}

std::size_t count_of(const Record& c) { return c.spheres.count; }
bool is_empty(const Record& c) { return c.spheres.count == 0; }

Sphere get(const Record& c, U64 index) {
    // The index is unsigned, so nothing wraps from the end as it does in subscript. With 3
    // spheres, 2 is the last valid index and 3 raises.
    if (index.v >= c.spheres.count) raise(PyExc_IndexError, "index out of range");
    return row(c.spheres, index.v);
}

// Needs the exclusive borrow, because a push can replace the buffer that a running query is
// reading.
PyObject* push(Record& c, const Sphere& sphere) {
    vrell::sphere_soa_push(c.spheres, sphere);
    Py_RETURN_NONE;
}

// The count goes to 0; buffer and stride stay, the old rows are zeroed as every store keeps its
// rows past the count.
PyObject* clear(Record& c) {
    std::fill(c.spheres.buffer.begin(), c.spheres.buffer.end(), 0.0f);
    c.spheres.count = 0;
    Py_RETURN_NONE;
}

std::size_t count_overlaps(const Record& c, const Sphere& sphere) {
    return vrell::spheres_count_vs_sphere_dispatch(c.spheres, sphere);
}

bool any_collides_sphere(const Record& c, const Sphere& sphere) {
    return vrell::spheres_vs_sphere_dispatch(c.spheres, sphere);
}

bool abs_diff_eq(const Record& c, const Record& rhs, double max_abs_diff) {
    // The tolerance is narrowed to f32 before the comparison, so a value as small as 1e-50 becomes
    // 0.
    return vrell::spheres_abs_diff_eq_dispatch(c.spheres, rhs.spheres, static_cast<float>(max_abs_diff));
}

PyObject* state_args(const Record& c) { return getnewargs_ex(kelvanor::pickle::encode_sphere_soa_state(c.spheres)); }

PyObject* repr(PyObject* self) {
    // The second argument is the result when the borrow is refused: null here and -1 in length,
    // the values by which these slots report an error.
    return shared_reading<Record>(self, nullptr, [](const Record& c) {
        const std::string text = "SphereCollection(len=" + std::to_string(c.spheres.count) + ")";
        return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    });
}

Py_ssize_t length(PyObject* self) {
    return shared_reading<Record>(self, -1, [](const Record& c) { return static_cast<Py_ssize_t>(c.spheres.count); });
}

// c[i]: one wrap of a negative index, as for lists; no slices.
PyObject* subscript(PyObject* self, PyObject* key) {
    return shared_reading<Record>(self, nullptr, [&](const Record& c) -> PyObject* {
        I64 index{};
        // The key is converted while the shared borrow is held, so even if the conversion runs
        // Python code, push and clear are refused and the count read below still holds.
        if (!Arg<I64>::get(key, index)) {
            add_param_note("index");
            return nullptr;
        }
        const auto count = static_cast<std::int64_t>(c.spheres.count);
        std::int64_t i = index.v;
        // With 3 spheres, -1 becomes 2 and is valid, while -4 becomes -1 and raises, as does 3.
        if (i < 0) i += count;
        if (i < 0 || i >= count) raise(PyExc_IndexError, "SphereCollection index out of range");
        return to_python(row(c.spheres, static_cast<std::uint64_t>(i)));
    });
}

// Indexing is offered through the mapping slot alone, so a negative key arrives unadjusted and
// subscript does the one wrap itself.
const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
    {Py_sq_length, slot_fn(&len_entry<&length>)},
    {Py_mp_length, slot_fn(&len_entry<&length>)},
    {Py_mp_subscript, slot_fn(&binary_entry<&subscript>)},
};

// The wrapper around each function picks its borrow: a method that changes the store belongs under
// exclusive, one that only reads it under shared.
const MethodBlock own{
    .methods = Methods<Record,
                       Static<"with_capacity", &with_capacity, "cap">,
                       Static<"from_slice", &from_slice, "spheres">,
                       Method<"len", shared<&count_of>>,
                       Method<"is_empty", shared<&is_empty>>,
                       Method<"get", shared<&get>, "index">,
                       Method<"push", exclusive<&push>, "sphere">,
                       Method<"clear", exclusive<&clear>>,
                       Method<"count_overlaps", shared<&count_overlaps>, "sphere">,
                       Method<"any_collides_sphere", shared<&any_collides_sphere>, "sphere">,
                       Method<"abs_diff_eq", shared<&abs_diff_eq>, "rhs", "max_abs_diff">,
                       Method<"__getnewargs_ex__", shared<&state_args>>>::table,
    .slots = slots,
};

const MethodBlock* const blocks[] = {&own};

}  // namespace

constinit ClassDef sphere_collection_class =
    describe<SphereCollectionRecord>("SphereCollection(*, __pickle_state__=None)\n--\n\n", blocks, no_fields);

}  // namespace kv
