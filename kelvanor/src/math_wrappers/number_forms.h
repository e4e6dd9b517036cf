// The tuple and JSON forms of a value of N numbers in a fixed component order: `to_dict` /
// `from_dict` / `try_from_dict` (a tuple, despite the name) and `to_json` / `from_json` /
// `try_from_json` (a compact JSON array). `expected` names the array in the JSON reader's
// messages.
#pragma once
#include "frame/python.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace kv::number_forms {

PyObject* to_dict(std::span<const double> values);
PyObject* to_json(std::span<const double> values);

// Reading: true on success; false with the error set (raising) or, for the try forms, with no
// error set when the reading failed (the caller returns None), and with an error set for an
// argument that is refused outright.
bool from_dict(PyObject* obj, std::span<double> out, bool raising);
bool from_json(PyObject* json, std::span<double> out, std::string_view expected, bool raising);

}  // namespace kv::number_forms

#include "frame/bound.h"

#include <cstring>

namespace kv::number_forms {

// The six tuple and JSON methods of a value record R of N doubles (record order), as the block
// `number_forms::block<R, expectation>`: to_dict, from_dict, try_from_dict, to_json, from_json,
// try_from_json.
template <class R, Str Expectation>
struct Forms {
    static constexpr std::size_t n = sizeof(R) / sizeof(double);

    static std::span<const double> values(const R& r) { return {reinterpret_cast<const double*>(&r), n}; }

    // The value read, None when a try form failed, or the error.
    static PyObject* result(bool ok, const double* v) {
        if (!ok) {
            if (PyErr_Occurred()) return nullptr;
            Py_RETURN_NONE;
        }
        R r;
        std::memcpy(&r, v, sizeof(R));
        return to_python(r);
    }
    static PyObject* read_dict(PyObject* obj, bool raising) {
        double v[n];
        const bool ok = from_dict(obj, std::span<double>(v, n), raising);
        return result(ok, v);
    }
    static PyObject* read_json(PyObject* json, bool raising) {
        double v[n];
        const bool ok = from_json(json, std::span<double>(v, n), std::string_view(Expectation.v, Expectation.size), raising);
        return result(ok, v);
    }

    using table = Methods<R,
                          Method<"to_dict", [](const R& r) { return to_dict(values(r)); }>,
                          Static<"from_dict", [](PyObject* obj) { return read_dict(obj, true); }, "obj">,
                          Static<"try_from_dict", [](PyObject* obj) { return read_dict(obj, false); }, "obj">,
                          Method<"to_json", [](const R& r) { return to_json(values(r)); }>,
                          Static<"from_json", [](PyObject* json) { return read_json(json, true); }, "json">,
                          Static<"try_from_json", [](PyObject* json) { return read_json(json, false); }, "json">>;
};

template <class R, Str Expectation>
inline const MethodBlock block{.methods = Forms<R, Expectation>::table::table};

}  // namespace kv::number_forms
