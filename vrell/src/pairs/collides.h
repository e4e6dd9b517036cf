// Whether two shapes of any of the eleven kinds touch: the one test of their pair of kinds, from
// the table of pair tests (pairs/pair_table.cpp), which hands the two records to the test in
// its own order whichever order they are asked in. Touching counts as contact. Both records are
// only read; the sampled and plane-set steps run at the process's instruction-set level.
#pragma once

#include "shapes/any_shape.h"

namespace vrell {

bool collides(const AnyShapeRef& a, const AnyShapeRef& b);

}  // namespace vrell
