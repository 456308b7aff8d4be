#include "windows/handle_stream.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using platform::WriteResult;
using platform::windows::HandleStream;

struct Pipe {
  // A buffer of `size` bytes, or the system's default for 0.
  explicit Pipe(DWORD size = 0) { EXPECT_NE(CreatePipe(&reader, &writer, nullptr, size), FALSE); }
  ~Pipe() {
    close_reader();
    CloseHandle(writer);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // Puts the write end in non-blocking mode, as a parent may before it hands
  // the pipe to a child: a write that does not fit takes nothing.
  void writer_nowait() const {
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    EXPECT_NE(SetNamedPipeHandleState(writer, &mode, nullptr, nullptr), FALSE);
  }

  void close_reader() {
    if (reader != nullptr) {
      CloseHandle(reader);
      reader = nullptr;
    }
  }

  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
};

TEST(HandleStream, PipeGetsTheBytesUnchanged) {
  Pipe pipe;
  const WriteResult result = HandleStream(pipe.writer).write("15\n");
  EXPECT_EQ(result.bytes_written, 3U);
  EXPECT_FALSE(result.error);

  char buffer[8] = {};
  DWORD count = 0;
  ASSERT_NE(ReadFile(pipe.reader, buffer, sizeof buffer, &count, nullptr), FALSE);
  EXPECT_EQ(std::string(buffer, count), "15\n");
}

TEST(HandleStream, FileGetsTheBytesUnchanged) {
  char directory[MAX_PATH];
  char path[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, directory), 0U);
  ASSERT_NE(GetTempFileNameA(directory, "fif", 0, path), 0U);
  const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);

  const WriteResult result = HandleStream(file).write("15\n15\n");
  EXPECT_EQ(result.bytes_written, 6U);
  EXPECT_FALSE(result.error);

  char buffer[16] = {};
  DWORD count = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  EXPECT_NE(ReadFile(file, buffer, sizeof buffer, &count, nullptr), FALSE);
  CloseHandle(file);
  EXPECT_EQ(std::string(buffer, count), "15\n15\n");
}

TEST(HandleStream, PipeWithoutReaderGivesAnError) {
  Pipe pipe;
  pipe.close_reader();
  const WriteResult result = HandleStream(pipe.writer).write("15\n");
  EXPECT_EQ(result.bytes_written, 0U);
  EXPECT_TRUE(result.error.value() == ERROR_NO_DATA || result.error.value() == ERROR_BROKEN_PIPE)
      << result.error.value();
  EXPECT_EQ(result.error.category(), std::system_category());
}

TEST(HandleStream, MissingHandleGivesInvalidHandle) {
  for (HANDLE missing : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    const WriteResult result = HandleStream(missing).write("15\n");
    EXPECT_EQ(result.bytes_written, 0U);
    EXPECT_EQ(result.error, std::error_code(ERROR_INVALID_HANDLE, std::system_category()));
  }
}

// Bytes that show where each came from, so that a lost or repeated piece
// does not go unseen.
std::string numbered_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('a' + i * 7 % 26);
  }
  return bytes;
}

// A write to a small pipe in non-blocking mode on a thread of its own, with
// a reader that takes a little at a time. A write that never ends is a fault
// these tests look for, so one still going after `time_limit` ends the test
// program.
class NonBlockingPipeWrite {
 public:
  static constexpr DWORD pipe_buffer = 1024;
  static constexpr auto time_limit = std::chrono::seconds(20);

  explicit NonBlockingPipeWrite(std::string bytes) : pipe_(pipe_buffer), bytes_(std::move(bytes)) {
    pipe_.writer_nowait();
    writer_ = std::thread([this] {
      result_ = HandleStream(pipe_.writer).write(bytes_);
      done_ = true;
    });
  }
  ~NonBlockingPipeWrite() { finish(); }
  NonBlockingPipeWrite(const NonBlockingPipeWrite&) = delete;
  NonBlockingPipeWrite& operator=(const NonBlockingPipeWrite&) = delete;

  // Reads what has come, a few hundred bytes at a time with a pause between,
  // until `enough` bytes have or the write has ended and the pipe is empty.
  void read_slowly(std::size_t enough) {
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    while (received_.size() < enough) {
      DWORD available = 0;
      if (PeekNamedPipe(pipe_.reader, nullptr, 0, nullptr, &available, nullptr) == FALSE) {
        break;
      }
      if (available == 0 && done_) {
        break;
      }
      if (available > 0) {
        char chunk[300];
        DWORD count = 0;
        const DWORD wanted = std::min<DWORD>(
            {available, sizeof chunk, static_cast<DWORD>(enough - received_.size())});
        if (ReadFile(pipe_.reader, chunk, wanted, &count, nullptr) == FALSE) {
          break;
        }
        received_.append(chunk, count);
      }
      Sleep(1);
      abandon_if_past(deadline);
    }
  }

  void close_reader() { pipe_.close_reader(); }

  // Waits for the write to end and gives its result.
  WriteResult finish() {
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    while (!done_) {
      Sleep(1);
      abandon_if_past(deadline);
    }
    if (writer_.joinable()) {
      writer_.join();
    }
    return result_;
  }

  const std::string& received() const { return received_; }

 private:
  void abandon_if_past(std::chrono::steady_clock::time_point deadline) const {
    if (!done_ && std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "the write to a non-blocking pipe did not end; %zu bytes read\n",
                   received_.size());
      std::fflush(stderr);
      std::abort();
    }
  }

  Pipe pipe_;
  std::string bytes_;
  std::string received_;
  WriteResult result_{};
  std::atomic<bool> done_ = false;
  std::thread writer_;
};

TEST(HandleStream, WaitsForRoomInASmallNonBlockingPipe) {
  // Many times the pipe's buffer: each request must fit in it, and most find
  // it full.
  const std::string bytes = numbered_bytes(16 * NonBlockingPipeWrite::pipe_buffer + 5);
  NonBlockingPipeWrite write(bytes);
  write.read_slowly(bytes.size());
  const WriteResult result = write.finish();

  EXPECT_FALSE(result.error) << result.error.message();
  EXPECT_EQ(result.bytes_written, bytes.size());
  EXPECT_TRUE(write.received() == bytes) << "the bytes that arrived differ from those written";
}

TEST(HandleStream, ReaderGoneDuringAWaitEndsTheWrite) {
  const std::string bytes = numbered_bytes(16 * NonBlockingPipeWrite::pipe_buffer);
  NonBlockingPipeWrite write(bytes);
  write.read_slowly(3000);
  write.close_reader();
  const WriteResult result = write.finish();

  EXPECT_TRUE(result.error.value() == ERROR_NO_DATA || result.error.value() == ERROR_BROKEN_PIPE)
      << result.error.message();
  EXPECT_EQ(write.received(), bytes.substr(0, 3000));
  // What was taken: what was read, and at most what the pipe held besides.
  EXPECT_GE(result.bytes_written, write.received().size());
  EXPECT_LE(result.bytes_written, write.received().size() + NonBlockingPipeWrite::pipe_buffer);
}

}  // namespace
