#include "text_form.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace platform::detail {
namespace {

char* write_integer(char* out, std::int64_t value) noexcept {
  return std::to_chars(out, out + max_text_size, value).ptr;
}

char* write_double(char* out, double value) noexcept {
  // A whole number below a million in magnitude is written in plain notation
  // with exactly its integer's digits, so the integer form gives the same
  // text at a fraction of the cost. Zero is left to the general case, which
  // keeps the sign of -0.
  if (value != 0 && value > -1e6 && value < 1e6) {
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) {
      return write_integer(out, whole);
    }
  }
  // The shortest round-trip form in "general" style switches to exponent
  // notation exactly when the leading digit's exponent is below -4 or above 5,
  // which is the form we want. It would write a NaN's sign ("-nan"); a NaN's
  // sign means nothing, so every NaN is written alike.
  if (std::isnan(value)) {
    constexpr std::string_view nan = "nan";
    return std::copy(nan.begin(), nan.end(), out);
  }
  return std::to_chars(out, out + max_text_size, value, std::chars_format::general).ptr;
}

}  // namespace

char* write_text(char* out, Value value) noexcept {
  switch (value.kind()) {
    case Value::Kind::integer:
      return write_integer(out, value.integer());
    case Value::Kind::floating:
      return write_double(out, value.floating());
  }
  return out;
}

}  // namespace platform::detail
