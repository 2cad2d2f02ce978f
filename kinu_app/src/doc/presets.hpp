// The document presets: named stage sizes with a frame rate in five categories, their lookups,
// the frame-rate choices, and the texts that describe a size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kinu::app::doc {

// In the order of the dialog's category tabs, which `preset_categories` names.
enum class PresetCategory : std::uint8_t { CharacterAnimation, Social, Game, Web, Advanced };
// The line picture of a preset's card: a film strip, a monitor, corner marks, a square, a phone,
// or a frame of the preset's proportions.
enum class PresetPicture : std::uint8_t { Frame, FilmStrip, Monitor, Corners, Square, Phone };

struct DocPreset {
  PresetCategory category = PresetCategory::Advanced;
  std::string_view name;  // unique in the table; the lookup key
  std::string_view fps;   // as the user would type it, parsed only when a document is made
  std::string_view description;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PresetPicture picture = PresetPicture::Frame;
};

// Every preset, in the order the dialog lists them.
std::span<const DocPreset> doc_presets();

// The categories' names, indexed by `PresetCategory`.
inline constexpr std::array<std::string_view, 5> preset_categories{"Character Animation", "Social",
                                                                   "Game", "Web", "Advanced"};
static_assert(preset_categories.size() == static_cast<std::size_t>(PresetCategory::Advanced) + 1,
              "a name for each category");
// The presets of the start screen's quick cards, in card order.
inline constexpr std::array<std::string_view, 5> quick_preset_names{"Full HD", "HD", "4K UHD",
                                                                    "Vertical", "Square"};
// The frame rates offered beside the free text.
inline constexpr std::array<std::string_view, 9> fps_choices{"12",    "15", "23.976", "24", "25",
                                                             "29.97", "30", "50",     "60"};

// A category index above the last counts as the last.
std::size_t clamped_category(std::size_t index);

// The presets of `table` in the category, in table order.
std::vector<const DocPreset*> presets_of_category(std::span<const DocPreset> table,
                                                  PresetCategory category);

// Byte for byte: no case folding, no trimming.
std::optional<DocPreset> preset_by_name(std::string_view name);
// The presets of the category at `index` (clamped), in table order.
std::vector<DocPreset> presets_in_category(std::size_t index);
// The size equal and the trimmed frame-rate text equal to the preset's.
bool preset_matches(const DocPreset& preset, std::uint32_t width, std::uint32_t height,
                    std::string_view fps_text);
// Takes the preset's size and frame-rate text; whatever else the form holds stays.
void apply_preset(const DocPreset& preset, std::uint32_t& width, std::uint32_t& height,
                  std::string& fps_text);

// "{name}  ·  {w} × {h} px  ·  {fps} fps": list rows and card labels.
std::string preset_label(const DocPreset& preset);
// "{w} × {h} · {fps} fps".
std::string preset_card_subtitle(const DocPreset& preset);
// "16:9" while both reduced sides are at most 32, else the width over the height as "8.09:1".
std::string aspect_text(std::uint32_t width, std::uint32_t height);
// "{w} × {h} px · {aspect} · {fps} fps" with the frame-rate text trimmed but not parsed.
std::string size_summary(std::uint32_t width, std::uint32_t height, std::string_view fps_text);

}  // namespace kinu::app::doc
