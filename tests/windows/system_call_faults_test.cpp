// The seam's own tests: the stream's tests decide by what it records and
// refuses, so a seam that stopped recording, or recorded the wrong thing,
// would let their faults pass.

#include "system_call_faults.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "system_memory.hpp"

namespace {

// Each call as "asked/took/slept".
std::string described(const std::vector<WriteFileCall>& calls) {
  std::string text;
  for (const WriteFileCall& call : calls) {
    text += std::to_string(call.requested) + "/" + std::to_string(call.taken) + "/" +
            std::to_string(call.slept_ms) + " ";
  }
  return text;
}

TEST(WriteFileScript, RecordsEachCallWithTheSleepsSinceTheLast) {
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_NE(CreatePipe(&reader, &writer, nullptr, 4096), FALSE);
  {
    const WriteFileScript script(writer, {{0}, {0, ERROR_NO_DATA}});
    DWORD count = 1;
    EXPECT_NE(WriteFile(writer, "ab", 2, &count, nullptr), FALSE);
    EXPECT_EQ(count, 0U);
    Sleep(2);
    Sleep(3);
    EXPECT_EQ(WriteFile(writer, "c", 1, &count, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
    // Past the script, and with no sleep since the last: the system's own.
    EXPECT_NE(WriteFile(writer, "d", 1, &count, nullptr), FALSE);
    EXPECT_EQ(count, 1U);
    EXPECT_EQ(described(script.calls()), "2/0/0 1/0/5 1/1/0 ");
  }
  char byte = 0;
  DWORD read = 0;
  EXPECT_NE(ReadFile(reader, &byte, 1, &read, nullptr), FALSE);
  EXPECT_EQ(byte, 'd') << "a scripted answer reached the system";
  CloseHandle(reader);
  CloseHandle(writer);
}

TEST(SystemMemoryWatch, TakesOnlyAWholeReleaseAsGivingBack) {
  const SystemMemoryWatch watch;
  void* const memory = VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(watch.taken(), 1);
  EXPECT_EQ(watch.last_taken_size(), 8192U);

  // Its pages given back, but not the region.
  EXPECT_NE(VirtualFree(memory, 8192, MEM_DECOMMIT), FALSE);
  EXPECT_FALSE(watch.returned_the_last_taken()) << "decommitted, not released";
  EXPECT_NE(VirtualFree(memory, 0, MEM_RELEASE), FALSE);
  EXPECT_TRUE(watch.returned_the_last_taken());
  EXPECT_EQ(watch.returned(), 2);

  watch.fail_next_take();
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(watch.taken(), 2);
}

}  // namespace
