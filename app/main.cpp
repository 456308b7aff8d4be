#include <cstdint>

#include "platform/print.hpp"

int main() {
  constexpr std::int64_t integer_value = 15;
  constexpr double double_value = 15.0;

  // Whatever becomes of a write, the program goes on and ends with status 0,
  // so neither result is looked at.
  platform::println(platform::standard_output(), {integer_value});
  platform::println(platform::standard_output(), {double_value});
}
