// The icon sheet's table of every icon and its layout.
#include "icon_sheet/icon_sheet.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "icons/option_icons.hpp"
#include "doc/presets.hpp"
#include "icons/pictures.hpp"
#include "icons/small_icons.hpp"
#include "icons/timeline_icons.hpp"
#include "icons/tool_icons.hpp"
#include "icons/tools_panel_icons.hpp"
#include "ui/areas.hpp"
#include "ui/style.hpp"

namespace kinu::app::icon_sheet {
namespace {

using namespace icons;

// add_kinds turns an index in this table into the core::AlignOp of that value, so the names must
// stand in the enumeration's order. Swapping two would still compile and simply put the wrong name
// on each picture.
constexpr std::array<std::string_view, 17> align_names{"Left",
                                                       "HorizontalCenter",
                                                       "Right",
                                                       "Top",
                                                       "VerticalCenter",
                                                       "Bottom",
                                                       "DistributeLeft",
                                                       "DistributeHorizontalCenter",
                                                       "DistributeRight",
                                                       "DistributeTop",
                                                       "DistributeVerticalCenter",
                                                       "DistributeBottom",
                                                       "MatchWidth",
                                                       "MatchHeight",
                                                       "MatchSize",
                                                       "SpaceHorizontally",
                                                       "SpaceVertically"};
// In the order of TimelineIcon, by the same rule. The array's stated length guards one side only:
// a surplus name does not compile, but a missing one leaves an empty string at the end.
constexpr std::array<std::string_view, 23> timeline_names{"NewLayer",
                                                          "NewFolder",
                                                          "DeleteLayer",
                                                          "AddCamera",
                                                          "PrevKeyframe",
                                                          "NextKeyframe",
                                                          "InsertKeyframe",
                                                          "InsertBlankKeyframe",
                                                          "InsertFrame",
                                                          "OnionSkin",
                                                          "CreateTween",
                                                          "LoopPlayback",
                                                          "StepBack",
                                                          "StepForward",
                                                          "Play",
                                                          "Stop",
                                                          "CenterFrame",
                                                          "LayerView",
                                                          "Highlight",
                                                          "Outline",
                                                          "Eye",
                                                          "Slash",
                                                          "Lock"};
constexpr std::array<std::string_view, 6> glyph_names{"Eye",      "Hidden",     "Locked",
                                                      "Unlocked", "OutlineOff", "OutlineOn"};
// In the order of OptionIcon. GapSize has to stay at its enumeration value, since make_icons
// recognises it by the enumerator but takes its text from this table.
constexpr std::array<std::string_view, 35> option_names{
    "BlackAndWhite",   "SwapColours",      "NewItem",
    "AddFolder",       "ItemInfo",         "Bin",
    "DocumentPage",    "ShapeObjects",     "FrameMark",
    "ObjectDrawing",   "SnapToGuides",     "Rulers",
    "GuideLock",       "IntoSymbol",       "EditSymbol",
    "SwapSymbol",      "GapSize",          "EraseNormal",
    "EraseFills",      "EraseLines",       "EraseWhole",
    "LoopArrow",       "PlayOnceMark",     "SingleFrameMark",
    "PlayReverseMark", "LoopReverseArrow", "ButtCap",
    "RoundCap",        "SquareCap",        "MiterJoin",
    "RoundJoin",       "BevelJoin",        "WorkspaceLayout",
    "PlayDisc",        "StopDisc"};
constexpr std::array<std::string_view, 6> small_names{"SymbolItem", "MovieClipItem", "BitmapItem",
                                                      "SoundItem",  "FolderClosed",  "FolderOpen"};

// One entry per kind of an enumeration, named from its table, painted by `paint(p, r, kind, c)`.
template <class Kind, std::size_t N, class Paint>
void add_kinds(std::vector<SheetIcon>& out, const std::string& family,
               const std::array<std::string_view, N>& names, Paint paint) {
  // The table's length sets the count, so a kind added to an enumeration stays off the sheet until
  // its name is added too. The cast needs the enumeration's values to run from 0 without holes.
  for (std::size_t k = 0; k < N; ++k) {
    const auto kind = static_cast<Kind>(k);
    // The kind and the paint function are captured by value because the stored callable is run
    // long after this loop and its arguments are gone.
    out.push_back({family, std::string(names[k]),
                   [kind, paint](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
                     paint(p, r, kind, c);
                   }});
  }
}

// Builds the list in drawing order. draw_icon_sheet writes a heading whenever the family differs
// from the previous entry's, so the entries of one family must be added next to each other or its
// heading would appear twice.
std::vector<SheetIcon> make_icons() {
  std::vector<SheetIcon> out;
  add_kinds<tools::ToolKind>(out, "Tool icons", tools::tool_kind_names, paint_ui_icon);
  add_kinds<tools::ToolKind>(out, "Tools panel icons", tools::tool_kind_names,
                             paint_tools_panel_icon);
  add_kinds<core::AlignOp>(out, "Align pictures", align_names, paint_align_picture);
  add_kinds<prefs::PanelKind>(out, "Panel pictures", prefs::panel_kind_names, paint_panel_picture);
  for (std::size_t i = 0; i < doc::preset_categories.size(); ++i) {
    const auto category = static_cast<doc::PresetCategory>(i);
    out.push_back({"Preset cards", std::string(doc::preset_categories[i]),
                   [category](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
                     paint_preset_card(p, r, category, c);
                   }});
  }
  add_kinds<TimelineIcon>(out, "Timeline icons", timeline_names, paint_timeline_icon);
  // Added straight after the other timeline icons so that it falls under their heading.
  out.push_back(
      {"Timeline icons", "Eye+Slash", [](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
         // Both are painted into the same rectangle, the eye first, so that the slash lies over
         // it.
         paint_timeline_icon(p, r, TimelineIcon::Eye, c);
         paint_timeline_icon(p, r, TimelineIcon::Slash, c);
       }});
  add_kinds<TimelineGlyph>(out, "Layer row glyphs", glyph_names, paint_timeline_glyph);
  for (std::size_t k = 0; k < option_names.size(); ++k) {
    const auto kind = static_cast<OptionIcon>(k);
    // The gap size in each of its four widths.
    const int variants = kind == OptionIcon::GapSize ? 4 : 1;
    // Icons without variants run once with sub 0. GapSize runs four times and is listed as
    // "GapSize 0" to "GapSize 3", which turns the 35 option names into 38 entries.
    for (int sub = 0; sub < variants; ++sub) {
      const std::string name = variants > 1
                                   ? std::string(option_names[k]) + " " + std::to_string(sub)
                                   : std::string(option_names[k]);
      out.push_back(
          {"Option icons", name, [kind, sub](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
             paint_option_icon(p, r, kind, static_cast<std::uint8_t>(sub), c);
           }});
    }
  }
  add_kinds<SmallIcon>(out, "Small icons", small_names, paint_small_icon);
  return out;
}

// Kept free inside the left, right and top edges of each column.
constexpr float margin = 10;
constexpr float gap = 4;        // between the sizes of one icon
constexpr float cell_gap = 10;  // between icons
// Vertical space a family heading takes before its first row of icons; the heading's font size is
// 11.
constexpr float label_height = 16;
constexpr float row_gap = 6;

}  // namespace

// The list is built on the first call and kept for the rest of the program, so drawing it again
// for each column and frame costs no rebuild, and references to its entries stay valid.
const std::vector<SheetIcon>& all_icons() {
  static const std::vector<SheetIcon> icons = make_icons();
  return icons;
}

// Draws the whole list once per entry of options.dark, side by side, each column with its own
// visuals. Icons flow left to right and wrap within the column; nothing wraps at the bottom, so
// the screen must be tall enough for all rows or the last ones are clipped.
void draw_icon_sheet(ui::Context& ctx, const SheetOptions& options) {
  const ui::ScreenRect screen = ctx.screen_rect();
  ui::begin_panel(ctx, "icon_sheet", screen);
  const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(screen);
  // max_element returns the end iterator for an empty list, which must not be dereferenced; hence
  // the separate zero.
  const float largest =
      options.sizes.empty() ? 0 : *std::max_element(options.sizes.begin(), options.sizes.end());
  // Width of one icon in all its sizes. With sizes 16 and 24 it is 10 + (16 + 4) + (24 + 4) = 58.
  float cell_width = cell_gap;
  for (float s : options.sizes) cell_width += s + gap;
  // The lower bound of 1 avoids dividing by zero when no column is asked for; the loop below then
  // draws nothing.
  const float column_width =
      screen.width() / static_cast<float>(std::max<std::size_t>(options.dark.size(), 1));
  const ui::FontId label_font{11, ui::FontFamily::proportional()};
  for (std::size_t col = 0; col < options.dark.size(); ++col) {
    const ui::Visuals visuals = options.dark[col] ? ui::dark_visuals() : ui::light_visuals();
    // The right edge uses the same formula as the next column's left edge, so neighbouring
    // backgrounds meet without a seam.
    const ui::ScreenRect area{
        {screen.min.x + column_width * static_cast<float>(col), screen.min.y},
        {screen.min.x + column_width * static_cast<float>(col + 1), screen.max.y}};
    painter.rect_filled(area, {}, visuals.panel_fill);
    const ui::Color ink = visuals.text_color();
    float x = area.min.x + margin;
    float y = area.min.y + margin;
    // Empty at the start of every column, so the first icon always brings its heading.
    std::string family;
    for (const SheetIcon& icon : all_icons()) {
      if (icon.family != family) {
        family = icon.family;
        // Leaves the row in progress before the heading is written. At the top of the column no
        // icon has been placed yet, so the first heading moves nothing down.
        if (x > area.min.x + margin) y += largest + row_gap;
        x = area.min.x + margin;
        painter.text({x, y}, ui::Align2::left_top(), family, label_font, visuals.weak_text_color());
        y += label_height;
      } else if (x + cell_width > area.max.x - margin) {
        // Starts a new row when the next cell would cross the right margin. In a column from 0 to
        // 400 with cells of 58, six fit; the seventh would end at 416, past 390. A cell just after
        // a heading or a wrap is not tested, so a very narrow column still gets one icon per row.
        x = area.min.x + margin;
        y += largest + row_gap;
      }
      float ix = x;
      // With sizes 16 and 24 the smaller is drawn 8 lower, as largest - s is 24 - 16.
      for (float s : options.sizes) {
        // Each size sits on the row's baseline so that the sizes line up at the bottom.
        icon.paint(painter, ui::ScreenRect::from_min_size({ix, y + largest - s}, {s, s}), ink);
        ix += s + gap;
      }
      x += cell_width;
    }
  }
  ui::end_panel(ctx);
}

}  // namespace kinu::app::icon_sheet
