/*
 * Turns a Python call into one array of borrowed references, positional parameters first and
 * keyword-only ones after them. Both forms copy the positional arguments, null the remaining
 * slots, place each keyword by name and then check the required slots. The first problem found
 * sets a TypeError and gives false, leaving the array partly filled.
 */
#include "frame/binding.h"

#include <string>

namespace kv {

namespace {

std::string subject(const FunctionDescription& d) {
    return std::string(d.cls) + "." + d.name + "()";
}

bool too_many_positional(const FunctionDescription& d, Py_ssize_t given) {
    const int total = static_cast<int>(d.params.size());
    const char* verb = given == 1 ? "was" : "were";
    if (d.required == total) {
        PyErr_Format(PyExc_TypeError, "%s takes %d positional arguments but %zd %s given",
                     subject(d).c_str(), total, given, verb);
    } else {
        PyErr_Format(PyExc_TypeError, "%s takes from %d to %d positional arguments but %zd %s given",
                     subject(d).c_str(), d.required, total, given, verb);
    }
    return false;
}

// Counts the gaps first, because the separators depend on the total: two missing read 'a' and 'b',
// three read 'a', 'b', and 'c'.
bool missing_required(const FunctionDescription& d, PyObject** out) {
    std::string names;
    int count = 0, total = 0;
    for (int i = 0; i < d.required; ++i) total += out[i] == nullptr;
    for (int i = 0; i < d.required; ++i) {
        if (out[i]) continue;
        if (count > 0) {
            if (total > 2) names += ",";
            if (count == total - 1) names += " and";
            names += " ";
        }
        names += std::string("'") + d.params[i] + "'";
        ++count;
    }
    PyErr_Format(PyExc_TypeError, "%s missing %d required positional %s: %s", subject(d).c_str(),
                 total, total == 1 ? "argument" : "arguments", names.c_str());
    return false;
}

// Places one keyword argument; false with the TypeError set.
bool place_keyword(const FunctionDescription& d, PyObject* key, PyObject* value, Py_ssize_t nargs,
                   PyObject** out) {
    const int np = static_cast<int>(d.params.size());
    for (int i = 0; i < np; ++i) {
        if (PyUnicode_CompareWithASCIIString(key, d.params[i]) != 0) continue;
        // A slot filled by position or by an earlier keyword refuses a second value.
        if (i < nargs || out[i]) {
            PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'",
                         subject(d).c_str(), d.params[i]);
            return false;
        }
        out[i] = value;
        return true;
    }
    for (size_t j = 0; j < d.kwonly.size(); ++j) {
        if (PyUnicode_CompareWithASCIIString(key, d.kwonly[j]) != 0) continue;
        // Keyword-only slots follow the positional ones: with two positional parameters, the
        // second keyword-only one (j = 1) lands in out[3].
        out[np + j] = value;
        return true;
    }
    PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'", subject(d).c_str(), key);
    return false;
}

bool check_required(const FunctionDescription& d, PyObject** out) {
    for (int i = 0; i < d.required; ++i)
        if (!out[i]) return missing_required(d, out);
    return true;
}

}  // namespace

bool bind_any(const FunctionDescription& d, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
              PyObject** out) {
    const int n = d.size();
    // The limit leaves out keyword-only parameters, which cannot be given by position.
    if (nargs > static_cast<Py_ssize_t>(d.params.size())) return too_many_positional(d, nargs);
    Py_ssize_t i = 0;
    for (; i < nargs; ++i) out[i] = args[i];
    // Must come before the keywords are placed: the duplicate test and the required check both
    // read null as "not given".
    for (; i < n; ++i) out[i] = nullptr;
    if (kwnames) {
        const Py_ssize_t nk = PyTuple_GET_SIZE(kwnames);
        // In a vectorcall the keyword values lie in `args` right after the positional ones, in the
        // order of `kwnames`.
        for (Py_ssize_t k = 0; k < nk; ++k)
            if (!place_keyword(d, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], nargs, out)) return false;
    }
    // Required parameters lead the list, so enough positional arguments fill them all and the scan
    // is skipped.
    return nargs >= d.required || check_required(d, out);
}

// Null `args` counts as no positional arguments. The references stay borrowed from the tuple and
// dict, so the caller must keep both alive while it uses `out`.
bool bind(const FunctionDescription& d, PyObject* args, PyObject* kwargs, PyObject** out) {
    const Py_ssize_t nargs = args ? PyTuple_GET_SIZE(args) : 0;
    const int n = d.size();
    if (nargs > static_cast<Py_ssize_t>(d.params.size())) return too_many_positional(d, nargs);
    Py_ssize_t i = 0;
    for (; i < nargs; ++i) out[i] = PyTuple_GET_ITEM(args, i);
    for (; i < n; ++i) out[i] = nullptr;
    if (kwargs) {
        Py_ssize_t pos = 0;
        PyObject *key, *value;
        while (PyDict_Next(kwargs, &pos, &key, &value))
            if (!place_keyword(d, key, value, nargs, out)) return false;
    }
    return nargs >= d.required || check_required(d, out);
}

}  // namespace kv
