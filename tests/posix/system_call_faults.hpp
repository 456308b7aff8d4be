// Failures of the system calls the POSIX stream makes, on demand. The unit
// tests are linked with --wrap=write and --wrap=pthread_sigmask (GNU ld and
// lld), so each call to either, in the tests and in the stream alike, comes
// here first and goes on to the system unless a fault is set for it.

#ifndef TESTS_POSIX_SYSTEM_CALL_FAULTS_HPP
#define TESTS_POSIX_SYSTEM_CALL_FAULTS_HPP

#include <sys/types.h>

// The next write(2) to `descriptor` returns `result` without reaching the
// system, with errno set to `error` when `result` is -1.
void fail_next_write(int descriptor, ssize_t result, int error = 0);

// The next pthread_sigmask call fails with `error` and changes nothing.
void fail_next_signal_mask(int error);

#endif  // TESTS_POSIX_SYSTEM_CALL_FAULTS_HPP
