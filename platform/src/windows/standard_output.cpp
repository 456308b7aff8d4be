#include <windows.h>

#include "handle_stream.hpp"

namespace platform {
namespace {

// Looks the handle up on every write, so that a handle the process sets later
// with SetStdHandle is the one written to.
class StandardOutputStream final : public OutputStream {
 public:
  WriteResult write(std::string_view bytes) override {
    return windows::HandleStream(GetStdHandle(STD_OUTPUT_HANDLE)).write(bytes);
  }
};

}  // namespace

OutputStream& standard_output() noexcept {
  // Constant-initialised, with a trivial destructor: nothing runs for it at
  // start-up or exit.
  constinit static StandardOutputStream stream;
  return stream;
}

}  // namespace platform
