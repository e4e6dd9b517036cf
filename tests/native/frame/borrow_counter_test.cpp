// The borrow counter: the answers of one counter in every order of takes and ends, from one
// thread and from several; and borrows that race, started together from threads released at
// once: a shared and an exclusive borrow, or two exclusive ones, never both hold and are never
// both refused, and a stress of mixed borrows keeps writers alone.
#include <gtest/gtest.h>

#include "frame/borrow_counter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using kv::BorrowCounter;
using Slot = std::atomic<std::uint64_t>*;

// One thread's held borrows of one counter.
struct Holder {
    BorrowCounter& c;
    std::vector<Slot> shared;
    bool exclusive = false;

    bool share() {
        Slot s = c.try_shared();
        if (s) shared.push_back(s);
        return s != nullptr;
    }
    bool take() { return exclusive = c.try_exclusive(); }
    void end_share() {
        BorrowCounter::end_shared(shared.back());
        shared.pop_back();
    }
    void end_take() {
        c.end_exclusive();
        exclusive = false;
    }
};

// Steps "s" (share), "x" (take exclusive), "-s" (end the last shared), "-x" (end exclusive),
// each with the answer expected ('+' taken, '0' refused, '.' for an end), run by thread 0 or 1
// in turn (the threads run one at a time, so that the order is fixed).
struct Step {
    int thread;
    const char* op;
    char expect;
};

void run_steps(const std::vector<Step>& steps) {
    BorrowCounter c;
    Holder holders[2] = {{c}, {c}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& st = steps[i];
        char got = '.';
        std::thread t([&] {
            Holder& h = holders[st.thread];
            const std::string op = st.op;
            if (op == "s") got = h.share() ? '+' : '0';
            else if (op == "x") got = h.take() ? '+' : '0';
            else if (op == "-s") h.end_share();
            else h.end_take();
        });
        t.join();
        EXPECT_EQ(got, st.expect) << "step " << i << " (" << st.op << " on thread " << st.thread << ")";
    }
}

TEST(BorrowCounter, AnswersInEveryOrder) {
    const std::vector<std::vector<Step>> tables = {
        // Shared borrows stack; an exclusive one waits for none of them and is refused while any is held.
        {{0, "s", '+'}, {0, "s", '+'}, {1, "s", '+'}, {1, "x", '0'}, {0, "-s", '.'}, {0, "x", '0'},
         {0, "-s", '.'}, {1, "x", '0'}, {1, "-s", '.'}, {1, "x", '+'}},
        // The exclusive borrow refuses everyone, its own thread too, until it ends.
        {{0, "x", '+'}, {0, "s", '0'}, {1, "s", '0'}, {1, "x", '0'}, {0, "x", '0'}, {0, "-x", '.'},
         {1, "s", '+'}, {0, "s", '+'}, {0, "x", '0'}, {1, "-s", '.'}, {0, "-s", '.'}, {0, "x", '+'}, {0, "-x", '.'},
         {1, "x", '+'}, {1, "-x", '.'}, {0, "s", '+'}},
        // Refusals leave nothing behind: after refused shared borrows the exclusive one is free.
        {{1, "x", '+'}, {0, "s", '0'}, {0, "s", '0'}, {1, "-x", '.'}, {0, "x", '+'}, {0, "-x", '.'},
         {1, "s", '+'}, {0, "x", '0'}, {0, "x", '0'}, {1, "-s", '.'}, {1, "x", '+'}},
    };
    for (const auto& steps : tables) run_steps(steps);
}

TEST(BorrowCounter, ManyExclusiveBorrowsInTurnAndAMovedCounterStartsFree) {
    BorrowCounter c;
    Slot s = c.try_shared();
    ASSERT_NE(s, nullptr);
    BorrowCounter moved(std::move(c));
    EXPECT_TRUE(moved.try_exclusive());
    EXPECT_EQ(moved.try_shared(), nullptr);
    moved.end_exclusive();
    BorrowCounter::end_shared(s);
    for (int i = 0; i < 100000; ++i) {  // the epoch and attempt advance without a stale count
        ASSERT_TRUE(c.try_exclusive()) << i;
        c.end_exclusive();
        Slot r = c.try_shared();
        ASSERT_NE(r, nullptr) << i;
        BorrowCounter::end_shared(r);
    }
}

// Threads that start one trial together (spinning, so that they race) and wait for each other
// after it.
class Racers {
public:
    explicit Racers(int n) : n_(n) {}

