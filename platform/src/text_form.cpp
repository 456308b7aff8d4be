#include "text_form.hpp"

#include <dragonbox/dragonbox.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::detail {
namespace {

// "00" to "99", for writing two digits at a time.
constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs.at(2 * i) = static_cast<char>('0' + i / 10);
    pairs.at(2 * i + 1) = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes `value` in base 10, without leading zeros, two digits at a time
// from the lowest. The digits are the project's own rather than
// std::to_chars': some standard libraries (libc++ 14) keep integer to_chars
// in their compiled library, which a program linked with another C library
// cannot take, and this is all of it.
char* write_digits(char* out, std::uint64_t value) noexcept {
  std::array<char, 20> digits;  // the most a 64-bit value has
  char* first = digits.end();
  while (value >= 10) {
    const std::size_t pair = 2 * static_cast<std::size_t>(value % 100);
    first -= 2;
    first[0] = digit_pairs[pair];
    first[1] = digit_pairs[pair + 1];
    value /= 100;
  }
  if (value != 0 || first == digits.end()) {
    *--first = static_cast<char>('0' + value);
  }
  return std::copy(first, digits.end(), out);
}

char* write_integer(char* out, std::int64_t value) noexcept {
  if (value < 0) {
    *out++ = '-';
    // The magnitude in unsigned arithmetic, where the most negative value's
    // has room.
    return write_digits(out, 0 - static_cast<std::uint64_t>(value));
  }
  return write_digits(out, static_cast<std::uint64_t>(value));
}

char* write_string(char* out, std::string_view text) noexcept {
  return std::copy(text.begin(), text.end(), out);
}

// Writes the decimal exponent `e` as "e+05", "e-10" or "e+308".
char* write_exponent(char* out, int e) noexcept {
  *out++ = 'e';
  *out++ = e < 0 ? '-' : '+';
  const int magnitude = e < 0 ? -e : e;
  if (magnitude < 10) {
    *out++ = '0';
  }
  return write_digits(out, static_cast<std::uint64_t>(magnitude));
}

// Writes a positive, finite double as `significand` times ten to the power
// `scale` (the shortest significant digits that read back as the value, as
// Dragonbox gives them, with no trailing zeros) in plain or exponent notation.
// The digits are written once, where most of them belong, and the few that
// do not are moved. It is given no whole number below a million: those are
// written as integers (write_double), so in plain notation from 1 on there
// are always digits after the point.
char* write_decimal(char* out, std::uint64_t significand, int scale) noexcept {
  // Room for 17 digits, the most a double needs, after one for the point.
  char* const first = out + 1;
  char* const end = write_digits(first, significand);
  const auto count = static_cast<int>(end - first);
  // The decimal exponent of the leading digit.
  const int e = scale + count - 1;

  if (e < -4 || e > 5) {
    // d.ddde+XX: the leading digit goes before the point.
    out[0] = *first;
    if (count == 1) {
      return write_exponent(out + 1, e);
    }
    out[1] = '.';
    return write_exponent(end, e);
  }
  if (e < 0) {
    // 0.000ddd: the digits go after the point and the zeros.
    const int zeros = -e - 1;
    std::copy_backward(first, end, end + 1 + zeros);
    out = write_string(out, "0.");
    std::fill_n(out, zeros, '0');
    return end + 1 + zeros;
  }
  // ddd.ddd: the digits go where they stand, from the start, and those after
  // the point move one place along to make room for it.
  std::copy(first, end, out);
  char* const point = out + e + 1;
  std::copy_backward(point, end - 1, end);
  *point = '.';
  return end;
}

char* write_double(char* out, double value) noexcept {
  // A whole number below a million in magnitude is written in plain notation
  // with exactly its integer's digits, so the integer form gives the same
  // text at a fraction of the cost. Zero is left to the cases below, which
  // keep the sign of -0.
  if (value != 0 && value > -1e6 && value < 1e6) {
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) {
      return write_integer(out, whole);
    }
  }
  // A NaN's sign means nothing, so every NaN is written alike.
  if (std::isnan(value)) {
    return write_string(out, "nan");
  }
  if (std::signbit(value)) {
    *out++ = '-';
  }
  if (std::isinf(value)) {
    return write_string(out, "inf");
  }
  if (value == 0) {
    *out++ = '0';
    return out;
  }
  const auto decimal = jkj::dragonbox::to_decimal(value, jkj::dragonbox::policy::sign::ignore,
                                                  jkj::dragonbox::policy::cache::compact);
  return write_decimal(out, decimal.significand, decimal.exponent);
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
