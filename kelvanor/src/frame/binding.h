// Argument binding against a method's signature: positional-or-keyword parameters (the leading
// `required` ones required) and optional keyword-only parameters. Fills one borrowed reference
// per parameter, nullptr where an optional one is absent.
#pragma once
#include "frame/python.h"

#include <initializer_list>
#include <span>

namespace kv {

struct FunctionDescription {
    const char* cls;     // "Vec3"
    const char* name;    // "dot", or "__new__" for a constructor
    std::span<const char* const> params;
    int required;
    std::span<const char* const> kwonly = {};

    constexpr int size() const { return static_cast<int>(params.size() + kwonly.size()); }
};

// Vectorcall form. `out` has desc.size() entries. Returns false with a TypeError set.
bool bind_any(const FunctionDescription& desc, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
              PyObject** out);

// The same, with the common call inline: every parameter given by position.
inline bool bind(const FunctionDescription& desc, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                 PyObject** out) {
    if (!kwnames && desc.kwonly.empty() && nargs == static_cast<Py_ssize_t>(desc.params.size())) {
        for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
        return true;
    }
    return bind_any(desc, args, nargs, kwnames, out);
}

// Tuple-and-dict form (constructors).
bool bind(const FunctionDescription& desc, PyObject* args, PyObject* kwargs, PyObject** out);

inline constexpr const char* pickle_state_kw[] = {"__pickle_state__"};

}  // namespace kv
