#include "posix/descriptor_stream.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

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

bool sigpipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipe_blocked() {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE) == 1;
}

TEST(DescriptorStream, WritesTheBytesAsGiven) {
  Pipe pipe;
  DescriptorStream out(pipe.writer());
  const WriteResult result = out.write("15\n");
  EXPECT_EQ(result.bytes_written, 3U);
  EXPECT_FALSE(result.error);

  char buffer[8] = {};
  EXPECT_EQ(read(pipe.reader(), buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer), "15\n");
}

TEST(DescriptorStream, PipeWithoutReaderGivesEpipeNotSigpipe) {
  Pipe pipe;
  pipe.close_reader();
  ASSERT_FALSE(sigpipe_blocked());

  // Were SIGPIPE raised and left to its default action, this would end the
  // test program here.
  const WriteResult result = DescriptorStream(pipe.writer()).write("15\n");
  EXPECT_EQ(result.bytes_written, 0U);
  EXPECT_EQ(result.error, std::errc::broken_pipe);
  EXPECT_FALSE(sigpipe_blocked()) << "the thread's signal mask was not restored";
  EXPECT_FALSE(sigpipe_pending());
}

TEST(DescriptorStream, SigpipeTheCallerBlocksIsLeftToTheCaller) {
  Pipe pipe;
  pipe.close_reader();
  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);

  const WriteResult result = DescriptorStream(pipe.writer()).write("15\n");
  EXPECT_EQ(result.error, std::errc::broken_pipe);
  EXPECT_TRUE(sigpipe_blocked());
  EXPECT_TRUE(sigpipe_pending());

  int taken = 0;
  sigwait(&sigpipe, &taken);
  pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);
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

void ignore_signal(int /*signal*/) {}

TEST(DescriptorStream, SignalsNeitherLoseNorRepeatBytes) {
  // The writer blocks on a full pipe while signals without SA_RESTART keep
  // interrupting it, so write(2) returns early, after some bytes or none.
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = ignore_signal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  std::string bytes(4 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>('a' + i * 7 % 26);
  }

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
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_TRUE(done);
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.bytes_written, bytes.size());
  EXPECT_TRUE(received == bytes) << "the bytes that arrived differ from those written";
}

}  // namespace
