// Failures of the system calls the POSIX stream makes, on demand. The unit
// tests are linked with --wrap=write, --wrap=poll and --wrap=pthread_sigmask
// (GNU ld and lld), so each call to these, in the tests and in the stream
// alike, comes here first and goes on to the system unless a fault is set
// for it.

#ifndef TESTS_POSIX_SYSTEM_CALL_FAULTS_HPP
#define TESTS_POSIX_SYSTEM_CALL_FAULTS_HPP

#include <sys/types.h>

#include <initializer_list>

// What one write(2) answers: with `result` above 0, at most that many of the
// bytes asked for go on to the system, and the call answers as the system
// did; with 0 or -1, the call returns `result` without reaching the system,
// errno set to `error` for -1.
struct WriteAnswer {
  ssize_t result;
  int error = 0;
};

// The next writes to `descriptor` answer in turn as the script says (at most
// eight), then go on to the system as before.
void script_writes(int descriptor, std::initializer_list<WriteAnswer> script);

// The next pthread_sigmask call fails with `error` and changes nothing.
void fail_next_signal_mask(int error);

// The next poll call, with `error` other than 0, fails with it at once.
void fail_next_poll(int error);

#endif  // TESTS_POSIX_SYSTEM_CALL_FAULTS_HPP
