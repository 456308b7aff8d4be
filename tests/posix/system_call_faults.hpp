// Failures of the system calls the POSIX stream makes, on demand. The unit
// tests are linked with --wrap=write, --wrap=poll, --wrap=pthread_sigmask and
// --wrap=sigwait (GNU ld and lld), so each call to these, in the tests and in
// the stream alike, comes here first and goes on to the system unless a
// fault is armed for it. (So do mmap and munmap, for tests/system_memory.hpp.) Each fault
// is an object: armed while it lives, and disarmed when it goes, used or
// not, so that it cannot reach the calls of another test. One of each kind
// can be armed at a time.

#ifndef TESTS_POSIX_SYSTEM_CALL_FAULTS_HPP
#define TESTS_POSIX_SYSTEM_CALL_FAULTS_HPP

#include <sys/types.h>

#include <cstddef>
#include <initializer_list>

// What one write(2) answers: with `result` above 0, at most that many of the
// bytes asked for go on to the system, and the call answers as the system
// did; with 0 or -1, the call returns `result` without reaching the system,
// errno set to `error` for -1.
struct WriteAnswer {
  ssize_t result;
  int error = 0;
};

// While one lives, the writes to `descriptor` answer in turn as the script
// says (at most eight answers; none lets every write go on to the system),
// those after its last answer go on to the system, and every one is counted.
class WriteScript {
 public:
  WriteScript(int descriptor, std::initializer_list<WriteAnswer> script);
  ~WriteScript();
  WriteScript(const WriteScript&) = delete;
  WriteScript& operator=(const WriteScript&) = delete;

  // How many writes to the descriptor have been made so far, from any
  // thread.
  std::size_t writes() const;
};

// While one lives, the next pthread_sigmask call fails with `error` and
// changes nothing.
class SignalMaskFault {
 public:
  explicit SignalMaskFault(int error);
  ~SignalMaskFault();
  SignalMaskFault(const SignalMaskFault&) = delete;
  SignalMaskFault& operator=(const SignalMaskFault&) = delete;
};

// While one lives, the next poll call fails at once with `error`.
class PollFault {
 public:
  explicit PollFault(int error);
  ~PollFault();
  PollFault(const PollFault&) = delete;
  PollFault& operator=(const PollFault&) = delete;
};

// A sigwait for signals none of which is pending would wait for ever in a
// test that raises none: every such call fails at once with EINVAL instead,
// and is counted. While one lives, it counts them from its start.
class UnpendingSignalWaits {
 public:
  UnpendingSignalWaits();
  UnpendingSignalWaits(const UnpendingSignalWaits&) = delete;
  UnpendingSignalWaits& operator=(const UnpendingSignalWaits&) = delete;

  // How many sigwait calls found none of their signals pending.
  std::size_t count() const;

 private:
  std::size_t before_;
};

#endif  // TESTS_POSIX_SYSTEM_CALL_FAULTS_HPP
