// Deliberately wrong (built with -mavx2 -mfma): a kernel of the AVX2 set that fuses a
// multiplication with an addition.
#include <immintrin.h>

__attribute__((noinline)) void scale_add_avx2(const float* a, const float* b, float* out) {
  _mm256_storeu_ps(out, _mm256_fmadd_ps(_mm256_loadu_ps(a), _mm256_loadu_ps(b), _mm256_loadu_ps(out)));
}
