// The memory room as the OS tells it: the machine's memory and swap less what the process holds
// resident, or an address-space limit less what the process has mapped, whichever is less.
#include <gtest/gtest.h>
#include <sys/sysinfo.h>

#include <cstdint>
#include <cstdlib>

#include "pointcloud/memory_room.h"
#include "vrell_test_util.h"

namespace {

std::uint64_t machine_bytes() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return (std::uint64_t(info.totalram) + info.totalswap) * info.mem_unit;
}

TEST(MemoryRoom, TheMachineLessWhatThisProcessHolds) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
  if (limit.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "an address-space limit is set";
  const vrell::MemoryRoom room = vrell::memory_room();
  EXPECT_FALSE(room.address_space);
  EXPECT_LT(room.bytes, machine_bytes());
  EXPECT_GT(room.bytes, machine_bytes() / 2);  // this test holds far less than half the machine
}

// A child capped 1 GiB above its mapped size has that much room, less the little it maps to
// read it (exit 0).
[[noreturn]] void room_under_a_cap() {
  vrell_test::cap_address_space(rlim_t(1) << 30);
  const vrell::MemoryRoom room = vrell::memory_room();
  const std::uint64_t gib = std::uint64_t{1} << 30;
  std::_Exit(room.address_space && room.bytes <= gib && room.bytes > gib - (std::uint64_t{1} << 20) ? 0 : 1);
}

TEST(MemoryRoom, AnAddressSpaceLimitLessWhatThisProcessMaps) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space cap does not combine with AddressSanitizer's shadow memory";
#endif
  EXPECT_EXIT(room_under_a_cap(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
