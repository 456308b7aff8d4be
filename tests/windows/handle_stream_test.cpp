#include "windows/handle_stream.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "numbered_bytes.hpp"
#include "platform/print.hpp"
#include "system_call_faults.hpp"
#include "watchdog.hpp"

namespace {

using platform::WriteResult;
using platform::windows::HandleStream;

struct Pipe {
  // A buffer of `size` bytes, or the system's default for 0.
  explicit Pipe(DWORD size = 0) { EXPECT_NE(CreatePipe(&reader, &writer, nullptr, size), FALSE); }

  // A named pipe with the buffers given: the server writes into its
  // out-buffer and the client into the in-buffer. `writer` is the end
  // `writer_end` names, and `reader` the other. With no buffers, the pipe
  // reports a size of 0, and takes bytes only while a read waits for them.
  struct Named {
    DWORD out_buffer = 0;
    DWORD in_buffer = 0;
    enum End { server, client } writer_end = server;
  };
  explicit Pipe(Named shape) {
    static int made = 0;
    const auto name = "\\\\.\\pipe\\handle_stream_test." + std::to_string(GetCurrentProcessId()) +
                      "." + std::to_string(++made);
    HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     1, shape.out_buffer, shape.in_buffer, 0, nullptr);
    EXPECT_NE(server, INVALID_HANDLE_VALUE);
    const bool client_writes = shape.writer_end == Named::client;
    HANDLE client = CreateFileA(name.c_str(),
                                client_writes ? GENERIC_WRITE | FILE_READ_ATTRIBUTES : GENERIC_READ,
                                0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(client, INVALID_HANDLE_VALUE);
    writer = client_writes ? client : server;
    reader = client_writes ? server : client;
  }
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
  EXPECT_EQ(result.error, std::errc{});

