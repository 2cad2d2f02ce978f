// The preset table and the texts written from a size and a frame-rate text.
#include "doc/presets.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "text.hpp"

namespace kinu::app::doc {
namespace {

// Reduced sides above this are written as a decimal ratio instead.
constexpr std::uint32_t aspect_side_max = 32;

// Holds the built-in document presets in one constant table and answers lookups, form checks and
// descriptive texts from it. Lookups scan the table front to back, so its order is the order
// callers see, within a category too. The entries live as long as the program, so the span and the
// string views handed out stay valid. Frame rates remain text throughout; they are compared and
// printed without being parsed.
constexpr std::array<DocPreset, 13> presets{{
    {PresetCategory::CharacterAnimation, "Full HD", "24",
     "The usual size for cartoons and YouTube: 16:9, 24 frames per second.", 1920, 1080,
     PresetPicture::Monitor},
    {PresetCategory::CharacterAnimation, "HD", "24",
     "Smaller 16:9 frames: quicker to draw, play and export.", 1280, 720, PresetPicture::FilmStrip},
    {PresetCategory::CharacterAnimation, "4K UHD", "24",
     "Very large 16:9 frames for high-resolution output (slower to draw and export).", 3840, 2160,
     PresetPicture::Corners},
    {PresetCategory::CharacterAnimation, "Animating on twos", "12",
     "Full HD at 12 frames per second: one drawing per 2 frames of a 24 fps film.", 1920, 1080},
    {PresetCategory::Social, "Square", "30", "1:1 for feeds (Instagram, Facebook).", 1080, 1080,
     PresetPicture::Square},
    {PresetCategory::Social, "Vertical", "30", "9:16 for TikTok, YouTube Shorts and Reels.", 1080,
     1920, PresetPicture::Phone},
    {PresetCategory::Social, "Portrait 4:5", "30",
     "The tallest size most feeds show without cropping.", 1080, 1350},
    {PresetCategory::Game, "Game HD", "60", "60 frames per second for smooth game animation.", 1280,
     720},
    {PresetCategory::Game, "Sprite", "24", "One character or prop, for a sprite sheet export.", 512,
     512},
    {PresetCategory::Web, "Banner 728 \u00d7 90", "24", "Leaderboard web banner.", 728, 90},
    {PresetCategory::Web, "Rectangle 300 \u00d7 250", "24", "Medium rectangle web ad.", 300, 250},
    {PresetCategory::Advanced, "Legacy small stage", "24",
     "The small stage that older files of earlier animation programs often use.", 550, 400},
    {PresetCategory::Advanced, "NTSC video", "29.97",
     "Full HD at 29.97 fps (30000/1001) for broadcast-style video.", 1920, 1080},
}};

// Writes the sides as given; the ratio is reduced separately in aspect_text.
std::string dimensions(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + " \u00d7 " + std::to_string(height);
}

}  // namespace

std::span<const DocPreset> doc_presets() { return presets; }

// With five categories, index 7 becomes 4. presets_in_category relies on this before its cast, so
// that the cast yields a real category.
std::size_t clamped_category(std::size_t index) {
  return std::min(index, preset_categories.size() - 1);
}

// The result is a copy, but its string views still point at the table's literals, so it can be
// kept freely.
std::optional<DocPreset> preset_by_name(std::string_view name) {
  const auto it = std::find_if(presets.begin(), presets.end(),
                               [&](const DocPreset& p) { return p.name == name; });
  if (it == presets.end()) return std::nullopt;
  return *it;
}

// The pointers refer into `table`, so a caller that passes its own storage must keep it alive and
// unmoved while using them. A category without presets gives an empty list.
std::vector<const DocPreset*> presets_of_category(std::span<const DocPreset> table,
                                                  PresetCategory category) {
  std::vector<const DocPreset*> out;
  for (const DocPreset& p : table) {
    if (p.category == category) out.push_back(&p);
  }
  return out;
}

std::vector<DocPreset> presets_in_category(std::size_t index) {
  const std::vector<const DocPreset*> found =
      presets_of_category(doc_presets(), static_cast<PresetCategory>(clamped_category(index)));
  std::vector<DocPreset> out;
  out.reserve(found.size());
  for (const DocPreset* p : found) out.push_back(*p);
  return out;
}

// The rate is compared as text: " 24 " matches "24", but "24.0" does not, although the numbers are
// equal.
bool preset_matches(const DocPreset& preset, std::uint32_t width, std::uint32_t height,
                    std::string_view fps_text) {
  return width == preset.width && height == preset.height &&
         core::trim_white_space(fps_text) == preset.fps;
}

// With a table preset, preset_matches holds for the three values afterwards, because the table's
// rates have no outer spaces.
void apply_preset(const DocPreset& preset, std::uint32_t& width, std::uint32_t& height,
                  std::string& fps_text) {
  width = preset.width;
  height = preset.height;
  fps_text = std::string(preset.fps);
}

std::string preset_label(const DocPreset& preset) {
  return std::string(preset.name) + "  \u00b7  " + dimensions(preset.width, preset.height) +
         " px  \u00b7  " + std::string(preset.fps) + " fps";
}

std::string preset_card_subtitle(const DocPreset& preset) {
  return dimensions(preset.width, preset.height) + " \u00b7 " + std::string(preset.fps) + " fps";
}

std::string aspect_text(std::uint32_t width, std::uint32_t height) {
  // A side of 0 counts as 1, so the gcd is at least 1 and the divisions below are defined.
  const std::uint32_t w = std::max(width, 1u);
  const std::uint32_t h = std::max(height, 1u);
  const std::uint32_t g = std::gcd(w, h);
  // For 1920 by 1080 the gcd is 120, which gives "16:9". For 728 by 90 it is 2, and 364:45 exceeds
  // the limit, so the decimal form "8.09:1" is written.
  if (w / g <= aspect_side_max && h / g <= aspect_side_max)
    return std::to_string(w / g) + ":" + std::to_string(h / g);
  char text[48];
  // The numerator is the width as given, so 0 by 1080 reads "0.00:1", while 0 by 0 already left
  // above as "1:1". The longest text, from a ten-digit width over a height of 1, fits the buffer
  // easily.
  std::snprintf(text, sizeof text, "%.2f:1", static_cast<double>(width) / static_cast<double>(h));
  return text;
}

// The rate is printed even when it is no number, so a half-typed field shows up as it stands.
std::string size_summary(std::uint32_t width, std::uint32_t height, std::string_view fps_text) {
  return dimensions(width, height) + " px \u00b7 " + aspect_text(width, height) + " \u00b7 " +
         std::string(core::trim_white_space(fps_text)) + " fps";
}

}  // namespace kinu::app::doc
