#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "allocation_count.hpp"
#include "platform/print.hpp"
#include "system_memory.hpp"

namespace {

using platform::OutputStream;
using platform::println;
using platform::Value;
using platform::WriteResult;

// Keeps each write it is given and answers with a result set beforehand.
class RecordingStream final : public OutputStream {
 public:
  explicit RecordingStream(WriteResult answer = {}) : answer_(std::move(answer)) {}

  WriteResult write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    return answer_;
  }

  std::vector<std::string> writes;

 private:
  WriteResult answer_;
};

// The longest text form a double has: 24 bytes.
constexpr double longest = -std::numeric_limits<double>::min();
constexpr std::string_view longest_text = "-2.2250738585072014e-308";

// Values whose text forms are the longest of their kind, so that a line of
// them all but fills the room println reckons for it.
constexpr std::int64_t int_min = std::numeric_limits<std::int64_t>::min();
constexpr double neg_max = -std::numeric_limits<double>::max();
constexpr double neg_digits = -1.2345678901234567e-100;
constexpr std::string_view longest_texts =
    "-9223372036854775808 -2.2250738585072014e-308 -1.7976931348623157e+308 "
    "-1.2345678901234567e-100 -2.2250738585072014e-308 -1.7976931348623157e+308 "
    "-1.2345678901234567e-100";

// `texts` `times` over, one space between, ended by a line feed.
std::string line_of(std::string_view texts, int times) {
  std::string line;
  for (int i = 0; i < times; ++i) {
    line.append(texts).append(" ");
  }
  line.back() = '\n';
  return line;
}

TEST(Println, FormsTheWholeLineInOneWrite) {
  struct Case {
    std::initializer_list<Value> values;
    std::string line;
  };
  const Case cases[] = {
      {{std::int64_t{15}}, "15\n"},
      {{15.0}, "15\n"},
      {{}, "\n"},
      {{-3, 0.25, 1e6}, "-3 0.25 1e+06\n"},
      {{std::numeric_limits<std::int64_t>::min(), -0.0, 1e-5}, "-9223372036854775808 -0 1e-05\n"},
      // Twenty-one values of the longest form, the fewest that do not fit in
      // the room kept on the stack, and more: formed in memory of their own,
      // from the system.
      {{longest, longest, longest, longest, longest, longest, longest,
        longest, longest, longest, longest, longest, longest, longest,
        longest, longest, longest, longest, longest, longest, longest},
       line_of(longest_text, 21)},
      {{int_min, longest, neg_max, neg_digits, longest, neg_max, neg_digits,
        int_min, longest, neg_max, neg_digits, longest, neg_max, neg_digits,
        int_min, longest, neg_max, neg_digits, longest, neg_max, neg_digits,
        int_min, longest, neg_max, neg_digits, longest, neg_max, neg_digits},
       line_of(longest_texts, 4)},
  };
  for (const Case& c : cases) {
    RecordingStream out;
    println(out, c.values);
    ASSERT_EQ(out.writes.size(), 1U);
    EXPECT_EQ(out.writes[0], c.line);
  }
}

TEST(Println, GivesBackWhatTheStreamGave) {
  constexpr std::errc broken = std::errc::broken_pipe;
  RecordingStream out({1, broken});
  const WriteResult result = println(out, {15.0});
  EXPECT_EQ(result.bytes_written, 1U);
  EXPECT_EQ(result.error, broken);
}

// Notes how many bytes each write was given, without allocating.
class LengthStream final : public OutputStream {
 public:
  WriteResult write(std::string_view bytes) override {
    ++calls;
    length = bytes.size();
    return {bytes.size(), {}};
  }

  int calls = 0;
  std::size_t length = 0;
};

TEST(Println, LineOfAFewHundredBytesTakesNoMemory) {
  // Twenty values of the longest form fit on the stack.
  LengthStream out;
  const SystemMemoryWatch system;
  const std::int64_t before = allocations_so_far();
  println(out, {longest, longest, longest, longest, longest, longest, longest,
                longest, longest, longest, longest, longest, longest, longest,
                longest, longest, longest, longest, longest, longest});
  EXPECT_EQ(allocations_so_far() - before, 0);
  EXPECT_EQ(system.taken(), 0);
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.length, 20 * (longest_text.size() + 1));
}

TEST(Println, LongerLineTakesMemoryOnceAndGivesItBack) {
  // Twenty-one do not: their memory comes from the system, not the heap,
  // and goes back before println returns.
  LengthStream out;
  const SystemMemoryWatch system;
  const std::int64_t before = allocations_so_far();
  const WriteResult result =
      println(out, {longest, longest, longest, longest, longest, longest, longest,
                    longest, longest, longest, longest, longest, longest, longest,
                    longest, longest, longest, longest, longest, longest, longest});
  EXPECT_EQ(result.error, std::errc{});
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.length, 21 * (longest_text.size() + 1));
  EXPECT_EQ(allocations_so_far() - before, 0) << "the line's memory came from the heap";
  EXPECT_EQ(system.taken(), 1);
  EXPECT_GE(system.last_taken_size(), out.length) << "the line was formed in less than its size";
  EXPECT_EQ(system.returned(), 1);
  EXPECT_TRUE(system.returned_the_last_taken()) << "what was given back is not what was taken";
}

// println with `count` copies of `value`, as one list.
template <std::size_t... copy>
WriteResult println_copies(OutputStream& out, Value value, std::index_sequence<copy...>) {
  return println(out, {(static_cast<void>(copy), value)...});
}

TEST(Println, FormsALineLongerThanAPage) {
  // Two hundred values of the longest form: 5,000 bytes, more than the
  // system's least (a page) gives room for.
  RecordingStream out;
  const SystemMemoryWatch system;
  println_copies(out, longest, std::make_index_sequence<200>{});
  ASSERT_EQ(out.writes.size(), 1U);
  EXPECT_EQ(out.writes[0], line_of(longest_text, 200));
  EXPECT_EQ(system.taken(), 1);
  EXPECT_GE(system.last_taken_size(), out.writes[0].size());
}

TEST(Println, LineWithoutMemoryWritesNothing) {
  RecordingStream out;
  const SystemMemoryWatch system;
  system.fail_next_take();
  const WriteResult result =
      println(out, {longest, longest, longest, longest, longest, longest, longest,
                    longest, longest, longest, longest, longest, longest, longest,
                    longest, longest, longest, longest, longest, longest, longest});
  EXPECT_EQ(result.bytes_written, 0U);
  EXPECT_EQ(result.error, std::errc::not_enough_memory);
  EXPECT_TRUE(out.writes.empty()) << "a line was handed to the stream";
  EXPECT_EQ(system.returned(), 0) << "memory that was never taken was given back";
}

}  // namespace
