/*
 * Builds the names and error texts for keeping a copy of a project in its older format. It
 * computes strings and paths and leaves the files themselves alone.
 */
#include "archive_backup.hpp"

#include <unistd.h>

#include "archive_fs.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

// With stem "a", extension "kinu", schema 3 and k = 2 the name is "a.format3-backup-2.kinu"; k of
// 0 or 1 adds no number. Whether the name is taken is not checked here.
fs::path format_backup_name(const fs::path& target, std::uint32_t old_schema, unsigned k) {
  const StemAndExt parts = stem_and_ext(target);
  std::string name = parts.stem + ".format" + std::to_string(old_schema) + "-backup";
  if (k > 1) {
    name += '-';
    name += std::to_string(k);
  }
  name += "." + parts.ext;
  return target.parent_path() / name;
}

// The process id separates running programs and the time separates calls within one. The copy lies
// in the target's own directory.
fs::path format_copy_temp_name(const fs::path& target) {
  return target.parent_path() /
         (".kinu-copy-" + std::to_string(::getpid()) + "-" + std::to_string(unix_time_ns()) + ".tmp");
}

IoError format_read_error(const fs::path& target, const IoError& error) {
  std::string hint;
  // The cause picks the advice; any code not listed falls to the general one about the drive.
  if (error.code == std::errc::device_or_resource_busy || error.code == std::errc::text_file_busy) {
    hint = "Make sure no other program is using the file";
  } else if (error.code == std::errc::permission_denied || error.code == std::errc::operation_not_permitted) {
    hint = "Check that your user account may read the file (the permissions on the Security tab of its Properties)";
  } else {
    hint = "Check that the drive, network share or cloud folder holding it is available";
  }
  // Each hint lacks a full stop because the sentence goes on after it.
  return IoError::invalid("Could not read " + in_quotes(display_text(target)) +
                          " to check its project format before saving (" + error.message +
                          "), so it was not saved; the file on disk is unchanged and the document stays open. " +
                          hint + ", or use Save As to save under another name.");
}

IoError format_backup_error(const fs::path& target, const IoError& error) {
  return IoError::invalid("Could not keep a copy of " + in_quotes(display_text(target)) +
                          " in its older project format before saving it in the newer one (" + error.message +
                          "), so it was not saved; the file on disk is unchanged and the document stays open. Free "
                          "some disk space, make sure no other program is using the file, or use Save As to save "
                          "under another name.");
}

}  // namespace kinu::io
