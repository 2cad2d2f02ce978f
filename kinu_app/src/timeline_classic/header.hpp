// The Classic timeline header row: the layer buttons over the layer column, the frame-rate and
// current-frame fields, then the toolbar (keyframe navigation around the remembered insert
// action, Auto-Key, onion skin with its popup, the remembered tween action, the transport,
// Center Frame and the frame-width slider), with the icon buttons they are made of.
#pragma once

#include <optional>
#include <string>

#include "actions/menu_command.hpp"
#include "feature/context.hpp"
#include "icons/timeline_icons.hpp"
#include "model.hpp"
#include "timeline_classic/palette.hpp"
#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/response.hpp"

namespace kinu::app::timeline_classic {

inline constexpr float header_button_height = 34;
inline constexpr float icon_button_background = 26.4f;
inline constexpr const char* fps_hover_typing =
    "Frame rate: type 24, 30, 29.97 or 30000/1001; Enter applies, Esc cancels";
inline constexpr const char* frame_field_hover =
    "Current frame: drag to scrub, or click and type a frame number";
inline constexpr const char* frame_width_hover =
    "Frame width (timeline zoom); Ctrl+wheel over the frames zooms too";

// The Classic header's button colours by theme: the background while hovered and while on, the
// glyph off and on.
struct HeaderButtonLook {
  ui::Color hover;
  ui::Color on;
  ui::Color glyph;
  ui::Color on_glyph;
};
HeaderButtonLook header_button_look(bool dark);

// "{label}", then " ({shortcut})" when bound, then "\n{refusal}" while refused.
std::string icon_button_hover(std::string_view label, const std::optional<std::string>& shortcut,
                              const std::optional<std::string>& refusal);
// The frame rate with two decimals ("24.00", "29.97"), and the text typing starts from: "25" for
// 25/1, "24000/1001" otherwise.
std::string fps_shown_text(core::Fps fps);
std::string fps_seed_text(core::Fps fps);
// A rate typed for the document of `other` (null: closed meanwhile) while another document
// became the active one: applied there as its own undo step, with a notice either way.
std::string typed_fps_refused_prefix(const std::string& name);
void typed_fps_for_other(const doc::DocSession* other, const std::string& typed,
                         feature::Outbox& out);
// The insert and tween choice buttons: the remembered action (InsertKeyframe and
// CreateClassicTween at first) and the insert button's icon.
actions::MenuCommand insert_choice(ui::Context& ctx);
actions::MenuCommand tween_choice(ui::Context& ctx);
icons::TimelineIcon insert_choice_icon(actions::MenuCommand choice);

// A button of the Classic header: `width` × 34, the icon in 16 × 16 at its centre, greyed while
// the action would be refused; the caller runs it on a click.
ui::Response classic_header_icon_button(const feature::FeatureContext& fc, ui::ScreenRect rect,
                                        icons::TimelineIcon icon, std::string_view label,
                                        std::optional<actions::MenuCommand> command,
                                        std::optional<bool> toggle);
// The options corner beside a header button (`owner`), named `name`: sensed and painted; or
// sensed alone, then painted from its response.
ui::Response options_corner_button(ui::Context& ctx, ui::ScreenRect rect, ui::ScreenRect owner,
                                   std::string_view name);
ui::Response options_corner_area(ui::Context& ctx, ui::ScreenRect rect, std::string_view name);
void paint_options_corner(ui::Context& ctx, const ui::Response& r, ui::ScreenRect owner,
                          std::string_view name);
// A 2 × 26 bar centred in the 12 × 34 slot.
void header_separator(ui::Context& ctx, ui::ScreenRect slot);

// The onion-skin options: frames before and after, opacity, outlines, past and future colours.
void onion_popup(const feature::FeatureContext& fc, ui::Context& menu);

// The whole header row in `rect`; the layer column is `list_width` wide.
void classic_timeline_header(const feature::FeatureContext& fc, ui::ScreenRect rect,
                             float list_width, const ClassicTimelinePalette& palette);

}  // namespace kinu::app::timeline_classic
