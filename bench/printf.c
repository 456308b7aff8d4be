/* What a C programmer would write instead. */
#include <stdint.h>
#include <stdio.h>

int main(void) {
  const int64_t integer_value = 15;
  const double double_value = 15.0;
  printf("%lld\n", (long long)integer_value);
  printf("%g\n", double_value);
  return 0;
}
