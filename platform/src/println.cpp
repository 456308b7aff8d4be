#include <array>

#include "line_memory.hpp"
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

// A longer line's memory, from the system, and given back on the way out.
class LineMemory {
 public:
  explicit LineMemory(std::size_t size) noexcept
      : size_(size), memory_(detail::take_line_memory(size)) {}
  ~LineMemory() {
    if (memory_ != nullptr) {
      detail::return_line_memory(memory_, size_);
    }
  }
  LineMemory(const LineMemory&) = delete;
  LineMemory& operator=(const LineMemory&) = delete;

  // The memory, or nullptr if the system had none to give.
  [[nodiscard]] char* get() const noexcept { return memory_; }

 private:
  std::size_t size_;
  char* memory_;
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
  const LineMemory line(bound);
  if (line.get() == nullptr) {
    return {0, std::errc::not_enough_memory};
  }
  return write_line(out, values, line.get());
}

}  // namespace platform
