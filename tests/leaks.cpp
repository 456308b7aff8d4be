// A program that writes the two lines as the program does, and loses the
// memory it took, which the memcheck checks must refuse; built with
// LEAK_REACHABLE, it keeps the memory reachable to its end instead.

#include <cstdio>
#include <cstdlib>

namespace {
// Volatile, so that no optimiser drops the allocation.
void* volatile taken = nullptr;
}  // namespace

int main() {
  taken = std::malloc(64);
#ifndef LEAK_REACHABLE
  taken = nullptr;
#endif
  std::fputs("15\n15\n", stdout);
}
