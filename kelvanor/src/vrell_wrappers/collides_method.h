// The `collides(other)` member of the primitive shape classes: `other` read by extract_shape
// (an exact instance in place), the receiver's switch over its kind, True or False. A pair the
// package cannot decide yet raises NotImplementedError.
#pragma once
#include "collides/collides.h"
#include "collides/pointcloud_rows.h"
#include "convert/shapes.h"
#include "frame/errors.h"

namespace kv {

template <class R, bool (*Collides)(const R&, const vrell::AnyShapeRef&)>
bool collides(const R& self, const ShapeArg& other) {
    try {
        return Collides(self, other.view());
    } catch (const vrell::NotBuilt& e) {
        raise(PyExc_NotImplementedError, e.what());
    }
}

}  // namespace kv
