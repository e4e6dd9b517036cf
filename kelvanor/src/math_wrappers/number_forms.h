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
