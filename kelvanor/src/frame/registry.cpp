#include "frame/registry.h"

#include "dataclass.h"
#include "frame/errors.h"
#include "frame/immortal.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace kv {

void dealloc_plain(PyObject* self) {
    PyTypeObject* tp = Py_TYPE(self);
    tp->tp_free(self);
    Py_DECREF(tp);
}

namespace {

// The mapping subscript turned into the sequence item slot, so that instances iterate and
// unpack: iteration asks for 0, 1, 2, … and ends at the first IndexError.
PyObject* sq_item_from_subscript(PyObject* self, Py_ssize_t i) {
    PyObject* index = PyLong_FromSsize_t(i);
    if (!index) return nullptr;
    PyObject* r = Py_TYPE(self)->tp_as_mapping->mp_subscript(self, index);
    Py_DECREF(index);
    return r;
}

// The member tables a type object points into for its whole life.
struct TypeTables {
    std::vector<PyMethodDef> methods;
    std::vector<PyGetSetDef> getters;
    std::vector<PyMemberDef> members;
};

// Every type's tables, held for the process as its type objects are (never destroyed, not even
// at exit, where a thread left running may still look a method up): reachable from here, not only
// from the type objects in the interpreter's own arenas.
std::mutex kept_tables_mutex;
std::vector<TypeTables*>* const kept_tables = new std::vector<TypeTables*>;

void keep_tables(std::unique_ptr<TypeTables> tables) noexcept {
    std::lock_guard<std::mutex> g(kept_tables_mutex);
    try {
        kept_tables->push_back(tables.get());
    } catch (const std::bad_alloc&) {
        // Held then by the type object alone, as they are in any case.
    }
    tables.release();
}

PyTypeObject* create_type(const ClassDef& cls, TypeTables& tables) {
    std::vector<PyType_Slot> slots;
    if (cls.doc && *cls.doc) slots.push_back({Py_tp_doc, const_cast<char*>(cls.doc)});
    // A class with dataclass fields reads its `__dict__` from them (dataclass.h).
    if (cls.fields)
        tables.getters.push_back({"__dict__", &dataclass_dict, nullptr, nullptr, const_cast<DataclassFields*>(cls.fields)});
    bool has_new = false, has_subscript = false;
    for (const MethodBlock* b : cls.blocks) {
        for (const PyType_Slot& s : b->slots) {
            slots.push_back(s);
            has_new |= s.slot == Py_tp_new;
            has_subscript |= s.slot == Py_mp_subscript;
        }
        tables.methods.insert(tables.methods.end(), b->methods.begin(), b->methods.end());
        tables.getters.insert(tables.getters.end(), b->getters.begin(), b->getters.end());
        tables.members.insert(tables.members.end(), b->members.begin(), b->members.end());
    }
    if (!tables.methods.empty()) {
        tables.methods.push_back({nullptr, nullptr, 0, nullptr});
        slots.push_back({Py_tp_methods, tables.methods.data()});
    }
    if (!tables.getters.empty()) {
        tables.getters.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
        slots.push_back({Py_tp_getset, tables.getters.data()});
    }
    if (!tables.members.empty()) {
        tables.members.push_back({nullptr, 0, 0, 0, nullptr});
        slots.push_back({Py_tp_members, tables.members.data()});
    }
    if (has_subscript) slots.push_back({Py_sq_item, reinterpret_cast<void*>(&sq_item_from_subscript)});
    slots.push_back({Py_tp_base, &PyBaseObject_Type});
    slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(cls.dealloc)});
    slots.push_back({0, nullptr});

    std::string name = std::string("kelvanor.") + cls.name;
    PyType_Spec spec{};
    spec.name = name.c_str();
    spec.basicsize = -static_cast<int>(cls.record_size);  // relative: the record's size only
    spec.itemsize = 0;
    spec.flags = has_new ? 0 : Py_TPFLAGS_DISALLOW_INSTANTIATION;
    spec.slots = slots.data();
    return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
}

// The record's offset in an instance, as the interpreter's accessor gives it for an instance of
// the new type (a zeroed one, which every record accepts).
bool measure_data_offset(ClassDef& cls, PyTypeObject* type) {
    PyObject* probe = PyType_GenericAlloc(type, 0);
    if (!probe) return false;
    const Py_ssize_t offset = static_cast<char*>(PyObject_GetTypeData(probe, type)) - reinterpret_cast<char*>(probe);
    // Two racing creations measure the same offset. Stored before the probe goes: its
    // deallocation finds its record through it.
    __atomic_store_n(&cls.cell.data_offset, offset, __ATOMIC_RELAXED);
    Py_DECREF(probe);
    return true;
}

