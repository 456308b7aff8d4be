#include "posix/descriptor_stream.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "numbered_bytes.hpp"
#include "system_call_faults.hpp"

namespace {

using platform::WriteResult;
using platform::posix::DescriptorStream;

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(ends), 0); }
  ~Pipe() {
    close_reader();
    close_writer();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  void close_reader() { close_end(ends[0]); }
  void close_writer() { close_end(ends[1]); }
  int reader() const { return ends[0]; }
  int writer() const { return ends[1]; }

 private:
  static void close_end(int& fd) {
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
  }
  int ends[2] = {-1, -1};
};

bool signal_in(int signal, const sigset_t& set) { return sigismember(&set, signal) == 1; }

bool pending(int signal) {
  sigset_t set;
  sigpending(&set);
  return signal_in(signal, set);
}

bool blocked(int signal) {
  sigset_t set;
  pthread_sigmask(SIG_BLOCK, nullptr, &set);
  return signal_in(signal, set);
}

// Reads the pipe until its writer is closed.
std::string read_to_end(int fd) {
  std::string received;
  char chunk[16384];
  ssize_t count = 0;
  while ((count = read(fd, chunk, sizeof chunk)) > 0) {
    received.append(chunk, static_cast<std::size_t>(count));
  }
  return received;
}

// A fault armed and never used is disarmed when its object goes, so that it
// cannot reach the next test's calls: each call after it reaches the system.
// Each fault here is a temporary, gone at the end of its statement.
TEST(SystemCallFaults, UnusedFaultsAreDisarmedWhenTheyGo) {
  static_cast<void>(SignalMaskFault(EINVAL));
  sigset_t mask;
  EXPECT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);

  static_cast<void>(PollFault(EIO));
  // A negative descriptor is ignored: poll waits for nothing and gives 0.
  pollfd nothing{-1, POLLOUT, 0};
  EXPECT_EQ(poll(&nothing, 1, 0), 0);

  Pipe pipe;
  static_cast<void>(WriteScript(pipe.writer(), {{-1, EIO}}));
  EXPECT_EQ(write(pipe.writer(), "15\n", 3), 3);
}

TEST(DescriptorStream, WritesTheBytesAsGiven) {
  Pipe pipe;
  DescriptorStream out(pipe.writer());
  const WriteResult result = out.write("15\n");
  EXPECT_EQ(result.bytes_written, 3U);
  EXPECT_EQ(result.error, std::errc{});

  char buffer[8] = {};
  EXPECT_EQ(read(pipe.reader(), buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer), "15\n");
}

// Sets this process's file-size limit (the soft one, so that it can be
// raised again) for its lifetime.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previous_), 0);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
};

