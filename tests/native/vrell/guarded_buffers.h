// Column-store buffers that end exactly where an unreadable page begins: a std::vector<float>
// made by guarded_buffer(n) holds n zero floats whose last one is followed by a PROT_NONE page,
// so a kernel that reads past the end of a store's last column crashes the test. The vrell test
// binary replaces the global operator new for this (guarded_buffers.cpp): the one allocation
// guarded_buffer asks for is mapped, every other one goes to malloc.
#pragma once

#include <cstddef>
#include <vector>

namespace vrell_test {

std::vector<float> guarded_buffer(std::size_t n);

}  // namespace vrell_test
