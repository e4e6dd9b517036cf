#include "frame/registry.h"

#include "frame/errors.h"

#include <algorithm>
#include <string>
#include <thread>

namespace kv {

BlockRegistration::BlockRegistration(ClassDef& cls, const MethodBlock& block) : node{&block, nullptr} {
    BlockNode* head = cls.head.load(std::memory_order_relaxed);
    do {
        node.next = head;
    } while (!cls.head.compare_exchange_weak(head, &node, std::memory_order_release,
                                             std::memory_order_relaxed));
}

void dealloc_plain(PyObject* self) {
    PyTypeObject* tp = Py_TYPE(self);
    tp->tp_free(self);
    Py_DECREF(tp);
}

namespace {

template <class F>
void for_each_block(const ClassDef& cls, F&& f) {
    if (cls.builtin) f(*cls.builtin);
    for (BlockNode* n = cls.head.load(std::memory_order_acquire); n; n = n->next) f(*n->block);
}

// The mapping subscript turned into the sequence item slot, so that instances iterate and
// unpack: iteration asks for 0, 1, 2, … and ends at the first IndexError.
PyObject* sq_item_from_subscript(PyObject* self, Py_ssize_t i) {
    PyObject* index = PyLong_FromSsize_t(i);
    if (!index) return nullptr;
    PyObject* r = Py_TYPE(self)->tp_as_mapping->mp_subscript(self, index);
    Py_DECREF(index);
    return r;
}

// The tables a type object points into for its whole life.
struct TypeTables {
    std::vector<PyMethodDef> methods;
    std::vector<PyGetSetDef> getters;
};

PyTypeObject* create_type(ClassDef& cls, TypeTables& tables) {
    std::vector<PyType_Slot> slots;
    if (cls.doc && *cls.doc) slots.push_back({Py_tp_doc, const_cast<char*>(cls.doc)});
    bool has_new = false, has_subscript = false;
    for_each_block(cls, [&](const MethodBlock& b) {
        for (const PyType_Slot& s : b.slots) {
            slots.push_back(s);
            has_new |= s.slot == Py_tp_new;
            has_subscript |= s.slot == Py_mp_subscript;
        }
        tables.methods.insert(tables.methods.end(), b.methods.begin(), b.methods.end());
        tables.getters.insert(tables.getters.end(), b.getters.begin(), b.getters.end());
    });
    if (!tables.methods.empty()) {
        tables.methods.push_back({nullptr, nullptr, 0, nullptr});
        slots.push_back({Py_tp_methods, tables.methods.data()});
    }
    if (!tables.getters.empty()) {
        tables.getters.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
        slots.push_back({Py_tp_getset, tables.getters.data()});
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

// Stores a newly made type object once; the loser of a race releases its own.
PyTypeObject* store_type(ClassDef& cls) {
    auto tables = std::make_unique<TypeTables>();
    PyTypeObject* fresh = create_type(cls, *tables);
    if (!fresh) return nullptr;
    PyTypeObject* expected = nullptr;
    if (!cls.cell.type.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
        Py_DECREF(fresh);
        return expected;
    }
    tables.release();  // lives as long as the type object, which is never torn down
    return fresh;
}

struct AttrValue {
    const char* name;
    PyObject* value;
};

bool compute_attrs(ClassDef& cls, std::vector<AttrValue>& out) {
    bool ok = true;
    for_each_block(cls, [&](const MethodBlock& b) {
        for (const ClassAttr& a : b.attrs) {
            if (!ok) return;
            PyObject* v = a.make(a.closure);
            if (!v) {
                wrap_in_runtime_error(std::string("An error occurred while initializing `") +
                                      cls.name + "." + a.name + "`");
                ok = false;
                return;
            }
            out.push_back({a.name, v});
        }
    });
    return ok;
}

void release_attrs(std::vector<AttrValue>& values) {
    for (AttrValue& v : values) Py_DECREF(v.value);
    values.clear();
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
            wrap_in_runtime_error(std::string("An error occurred while initializing `") + cls.name +
                                  ".__dict__`");
            ok = false;
        }
    }
    release_attrs(values);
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
