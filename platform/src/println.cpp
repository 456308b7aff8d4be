#include <array>
#include <cstdlib>
#include <memory>

#include "platform/print.hpp"
#include "text_form.hpp"

namespace platform {
namespace {

// The most a line of `count` values can take: each text, and after each a
// space or the line feed; an empty line is the line feed alone.
constexpr std::size_t line_bound(std::size_t count) noexcept {
  return count == 0 ? 1 : count * (detail::max_text_size + 1);
}

// Room on the stack for a line of twenty values of the longest form.
constexpr std::size_t stack_line_size = line_bound(20);

struct FreeMemory {
  void operator()(char* memory) const noexcept { std::free(memory); }
};

WriteResult write_line(OutputStream& out, std::initializer_list<Value> values, char* line) {
  char* end = line;
  for (const Value* value = values.begin(); value != values.end(); ++value) {
    if (value != values.begin()) {
      *end++ = ' ';
    }
    end = detail::write_text(end, *value);
  }
  *end++ = '\n';
  return out.write({line, static_cast<std::size_t>(end - line)});
}

}  // namespace

WriteResult println(OutputStream& out, std::initializer_list<Value> values) {
  const std::size_t bound = line_bound(values.size());
  if (bound <= stack_line_size) {
    std::array<char, stack_line_size> line;
    return write_line(out, values, line.data());
  }
  // From malloc, which gives null rather than throwing when the memory cannot
  // be had, and owned, so that it is freed on the way out.
  const std::unique_ptr<char, FreeMemory> line(static_cast<char*>(std::malloc(bound)));
  if (!line) {
    return {0, std::errc::not_enough_memory};
  }
  return write_line(out, values, line.get());
}

}  // namespace platform
