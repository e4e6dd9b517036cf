// Members generated from C++ callables: the parameter names give the function description and
// the text signature, the callable's parameter types pick the converters (`Arg<T>`), and its
// return type picks how the result becomes a Python object (`ToPython<T>`).
//
//   Methods<Vec3,
//           Method<"dot", [](const Vec3& self, const Vec3& rhs) { return dot(self, rhs); }, "rhs">,
//           Static<"splat", [](double v) { return splat<Vec3>(v); }, "v">>::table
//
// makes the entries "dot($self, rhs)" and "splat(v)" of class Vec3: each binds its arguments,
// converts them (a failure gains the note "while processing 'rhs'"), calls the callable and
// returns `to_python(result)`. The class (its name in binding errors) comes from the table; an
// instance method's first parameter must be the table's record type.
//
// The methods of a class whose record has a borrow counter (SphereCollection, Collider;
// frame/borrow_guard.h) name the borrow they take of the receiver for the length of the call:
//
//   Methods<R, Method<"len", shared<&count_of>>, Method<"push", exclusive<&push>, "sphere">>::table
//
// Such a method binds its arguments, reaches the record and takes the borrow (a refusal raises
// "Already mutably borrowed" or "Already borrowed"), converts the arguments, computes and builds
// its result, and releases the borrow on every exit. The record reaches the callable as
// `const R&` unless the method holds the exclusive borrow, so a callable that takes `R&` builds
// only as exclusive<...>: two readers of one object never write it.
#pragma once
#include "frame/binding.h"
#include "frame/borrow_guard.h"
#include "frame/entry.h"
#include "frame/errors.h"
#include "frame/in_place.h"
#include "frame/interned.h"
#include "frame/registry.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kv {

// Converter of a parameter type: `static bool get(PyObject* given_or_null, T& out)`, false with
// the error set. Bound records convert through their class (frame/bound.h); other parameter
// types specialise it next to their reader.
template <class T>
struct Arg;

// The argument object itself (borrowed), for bodies that read it their own way.
template <>
struct Arg<PyObject*> {
    static bool get(PyObject* o, PyObject*& out) {
        out = o;
        return true;
    }
};

