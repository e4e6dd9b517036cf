// The capsule column store, also used for cylinders: eight f32 columns p1.x, p1.y, p1.z, dir.x,
// dir.y, dir.z, radius, rdv; column c of row i is buffer[c * stride + i]. z_aligned is not
// stored: a row read back re-derives it from dir.
#pragma once

#include <cstdint>
#include <vector>

#include "column_kernels/column_buffer.h"

#include "shapes/derive.h"
#include "shapes/records.h"

namespace vrell {

struct CapsuleSoa {
  std::vector<float> buffer;  // 8 * stride values
  std::uint64_t stride = 0;
  std::uint64_t count = 0;
};

inline constexpr std::uint64_t kCapsuleColumns = 8;

// Writes the eight stored fields at row `count`; a full store grows to 8 rows, then doubles.
void capsule_soa_push_row(CapsuleSoa& store, const float (&row)[kCapsuleColumns]);

// Reads the eight values of row i (each element index checked against the buffer).
void capsule_soa_read_row(const CapsuleSoa& store, std::uint64_t i, float (&row)[kCapsuleColumns]);

// The stored fields of a record in column order, and the record of a row: rdv as stored,
// z_aligned re-derived.
template <class Kind>
void capsule_row_of(const AxisShape<Kind>& c, float (&row)[kCapsuleColumns]) {
  const float v[kCapsuleColumns] = {c.p1.x, c.p1.y, c.p1.z, c.dir.x, c.dir.y, c.dir.z, c.radius, c.rdv};
  for (std::uint64_t k = 0; k < kCapsuleColumns; ++k) row[k] = v[k];
}
template <class Kind>
AxisShape<Kind> capsule_of_row(const float (&v)[kCapsuleColumns]) {
  const Vec3f dir{v[3], v[4], v[5]};
  return {{v[0], v[1], v[2]}, dir, v[6], v[7], z_aligned_of(dir)};
}

template <class Kind>
void capsule_soa_push(CapsuleSoa& store, const AxisShape<Kind>& c) {
  float row[kCapsuleColumns];
  capsule_row_of(c, row);
  capsule_soa_push_row(store, row);
}

// The record of row i.
template <class Kind>
AxisShape<Kind> capsule_soa_get(const CapsuleSoa& store, std::uint64_t i) {
  float v[kCapsuleColumns];
  capsule_soa_read_row(store, i, v);
  return capsule_of_row<Kind>(v);
}

// Every row's record, in row order (the buffer checked once against the stride and count).
template <class Kind>
std::vector<AxisShape<Kind>> capsule_soa_records(const CapsuleSoa& store) {
  check_column_buffer(store.buffer, kCapsuleColumns, store.stride, store.count);
  std::vector<AxisShape<Kind>> out;
  out.reserve(store.count);
  const float* col[kCapsuleColumns];
  for (std::uint64_t c = 0; c < kCapsuleColumns; ++c) col[c] = store.buffer.data() + c * store.stride;
  for (std::uint64_t i = 0; i < store.count; ++i) {
    float v[kCapsuleColumns];
    for (std::uint64_t c = 0; c < kCapsuleColumns; ++c) v[c] = col[c][i];
    out.push_back(capsule_of_row<Kind>(v));
  }
  return out;
}

}  // namespace vrell
