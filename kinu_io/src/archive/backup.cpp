/*
 * Preserves an older-schema project file before a save overwrites it. keep_format_backup drives
 * the work: it reads the schema from the manifest inside the ZIP, stops early when no copy is
 * needed, then hashes the target, copies it to a temporary file and moves that to a numbered
 * backup name. A backup name is filled only by moving a copy that has already been synced and
 * compared by digest. Failures come back as IoError values whose text tells the user that the save
 * did not happen.
 */
#include "archive/backup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/fault.hpp"
#include "archive/format.hpp"
#include "archive/fs.hpp"
#include "text.hpp"
#include "archive/zip.hpp"
#include "codec/manifest.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

// With stem "plan", extension "kin" and schema 3, k = 1 gives "plan.format3-backup.kin" and k = 2
// gives "plan.format3-backup-2.kin".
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

// The process id and the nanosecond time keep concurrent savers from picking the same name; being
// beside the target puts the copy in the directory where its final name will be.
fs::path format_copy_temp_name(const fs::path& target) {
  return target.parent_path() / (".kinu-copy-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(unix_time_ns()) + ".tmp");
}

IoError format_read_error(const fs::path& target, const IoError& error) {
  // The hint has no closing punctuation because the returned sentence continues it with ", or use
  // Save As".
  std::string hint;
  if (error.code == std::errc::device_or_resource_busy || error.code == std::errc::text_file_busy) {
    hint = "Make sure no other program is using the file";
  } else if (error.code == std::errc::permission_denied ||
             error.code == std::errc::operation_not_permitted) {
    hint =
        "Check that your user account may read the file (the permissions on the Security tab of its Properties)";
  } else {
    hint = "Check that the drive, network share or cloud folder holding it is available";
  }
  return IoError::format(
      "Could not read " + core::single_quoted(display_text(target)) +
      " to check its project format before saving (" + error.message +
      "), so it was not saved; the file on disk is unchanged and the document stays open. " + hint +
      ", or use Save As to save under another name.");
}

IoError format_backup_error(const fs::path& target, const IoError& error) {
  return IoError::format(
      "Could not keep a copy of " + core::single_quoted(display_text(target)) +
      " in its older project format before saving it in the newer one (" + error.message +
      "), so it was not saved; the file on disk is unchanged and the document stays open. Free "
      "some disk space, make sure no other program is using the file, or use Save As to save "
      "under another name.");
}

// An empty optional and an error steer the caller differently: the first lets the save go on
// without a backup, the second stops it.
std::expected<std::optional<std::uint32_t>, IoError> read_project_format(const fs::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    // With no file there is nothing to preserve, so this is not an error.
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(os_error(errno));
  }
  // A ZIP failure that the system did not cause means the file is no archive of ours.
  auto archive = ZipReader::open(std::move(file));
  if (!archive) {
    if (archive.error().is_io()) return std::unexpected(archive.error().to_io_error());
    return std::nullopt;
  }
  auto index = archive->find(manifest_entry);
  if (!index) return std::nullopt;
  auto entry = archive->open_entry(*index);
  if (!entry) {
    if (entry.error().is_io()) return std::unexpected(entry.error().to_io_error());
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  // The cap bounds how much of the manifest entry is read into memory, whatever size the archive
  // holds.
  CappedSource capped(entry->source(), manifest_max_bytes);
  if (auto got = read_to_end(capped, bytes); !got) {
    if (got.error().code == std::errc::illegal_byte_sequence) return std::nullopt;  // damaged data
    return std::unexpected(got.error());
  }
  auto head = parse_manifest_head_json(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // The format word is checked before the schema number is used, since another format's number
  // could not be compared with ours.
  if (!head || head->format != project_format_word) return std::nullopt;
  return head->schema_version;
}

// On failure the temporary file may be left behind; the caller has to unlink it.
std::expected<void, IoError> copy_and_verify(const fs::path& target, const fs::path& temp,
                                             const std::string& target_digest) {
  if (auto ok = fault_io_error("io_error_format_backup"); !ok) return ok;
  if (auto ok = copy_to_new_file(target, temp); !ok) return ok;
  if (auto ok = fault_io_error("io_error_format_backup_after_copy"); !ok) return ok;
  // Syncing comes before the move, so the backup name never appears ahead of a flush of its
  // contents.
  if (auto ok = sync_file(temp); !ok) return ok;
  auto copy_digest = sha256_file_hex(temp);
  if (!copy_digest) return std::unexpected(copy_digest.error());
  // The target's digest was taken before copying, so a target that changed in between also fails
  // here.
  if (*copy_digest != target_digest) {
    return std::unexpected(
        io_error_of(std::errc::io_error, "the copy does not match the original"));
  }
  return {};
}

std::expected<std::optional<FormatBackup>, IoError> keep_format_backup(const fs::path& target,
                                                                       std::uint32_t new_schema) {
  auto old_schema = read_project_format(target);
  if (!old_schema) return std::unexpected(format_read_error(target, old_schema.error()));
  // Only a strictly lower schema goes on: 3 before a save in 4 is copied, while 4 before 4 is not.
  if (!*old_schema || **old_schema >= new_schema) return std::nullopt;
  const std::uint32_t old = **old_schema;
  const auto fail = [&](const IoError& error) {
    return std::unexpected(format_backup_error(target, error));
  };

  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return fail(os_error(errno));
  // Fails only when no write bit is set for owner, group or others: 0444 is refused, 0644 passes.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return fail(io_error_of(std::errc::permission_denied, "the file is read-only"));
  }
  auto digest = sha256_file_hex(target);
  if (!digest) return fail(digest.error());

  const fs::path temp = format_copy_temp_name(target);
  if (auto copied = copy_and_verify(target, temp, *digest); !copied) {
    ::unlink(temp.c_str());
    return fail(copied.error());
  }
  // If k = 1 holds different content and k = 2 is free, the copy lands under k = 2; existing
  // backups are passed over.
  for (unsigned k = 1; k <= format_backup_names_max; ++k) {
    const fs::path name = format_backup_name(target, old, k);
    struct stat existing {};
    // lstat does not follow links, so even a dangling symlink counts as a taken name.
    if (::lstat(name.c_str(), &existing) != 0) {
      auto moved = move_into_place(temp, name);
      if (moved) return FormatBackup{name, old};
      // The temporary copy is kept here because the next name still needs it.
      if (moved.error().code == std::errc::file_exists) continue;  // taken meanwhile
      ::unlink(temp.c_str());
      return fail(moved.error());
    }
    auto there = sha256_file_hex(name);
    // An existing file that cannot be hashed is treated as different, and the search moves on.
    if (there && *there == *digest) {
      ::unlink(temp.c_str());  // an identical copy is reused, not made twice
      return FormatBackup{name, old};
    }
  }
  ::unlink(temp.c_str());
  // Reached when every name is taken by something else; the save is refused rather than an earlier
  // backup replaced.
  return fail(io_error_of(std::errc::io_error, std::to_string(format_backup_names_max) +
                                                   " earlier copies already exist"));
}

}  // namespace kinu::io
