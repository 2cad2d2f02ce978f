// The font registry: named font data, families as ordered font lists, and the
// faces baked on demand for each (family, size, pixels per point), rebuilt
// between frames. The interface's fonts stand in for the platform's Segoe UI pair.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

#include "ui/error.hpp"

namespace kinu::ui {

struct FontFamily {
  enum class Kind : std::uint8_t { Proportional, Monospace, Named };
  Kind kind = Kind::Proportional;
  std::string name;  // Named only

  static FontFamily proportional() { return {Kind::Proportional, {}}; }
  static FontFamily monospace() { return {Kind::Monospace, {}}; }
  static FontFamily named(std::string name) { return {Kind::Named, std::move(name)}; }
  auto operator<=>(const FontFamily&) const = default;
};

struct FontId {
  float size = 13;  // points
  FontFamily family;

  static FontId proportional(float size) { return {size, FontFamily::proportional()}; }
  bool operator==(const FontId&) const = default;
};

// How a face sits among the others of its family.
struct FontTweak {
  float scale = 1;            // glyph size relative to the requested size
  float y_offset_factor = 0;  // vertical shift as a fraction of the size
  float y_offset = 0;         // vertical shift, points
  bool operator==(const FontTweak&) const = default;
};

struct FontData {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the whole font file
  std::uint32_t index = 0;                                 // face within the file
  FontTweak tweak;
};

struct FontDefinitions {
  std::map<std::string, FontData> font_data;
  // Ordered lists of font names; the first face that has a glyph draws it.
  std::map<FontFamily, std::vector<std::string>> families;
};

// The toolkit's own fonts: proportional "Open Sans" then "DejaVu Sans", monospace
// "DejaVu Sans Mono" then "DejaVu Sans". Faces whose files are missing are left out.
FontDefinitions default_font_definitions();

// A font file is usable when it reads completely, parses, has every table of its
// directory inside the file, a non-zero units-per-em, a character map of at least
// 4 bytes and glyphs for "A", "g" and "0". The error says which check failed.
std::expected<void, UiError> check_font_bytes(std::span<const std::uint8_t> bytes);
std::expected<FontData, UiError> read_font_file(const std::filesystem::path& path);

// Where a font file of the platform's system fonts is found ("segoeui.ttf",
// "seguisb.ttf"): in KINU_FONTS_DIR when that is set (even empty); else in
// "Fonts" under SystemRoot when that is set; else, on this platform, at the
// installed stand-in (Open Sans Regular and Semibold for the two Segoe UI files),
// and for other names under "C:\Windows\Fonts".
std::filesystem::path system_font_path(std::string_view file_name);

// A face ready to draw: the size to hand the library's text calls (points) for the
// requested size.
struct ResolvedFont {
  ImFont* font = nullptr;
  float draw_size = 13;
};

class FontRegistry {
 public:
  FontRegistry();
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // Takes effect at the next rebuild, between frames.
  void set_definitions(FontDefinitions definitions);
  const FontDefinitions& definitions() const { return pending_ ? *pending_ : current_; }

  // The face for `id`; when it is not baked yet, the nearest baked face of the
  // family stands in for this frame and the exact one is baked before the next.
  ResolvedFont resolve(const FontId& id, float pixels_per_point);
  // Whether that face is baked at exactly that size.
  bool is_exact(const FontId& id, float pixels_per_point) const;

  // Between frames: bakes every face asked for since the last rebuild, and the
  // `always` faces, dropping those unused for a while, when anything changed.
  // True when the atlas was rebuilt and its texture must be uploaded again.
  bool rebuild_if_needed(ImFontAtlas& atlas, float pixels_per_point,
                         std::span<const FontId> always);
  std::uint64_t rebuilds() const { return rebuilds_; }

  // The faces baked now, one line each, for the next start: given back to `expect_faces`, they
  // are baked at the first rebuild at the same pixels per point, so that the first frame draws
  // every text at its own size and the atlas is not baked again for it. Lines that do not read
  // as faces are left out; at most `expected_faces_max` are taken.
  std::string baked_faces_text() const;
  void expect_faces(std::string_view text);
  static constexpr std::size_t expected_faces_max = 64;
  // Faces for a start that has none of a last run (a first start): baked at the next rebuild
  // at its pixels per point, beside those asked for; at most `expected_faces_max` are taken.
  void expect_faces(std::span<const FontId> ids);
  // Whether faces of either kind are waiting for the next rebuild.
  bool expects_faces() const { return !expected_.empty() || !expected_ids_.empty(); }

 private:
  struct Key {
    FontFamily family;
    int quarter_px;  // size × pixels per point × 4, rounded
    auto operator<=>(const Key&) const = default;
  };
  struct Baked {
    ImFont* font = nullptr;
    float nominal_px = 0;
    std::uint64_t last_used = 0;
  };
  static Key key_of(const FontId& id, float pixels_per_point);
  ImFont* bake(ImFontAtlas& atlas, const Key& key, float pixels_per_point);

  FontDefinitions current_;
  std::unique_ptr<FontDefinitions> pending_;
  std::map<Key, Baked> baked_;
  std::set<Key> wanted_;
  std::set<Key> expected_;
  float expected_ppp_ = 0;
  std::vector<FontId> expected_ids_;
  float baked_ppp_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t rebuilds_ = 0;
};

}  // namespace kinu::ui
