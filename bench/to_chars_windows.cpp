// A Windows peer of the program, measured by hand (doc/performance.md):
// each line formed by std::to_chars into a buffer, then handed to WriteFile.
#include <windows.h>

#include <charconv>
#include <cstdint>

namespace {

void write_line(HANDLE out, auto value) {
  char line[32];
  char* end = std::to_chars(line, line + sizeof line - 1, value).ptr;
  *end++ = '\n';
  DWORD written = 0;
  WriteFile(out, line, static_cast<DWORD>(end - line), &written, nullptr);
}

}  // namespace

int main() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  write_line(out, std::int64_t{15});
  write_line(out, 15.0);
}
