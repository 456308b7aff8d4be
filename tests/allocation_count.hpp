// Counts the allocations a program makes, so that a test or a benchmark can
// tell whether code touched the heap, and can make one fail. A program that
// links allocation_count.cpp and is linked with --wrap=malloc (GNU ld, for
// ELF and PE alike) has each malloc call of its own code, and of its
// operator new, which that file replaces, come here first.

#ifndef TESTS_ALLOCATION_COUNT_HPP
#define TESTS_ALLOCATION_COUNT_HPP

#include <cstdint>

// How many times malloc or operator new has been called in this program so far.
std::int64_t allocations_so_far() noexcept;

// Makes the next allocation, on whichever thread, fail as if the memory could
// not be had: malloc and the nothrow forms of operator new give nullptr, the
// throwing forms throw std::bad_alloc.
void fail_next_allocation() noexcept;

#endif  // TESTS_ALLOCATION_COUNT_HPP
