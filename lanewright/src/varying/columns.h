// Column slices of a column store: column c of a store with `stride` rows per column and
// `count` rows in use is buffer[c * stride, c * stride + count). Every range is checked
// against the buffer; a failed check is an internal fault ("index out of range").
#pragma once

#include <cstdint>
#include <span>

namespace lanewright {

std::span<const float> column_slice(std::span<const float> buffer, std::uint64_t stride, std::uint64_t count,
                                    std::uint64_t column);
std::span<float> column_slice(std::span<float> buffer, std::uint64_t stride, std::uint64_t count,
                              std::uint64_t column);

}  // namespace lanewright
