// The binding of a record type to its Python class: one trait per record type, declared in the
// class's own header (see frame/registry.h, "How to add a class"):
//
//   extern ClassDef vec3_class;
//   template <>
//   struct Bound<vmath::Vec3> : BindClass<vmath::Vec3, "Vec3", vec3_class, &extract_vec3> {};
//
// With it, `Arg<vmath::Vec3>` converts a parameter with the class's converter, `to_python` of a
// `vmath::Vec3` makes a new object of exactly the class, and every method entry of the class
// takes its name from the record type.
#pragma once
#include "convert/number.h"
#include "frame/method.h"
#include "frame/registry.h"

#include <type_traits>
#include <utility>

namespace kv {

// `Lend`, when given, reads an argument into an InPlace<R> (frame/in_place.h) for the parameters
// declared `const R&`: lend_exact or lend_shared below. Without it every parameter of the type
// gets a converted copy.
template <class R, Str Name, ClassDef& Cls, auto Extract, Placement P = Placement::after_header, auto Lend = nullptr>
struct BindClass {
    using Record = R;
    static constexpr Str name = Name;
    static constexpr Placement placement = P;
    static constexpr bool lends = !std::is_null_pointer_v<decltype(Lend)>;
    static ClassDef& cls() { return Cls; }
    // The class's converter: an exact instance is copied, anything else read by its shape.
    // Mode::quiet serves operators and equality (frame/probe.h).
    static bool extract(PyObject* o, R& out, Mode mode = Mode::report) {
        if constexpr (std::is_invocable_v<decltype(Extract), PyObject*, R&, Mode>) return Extract(o, out, mode);
        else return Extract(o, out);
    }
    static bool lend(PyObject* o, InPlace<R>& out)
        requires lends
    {
        return Lend(o, out);
    }
};

template <class R>
concept BoundRecord = requires { typename Bound<R>::Record; };

template <BoundRecord R>
inline PyTypeObject* type_of() {
    return published_type(Bound<R>::cls());
}
template <BoundRecord R>
inline bool is_exact(PyObject* obj) {
    return is_exact(obj, Bound<R>::cls());
}
template <BoundRecord R>
inline bool is_pristine(PyObject* obj) {
    return is_pristine(obj, Bound<R>::cls());
}

// A number parameter, read as the interpreter's float conversion reads it; 0.0 when an optional
// one is absent.
template <>
struct Arg<double> {
    static bool get(PyObject* o, double& out) {
        if (!o) {
            out = 0.0;
            return true;
        }
        return read_f64(o, out);
    }
};

template <BoundRecord R>
struct Arg<R> {
    static bool get(PyObject* o, R& out) { return Bound<R>::extract(o, out); }
};

template <BoundRecord R>
struct Arg<InPlace<R>> {
    static bool get(PyObject* o, InPlace<R>& out) { return Bound<R>::lend(o, out); }
};

// Lenders, into a holder of R. An exact instance of an immutable class: its record as it lies;
// anything else converted into the holder.
template <class R>
bool lend_exact(PyObject* o, InPlace<R>& out) {
    if (is_exact<R>(o)) [[likely]] {
        out.lend(&record<R>(o));
        return true;
    }
    return Bound<R>::extract(o, out.own());
}

// An exact instance of a class with a borrow counter, its record under a shared borrow held until
// the call ends: writers of the argument are refused meanwhile, and a writer holding it refuses
// the call ("Already mutably borrowed"), as when it is copied. Into any holder that converts into
// an R.
template <Borrowable R, class Lent = const R*>
bool lend_shared(PyObject* o, InPlace<R, Lent>& out) {
    if (is_exact<R>(o)) [[likely]] {
        R& rec = record<R>(o);
        if (!out.guard().take_first(rec.borrow, Borrow::shared)) return false;
        out.lend(&rec);
        return true;
    }
    return Bound<R>::extract(o, out.own());
}

template <BoundRecord R>
struct ToPython<R> {
    static PyObject* make(R v) { return new_instance(Bound<R>::cls(), std::move(v)); }
};

// A new object of the class bound to the record type `compute()` returns, computed into the
// object after it is allocated (see new_instance_with): for results of arithmetic on operands
// that stay alive meanwhile.
template <class F>
PyObject* to_python_computed(F&& compute) {
    using R = std::remove_cvref_t<std::invoke_result_t<F&>>;
    return new_instance_with(Bound<R>::cls(), std::forward<F>(compute));
}

// The ClassDef of the class bound to record type R.
template <BoundRecord R>
constexpr ClassDef describe(const char* doc, std::span<const MethodBlock* const> blocks,
                            const DataclassFields* dataclass_fields) {
    return ClassDef{.name = Bound<R>::name.v,
                    .doc = doc,
                    .record_size = record_bytes<R, Bound<R>::placement>(),
                    .dealloc = &dealloc_record<R>,
                    .blocks = blocks,
                    .fields = dataclass_fields};
}

}  // namespace kv
