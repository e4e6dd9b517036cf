// The `collides(other)` member of every shape class: `other` read by extract_shape (an exact
// instance in place), the pair's test from the table of pair tests, True or False.
#pragma once
#include "pairs/collides.h"
#include "convert/shapes.h"

namespace kv {

template <class R>
bool collides(const R& self, const vrell::AnyShapeRef& other) {
    return vrell::collides(vrell::AnyShapeRef(&self), other);
}

}  // namespace kv
