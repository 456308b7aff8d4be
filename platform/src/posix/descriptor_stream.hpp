// An output stream on a POSIX file descriptor.

#ifndef PLATFORM_POSIX_DESCRIPTOR_STREAM_HPP
#define PLATFORM_POSIX_DESCRIPTOR_STREAM_HPP

#include "platform/print.hpp"

namespace platform::posix {

// Writes to a file descriptor it does not own. A write goes on after a signal
// interrupts it or the system takes only part of the bytes, waits when a
// non-blocking descriptor has no room (as a blocking one would), and stops at
// the first error. A failed write that would raise SIGPIPE (a pipe whose
// reader has gone) or SIGXFSZ (a file at the file-size limit) gives its error
// and no signal: both are blocked in the writing thread while it writes, and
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
