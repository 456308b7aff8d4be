// A bound on how long the tests wait. A write that never ends is a fault the
// tests look for, and one still going would leave a read or a join waiting
// for ever, so the test program ends instead, naming what it waited for.
// Every unit test is bounded so (watchdog.cpp), and a test may bound one
// step of its own more tightly.

#ifndef TESTS_WATCHDOG_HPP
#define TESTS_WATCHDOG_HPP

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program, naming what it was waiting for, unless it is
// disarmed within `limit`.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds limit, std::string awaited);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void disarm();

 private:
  std::mutex mutex_;
  // Notified when the thread begins to watch and when it is disarmed.
  std::condition_variable changed_;
  bool watching_ = false;
  bool done_ = false;
  std::string awaited_;
  std::thread thread_;
};

// The bound on every unit test: the slowest takes a few seconds natively,
// and some tens of times as long under valgrind, qemu or Wine.
inline constexpr std::chrono::seconds every_test_bound = std::chrono::minutes(2);

// Bounds the test that is running to `limit` instead, from now on, as the
// bound on every test does: for the test of that bound, which would
// otherwise wait two minutes.
void bound_this_test(std::chrono::seconds limit);

#endif  // TESTS_WATCHDOG_HPP
