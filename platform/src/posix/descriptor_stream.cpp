#include "descriptor_stream.hpp"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform::posix {
namespace {

// The signal that a write failing with `error` also raises, or 0.
constexpr int signal_raised_by(int error) noexcept {
  switch (error) {
    case EPIPE:
      return SIGPIPE;
    case EFBIG:
      return SIGXFSZ;
    default:
      return 0;
  }
}

// A write that fails can also raise a signal in the thread that made it,
// whose default action ends the process: SIGPIPE along with EPIPE (a pipe or
// socket whose reader has gone) and SIGXFSZ along with EFBIG (a file at the
// process's file-size limit). While this guard lives, both are blocked in the
// calling thread, so such a signal only becomes pending, and `discard_raised`
// discards it. A signal the thread had already blocked is the caller's to
// handle, and is left alone. Should the system refuse to block them, the
// thread's mask is left as it was, and nothing is discarded.
class WriteSignalsBlocked {
 public:
  WriteSignalsBlocked() noexcept {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
    blocked_ = pthread_sigmask(SIG_BLOCK, &signals, &previous_) == 0;
  }

  WriteSignalsBlocked(const WriteSignalsBlocked&) = delete;
  WriteSignalsBlocked& operator=(const WriteSignalsBlocked&) = delete;

  ~WriteSignalsBlocked() {
    if (blocked_) {
      pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
  }

  // Takes back the signal that a write failing with `error` raised, if any.
  // `sigwait` waits until the signal is there to take, so it is called only
  // once the signal is known to be pending: a write can fail with EPIPE or
  // EFBIG and raise nothing (a file system's largest offset gives EFBIG with
  // no SIGXFSZ).
  void discard_raised(int error) const noexcept {
    const int signal = signal_raised_by(error);
    sigset_t pending;
    if (!blocked_ || signal == 0 || sigismember(&previous_, signal) == 1 ||
        sigpending(&pending) != 0 || sigismember(&pending, signal) != 1) {
      return;
    }
    sigset_t raised;
    sigemptyset(&raised);
    sigaddset(&raised, signal);
    int taken = 0;
    sigwait(&raised, &taken);
  }

 private:
  // Set, and read, only when the signals were blocked.
  sigset_t previous_;
  bool blocked_ = false;
};

// Waits, for as long as it takes, until `descriptor` can take bytes. Gives 0,
// or the error that stopped `poll`.
int wait_until_writable(int descriptor) noexcept {
  pollfd ready{descriptor, POLLOUT, 0};
  while (poll(&ready, 1, -1) == -1) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

// Goes on after a signal interrupts a write or the system takes only part of
// the bytes, waits when a non-blocking descriptor has no room (as a blocking
// one would), and stops at the first error.
WriteResult DescriptorStream::write(std::string_view bytes) {
  const WriteSignalsBlocked signals;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor_, bytes.data() + written, bytes.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count == 0) {
      // Nothing taken and no error: another call would fare no better.
      return {written, std::errc::io_error};
    }
    int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error == EAGAIN || error == EWOULDBLOCK) {
      // A non-blocking descriptor with no room: wait, as a blocking one would.
      error = wait_until_writable(descriptor_);
      if (error == 0) {
        continue;
      }
    }
    signals.discard_raised(error);
    return {written, static_cast<std::errc>(error)};
  }
  return {written, {}};
}

}  // namespace platform::posix
