// Default text forms of values, without any I/O.

#ifndef PLATFORM_TEXT_FORM_HPP
#define PLATFORM_TEXT_FORM_HPP

#include <cstddef>

#include "platform/print.hpp"

namespace platform::detail {

// The longest default text form: "-9223372036854775808" for an integer,
// "-2.2250738585072014e-308" (24 bytes) for a double.
inline constexpr std::size_t max_text_size = 24;

// Writes the default text form of `value` at `out`, which has room for at
// least `max_text_size` bytes, and returns the end of what it wrote.
char* write_text(char* out, Value value) noexcept;

}  // namespace platform::detail

#endif  // PLATFORM_TEXT_FORM_HPP
