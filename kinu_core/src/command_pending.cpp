// Kinds whose execution has not been built yet: apply refuses each by its label.
#include "command_exec.hpp"

namespace kinu::core::exec {

namespace {

Result pending(Command command) {
  return std::unexpected(CoreError::unsupported(command.label() + " is not available yet."));
}

}  // namespace


}  // namespace kinu::core::exec
