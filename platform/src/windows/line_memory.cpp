// A line's memory as pages of its own, from VirtualAlloc, and back by
// VirtualFree.

#include "line_memory.hpp"

#include <windows.h>

namespace platform::detail {

char* take_line_memory(std::size_t size) noexcept {
  return static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

// A region is released whole, by its address alone.
void return_line_memory(char* memory, std::size_t /*size*/) noexcept {
  VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace platform::detail
