#include "watchdog.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

Watchdog::Watchdog(std::chrono::seconds limit, std::string awaited)
    : awaited_(std::move(awaited)), thread_([this, limit] {
        std::unique_lock lock(mutex_);
        if (!disarmed_.wait_for(lock, limit, [this] { return done_; })) {
          std::fprintf(stderr, "%s did not happen within %lld s\n", awaited_.c_str(),
                       static_cast<long long>(limit.count()));
          std::fflush(stderr);
          std::abort();
        }
      }) {}

Watchdog::~Watchdog() {
  disarm();
  thread_.join();
}

void Watchdog::disarm() {
  const std::lock_guard lock(mutex_);
  done_ = true;
  disarmed_.notify_one();
}

namespace {

// Each test must end within two minutes, the slowest (a few seconds here)
// under valgrind or an emulator included; one that does not ends the
// program, named, rather than leave it, and the tests after it, waiting.
class EveryTestBounded : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& test) override {
    watchdog_.emplace(std::chrono::minutes(2), std::string("the end of the test ") +
                                                   test.test_suite_name() + "." + test.name());
  }
  void OnTestEnd(const ::testing::TestInfo& /*test*/) override { watchdog_.reset(); }

 private:
  std::optional<Watchdog> watchdog_;
};

// GoogleTest owns the listener once it is appended.
const bool every_test_bounded = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EveryTestBounded);
  return true;
}();

}  // namespace
