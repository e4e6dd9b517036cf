// Arguments read where they lie. A parameter that a call only reads is held between its
// conversion and the call by an InPlace<V>, which reads the argument in one of two ways:
//
//   lend(where)  read where it lies: the record of an exact instance, which the caller holds for
//                the length of the call and which nobody changes meanwhile (an immutable record,
//                or one whose shared borrow the holder's guard() holds), so nothing is copied;
//   own()        converted into the holder's own value: any other object.
//
// `get()` hands the call what it reads, which the callable's parameter declares:
//
//   const R&                           a record of a class that lends its instances (the
//                                      `Lend` of its binding, frame/bound.h), held as InPlace<R>;
//   const std::variant<const R*...>&   one record of a choice (a shape of any kind,
//                                      convert/shapes.h), held as InPlace<std::variant<R...>>,
//                                      which owns the one it converts into; or, where Held names
//                                      it, as a holder that converts into one of them only
//                                      (collides_other's argument: a lone Pointcloud where it
//                                      lies, anything else a collider of its own;
//                                      vrell_wrappers/collider.cpp).
//
// The choice is handed over by reference: the holder writes its kind and its pointer one by one,
// and a copy of the two read back at once as one wide load waits for both stores to land.
//
//   Method<"abs_diff_eq", [](const Pointcloud& c, const Pointcloud& rhs, double d) {...}, ...>
//
// reads `rhs` in place. A parameter declared by value is the callee's own: it is converted (an
// exact instance copied) and moved into the call, as `merge(const Record& c, Record other)` gets
// a copy it keeps.
#pragma once
#include "frame/borrow_guard.h"
#include "frame/registry.h"

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace kv {

// What a holder keeps of a value read where it lies: where a record lies, or, for a holder of a
// choice of records, which one and where.
template <class V>
struct LentOf {
    using type = const V*;
};
template <class... R>
struct LentOf<std::variant<R...>> {
    using type = std::variant<const R*...>;
};

// What a holder that keeps Lent hands to the call: the record it points at, or the choice of
// records as it is kept (by reference, so that the call reads its fields as they were written).
template <class Lent>
struct InPlaceView {
    using type = const Lent&;
    static type of(const Lent& where) { return where; }
};
template <class R>
struct InPlaceView<const R*> {
    using type = const R&;
    static type of(const R* where) { return *where; }
};

// Whether a holder reads what it lends under a shared borrow: a record with a borrow counter.
template <class Lent>
inline constexpr bool lends_borrowed = false;
template <class R>
inline constexpr bool lends_borrowed<const R*> = Borrowable<R>;
template <class... R>
inline constexpr bool lends_borrowed<std::variant<const R*...>> = (Borrowable<R> || ...);

struct NoGuard {};

// The holder of an argument that converts into a V: a record, a choice of records (a shape of any
// kind), or a record beside which the argument may be another record read where it lies (a lone
// cloud where collides_other converts into a collider).
template <class V, class Lent = typename LentOf<V>::type>
class InPlace {
    using View = InPlaceView<Lent>;

public:
    // User-provided, so that a method's value-initialised arguments do not first zero the value.
    InPlace() noexcept {}
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;

    // What the argument reads: `lent_` points where it lies, or at the holder's own value, so
    // handing it over takes no branch.
    typename View::type get() const { return View::of(lent_); }
    // Whether the argument is read where it lies.
    bool lent() const { return !owned_; }

    // A holder reads its argument once, one way or the other.
    void lend(Lent where) { lent_ = where; }
    // A value of the holder's own, to convert into: a V, or the record R of a choice (whose kind
    // is then fixed, as `lent_` names it).
    template <class R = V>
    R& own()
        requires std::is_constructible_v<Lent, const R*>
    {
        R* made;
        if constexpr (std::is_same_v<R, V>) made = &owned_.emplace();
        else made = &std::get<R>(owned_.emplace(std::in_place_type<R>));
        lent_ = Lent(made);
        return *made;
    }

    // The shared borrow under which a lent record is read.
    BorrowGuard& guard()
        requires lends_borrowed<Lent>
    {
        return guard_;
    }

private:
    Lent lent_{};
    std::optional<V> owned_;
    // Released before the record it guards is let go.
    [[no_unique_address]] std::conditional_t<lends_borrowed<Lent>, BorrowGuard, NoGuard> guard_;
};

// Whether the class bound to R lends its instances (frame/bound.h).
template <class R>
concept LendsInPlace = requires {
    { Bound<R>::lends } -> std::convertible_to<bool>;
} && Bound<R>::lends;

// How a parameter declared as P is held between its conversion and the call.
template <class P>
struct Held {
    using type = std::remove_cvref_t<P>;
};
template <LendsInPlace R>
struct Held<const R&> {
    using type = InPlace<R>;
};
template <class... R>
struct Held<const std::variant<const R*...>&> {
    using type = InPlace<std::variant<R...>>;
};

// What a held argument hands to the call: what it reads, or its value, moved.
template <class V, class Lent>
typename InPlaceView<Lent>::type hand_over(InPlace<V, Lent>& held) {
    return held.get();
}
template <class T>
T&& hand_over(T& held) {
    return std::move(held);
}

}  // namespace kv
