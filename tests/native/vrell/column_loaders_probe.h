// The lane column loaders of each set on arrays: out receives the loaded lane vectors one
// after another (the set's width of floats each).
#pragma once

#include "column_kernels/column_span.h"

namespace vrell_test {

using Columns4Probe = void (*)(const vrell::ColumnSpan (&spans)[4], float pad, float* out);
using Columns7Probe = void (*)(const vrell::ColumnSpan (&spans)[7], float pad, float* out);

void columns4_probe_sse41(const vrell::ColumnSpan (&spans)[4], float pad, float* out);
void columns4_probe_avx(const vrell::ColumnSpan (&spans)[4], float pad, float* out);
void columns4_probe_avx2(const vrell::ColumnSpan (&spans)[4], float pad, float* out);
void columns4_probe_avx512(const vrell::ColumnSpan (&spans)[4], float pad, float* out);
void columns7_probe_sse41(const vrell::ColumnSpan (&spans)[7], float pad, float* out);
void columns7_probe_avx(const vrell::ColumnSpan (&spans)[7], float pad, float* out);
void columns7_probe_avx2(const vrell::ColumnSpan (&spans)[7], float pad, float* out);
void columns7_probe_avx512(const vrell::ColumnSpan (&spans)[7], float pad, float* out);

}  // namespace vrell_test
