// The rows of a member set that a walk over the set visits: every row, or a list of row indices
// (those a collider's member tree finds near a query, collider/near_rows.h), in any order. A
// walk decides each row it visits as it does in a walk over every row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrell {

struct RowScope {
  const std::uint32_t* rows = nullptr;
  std::size_t count = 0;
  bool all = false;  // every row; `rows` and `count` are not read

  bool every() const { return all; }
};

inline constexpr RowScope kEveryRow{nullptr, 0, true};

}  // namespace vrell
