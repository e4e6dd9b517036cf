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
//   const R&                    a record of a class that lends its instances (the `Lend` of
//                               its binding, frame/bound.h), held as InPlace<R>;
//   std::variant<const R*...>   one record of a choice (a shape of any kind, convert/shapes.h),
//                               held as InPlace<std::variant<R...>>, which owns the one it
//                               converts into.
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

// What a holder of V hands to the call, and what it keeps of a value read where it lies.
template <class V>
struct InPlaceView {
    using type = const V&;
    using lent = const V*;
    static type of(lent where) { return *where; }
    static type of(const V& own) { return own; }
};
template <class... R>
struct InPlaceView<std::variant<R...>> {
    using type = std::variant<const R*...>;
    using lent = type;
    static type of(lent where) { return where; }
    static type of(const std::variant<R...>& own) {
        return std::visit([](const auto& record) { return type(&record); }, own);
    }
};

// Whether a holder of V reads a record under a shared borrow: V, or one of its choices, has a
// borrow counter.
template <class V>
inline constexpr bool guards_a_borrow = Borrowable<V>;
template <class... R>
inline constexpr bool guards_a_borrow<std::variant<R...>> = (Borrowable<R> || ...);

struct NoGuard {};

template <class V>
class InPlace {
    using View = InPlaceView<V>;

public:
    // User-provided, so that a method's value-initialised arguments do not first zero the value.
    InPlace() noexcept {}
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;

    typename View::type get() const { return owned_ ? View::of(*owned_) : View::of(lent_); }
    // Whether the argument is read where it lies.
    bool lent() const { return !owned_; }

    void lend(typename View::lent where) {
        owned_.reset();
        lent_ = where;
    }
    // A value of the holder's own, to convert into: a V, or the record R of a choice.
    template <class R = V>
    R& own() {
        if constexpr (std::is_same_v<R, V>) return owned_.emplace();
        else return std::get<R>(owned_.emplace(std::in_place_type<R>));
    }

    // The shared borrow under which a lent record is read.
    BorrowGuard& guard()
        requires guards_a_borrow<V>
    {
        return guard_;
    }

private:
    typename View::lent lent_{};
    std::optional<V> owned_;
    // Released before the record it guards is let go.
    [[no_unique_address]] std::conditional_t<guards_a_borrow<V>, BorrowGuard, NoGuard> guard_;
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
struct Held<std::variant<const R*...>> {
    using type = InPlace<std::variant<R...>>;
};

// What a held argument hands to the call: what it reads, or its value, moved.
template <class V>
typename InPlaceView<V>::type hand_over(InPlace<V>& held) {
    return held.get();
}
template <class T>
T&& hand_over(T& held) {
    return std::move(held);
}

}  // namespace kv
