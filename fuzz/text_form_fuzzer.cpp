// Any eight bytes, read as a double, must have a text form that passes every
// check of the default text form, and is the standard library's.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text_form.hpp"
#include "text_form_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Shorter inputs are padded with zero bytes; bytes past the eighth are not used.
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);

  char buffer[platform::detail::max_text_size];
  const std::string text(buffer, platform::detail::write_text(buffer, value));
  std::string problem = text_form_checks::problem_with(value, text);
  if (problem.empty() && text != text_form_checks::standard_form(value)) {
    problem = "std::to_chars writes \"" + text_form_checks::standard_form(value) + "\"";
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "bits %016llx written \"%s\": %s\n", static_cast<unsigned long long>(bits),
                 text.c_str(), problem.c_str());
    std::abort();
  }
  return 0;
}
