// Counts the allocations a program makes, so that a test or a benchmark can
// tell whether code touched the heap, and can make one fail. Linking
// allocation_count.cpp into a program replaces its global operator new and
// delete.

#ifndef TESTS_ALLOCATION_COUNT_HPP
#define TESTS_ALLOCATION_COUNT_HPP

#include <cstdint>

// How many times operator new has been called in this program so far.
std::int64_t allocations_so_far() noexcept;

// Makes the next call to operator new, on whichever thread, fail as if the
// memory could not be had: the throwing forms throw std::bad_alloc, the
// nothrow forms give nullptr.
void fail_next_allocation() noexcept;

#endif  // TESTS_ALLOCATION_COUNT_HPP
