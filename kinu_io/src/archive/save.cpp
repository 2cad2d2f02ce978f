#include "archive/save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <system_error>
#include <thread>

#include "archive/backup.hpp"
#include "archive/fault.hpp"
#include "archive/format.hpp"
#include "archive/fs.hpp"
#include "archive/open.hpp"
#include "codec/document.hpp"
#include "text.hpp"
#include "util/png.hpp"
#include "util/util.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

namespace {

// Everything libzip reads when the archive is finished: owned here until then.
struct WrittenBytes {
  std::deque<std::string> texts;
  std::deque<std::vector<std::uint8_t>> blobs;
};

// A media entry of the save, with the digest of its bytes for the manifest.
struct MediaEntry {
  std::string name;
  core::SharedBytes content;
  bool deflate = false;
  std::string sha256;
};

// The loaded media of the document, each entry once (same bytes, same extension), in the
// order they are written; `media` gives the bytes under each name.
std::vector<MediaEntry> media_entries(const core::Document& doc, WrittenMedia& media) {
  std::vector<MediaEntry> entries;
  for (const auto& [id, asset] : doc.assets) {
    if (!asset->content) continue;  // not loaded: the document still lists it, the file lacks it
    std::string name = asset_entry_name(*asset);
    if (!media.emplace(name, asset->content).second) continue;
    entries.push_back({std::move(name), asset->content, asset_ext_deflates(asset->ext), {}});
  }
  return entries;
}

// From the empty temporary file to a finished archive, not yet synced; returns the number of
// entries and gives the media bytes written under each entry name.
std::expected<std::uint64_t, IoError> write_project_archive(
    const core::Document& doc, UniqueFd& file, const std::optional<core::Bytes>& thumbnail,
    std::uint32_t schema, WrittenMedia& media) {
  WrittenBytes kept;  // declared first: the writer may still refer to it while it goes away
  auto writer = ZipWriter::create(file.get());
  if (!writer) return std::unexpected(writer.error().to_io_error());
  std::vector<ManifestEntry> lines;

  // The media are digested on another thread while the document is written out.
  std::vector<MediaEntry> entries = media_entries(doc, media);
  const auto digest_media = [&entries] {
    for (MediaEntry& entry : entries) entry.sha256 = sha256_hex(*entry.content);
  };
  std::jthread digests;
  try {
    digests = std::jthread(digest_media);
  } catch (const std::system_error&) {
    digest_media();
  }

  std::string& document = kept.texts.emplace_back();
  write_document_json(doc, document);
  if (auto ok = write_archive_entry(*writer, document_entry, bytes_of(document), true, lines); !ok)
    return std::unexpected(ok.error());

  fault_checkpoint("mid_write");
  if (auto ok = fault_io_error("io_error_mid_write"); !ok) return std::unexpected(ok.error());

  if (digests.joinable()) digests.join();
  for (MediaEntry& entry : entries) {
    if (auto ok = add_archive_entry(*writer, entry.name, *entry.content, entry.deflate,
                                    std::move(entry.sha256), lines);
        !ok) {
      return std::unexpected(ok.error());
    }
  }

  for (const core::TimelineEntry& tl : core::all_timelines(doc)) {
    for (const core::SharedLayer& layer : *tl.layers) {
      for (const auto& [frame, key] : layer->keys) {
        for (const core::SharedElement& element : key->elements) {
          const auto* raw = std::get_if<core::Raw>(&element->type);
          if (raw == nullptr) continue;
          for (const auto& [tile_key, tile] : raw->tiles) {
            const std::string name = tile_entry_name(raw->id, tile_key);
            auto png = encode_png(core::tile_side_px, core::tile_side_px, *tile, true);
            if (!png) return std::unexpected(png.error());
            const auto& blob = kept.blobs.emplace_back(std::move(*png));
            if (auto ok = write_archive_entry(*writer, name, blob, false, lines); !ok)
              return std::unexpected(ok.error());
          }
        }
      }
    }
  }

  if (thumbnail) {
    if (auto ok = write_archive_entry(*writer, thumbnail_entry, *thumbnail, false, lines); !ok) {
      return std::unexpected(ok.error());
    }
  }

  Manifest manifest;
  manifest.format = project_format_word;
  manifest.schema_version = schema;
  manifest.app_version = project_app_version;
  manifest.document_name = doc.name;
  manifest.stage_width = doc.stage.width;
  manifest.stage_height = doc.stage.height;
  manifest.fps = doc.stage.fps;
  manifest.entries = std::move(lines);
  const std::uint64_t count = manifest.entries.size() + 1;
  const std::string& manifest_text = kept.texts.emplace_back(write_manifest(manifest));
  if (auto ok = writer->add(manifest_entry, bytes_of(manifest_text), true); !ok)
    return std::unexpected(ok.error().to_io_error());

  if (auto ok = writer->finish(); !ok) return std::unexpected(ok.error().to_io_error());
  return count;
}

// The written file synced to the disk and closed, and the same file opened again with every
// check of an opening and compared with the document. The two run side by side: the read-back
// comes from memory and need not wait for the disk.
std::expected<void, IoError> sync_and_verify(const core::Document& doc, const fs::path& temp,
                                             UniqueFd& file, const WrittenMedia& media) {
  fault_checkpoint("before_sync");
  std::expected<void, IoError> synced;
  const auto sync = [&] { synced = sync_fd(file.get()); };
  std::jthread syncing;
  try {
    syncing = std::jthread(sync);
  } catch (const std::system_error&) {
    sync();
  }

  // Each entry read back once; the media only through their digests, so none of them is held
  // twice.
  fault_checkpoint("before_validate");
  auto loaded = open_project(temp, &media);
  const bool same = loaded && core::Document::eq_saved(loaded->document, doc);
  if (syncing.joinable()) syncing.join();

  // The errors in the order the steps are taken: the sync, the close, then the check.
  if (!synced) return std::unexpected(synced.error());
  if (auto ok = file.close(); !ok) return std::unexpected(ok.error());
  if (!loaded) return std::unexpected(verification_error(loaded.error()));
  if (!same)
    return std::unexpected(
        IoError::format("verification failed: the written project does not reload identically"));
  return {};
}

// Everything after the temporary file was created, up to the replaced target; the caller
// removes the temporary file on failure.
std::expected<SaveReport, IoError> save_through(const core::Document& doc, const fs::path& target,
                                                const fs::path& temp, UniqueFd file,
                                                bool keep_backups,
                                                const std::optional<core::Bytes>& thumbnail) {
  fault_checkpoint("after_temp_create");

  SaveReport report;
  report.saved_path = target;
  const std::uint32_t schema = doc.required_schema();
  WrittenMedia media;
  auto count = write_project_archive(doc, file, thumbnail, schema, media);
  if (!count) return std::unexpected(count.error());
  report.entry_count = *count;
  if (auto ok = sync_and_verify(doc, temp, file, media); !ok) return std::unexpected(ok.error());

  struct stat st {};
  if (::stat(temp.c_str(), &st) != 0) return std::unexpected(os_error(errno));
  report.file_bytes = static_cast<std::uint64_t>(st.st_size);

  if (keep_backups) {
    auto format_backup = keep_format_backup(target, schema);
    if (!format_backup) return std::unexpected(format_backup.error());
    if (*format_backup) {
      report.format_backup_path = (*format_backup)->path;
      report.replaced_schema = (*format_backup)->old_schema;
    }
  }

  fault_checkpoint("before_replace");
  std::optional<fs::path> backup;
  if (keep_backups) backup = backup_path_for(target);
  auto outcome = replace_with_backup(temp, target, backup);
  if (!outcome) return std::unexpected(outcome.error());
  if (outcome->kind == ReplaceOutcome::Kind::BackupKept) report.backup_path = backup;
  if (outcome->kind == ReplaceOutcome::Kind::BackupFailed) {
    report.warning = "Saved, but the version it replaced could not be kept as the backup " +
                     core::single_quoted(backup ? file_name_text(*backup) : std::string()) + " (" +
                     outcome->backup_error->message +
                     "). An older backup there, if any, is unchanged.";
  }
  return report;
}

}  // namespace

