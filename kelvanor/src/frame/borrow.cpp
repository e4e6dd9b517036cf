#include "frame/borrow.h"

namespace kv {

bool BorrowGuard::take(BorrowCounter& counter, Borrow kind) {
    release();
    if (kind == Borrow::shared) {
        std::int64_t n = counter.n.load(std::memory_order_relaxed);
        do {
            if (n < 0) {
                PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
                return false;
            }
        } while (!counter.n.compare_exchange_weak(n, n + 1, std::memory_order_acquire, std::memory_order_relaxed));
    } else {
        std::int64_t free = 0;
        if (!counter.n.compare_exchange_strong(free, -1, std::memory_order_acquire, std::memory_order_relaxed)) {
            PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
            return false;
        }
    }
    counter_ = &counter;
    kind_ = kind;
    return true;
}

void BorrowGuard::release() {
    if (!counter_) return;
    if (kind_ == Borrow::shared) counter_->n.fetch_sub(1, std::memory_order_release);
    else counter_->n.store(0, std::memory_order_release);
    counter_ = nullptr;
}

}  // namespace kv
