// The seam's own tests: the stream's tests decide by what it counts and
// refuses, so a seam that stopped counting, or counted the wrong thing,
// would let their faults pass.

#include "system_call_faults.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>

#include "system_memory.hpp"
#include "watchdog.hpp"

namespace {

TEST(WriteScript, AnswersInTurnAndCountsEveryWriteToItsDescriptorAlone) {
  int scripted[2];
  int other[2];
  ASSERT_EQ(pipe(scripted), 0);
  ASSERT_EQ(pipe(other), 0);
  {
    const WriteScript script(scripted[1], {{-1, EAGAIN}, {0}});
    errno = 0;
    EXPECT_EQ(write(scripted[1], "a", 1), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(write(scripted[1], "b", 1), 0);
    EXPECT_EQ(write(other[1], "c", 1), 1);
    // Past the script: the system's own answer.
    EXPECT_EQ(write(scripted[1], "d", 1), 1);
    EXPECT_EQ(script.writes(), 3U);
  }
  char byte = 0;
  EXPECT_EQ(read(scripted[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'd') << "a scripted answer reached the system";
  for (const int fd : {scripted[0], scripted[1], other[0], other[1]}) {
    close(fd);
  }
}

// A wait for a signal none of which is pending fails at once and is counted,
// whatever other signal is pending; one for a pending signal takes it, as the
// system's does, uncounted.
TEST(UnpendingSignalWaits, CountsAWaitForNoPendingSignalAndPassesOnTheRest) {
  // A wait let through for want of its signal would never end.
  bound_this_test(std::chrono::seconds(10));
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigset_t other;
  sigemptyset(&other);
  sigaddset(&other, SIGUSR2);
  sigset_t both = alarm;
  sigaddset(&both, SIGUSR2);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &both, &before), 0);
  const UnpendingSignalWaits waits;
  int taken = 0;
  EXPECT_EQ(sigwait(&alarm, &taken), EINVAL);
  EXPECT_EQ(waits.count(), 1U);

  ASSERT_EQ(raise(SIGUSR2), 0);
  EXPECT_EQ(sigwait(&alarm, &taken), EINVAL) << "a wait for SIGALRM went on, SIGUSR2 pending";
  EXPECT_EQ(waits.count(), 2U);
  EXPECT_EQ(sigwait(&other, &taken), 0);
  EXPECT_EQ(taken, SIGUSR2);

  ASSERT_EQ(raise(SIGALRM), 0);
  EXPECT_EQ(sigwait(&alarm, &taken), 0);
  EXPECT_EQ(taken, SIGALRM);
  EXPECT_EQ(waits.count(), 2U) << "a wait for a pending signal was counted";
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGALRM), 0) << "the pending signal was not taken";
  EXPECT_EQ(sigismember(&pending, SIGUSR2), 0) << "the other signal was not taken";
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void* map(std::size_t size) {
  return mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

TEST(SystemMemoryWatch, SeesEachTakeAndWhetherAllOfItCameBack) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const SystemMemoryWatch watch;
  char* const memory = static_cast<char*>(map(2 * page));
  ASSERT_NE(memory, MAP_FAILED);
  EXPECT_EQ(watch.taken(), 1);
  EXPECT_EQ(watch.last_taken_size(), 2 * page);

  // Half of it, from its start, then the other half: neither is all of it.
  munmap(memory, page);
  EXPECT_FALSE(watch.returned_the_last_taken()) << "half given back, at its address";
  munmap(memory + page, page);
  EXPECT_FALSE(watch.returned_the_last_taken()) << "half given back, at another address";
  EXPECT_EQ(watch.returned(), 2);

  void* const whole = map(page);
  ASSERT_NE(whole, MAP_FAILED);
  munmap(whole, page);
  EXPECT_TRUE(watch.returned_the_last_taken());

  watch.fail_next_take();
  errno = 0;
  EXPECT_EQ(map(page), MAP_FAILED);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(watch.taken(), 3);
}

}  // namespace