// An optional parameter: absent or None gives nullopt.
template <class T>
struct Arg<std::optional<T>> {
    static bool get(PyObject* o, std::optional<T>& out) {
        if (!o || o == Py_None) {
            out.reset();
            return true;
        }
        T v{};
        if (!Arg<T>::get(o, v)) return false;
        out = std::move(v);
        return true;
    }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Result conversion of a return type: `static PyObject* make(T)`, a new reference or nullptr with
// the error set.
template <class T>
struct ToPython;

template <class T>
PyObject* to_python(T&& v) {
    return ToPython<std::remove_cvref_t<T>>::make(std::forward<T>(v));
}

template <>
struct ToPython<PyObject*> {
    static PyObject* make(PyObject* owned) { return owned; }
};
template <>
struct ToPython<double> {
    static PyObject* make(double v) { return PyFloat_FromDouble(v); }
};
template <>
struct ToPython<float> {
    static PyObject* make(float v) { return PyFloat_FromDouble(v); }
};
template <>
struct ToPython<bool> {
    static PyObject* make(bool v) { return Py_NewRef(v ? Py_True : Py_False); }
};
template <>
struct ToPython<std::size_t> {
    static PyObject* make(std::size_t v) { return PyLong_FromSize_t(v); }
};
template <>
struct ToPython<long long> {
    static PyObject* make(long long v) { return PyLong_FromLongLong(v); }
};

template <class T>
struct ToPython<std::optional<T>> {
    static PyObject* make(std::optional<T> v) {
        if (!v) Py_RETURN_NONE;
        return to_python(std::move(*v));
    }
};

template <class A, class B>
struct ToPython<std::pair<A, B>> {
    static PyObject* make(std::pair<A, B> p) {
        return to_python(std::tuple<A, B>(std::move(p.first), std::move(p.second)));
    }
};

template <class... T>
struct ToPython<std::tuple<T...>> {
    static PyObject* make(std::tuple<T...> t) {
        PyObject* tuple = PyTuple_New(sizeof...(T));
        if (!tuple) return nullptr;
        bool ok = true;
        std::size_t i = 0;
        std::apply(
            [&](auto&... v) {
                ((ok = ok && [&] {
                     PyObject* item = to_python(std::move(v));
                     if (item) PyTuple_SET_ITEM(tuple, i++, item);
                     return item != nullptr;
                 }()),
                 ...);
            },
            t);
        if (!ok) Py_CLEAR(tuple);
        return tuple;
    }
};

namespace detail {

// The parameter types of a callable as declared.
template <class F>
struct Callable : Callable<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct Callable<R (C::*)(A...) const> {
    using params = std::tuple<A...>;
};
template <class R, class... A>
struct Callable<R (*)(A...)> {
    using params = std::tuple<A...>;
};
template <auto Fn>
using ParamsOf = typename Callable<std::remove_cv_t<decltype(Fn)>>::params;

template <class Tuple>
struct HeldAll;
template <class... P>
struct HeldAll<std::tuple<P...>> {
    using type = std::tuple<typename Held<P>::type...>;
};
// How every parameter of Fn is held (frame/in_place.h): the arguments of a static method.
template <auto Fn>
using ArgsOf = typename HeldAll<ParamsOf<Fn>>::type;

// The receiver's record type and how the other parameters are held: an instance method.
template <class Tuple>
struct SplitSelf;
template <class H, class... T>
struct SplitSelf<std::tuple<H, T...>> {
    using self = std::remove_cvref_t<H>;
    using rest = std::tuple<typename Held<T>::type...>;
};
template <auto Fn>
using Drop1 = SplitSelf<ParamsOf<Fn>>;

// "name($self, a, b)\n--\n\n" or, for a static method, "name(a, b)\n--\n\n"; an optional
// parameter shows its default, "=None".
template <class Tuple, bool HasSelf, Str Name, Str... Params>
constexpr auto make_doc() {
    constexpr auto flags = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<bool, sizeof...(I) + 1>{IsOptional<std::tuple_element_t<I, Tuple>>::value..., false};
    }(std::make_index_sequence<sizeof...(Params)>{});
    constexpr std::size_t n = sizeof...(Params);
    constexpr std::size_t defaults = [&] {
        std::size_t k = 0;
        for (std::size_t i = 0; i < n; ++i) k += flags[i] ? 5 : 0;  // "=None"
        return k;
    }();
    constexpr std::size_t self_len = HasSelf ? 5 : 0;  // "$self"
    constexpr std::size_t seps = (HasSelf ? n : (n > 0 ? n - 1 : 0)) * 2;
    constexpr std::size_t len = Name.size + 1 + self_len + (Params.size + ... + 0) + defaults + seps + 1 + 5;
    std::array<char, len + 1> out{};
    std::size_t at = 0, index = 0;
    auto put = [&](const char* s, std::size_t k) {
        for (std::size_t i = 0; i < k; ++i) out[at++] = s[i];
    };
    put(Name.v, Name.size);
    put("(", 1);
    bool first = true;
    if (HasSelf) {
        put("$self", 5);
        first = false;
    }
    ((put(first ? "" : ", ", first ? 0 : 2), put(Params.v, Params.size), put("=None", flags[index++] ? 5 : 0),
      first = false),
     ...);
    put(")\n--\n\n", 6);
    out[at] = '\0';
    return out;
}

template <class Tuple>
constexpr int leading_required() {
    return []<class... A>(std::tuple<A...>*) {
        int n = 0;
        bool open = true;
        ((open = open && !IsOptional<A>::value, n += open ? 1 : 0), ...);
        return n;
    }(static_cast<Tuple*>(nullptr));
}

template <class Tuple, std::size_t... I>
bool convert_all(const FunctionDescription& d, PyObject** bound, Tuple& vals, std::index_sequence<I...>) {
    bool ok = true;
    ((ok = ok && (Arg<std::tuple_element_t<I, Tuple>>::get(bound[I], std::get<I>(vals)) ||
                  (add_param_note(d.params[I]), false))),
     ...);
    return ok;
}

template <class Tuple, class Cls, Str Name, Str... Params>
struct Signature {
    static constexpr const char* names[sizeof...(Params) + 1] = {Params.v..., nullptr};
    static constexpr FunctionDescription desc{Bound<Cls>::name.v, Name.v,
                                              std::span<const char* const>(names, sizeof...(Params)),
                                              leading_required<Tuple>()};
    static_assert(std::tuple_size_v<Tuple> == sizeof...(Params), "one name per parameter");
};

// Calls `call` with what each held argument hands over (hand_over, frame/in_place.h).
template <class Args, class Call>
decltype(auto) call_held(Args& vals, Call&& call) {
    return std::apply([&](auto&... held) -> decltype(auto) { return call(hand_over(held)...); }, vals);
}

// Converts the bound arguments of the signature, then calls `call(held...)`.
template <class Sig, class Args, class Call>
PyObject* convert_call(PyObject** bound, Call&& call) {
    Args vals{};
    if (!convert_all(Sig::desc, bound, vals, std::make_index_sequence<std::tuple_size_v<Args>>{})) return nullptr;
    return to_python(call_held(vals, call));
}

// The callable of a method and the borrow it is called under.
template <Borrow Kind, auto Fn>
struct Under {
    static constexpr Borrow kind = Kind;
    static constexpr auto fn = Fn;
};
template <class T, auto Fn>
struct PolicyOf : Under<Borrow::none, Fn> {};
template <Borrow Kind, auto F, auto Fn>
struct PolicyOf<Under<Kind, F>, Fn> : Under<Kind, F> {};
template <auto Fn>
using Policy = PolicyOf<std::remove_cv_t<decltype(Fn)>, Fn>;

// Whether a callable takes its first parameter as a record it may write.
template <class Tuple>
struct WritesFirst : std::false_type {};
template <class H, class... T>
struct WritesFirst<std::tuple<H, T...>>
    : std::bool_constant<std::is_lvalue_reference_v<H> && !std::is_const_v<std::remove_reference_t<H>>> {};

// The receiver's record for the length of one call, under the method's borrow: writable only
// under the exclusive one.
template <class R, Borrow Kind>
class Receiver {
public:
    using Reached = std::conditional_t<Kind == Borrow::exclusive, R&, const R&>;

