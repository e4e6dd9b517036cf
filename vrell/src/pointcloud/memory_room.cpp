/*
 * Takes the smaller of two remainders, the machine's total less the resident pages and the soft
 * address-space limit less the mapped size, both from one reading of the process's figures, and
 * words the result for a message. A figure the OS does not give counts as zero, but an unreadable
 * limit counts as no limit.
 */
#include "pointcloud/memory_room.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>

namespace vrell {

namespace {

// Saturates at zero, since the unsigned difference would wrap to a huge room once usage passes the
// total.
std::uint64_t less(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// Physical memory and swap.
std::uint64_t machine_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  std::uint64_t bytes = pages > 0 && page > 0 ? std::uint64_t(pages) * std::uint64_t(page) : 0;
  struct sysinfo info {};
  // The swap total is counted in units of mem_unit bytes; a zero unit is taken as 1.
  if (sysinfo(&info) == 0) bytes += std::uint64_t(info.totalswap) * std::uint64_t(info.mem_unit ? info.mem_unit : 1);
  return bytes;
}

// This process's mapped address space and its resident part, in bytes (zeros where unreadable).
struct Mapped {
  std::uint64_t size = 0, resident = 0;
};

Mapped mapped() {
  Mapped m;
  const long page = sysconf(_SC_PAGESIZE);
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long long size = 0, resident = 0;
    // Both fields are in pages: with 4096-byte pages, 1000 mapped pages give a size of 4096000.
    if (std::fscanf(f, "%llu %llu", &size, &resident) == 2 && page > 0)
      m = {size * std::uint64_t(page), resident * std::uint64_t(page)};
    std::fclose(f);
  }
  return m;
}

}  // namespace

MemoryRoom memory_room() {
  const Mapped now = mapped();
  MemoryRoom room{less(machine_bytes(), now.resident), false};
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const std::uint64_t left = less(std::uint64_t(limit.rlim_cur), now.size);
    // On a tie the machine's figure stays, so the flag is set just when the limit is strictly
    // tighter.
    if (left < room.bytes) room = {left, true};
  }
  return room;
}

std::string bytes_text(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1000000) std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  else if (bytes < 1000000000) std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
  else std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
  return text;
}

std::string room_text(const MemoryRoom& room) {
  return bytes_text(room.bytes) +
         (room.address_space ? " left under this process's address-space limit" : " left of this machine's memory and swap");
}

}  // namespace vrell
