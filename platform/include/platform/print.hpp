// print.hpp: print a line of values to an output stream.
//
// `println(out, {values...})` writes each value in its default text form,
// one space between neighbours, and a line feed, and hands the whole line to
// `out` in a single `write` call:
//
//   platform::println(platform::standard_output(), {std::int64_t{15}});  // 15
//   platform::println(platform::standard_output(), {15.0});              // 15
//   platform::println(platform::standard_output(), {-3, 0.25, 1e6});     // -3 0.25 1e+06
//
// Default text forms:
//   integer  base 10, "-" for negatives only, no padding or grouping.
//   double   the fewest significant digits that read back as the same value;
//            plain notation when the leading digit's decimal exponent is from
//            -4 to 5 ("0.0001", "123456.5"), exponent notation otherwise
//            ("1e-05", "1.5e+06", "1e+100"); "-0", "inf", "-inf" and "nan".
//
// Pitfalls:
//   - A `Value` is an integer or a double, nothing else. It converts from
//     `std::int64_t`, `double`, `float` (exactly, and is written as the double
//     it is) and every other integer type whose whole range fits in
//     `std::int64_t`, `signed char` and `unsigned char` included: an
//     `std::int8_t` or `std::uint8_t` is written as a number, never as a
//     character. Integer types that do not fit (`std::uint64_t`,
//     `std::size_t`), `bool`, `char`, `wchar_t`, `char8_t`, `char16_t`,
//     `char32_t` and `long double` do not convert and fail to compile:
//     convert them explicitly to say which text you want.
//   - The result is the stream's own: `bytes_written` may fall short of the
//     line's length when there is an `error`. Nothing is retried or reported
//     elsewhere.
//   - On POSIX systems, `standard_output()` blocks SIGPIPE and SIGXFSZ in the
//     writing thread while it writes, so a write to a pipe whose reader has
//     gone, or past the file-size limit, gives EPIPE or EFBIG in the result
//     instead of ending the process; a handler you installed for either
//     signal does not run for these writes. If the thread had already
//     blocked them, a raised signal is left pending for you.
//   - A non-blocking standard output (O_NONBLOCK on POSIX, a pipe in
//     PIPE_NOWAIT mode on Windows) is waited on until it takes the whole
//     line, as a blocking one would be.

#ifndef PLATFORM_PRINT_HPP
#define PLATFORM_PRINT_HPP

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <system_error>  // std::errc alone: no error category is needed

namespace platform {

namespace detail {

template <typename T, typename... Types>
concept one_of = (std::same_as<T, Types> || ...);

template <typename T>
concept character = one_of<T, char, wchar_t, char8_t, char16_t, char32_t>;

// Integer types, other than bool and the character types, whose every value
// an std::int64_t holds.
template <typename T>
concept fits_int64 = std::integral<T> && !std::same_as<T, bool> && !character<T> &&
                     std::numeric_limits<T>::digits <= std::numeric_limits<std::int64_t>::digits;

}  // namespace detail

// A value tagged with its kind. Converts implicitly from integers and doubles,
// so callers pass plain values.
class Value {
 public:
  enum class Kind : unsigned char { integer, floating };

  constexpr Value(std::int64_t value) noexcept  // NOLINT(google-explicit-constructor)
      : kind_(Kind::integer), integer_(value) {}

  constexpr Value(double value) noexcept  // NOLINT(google-explicit-constructor)
      : kind_(Kind::floating), floating_(value) {}

  // Every other integer type whose whole range fits in std::int64_t; without
  // this, a plain `int` would be ambiguous between the two constructors above.
  template <detail::fits_int64 T>
  constexpr Value(T value) noexcept  // NOLINT(google-explicit-constructor)
      : Value(static_cast<std::int64_t>(value)) {}

  [[nodiscard]] constexpr Kind kind() const noexcept { return kind_; }
  // `integer()` only when `kind()` is `Kind::integer`, and `floating()` only
  // when it is `Kind::floating`: reading the other member is undefined.
  [[nodiscard]] constexpr std::int64_t integer() const noexcept { return integer_; }
  [[nodiscard]] constexpr double floating() const noexcept { return floating_; }

 private:
  Kind kind_;
  union {
    std::int64_t integer_;
    double floating_;
  };
};

// What one write achieved: how many bytes the operating system took, and the
// error that stopped it, value-initialised (`std::errc{}`) for none, as
// `std::to_chars_result` reports errors. The enumerators mean the same on
// every system: `std::errc::broken_pipe` for a pipe whose reader has gone,
// `no_space_on_device` for a full disk, `bad_file_descriptor` for a missing or
// closed standard output. On POSIX systems the value is errno's; on Windows
// the system's error is mapped to the nearest of these, and to `io_error`
// when none is near.
struct WriteResult {
  std::size_t bytes_written;
  std::errc error;
};

// Somewhere to write bytes. One `write` call hands its bytes to the operating
// system as one write; an implementation finishes a write the system cut
// short, and gives up on the first error.
class OutputStream {
 public:
  virtual WriteResult write(std::string_view bytes) = 0;

 protected:
  // Streams are not owned or deleted through this interface; keeping the
  // destructor trivial lets the standard output stream be constant-initialised.
  OutputStream() = default;
  OutputStream(const OutputStream&) = default;
  OutputStream& operator=(const OutputStream&) = default;
  ~OutputStream() = default;
};

// The process's standard output.
OutputStream& standard_output() noexcept;

// Forms the line and hands it to `out` in exactly one `write` call; gives back
// what that call gave. A line of a few hundred bytes is formed on the stack;
// a longer one in memory taken from the system for it and given back before
// println returns (never the heap), and if that memory cannot be had nothing
// is written and the error is `std::errc::not_enough_memory`.
WriteResult println(OutputStream& out, std::initializer_list<Value> values);

}  // namespace platform

#endif  // PLATFORM_PRINT_HPP