// An empty file of its own, removed at once so that nothing is left behind.
class TemporaryFile {
 public:
  TemporaryFile() {
    char name[] = "/tmp/descriptor_stream_test.XXXXXX";
    fd_ = mkstemp(name);
    EXPECT_GE(fd_, 0);
    unlink(name);
  }
  ~TemporaryFile() { close(fd_); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  std::string contents() const {
    std::string bytes(256, '\0');
    const ssize_t count = pread(fd_, bytes.data(), bytes.size(), 0);
    bytes.resize(static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    return bytes;
  }

 private:
  int fd_ = -1;
};

// Handles `signal` for its lifetime with `handler`, and without SA_RESTART,
// so that the signal interrupts whatever system call the thread it reaches
// is in.
class SignalHandler {
 public:
  SignalHandler(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    EXPECT_EQ(sigaction(signal_, &action, &previous_), 0);
  }
  ~SignalHandler() { sigaction(signal_, &previous_, nullptr); }
  SignalHandler(const SignalHandler&) = delete;
  SignalHandler& operator=(const SignalHandler&) = delete;

 private:
  int signal_;
  struct sigaction previous_ = {};
};

void ignore_signal(int /*signal*/) {}

volatile std::sig_atomic_t handled = 0;
void note_signal(int /*signal*/) { handled = 1; }

sigset_t only(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  return set;
}

// Takes back `signal` if it is pending and unblocks it, so that the next
// test starts clean. Waits only for a signal known to be pending.
void take_back_and_unblock(int signal) {
  const sigset_t set = only(signal);
  int taken = 0;
  if (pending(signal)) {
    sigwait(&set, &taken);
  }
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Blocks `signal` in the calling thread for its lifetime, then takes it back
// and unblocks it, whether the test passed or not.
class BlockedSignal {
 public:
  explicit BlockedSignal(int signal) : signal_(signal) {
    const sigset_t set = only(signal);
    EXPECT_EQ(pthread_sigmask(SIG_BLOCK, &set, nullptr), 0);
  }
  ~BlockedSignal() { take_back_and_unblock(signal_); }
  BlockedSignal(const BlockedSignal&) = delete;
  BlockedSignal& operator=(const BlockedSignal&) = delete;

 private:
  int signal_;
};

// A write that fails and, left to the system, would raise a signal whose
// default action ends the process: to a pipe whose reader has gone, and to a
// file at the process's file-size limit.
struct RaisingWrite {
  const char* name;
  int signal;
  std::errc error;
};

void PrintTo(const RaisingWrite& write, std::ostream* out) { *out << write.name; }

class WriteThatRaises : public ::testing::TestWithParam<RaisingWrite> {
 protected:
  // A write of a line that fails as the parameter says. A file-size limit is
  // lowered for the write alone: were it still low when a failure is
  // reported, the report to a file would raise SIGXFSZ in the test program.
  WriteResult failing_write() {
    if (GetParam().signal == SIGPIPE) {
      pipe_.close_reader();
      return DescriptorStream(pipe_.writer()).write("15\n");
    }
    const FileSizeLimit limit(0);
    return DescriptorStream(file_.fd()).write("15\n");
  }

  void block_signal() {
    const sigset_t set = only(GetParam().signal);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
  }

  void TearDown() override { take_back_and_unblock(GetParam().signal); }

 private:
  Pipe pipe_;
  TemporaryFile file_;
};

TEST_P(WriteThatRaises, GivesTheErrorAndNoSignal) {
  ASSERT_FALSE(blocked(GetParam().signal));

  // Were the signal raised and left to its default action, it would end the
  // test program here.
  const WriteResult result = failing_write();
  EXPECT_EQ(result.bytes_written, 0U);
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_FALSE(blocked(GetParam().signal)) << "the thread's signal mask was not restored";
  EXPECT_FALSE(pending(GetParam().signal));
}

TEST_P(WriteThatRaises, SignalTheCallerBlocksIsLeftToTheCaller) {
  block_signal();

  const WriteResult result = failing_write();
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_TRUE(blocked(GetParam().signal));
  EXPECT_TRUE(pending(GetParam().signal)) << "the caller's signal was taken";
}

TEST_P(WriteThatRaises, RefusedBlockLeavesTheCallersSignalPending) {
  // The stream could not block the signal, so the one the write raised is
  // pending only because the caller blocked it: it is the caller's.
  block_signal();
  WriteResult result;
  {
    const SignalMaskFault refused(EINVAL);
    result = failing_write();
  }
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_TRUE(blocked(GetParam().signal));
  EXPECT_TRUE(pending(GetParam().signal)) << "the caller's signal was taken";
}

INSTANTIATE_TEST_SUITE_P(
    DescriptorStream, WriteThatRaises,
    ::testing::Values(RaisingWrite{"ReaderGone", SIGPIPE, std::errc::broken_pipe},
                      RaisingWrite{"FileSizeLimit", SIGXFSZ, std::errc::file_too_large}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DescriptorStream, OtherSignalsTheCallerBlocksStayBlockedAndPending) {
  // A caller has blocked SIGUSR1, and one is pending: while the stream keeps
  // its own two signals away, SIGUSR1 must stay blocked, so its handler
  // never runs and it is still pending afterwards.
  for (const bool reader_gone : {false, true}) {
    const SignalHandler handler(SIGUSR1, note_signal);
    handled = 0;
    const BlockedSignal caller_blocks(SIGUSR1);
    ASSERT_EQ(raise(SIGUSR1), 0);
    Pipe pipe;
    if (reader_gone) {
      pipe.close_reader();
    }

    const WriteResult result = DescriptorStream(pipe.writer()).write("15\n");
    const std::string which = reader_gone ? "to a pipe whose reader has gone" : "to a pipe";
    EXPECT_EQ(result.error != std::errc{}, reader_gone) << which;
    EXPECT_EQ(handled, 0) << "the caller's handler ran during a write " << which;
    EXPECT_TRUE(blocked(SIGUSR1)) << which;
    EXPECT_TRUE(pending(SIGUSR1)) << which;
  }
}

TEST(DescriptorStream, PartOfALineThenAnErrorGivesBoth) {
  // The limit lets the file take four bytes: the first write(2) takes those,
  // and the next, for the rest, fails.
  TemporaryFile file;
  WriteResult result;
  {
    const FileSizeLimit limit(4);
    result = DescriptorStream(file.fd()).write("15\n15\n");
  }
  EXPECT_EQ(result.bytes_written, 4U);
  EXPECT_EQ(result.error, std::errc::file_too_large);
  EXPECT_EQ(file.contents(), "15\n1");
  EXPECT_FALSE(pending(SIGXFSZ));
}

TEST(DescriptorStream, ReportsTheErrorThatStoppedIt) {
  Pipe pipe;
  const int closed = pipe.writer();
  pipe.close_writer();
  EXPECT_EQ(DescriptorStream(closed).write("15\n").error, std::errc::bad_file_descriptor);

  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const WriteResult result = DescriptorStream(full).write("15\n");
  close(full);
  EXPECT_EQ(result.bytes_written, 0U);
  EXPECT_EQ(result.error, std::errc::no_space_on_device);
}

TEST(DescriptorStream, GoesOnFromAPartialWrite) {
  // Each script but the first starts with a write(2) that takes the first two
  // bytes of a six-byte line; what follows decides how the line ends. A write
  // that takes nothing with no error is one: trying again would fare no
  // better, and success would hide the lost line. With `poll_error`, the wait
  // for room fails with it.
  struct Case {
    const char* name;
    std::initializer_list<WriteAnswer> script;
    WriteResult result;
    int poll_error = 0;
  };
  constexpr std::errc none{};
  const Case cases[] = {
      {"nothing", {{0}}, {0, std::errc::io_error}},
      {"the rest at once", {{2}}, {6, none}},
      {"the rest a byte at a time", {{2}, {1}, {1}, {1}, {1}}, {6, none}},
      {"interrupted, then the rest", {{2}, {-1, EINTR}}, {6, none}},
      {"no room, then the rest", {{2}, {-1, EAGAIN}}, {6, none}},
      {"then nothing", {{2}, {0}}, {2, std::errc::io_error}},
      {"then an error", {{2}, {-1, EIO}}, {2, std::errc::io_error}},
      {"then no space", {{2}, {1}, {-1, ENOSPC}}, {3, std::errc::no_space_on_device}},
      {"no room, then a failed wait",
       {{2}, {-1, EAGAIN}},
       {2, std::errc::not_enough_memory},
       ENOMEM},
  };
  for (const Case& c : cases) {
    Pipe pipe;
    WriteResult result;
    {
      const WriteScript script(pipe.writer(), c.script);
      std::optional<PollFault> poll;
      if (c.poll_error != 0) {
        poll.emplace(c.poll_error);
      }
      result = DescriptorStream(pipe.writer()).write("15\n15\n");
    }
    EXPECT_EQ(result.bytes_written, c.result.bytes_written) << c.name;
    EXPECT_EQ(result.error, c.result.error) << c.name;

    pipe.close_writer();
    EXPECT_EQ(read_to_end(pipe.reader()), std::string("15\n15\n").substr(0, c.result.bytes_written))
        << c.name;
  }
}

TEST(DescriptorStream, RefusedSignalBlockLeavesTheMaskAsItWas) {
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &before), 0);
  Pipe pipe;
  WriteResult result;
  {
    const SignalMaskFault refused(EINVAL);
    result = DescriptorStream(pipe.writer()).write("15\n");
  }
  EXPECT_EQ(result.bytes_written, 3U);
  EXPECT_EQ(result.error, std::errc{}) << std::make_error_code(result.error).message();

  sigset_t after;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &after), 0);
  for (int signal = 1; signal < NSIG; ++signal) {
    EXPECT_EQ(signal_in(signal, after), signal_in(signal, before)) << "signal " << signal;
  }
}

