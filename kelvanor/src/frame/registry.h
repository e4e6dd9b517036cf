// Classes. Every class is one `ClassDef`, written out in the class's own file: its name, doc,
// record, the blocks of its members and its dataclass fields. The module file lists the classes
// once, in publication order. A class's type object is made from its ClassDef on first request
// and kept for the life of the process.
//
// How to add a class (the worked example is math_wrappers/vec2.h and vec2.cpp):
//
//   1. A header that declares the ClassDef and binds the record type to it (frame/bound.h):
//
//        extern ClassDef vec2_class;
//        template <>
//        struct Bound<vmath::Vec2> : BindClass<vmath::Vec2, "Vec2", vec2_class, &extract_vec2> {};
//
//      Every file that includes the header can then take the record as a method parameter
//      (converted with the class's converter) and return it (a new object of exactly the class).
//
//   2. The class's source: one block `own` with its members, the shared blocks it uses, and the
//      ClassDef itself:
//
//        const MethodBlock own{
//            .methods = Methods<Vec2,
//                               Method<"perp", [](const Vec2& s) { return vmath::perp(s); }>,
//                               Static<"splat", [](double v) { return vmath::splat<Vec2>(v); }, "v">>::table,
//            .attrs = constants};
//        const MethodBlock* const blocks[] = {&vector_class::frame<Vec2>, &own};
//        constinit ClassDef vec2_class = describe<Vec2>(
//            "Vec2(x=0.0, y=0.0, *, __pickle_state__=None)\n--\n\n", blocks, &fields<"x", "y">);
//
//   3. One line in the class list of module.cpp, at the class's place in the publication order.
//
// Block vocabulary: a class file's own members are one block named `own`; a block shared by
// several classes lives with the code it shares (`vector_class::frame<V>`, `number_forms::block`).
#pragma once
#include "frame/interned.h"
#include "frame/python.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace kv {

// A class attribute: its value is computed once, when the type object is created.
struct ClassAttr {
    const char* name;
    PyObject* (*make)(const void* closure);  // new reference, or nullptr with an error set
    const void* closure = nullptr;
};

// One block of a class's members.
struct MethodBlock {
    std::span<const PyMethodDef> methods = {};
    std::span<const PyGetSetDef> getters = {};  // getter only, never a setter or doc
    std::span<const PyMemberDef> members = {};  // read-only, offsets relative to the record
    std::span<const ClassAttr> attrs = {};
    std::span<const PyType_Slot> slots = {};
};

// The field names of the dataclass look-alike (`__dict__`, `__dataclass_fields__`).
struct DataclassFields {
    std::span<InternedName* const> names;
};

template <Str... Names>
struct FieldsOf {
    static inline InternedName* const names[sizeof...(Names) + 1] = {&interned<Names>..., nullptr};
    static inline const DataclassFields value{std::span<InternedName* const>(names, sizeof...(Names))};
};
template <Str... Names>
inline constexpr const DataclassFields* fields = &FieldsOf<Names...>::value;
inline constexpr const DataclassFields* no_fields = &FieldsOf<>::value;

// The type object of a class and the state of its two-stage creation.
struct TypeCell {
    std::atomic<PyTypeObject*> ready{nullptr};  // set once the class attributes are set
    std::atomic<PyTypeObject*> type{nullptr};   // set when the type object is created
    std::atomic<int> attrs_state{0};            // 0 unset, 1 being stored, 2 set
    std::mutex initialising_mutex;
    std::vector<unsigned long> initialising;  // threads computing the class attributes
    unsigned int version_tag = 0;             // the type's version tag when it was published
    Py_ssize_t data_offset = 0;               // where an instance's record begins
};

struct ClassDef {
    const char* name;        // "Vec3"; the type is named "kelvanor.Vec3"
    const char* doc;         // text signature + "\n--\n\n", or nullptr for no doc
    Py_ssize_t record_size;  // bytes of the record after the base object, 0 for none
    destructor dealloc;
    std::span<const MethodBlock* const> blocks = {};
    const DataclassFields* fields = nullptr;  // nullptr: no dataclass look-alike (EulerRot)
    TypeCell cell{};
};

// The class's type object (a borrowed reference), created on first request, or nullptr with the
// creation error set (wrapped in "An error occurred while initializing class {}").
PyTypeObject* request_type(ClassDef& cls);

inline PyTypeObject* class_type(ClassDef& cls) {
    if (PyTypeObject* t = cls.cell.ready.load(std::memory_order_acquire)) [[likely]] return t;
    return request_type(cls);
}

// For use outside exec (type tests, result objects): a failed request is written to the
// unraisable hook and becomes a panic.
PyTypeObject* class_type_or_panic(ClassDef& cls);

inline PyTypeObject* published_type(ClassDef& cls) {
    if (PyTypeObject* t = cls.cell.ready.load(std::memory_order_acquire)) [[likely]] return t;
    return class_type_or_panic(cls);
}

