// The classes of the module. Each is defined in its own file; exec publishes them in the order
// of the class table in module.cpp.
#pragma once
#include "frame/registry.h"

namespace kv {

extern ClassDef euler_rot_class;
extern ClassDef vec2_class, vec3_class, vec4_class;
extern ClassDef quat_class, mat3_class, mat4_class, affine3_class;
extern ClassDef shape_class;

}  // namespace kv