// Moves the descriptor's offset to the largest the file system allows, where
// a write fails with EFBIG though no file-size limit was reached; false
// where that is off_t's own largest (tmpfs, Debian 13's /tmp), past which a
// write overflows the offset instead (EINVAL).
bool seek_to_largest_offset(int fd) {
  off_t allowed = 0;
  off_t refused = std::numeric_limits<off_t>::max();
  if (lseek(fd, refused, SEEK_SET) == refused) {
    return false;
  }
  while (refused - allowed > 1) {
    const off_t middle = allowed + (refused - allowed) / 2;
    (lseek(fd, middle, SEEK_SET) == middle ? allowed : refused) = middle;
  }
  return lseek(fd, allowed, SEEK_SET) == allowed;
}

TEST(DescriptorStream, WritePastTheLargestOffsetFailsAtOnce) {
  // EFBIG with no SIGXFSZ: a stream that waited for the signal would wait
  // for ever, which the seam turns into a sigwait that fails at once.
  TemporaryFile file;
  if (!seek_to_largest_offset(file.fd())) {
    GTEST_SKIP() << "the temporary file's system has no largest offset below off_t's own";
  }
  const UnpendingSignalWaits waits;
  const WriteResult result = DescriptorStream(file.fd()).write("15\n");

  EXPECT_EQ(waits.count(), 0U) << "the write waited for a signal that was never raised";
  EXPECT_EQ(result.bytes_written, 0U);
  EXPECT_EQ(result.error, std::errc::file_too_large);
  EXPECT_FALSE(pending(SIGXFSZ));
}

