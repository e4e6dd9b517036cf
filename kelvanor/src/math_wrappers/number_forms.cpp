#include "math_wrappers/number_forms.h"

#include "codec/text/json_array.h"
#include "convert/number.h"
#include "frame/errors.h"
#include "frame/once.h"
#include "frame/ref.h"
#include "frame/signals.h"

#include <atomic>
#include <string>

namespace kv::number_forms {

namespace {

std::atomic<PyObject*> abc_sequence{nullptr};

// collections.abc.Sequence, imported on first use (no lock of ours is held while importing).
PyObject* sequence_abc() {
    return create_once(abc_sequence, [] {
        PyObject* module = PyImport_ImportModule("collections.abc");
        if (!module) return static_cast<PyObject*>(nullptr);
        PyObject* cls = PyObject_GetAttrString(module, "Sequence");
        Py_DECREF(module);
        return cls;
    });
}

// 1 for a list, a tuple or a collections.abc.Sequence, else 0. The check runs Python code (the
// import on first use, the ABC's hooks, a __class__ property): an ordinary error of it is written
// as unraisable and reads as 0; what is no ordinary error (a KeyboardInterrupt) gives -1, pending.
int is_sequence_form(PyObject* obj) {
    if (PyList_Check(obj) || PyTuple_Check(obj)) return 1;
    PyObject* abc = sequence_abc();
    const int r = abc ? PyObject_IsInstance(obj, abc) : -1;
    if (r >= 0) return r;
    PyObject* exc = PyErr_GetRaisedException();
    const bool ordinary = PyErr_GivenExceptionMatches(exc, PyExc_Exception) && !is_signal_exception(exc);
    PyErr_SetRaisedException(exc);
    if (!ordinary) return -1;
    PyErr_WriteUnraisable(obj);
    return 0;
}

// The reading's failure text, or an empty string on success. An exception that is not an
// Exception (KeyboardInterrupt, say) stays pending and gives "!".
std::string read_dict(PyObject* obj, std::span<double> out) {
    const int sequence = is_sequence_form(obj);
    if (sequence < 0) return "!";
    if (sequence == 0) return "unexpected type: " + type_mismatch_text(obj, "Sequence");
    const Py_ssize_t len = PyObject_Size(obj);
    if (len >= 0 && static_cast<std::size_t>(len) != out.size())
        return "expected sequence of length " + std::to_string(out.size()) + ", got " + std::to_string(len);
    for (std::size_t i = 0; len >= 0 && i < out.size(); ++i) {
        PyObject* item = PySequence_GetItem(obj, static_cast<Py_ssize_t>(i));
        bool ok = item && read_f64(item, out[i]);
        Py_XDECREF(item);
        if (!ok) break;
    }
    if (!PyErr_Occurred()) return {};
    Ref exc{PyErr_GetRaisedException()};
    if (!PyErr_GivenExceptionMatches(exc.get(), PyExc_Exception)) {
        PyErr_SetRaisedException(exc.release());
        return "!";
    }
    std::string described;
    const bool told = exception_text(exc.get(), described);
    return told ? std::string(Py_TYPE(exc.get())->tp_name) + ": " + described : "!";
}

}  // namespace

PyObject* to_dict(std::span<const double> values) {
    PyObject* t = PyTuple_New(static_cast<Py_ssize_t>(values.size()));
    for (std::size_t i = 0; t && i < values.size(); ++i) {
        PyObject* f = PyFloat_FromDouble(values[i]);
        if (!f) Py_CLEAR(t);
        else PyTuple_SET_ITEM(t, i, f);
    }
    return t;
}

PyObject* to_json(std::span<const double> values) {
    const std::string s = kelvanor::text::write_json_array(values);
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

bool from_dict(PyObject* obj, std::span<double> out, bool raising) {
    const std::string failure = read_dict(obj, out);
    if (failure.empty()) return true;
    if (failure == "!") return false;
    if (raising) PyErr_SetString(PyExc_ValueError, failure.c_str());
    return false;
}

bool from_json(PyObject* json, std::span<double> out, std::string_view expected, bool raising) {
    if (!PyUnicode_Check(json)) {
        raise_type_mismatch(json, "str");
        add_param_note("json");
        return false;
    }
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(json, &size);
    if (!utf8) {
        add_param_note("json");
        return false;
    }
    const auto status = kelvanor::text::read_json_f64_array(std::string_view(utf8, size), out, expected);
    if (status.ok) return true;
    if (raising) PyErr_SetString(PyExc_ValueError, status.message.c_str());
    return false;
}

}  // namespace kv::number_forms
