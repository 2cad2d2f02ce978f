// The Classic font set: finding and checking the two faces, the font definitions, the text
// styles of both themes and the "classic_fonts_on" flag.
#include "classic_fonts/classic_fonts.hpp"

#include <string>
#include <vector>

#include "widgets/ui_state.hpp"

namespace kinu::app::classic_fonts {
namespace {

// Switches the toolkit between its default fonts and the Classic pair of faces. The apply function
// at the end drives the rest: it finds and loads the files, and whether both loaded then decides
// the flag, the font definitions, the text sizes and the button padding together. They must change
// as one, because the Classic text sizes make up for the scale given to the regular face.
constexpr ui::Vec2 base_button_padding{8, 2};
constexpr ui::Vec2 classic_button_padding{12, 2};
constexpr float small_base_size = 9;
constexpr float heading_classic_base_size = 12;

ui::FontData with_scale(ui::FontData data, float scale) {
  // Starts from a fresh tweak, so nothing but the scale is carried into the registered face.
  data.tweak = ui::FontTweak{};
  data.tweak.scale = scale;
  return data;
}

}  // namespace

std::optional<ui::FontData> load_font_file(const std::filesystem::path& path) {
  auto data = ui::read_font_file(path);
  if (!data) return std::nullopt;  // an unusable file counts as missing, silently
  return std::move(*data);
}

ClassicFontFiles classic_font_files(const std::filesystem::path& folder) {
  return {folder / regular_file, folder / semibold_file};
}

ClassicFontFiles classic_font_files() {
  return {ui::system_font_path(regular_file), ui::system_font_path(semibold_file)};
}

std::optional<ClassicFontPair> load_classic_font_pair(const ClassicFontFiles& files) {
  auto regular = load_font_file(files.regular);
  if (!regular) return std::nullopt;
  auto semibold = load_font_file(files.semibold);
  if (!semibold) return std::nullopt;
  return ClassicFontPair{with_scale(std::move(*regular), regular_glyph_scale),
                         with_scale(std::move(*semibold), semibold_glyph_scale)};
}

std::optional<ClassicFontPair> load_classic_font_pair(const std::filesystem::path& folder) {
  return load_classic_font_pair(classic_font_files(folder));
}

ui::FontDefinitions build_font_definitions(const std::optional<ClassicFontPair>& pair) {
  ui::FontDefinitions defs = ui::default_font_definitions();
  std::vector<std::string>& proportional = defs.families[ui::FontFamily::proportional()];
  // Copied before the regular face is put in front, so that the title list can have the semibold
  // first and the regular second without naming the regular twice.
  std::vector<std::string> title = proportional;
  if (pair) {
    // Put in front, not in place of the defaults, which stay in the list as fallbacks for
    // characters the face lacks.
    proportional.insert(proportional.begin(), std::string(regular_name));
    title.insert(title.begin(), {std::string(semibold_name), std::string(regular_name)});
    // The keys must be the very names used in the family lists, since the lists refer to the font
    // data by name.
    defs.font_data.insert_or_assign(std::string(regular_name), pair->regular);
    defs.font_data.insert_or_assign(std::string(semibold_name), pair->semibold);
  }
  // Registered with or without the pair, so text that asks for the title family finds it in both
  // cases.
  defs.families.insert_or_assign(ui::FontFamily::named(std::string(title_family)),
                                 std::move(title));
  return defs;
}

std::map<ui::TextStyle, ui::FontId> text_style_table(bool classic_pair) {
  const ui::FontFamily proportional = ui::FontFamily::proportional();
  std::map<ui::TextStyle, ui::FontId> table{
      {ui::TextStyle::Small, {small_base_size, proportional}},
      {ui::TextStyle::Body, {13, proportional}},
      {ui::TextStyle::Button, {13, proportional}},
      {ui::TextStyle::Heading, {18, proportional}},
      {ui::TextStyle::Monospace, {13, ui::FontFamily::monospace()}},
  };
  if (classic_pair) {
    // Dividing by the regular face's scale cancels it: 9 / 0.86 is about 10.5 and 12 / 0.86 about
    // 14. Body and button stay at 13 and so draw at about 13 × 0.86 = 11.2.
    table[ui::TextStyle::Small].size = widgets::classic_text_size(small_base_size);
    table[ui::TextStyle::Heading].size = widgets::classic_text_size(heading_classic_base_size);
  }
  return table;
}

ui::Vec2 button_padding(bool classic_pair) {
  return classic_pair ? classic_button_padding : base_button_padding;
}

void apply_font_override_both_themes(ui::Context& ctx,
                                     const std::map<ui::TextStyle, ui::FontId>& table,
                                     ui::Vec2 padding) {
  // Frames run on this thread only, so no frame sees one style changed and the other not.
  for (bool dark : {true, false}) {
    ui::Style& style = ctx.style_make_mut(dark);
    style.text_styles = table;
    style.spacing.button_padding = padding;
  }
}

void apply_classic_fonts(ui::Context& ctx, bool classic) {
  // Only a successful install sets the flag, so after a failed load each later Classic call tries
  // the files again. A call outside the Classic workspace goes on and restores the defaults.
  if (classic && widgets::is_classic_fonts_on(ctx)) return;
  std::optional<ClassicFontPair> pair;
  if (classic) pair = load_classic_font_pair(classic_font_files());
  const bool installed = pair.has_value();
  // Follows what was loaded, not what was asked for; otherwise texts would be sized for a face
  // that is not there.
  widgets::set_classic_fonts_on(ctx, installed);
  ctx.fonts().set_definitions(build_font_definitions(pair));
  apply_font_override_both_themes(ctx, text_style_table(installed), button_padding(installed));
  ctx.request_repaint();
}

}  // namespace kinu::app::classic_fonts
