#include "archive/open.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

#include "archive/read.hpp"
#include "archive/format.hpp"
#include "codec/document.hpp"
#include "util/pages.hpp"
#include "util/png.hpp"
#include "text.hpp"
#include "validate.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t names_in_messages_max = 120;
constexpr std::uint64_t parser_texts_max = 600;
constexpr std::uint64_t reserve_ahead_max_bytes = 67'108'864;  // 64 MiB
constexpr std::uint32_t tile_max_side = 256;

IoError refuse(std::string sentence) { return IoError::format(std::move(sentence)); }

std::string quoted_short(std::string_view text) {
  return core::single_quoted(shorten_middle(text, names_in_messages_max));
}

bool is_folder_entry(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

std::string json_error_detail(const core::json::Error& error) {
  return shorten_middle(error.text(), parser_texts_max);
}

// Reading one entry

// Pieces an entry is read in, so each is digested while it is still in the cache.
constexpr std::size_t entry_piece_bytes = 1'048'576;

// Reads from the source until `into` is full or the source ends; interrupted reads are
// repeated. Returns how many bytes it placed.
std::expected<std::size_t, IoError> fill(ByteSource& source, std::span<std::uint8_t> into) {
  std::size_t filled = 0;
  while (filled < into.size()) {
    auto got = source.read(into.subspan(filled));
    if (!got) {
      if (got.error().code == std::errc::interrupted) continue;
      return std::unexpected(got.error());
    }
    if (*got == 0) break;
    filled += *got;
  }
  return filled;
}

// Room for an entry: the bytes a document keeps, or a buffer of its own pages for an entry
// that is parsed and dropped. Both make their fresh pages present before they are filled.
void reserve_for_entry(core::Bytes& bytes, std::size_t n) { reserve_to_fill(bytes, n); }
void reserve_for_entry(PageBuffer& bytes, std::size_t n) { bytes.reserve(n); }

struct EntryFacts {
  std::uint64_t size = 0;
  std::string sha256;
};

// The bounded read of one entry, digested piece by piece: into `kept`, or with none only
// through `scratch`. A stop requested ends it as cancelled between pieces.
template <class Buffer>
std::expected<EntryFacts, IoError> read_entry(const ZipReader& archive, const ArchiveIndex& index,
                                              std::string_view name, std::uint64_t limit,
                                              Buffer* kept, std::vector<std::uint8_t>& scratch,
                                              const std::stop_token& stop) {
  const auto missing = [&] {
    return std::unexpected(refuse("entry " + core::single_quoted(name) + " is missing"));
  };
  auto found = index.files.find(name);
  if (found == index.files.end()) return missing();
  auto declared = archive.declared_size(found->second);
  if (!declared) return missing();
  if (*declared > limit) {
    return std::unexpected(refuse("entry " + core::single_quoted(name) + " is too large (" +
                                  std::to_string(*declared) + " bytes)"));
  }
  auto entry = archive.open_entry(found->second);
  if (!entry) return missing();

  Sha256Stream digest;
  // One byte past the declared size proves a lie; libzip itself does not stop there.
  CappedSource capped(entry->source(), *declared + 1);
  const auto corrupt = [&](const IoError& error) {
    return std::unexpected(
        refuse("entry " + core::single_quoted(name) + " is corrupt: " + error.message));
  };
  const auto cancelled = [] { return std::unexpected(IoError::cancelled()); };
  std::uint64_t total = 0;
  if (kept != nullptr) {
    // Straight into the buffer the entry ends up in: reserved for the declared size (up to a
    // bound, growing past it), each piece digested as it arrives. The buffer grows by the piece
    // about to be read, so the bytes a resize sets are overwritten while still in the cache.
    Buffer& bytes = *kept;
    auto room = static_cast<std::size_t>(std::min(*declared, reserve_ahead_max_bytes));
    reserve_for_entry(bytes, room);
    for (;;) {
      if (stop.stop_requested()) return cancelled();
      const auto at = static_cast<std::size_t>(total);
      if (at == room) {
        if (total >= *declared) break;
        room = static_cast<std::size_t>(std::min<std::uint64_t>(*declared, 2 * total));
        reserve_for_entry(bytes, room);
      }
      const std::size_t want = std::min(entry_piece_bytes, room - at);
      bytes.resize(at + want);
      auto got = fill(capped, std::span(bytes.data() + at, want));
      if (!got) {
        bytes.resize(at);
        return corrupt(got.error());
      }
      digest.update(std::span(bytes.data() + at, *got));
      total += *got;
      if (*got < want) break;
    }
    bytes.resize(static_cast<std::size_t>(total));
  } else {
    scratch.resize(entry_piece_bytes);
    for (;;) {
      if (stop.stop_requested()) return cancelled();
      auto got = fill(capped, scratch);
      if (!got) return corrupt(got.error());
      digest.update(std::span(scratch).first(*got));
      total += *got;
      if (*got < scratch.size() || total > *declared) break;
    }
  }
  if (total == *declared) {
    // The end must be there: a byte more than declared is a lie.
    std::uint8_t probe = 0;
    auto got = fill(capped, std::span(&probe, 1));
    if (!got) return corrupt(got.error());
    total += *got;
  }
  if (total != *declared) {
    return std::unexpected(refuse("entry " + core::single_quoted(name) +
                                  " size does not match its header (corrupt or bomb)"));
  }
  return EntryFacts{total, digest.finish_hex()};
}

// The directory checks of an opening: the count, repeated names, unsafe names, names that only
// differ in letter case, and the sum of the declared sizes, all before any data is read.
std::expected<ArchiveIndex, IoError> index_archive(const ZipReader& archive) {
  const std::uint64_t records = archive.record_count();
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(std::min(records, archive_entries_max)));
  std::set<std::string_view> distinct;
  for (std::uint64_t i = 0; i < records; ++i) {
    auto name = archive.name(i);
    if (!name) return std::unexpected(archive_error_text(name.error()));
    names.push_back(std::move(*name));
  }
  for (const std::string& name : names) distinct.insert(name);
  if (distinct.size() > archive_entries_max) {
    return std::unexpected(
        refuse("archive has too many entries (" + std::to_string(distinct.size()) + ")"));
  }
  if (distinct.size() < names.size()) {
    return std::unexpected(
        refuse("archive contains duplicate entries (two entries with the same name)"));
  }

  ArchiveIndex index;
  std::map<std::string, std::string_view> lower_names;
  std::uint64_t declared_total = 0;
  for (std::uint64_t i = 0; i < records; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    if (is_folder_entry(name)) continue;
    if (!is_safe_entry_name(name)) {
      return std::unexpected(refuse(
          "archive contains an unsafe entry name " +
          core::single_quoted(shorten_middle(escape_entry_name(name), names_in_messages_max))));
    }
    auto [earlier, fresh] = lower_names.emplace(core::ascii_lower(name), name);
    if (!fresh) {
      if (earlier->second == name)
        return std::unexpected(
            refuse("archive contains duplicate entry " + core::single_quoted(name)));
      return std::unexpected(
          refuse("archive contains duplicate entries " + core::single_quoted(earlier->second) +
                 " and " + core::single_quoted(name) +
                 " (names that differ only in letter case are the same file on Windows)"));
    }
    auto size = archive.declared_size(i);
    if (!size) return std::unexpected(archive_error_text(size.error()));
    index.files.emplace(name, i);
    declared_total = saturating_add(declared_total, *size);
  }
  if (declared_total > archive_expanded_max_bytes) {
    return std::unexpected(refuse("archive expands beyond the supported size"));
  }
  return index;
}

