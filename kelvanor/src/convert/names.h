// The interned names the converters look up, each made on first use and kept for the process.
#pragma once
#include "frame/interned.h"

namespace kv::names {

inline InternedName x{"x"}, y{"y"}, z{"z"}, w{"w"};
inline InternedName matrix3{"matrix3"}, translation{"translation"};
inline InternedName to_cols_array{"to_cols_array"}, int_{"__int__"}, name{"name"};

inline InternedName* const xy[] = {&x, &y};
inline InternedName* const xyz[] = {&x, &y, &z};
inline InternedName* const xyzw[] = {&x, &y, &z, &w};

}  // namespace kv::names
