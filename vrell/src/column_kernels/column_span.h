// A column span: `n` consecutive rows of one column, starting at `p`. The column loaders fill
// lane vectors (or floats) from spans; a lane loader reads a span whole when n equals its lane
// count and through the padded partial load otherwise. Baseline code; safe to include anywhere.
#pragma once

#include <cstddef>

namespace vrell {

struct ColumnSpan {
  const float* p;
  std::size_t n;
};

}  // namespace vrell