    explicit Receiver(PyObject* self) : record_(record<R>(self)) {}
    // The borrow: false with the refusal set when it is refused.
    bool take() {
        if constexpr (Kind == Borrow::none) return true;
        else return guard_.take_first(record_.borrow, Kind);
    }
    Reached get() const { return record_; }

private:
    R& record_;
    [[no_unique_address]] std::conditional_t<Kind == Borrow::none, NoGuard, BorrowGuard> guard_;
};

}  // namespace detail

// A slot or converter written by hand for a class with a borrow counter (repr, len, an item, the
// copy of an instance) reaches the record of `self` as a shared method does: `read(const R&)` is
// called under a shared borrow held until it returns, and `refused` is given back, with the
// refusal set, where the borrow is refused.
//
//   Py_ssize_t length(PyObject* self) {
//       return shared_reading<Record>(self, Py_ssize_t{-1}, [](const Record& c) { return ...; });
//   }
//
// The record reaches `read` as const R&, so a slot that would write it under the shared borrow
// does not build.
template <Borrowable R, class Refused, class Read>
auto shared_reading(PyObject* self, Refused refused, Read&& read) {
    static_assert(std::is_invocable_v<Read&, const R&>,
                  "a slot reads its record under a shared borrow, which other calls hold at the same time: it "
                  "takes the record as const R& (only an exclusive<...> method writes it)");
    if constexpr (std::is_invocable_v<Read&, const R&>) {
        using Result = std::invoke_result_t<Read&, const R&>;
        detail::Receiver<R, Borrow::shared> s{self};
        if (!s.take()) return Result(refused);
        return Result(read(s.get()));
    }
}

// The callable of a method of a class with a borrow counter, called under a shared borrow of
// the receiver (a reading) or under its exclusive borrow (a writing).
template <auto Fn>
inline constexpr detail::Under<Borrow::shared, Fn> shared{};
template <auto Fn>
inline constexpr detail::Under<Borrow::exclusive, Fn> exclusive{};

// An instance method; the callable's first parameter is the receiver's record. `Fn` is the
// callable, or shared<callable> or exclusive<callable> for a class with a borrow counter.
template <Str Name, auto Fn, Str... Params>
struct Method {
    static constexpr Borrow kind = detail::Policy<Fn>::kind;
    static constexpr auto call = detail::Policy<Fn>::fn;
    using Self = typename detail::Drop1<call>::self;
    using Args = typename detail::Drop1<call>::rest;
    using Receiver = detail::Receiver<Self, kind>;
    static constexpr auto doc = detail::make_doc<Args, true, Name, Params...>();

