// Deliberately wrong (built with -mavx2): a helper without a set marker compiled with wide
// flags, as an inline function or template instantiated in a per-set unit would be.
#include <immintrin.h>

__attribute__((noinline)) float helper_sum(const float* p) {
  const __m256 v = _mm256_loadu_ps(p);
  const __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  return _mm_cvtss_f32(s);
}
