// Pointcloud: points that share one radius, held in a search tree, with an optional pose kept
// as the inverse transform every query shape goes through.
#pragma once
#include "convert/shapes.h"
#include "frame/bound.h"
#include "pointcloud/pointcloud.h"

namespace kv {

extern ClassDef pointcloud_class;

// Raises a failed tree build's error: MemoryError for a tree the memory cannot hold (OutOfMemory),
// ValueError for any other.
[[noreturn]] void raise_build_failure(const vrell::CaptFailure& failure);

template <>
struct Bound<vrell::Pointcloud>
    : BindClass<vrell::Pointcloud, "Pointcloud", pointcloud_class, &extract_pointcloud, Placement::own_lines,
                &lend_exact<vrell::Pointcloud>> {};

}  // namespace kv
