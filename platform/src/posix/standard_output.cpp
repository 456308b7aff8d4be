#include <unistd.h>

#include "descriptor_stream.hpp"

namespace platform {

OutputStream& standard_output() noexcept {
  // Constant-initialised, with a trivial destructor: nothing runs for it at
  // start-up or exit.
  constinit static posix::DescriptorStream stream{STDOUT_FILENO};
  return stream;
}

}  // namespace platform
