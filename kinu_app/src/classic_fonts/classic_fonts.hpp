// The Classic font set: the two system faces (regular and semibold) registered with the
// toolkit as "Segoe UI" and "Segoe UI Semibold", the "Title" family, the text-style table
// and button padding of both styles, and the flag "classic_fonts_on" that interface code
// reads to size its Classic texts.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "ui/context.hpp"
#include "ui/fonts.hpp"
#include "ui/geometry.hpp"
#include "ui/style.hpp"

namespace kinu::app::classic_fonts {

inline constexpr std::string_view regular_file = "segoeui.ttf";
inline constexpr std::string_view semibold_file = "seguisb.ttf";
inline constexpr std::string_view regular_name = "Segoe UI";
inline constexpr std::string_view semibold_name = "Segoe UI Semibold";
inline constexpr std::string_view title_family = "Title";
// How large each face draws relative to the size asked for.
inline constexpr float regular_glyph_scale = 0.86f;
inline constexpr float semibold_glyph_scale = 0.925f;

// Both faces, regular first; there is never a pair with one face.
struct ClassicFontPair {
  ui::FontData regular;
  ui::FontData semibold;
};

// The whole file at `path` when it passes the toolkit's font check; nothing otherwise.
std::optional<ui::FontData> load_font_file(const std::filesystem::path& path);

// Where the two files are looked for. KINU_FONTS_DIR when it is set (unchanged, even empty,
// and nothing else is tried); otherwise the program's own fonts: the stand-in faces that the
// setup script installs from the Debian font packages (see ui::system_font_path).
struct ClassicFontFiles {
  std::filesystem::path regular;
  std::filesystem::path semibold;
};
ClassicFontFiles classic_font_files(
    const std::filesystem::path& folder);  // "segoeui.ttf", "seguisb.ttf" in it
ClassicFontFiles classic_font_files();

// Reads the regular file, then (only when it passed) the semibold one.
std::optional<ClassicFontPair> load_classic_font_pair(const ClassicFontFiles& files);
std::optional<ClassicFontPair> load_classic_font_pair(const std::filesystem::path& folder);

// The toolkit's defaults; with the pair, "Segoe UI" leads the proportional family and
// "Title" is "Segoe UI Semibold", "Segoe UI", then the default proportional fonts (without
// it, "Title" is the default proportional list).
ui::FontDefinitions build_font_definitions(const std::optional<ClassicFontPair>& pair);

// The five text styles: small 9, body, button and monospace 13, heading 18; with the pair
// small is 9 / 0.86 and heading 12 / 0.86.
std::map<ui::TextStyle, ui::FontId> text_style_table(bool classic_pair);
// The inner padding of buttons: (8, 2), or (12, 2) with the pair.
ui::Vec2 button_padding(bool classic_pair);

// The table and padding into the dark and the light style alike.
void apply_font_override_both_themes(ui::Context& ctx,
                                     const std::map<ui::TextStyle, ui::FontId>& table,
                                     ui::Vec2 padding);

// Called each time the theme is applied, with whether the Classic workspace is current. A
// call in the Classic workspace while the set is installed changes nothing; otherwise the
// files are read (Classic only), the flag written, the fonts and both styles replaced and a
// repaint asked for. A missing or unusable file leaves the toolkit's fonts; never fails.
void apply_classic_fonts(ui::Context& ctx, bool classic);

}  // namespace kinu::app::classic_fonts
