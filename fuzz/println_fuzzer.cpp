// Any bytes, read as a list of values, must give exactly one write of the
// values' own text forms, one space between neighbours, and a line feed.
// Each value takes nine bytes: a kind (integer when even, double when odd)
// and the eight bytes of the value. Lists run from none to long enough for a
// line formed on the heap.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/print.hpp"
#include "text_form.hpp"

namespace {

using platform::OutputStream;
using platform::Value;
using platform::WriteResult;

class RecordingStream final : public OutputStream {
 public:
  WriteResult write(std::string_view bytes) override {
    ++writes;
    line = bytes;
    return {bytes.size(), {}};
  }

  int writes = 0;
  std::string line;
};

// println takes its values as an initializer list, whose length is fixed
// where it is written; one function for each length up to the most a list
// is given here lets a list of any of those lengths reach println itself.
constexpr std::size_t max_values = 64;

template <std::size_t... I>
void println_each(OutputStream& out, const Value* values, std::index_sequence<I...> /*unused*/) {
  platform::println(out, {values[I]...});
}

template <std::size_t Count>
void println_first(OutputStream& out, const Value* values) {
  println_each(out, values, std::make_index_sequence<Count>{});
}

template <std::size_t... Count>
constexpr auto println_of_each_length(std::index_sequence<Count...> /*unused*/) {
  return std::array{&println_first<Count>...};
}

constexpr auto println_of_length =
    println_of_each_length(std::make_index_sequence<max_values + 1>{});

Value value_at(const std::uint8_t* bytes) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, bytes + 1, sizeof bits);
  if (bytes[0] % 2 == 0) {
    std::int64_t integer = 0;
    std::memcpy(&integer, &bits, sizeof integer);
    return integer;
  }
  double floating = 0;
  std::memcpy(&floating, &bits, sizeof floating);
  return floating;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t value_size = 9;
  std::vector<Value> values;
  for (std::size_t at = 0; at + value_size <= size && values.size() < max_values;
       at += value_size) {
    values.push_back(value_at(data + at));
  }

  std::string expected;
  for (const Value& value : values) {
    char text[platform::detail::max_text_size];
    expected.append(text, platform::detail::write_text(text, value)).append(" ");
  }
  if (expected.empty()) {
    expected = " ";
  }
  expected.back() = '\n';

  RecordingStream out;
  println_of_length[values.size()](out, values.data());
  if (out.writes != 1 || out.line != expected) {
    std::fprintf(stderr, "%zu values gave %d writes, the last \"%s\", not \"%s\"\n", values.size(),
                 out.writes, out.line.c_str(), expected.c_str());
    std::abort();
  }
  return 0;
}
