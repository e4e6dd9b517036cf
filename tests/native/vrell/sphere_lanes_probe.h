// The lane-group test sphere_lanes_overlap_<set> of one set on arrays: x, y, z, r hold one
// group (the set's width of floats each); the result's bit i is lane i of the hit mask.
#pragma once

namespace vrell_test {

using SphereLanesProbe = unsigned (*)(const float* x, const float* y, const float* z, const float* r, float cx,
                                      float cy, float cz, float radius);

unsigned sphere_lanes_probe_sse41(const float* x, const float* y, const float* z, const float* r, float cx, float cy,
                                  float cz, float radius);
unsigned sphere_lanes_probe_avx(const float* x, const float* y, const float* z, const float* r, float cx, float cy,
                                float cz, float radius);
unsigned sphere_lanes_probe_avx2(const float* x, const float* y, const float* z, const float* r, float cx, float cy,
                                 float cz, float radius);
unsigned sphere_lanes_probe_avx512(const float* x, const float* y, const float* z, const float* r, float cx,
                                   float cy, float cz, float radius);

}  // namespace vrell_test
