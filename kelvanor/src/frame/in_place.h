// Record arguments read where they lie. A method parameter declared `const R&`, of a record type
// whose class lends its instances (the `Lend` of its binding, frame/bound.h), is held as an
// InPlace<R> between its conversion and the call: an exact instance's own record for the length
// of the call (under its shared borrow for the classes that have one), so nothing of it is
// copied; any other object converted into a record the holder owns. A parameter declared by value
// is the callee's own: it is converted (an exact instance copied) and moved into the call.
//
//   Method<"abs_diff_eq", [](const Pointcloud& c, const Pointcloud& rhs, double d) {...}, ...>
//
// reads `rhs` in place, while `merge(const Record& c, Record other)` gets a copy it keeps.
#pragma once
#include "frame/borrow_guard.h"
#include "frame/registry.h"

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace kv {

template <class R>
class InPlace {
public:
    // User-provided, so that a method's value-initialised arguments do not first zero the record.
    InPlace() noexcept {}
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;

    const R& get() const { return lent_ ? *lent_ : *owned_; }

    // The record of an instance that outlives the call (the caller holds it) and that nobody
    // changes meanwhile: an immutable record, or one whose shared borrow `guard()` holds.
    void lend(const R& record) { lent_ = &record; }
    BorrowGuard& guard() { return guard_; }
    // A record of the holder's own, to convert into.
    R& own() {
        lent_ = nullptr;
        return owned_.emplace();
    }

private:
    const R* lent_ = nullptr;
    std::optional<R> owned_;
    BorrowGuard guard_;  // released before the record it guards is let go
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

// What a held argument hands to the call: the record it reads, or its value, moved.
template <class R>
const R& hand_over(InPlace<R>& held) {
    return held.get();
}
template <class T>
T&& hand_over(T& held) {
    return std::move(held);
}

}  // namespace kv
