// Counts the allocations a program makes, so that a test or a benchmark can
// tell whether code touched the heap. Linking allocation_count.cpp into a
// program replaces its global operator new and delete.

#ifndef TESTS_ALLOCATION_COUNT_HPP
#define TESTS_ALLOCATION_COUNT_HPP

#include <cstdint>

// How many times operator new has been called in this program so far.
std::int64_t allocations_so_far() noexcept;

#endif  // TESTS_ALLOCATION_COUNT_HPP
