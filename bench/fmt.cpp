// What a C++ programmer who reaches for {fmt} would write instead.
#include <fmt/core.h>

#include <cstdint>

int main() {
  const std::int64_t integer_value = 15;
  const double double_value = 15.0;
  fmt::print("{}\n", integer_value);
  fmt::print("{}\n", double_value);
}
