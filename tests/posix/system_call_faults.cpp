#include "system_call_faults.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

struct WriteFault {
  int descriptor;
  ssize_t result;
  int error;
};

// Set by a test and taken by the next call, on whichever thread makes it.
std::atomic<bool> write_fault_set = false;
WriteFault write_fault{};
std::atomic<int> signal_mask_error = 0;

}  // namespace

void fail_next_write(int descriptor, ssize_t result, int error) {
  write_fault = {descriptor, result, error};
  write_fault_set = true;
}

void fail_next_signal_mask(int error) { signal_mask_error = error; }

extern "C" {

ssize_t __real_write(int descriptor, const void* bytes,
                     size_t size);  // NOLINT(*-reserved-identifier)
int __real_pthread_sigmask(int how, const sigset_t* set,
                           sigset_t* old);  // NOLINT(*-reserved-identifier)

ssize_t __wrap_write(int descriptor, const void* bytes,
                     size_t size) {  // NOLINT(*-reserved-identifier)
  if (write_fault_set && write_fault.descriptor == descriptor && write_fault_set.exchange(false)) {
    errno = write_fault.error;
    return write_fault.result;
  }
  return __real_write(descriptor, bytes, size);
}

int __wrap_pthread_sigmask(int how, const sigset_t* set,
                           sigset_t* old) {  // NOLINT(*-reserved-identifier)
  if (const int error = signal_mask_error.exchange(0); error != 0) {
    return error;
  }
  return __real_pthread_sigmask(how, set, old);
}

}  // extern "C"
