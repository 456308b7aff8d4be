/*
 * Takes a text form apart into sign, significant digits and decimal exponent, then tests these
 * against the double and returns a message for the first rule found broken. The order matters: NaN
 * and the infinities are settled before parsing, which accepts only numerals, and notation and
 * digit count are judged only once the text is known to read back to the same bits. The shorter
 * decimals tried for the digit count go through the same strtod reading as the text itself.
 */
#include "text_form_checks.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "text_form.hpp"

namespace text_form_checks {
namespace {

// A decimal read off a text form: its significant digits, and the decimal
// exponent of the first of them.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; empty for zero
  int exponent = 0;
};

// True for an empty view, so callers must rule out emptiness themselves.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads either notation; nullopt when the text breaks a rule of their form.
std::optional<Decimal> parse(std::string_view s) {
  Decimal d;
  if (s.starts_with('-')) {
    d.negative = true;
    s.remove_prefix(1);
  }

  const std::size_t e = s.find('e');
  const bool exponent_notation = e != std::string_view::npos;
  int written_exponent = 0;
  if (exponent_notation) {
    const std::string_view exponent = s.substr(e + 1);
    if (exponent.empty() || (exponent[0] != '+' && exponent[0] != '-')) {
      return std::nullopt;
    }
    const std::string_view magnitude = exponent.substr(1);
    // A leading zero may only pad to two digits: 05 and 100 pass, 5 and 021 do not.
    if (magnitude.size() < 2 || !all_digits(magnitude) ||
        (magnitude.size() > 2 && magnitude[0] == '0')) {
      return std::nullopt;
    }
    std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), written_exponent);
    if (exponent[0] == '-') {
      written_exponent = -written_exponent;
    }
  }

  const std::string_view mantissa = s.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const bool has_point = point != std::string_view::npos;
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction = has_point ? mantissa.substr(point + 1) : std::string_view{};
  if (whole.empty() || !all_digits(whole) || !all_digits(fraction) ||
      (whole.size() > 1 && whole[0] == '0') ||
      (has_point && (fraction.empty() || fraction.back() == '0'))) {
    return std::nullopt;
  }
  if (exponent_notation && (whole.size() != 1 || whole[0] == '0')) {
    return std::nullopt;  // exponent notation has one leading digit, not 0
  }

  std::string all = std::string(whole) + std::string(fraction);
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) {
    return d;
  }
  // For 0.00015 the joined digits are 000015 and the first nonzero one is at index 4, so the
  // exponent is 0 + 1 - 1 - 4 = -4.
  d.exponent = written_exponent + static_cast<int>(whole.size()) - 1 - static_cast<int>(first);
  // The zeros of 100 are not significant; the exponent, 2, already holds the place they marked.
  all.erase(all.find_last_not_of('0') + 1);
  d.digits = all.substr(first);
  return d;
}

// With strtod, the C library's correctly rounded reading, rather than
// from_chars: not every standard library reads doubles with it yet (libc++ 14
// does not).
double read_back(std::string_view s) { return std::strtod(std::string(s).c_str(), nullptr); }

// The decimal k x 10^scale.
double read_back(std::uint64_t k, int scale) {
  return read_back(std::to_string(k) + "e" + std::to_string(scale));
}

}  // namespace

std::string problem_with(double value, std::string_view text) {
  if (text.size() > platform::detail::max_text_size) {
    return "longer than max_text_size";
  }
  if (text.find_first_of(" \t\r\n") != std::string_view::npos) {
    return "holds white space";
  }
  if (std::isnan(value)) {
    return text == "nan" ? "" : "a NaN is not written nan";
  }
  if (std::isinf(value)) {
    return text == (value < 0 ? "-inf" : "inf") ? "" : "an infinity is not written inf or -inf";
  }

  const std::optional<Decimal> d = parse(text);
  if (!d) {
    return "not in the form of plain or exponent notation";
  }
  // A comparison with 0 could not tell -0 from 0; signbit does.
  if (d->negative != std::signbit(value)) {
    return "has the wrong sign";
  }
  if (std::bit_cast<std::uint64_t>(read_back(text)) != std::bit_cast<std::uint64_t>(value)) {
    return "does not read back to the same double";
  }
  if (value == 0) {
    return text == (d->negative ? "-0" : "0") ? "" : "zero is not written 0 or -0";
  }
  const bool plain = text.find('e') == std::string_view::npos;
  if (plain != (d->exponent >= -4 && d->exponent <= 5)) {
    return "in the wrong notation for exponent " + std::to_string(d->exponent);
  }
  const std::size_t n = d->digits.size();
  if (n > 1) {
    // Cutting the last digit gives the decimal just below the text, and k + 1 the one just above.
    // For 0.1 written 0.10000000000000001, n is 17, k is 10^15 and scale is -1 - 15 = -16: k reads
    // back as 0.1, so the text is too long.
    const std::uint64_t k = std::stoull(d->digits.substr(0, n - 1));
    const int scale = d->exponent - static_cast<int>(n - 2);
    const double magnitude = std::fabs(value);
    if (read_back(k, scale) == magnitude || read_back(k + 1, scale) == magnitude) {
      return "a decimal of one digit fewer reads back to the same double";
    }
  }
  return {};
}

std::string standard_form(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  char buffer[64];
  // to_chars writes no terminating null, so the string is built from the start and end pointers.
  return {buffer,
          std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general).ptr};
}

}  // namespace text_form_checks
