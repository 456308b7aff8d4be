// A line's memory as pages of its own, from mmap(2), and back by munmap(2).

#include "line_memory.hpp"

#include <sys/mman.h>

namespace platform::detail {

char* take_line_memory(std::size_t size) noexcept {
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
}

void return_line_memory(char* memory, std::size_t size) noexcept { munmap(memory, size); }

}  // namespace platform::detail
