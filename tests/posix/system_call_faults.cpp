/*
 * Puts test-controlled answers in front of six system calls. With the linker's --wrap, a call to
 * write, poll, pthread_sigmask, sigwait, mmap or munmap lands in its __wrap_ function, which
 * answers by itself or passes the call on through __real_. Test objects such as WriteScript and
 * PollFault set the atomics below when constructed and clear them when destroyed, and the wrappers
 * read them. That state is shared by the whole process, so a second script, memory watch or fault
 * of the same kind aborts the program while the first is active.
 */
#include "system_call_faults.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "system_memory.hpp"

namespace {

// Set by a test and taken, one answer a call, by the writes that follow, on
// whichever thread makes them; so every part is atomic.
std::array<std::atomic<ssize_t>, 8> scripted_results{};
std::array<std::atomic<int>, 8> scripted_errors{};
std::atomic<int> scripted_descriptor = -1;
std::atomic<std::size_t> next_answer = 0;
std::atomic<std::size_t> answers_left = 0;
std::atomic<std::size_t> writes_made = 0;
// Zero means that no fault is armed, here and in poll_error, which is why arm() refuses an error
// of 0.
std::atomic<int> signal_mask_error = 0;
std::atomic<int> poll_error = 0;
std::atomic<std::size_t> unpending_signal_waits = 0;

// What a SystemMemoryWatch sees.
std::atomic<bool> memory_watched = false;
std::atomic<bool> fail_next_mmap = false;
std::atomic<int> mmaps = 0;
std::atomic<int> munmaps = 0;
std::atomic<void*> last_mapped = nullptr;
std::atomic<std::size_t> last_mapped_size = 0;
std::atomic<void*> last_unmapped = nullptr;
std::atomic<std::size_t> last_unmapped_size = 0;

// A fault armed while another of its kind is would make the first one's
// test depend on when the second is disarmed.
void arm(std::atomic<int>& fault, int error) {
  if (error == 0 || fault.exchange(error) != 0) {
    std::abort();
  }
}

}  // namespace

WriteScript::WriteScript(int descriptor, std::initializer_list<WriteAnswer> script) {
  if (script.size() > scripted_results.size() || scripted_descriptor != -1) {
    std::abort();
  }
  std::size_t at = 0;
  for (const WriteAnswer& answer : script) {
    scripted_results.at(at) = answer.result;
    scripted_errors.at(at) = answer.error;
    ++at;
  }
  scripted_descriptor = descriptor;
  next_answer = 0;
  // Set once the answers and next_answer are in place: a nonzero count is what makes __wrap_write
  // start reading them.
  answers_left = script.size();
  writes_made = 0;
}

WriteScript::~WriteScript() {
  answers_left = 0;
  scripted_descriptor = -1;
}

std::size_t WriteScript::writes() const { return writes_made; }

SystemMemoryWatch::SystemMemoryWatch() {
  if (memory_watched.exchange(true)) {
    std::abort();
  }
  mmaps = 0;
  munmaps = 0;
  last_mapped = nullptr;
  last_mapped_size = 0;
  // The null address is enough: returned_the_last_taken() tests it before it compares sizes, so a
  // size left from an earlier watch has no effect.
  last_unmapped = nullptr;
}

SystemMemoryWatch::~SystemMemoryWatch() {
  fail_next_mmap = false;
  memory_watched = false;
}

int SystemMemoryWatch::taken() const { return mmaps; }

int SystemMemoryWatch::returned() const { return munmaps; }

std::size_t SystemMemoryWatch::last_taken_size() const { return last_mapped_size; }

bool SystemMemoryWatch::returned_the_last_taken() const {
  return last_unmapped != nullptr && last_unmapped == last_mapped &&
         last_unmapped_size == last_mapped_size;
}

void SystemMemoryWatch::fail_next_take() const { fail_next_mmap = true; }

SignalMaskFault::SignalMaskFault(int error) { arm(signal_mask_error, error); }

SignalMaskFault::~SignalMaskFault() { signal_mask_error = 0; }

PollFault::PollFault(int error) { arm(poll_error, error); }

PollFault::~PollFault() { poll_error = 0; }

// The counter is never reset, so count() subtracts the value found here: 2 at the start and 3 now
// give 1.
UnpendingSignalWaits::UnpendingSignalWaits() : before_(unpending_signal_waits) {}

std::size_t UnpendingSignalWaits::count() const { return unpending_signal_waits - before_; }

extern "C" {

ssize_t __real_write(int descriptor, const void* bytes, size_t size);
int __real_poll(pollfd* descriptors, nfds_t count, int timeout);
int __real_pthread_sigmask(int how, const sigset_t* set, sigset_t* old);
int __real_sigwait(const sigset_t* set, int* signal);
void* __real_mmap(void* address, size_t size, int protection, int flags, int descriptor,
                  off_t offset);
int __real_munmap(void* address, size_t size);

ssize_t __wrap_write(int descriptor, const void* bytes, size_t size) {
  if (descriptor == scripted_descriptor) {
    ++writes_made;
  }
  // For a six-byte line and the script {2}, {-1, EAGAIN}, the first call sends two bytes, the
  // second sends none and fails, and the third, with no answers left, goes to the system whole.
  // writes() then gives 3.
  if (answers_left == 0 || descriptor != scripted_descriptor) {
    return __real_write(descriptor, bytes, size);
  }
  const std::size_t at = next_answer++;
  const WriteAnswer answer{scripted_results.at(at), scripted_errors.at(at)};
  --answers_left;
  if (answer.result > 0) {
    // A positive answer only caps the size, so the bytes reported as written have really reached
    // the descriptor.
    return __real_write(descriptor, bytes, std::min(size, static_cast<size_t>(answer.result)));
  }
  errno = answer.error;
  return answer.result;
}

int __wrap_poll(pollfd* descriptors, nfds_t count, int timeout) {
  // The exchange takes the fault as it reads it, so one call fails and the next reaches the
  // system.
  if (const int error = poll_error.exchange(0); error != 0) {
    errno = error;
    return -1;
  }
  return __real_poll(descriptors, count, timeout);
}

int __wrap_pthread_sigmask(int how, const sigset_t* set, sigset_t* old) {
  if (const int error = signal_mask_error.exchange(0); error != 0) {
    // Returned and not put in errno, as pthread functions report their errors.
    return error;
  }
  return __real_pthread_sigmask(how, set, old);
}

int __wrap_sigwait(const sigset_t* set, int* signal) {
  sigset_t pending;
  if (sigpending(&pending) != 0) {
    std::abort();
  }
  // Passes the wait on only if a signal in the set is already pending; otherwise it could block
  // for ever, so it is counted and refused.
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(set, number) == 1 && sigismember(&pending, number) == 1) {
      return __real_sigwait(set, signal);
    }
  }
  ++unpending_signal_waits;
  return EINVAL;
}

void* __wrap_mmap(void* address, size_t size, int protection, int flags, int descriptor,
                  off_t offset) {
  if (!memory_watched) {
    return __real_mmap(address, size, protection, flags, descriptor, offset);
  }
  // Counted before the forced failure, so taken() includes an attempt that failed.
  ++mmaps;
  if (fail_next_mmap.exchange(false)) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  void* mapped = __real_mmap(address, size, protection, flags, descriptor, offset);
  last_mapped = mapped;
  last_mapped_size = size;
  return mapped;
}

int __wrap_munmap(void* address, size_t size) {
  if (memory_watched) {
    ++munmaps;
    last_unmapped = address;
    last_unmapped_size = size;
  }
  return __real_munmap(address, size);
}

}  // extern "C"
