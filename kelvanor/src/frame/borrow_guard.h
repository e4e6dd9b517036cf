// The borrow of one object's counter (frame/borrow_counter.h) for the length of a scope: refusals
// raise RuntimeError "Already mutably borrowed" (a shared borrow during the exclusive one) or
// "Already borrowed" (the exclusive borrow during any).
#pragma once
#include "frame/borrow_counter.h"
#include "frame/errors.h"

#include <concepts>

namespace kv {

// The borrow a call takes of an object: none (a class without a counter), shared (a reading) or
// exclusive (a writing).
enum class Borrow { none, shared, exclusive };

// A record of a mutable class: its member `borrow` counts the borrows of its object.
template <class R>
concept Borrowable = requires(R& r) {
    { r.borrow } -> std::same_as<BorrowCounter&>;
};

// Takes a borrow of `counter` or raises the refusal; releases what it took when it ends.
class BorrowGuard {
public:
    BorrowGuard() = default;
    BorrowGuard(const BorrowGuard&) = delete;
    BorrowGuard& operator=(const BorrowGuard&) = delete;
    ~BorrowGuard() { release(); }

    // A shared or the exclusive borrow: false with RuntimeError set when it is refused.
    bool take(BorrowCounter& counter, Borrow kind) {
        release();
        return take_first(counter, kind);
    }
    // The same by a guard that holds none yet (a call's guard of its receiver or of an argument,
    // which takes one borrow): nothing to release first.
    bool take_first(BorrowCounter& counter, Borrow kind) {
        if (kind == Borrow::shared) {
            slot_ = counter.try_shared();
            return slot_ || refuse(kSharedBorrowRefused);
        }
        if (!counter.try_exclusive()) return refuse(kExclusiveBorrowRefused);
        counter_ = &counter;
        return true;
    }
    void release() {
        if (slot_) BorrowCounter::end_shared(slot_);
        else if (counter_) counter_->end_exclusive();
        slot_ = nullptr;
        counter_ = nullptr;
    }

private:
    static bool refuse(const char* text);  // sets RuntimeError(text); false

    BorrowCounter* counter_ = nullptr;            // set while an exclusive borrow is held
    std::atomic<std::uint64_t>* slot_ = nullptr;  // set while a shared borrow is held
};

}  // namespace kv
