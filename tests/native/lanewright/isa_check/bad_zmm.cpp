// Deliberately wrong (built with -mavx512f): AVX-512 code in a symbol of the AVX set.
#include <immintrin.h>

__attribute__((noinline)) void copy16_avx(const float* a, float* out) { _mm512_storeu_ps(out, _mm512_loadu_ps(a)); }