  char buffer[8] = {};
  DWORD count = 0;
  ASSERT_NE(ReadFile(pipe.reader, buffer, sizeof buffer, &count, nullptr), FALSE);
  EXPECT_EQ(std::string(buffer, count), "15\n");
}

// An empty file of its own, removed when it is closed.
class TemporaryFile {
 public:
  TemporaryFile() {
    char directory[MAX_PATH];
    char path[MAX_PATH];
    EXPECT_NE(GetTempPathA(MAX_PATH, directory), 0U);
    EXPECT_NE(GetTempFileNameA(directory, "fif", 0, path), 0U);
    handle_ = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
  }
  ~TemporaryFile() { CloseHandle(handle_); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  HANDLE handle() const { return handle_; }
  std::string contents() const {
    char buffer[256];
    DWORD count = 0;
    SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    EXPECT_NE(ReadFile(handle_, buffer, sizeof buffer, &count, nullptr), FALSE);
    return {buffer, count};
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

TEST(HandleStream, FileGetsTheBytesUnchanged) {
  const TemporaryFile file;
  const WriteResult result = HandleStream(file.handle()).write("15\n15\n");
  EXPECT_EQ(result.bytes_written, 6U);
  EXPECT_EQ(result.error, std::errc{});
  EXPECT_EQ(file.contents(), "15\n15\n");
}

TEST(HandleStream, GoesOnFromAPartialWrite) {
  // Each script starts with a WriteFile that takes what its count says of a
  // six-byte line, on a file; what follows decides how the line ends.
  struct Case {
    const char* name;
    std::initializer_list<WriteFileAnswer> script;
    WriteResult result;
  };
  constexpr std::errc none{};
  constexpr std::errc io_error = std::errc::io_error;
  constexpr std::errc disk_full = std::errc::no_space_on_device;
  const Case cases[] = {
      {"nothing", {{0}}, {0, io_error}},
      {"two bytes, then the rest", {{2}}, {6, none}},
      {"two bytes, then a byte at a time", {{2}, {1}, {1}, {1}, {1}}, {6, none}},
      {"two bytes, then nothing", {{2}, {0}}, {2, io_error}},
      {"two bytes, then a full disk", {{2}, {0, ERROR_DISK_FULL}}, {2, disk_full}},
      {"three bytes, then a full disk", {{2}, {1}, {0, ERROR_DISK_FULL}}, {3, disk_full}},
  };
  for (const Case& c : cases) {
    const TemporaryFile file;
    WriteResult result;
    {
      const WriteFileScript script(file.handle(), c.script);
      result = HandleStream(file.handle()).write("15\n15\n");
    }
    EXPECT_EQ(result.bytes_written, c.result.bytes_written) << c.name;
    EXPECT_EQ(result.error, c.result.error) << c.name;
    EXPECT_EQ(file.contents(), std::string("15\n15\n").substr(0, c.result.bytes_written)) << c.name;
  }
}

TEST(HandleStream, PipeWithoutReaderGivesAnError) {
  Pipe pipe;
  pipe.close_reader();
  const WriteResult result = HandleStream(pipe.writer).write("15\n");
  EXPECT_EQ(result.bytes_written, 0U);
  EXPECT_EQ(result.error, std::errc::broken_pipe);
}

TEST(HandleStream, SystemErrorsBecomeTheNearestPortableOnes) {
  const struct {
    DWORD system;
    std::errc portable;
  } cases[] = {
      {ERROR_BROKEN_PIPE, std::errc::broken_pipe},
      {ERROR_NO_DATA, std::errc::broken_pipe},
      {ERROR_DISK_FULL, std::errc::no_space_on_device},
      {ERROR_HANDLE_DISK_FULL, std::errc::no_space_on_device},
      {ERROR_INVALID_HANDLE, std::errc::bad_file_descriptor},
      {ERROR_ACCESS_DENIED, std::errc::permission_denied},
      {ERROR_NOT_ENOUGH_MEMORY, std::errc::not_enough_memory},
      {ERROR_OUTOFMEMORY, std::errc::not_enough_memory},
      {ERROR_GEN_FAILURE, std::errc::io_error},
      {ERROR_OPERATION_ABORTED, std::errc::io_error},
  };
  for (const auto& [system, portable] : cases) {
    const TemporaryFile file;
    const WriteFileScript script(file.handle(), {{0, system}});
    EXPECT_EQ(HandleStream(file.handle()).write("15\n").error, portable) << system;
  }
}

TEST(HandleStream, MissingHandleGivesInvalidHandle) {
  for (HANDLE missing : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    const WriteResult result = HandleStream(missing).write("15\n");
    EXPECT_EQ(result.bytes_written, 0U);
    EXPECT_EQ(result.error, std::errc::bad_file_descriptor);
  }
}

TEST(HandleStream, HandsALongLineToAFileInOneWriteFile) {
  // Longer than any pipe's default buffer: only a non-blocking pipe may
  // lower how much one request asks for.
  const TemporaryFile file;
  const std::string line = numbered_bytes(10000);
  const WriteFileScript script(file.handle(), {});
  const WriteResult result = HandleStream(file.handle()).write(line);
  EXPECT_EQ(result.error, std::errc{});
  EXPECT_EQ(result.bytes_written, line.size());
  EXPECT_EQ(script.requests(), std::vector<DWORD>{10000});
}

// A write to a pipe in non-blocking mode, on a thread of its own, of bytes
// more than the pipe holds, so that it finds the pipe full; the test reads
// them. The write, and the test's reading, must end within `time_limit`.
class NonBlockingPipeWrite {
 public:
  static constexpr DWORD pipe_buffer = 1024;
  static constexpr auto time_limit = std::chrono::seconds(20);

  // On a pipe from CreatePipe with a buffer of `pipe_buffer` bytes.
  explicit NonBlockingPipeWrite(std::string bytes)
      : NonBlockingPipeWrite(std::move(bytes), [] { return Pipe(pipe_buffer); }) {}

  // On the pipe that `make_pipe()` gives.
  template <typename MakePipe>
  NonBlockingPipeWrite(std::string bytes, MakePipe make_pipe)
      : pipe_(make_pipe()), bytes_(std::move(bytes)) {
    pipe_.writer_nowait();
    requests_.emplace(pipe_.writer, std::initializer_list<WriteFileAnswer>{});
    writer_ = std::thread([this] {
      result_ = HandleStream(pipe_.writer).write(bytes_);
      done_ = true;
    });
  }
  ~NonBlockingPipeWrite() { finish(); }
  NonBlockingPipeWrite(const NonBlockingPipeWrite&) = delete;
  NonBlockingPipeWrite& operator=(const NonBlockingPipeWrite&) = delete;

  // Reads what has come, a few hundred bytes at a time with a pause between,
  // until `enough` bytes have, or the write has ended and a look after its
  // end finds the pipe empty. The end is read before the look: a look before
  // it may find the pipe empty a moment before the write's last piece.
  void read_slowly(std::size_t enough) {
    while (received_.size() < enough) {
      const bool ended = done_;
      DWORD available = 0;
      if (PeekNamedPipe(pipe_.reader, nullptr, 0, nullptr, &available, nullptr) == FALSE ||
          (available == 0 && ended)) {
        break;
      }
      if (available > 0 &&
          !read_some(std::min<std::size_t>(available, enough - received_.size()))) {
        break;
      }
      Sleep(1);
    }
  }

  // Reads, each read waiting for bytes, until `enough` have come: the way to
  // read a pipe that takes bytes only while a read waits for them.
  void read_waiting(std::size_t enough) {
    while (received_.size() < enough && read_some(enough - received_.size())) {
    }
  }

  void close_reader() { pipe_.close_reader(); }

  // Waits for the write to end and gives its result.
  WriteResult finish() {
    if (writer_.joinable()) {
      writer_.join();
    }
    watchdog_.disarm();
    return result_;
  }

  const std::string& received() const { return received_; }
  // The size of each WriteFile request the write made, once it has ended.
  std::vector<DWORD> requests() const { return requests_->requests(); }
  // Each WriteFile the write made, once it has ended.
  std::vector<WriteFileCall> calls() const { return requests_->calls(); }

 private:
  // One read of at most `most` bytes (and at most a few hundred); false once
  // the pipe cannot be read.
  bool read_some(std::size_t most) {
    char chunk[300];
    DWORD count = 0;
    const DWORD wanted = std::min<DWORD>(sizeof chunk, static_cast<DWORD>(most));
    if (ReadFile(pipe_.reader, chunk, wanted, &count, nullptr) == FALSE || count == 0) {
      return false;
    }
    received_.append(chunk, count);
    return true;
  }

  Watchdog watchdog_{time_limit, "the end of a write to a non-blocking pipe and of its reading"};
  Pipe pipe_;
  std::optional<WriteFileScript> requests_;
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

  EXPECT_EQ(result.error, std::errc{}) << std::make_error_code(result.error).message();
  EXPECT_EQ(result.bytes_written, bytes.size());
  EXPECT_TRUE(write.received() == bytes) << "the bytes that arrived differ from those written";
}

TEST(HandleStream, WaitsOnANonBlockingPipeWithNoBuffer) {
  // The pipe reports no size, and takes nothing until a read waits.
  const std::string bytes = numbered_bytes(4 * NonBlockingPipeWrite::pipe_buffer + 5);
  NonBlockingPipeWrite write(bytes, [] { return Pipe(Pipe::Named{}); });
  Sleep(100);
  write.read_waiting(bytes.size());
  const WriteResult result = write.finish();

  EXPECT_EQ(result.error, std::errc{}) << std::make_error_code(result.error).message();
  EXPECT_EQ(result.bytes_written, bytes.size());
  EXPECT_TRUE(write.received() == bytes) << "the bytes that arrived differ from those written";
}

TEST(HandleStream, AsksEachEndOfANamedPipeForNoMoreThanItsOwnBuffer) {
  // Each end writes into a buffer of its own, smaller than the line, while
  // the other end's is large: a request sized by the wrong one never fits.
  const struct {
    const char* name;
    Pipe::Named shape;
  } cases[] = {
      {"the server's end", {1, 65536, Pipe::Named::server}},
      {"the client's end", {65536, 1, Pipe::Named::client}},
      {"the server's end, two bytes", {2, 65536, Pipe::Named::server}},
      {"the client's end, two bytes", {65536, 2, Pipe::Named::client}},
  };
  const std::string bytes = numbered_bytes(50);
  for (const auto& [name, shape] : cases) {
    NonBlockingPipeWrite write(bytes, [shape = shape] { return Pipe(shape); });
    write.read_slowly(bytes.size());
    const WriteResult result = write.finish();
    EXPECT_EQ(result.error, std::errc{}) << name;
    EXPECT_EQ(result.bytes_written, bytes.size()) << name;
    EXPECT_EQ(write.received(), bytes) << name;
  }
}

// The seam puts back what it changed when it goes, so that the queries
// answer again for the next case and the next test.
TEST(PipeQueriesRefused, PutsBackTheQueriesWhenItGoes) {
  const Pipe pipe;
  for (const bool state_too : {true, false}) {
    static_cast<void>(PipeQueriesRefused(state_too));  // made, and gone at once
    DWORD size = 0;
    EXPECT_NE(GetNamedPipeInfo(pipe.writer, nullptr, &size, nullptr, nullptr), FALSE)
        << "state refused too: " << state_too;
    DWORD mode = 0;
    EXPECT_NE(GetNamedPipeHandleStateA(pipe.writer, &mode, nullptr, nullptr, nullptr, nullptr, 0),
              FALSE)
        << "state refused too: " << state_too;
  }
}

TEST(HandleStream, WaitsOnAPipeWhoseQueriesAreRefused) {
  // A handle without the right to read a pipe's attributes (a server's end
  // made PIPE_ACCESS_OUTBOUND, say) cannot learn its mode or its size. A
  // write that finds no room is then waited out all the same, asking for no
  // more than a pipe of 4096 bytes, CreatePipe's default, holds: this one
  // holds exactly that, so a larger request would never fit.
  const std::string bytes = numbered_bytes(3 * 4096 + 5);
  for (const bool state_too : {true, false}) {
    const PipeQueriesRefused refused(state_too);
    NonBlockingPipeWrite write(bytes, [] { return Pipe(4096); });
    write.read_slowly(bytes.size());
    const WriteResult result = write.finish();
    EXPECT_EQ(result.error, std::errc{}) << "state refused too: " << state_too;
    EXPECT_EQ(result.bytes_written, bytes.size()) << "state refused too: " << state_too;
    EXPECT_TRUE(write.received() == bytes) << "state refused too: " << state_too;
    // The whole of it first, which took nothing; then pieces of exactly
    // 4096 bytes, tried again until taken, and the 5 bytes left at the end.
    const std::vector<DWORD> requests = write.requests();
    ASSERT_GE(requests.size(), 5U) << "state refused too: " << state_too;
    EXPECT_EQ(requests.front(), bytes.size()) << "state refused too: " << state_too;
    const auto pieces = std::count(requests.begin() + 1, requests.end(), DWORD{4096});
    const auto ends = std::count(requests.begin() + 1, requests.end(), DWORD{5});
    EXPECT_EQ(static_cast<std::size_t>(pieces + ends), requests.size() - 1)
        << "state refused too: " << state_too;
    EXPECT_GE(pieces, 3) << "state refused too: " << state_too;
  }
}

TEST(HandleStream, TheWaitSleeps) {
  // While it waits for the reader, the writer sleeps between one attempt
  // that finds the pipe full and the next: a wait that spun would use a core
  // for as long as the reader takes. What the writer asks of the system
  // shows it, however busy the machine.
  const std::string bytes = numbered_bytes(2 * NonBlockingPipeWrite::pipe_buffer);
  NonBlockingPipeWrite write(bytes);
  Sleep(300);
  write.read_slowly(bytes.size());
  const WriteResult result = write.finish();

  EXPECT_EQ(result.error, std::errc{}) << std::make_error_code(result.error).message();
  EXPECT_TRUE(write.received() == bytes) << "the bytes that arrived differ from those written";
  // The first request, for all the bytes, takes nothing and shows the pipe
  // to be non-blocking; the next, sized to its buffer, follows at once.
  // Every later one that takes nothing has found the pipe full.
  const std::vector<WriteFileCall> calls = write.calls();
  ASSERT_GE(calls.size(), 4U);
  std::size_t full = 0;
  std::size_t retried_at_once = 0;
  for (std::size_t i = 2; i < calls.size(); ++i) {
    if (calls[i - 1].taken == 0) {
      ++full;
      retried_at_once += calls[i].slept_ms == 0 ? 1 : 0;
    }
  }
  EXPECT_GT(full, 0U) << "the writer never found the pipe full";
  EXPECT_EQ(retried_at_once, 0U) << "of " << full << " attempts that found the pipe full";
}

TEST(HandleStream, ReaderGoneDuringAWaitEndsTheWrite) {
  const std::string bytes = numbered_bytes(16 * NonBlockingPipeWrite::pipe_buffer);
  NonBlockingPipeWrite write(bytes);
  write.read_slowly(3000);
  write.close_reader();
  const WriteResult result = write.finish();

  EXPECT_EQ(result.error, std::errc::broken_pipe);
  EXPECT_EQ(write.received(), bytes.substr(0, 3000));
  // What was taken: what was read, and at most what the pipe held besides.
  EXPECT_GE(result.bytes_written, write.received().size());
  EXPECT_LE(result.bytes_written, write.received().size() + NonBlockingPipeWrite::pipe_buffer);
}

// Points the process's standard output at `handle` for its lifetime.
class StandardOutputSetTo {
 public:
  explicit StandardOutputSetTo(HANDLE handle) : previous_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    EXPECT_NE(SetStdHandle(STD_OUTPUT_HANDLE, handle), FALSE);
  }
  ~StandardOutputSetTo() { SetStdHandle(STD_OUTPUT_HANDLE, previous_); }
  StandardOutputSetTo(const StandardOutputSetTo&) = delete;
  StandardOutputSetTo& operator=(const StandardOutputSetTo&) = delete;

 private:
  HANDLE previous_;
};

std::string read_available(HANDLE reader) {
  char buffer[64];
  DWORD available = 0;
  DWORD count = 0;
  if (PeekNamedPipe(reader, nullptr, 0, nullptr, &available, nullptr) == FALSE || available == 0 ||
      ReadFile(reader, buffer, std::min<DWORD>(available, sizeof buffer), &count, nullptr) ==
          FALSE) {
    return "";
  }
  return {buffer, count};
}

TEST(StandardOutput, WritesWhereStandardOutputIsNow) {
  // Each line goes to the handle that standard output is when it is written,
  // as SetStdHandle last set it.
  const Pipe first;
  const Pipe second;
  {
    const StandardOutputSetTo output(first.writer);
    EXPECT_EQ(platform::println(platform::standard_output(), {15}).bytes_written, 3U);
  }
  {
    const StandardOutputSetTo output(second.writer);
    EXPECT_EQ(platform::println(platform::standard_output(), {15.0}).bytes_written, 3U);
  }
  EXPECT_EQ(read_available(first.reader), "15\n");
  EXPECT_EQ(read_available(second.reader), "15\n");
}

}  // namespace
