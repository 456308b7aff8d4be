// The Windows standard output: WriteFile on the handle, so the bytes reach a
// file or pipe unchanged, with no text-mode translation, and a console shows
// them as text.
//
// A parent can hand the program any of these pipes, and every line arrives
// on each:
//   - an anonymous pipe from CreatePipe, or either end of a named pipe, in
//     blocking mode: WriteFile waits for room itself;
//   - the same in non-blocking mode (PIPE_NOWAIT), where a write that does
//     not fit whole takes nothing and returns at once: the stream then waits
//     for the reader as on a blocking pipe, sleeping between attempts, and
//     asks for no more at once than the buffer its own end writes into
//     holds, as GetNamedPipeInfo gives it (the out-buffer at the server's
//     end, the in-buffer at the client's, which may differ and may be
//     smaller than a line);
//   - a write-only handle (the server's end of a pipe made
//     PIPE_ACCESS_OUTBOUND, or a client's end opened without
//     FILE_READ_ATTRIBUTES), whose mode and size cannot be read: a WriteFile
//     that succeeds taking nothing there means non-blocking mode (a blocking
//     pipe never does that), so the stream waits as above, asking for at most
//     4096 bytes, CreatePipe's default buffer. A buffer smaller still whose
//     size cannot be read would keep it waiting; no parent the tests know of
//     makes one.
// A reader that goes away ends the wait with broken_pipe. On anything that
// is not a pipe, a write that takes nothing is a failure. (Under Wine, which
// the tests run on, a pipe takes such a write whole or not at all; Windows
// may also take part of one, which the stream goes on from.)

#include "handle_stream.hpp"

#include <windows.h>

#include <algorithm>

namespace platform::windows {
namespace {

// The portable error nearest to what WriteFile failed with.
std::errc last_error() noexcept {
  switch (GetLastError()) {
    case ERROR_BROKEN_PIPE:  // the reader has gone
    case ERROR_NO_DATA:      // the pipe is being closed
      return std::errc::broken_pipe;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::errc::no_space_on_device;
    case ERROR_INVALID_HANDLE:
      return std::errc::bad_file_descriptor;
    case ERROR_ACCESS_DENIED:
      return std::errc::permission_denied;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return std::errc::not_enough_memory;
    default:
      return std::errc::io_error;
  }
}

// Windows has nothing to wait on until a pipe has room, so a write to a full
// pipe in non-blocking mode sleeps between attempts. One millisecond is the
// shortest sleep there is; Windows rounds it up to its timer tick (up to
// about 16 ms), so a long wait costs one short wake-up a tick, not a core.
constexpr DWORD pipe_retry_ms = 1;

// What a pipe is taken to hold when it does not say, or says 0: the buffer
// CreatePipe gives when asked for none.
constexpr DWORD default_pipe_buffer = 4096;

// Called when a WriteFile on `handle` succeeded but took nothing of a
// non-empty request. Gives 0 if `handle` is not a pipe in non-blocking mode
// (PIPE_NOWAIT), where that means no write will fare better; otherwise the
// most one WriteFile should ask of it, the buffer its own end writes into:
// such a pipe takes nothing of a request that does not fit, and one larger
// than that buffer never fits. A server's writes go into the out-buffer and
// a client's into the in-buffer; GetNamedPipeInfo gives both at either end.
DWORD nonblocking_pipe_buffer(HANDLE handle) noexcept {
  DWORD state = 0;
  if (GetNamedPipeHandleState(handle, &state, nullptr, nullptr, nullptr, nullptr, 0) != FALSE) {
    if ((state & PIPE_NOWAIT) == 0) {
      return 0;
    }
  } else if (GetFileType(handle) != FILE_TYPE_PIPE) {
    return 0;
  }
  // A pipe whose state cannot be read (a write-only handle lacks the right
  // to read it) is in non-blocking mode: a blocking pipe never succeeds
  // having taken nothing.
  DWORD flags = 0;
  DWORD out_buffer = 0;
  DWORD in_buffer = 0;
  if (GetNamedPipeInfo(handle, &flags, &out_buffer, &in_buffer, nullptr) == FALSE) {
    return default_pipe_buffer;
  }
  const DWORD own_buffer = (flags & PIPE_SERVER_END) != 0 ? out_buffer : in_buffer;
  return own_buffer == 0 ? default_pipe_buffer : own_buffer;
}

}  // namespace

// Goes on when the system takes only part of the bytes, and stops at the
// first error. On a pipe in non-blocking mode (PIPE_NOWAIT, which a parent may
// have set on the pipe it shares), a write that finds no room sleeps and
// tries again, as a blocking pipe would wait. A missing handle (null or
// INVALID_HANDLE_VALUE) gives bad_file_descriptor.
WriteResult HandleStream::write(std::string_view bytes) {
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
    return {0, std::errc::bad_file_descriptor};
  }
  std::size_t written = 0;
  // The most one WriteFile is asked to take; a pipe in non-blocking mode
  // lowers it to its buffer's size.
  std::size_t request_limit = MAXDWORD;
  bool nonblocking_pipe = false;
  while (written < bytes.size()) {
    const auto request = static_cast<DWORD>(std::min(bytes.size() - written, request_limit));
    DWORD count = 0;
    if (WriteFile(handle_, bytes.data() + written, request, &count, nullptr) == FALSE) {
      return {written, last_error()};
    }
    written += count;
    if (count > 0) {
      continue;
    }
    if (nonblocking_pipe) {
      // No room yet: wait, as a blocking pipe would, for the reader.
      Sleep(pipe_retry_ms);
      continue;
    }
    const DWORD buffer = nonblocking_pipe_buffer(handle_);
    if (buffer == 0) {
      // Nothing taken and no error: another call would fare no better.
      return {written, std::errc::io_error};
    }
    nonblocking_pipe = true;
    request_limit = buffer;
  }
  return {written, {}};
}

}  // namespace platform::windows
