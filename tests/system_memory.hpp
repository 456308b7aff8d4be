// The memory the program takes straight from the system for a long line
// (mmap and munmap on POSIX, VirtualAlloc and VirtualFree on Windows), seen
// by the tests. While a SystemMemoryWatch lives, each call that takes such
// memory or gives it back, in the tests and in the code alike, is counted,
// and the next take can be made to fail. Each system's seam implements it,
// in tests/posix/system_call_faults.cpp and tests/windows/system_call_faults.cpp.

#ifndef TESTS_SYSTEM_MEMORY_HPP
#define TESTS_SYSTEM_MEMORY_HPP

#include <cstddef>

// One can watch at a time.
class SystemMemoryWatch {
 public:
  SystemMemoryWatch();
  ~SystemMemoryWatch();
  SystemMemoryWatch(const SystemMemoryWatch&) = delete;
  SystemMemoryWatch& operator=(const SystemMemoryWatch&) = delete;

  // How many times memory has been taken, and given back, since it began.
  int taken() const;
  int returned() const;
  // The size of the last memory taken, in bytes, as it was asked for.
  std::size_t last_taken_size() const;
  // Whether the last memory given back was the last taken, whole.
  bool returned_the_last_taken() const;

  // Makes the next take fail, as when the system has no memory to give.
  void fail_next_take() const;
};

#endif  // TESTS_SYSTEM_MEMORY_HPP
