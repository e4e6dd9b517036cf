// The rows of a member set that a walk over the set visits: every row, or a list of row indices
// (those a collider's member tree finds near a query, collider/near_rows.h), in any order. A
// walk decides each row it visits as it does in a walk over every row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrell {

// Two words, each written whole, so that a scope passed by value travels in two registers and is
// read back as it was written.
struct RowScope {
  static constexpr std::size_t kAll = SIZE_MAX;

  const std::uint32_t* rows = nullptr;
  std::size_t count = 0;  // kAll: every row, and `rows` is not read

  bool every() const { return count == kAll; }
};
static_assert(sizeof(RowScope) == 16);

inline constexpr RowScope kEveryRow{nullptr, RowScope::kAll};

}  // namespace vrell