ManifestIndex index_manifest(const Manifest& manifest) {
  ManifestIndex index;
  for (const ManifestEntry& e : manifest.entries) index.emplace(e.path, &e);
  return index;
}

// Every raster element id of every timeline.
std::set<std::uint64_t> raster_element_ids(const core::Document& doc) {
  std::set<std::uint64_t> ids;
  for (const core::TimelineEntry& tl : core::all_timelines(doc)) {
    for (const core::SharedLayer& layer : *tl.layers) {
      for (const auto& [frame, key] : layer->keys) {
        for (const core::SharedElement& e : key->elements) {
          if (const auto* raw = std::get_if<core::Raw>(&e->type)) ids.insert(raw->id.value);
        }
      }
    }
  }
  return ids;
}

struct TileEntry {
  core::TileKey key;
  std::string name;
};

// Media bytes a thread of the read-ahead takes on; fewer bytes take fewer threads.
constexpr std::uint64_t media_bytes_per_thread = 8'388'608;  // 8 MiB
constexpr unsigned media_threads_max = 4;

// How many threads read `bytes` of media while the document parses on the calling thread.
unsigned media_threads_for(std::uint64_t bytes) {
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  const std::uint64_t wanted = std::max<std::uint64_t>(1, bytes / media_bytes_per_thread);
  return static_cast<unsigned>(std::min<std::uint64_t>({wanted, media_threads_max, cores - 1}));
}