TEST(DescriptorStream, SignalsNeitherLoseNorRepeatBytes) {
  // The writer blocks on a full pipe while signals keep interrupting it, so
  // write(2) returns early, after some bytes or none.
  const SignalHandler signal(SIGUSR1, ignore_signal);
  const std::string bytes = numbered_bytes(4 << 20);

  Pipe pipe;
  std::atomic<bool> done = false;
  WriteResult result;
  std::thread writer([&] {
    result = DescriptorStream(pipe.writer()).write(bytes);
    done = true;
    pipe.close_writer();
  });

  std::string received;
  char chunk[16384];
  ssize_t count = 0;
  do {
    if (!done) {
      pthread_kill(writer.native_handle(), SIGUSR1);
    }
    count = read(pipe.reader(), chunk, sizeof chunk);
    received.append(chunk, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
  } while (count > 0);
  writer.join();

  EXPECT_TRUE(done);
  EXPECT_EQ(result.error, std::errc{});
  EXPECT_EQ(result.bytes_written, bytes.size());
  EXPECT_TRUE(received == bytes) << "the bytes that arrived differ from those written";
}

// A pipe whose write end is in non-blocking mode and full before the write
// under test starts, and a reader that drains it, on a thread of its own,
// only after a pause: the writer finds no room until then.
class FullNonBlockingPipe : public ::testing::Test {
 protected:
  static constexpr auto pause = std::chrono::milliseconds(300);

  void SetUp() override {
    const int flags = fcntl(pipe_.writer(), F_GETFL);
    ASSERT_EQ(fcntl(pipe_.writer(), F_SETFL, flags | O_NONBLOCK), 0);
    const std::string fill(4096, '.');
    for (ssize_t count = 0; (count = ::write(pipe_.writer(), fill.data(), fill.size())) > 0;) {
      filler_.append(fill, 0, static_cast<std::size_t>(count));
    }
    ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    reader_ = std::thread([this] {
      std::this_thread::sleep_for(pause);
      received_ = read_to_end(pipe_.reader());
    });
  }

  void TearDown() override { finish(); }

  int writer() const { return pipe_.writer(); }

  // Closes the write end, waits for the reader and gives what arrived after
  // the filler, which must have arrived intact.
  std::string finish() {
    pipe_.close_writer();
    if (reader_.joinable()) {
      reader_.join();
    }
    EXPECT_EQ(received_.substr(0, filler_.size()), filler_) << "the filler did not arrive intact";
    return received_.size() < filler_.size() ? "" : received_.substr(filler_.size());
  }

 private:
  Pipe pipe_;
  std::string filler_;
  std::string received_;
  std::thread reader_;
};

TEST_F(FullNonBlockingPipe, WaitsForRoom) {
  // More than the pipe holds, so the writer finds it full again and again.
  const std::string bytes = numbered_bytes(1 << 20);
  const WriteResult result = DescriptorStream(writer()).write(bytes);
  EXPECT_EQ(result.error, std::errc{}) << std::make_error_code(result.error).message();
  EXPECT_EQ(result.bytes_written, bytes.size());
  EXPECT_TRUE(finish() == bytes) << "the bytes that arrived differ from those written";
}

TEST_F(FullNonBlockingPipe, SignalsDuringTheWaitLoseNothing) {
  // Each signal interrupts poll(2) in the writing thread, which has to wait
  // again.
  const SignalHandler signal(SIGUSR1, ignore_signal);
  std::atomic<bool> done = false;
  WriteResult result;
  std::thread writing([&] {
    result = DescriptorStream(writer()).write("15\n");
    done = true;
  });
  while (!done) {
    pthread_kill(writing.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  writing.join();
  EXPECT_EQ(result.error, std::errc{}) << std::make_error_code(result.error).message();
  EXPECT_EQ(result.bytes_written, 3U);
  EXPECT_EQ(finish(), "15\n");
}

TEST_F(FullNonBlockingPipe, TheWaitSleeps) {
  // While it waits for the reader, the writer sleeps in poll(2) until the
  // pipe has room: one write finds it full, and the next, once there is
  // room, takes the line, however long the reader takes and however busy
  // the machine. A wait that spun would write again and again.
  const WriteScript counted(writer(), {});
  const WriteResult result = DescriptorStream(writer()).write("15\n");

  EXPECT_EQ(result.error, std::errc{}) << std::make_error_code(result.error).message();
  EXPECT_EQ(finish(), "15\n");
  EXPECT_LE(counted.writes(), 2U);
}

}  // namespace
