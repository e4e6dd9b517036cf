// The `collides(other)` member of the primitive and convex shape classes: `other` read by
// extract_shape (an exact instance in place), the receiver's switch over its kind, True or False.
#pragma once
#include "collides/collides.h"
#include "convert/shapes.h"

namespace kv {

template <class R, bool (*Collides)(const R&, const vrell::AnyShapeRef&)>
bool collides(const R& self, const vrell::AnyShapeRef& other) {
    return Collides(self, other);
}

}  // namespace kv
