// Counts the allocations a program makes, so that a test or a benchmark can
// tell whether code touched the heap. A program that links
// allocation_count.cpp and is linked with --wrap=malloc (GNU ld, for ELF and
// PE alike) has each malloc call of its own code, and of its operator new,
// which that file replaces, come here first.

#ifndef TESTS_ALLOCATION_COUNT_HPP
#define TESTS_ALLOCATION_COUNT_HPP

#include <cstdint>

// How many times malloc or operator new has been called in this program so far.
std::int64_t allocations_so_far() noexcept;

#endif  // TESTS_ALLOCATION_COUNT_HPP
