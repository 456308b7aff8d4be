#include "system_call_faults.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {

// Set by a test and taken, one answer a call, by the writes that follow, on
// whichever thread makes them; so every part is atomic.
std::array<std::atomic<ssize_t>, 8> scripted_results{};
std::array<std::atomic<int>, 8> scripted_errors{};
std::atomic<int> scripted_descriptor = -1;
std::atomic<std::size_t> next_answer = 0;
std::atomic<std::size_t> answers_left = 0;
std::atomic<std::size_t> writes_made = 0;
std::atomic<int> signal_mask_error = 0;
std::atomic<int> poll_error = 0;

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
  answers_left = script.size();
  writes_made = 0;
}

WriteScript::~WriteScript() {
  answers_left = 0;
  scripted_descriptor = -1;
}

std::size_t WriteScript::writes() const { return writes_made; }

SignalMaskFault::SignalMaskFault(int error) { arm(signal_mask_error, error); }

SignalMaskFault::~SignalMaskFault() { signal_mask_error = 0; }

PollFault::PollFault(int error) { arm(poll_error, error); }

PollFault::~PollFault() { poll_error = 0; }

extern "C" {

ssize_t __real_write(int descriptor, const void* bytes, size_t size);
int __real_poll(pollfd* descriptors, nfds_t count, int timeout);
int __real_pthread_sigmask(int how, const sigset_t* set, sigset_t* old);

ssize_t __wrap_write(int descriptor, const void* bytes, size_t size) {
  if (descriptor == scripted_descriptor) {
    ++writes_made;
  }
  if (answers_left == 0 || descriptor != scripted_descriptor) {
    return __real_write(descriptor, bytes, size);
  }
  const std::size_t at = next_answer++;
  const WriteAnswer answer{scripted_results.at(at), scripted_errors.at(at)};
  --answers_left;
  if (answer.result > 0) {
    return __real_write(descriptor, bytes, std::min(size, static_cast<size_t>(answer.result)));
  }
  errno = answer.error;
  return answer.result;
}

int __wrap_poll(pollfd* descriptors, nfds_t count, int timeout) {
  if (const int error = poll_error.exchange(0); error != 0) {
    errno = error;
    return -1;
  }
  return __real_poll(descriptors, count, timeout);
}

int __wrap_pthread_sigmask(int how, const sigset_t* set, sigset_t* old) {
  if (const int error = signal_mask_error.exchange(0); error != 0) {
    return error;
  }
  return __real_pthread_sigmask(how, set, old);
}

}  // extern "C"
