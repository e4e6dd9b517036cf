// The lane orders of the compressing stores (compress_store of the lane policies): for each
// mask of a lane group, the lanes it selects in lane order. Data only, built while compiling.
#pragma once

#include <cstdint>

namespace lanewright {

// Four lanes (a byte shuffle): for mask m, the bytes of the selected lanes in order, then
// zeroing bytes; and the number of lanes each mask selects.
struct CompressBytes4 {
  alignas(16) std::uint8_t shuffle[16][16];
  std::uint8_t count[16];
};

consteval CompressBytes4 make_compress_bytes4() {
  CompressBytes4 t{};
  for (unsigned m = 0; m < 16; ++m) {
    unsigned out = 0;
    for (unsigned lane = 0; lane < 4; ++lane)
      if (m >> lane & 1) {
        for (unsigned b = 0; b < 4; ++b) t.shuffle[m][4 * out + b] = std::uint8_t(4 * lane + b);
        ++out;
      }
    t.count[m] = std::uint8_t(out);
    for (unsigned b = 4 * out; b < 16; ++b) t.shuffle[m][b] = 0x80;
  }
  return t;
}

inline constexpr CompressBytes4 compress_bytes4 = make_compress_bytes4();

// Eight lanes (a lane permutation): for mask m, the selected lanes in order, four bits each
// from the lowest (the places past them hold lane 0).
struct CompressLanes8 {
  std::uint32_t nibbles[256];
};

consteval CompressLanes8 make_compress_lanes8() {
  CompressLanes8 t{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned out = 0;
    for (unsigned lane = 0; lane < 8; ++lane)
      if (m >> lane & 1) t.nibbles[m] |= lane << (4 * out++);
  }
  return t;
}

inline constexpr CompressLanes8 compress_lanes8 = make_compress_lanes8();

}  // namespace lanewright
