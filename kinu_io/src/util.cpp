/*
 * Turns an error into the sentence shown to the user: the error code picks the wording for system
 * failures, while the other kinds bring their own sentence or get a fixed one.
 */
#include "util.hpp"

namespace kinu::io {

std::string io_error_text(const IoError& error) {
  switch (error.kind) {
    case IoError::Kind::Io:
      if (error.code == std::errc::no_such_file_or_directory) return "Not found: " + error.message;
      if (error.code == std::errc::permission_denied || error.code == std::errc::operation_not_permitted)
        return "Permission denied: " + error.message + ". Choose a folder you can write to.";
      return "File error: " + error.message;
    case IoError::Kind::Invalid:
    case IoError::Kind::Newer:
      return error.message;
    case IoError::Kind::Cancelled:
      return "Cancelled.";
  }
  return error.message;
}

}  // namespace kinu::io
