// Starts a program with its standard output a pipe in non-blocking mode
// (PIPE_NOWAIT), as a parent that wants POSIX-like pipes may set it, with
// only ROOM bytes free when the program starts; the rest of the pipe's
// buffer holds filler. After a pause it drains the pipe, never with a read
// that waits for bytes. The pipe is one of
//   anonymous  a pipe from CreatePipe, of 4096 bytes;
//   client     the client's end of a named pipe whose in-buffer, which the
//              client writes into, is 1 byte, and whose out-buffer is 64 KiB;
//   outbound   the server's end of a named pipe made PIPE_ACCESS_OUTBOUND,
//              4096 bytes each way: a write-only handle, on which the pipe's
//              mode and size cannot be read.
//
//   nowait_pipe PIPE ROOM PROGRAM
//
// What arrived after the filler goes to standard output; the program's
// standard error is this one's. The exit status is the program's, or 1 with
// a message when something else went wrong (the filler not arriving intact
// among them).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD pipe_buffer = 4096;
constexpr DWORD pause_ms = 500;

struct Ends {
  HANDLE reader;
  HANDLE writer;  // inheritable, for the program
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "nowait_pipe: %s (error %lu)\n", what, GetLastError());
  std::exit(1);
}

char filler_byte(std::size_t i) { return static_cast<char>(i * 13 % 251); }

// Writes filler until the pipe takes no more, a byte at a time once larger
// pieces no longer fit, and gives how many bytes it took.
std::size_t fill(HANDLE writer) {
  std::size_t filled = 0;
  for (DWORD piece = pipe_buffer; piece > 0; piece /= 2) {
    for (;;) {
      std::string bytes(piece, '\0');
      for (DWORD i = 0; i < piece; ++i) {
        bytes[i] = filler_byte(filled + i);
      }
      DWORD count = 0;
      if (WriteFile(writer, bytes.data(), piece, &count, nullptr) == FALSE) {
        fail("could not fill the pipe");
      }
      if (count == 0) {
        break;
      }
      filled += count;
    }
  }
  return filled;
}

// Reads what is there, a piece at a time with a pause between, until `most`
// bytes have come or the pipe has ended: no read waits for bytes, as a
// reader that polls would not.
std::string read_all(HANDLE reader, std::size_t most) {
  std::string bytes;
  char chunk[4096];
  while (bytes.size() < most) {
    DWORD available = 0;
    if (PeekNamedPipe(reader, nullptr, 0, nullptr, &available, nullptr) == FALSE) {
      break;  // every writer has gone, and nothing is left
    }
    DWORD count = 0;
    const auto wanted = static_cast<DWORD>(
        std::min({sizeof chunk, most - bytes.size(), static_cast<std::size_t>(available)}));
    if (wanted == 0) {
      Sleep(1);
    } else if (ReadFile(reader, chunk, wanted, &count, nullptr) != FALSE) {
      bytes.append(chunk, count);
    }
  }
  return bytes;
}

Ends make_pipe(const std::string& kind) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Ends ends{};
  if (kind == "anonymous") {
    if (CreatePipe(&ends.reader, &ends.writer, &inherit, pipe_buffer) == FALSE ||
        SetHandleInformation(ends.reader, HANDLE_FLAG_INHERIT, 0) == FALSE) {
      fail("could not make the pipe");
    }
    return ends;
  }
  const std::string name = "\\\\.\\pipe\\nowait_pipe." + std::to_string(GetCurrentProcessId());
  if (kind == "client") {
    ends.reader = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   65536, 1, 0, nullptr);
    ends.writer = CreateFileA(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &inherit,
                              OPEN_EXISTING, 0, nullptr);
  } else if (kind == "outbound") {
    ends.writer = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                   1, pipe_buffer, pipe_buffer, 0, &inherit);
    ends.reader = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  } else {
    fail("no such kind of pipe");
  }
  if (ends.reader == INVALID_HANDLE_VALUE || ends.writer == INVALID_HANDLE_VALUE) {
    fail("could not make the named pipe");
  }
  return ends;
}

HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                      DUPLICATE_SAME_ACCESS) == FALSE) {
    fail("could not duplicate a standard handle");
  }
  return copy;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: nowait_pipe PIPE ROOM PROGRAM\n");
    return 1;
  }
  const auto [reader, writer] = make_pipe(argv[1]);
  const std::size_t room = std::strtoul(argv[2], nullptr, 10);
  const char* const program = argv[3];

  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (SetNamedPipeHandleState(writer, &mode, nullptr, nullptr) == FALSE) {
    fail("could not put the pipe in non-blocking mode");
  }
  const std::size_t filled = fill(writer);
  if (filled < room) {
    fail("the pipe holds less than the room asked for");
  }
  // Reading the first ROOM bytes back leaves that much room.
  std::string received = read_all(reader, room);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(GetStdHandle(STD_INPUT_HANDLE));
  startup.hStdOutput = writer;
  startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
  std::string command_line = std::string("\"") + program + "\"";
  PROCESS_INFORMATION process{};
  if (CreateProcessA(program, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process) == FALSE) {
    fail("could not start the program");
  }
  CloseHandle(writer);
  CloseHandle(process.hThread);

  Sleep(pause_ms);
  // The pipe ends when the program, its last writer, has ended.
  received += read_all(reader, static_cast<std::size_t>(-1));
  for (std::size_t i = 0; i < filled; ++i) {
    if (i >= received.size() || received[i] != filler_byte(i)) {
      fail("the filler did not arrive intact");
    }
  }

  DWORD status = 1;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      GetExitCodeProcess(process.hProcess, &status) == FALSE) {
    fail("could not learn how the program ended");
  }
  const std::string output = received.substr(filled);
  DWORD count = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), output.data(), static_cast<DWORD>(output.size()),
            &count, nullptr);
  return static_cast<int>(status);
}
