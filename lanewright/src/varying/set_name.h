// Names in a per-set unit, once its set header (lanes_<set>.h) has defined LANEWRIGHT_SET as
// sse41, avx, avx2 or avx512:
//   LANEWRIGHT_SET_NAME(spheres_vs_sphere)  spheres_vs_sphere_avx2 in the avx2 unit
//   LANEWRIGHT_SET_NAME_SUFFIX(spheres_vs_plane, body)
//                                           spheres_vs_plane_avx2_body in the avx2 unit
//   LANEWRIGHT_SET_NAMESPACE                lanewright::avx2, where the set's policy Lanes is
//   LANEWRIGHT_SET_STRING                   "avx2"
// Every symbol of a per-set unit carries the set in its name or namespace, which is what
// tools/checks/isa-symbols.sh checks.
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "set_name.h follows the set header's #define LANEWRIGHT_SET"
#endif

#define LANEWRIGHT_PASTE_(a, b) a##_##b
#define LANEWRIGHT_PASTE(a, b) LANEWRIGHT_PASTE_(a, b)
#define LANEWRIGHT_SET_NAME(base) LANEWRIGHT_PASTE(base, LANEWRIGHT_SET)
#define LANEWRIGHT_SET_NAME_SUFFIX(base, suffix) LANEWRIGHT_PASTE(LANEWRIGHT_SET_NAME(base), suffix)
#define LANEWRIGHT_SET_NAMESPACE lanewright::LANEWRIGHT_SET
#define LANEWRIGHT_STRINGIFY_(x) #x
#define LANEWRIGHT_STRINGIFY(x) LANEWRIGHT_STRINGIFY_(x)
#define LANEWRIGHT_SET_STRING LANEWRIGHT_STRINGIFY(LANEWRIGHT_SET)
