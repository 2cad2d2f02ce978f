// The tool options' choice lists, shared by the Classic and Modern properties panels: the gap
// sizes, the brush's "Draw as" and the eraser modes as drop-down bodies, the drop-down that hosts
// them in their labelled rows, and the paint bucket's "Fill from" radios. Each list writes the
// value chosen into its field and ORs whether the field changed into the caller's flag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "prefs/prefs.hpp"
#include "region_scope.hpp"
#include "ui/context.hpp"
#include "ui/response.hpp"

namespace kinu::app::classic {

// The tables.

// The named gap sizes of the paint bucket, in list order, in the unit the names call px.
struct GapChoice {
  double size = 0;
  std::string_view name;
};
inline constexpr std::array<GapChoice, 4> gap_choices{{{0, "Don't close gaps"},
                                                       {6, "Close small gaps"},
                                                       {16, "Close medium gaps"},
                                                       {40, "Close large gaps"}}};
// "Close medium gaps (16 px)": the name and the size in its shortest decimal form.
std::string gap_choice_text(const GapChoice& choice);
// The row shown selected for a gap: the one whose size equals it exactly (none for 12, or for a
// gap a hair away from a named size).
std::optional<std::size_t> gap_choice_selected(double gap);
// The gap icon's sub-index: 0 to 3 for a gap within 1e-9 of 0, 6, 16 or 40, else 0.
std::uint8_t gap_icon_sub_index(double gap);
// What a click on the row of `size` writes into the gap: the size, or none when the gap already
// is that size (a gap that is not a number always takes it).
std::optional<double> gap_choice_pick(double gap, double size);

struct EraserModeText {
  prefs::EraserMode mode = prefs::EraserMode::Normal;
  std::string_view name;
  std::string_view hover;
};
// The four modes in their order and numbering.
inline constexpr std::array<EraserModeText, 4> eraser_mode_texts{{
    {prefs::EraserMode::Normal, "Erase normal",
     "Removes the part of the lines and fills it passes over; the rest stays editable."},
    {prefs::EraserMode::Fills, "Erase fills", "Removes only fills under it; lines stay."},
    {prefs::EraserMode::Lines, "Erase lines", "Removes only lines under it; fills stay."},
    {prefs::EraserMode::WholeObjects, "Whole objects",
     "Deletes every stroke or shape it touches, whole, like the object eraser of other vector animation programs."},
}};
const EraserModeText& eraser_mode_text(prefs::EraserMode mode);

struct BrushModeText {
  bool as_fill = true;
  std::string_view text;
  std::string_view hover;
};
inline constexpr std::array<BrushModeText, 2> brush_mode_texts{{
    {true, "Fills (Classic Brush)",
     "Each mark is a filled shape in the fill colour, the way the brush tool (shortcut B) of classic vector animation "
     "programs paints."},
    {false, "Lines (Paint Brush)",
     "Each mark is a line with a pressure stroke in the stroke colour."},
}};
// The closed "Draw as" drop-down's text.
std::string_view brush_mode_text(bool as_fill);

struct FillSourceText {
  core::SampleScope scope = core::SampleScope::Layer;
  std::string_view text;
  std::string_view hover;
};
inline constexpr std::array<FillSourceText, 2> fill_source_texts{{
    {core::SampleScope::Layer, "This layer", "The lines on this layer bound the fill"},
    {core::SampleScope::VisibleLayers, "All visible layers",
     "Lines on every visible layer bound the fill: select an empty colour layer under your line art and fill there"},
}};

// The lists: bodies of an open drop-down.

// Four rows, the exact gap's row selected; a row of another size writes it.
void gap_choice_list(ui::Context& ctx, bool& changed, double& gap);
// "Fills (Classic Brush)" and "Lines (Paint Brush)" over `brush_as_fill`.
void brush_mode_choice_list(ui::Context& ctx, bool& changed, bool& brush_as_fill);
// The four modes, each with its explanation on hover; another mode's row writes it.
void eraser_mode_choice_list(ui::Context& ctx, bool& changed, prefs::EraserMode& mode);

// The host and the rows.

using ChoiceBody = std::function<void(ui::Context&)>;
// A drop-down named and keyed by `id_text`, showing `current` while closed and running `body` as
// its open list: the full width in the Classic drop-down look while the Classic chrome is on,
// else the toolkit's. The body reports its changes through its own flag.
ui::Response choice_combo_host(ui::Context& ctx, std::string_view id_text,
                               const std::string& current, const ChoiceBody& body);
// "Gap size", "Draw as" or "Eraser mode": the label in the row's column, then the host.
ui::Response tool_option_choice_row(ui::Context& ctx, std::string_view label,
                                    const std::string& current, const ChoiceBody& body);

// "This layer" and "All visible layers" as radio rows; a click on the other one stores it and
// sets `changed`. Its first row's response.
ui::Response fill_source_choice(ui::Context& ctx, bool& changed, core::SampleScope& value);
// The row "Fill from" with the choice; whether it changed the value.
bool fill_from_row(ui::Context& ctx, core::SampleScope& value);

}  // namespace kinu::app::classic
