/*
 * Moves single rows between a flat array and the column buffer, where one row's values lie a
 * stride apart.
 */
#include "member_sets/capsule_soa.h"

#include "member_sets/doubling.h"
#include "column_kernels/column_buffer.h"

namespace vrell {

void capsule_soa_push_row(CapsuleSoa& store, const float (&row)[kCapsuleColumns]) {
  // Must come before the writes: growing changes the stride they index with. At stride 8, column 6
  // of row 2 is element 50.
  const std::uint64_t i = doubling_store_reserve(store.buffer, kCapsuleColumns, store.stride, store.count);
  for (std::uint64_t c = 0; c < kCapsuleColumns; ++c) store.buffer[c * store.stride + i] = row[c];
  store.count = i + 1;
}

void capsule_soa_read_row(const CapsuleSoa& store, std::uint64_t i, float (&row)[kCapsuleColumns]) {
  for (std::uint64_t c = 0; c < kCapsuleColumns; ++c)
    row[c] = store.buffer[column_element(store.buffer, store.stride, c, i)];
}

}  // namespace vrell
