// An output stream on a Windows file handle.

#ifndef PLATFORM_WINDOWS_HANDLE_STREAM_HPP
#define PLATFORM_WINDOWS_HANDLE_STREAM_HPP

#include "platform/print.hpp"

namespace platform::windows {

// Writes to a handle (a HANDLE, kept as `void*` so that this header does not
// pull in <windows.h>) that it does not own, with WriteFile: the bytes go out
// as they are, with no text-mode translation, whether the handle is a console,
// a file or a pipe. A write goes on when the system takes only part of the
// bytes and stops at the first error. On a pipe in non-blocking mode
// (PIPE_NOWAIT, which a parent may have set on the pipe it shares), a write
// that finds no room sleeps and tries again, as a blocking pipe would wait,
// asking for no more at once than the pipe's buffer holds. A missing handle
// (null or INVALID_HANDLE_VALUE) gives ERROR_INVALID_HANDLE.
class HandleStream final : public OutputStream {
 public:
  constexpr explicit HandleStream(void* handle) noexcept : handle_(handle) {}

  WriteResult write(std::string_view bytes) override;

 private:
  void* handle_;
};

}  // namespace platform::windows

#endif  // PLATFORM_WINDOWS_HANDLE_STREAM_HPP
