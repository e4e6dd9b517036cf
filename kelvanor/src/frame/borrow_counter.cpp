#include "frame/borrow_counter.h"

namespace kv {

namespace {

using Word = std::uint64_t;
constexpr auto sc = std::memory_order_seq_cst;

// State word: epoch in the high half, attempt in bits 2 to 31, kind in bits 0 and 1.
constexpr Word kFree = 0, kPending = 1, kHeld = 2, kKind = 3;
constexpr Word kLow = 0xFFFF'FFFFu;
constexpr Word kOneAttempt = 4, kOneEpoch = Word{1} << 32;

Word kind(Word s) { return s & kKind; }
std::uint32_t epoch(Word s) { return static_cast<std::uint32_t>(s >> 32); }
Word with_kind(Word s, Word k) { return (s & ~kKind) | k; }
// The next attempt of the same epoch.
Word next_attempt(Word s) { return (s & ~kLow) | (((s & kLow) + kOneAttempt) & kLow & ~kKind) | kPending; }
// The commit of a pending attempt.
Word committed(Word pending) { return with_kind(pending + kOneEpoch, kHeld); }

// Slot word: tag in the high half, count in the low half.
std::uint32_t tag(Word v) { return static_cast<std::uint32_t>(v >> 32); }
std::uint32_t count(Word v) { return static_cast<std::uint32_t>(v); }
Word counted_once(std::uint32_t e) { return (Word{e} << 32) | 1; }
// Wrapping order of epochs; live tags are never far apart.
bool older(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

// Each thread's slot, handed out in turn on its first borrow.
unsigned thread_slot() {
    static std::atomic<unsigned> next{0};
    thread_local unsigned mine = BorrowCounter::kSlots;
    if (mine == BorrowCounter::kSlots) mine = next.fetch_add(1, std::memory_order_relaxed) % BorrowCounter::kSlots;
    return mine;
}

// Counts a reader in `slot` under epoch e; false when the slot counts under a newer epoch (e was
// read before an exclusive borrow came and went).
bool count_in(std::atomic<Word>& slot, std::uint32_t e) {
    Word v = slot.load(std::memory_order_relaxed);
    for (;;) {
        Word next;
        if (count(v) == 0 || older(tag(v), e)) next = counted_once(e);  // empty, or only stale counts
        else if (tag(v) == e) next = v + 1;
        else return false;
        if (slot.compare_exchange_weak(v, next, sc, std::memory_order_relaxed)) return true;
    }
}

// Takes back a count that did not become a borrow, unless a newer reader replaced it.
void uncount(std::atomic<Word>& slot, std::uint32_t e) {
    Word v = slot.load(std::memory_order_relaxed);
    while (tag(v) == e && count(v) != 0 &&
           !slot.compare_exchange_weak(v, v - 1, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

}  // namespace

std::atomic<Word>* BorrowCounter::try_shared() {
    std::atomic<Word>& slot = slots_[thread_slot()].word;
    for (;;) {
        const Word seen = state_.word.load(sc);
        if (kind(seen) == kHeld) return nullptr;
        const std::uint32_t e = epoch(seen);
        if (!count_in(slot, e)) continue;
        Word now = state_.word.load(sc);
        for (;;) {
            if (kind(now) == kHeld || epoch(now) != e) {
                uncount(slot, e);
                if (kind(now) == kHeld) return nullptr;
                break;
            }
            if (kind(now) == kFree) return &slot;
            // An attempt pending: cancel it, or see what became of it.
            if (state_.word.compare_exchange_weak(now, with_kind(now, kFree), sc, sc)) return &slot;
        }
    }
}

BorrowCounter::Settled BorrowCounter::settle(Word pending) {
    bool counted = false;
    for (Line& s : slots_) {
        const Word v = s.word.load(sc);
        if (count(v) != 0 && tag(v) == epoch(pending)) {
            counted = true;
            break;
        }
    }
    Word found = pending;
    const Word next = counted ? with_kind(pending, kFree) : committed(pending);
    if (state_.word.compare_exchange_strong(found, next, sc, sc)) return {next, counted, true};
    return {found, counted, false};
}

bool BorrowCounter::try_exclusive() {
    Word seen = state_.word.load(sc);
    for (;;) {
        if (kind(seen) == kHeld) return false;
        if (kind(seen) == kPending) {
            const Settled s = settle(seen);
            if (s.counted && s.decided) return false;
            seen = state_.word.load(sc);
            continue;
        }
        const Word mine = next_attempt(seen);
        if (state_.word.compare_exchange_weak(seen, mine, sc, sc)) return settle(mine).state == committed(mine);
    }
}

void BorrowCounter::end_exclusive() {
    state_.word.store(with_kind(state_.word.load(std::memory_order_relaxed), kFree), std::memory_order_release);
}

}  // namespace kv