    static_assert(kind == Borrow::exclusive || !detail::WritesFirst<detail::ParamsOf<call>>::value,
                  "a method writes its record only under the exclusive borrow: under a shared borrow or none "
                  "the record is read by other calls at the same time, so the callable takes it as const R& "
                  "(a writer is bound as exclusive<callable>)");
    static_assert(kind == Borrow::none || Borrowable<Self>,
                  "only a record with a borrow counter (a member `BorrowCounter borrow`) is borrowed");
    static_assert(kind != Borrow::none || !Borrowable<Self>,
                  "a record with a borrow counter is reached only under a borrow of it: bind the callable as "
                  "shared<callable> (it reads) or exclusive<callable> (it writes)");

    // Binds the arguments, reaches the record under the borrow, converts the arguments and calls.
    template <class Cls>
    static PyObject* body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        using Sig = detail::Signature<Args, Cls, Name, Params...>;
        PyObject* bound[std::tuple_size_v<Args> + 1];
        if (!bind(Sig::desc, args, nargs, kwnames, bound)) return nullptr;
        Receiver s{self};
        if (!s.take()) return nullptr;
        return detail::convert_call<Sig, Args>(
            bound, [&](auto&&... a) { return call(s.get(), std::forward<decltype(a)>(a)...); });
    }
    static PyObject* noargs_body(PyObject* self) {
        Receiver s{self};
        if (!s.take()) return nullptr;
        return to_python(call(s.get()));
    }

    template <class Cls>
    static PyMethodDef def() {
        static_assert(std::is_same_v<Self, Cls>, "an instance method's first parameter is its class's record");
        if constexpr (sizeof...(Params) == 0) return noargs_method<&noargs_body>(Name.v, doc.data());
        else return method<&body<Cls>>(Name.v, doc.data());
    }
};

// A static method; every parameter of the callable is an argument.
template <Str Name, auto Fn, Str... Params>
struct Static {
    using Args = detail::ArgsOf<Fn>;
    static constexpr auto doc = detail::make_doc<Args, false, Name, Params...>();

    template <class Cls>
    static PyObject* body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        using Sig = detail::Signature<Args, Cls, Name, Params...>;
        PyObject* bound[std::tuple_size_v<Args> + 1];
        if (!bind(Sig::desc, args, nargs, kwnames, bound)) return nullptr;
        return detail::convert_call<Sig, Args>(bound, [](auto&&... a) { return Fn(std::forward<decltype(a)>(a)...); });
    }
    static PyObject* noargs_body(PyObject*) { return to_python(Fn()); }
    template <class Cls>
    static PyMethodDef def() {
        if constexpr (sizeof...(Params) == 0) return static_noargs_method<&noargs_body>(Name.v, doc.data());
        else return static_method<&body<Cls>>(Name.v, doc.data());
    }
};

// The method table of class Cls.
template <class Cls, class... Entries>
struct Methods {
    static inline const PyMethodDef table[] = {Entries::template def<Cls>()...};
};

// A read-only property computed from the record.
template <Str Name, auto Fn>
struct Getter {
    using Self = typename detail::Drop1<Fn>::self;
    static PyObject* body(PyObject* self) { return to_python(Fn(record<Self>(self))); }
    static_assert(!Borrowable<Self>, "a getter reads its record under no borrow: a class with a borrow counter has methods");
    template <class Cls>
    static PyGetSetDef def() {
        static_assert(std::is_same_v<Self, Cls>, "a getter's parameter is its class's record");
        return getter<&body>(Name.v);
    }
};

template <class Cls, class... Entries>
struct Getters {
    static inline const PyGetSetDef table[] = {Entries::template def<Cls>()...};
};

// A read-only property that is a number field of the record, read by the interpreter's member
// descriptor (no call into the module): `Member<"radius", offsetof(Sphere, radius), float>`.
template <Str Name, std::size_t Offset, class T>
struct Member {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, float>, "a number field");
    template <class Cls>
    static PyMemberDef def() {
        static_assert(Offset + sizeof(T) <= sizeof(Cls), "the field lies in the record");
        static_assert(Bound<Cls>::placement == Placement::after_header, "the interpreter reads it at the fixed offset");
        return {Name.v, std::is_same_v<T, double> ? Py_T_DOUBLE : Py_T_FLOAT, static_cast<Py_ssize_t>(Offset),
                Py_READONLY | Py_RELATIVE_OFFSET, nullptr};
    }
};

template <class Cls, class... Entries>
struct Members {
    static inline const PyMemberDef table[] = {Entries::template def<Cls>()...};
};

}  // namespace kv
