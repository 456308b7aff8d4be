// What a C++ programmer would write instead.
#include <cstdint>
#include <iostream>

int main() {
  const std::int64_t integer_value = 15;
  const double double_value = 15.0;
  std::cout << integer_value << '\n';
  std::cout << double_value << '\n';
}
