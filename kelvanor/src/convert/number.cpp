#include "convert/number.h"

#include "frame/errors.h"

namespace kv {

namespace {

bool read_items(PyObject* obj, std::size_t n, double* out, Mode mode) {
    if (PyTuple_CheckExact(obj)) {  // immutable: its items can be read in place
        for (std::size_t i = 0; i < n; ++i)
            if (!read_f64(PyTuple_GET_ITEM(obj, i), out[i], mode)) return false;
        return true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        PyObject* item;
        if (PyList_CheckExact(obj)) {
            item = PySequence_GetItem(obj, static_cast<Py_ssize_t>(i));
        } else {
            PyObject* index = PyLong_FromSize_t(i);
            if (!index) return false;
            item = PyObject_GetItem(obj, index);
            Py_DECREF(index);
        }
        if (!item) return false;
        bool ok = read_f64(item, out[i], mode);
        Py_DECREF(item);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool read_f64_sequence(PyObject* obj, std::size_t n, double* out, Mode mode) {
    if (!PySequence_Check(obj)) {
        if (mode == Mode::report) raise_type_mismatch(obj, "Sequence");
        return false;
    }
    const Py_ssize_t len = PyObject_Size(obj);
    if (len < 0) return false;
    if (static_cast<std::size_t>(len) != n) {
        if (mode == Mode::report)
            PyErr_Format(PyExc_ValueError, "expected a sequence of length %zu (got %zd)", n, len);
        return false;
    }
    return read_items(obj, n, out, mode);
}

// The interpreter's optional look-up (public from 3.13, the same function under its older name
// before): where the type looks attributes up the generic way, a missing one is told without an
// AttributeError being made; one raised by the object's own code (a __getattr__ or
// __getattribute__ of its class) is cleared, and any other error stays set.
PyObject* get_attribute(PyObject* obj, PyObject* name, Mode mode) {
    if (mode == Mode::report) return PyObject_GetAttr(obj, name);
    PyObject* value = nullptr;
#if PY_VERSION_HEX >= 0x030D0000
    PyObject_GetOptionalAttr(obj, name, &value);
#else
    _PyObject_LookupAttr(obj, name, &value);
#endif
    return value;
}

bool read_f64_attributes(PyObject* obj, std::size_t n, InternedName* const* names, double* out, Mode mode) {
    for (std::size_t i = 0; i < n; ++i) {
        PyObject* key = names[i]->get();
        if (!key) return false;
        PyObject* v = get_attribute(obj, key, mode);
        if (!v) return false;
        bool ok = read_f64(v, out[i], mode);
        Py_DECREF(v);
        if (!ok) return false;
    }
    return true;
}

}  // namespace kv
