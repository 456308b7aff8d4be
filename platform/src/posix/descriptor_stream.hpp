// An output stream on a POSIX file descriptor.

#ifndef PLATFORM_POSIX_DESCRIPTOR_STREAM_HPP
#define PLATFORM_POSIX_DESCRIPTOR_STREAM_HPP

#include "platform/print.hpp"

namespace platform::posix {

// Writes to a file descriptor it does not own. A write goes on after a signal
// interrupts it or the system takes only part of the bytes, and stops at the
// first error. A pipe whose reader has gone gives the error EPIPE and never
// SIGPIPE: the signal is blocked in the writing thread while it writes, and
// one the write raised is taken back before the thread's mask is restored.
class DescriptorStream final : public OutputStream {
 public:
  constexpr explicit DescriptorStream(int descriptor) noexcept : descriptor_(descriptor) {}

  WriteResult write(std::string_view bytes) override;

 private:
  int descriptor_;
};

}  // namespace platform::posix

#endif  // PLATFORM_POSIX_DESCRIPTOR_STREAM_HPP
