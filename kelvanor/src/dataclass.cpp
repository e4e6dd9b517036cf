/*
 * Builds the two dataclass attributes from a class's field names: the field table is taken from a
 * throwaway class made by the standard make_dataclass, the dict by reading each named attribute of
 * the instance. Both exported functions receive the field list as an untyped closure and turn a
 * C++ exception into a Python one, so none unwinds into the interpreter.
 */
#include "dataclass.h"

#include "frame/entry.h"
#include "frame/errors.h"
#include "frame/ref.h"

namespace kv {

namespace {

PyObject* make_fields_unchecked(const DataclassFields& f) {
    PyObject* module = PyImport_ImportModule("dataclasses");
    if (!module) return nullptr;
    PyObject* make = PyObject_GetAttrString(module, "make_dataclass");
    Py_DECREF(module);
    if (!make) return nullptr;
    PyObject* list = PyList_New(0);
    for (InternedName* n : f.names) {
        if (!list) break;
        PyObject* s = PyUnicode_FromString(n->text);
        // A failure clears `list`, which ends the loop on its next round and is caught again after
        // it. PyList_Append takes its own reference, so the string is released either way.
        if (!s || PyList_Append(list, s) < 0) Py_CLEAR(list);
        Py_XDECREF(s);
    }
    if (!list) {
        Py_DECREF(make);
        return nullptr;
    }
    PyObject* cls = PyObject_CallFunction(make, "sO", "_KelvanorDataclassShape", list);
    Py_DECREF(make);
    Py_DECREF(list);
    if (!cls) return nullptr;
    // The lookup gives a new reference, so the table outlives the class released next.
    Ref table{PyObject_GetAttrString(cls, "__dataclass_fields__")};
    Py_DECREF(cls);
    if (!table) return nullptr;
    if (!PyDict_Check(table.get())) {
        PyErr_Format(PyExc_RuntimeError, "make_dataclass did not expose __dataclass_fields__: %s",
                     type_mismatch_text(table.get(), "dict").c_str());
        return nullptr;
    }
    return table.release();
}

PyObject* dict_unchecked(PyObject* self, const DataclassFields& f) {
    PyObject* d = PyDict_New();
    if (!d) return nullptr;
    for (InternedName* n : f.names) {
        PyObject* key = n->get();
        // A null key skips the lookup and shares the failure exit, which drops the half-filled
        // dict.
        PyObject* v = key ? PyObject_GetAttr(self, key) : nullptr;
        if (!v || PyDict_SetItem(d, key, v) < 0) {
            Py_XDECREF(v);
            Py_DECREF(d);
            return nullptr;
        }
        Py_DECREF(v);
    }
    return d;
}

}  // namespace

PyObject* make_dataclass_fields(const void* fields) {
    try {
        return make_fields_unchecked(*static_cast<const DataclassFields*>(fields));
    } catch (...) {
        return translate_exception();
    }
}

PyObject* dataclass_dict(PyObject* self, void* fields) {
    try {
        return dict_unchecked(self, *static_cast<const DataclassFields*>(fields));
    } catch (...) {
        return translate_exception();
    }
}

}  // namespace kv
