// Borrowing methods of the mutable classes (SphereCollection, Collider), over the borrow counter
// of frame/borrow_counter.h. Refusals raise RuntimeError "Already mutably borrowed" (a shared
// borrow during the exclusive one) or "Already borrowed" (the exclusive borrow during any).
//
// A method that borrows binds its arguments, reaches the record, takes the borrow, converts the
// arguments, computes and builds its result, and releases the borrow on every exit:
//
//   Methods<R, Borrowing<"push", &push, Borrow::exclusive, "sphere">,
//              Borrowing<"len", &count_of, Borrow::shared>>::table
//
// The record type R has a member `borrow` of type BorrowCounter.
#pragma once
#include "frame/borrow_guard.h"
#include "frame/errors.h"
#include "frame/method.h"

namespace kv {

// An instance method of a record with a borrow counter; the callable's first parameter is the
// record (const for a shared borrow, mutable for the exclusive one).
template <Str Name, auto Fn, Borrow Kind, Str... Params>
struct Borrowing {
    using Self = typename detail::Drop1<Fn>::self;
    using Args = typename detail::Drop1<Fn>::rest;
    static constexpr auto doc = detail::make_doc<Args, true, Name, Params...>();

    template <class Cls>
    static PyObject* body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        using Sig = detail::Signature<Args, Cls, Name, Params...>;
        constexpr std::size_t n = std::tuple_size_v<Args>;
        PyObject* bound[n + 1];
        if (!bind(Sig::desc, args, nargs, kwnames, bound)) return nullptr;
        Self& s = record<Self>(self);
        BorrowGuard guard;
        if (!guard.take(s.borrow, Kind)) return nullptr;
        Args vals{};
        if (!detail::convert_all(Sig::desc, bound, vals, std::make_index_sequence<n>{})) return nullptr;
        return to_python(detail::call_held(vals, [&](auto&&... a) { return Fn(s, std::forward<decltype(a)>(a)...); }));
    }
    static PyObject* noargs_body(PyObject* self) {
        Self& s = record<Self>(self);
        BorrowGuard guard;
        if (!guard.take(s.borrow, Kind)) return nullptr;
        return to_python(Fn(s));
    }

    template <class Cls>
    static PyMethodDef def() {
        static_assert(std::is_same_v<Self, Cls>, "an instance method's first parameter is its class's record");
        if constexpr (sizeof...(Params) == 0) return noargs_method<&noargs_body>(Name.v, doc.data());
        else return method<&body<Cls>>(Name.v, doc.data());
    }
};

}  // namespace kv
