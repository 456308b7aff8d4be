// Memory for a line too long for the stack, taken straight from the
// operating system and given back at once: println needs it for nothing
// else, and the program then needs no malloc. One implementation a system,
// chosen by the build (posix/, windows/).

#ifndef PLATFORM_LINE_MEMORY_HPP
#define PLATFORM_LINE_MEMORY_HPP

#include <cstddef>

namespace platform::detail {

// `size` bytes (more than 0) that can be read and written, or nullptr when
// the system has not the memory to give.
char* take_line_memory(std::size_t size) noexcept;

// Gives back `memory`, which take_line_memory(size) gave.
void return_line_memory(char* memory, std::size_t size) noexcept;

}  // namespace platform::detail

#endif  // PLATFORM_LINE_MEMORY_HPP
