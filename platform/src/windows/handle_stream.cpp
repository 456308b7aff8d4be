#include "handle_stream.hpp"

#include <windows.h>

#include <algorithm>

namespace platform::windows {
namespace {

std::error_code last_error() noexcept {
  return {static_cast<int>(GetLastError()), std::system_category()};
}

}  // namespace

WriteResult HandleStream::write(std::string_view bytes) {
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
    return {0, std::error_code(ERROR_INVALID_HANDLE, std::system_category())};
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, MAXDWORD));
    DWORD count = 0;
    if (WriteFile(handle_, bytes.data() + written, chunk, &count, nullptr) == FALSE) {
      return {written, last_error()};
    }
    if (count == 0) {
      // Nothing taken and no error: another call would fare no better.
      return {written, std::make_error_code(std::errc::io_error)};
    }
    written += count;
  }
  return {written, {}};
}

}  // namespace platform::windows
