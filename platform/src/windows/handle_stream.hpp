// An output stream on a Windows file handle.

#ifndef PLATFORM_WINDOWS_HANDLE_STREAM_HPP
#define PLATFORM_WINDOWS_HANDLE_STREAM_HPP

#include "platform/print.hpp"

namespace platform::windows {

// Writes to a handle that it does not own (a HANDLE, kept as `void*` so that
// this header does not pull in <windows.h>), with WriteFile, as print.hpp
// says of standard_output(): the bytes go out as they are, with no text-mode
// translation. handle_stream.cpp says how it waits on a non-blocking pipe.
class HandleStream final : public OutputStream {
 public:
  constexpr explicit HandleStream(void* handle) noexcept : handle_(handle) {}

  WriteResult write(std::string_view bytes) override;

 private:
  void* handle_;
};

}  // namespace platform::windows

#endif  // PLATFORM_WINDOWS_HANDLE_STREAM_HPP