// The media entries of the manifest read on other threads while the document is read and
// parsed, each thread on a reader of its own. Each read is the one load_media would make, and
// load_media takes them in its own order, so every refusal comes as it would have; what was not
// read ahead it reads itself.
class MediaAhead {
 public:
  // Throws std::system_error when the system starts no thread, or opens no reader; fewer
  // helpers only mean less reading ahead.
  MediaAhead(const ZipReader& archive, const ArchiveIndex& entries, std::vector<std::string> names,
             const WrittenMedia* written, unsigned threads)
      : entries_(entries), names_(std::move(names)), written_(written), done_(names_.size()) {
    for (unsigned k = 0; k < threads; ++k) {
      auto sibling = archive.open_sibling();
      if (!sibling) break;
      siblings_.push_back(std::move(*sibling));
    }
    if (siblings_.empty())
      throw std::system_error(std::make_error_code(std::errc::too_many_files_open));
    workers_.reserve(siblings_.size());
    for (const ZipReader& reader : siblings_) {
      try {
        workers_.emplace_back([this, &reader](const std::stop_token& stop) { run(reader, stop); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }

  // Reads no more of the names outside `wanted` and waits for the threads to end; what one of
  // them threw is thrown here.
  void finish(std::set<std::string, std::less<>> wanted) {
    {
      const std::lock_guard lock(mutex_);
      wanted_ = std::move(wanted);
    }
    for (std::jthread& worker : workers_) worker.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

  // The read of `name` once, after finish(); none when it was not read ahead.
  std::optional<std::expected<EntryRead, IoError>> take(std::string_view name) {
    const auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end()) return std::nullopt;
    return std::exchange(done_[static_cast<std::size_t>(it - names_.begin())], std::nullopt);
  }

 private:
  void run(const ZipReader& reader, const std::stop_token& stop) {
    try {
      std::vector<std::uint8_t> scratch;
      while (!stop.stop_requested() && !failed_.load(std::memory_order_relaxed)) {
        const std::size_t k = next_.fetch_add(1, std::memory_order_relaxed);
        if (k >= names_.size()) return;
        const std::string& name = names_[k];
        {
          const std::lock_guard lock(mutex_);
          if (wanted_ && !wanted_->contains(name)) continue;
        }
        // As load_media reads it: only through its digest when a verified save holds the bytes.
        EntryRead read;
        bool held = false;
        if (written_ != nullptr) {
          if (auto it = written_->find(name); it != written_->end()) held = it->second != nullptr;
        }
        auto facts = read_entry<core::Bytes>(reader, entries_, name, asset_entry_max_bytes,
                                             held ? nullptr : &read.bytes, scratch, stop);
        if (!facts) {
          if (facts.error().kind == IoError::Kind::Cancelled) return;
          // The opening ends at this one when the document names it; the rest are left to it.
          done_[k] = std::unexpected(facts.error());
          failed_.store(true, std::memory_order_relaxed);
          return;
        }
        read.size = facts->size;
        read.sha256 = std::move(facts->sha256);
        done_[k] = std::move(read);
      }
    } catch (...) {
      failed_.store(true, std::memory_order_relaxed);
      const std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }

  const ArchiveIndex& entries_;
  const std::vector<std::string> names_;
  const WrittenMedia* written_;
  std::vector<ZipReader> siblings_;
  std::mutex mutex_;
  std::optional<std::set<std::string, std::less<>>> wanted_;  // under mutex_
  std::exception_ptr failure_;                                // under mutex_ until finish()
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  // By the position of the name; each slot the thread's that took the name, until finish().
  std::vector<std::optional<std::expected<EntryRead, IoError>>> done_;
  std::vector<std::jthread>
      workers_;  // last: stopped and joined before the members they use go away
};

// What an opening collects; the document is built up in place.
struct Opening {
  const ZipReader& archive;
  ArchiveIndex entries;
  // The media bytes a save has just written, by entry name, when the opening verifies that
  // save: those entries are read through their digests only, and the manifest digest they
  // match, taken from these bytes as they were written, proves them equal.
  const WrittenMedia* written = nullptr;
  Manifest manifest;
  ManifestIndex manifest_index;
  LoadedProject result;
  std::vector<std::uint8_t> scratch;  // the pieces of entries that are only digested
  // The media being read while the document parses; none once they are loaded, or when no
  // thread could be started.
  std::optional<MediaAhead> media_ahead;

  // The entry read once (its bytes kept, or only digested), which passed the manifest
  // check; its digest is the manifest's.
  std::expected<EntryRead, IoError> read_checked(std::string_view name, std::uint64_t limit,
                                                 EntryKeep keep = EntryKeep::bytes) {
    return checked(name, read_archive_entry(archive, entries, name, limit, keep, scratch));
  }
  std::expected<EntryRead, IoError> checked(std::string_view name,
                                            std::expected<EntryRead, IoError> read) const {
    if (!read) return read;
    if (auto ok = check_entries_against_manifest(manifest_index, name, read->size,
                                                 [&] { return read->sha256; });
        !ok) {
      return std::unexpected(ok.error());
    }
    return read;
  }
  const std::string& checked_digest(std::string_view name) const {
    return manifest_index.at(name)->sha256;
  }

  std::expected<void, IoError> read_manifest();
  void start_media_ahead();
  std::expected<void, IoError> read_document();
  std::expected<void, IoError> load_media();
  std::expected<void, IoError> load_tiles();
  std::expected<void, IoError> validate();
};

std::expected<void, IoError> Opening::read_manifest() {
  auto bytes = read_archive_entry(archive, entries, manifest_entry, manifest_max_bytes);
  if (!bytes) return std::unexpected(bytes.error());
  auto parsed = parse_manifest_json(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!parsed) return std::unexpected(manifest_json_error(parsed.error()));
  manifest = std::move(*parsed);
  if (manifest.format != project_format_word) {
    return std::unexpected(
        refuse("not a KINU project (format " + quoted_short(manifest.format) + ")"));
  }
  if (manifest.schema_version > supported_schema) {
    return std::unexpected(
        IoError::version("This project was saved with a newer schema (version " +
                         std::to_string(manifest.schema_version) + ") by app version " +
                         shorten_middle(manifest.app_version, names_in_messages_max) +
                         ". This app supports schema version " + std::to_string(supported_schema) +
                         "; update the app to open it. The file was not modified."));
  }
  manifest_index = index_manifest(manifest);
  for (const ManifestEntry& e : manifest.entries) {
    if (e.path.starts_with(assets_prefix)) continue;  // absent media are reported, not refused
    if (!entries.files.contains(e.path)) {
      return std::unexpected(
          refuse("entry " + quoted_short(e.path) +
                 " listed in the manifest is missing (corrupt or truncated file)"));
    }
  }
  return {};
}

// The listed media entries the archive holds, each once, in the manifest's order (the order
// a save writes them in).
void Opening::start_media_ahead() {
  std::vector<std::string> names;
  std::set<std::string_view> listed;
  for (const ManifestEntry& e : manifest.entries) {
    if (e.path.starts_with(assets_prefix) && entries.files.contains(e.path) &&
        listed.insert(e.path).second) {
      names.push_back(e.path);
    }
  }
  if (names.empty()) return;
  std::uint64_t bytes = 0;
  for (const std::string& name : names) {
    if (auto size = archive.declared_size(entries.files.at(name)))
      bytes = saturating_add(bytes, *size);
  }
  try {
    media_ahead.emplace(archive, entries, std::move(names), written, media_threads_for(bytes));
  } catch (const std::system_error&) {
    // No second thread: load_media reads every entry itself.
  }
}

std::expected<void, IoError> Opening::read_document() {
  start_media_ahead();
  PageBuffer text;  // dropped once parsed
  auto read = read_entry(archive, entries, document_entry, document_max_bytes, &text, scratch, {});
  if (!read) return std::unexpected(read.error());
  if (auto ok = check_entries_against_manifest(manifest_index, document_entry, read->size,
                                               [&] { return read->sha256; });
      !ok) {
    return std::unexpected(ok.error());
  }
  auto doc = parse_document_json(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  text = PageBuffer();
  if (!doc) return std::unexpected(document_json_error(doc.error()));
  if (doc->schema > supported_schema) {
    return std::unexpected(IoError::version("document schema " + std::to_string(doc->schema) +
                                            " is newer than supported (" +
                                            std::to_string(supported_schema) + ")"));
  }
  result.document = std::move(*doc);
  if (auto repaired = core::repair_guides(result.document)) {
    result.warnings.push_back(std::move(*repaired));
    result.guides_repaired = true;
  }
  return {};
}

std::expected<void, IoError> Opening::load_media() {
  if (media_ahead) {
    std::set<std::string, std::less<>> wanted;
    for (const auto& [id, slot] : result.document.assets) wanted.insert(asset_entry_name(*slot));
    media_ahead->finish(std::move(wanted));
  }
  for (auto& [id, slot] : result.document.assets) {
    const core::Asset& asset = *slot;
    const std::string name = asset_entry_name(asset);
    if (!is_safe_entry_name(name)) {
      return std::unexpected(
          refuse("asset " + quoted_short(asset.name) + " has an unsafe storage name"));
    }
    if (!entries.files.contains(name)) {
      result.missing_media.push_back(asset.name);
      result.warnings.push_back("Media " + quoted_short(asset.name) + " (" +
                                shorten_middle(asset.source_name, names_in_messages_max) +
                                ") is missing from the project; relink it from the Library.");
      continue;
    }
    // A verified save holds the bytes already: the entry need only prove it equals them.
    core::SharedBytes held;
    if (written) {
      if (auto it = written->find(name); it != written->end()) held = it->second;
    }
    auto ahead = media_ahead ? media_ahead->take(name) : std::nullopt;
    auto read = ahead ? checked(name, std::move(*ahead))
                      : read_checked(name, asset_entry_max_bytes,
                                     held ? EntryKeep::digest : EntryKeep::bytes);
    if (!read) return std::unexpected(read.error());
    // The bytes matched their manifest line, digest included: that digest is theirs.
    if (checked_digest(name) != asset.sha256) {
      return std::unexpected(
          refuse("asset " + quoted_short(asset.name) + " does not match its recorded hash"));
    }
    core::shared_mut(slot).content =
        held ? held : std::make_shared<core::Bytes>(std::move(read->bytes));
  }
  media_ahead.reset();  // the reads of entries no asset named go with it
  return {};
}

std::expected<void, IoError> Opening::load_tiles() {
  // Every tile name is tested before any tile is read.
  std::map<std::uint64_t, std::vector<TileEntry>> groups;
  for (const auto& [name, at] : entries.files) {
    if (name.size() < raster_prefix.size() || !name.starts_with(raster_prefix)) continue;
    auto tile = parse_tile_name(std::string_view(name).substr(raster_prefix.size()));
    if (!tile)
      return std::unexpected(refuse("unexpected raster entry " + core::single_quoted(name)));
    groups[tile->element].push_back({tile->key, name});
  }

  const std::set<std::uint64_t> known = raster_element_ids(result.document);
  DecodedTiles decoded;
  for (const auto& [element, tiles] : groups) {
    core::TileMap map;
    for (const TileEntry& t : tiles) {
      auto read = read_checked(t.name, tile_entry_max_bytes);
      if (!read) return std::unexpected(read.error());
      if (!known.contains(element)) continue;  // checked, never decoded
      auto image = decode_png(read->bytes, tile_max_side);
      if (!image) return std::unexpected(image.error());
      if (image->width != core::tile_side_px || image->height != core::tile_side_px) {
        return std::unexpected(refuse("raster tile " + core::single_quoted(t.name) +
                                      " has the wrong size " + std::to_string(image->width) + "x" +
                                      std::to_string(image->height)));
      }
      auto pixels = std::make_shared<core::Tile>();
      std::memcpy(pixels->data(), image->rgba.data(), core::tile_bytes);
      map[t.key] = std::move(pixels);
    }
    decoded.emplace(element, std::move(map));
  }

  std::set<std::uint64_t> received;
  attach_raster_tiles(decoded, received, result.document.root.layers);
  for (auto& [id, symbol] : result.document.symbols) {
    attach_raster_tiles(decoded, received, core::shared_mut(symbol).timeline.layers);
  }
  for (const auto& [element, tiles] : groups) {
    if (!received.contains(element)) {
      result.warnings.push_back("Ignored paint tiles for unknown element " +
                                std::to_string(element) + ".");
    }
  }
  return {};
}

std::expected<void, IoError> Opening::validate() {
  std::vector<core::LoadProblem> problems =
      shorten_problem_texts(core::validate_document(result.document));
  const std::vector<std::string> errors = error_problem_texts(problems);
  if (!errors.empty())
    return std::unexpected(refuse("the project is structurally invalid: " + join_problems(errors)));
  ProblemCursor cursor{std::move(problems)};
  while (auto warning = next_warning(cursor)) {
    // The asset's own note, made where its bytes were missed, says it for the user.
    if (warning->kind == core::LoadProblem::Kind::MissingAssetData) continue;
    if (std::find(result.warnings.begin(), result.warnings.end(), warning->text) !=
        result.warnings.end())
      continue;
    result.warnings.push_back(std::move(warning->text));
  }
  return {};
}

}  // namespace

IoError archive_error_text(const ZipFailure& failure) {
  return refuse("archive error: " + failure.text);
}

IoError manifest_json_error(const core::json::Error& error) {
  return refuse("manifest.json is invalid: " + json_error_detail(error));
}

IoError document_json_error(const core::json::Error& error) {
  return refuse("document.json is invalid: " + json_error_detail(error));
}

std::string escape_entry_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = core::utf8_sequence_length(name, i);
    if (n == 0) {
      out += escape_display_char(0xFFFD);  // a byte that begins no character
      ++i;
      continue;
    }
    const char c = name[i];
    if (n == 1 && (c == '\\' || c == '\'' || c == '"')) {
      out += '\\';
      out += c;
      ++i;
      continue;
    }
    char32_t ch =
        n == 1 ? static_cast<unsigned char>(c) : static_cast<unsigned char>(c) & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
      ch = (ch << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
    out += escape_display_char(ch);
    i += n;
  }
  return out;
}

std::expected<EntryRead, IoError> read_archive_entry(const ZipReader& archive,
                                                     const ArchiveIndex& index,
                                                     std::string_view name, std::uint64_t limit,
                                                     EntryKeep keep,
                                                     std::vector<std::uint8_t>& scratch) {
  EntryRead out;
  auto facts = read_entry<core::Bytes>(
      archive, index, name, limit, keep == EntryKeep::bytes ? &out.bytes : nullptr, scratch, {});
  if (!facts) return std::unexpected(facts.error());
  out.size = facts->size;
  out.sha256 = std::move(facts->sha256);
  return out;
}

std::expected<std::vector<std::uint8_t>, IoError> read_archive_entry(const ZipReader& archive,
                                                                     const ArchiveIndex& index,
                                                                     std::string_view name,
                                                                     std::uint64_t limit) {
  std::vector<std::uint8_t> unused;
  auto read = read_archive_entry(archive, index, name, limit, EntryKeep::bytes, unused);
  if (!read) return std::unexpected(read.error());
  return std::move(read->bytes);
}

std::expected<void, IoError> check_entries_against_manifest(
    const ManifestIndex& manifest, std::string_view name, std::uint64_t size,
    const std::function<std::string()>& digest) {
  auto line = manifest.find(name);
  if (line == manifest.end()) {
    return std::unexpected(
        refuse("entry " + core::single_quoted(name) + " is not listed in the manifest"));
  }
  if (line->second->bytes != size || digest() != line->second->sha256) {
    return std::unexpected(refuse("entry " + core::single_quoted(name) +
                                  " failed its integrity check (corrupt file)"));
  }
  return {};
}

void attach_raster_tiles(const DecodedTiles& decoded, std::set<std::uint64_t>& received,
                         core::LayerList& layers) {
  const auto wants_tiles = [&](const core::SharedElement& e) {
    const auto* raw = std::get_if<core::Raw>(&e->type);
    return raw != nullptr && decoded.contains(raw->id.value);
  };
  for (core::SharedLayer& layer_slot : layers) {
    const bool any =
        std::any_of(layer_slot->keys.begin(), layer_slot->keys.end(), [&](const auto& entry) {
          return std::any_of(entry.second->elements.begin(), entry.second->elements.end(),
                             wants_tiles);
        });
    if (!any) continue;
    core::Layer& layer = core::shared_layer_mut(layer_slot);
    for (auto& [frame, key_slot] : layer.keys.mut()) {
      if (std::none_of(key_slot->elements.begin(), key_slot->elements.end(), wants_tiles)) continue;
      core::Keyframe& key = core::shared_keyframe_mut(key_slot);
      for (core::SharedElement& element_slot : key.elements) {
        if (!wants_tiles(element_slot)) continue;
        auto& raw = std::get<core::Raw>(core::shared_element_mut(element_slot).type);
        raw.tiles = decoded.at(raw.id.value);
        received.insert(raw.id.value);
      }
    }
  }
}

std::expected<LoadedProject, IoError> read_project_archive(UniqueFd file,
                                                           const WrittenMedia* written) {
  if (auto announced = announced_entry_count(file.get());
      announced && *announced > archive_entries_max) {
    return std::unexpected(
        refuse("archive has too many entries (" + std::to_string(*announced) + ")"));
  }
  auto archive = ZipReader::open(std::move(file));
  if (!archive) {
    return std::unexpected(
        refuse("not a valid KINU project (corrupt or truncated archive): " + archive.error().text));
  }
  auto entries = index_archive(*archive);
  if (!entries) return std::unexpected(entries.error());

  Opening opening{*archive, std::move(*entries), written, {}, {}, {}, {}, {}};
  for (auto step : {&Opening::read_manifest, &Opening::read_document, &Opening::load_media,
                    &Opening::load_tiles, &Opening::validate}) {
    if (auto ok = (opening.*step)(); !ok) return std::unexpected(ok.error());
  }
  return std::move(opening.result);
}

std::expected<LoadedProject, IoError> open_project(const fs::path& path,
                                                   const WrittenMedia* written) {
  if (auto kind = refuse_special_file(path); !kind) return std::unexpected(kind.error());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(os_error(errno));
  if (static_cast<std::uint64_t>(st.st_size) > project_file_max_bytes) {
    return std::unexpected(refuse("the file is larger than the supported maximum"));
  }
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::unexpected(os_error(errno));
  return read_project_archive(std::move(file), written);
}

}  // namespace kinu::io
