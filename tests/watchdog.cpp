#include "watchdog.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "allocation_count.hpp"

Watchdog::Watchdog(std::chrono::seconds limit, std::string awaited)
    : awaited_(std::move(awaited)), thread_([this, limit] {
        std::unique_lock lock(mutex_);
        watching_ = true;
        changed_.notify_all();
        if (!changed_.wait_for(lock, limit, [this] { return done_; })) {
          std::fprintf(stderr, "%s did not happen within %lld s\n", awaited_.c_str(),
                       static_cast<long long>(limit.count()));
          std::fflush(stderr);
          std::abort();
        }
      }) {
  // The thread may take memory as it starts (MinGW-w64's threads make a
  // mutex or condition variable on its first use), and a test that counts
  // the heap's allocations must not see that. So the watchdog is made only
  // once its thread waits, which it begins with the mutex held.
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return watching_; });
}

Watchdog::~Watchdog() {
  disarm();
  thread_.join();
}

void Watchdog::disarm() {
  const std::lock_guard lock(mutex_);
  done_ = true;
  changed_.notify_all();
}

namespace {

// Each test must end within every_test_bound, the slowest under valgrind or
// an emulator included; one that does not ends the program, named, rather
// than leave it, and the tests after it, waiting.
class EveryTestBounded : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& test) override { arm(test, every_test_bound); }
  void OnTestEnd(const ::testing::TestInfo& /*test*/) override { watchdog_.reset(); }

  // Arms the running test's watchdog again, with `limit`; only a test this
  // listener bounds has one.
  void tighten(std::chrono::seconds limit) {
    if (watchdog_) {
      watchdog_.reset();
      arm(*::testing::UnitTest::GetInstance()->current_test_info(), limit);
    }
  }

 private:
  void arm(const ::testing::TestInfo& test, std::chrono::seconds limit) {
    watchdog_.emplace(
        limit, std::string("the end of the test ") + test.test_suite_name() + "." + test.name());
  }

  std::optional<Watchdog> watchdog_;
};

// GoogleTest owns the listener once it is appended.
EveryTestBounded* const every_test_bounded = [] {
  auto* listener = new EveryTestBounded;
  ::testing::UnitTest::GetInstance()->listeners().Append(listener);
  return listener;
}();

}  // namespace

void bound_this_test(std::chrono::seconds limit) { every_test_bounded->tighten(limit); }

// Run on its own by the test unit_tests.bounded (tests/CMakeLists.txt),
// which expects the program to end within its second, naming this test.
TEST(Watchdog, DISABLED_RunsPastItsBound) {
  bound_this_test(std::chrono::seconds(1));
  std::this_thread::sleep_for(std::chrono::seconds(30));
}

TEST(Watchdog, TakesNoMemoryOnceMade) {
  // Every unit test that counts allocations runs beside its watchdog, from
  // the moment it is made until it is disarmed and gone.
  std::optional<Watchdog> watchdog(std::in_place, std::chrono::seconds(60), "the test's end");
  const std::int64_t before = allocations_so_far();
  watchdog.reset();
  EXPECT_EQ(allocations_so_far() - before, 0) << "the watchdog's thread took memory";
}
