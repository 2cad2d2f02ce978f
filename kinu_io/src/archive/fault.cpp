#include "archive/fault.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kinu::io {
namespace {

// Read afresh at every checkpoint: a test may set the variable between two saves.
bool fault_named(std::string_view name) {
  const char* value = std::getenv(fault_inject_env);
  return value != nullptr && std::string_view(value) == name;
}

}  // namespace

void fault_checkpoint(std::string_view name) {
  if (!fault_named(name)) return;
  std::string line = "KINU fault injection: aborting at checkpoint '";
  line += name;
  line += "'\n";
  // write(2) rather than a stream: nothing may stay in a buffer the abort throws away.
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  std::abort();
}

std::expected<void, IoError> fault_io_error(std::string_view name) {
  if (!fault_named(name)) return {};
  return std::unexpected(IoError::io(std::make_error_code(std::errc::io_error),
                                     "injected I/O error at '" + std::string(name) + "'"));
}

}  // namespace kinu::io
