// Starts a program with its standard output a pipe in non-blocking mode
// (PIPE_NOWAIT), as a parent that wants POSIX-like pipes may set it, with
// only ROOM bytes free when the program starts; the rest of the pipe's
// buffer holds filler. After a pause it drains the pipe.
//
//   nowait_pipe ROOM PROGRAM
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

std::string read_all(HANDLE reader, std::size_t most) {
  std::string bytes;
  char chunk[4096];
  DWORD count = 0;
  while (bytes.size() < most &&
         ReadFile(reader, chunk, static_cast<DWORD>(std::min(sizeof chunk, most - bytes.size())),
                  &count, nullptr) != FALSE) {
    bytes.append(chunk, count);
  }
  return bytes;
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
  if (argc != 3) {
    std::fprintf(stderr, "usage: nowait_pipe ROOM PROGRAM\n");
    return 1;
  }
  const std::size_t room = std::strtoul(argv[1], nullptr, 10);

  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (CreatePipe(&reader, &writer, &inherit, pipe_buffer) == FALSE ||
      SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0) == FALSE) {
    fail("could not make the pipe");
  }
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
  std::string command_line = std::string("\"") + argv[2] + "\"";
  PROCESS_INFORMATION process{};
  if (CreateProcessA(argv[2], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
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
