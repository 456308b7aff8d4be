#include "text_form.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

using platform::Value;
using platform::detail::max_text_size;

std::string text(Value value) {
  char buffer[max_text_size];
  return {buffer, platform::detail::write_text(buffer, value)};
}

struct Case {
  Value value;
  std::string_view expected;
};

void expect_forms(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(text(c.value), c.expected);
  }
}

TEST(IntegerText, IsPlainBaseTen) {
  expect_forms({
      {std::int64_t{15}, "15"},
      {std::int64_t{0}, "0"},
      {std::int64_t{-1}, "-1"},
      {std::int64_t{-15}, "-15"},
      {std::int64_t{1000000}, "1000000"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  });
}

TEST(IntegerText, SmallerIntegerTypesConvert) {
  expect_forms({
      {15, "15"},
      {static_cast<short>(-7), "-7"},
      {static_cast<unsigned char>(255), "255"},
      {std::numeric_limits<std::uint32_t>::max(), "4294967295"},
  });
}

TEST(DoubleText, WholeNumbersHaveNoPointOrExponent) {
  expect_forms({
      {15.0, "15"},
      {-15.0, "-15"},
      {100.0, "100"},
      {0.0, "0"},
      {-0.0, "-0"},
      {999999.0, "999999"},
      {-999999.0, "-999999"},
      {1e6, "1e+06"},
      {-1e6, "-1e+06"},
      {15e6, "1.5e+07"},
  });
}

TEST(DoubleText, NotationChangesAtExponentsMinusFourAndFive) {
  expect_forms({
      // The leading digit's exponent is -4: plain.
      {1e-4, "0.0001"},
      {-1e-4, "-0.0001"},
      {1.5e-4, "0.00015"},
      {0.000123456789, "0.000123456789"},
      // -5: exponent notation.
      {1e-5, "1e-05"},
      {-1e-5, "-1e-05"},
      {1.25e-5, "1.25e-05"},
      // 5: plain, however many digits follow the point.
      {1e5, "100000"},
      {-1e5, "-100000"},
      {123456.0, "123456"},
      {123456.5, "123456.5"},
      {999999.0, "999999"},
      // 6: exponent notation.
      {1e6, "1e+06"},
      {-1e6, "-1e+06"},
      {1234567.0, "1.234567e+06"},
  });
}

TEST(DoubleText, ExponentIsTakenFromTheShortestDigits) {
  // Just below a power of ten, the nearest doubles keep the lower exponent;
  // a decimal that rounds to the power itself takes the higher one.
  expect_forms({
      {std::nextafter(1e6, 0.0), "999999.9999999999"},
      {999999.99999999999999, "1e+06"},
      {std::nextafter(1e-4, 0.0), "9.999999999999999e-05"},
      {0.000099999999999999999999, "0.0001"},
      {std::nextafter(1e5, 0.0), "99999.99999999999"},
      {std::nextafter(10.0, 0.0), "9.999999999999998"},
  });
}

TEST(DoubleText, ExtremesAndRoundingArtifacts) {
  expect_forms({
      {0.1 + 0.2, "0.30000000000000004"},
      {0.1, "0.1"},
      {9007199254740992.0, "9.007199254740992e+15"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {1e-100, "1e-100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::lowest(), "-1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {-std::numeric_limits<double>::min(), "-2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {1e-310, "1e-310"},
  });
}

TEST(DoubleText, InfinitiesAndNotANumber) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  expect_forms({{inf, "inf"}, {-inf, "-inf"}, {nan, "nan"}, {-nan, "nan"}});
}

// A decimal read off a text form: value = 0.digits x 10^(exponent + 1), i.e.
// the leading digit stands at 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;  // significant digits, no leading or trailing zeros
  int exponent = 0;
};

// Reads either notation; nullopt when the text breaks a rule of the form:
// leading zeros in the integer part, trailing zeros after the point, a lone
// point, or an exponent without sign or with fewer than two digits.
std::optional<Decimal> parse(std::string_view s) {
  Decimal d;
  if (!s.empty() && s.front() == '-') {
    d.negative = true;
    s.remove_prefix(1);
  }
  const std::size_t e = s.find('e');
  std::string_view mantissa = s.substr(0, e);
  int written_exponent = 0;
  if (e != std::string_view::npos) {
    const std::string_view exponent = s.substr(e + 1);
    if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-') ||
        (exponent.size() > 3 && exponent[1] == '0')) {
      return std::nullopt;
    }
    std::from_chars(exponent.data() + 1, exponent.data() + exponent.size(), written_exponent);
    if (exponent[0] == '-') {
      written_exponent = -written_exponent;
    }
  }
  const std::size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
  if (whole.empty() || (whole.size() > 1 && whole[0] == '0') ||
      (point != std::string_view::npos && (fraction.empty() || fraction.back() == '0'))) {
    return std::nullopt;
  }
  std::string all = std::string(whole) + std::string(fraction);
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) {
    return d;  // zero
  }
  d.exponent = written_exponent + static_cast<int>(whole.size()) - 1 - static_cast<int>(first);
  all.erase(all.find_last_not_of('0') + 1);
  d.digits = all.substr(first);
  return d;
}

double read_back(std::string_view s) {
  double value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
}

// "<integer>e<exponent>", the decimal k x 10^scale.
double read_back(std::uint64_t k, int scale) {
  return read_back(std::to_string(k) + "e" + std::to_string(scale));
}

TEST(DoubleText, RandomValuesAreShortestAndReadBack) {
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<int> near_one(-20, 22);
  std::uniform_int_distribution<std::int64_t> whole(-2000000, 2000000);
  for (int i = 0; i < 300000; ++i) {
    // A third of the values are drawn from all bit patterns, which almost
    // always lie far from one; a third have random digits scaled to lie
    // between about 1e-6 and 1e7, across both notations; a third are whole
    // numbers on both sides of a million.
    double value = std::bit_cast<double>(random());
    if (i % 3 == 1) {
      int unused_exponent = 0;
      value = std::ldexp(std::fabs(std::frexp(value, &unused_exponent)), near_one(random));
    } else if (i % 3 == 2) {
      value = static_cast<double>(whole(random));
    }
    if (!std::isfinite(value)) {
      continue;
    }
    const std::string s = text(value);
    SCOPED_TRACE(s);
    ASSERT_LE(s.size(), max_text_size);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read_back(s)), std::bit_cast<std::uint64_t>(value));

    const std::optional<Decimal> d = parse(s);
    ASSERT_TRUE(d.has_value());
    if (value != 0) {
      const bool plain = s.find('e') == std::string::npos;
      ASSERT_EQ(plain, d->exponent >= -4 && d->exponent <= 5);
    }
    // The decimals of one digit fewer that lie on either side of the value,
    // k and k + 1 in the last place kept, must both read as other doubles:
    // the decimals that read back to a double form one interval, so if any
    // shorter one did, one of these would.
    const std::size_t n = d->digits.size();
    if (n > 1) {
      const std::uint64_t k = std::stoull(d->digits.substr(0, n - 1));
      const int scale = d->exponent - static_cast<int>(n - 2);
      const double magnitude = std::fabs(value);
      ASSERT_NE(read_back(k, scale), magnitude);
      ASSERT_NE(read_back(k + 1, scale), magnitude);
    }
  }
}

}  // namespace
