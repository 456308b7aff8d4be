// Bytes for the streams' tests that show where each came from, so that a
// lost or repeated piece of a long write does not go unseen.

#ifndef TESTS_NUMBERED_BYTES_HPP
#define TESTS_NUMBERED_BYTES_HPP

#include <cstddef>
#include <string>

inline std::string numbered_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('a' + i * 7 % 26);
  }
  return bytes;
}

#endif  // TESTS_NUMBERED_BYTES_HPP
