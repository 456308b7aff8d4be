#include "windows/handle_stream.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using platform::WriteResult;
using platform::windows::HandleStream;

struct Pipe {
  Pipe() { EXPECT_NE(CreatePipe(&reader, &writer, nullptr, 0), FALSE); }
  ~Pipe() {
    close_reader();
    CloseHandle(writer);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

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

}  // namespace
