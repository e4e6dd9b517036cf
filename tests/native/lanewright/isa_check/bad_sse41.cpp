// Deliberately wrong (built with -msse4.1): an SSE4.1 instruction in baseline code.
#include <immintrin.h>

__attribute__((noinline)) void floor4(const float* a, float* out) {
  _mm_storeu_ps(out, _mm_floor_ps(_mm_loadu_ps(a)));
}