// Where an instance's record lies. Right after the header by default: at the offset the
// interpreter's type-data accessor gives (PyObject_GetTypeData), measured once when the type
// object is created. On cache lines of its own for the classes whose queries many threads run on
// one shared object: the header's reference count is written by every thread that takes a
// reference to the object, and a record on the same line would be fetched again from the writing
// core by every query after each such write. Such a record starts at the first line boundary at
// or after that offset and the instance reserves whole lines for it, so that no other object's
// bytes share them either. The interpreter's member descriptors read at the fixed offset, so a
// record placed on its own lines has no Member fields.
enum class Placement { after_header, own_lines };

inline constexpr std::size_t kCacheLine = 64;

// The binding of a record type to its class (frame/bound.h), which names the record's placement.
template <class R>
struct Bound;

// The instance bytes a record takes after the base object. The type data starts aligned for
// max_align_t (the interpreter's allocators and its type-data offsets both are), so a record on
// lines of its own needs at most a line less that alignment to reach a boundary.
template <class R, Placement P>
constexpr Py_ssize_t record_bytes() {
    static_assert(alignof(R) <= (P == Placement::own_lines ? kCacheLine : alignof(std::max_align_t)),
                  "a record aligned beyond max_align_t lies on lines of its own");
    if constexpr (P == Placement::after_header) return static_cast<Py_ssize_t>(sizeof(R));
    else return static_cast<Py_ssize_t>((sizeof(R) + kCacheLine - 1) / kCacheLine * kCacheLine + kCacheLine -
                                        alignof(std::max_align_t));
}

// Where the record of an instance of `cls` (bound to R) lies.
template <class R>
inline void* record_address(PyObject* self, const ClassDef& cls) {
    const std::uintptr_t data =
        reinterpret_cast<std::uintptr_t>(self) + __atomic_load_n(&cls.cell.data_offset, __ATOMIC_RELAXED);
    if constexpr (Bound<R>::placement == Placement::after_header) return reinterpret_cast<void*>(data);
    else return reinterpret_cast<void*>((data + kCacheLine - 1) & ~std::uintptr_t{kCacheLine - 1});
}

// The record of an instance of `cls`.
template <class R>
inline R& record_of(PyObject* self, const ClassDef& cls) {
    return *static_cast<R*>(record_address<R>(self, cls));
}

// The record of an instance of R's class.
template <class R>
inline R& record(PyObject* self) {
    return record_of<R>(self, Bound<R>::cls());
}

// Constructs the record of a new instance of R's class (allocated by its type's tp_alloc).
template <class R, class... A>
inline void emplace_record(PyObject* obj, A&&... args) {
    new (record_address<R>(obj, Bound<R>::cls())) R(std::forward<A>(args)...);
}

// Deallocation: drops the record, then frees the instance and its type reference.
template <class R>
void dealloc_record(PyObject* self) {
    PyTypeObject* tp = Py_TYPE(self);
    if constexpr (!std::is_trivially_destructible_v<R>) std::destroy_at(&record<R>(self));
    tp->tp_free(self);
    Py_DECREF(tp);
}

void dealloc_plain(PyObject* self);

// A new instance of exactly the class, its record computed by `compute()` only once the instance
// is allocated, straight into it. An operator's result then never lives across the allocator
// call, which keeps no floating-point register: the operands are read again from their objects
// instead of the result being spilled to the stack and copied back, and a large record is never
// moved. The record is constructed in full, so the instance memory is not cleared first (records
// are also valid when all-zero, so an instance made by object.__new__ is safe too). The memory
// becomes an object only once its record is made: a compute that throws leaves no object behind,
// only the memory, which is freed.
template <class F>
PyObject* new_instance_with(ClassDef& cls, F&& compute) {
    using R = std::remove_cvref_t<std::invoke_result_t<F&>>;
    PyTypeObject* tp = published_type(cls);
    PyObject* obj = static_cast<PyObject*>(PyObject_Malloc(static_cast<std::size_t>(tp->tp_basicsize)));
    if (!obj) return PyErr_NoMemory();
    try {
        new (&record_of<R>(obj, cls)) R(compute());
    } catch (...) {
        PyObject_Free(obj);
        throw;
    }
    PyObject_Init(obj, tp);
    return obj;
}

// The same with a record already made, moved (or copied) in.
template <class R>
PyObject* new_instance(ClassDef& cls, R&& value) {
    return new_instance_with(cls, [&]() -> R&& { return std::forward<R>(value); });
}

// Type tests. No class can be subclassed, so an exact test selects every instance.
inline bool is_exact(PyObject* obj, ClassDef& cls) { return Py_TYPE(obj) == published_type(cls); }

// An exact instance whose class has not been changed since it was published (no attribute of the
// class object set or replaced): its converters and operators may take it for what it is without
// asking its attributes.
inline bool is_pristine(PyObject* obj, ClassDef& cls) {
    PyTypeObject* t = Py_TYPE(obj);
    return t == cls.cell.ready.load(std::memory_order_acquire) && cls.cell.version_tag != 0 &&
           __atomic_load_n(&t->tp_version_tag, __ATOMIC_RELAXED) == cls.cell.version_tag;
}

}  // namespace kv
