#include "descriptor_stream.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace platform::posix {
namespace {

// Blocks SIGPIPE in the calling thread for its lifetime. A write to a pipe
// with no reader raises SIGPIPE in the thread that wrote, so while it is
// blocked the signal only becomes pending, and `discard_raised` takes it back.
// If the thread already blocked SIGPIPE, it is the caller's to handle, and
// this leaves it alone.
class SigpipeBlocked {
 public:
  SigpipeBlocked() noexcept {
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_);
  }

  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

  ~SigpipeBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

  void discard_raised() noexcept {
    if (sigismember(&previous_, SIGPIPE) == 1) {
      return;
    }
    const timespec no_wait{};
    while (sigtimedwait(&sigpipe_, nullptr, &no_wait) == -1 && errno == EINTR) {
    }
  }

 private:
  sigset_t sigpipe_;
  sigset_t previous_;
};

}  // namespace

WriteResult DescriptorStream::write(std::string_view bytes) {
  SigpipeBlocked sigpipe;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor_, bytes.data() + written, bytes.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
    } else if (count == 0) {
      // Nothing taken and no error: another call would fare no better.
      return {written, std::make_error_code(std::errc::io_error)};
    } else if (errno != EINTR) {
      const int error = errno;
      if (error == EPIPE) {
        sigpipe.discard_raised();
      }
      return {written, std::error_code(error, std::generic_category())};
    }
  }
  return {written, {}};
}

}  // namespace platform::posix
