// Reading an object by its shape, as the converters do when it is not an exact instance of the
// class: a sequence of exactly N numbers, named number attributes, the result of a named method,
// or an attribute read by another converter. False with the error set (report), or false with
// at most an exception of the object's own code pending (quiet).
#pragma once
#include "convert/number.h"
#include "frame/bound.h"
#include "frame/errors.h"
#include "frame/ref.h"

#include <cstring>

namespace kv {

// The named attributes, read as numbers in order.
template <Str... Names>
bool read_named_numbers(PyObject* obj, double* out, Mode mode) {
    static InternedName* const names[] = {&interned<Names>...};
    return read_f64_attributes(obj, sizeof...(Names), names, out, mode);
}

// A sequence of exactly N numbers, else the named attributes. The sequence's own error is
// discarded (so it is read quietly), and what reaches the caller is the attribute reading's.
template <Str... Names>
bool read_sequence_or_attributes(PyObject* obj, double* out, Mode mode) {
    if (read_f64_sequence(obj, sizeof...(Names), out, Mode::quiet)) return true;
    if (!discard_probe_error()) return false;
    return read_named_numbers<Names...>(obj, out, mode);
}

// A record of N doubles named by its components: an exact instance is copied, anything else read
// as a sequence of N numbers or by the component attributes.
template <BoundRecord R, Str... Names>
bool extract_by_shape(PyObject* obj, R& out, Mode mode) {
    static_assert(sizeof(R) == sizeof...(Names) * sizeof(double), "one name per component");
    if (is_exact<R>(obj)) [[likely]] {
        out = record<R>(obj);
        return true;
    }
    double v[sizeof...(Names)];
    if (!read_sequence_or_attributes<Names...>(obj, v, mode)) return false;
    std::memcpy(&out, v, sizeof(R));
    return true;
}

// A matrix record: an exact instance is copied, anything else gives `obj.to_cols_array()`, read
// as exactly N numbers in column-major order.
template <BoundRecord R>
bool extract_by_cols_array(PyObject* obj, R& out, Mode mode) {
    constexpr std::size_t n = sizeof(R) / sizeof(double);
    if (is_exact<R>(obj)) [[likely]] {
        out = record<R>(obj);
        return true;
    }
    PyObject* name = interned<"to_cols_array">.get();
    PyObject* method = name ? get_attribute(obj, name, mode) : nullptr;
    if (!method) return false;
    const Ref cols{PyObject_CallNoArgs(method)};
    Py_DECREF(method);
    double v[n];
    if (!cols || !read_f64_sequence(cols.get(), n, v, mode)) return false;
    std::memcpy(&out, v, sizeof(R));
    return true;
}

// The attribute `Name`, read by another record's converter.
template <Str Name, BoundRecord T>
bool read_attribute_as(PyObject* obj, T& out, Mode mode) {
    PyObject* key = interned<Name>.get();
    const Ref value{key ? get_attribute(obj, key, mode) : nullptr};
    return value && Bound<T>::extract(value.get(), out, mode);
}

}  // namespace kv