std::expected<void, IoError> write_archive_entry(ZipWriter& writer, std::string_view name,
                                                 std::span<const std::uint8_t> bytes, bool deflate,
                                                 std::vector<ManifestEntry>& lines) {
  return add_archive_entry(writer, name, bytes, deflate, sha256_hex(bytes), lines);
}

std::expected<void, IoError> add_archive_entry(ZipWriter& writer, std::string_view name,
                                               std::span<const std::uint8_t> bytes, bool deflate,
                                               std::string sha256,
                                               std::vector<ManifestEntry>& lines) {
  if (auto ok = writer.add(name, bytes, deflate); !ok)
    return std::unexpected(ok.error().to_io_error());
  lines.push_back(ManifestEntry{std::string(name), std::move(sha256), bytes.size()});
  return {};
}

IoError verification_error(const IoError& open_error) {
  return IoError::format("verification of the written file failed: " + io_error_text(open_error));
}

std::expected<SaveReport, IoError> save_project(const core::Document& doc, const fs::path& target,
                                                bool keep_backups,
                                                const std::optional<core::Bytes>& thumbnail) {
  const auto start = std::chrono::steady_clock::now();
  const fs::path folder = parent_folder(target);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    return std::unexpected(
        io_error_of(std::errc::no_such_file_or_directory,
                    "folder " + core::single_quoted(display_text(folder)) + " does not exist"));
  }
  const fs::path temp = temp_file_name(target);
  // Created new, so a name that exists already is never taken over, nor removed below; a
  // replaced file's permission bits are carried over.
  UniqueFd file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode));
  if (!file) return std::unexpected(os_error(errno));
  auto report = save_through(doc, target, temp, std::move(file), keep_backups, thumbnail);
  if (!report) {
    ::unlink(temp.c_str());  // the first error is the one reported
    return report;
  }
  fault_checkpoint("after_replace");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  report->elapsed_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  return report;
}

}  // namespace kinu::io