    // Runs `trial(thread index)` on every thread, `trials` times; `between()` runs on thread 0
    // after all threads finished a trial and before the next starts.
    void run(int trials, const std::function<void(int)>& trial, const std::function<void()>& between) {
        std::vector<std::thread> threads;
        for (int i = 0; i < n_; ++i)
            threads.emplace_back([&, i] {
                for (int k = 0; k < trials; ++k) {
                    wait();
                    trial(i);
                    wait();
                    if (i == 0) between();
                }
            });
        for (auto& t : threads) t.join();
    }

private:
    void wait() {
        const unsigned gen = generation_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == n_) {
            arrived_.store(0, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_acq_rel);
            generation_.notify_all();
        } else {
            // Spinning keeps the threads' starts close; on a machine busy with other work a thread
            // that was not running sleeps instead.
            for (int spins = 0; generation_.load(std::memory_order_acquire) == gen; ++spins)
                if (spins > 2000) generation_.wait(gen, std::memory_order_acquire);
        }
    }
    const int n_;
    std::atomic<int> arrived_{0};
    std::atomic<unsigned> generation_{0};
};

// Each thread makes one attempt per trial ('s' shared, 'x' exclusive) and holds what it got until
// every thread has tried; `allowed` judges the outcomes, one bool per thread.
void race(const std::string& kinds, int trials, const std::function<bool(const std::vector<bool>&)>& allowed) {
    const int n = static_cast<int>(kinds.size());
    BorrowCounter c;
    std::vector<Slot> slots(n);
    std::vector<char> got(n);  // one byte per thread, no shared word
    int bad = 0;
    std::vector<bool> outcome(n);
    Racers racers(n);
    racers.run(
        trials,
        [&](int i) {
            if (kinds[i] == 's') {
                slots[i] = c.try_shared();
                got[i] = slots[i] != nullptr;
            } else {
                got[i] = c.try_exclusive();
            }
        },
        [&] {
            for (int i = 0; i < n; ++i) outcome[i] = got[i];
            if (!allowed(outcome)) ++bad;
            for (int i = 0; i < n; ++i) {
                if (!got[i]) continue;
                if (kinds[i] == 's') BorrowCounter::end_shared(slots[i]);
                else c.end_exclusive();
            }
        });
    EXPECT_EQ(bad, 0) << kinds;
}

int holders(const std::vector<bool>& o) {
    int k = 0;
    for (bool b : o) k += b;
    return k;
}

TEST(BorrowCounter, OfARacingReaderAndWriterExactlyOneHolds) {
    race("sx", 20000, [](const auto& o) { return holders(o) == 1; });
    race("xx", 20000, [](const auto& o) { return holders(o) == 1; });
}

TEST(BorrowCounter, RacingReadersAllHoldOrTheWriterAlone) {
    // Readers are refused only by a writer that holds, a writer only by a holder.
    const auto readers_or_writer = [](std::string kinds) {
        return [kinds](const std::vector<bool>& o) {
            int readers = 0, writers = 0, all_readers = 0;
            for (std::size_t i = 0; i < o.size(); ++i) {
                all_readers += kinds[i] == 's';
                (kinds[i] == 's' ? readers : writers) += o[i];
            }
            return (writers == 1 && readers == 0) || (writers == 0 && readers == all_readers && readers > 0);
        };
    };
    for (const char* kinds : {"ssx", "sxx", "ssxx", "sssx"}) race(kinds, 5000, readers_or_writer(kinds));
}

TEST(BorrowCounter, MixedBorrowsKeepWritersAlone) {
    // More threads than slots, so that slots are shared; every exclusive holder checks that it is
    // alone and every shared holder that no writer is inside.
    constexpr int kThreads = BorrowCounter::kSlots + 4;
    BorrowCounter c;
    std::atomic<int> readers{0}, writers{0}, violations{0};
    std::atomic<long> taken_shared{0}, taken_exclusive{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 rng(t);
            for (int k = 0; k < 20000; ++k) {
                if (rng() % 8 == 0) {
                    if (!c.try_exclusive()) continue;
                    if (writers.fetch_add(1) != 0 || readers.load() != 0) violations.fetch_add(1);
                    writers.fetch_sub(1);
                    c.end_exclusive();
                    taken_exclusive.fetch_add(1);
                } else {
                    Slot s = c.try_shared();
                    if (!s) continue;
                    readers.fetch_add(1);
                    if (writers.load() != 0) violations.fetch_add(1);
                    readers.fetch_sub(1);
                    BorrowCounter::end_shared(s);
                    taken_shared.fetch_add(1);
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_GT(taken_shared.load(), 0);
    EXPECT_GT(taken_exclusive.load(), 0);
    EXPECT_TRUE(c.try_exclusive());  // nothing left counted
}

}  // namespace
