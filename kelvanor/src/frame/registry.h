// Class registration: every class is a `ClassDef` (name, doc, record size) plus the method blocks
// linked into its registration list when the library is loaded. The class's type object is made
// from these on first request and kept for the life of the process.
#pragma once
#include "frame/python.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <vector>

namespace kv {

// A class attribute: its value is computed once, when the type object is created.
struct ClassAttr {
    const char* name;
    PyObject* (*make)(const void* closure);  // new reference, or nullptr with an error set
    const void* closure = nullptr;
};

// One block of a class's method table.
struct MethodBlock {
    std::span<const PyMethodDef> methods = {};
    std::span<const PyGetSetDef> getters = {};  // getter only, never a setter or doc
    std::span<const ClassAttr> attrs = {};
    std::span<const PyType_Slot> slots = {};
};

struct BlockNode {
    const MethodBlock* block;
    BlockNode* next;
};

// The type object of a class, stored once, and the state of its class attributes.
struct TypeCell {
    std::atomic<PyTypeObject*> type{nullptr};
    std::atomic<int> attrs_state{0};  // 0 unset, 1 being stored, 2 set
    std::mutex initialising_mutex;
    std::vector<unsigned long> initialising;  // threads computing the class attributes
};

struct ClassDef {
    const char* name;        // "Vec3"; the type is named "kelvanor.Vec3"
    const char* doc;         // text signature + "\n--\n\n", or nullptr for no doc
    Py_ssize_t record_size;  // bytes of the record after the base object, 0 for none
    destructor dealloc;
    const MethodBlock* builtin = nullptr;  // a block that is always first (EulerRot)
    std::atomic<BlockNode*> head{nullptr};
    TypeCell cell{};
};

// Links a block into a class's registration list (lock-free push); defined as a static object
// next to the block, so the push runs when the library is loaded.
struct BlockRegistration {
    BlockRegistration(ClassDef& cls, const MethodBlock& block);
    BlockNode node;
};

// The class's type object (a borrowed reference), created on first request, or nullptr with the
// creation error set (wrapped in "An error occurred while initializing class {}").
PyTypeObject* request_type(ClassDef& cls);

inline PyTypeObject* class_type(ClassDef& cls) {
    PyTypeObject* t = cls.cell.type.load(std::memory_order_acquire);
    if (t && cls.cell.attrs_state.load(std::memory_order_acquire) == 2) [[likely]] return t;
    return request_type(cls);
}

// For use outside exec (type tests, result objects): a failed request is written to the
// unraisable hook and becomes a panic.
PyTypeObject* class_type_or_panic(ClassDef& cls);

// The instance's record, reached through the interpreter's type-data accessor.
template <class R>
inline R& record(PyObject* self) {
    return *static_cast<R*>(PyObject_GetTypeData(self, Py_TYPE(self)));
}

// Deallocation: drops the record, then frees the instance through the base type.
template <class R>
void dealloc_record(PyObject* self) {
    PyTypeObject* tp = Py_TYPE(self);
    std::destroy_at(static_cast<R*>(PyObject_GetTypeData(self, tp)));
    tp->tp_free(self);
    Py_DECREF(tp);
}

void dealloc_plain(PyObject* self);

// A new instance of exactly the class, its record constructed from `value` (moved in). Records
// are valid when their memory is all zero, so an instance made by object.__new__ is safe too.
template <class R>
PyObject* new_instance(ClassDef& cls, R&& value) {
    PyTypeObject* tp = class_type_or_panic(cls);
    PyObject* obj = tp->tp_alloc(tp, 0);
    if (!obj) return nullptr;
    void* rec = PyObject_GetTypeData(obj, tp);
    new (rec) std::remove_cvref_t<R>(std::forward<R>(value));
    return obj;
}

// Type tests.
inline bool is_exact(PyObject* obj, ClassDef& cls) { return Py_TYPE(obj) == class_type_or_panic(cls); }
inline bool is_instance(PyObject* obj, ClassDef& cls) {
    PyTypeObject* t = class_type_or_panic(cls);
    return Py_TYPE(obj) == t || PyType_IsSubtype(Py_TYPE(obj), t);
}

}  // namespace kv
