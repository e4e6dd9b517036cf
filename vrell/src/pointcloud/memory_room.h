// The memory this process can still take, as the OS tells it, for a build that knows its size
// before it allocates.
#pragma once

#include <cstdint>
#include <string>

namespace vrell {

struct MemoryRoom {
  std::uint64_t bytes = 0;     // what is left
  bool address_space = false;  // the address-space limit leaves less than the machine
};

// The least of two rooms. The machine's: its physical memory and swap less what this process
// holds resident (those pages stay taken while it allocates more; what other processes hold
// comes and goes, so it is not counted). The address-space limit's (RLIMIT_AS, its soft
// value): the limit less the address space this process has mapped, the sum the kernel checks
// each mapping against. Reads the OS: some 10 microseconds.
MemoryRoom memory_room();

// Bytes in decimal units, to a tenth of a megabyte or gigabyte: "812 bytes", "3.4 MB", "1.2 GB".
std::string bytes_text(std::uint64_t bytes);

// The room as a refusal names it: "3.4 MB left under this process's address-space limit", or
// "3.4 MB left of this machine's memory and swap".
std::string room_text(const MemoryRoom& room);

}  // namespace vrell
