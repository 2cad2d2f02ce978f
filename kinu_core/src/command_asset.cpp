// Asset and bitmap commands: importing, renaming, filing, relinking and deleting library media,
// and placing an image on the stage.
#include "command_exec.hpp"

#include "sha256.hpp"
#include "text.hpp"
#include "time.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kinu::core::exec {

namespace {

// Extensions name the archive entry "assets/{sha256}.{ext}", so they stay short and plain.
constexpr std::size_t ext_max_chars = 8;

bool valid_extension(std::string_view ext) {
  if (ext.empty() || ext.size() > ext_max_chars) return false;
  for (const char c : ext) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The digest the content really has, or the refusal when the stated one names other bytes:
// every cache keyed by digest (bitmaps, the manifest, the audio cache) would show stale media.
std::expected<std::string, CoreError> content_digest(const Asset& asset,
                                                     std::string_view mismatch) {
  std::string digest = sha256_hex(*asset.content);
  if (!same_sha256(asset.sha256, digest)) return refuse(std::string(mismatch));
  return digest;
}

std::expected<Asset*, CoreError> asset_mut(Document& doc, AssetId id) {
  const auto it = doc.assets.find(id);
  if (it == doc.assets.end()) return std::unexpected(doc.asset(id).error());
  return &shared_mut(it->second);
}

// A text already checked (its refusal comes before the lookup) stored in one field of an asset.
Result store_text(Document& doc, AssetId id, std::expected<std::string, CoreError> text,
                  std::string Asset::*field) {
  if (!text) return std::unexpected(text.error());
  const auto asset = asset_mut(doc, id);
  if (!asset) return std::unexpected(asset.error());
  (*asset)->*field = std::move(*text);
  return ApplyOutcome{};
}

// The clips of this asset on main-timeline layers that run past `length`, and those layers' names.
struct ClipsPastEnd {
  std::size_t count = 0;
  std::vector<std::string> layers;
};

ClipsPastEnd clips_past_end(const Document& doc, AssetId asset, std::uint64_t length) {
  ClipsPastEnd found;
  for (const auto& layer : doc.root.layers) {
    const std::size_t count = count_clips_past_end(layer->clips, asset, length);
    if (count == 0) continue;
    found.count += count;
    found.layers.push_back(layer->name);
  }
  return found;
}

std::string joined_quoted(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) {
    if (!text.empty()) text += ", ";
    text += single_quoted(name);
  }
  return text;
}

}  // namespace

Result run(Document& doc, const Command::AssetAdd& k) {
  const Asset& given = k.asset;
  if (!given.content) return refuse("Imported asset has no data.");
  if (given.content->empty()) return refuse("Imported asset is empty.");
  if (!is_sha256_hex(given.sha256)) return refuse("Asset hash must be a 64-character hex SHA-256.");
  auto digest = content_digest(given, "Asset hash does not match the imported data.");
  if (!digest) return std::unexpected(digest.error());
  if (!valid_extension(given.ext)) return refuse("Asset extension is invalid.");
  auto name = validate_name(given.name, "Asset name");
  if (!name) return std::unexpected(name.error());
  auto folder = normalise_folder_path(given.folder);
  if (!folder) return std::unexpected(folder.error());

  // The record's content buffer is shared, not copied.
  auto asset = std::make_shared<Asset>(given);
  asset->id = AssetId{doc.next_id++};
  asset->name = std::move(*name);
  asset->folder = std::move(*folder);
  asset->sha256 = std::move(*digest);
  doc.assets.emplace(asset->id, asset);
  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(asset->id));
  return outcome;
}

Result run(Document& doc, const Command::AssetRename& k) {
  return store_text(doc, k.asset, validate_name(k.name, "Asset name"), &Asset::name);
}

Result run(Document& doc, const Command::AssetSetFolder& k) {
  return store_text(doc, k.asset, normalise_folder_path(k.folder), &Asset::folder);
}

Result run(Document& doc, const Command::AssetRelink& k) {
  const auto found = doc.asset(k.asset);
  if (!found) return std::unexpected(found.error());
  const Asset& replacement = k.replacement;
  if ((*found)->kind.type.index() != replacement.kind.type.index()) {
    return refuse("A bitmap can only be relinked to an image, and audio to audio.");
  }
  if (!replacement.content || replacement.content->empty())
    return refuse("The replacement file has no data.");
  auto digest = content_digest(replacement, "The replacement file's hash does not match its data.");
  if (!digest) return std::unexpected(digest.error());
  // The extension names the stored entry just as an imported asset's does.
  if (!valid_extension(replacement.ext)) return refuse("Asset extension is invalid.");

  Asset& asset = **asset_mut(doc, k.asset);
  asset.kind = replacement.kind;
  asset.sha256 = std::move(*digest);
  asset.ext = replacement.ext;
  asset.source_name = replacement.source_name;
  asset.content = replacement.content;

  const auto* audio = std::get_if<AssetKind::Audio>(&asset.kind.type);
  if (!audio) return ApplyOutcome{};
  // A sound without a sample rate has no samples to play: every clip of it runs past its end.
  const ClipsPastEnd past = clips_past_end(doc, k.asset, audio_length(*audio).value_or(0));
  if (past.count == 0) return ApplyOutcome{};
  ApplyOutcome outcome;
  outcome.message = "The new file is shorter than " + std::to_string(past.count) + " clip(s) on " +
                    joined_quoted(past.layers) +
                    ": they keep their place and length and play silence after the file ends.";
  return outcome;
}

Result run(Document& doc, const Command::AssetDelete& k) {
  if (const auto found = doc.asset(k.asset); !found) return std::unexpected(found.error());
  if (const std::size_t uses = count_asset_uses(doc, k.asset); uses > 0) {
    return refuse("This asset is still used " + std::to_string(uses) +
                  " time(s) in the document. Remove those uses first.");
  }
  doc.assets.erase(k.asset);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::PlaceBitmap& k) {
  const auto found = doc.asset(k.asset);
  if (!found) return std::unexpected(found.error());
  const auto* image = std::get_if<AssetKind::Bitmap>(&(*found)->kind.type);
  if (!image) return refuse("Only image assets can be placed on the stage.");
  if (!std::isfinite(k.at.x) || !std::isfinite(k.at.y)) return refuse("Position must be finite.");

  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  // The id is taken once nothing can refuse any more, so a refusal leaves the counter alone.
  BitmapElement bitmap;
  bitmap.id = ElementId{doc.next_id++};
  bitmap.link = bitmap.id.value;
  bitmap.asset = k.asset;
  bitmap.xform.x = k.at.x;
  bitmap.xform.y = k.at.y;
  // The pivot is the image's centre, so the centre lands on the given point.
  bitmap.pivot = Pt{image->width / 2.0, image->height / 2.0};
  bitmap.smooth = true;
  (*key)->elements.push_back(std::make_shared<Element>(Element{bitmap}));
  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(bitmap.id));
  return outcome;
}

}  // namespace kinu::core::exec
