// Checks a double's text form against the rules of the default text form,
// without knowing how it was made. Shared by the property test and the fuzzer.

#ifndef TESTS_TEXT_FORM_CHECKS_HPP
#define TESTS_TEXT_FORM_CHECKS_HPP

#include <string>
#include <string_view>

namespace text_form_checks {

// What is wrong with `text` as the default text form of `value`, or an empty
// string when nothing is. Checks that the text
//   - fits in platform::detail::max_text_size bytes and holds no white space;
//   - is "nan", "inf" or "-inf" for those values;
//   - otherwise has the form of plain or exponent notation (no leading zeros,
//     no trailing zeros after the point, no lone point, an exponent with a
//     sign and at least two digits), and the value's sign;
//   - reads back to exactly the same double;
//   - is in plain notation exactly when the leading digit's decimal exponent
//     is from -4 to 5;
//   - has the fewest significant digits that read back: the two decimals of
//     one digit fewer on either side of the value both read as other doubles.
//     (The decimals that read back to one double form an interval, so if any
//     shorter one did, one of these two would.)
std::string problem_with(double value, std::string_view text);

// The standard library's shortest round-trip form of `value` in general style
// (std::to_chars), with every NaN written "nan": the default text form,
// reached by another road, for the tests to compare with.
std::string standard_form(double value);

}  // namespace text_form_checks

#endif  // TESTS_TEXT_FORM_CHECKS_HPP
