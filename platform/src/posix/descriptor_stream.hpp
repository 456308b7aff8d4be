// An output stream on a POSIX file descriptor.

#ifndef PLATFORM_POSIX_DESCRIPTOR_STREAM_HPP
#define PLATFORM_POSIX_DESCRIPTOR_STREAM_HPP

#include "platform/print.hpp"

namespace platform::posix {

// Writes to a file descriptor it does not own, with write(2), as print.hpp
// says of standard_output(); descriptor_stream.cpp says how.
class DescriptorStream final : public OutputStream {
 public:
  constexpr explicit DescriptorStream(int descriptor) noexcept : descriptor_(descriptor) {}

  WriteResult write(std::string_view bytes) override;

 private:
  int descriptor_;
};

}  // namespace platform::posix

#endif  // PLATFORM_POSIX_DESCRIPTOR_STREAM_HPP
