// What the primitive shape classes share: narrowing of their arguments to f32, the constructor's
// argument steps and its `__pickle_state__` path, the pickle state, the f32 text forms and the
// lists that `stretch` returns.
#pragma once
#include "codec/text/number_text.h"
#include "convert/shapes.h"
#include "frame/binding.h"
#include "frame/bound.h"
#include "frame/errors.h"
#include "frame/signals.h"
#include "geom/narrow.h"
#include "math_wrappers/affine3.h"
#include "math_wrappers/mat3.h"
#include "math_wrappers/quat.h"
#include "math_wrappers/vec3.h"
#include "pickle_state/shape_states.h"
#include "pickle_state/state_arg.h"

#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kv::shape_class {

inline float f32(double v) { return static_cast<float>(v); }

// ---- construction -----------------------------------------------------------------------------

// A constructor argument that may be absent or None: converted when present, with the note
// naming the parameter on failure.
template <class T>
bool convert_optional(PyObject* given, const char* param, std::optional<T>& out) {
    if (Arg<std::optional<T>>::get(given, out)) return true;
    add_param_note(param);
    return false;
}

// The `__pickle_state__` argument: absent or None gives nullopt; otherwise its bytes, decoded
// as the record (the whole byte string consumed). False with the argument's error (noted),
// ValueError "pickle decode failed: {}" or a signal handler's exception set.
template <class R>
bool read_state(PyObject* state, std::optional<R>& out) {
    out.reset();
    if (!state || state == Py_None) return true;
    StateBytes bytes;
    if (!state_arg_bytes(state, bytes)) return false;
    R rec{};
    std::optional<kelvanor::pickle::DecodeError> error;
    if (!run_with_signals([&](lanewright::PollMeter& meter) {
            error = kelvanor::pickle::decode_record_state(bytes, rec, meter);
        }))
        return false;
    if (error) {
        PyErr_SetString(PyExc_ValueError, error->message().c_str());
        return false;
    }
    out = std::move(rec);
    return true;
}

// A new instance of the type that was called, holding the record (moved in when given as an
// rvalue).
template <class R>
PyObject* new_of_type(PyTypeObject* type, R&& rec) {
    using Record = std::remove_cvref_t<R>;
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj) emplace_record<Record>(obj, std::forward<R>(rec));
    return obj;
}

// ((), {"__pickle_state__": the record's state}).
template <class R>
PyObject* state_args(const R& rec) {
    return getnewargs_ex(kelvanor::pickle::encode_record_state(rec));
}

// ---- text forms -------------------------------------------------------------------------------

// "[x, y, z]", each the shortest decimal that reads back to the same f32.
void append_point(std::string& s, vrell::Vec3f p);
// "name: [x, y, z]" and "name: v", with ", " before every item but the first.
struct Text {
    std::string s;
    bool first = true;
    explicit Text(const char* cls);
    Text& point(const char* name, vrell::Vec3f p);
    Text& number(const char* name, float v);
    PyObject* finish();
};

// ---- results ----------------------------------------------------------------------------------

// A new list of new objects of the records' classes, in order.
PyObject* shape_list(std::vector<vrell::AnyShape> shapes);

// The list of one sweep result, whichever alternative it holds.
template <class... R>
PyObject* one_shape_list(std::variant<R...>&& result) {
    std::vector<vrell::AnyShape> shapes;
    std::visit([&](auto&& rec) { shapes.emplace_back(std::move(rec)); }, std::move(result));
    return shape_list(std::move(shapes));
}

// A list of new Vec3, widened.
PyObject* vec3_list(std::initializer_list<vrell::Vec3f> points);
// A list of new floats.
PyObject* float_list(std::initializer_list<double> values);

}  // namespace kv::shape_class