// Stores a newly made type object once; the loser of a race releases its own.
PyTypeObject* store_type(ClassDef& cls) {
    auto tables = std::make_unique<TypeTables>();
    PyTypeObject* fresh = create_type(cls, *tables);
    if (!fresh) return nullptr;
    if (!measure_data_offset(cls, fresh)) {
        Py_DECREF(fresh);
        return nullptr;
    }
    // Immortal before any other thread can see it. A type that loses the race below stays
    // unused for the process, with its tables.
    make_immortal(reinterpret_cast<PyObject*>(fresh));
    keep_tables(std::move(tables));  // as long as the type object, which is never torn down
    PyTypeObject* expected = nullptr;
    if (!cls.cell.type.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
        Py_DECREF(fresh);
        return expected;
    }
    return fresh;
}

struct AttrValue {
    const char* name;
    PyObject* value;
};

bool compute_attr(const ClassDef& cls, const ClassAttr& a, std::vector<AttrValue>& out) {
    PyObject* v = a.make(a.closure);
    if (!v) {
        wrap_in_runtime_error(std::string("An error occurred while initializing `") + cls.name + "." + a.name + "`");
        return false;
    }
    out.push_back({a.name, v});
    return true;
}

// Every class attribute in block order, the dataclass table last.
bool compute_attrs(const ClassDef& cls, std::vector<AttrValue>& out) {
    for (const MethodBlock* b : cls.blocks)
        for (const ClassAttr& a : b->attrs)
            if (!compute_attr(cls, a, out)) return false;
    return !cls.fields || compute_attr(cls, {"__dataclass_fields__", &make_dataclass_fields, cls.fields}, out);
}

void release_attrs(std::vector<AttrValue>& values) {
    for (AttrValue& v : values) Py_DECREF(v.value);
    values.clear();
}

// The class is complete: record its version tag (compared by is_pristine) and publish it.
void publish(ClassDef& cls, PyTypeObject* type) {
    cls.cell.version_tag = PyUnstable_Type_AssignVersionTag(type) ? type->tp_version_tag : 0;
    cls.cell.ready.store(type, std::memory_order_release);
}

// Sets the collected values once; a thread that comes second drops its own values.
bool set_attrs_once(ClassDef& cls, PyTypeObject* type, std::vector<AttrValue>& values) {
    TypeCell& cell = cls.cell;
    int expected = 0;
    if (!cell.attrs_state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        release_attrs(values);
        // Another thread is setting them: a brief wait, detached from the interpreter.
        if (cell.attrs_state.load(std::memory_order_acquire) != 2) {
            PyThreadState* ts = PyEval_SaveThread();
            while (cell.attrs_state.load(std::memory_order_acquire) == 1) std::this_thread::yield();
            PyEval_RestoreThread(ts);
        }
        return true;
    }
    bool ok = true;
    for (AttrValue& v : values) {
        if (ok && PyObject_SetAttrString(reinterpret_cast<PyObject*>(type), v.name, v.value) < 0) {
            wrap_in_runtime_error(std::string("An error occurred while initializing `") + cls.name + ".__dict__`");
            ok = false;
        }
    }
    release_attrs(values);
    if (ok) publish(cls, type);
    // A failed store leaves the attributes unset, so a later request tries again.
    cell.attrs_state.store(ok ? 2 : 0, std::memory_order_release);
    return ok;
}

bool enter_initialising(TypeCell& cell, unsigned long self) {
    std::lock_guard<std::mutex> g(cell.initialising_mutex);  // held for a few loads and stores
    if (std::find(cell.initialising.begin(), cell.initialising.end(), self) != cell.initialising.end())
        return false;
    cell.initialising.push_back(self);
    return true;
}

void leave_initialising(TypeCell& cell, unsigned long self, bool clear_all) {
    std::lock_guard<std::mutex> g(cell.initialising_mutex);
    if (clear_all) {
        cell.initialising.clear();
        return;
    }
    std::erase(cell.initialising, self);
}

PyTypeObject* request_type_unwrapped(ClassDef& cls) {
    TypeCell& cell = cls.cell;
    PyTypeObject* type = cell.type.load(std::memory_order_acquire);
    if (!type && !(type = store_type(cls))) return nullptr;
    if (cell.attrs_state.load(std::memory_order_acquire) == 2) return type;

    // A thread already computing this class's attributes (a constant that is an instance of its
    // own class) gets the type at once, without them.
    unsigned long self = PyThread_get_thread_ident();
    if (!enter_initialising(cell, self)) return type;
    std::vector<AttrValue> values;
    bool ok = compute_attrs(cls, values) && set_attrs_once(cls, type, values);
    if (!ok) release_attrs(values);
    leave_initialising(cell, self, ok);
    return ok ? type : nullptr;
}

}  // namespace

PyTypeObject* request_type(ClassDef& cls) {
    PyTypeObject* t = request_type_unwrapped(cls);
    if (!t) wrap_in_runtime_error(std::string("An error occurred while initializing class ") + cls.name);
    return t;
}

PyTypeObject* class_type_or_panic(ClassDef& cls) {
    PyTypeObject* t = class_type(cls);
    if (t) [[likely]] return t;
    PyErr_WriteUnraisable(nullptr);
    panic(std::string("failed to create type object for `") + cls.name + "`");
}

}  // namespace kv
