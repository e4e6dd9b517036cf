// The borrow counter of the mutable classes (SphereCollection, Collider): any number of shared
// borrows at once, or one exclusive borrow alone; a borrow that conflicts with one held is
// refused at once, never waited for. It behaves as one counter would (0 free, n > 0 shared, all
// bits set exclusive, taken and dropped by compare-and-swap), but a shared borrow writes no line
// that the other threads' shared borrows write: every query thread on one object would otherwise
// move that line between cores twice per call.
//
// Layout: a state word, written only by exclusive borrows, and kSlots counts, each on its own
// cache line; a thread counts its shared borrows in the slot it was given on its first borrow
// (threads beyond kSlots share slots, which stays correct). The state word holds
//   the epoch: the number of exclusive borrows taken so far (32 bits, wrapping);
//   the attempt: the number of exclusive attempts made (30 bits, wrapping);
//   the kind: free, pending (an exclusive attempt is deciding) or held (exclusively borrowed).
// A slot holds a count and the epoch it counts under (its tag).
//
// Shared borrow: read the state; held refuses ("Already mutably borrowed"). Otherwise count
// oneself in one's slot under the epoch e read (a count under an older epoch is stale, see
// below, and is replaced), then read the state again:
//   epoch e, free: taken;
//   epoch e, pending: cancel the attempt (pending -> free, one compare-and-swap on the state):
//     taken; if the state changed meanwhile, look at it again;
//   held, or another epoch (an exclusive borrow came and went): uncount oneself; held refuses,
//     another epoch starts over.
// Its end decrements the slot.
// Exclusive borrow: read the state; held refuses ("Already borrowed"). From free, publish an
// attempt (free -> pending, attempt + 1) and settle it: read every slot; a nonzero count tagged
// with the current epoch fails the attempt (pending -> free), none commits it (pending -> held,
// epoch + 1). The attempt holds when the state then is its own commit, whoever made it, and is
// refused otherwise. Finding another's attempt pending, settle it the same way (the first
// settler's compare-and-swap decides, the others' find the state changed); refuse if one's own
// compare-and-swap failed it on a counted reader, else look at the state again. Its end stores
// free (same epoch and attempt).
//
// Why a shared and an exclusive borrow never both hold. The exclusive one is taken by a commit
// after a reading of every slot that counted nobody under the epoch; the shared one is taken
// after it counted itself and then read the same epoch, not held. All these steps are
// sequentially consistent. If the settling reading of the reader's slot came after the reader's
// count, it saw the count: no commit. If it came before, the attempt was already pending when the
// reader read the state again: the reader either cancels it before the commit (the commit then
// fails) or finds it committed (held, a new epoch) and refuses.
//
// Why no refusal is spurious, so that of a shared and an exclusive borrow arriving together
// exactly one holds. A shared borrow is refused only on reading held: a writer holds at that
// moment. An exclusive borrow is refused only on reading held, or when an attempt ends without
// its commit: its own attempt, however it ended, or another's that its own compare-and-swap
// failed. An attempt ends so in two ways. A reader cancelled it: that reader holds from then on.
// Or a settler's compare-and-swap failed it on a reader its reading counted: that reader counted
// itself before the reading and under the epoch, the attempt can no longer commit, and every
// later attempt reads the slot after the count, so the reader takes its borrow and holds at the
// moment of the reading, while the attempt was pending. A settler whose reading counted nobody,
// or whose compare-and-swap found the attempt already decided, does not refuse on it: the reader
// that decided it may be gone, and the one it counted may yet see a later attempt commit, whose
// reading came before its count. It looks at the state again.
//
// Stale counts: a reader that counted itself and then saw a new epoch leaves a count under the
// old epoch until it uncounts itself. Settlers ignore counts under another epoch, the next reader
// of the slot replaces them, and their owner uncounts only while the tag is still its own. No
// live count is more than a few epochs old (a shared borrow held blocks every commit), so the
// wrapping comparison of tags holds. The tags and attempts could repeat only for a thread stalled
// across 2^32 exclusive borrows, or 2^30 failed attempts, of the same object.
//
// Progress: no step waits for another thread; a borrow repeats a step only when the state word
// or its slot changed under it, as a compare-and-swap loop on one counter does.
#pragma once

#include <atomic>
#include <cstdint>

namespace kv {

class BorrowCounter {
public:
    static constexpr unsigned kSlots = 8;

    BorrowCounter() = default;
    // A record moved into a new object starts free: borrows belong to objects, not to values.
    BorrowCounter(BorrowCounter&&) noexcept {}
    BorrowCounter& operator=(BorrowCounter&&) noexcept { return *this; }

    // A shared borrow: the slot it is counted in, to hand to end_shared; nullptr when refused.
    std::atomic<std::uint64_t>* try_shared();
    static void end_shared(std::atomic<std::uint64_t>* slot) { slot->fetch_sub(1, std::memory_order_release); }
    // The exclusive borrow: false when refused.
    bool try_exclusive();
    void end_exclusive();

private:
    struct alignas(64) Line {
        std::atomic<std::uint64_t> word{0};
    };
    struct Settled {
        std::uint64_t state;  // the state after the settling compare-and-swap, or the one it found
        bool counted;         // the reading of the slots counted a reader
        bool decided;         // this settler's compare-and-swap made the decision
    };
    Settled settle(std::uint64_t pending);

    Line state_;
    Line slots_[kSlots];
};

}  // namespace kv
