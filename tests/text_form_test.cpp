#include "text_form.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "text_form_checks.hpp"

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

// The integer digits are written by the project's own code, which must agree
// with the standard library's at every digit count: at each power of ten and
// its neighbours, at the extremes, and at random values of every length.
TEST(IntegerText, SameAsTheStandardLibrarys) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::vector<std::int64_t> values = {0, max, std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t power = 1;; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1});
    if (power > max / 10) {
      break;
    }
  }
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 100000; ++i) {
    values.push_back(static_cast<std::int64_t>(random() >> (random() % 64)));
  }
  for (const std::int64_t value : values) {
    // The negation wraps, as C++20 defines it, so the most negative value
    // stays itself.
    const auto negated = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(value));
    for (const std::int64_t signed_value : {value, negated}) {
      char expected[max_text_size];
      const std::to_chars_result result =
          std::to_chars(expected, expected + max_text_size, signed_value);
      ASSERT_EQ(text(signed_value), std::string_view(expected, result.ptr)) << signed_value;
    }
  }
}

// Types whose values an int64 cannot hold, or that are not numbers, do not
// convert at all, rather than convert to something unexpected.
static_assert(!std::is_convertible_v<std::uint64_t, Value>);
static_assert(!std::is_convertible_v<std::size_t, Value>);
static_assert(!std::is_convertible_v<bool, Value>);
static_assert(!std::is_convertible_v<char, Value>);
static_assert(!std::is_convertible_v<wchar_t, Value>);
static_assert(!std::is_convertible_v<char8_t, Value>);
static_assert(!std::is_convertible_v<char16_t, Value>);
static_assert(!std::is_convertible_v<char32_t, Value>);
static_assert(!std::is_convertible_v<long double, Value>);
static_assert(std::is_convertible_v<float, Value>);
// Whichever of them std::int64_t is on the platform, every signed type up to
// 64 bits converts, and so does every unsigned one narrower than that.
static_assert(std::is_convertible_v<long, Value>);
static_assert(std::is_convertible_v<long long, Value>);
static_assert(std::is_convertible_v<unsigned int, Value>);
static_assert(!std::is_convertible_v<unsigned long long, Value>);
// The byte-sized integer types are numbers, not characters.
static_assert(std::is_convertible_v<signed char, Value>);
static_assert(std::is_convertible_v<std::int8_t, Value>);
static_assert(std::is_convertible_v<std::uint8_t, Value>);

TEST(IntegerText, SmallerIntegerTypesConvert) {
  expect_forms({
      {15, "15"},
      {static_cast<short>(-7), "-7"},
      {static_cast<unsigned char>(255), "255"},
      {std::int8_t{-128}, "-128"},
      {std::numeric_limits<std::uint32_t>::max(), "4294967295"},
      {std::numeric_limits<long long>::min(), "-9223372036854775808"},
  });
}

TEST(DoubleText, WholeNumbersHaveNoPointOrExponent) {
  expect_forms({
      {15.0, "15"},
      {-15.0, "-15"},
      {100.0, "100"},
      {0.0, "0"},
      {-0.0, "-0"},
      {-999999.0, "-999999"},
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

// The checks the random values go through must fail on forms that break
// each rule, or they would pass anything.
TEST(DoubleText, ChecksRejectWrongForms) {
  const struct {
    double value;
    std::string_view text;
  } wrong[] = {
      {15.0, "15.0"},     {15.0, "1.5e+01"},
      {15.0, "015"},      {15.0, "15 "},
      {15.0, "-15"},      {1e-5, "0.00001"},
      {1e-5, "1e-5"},     {1e6, "1000000"},
      {1e6, "1.e+06"},    {1e6, "10e+05"},
      {1e21, "1e+021"},   {-0.0, "0"},
      {0.1 + 0.2, "0.3"}, {0.1, "0.10000000000000001"},
      {0.1, "0.1\r"},     {std::numeric_limits<double>::quiet_NaN(), "-nan"},
  };
  for (const auto& [value, text] : wrong) {
    EXPECT_NE(text_form_checks::problem_with(value, text), "") << text;
  }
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
    const std::string s = text(value);
    ASSERT_EQ(text_form_checks::problem_with(value, s), "") << s;
  }
}

// `value` and its `ulps` neighbours on either side.
void add_neighbourhood(std::vector<double>& values, double value, int ulps) {
  values.push_back(value);
  double below = value;
  double above = value;
  for (int i = 0; i < ulps; ++i) {
    below = std::nextafter(below, -std::numeric_limits<double>::infinity());
    above = std::nextafter(above, std::numeric_limits<double>::infinity());
    values.push_back(below);
    values.push_back(above);
  }
}

// Under AddressSanitizer each value costs many times what it does alone:
// there a tenth as many random values keeps the test well inside its bound
// on a busy machine, and the other builds still try the million.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t random_values = 100000;
#else
constexpr std::size_t random_values = 1000000;
#endif

TEST(DoubleText, SameAsTheStandardLibrarysShortestForm) {
  std::vector<double> values;
  // Every power of ten and of two a double comes near, where the digits and
  // the leading digit's exponent change, and the edges of plain notation.
  for (int e = -324; e <= 308; ++e) {
    add_neighbourhood(values, std::strtod(("1e" + std::to_string(e)).c_str(), nullptr), 4);
  }
  for (int e = -1074; e <= 1023; ++e) {
    add_neighbourhood(values, std::ldexp(1.0, e), 1);
  }
  for (const double edge : {1e-5, 1e-4, 999999.5, 1e6, 99999.5, 123456.5, 0.5}) {
    add_neighbourhood(values, edge, 64);
  }
  // Subnormals, the extremes and zeros.
  constexpr double smallest = std::numeric_limits<double>::denorm_min();
  for (int i = 1; i <= 1000; ++i) {
    values.push_back(i * smallest);
  }
  add_neighbourhood(values, std::numeric_limits<double>::min(), 1000);
  add_neighbourhood(values, std::numeric_limits<double>::max(), 1000);
  values.insert(values.end(), {0.0, -0.0, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()});
  // And random bit patterns, which cover the rest evenly.
  std::mt19937_64 random(20261216);
  const std::size_t special = values.size();
  while (values.size() < special + random_values) {
    values.push_back(std::bit_cast<double>(random()));
  }

  for (const double value : values) {
    for (const double signed_value : {value, -value}) {
      ASSERT_EQ(text(signed_value), text_form_checks::standard_form(signed_value))
          << "bits " << std::hex << std::bit_cast<std::uint64_t>(signed_value);
    }
  }
  RecordProperty("doubles_checked", static_cast<int>(2 * values.size()));
}

}  // namespace
