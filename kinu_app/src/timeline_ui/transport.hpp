// The Modern timeline's transport bar: the six transport buttons, the current-frame field with the
// timeline length, time code and frame rate, onion skin, the three frame buttons, Auto-Key, the
// onion range and the frame width.
#pragma once

#include <cstdint>
#include <string>

#include "feature/context.hpp"
#include "model.hpp"
#include "ui/color.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace kinu::app::timeline_ui {

// "hh:mm:ss:ff" of the frame (0-based) with the frame base ⌈num / den⌉ (at least 1).
std::string time_code_text(std::uint32_t frame, core::Fps fps);
// "/ {length}  ·  {time code}  ·  {rate} fps".
std::string transport_counter_text(std::uint32_t length, std::uint32_t frame, core::Fps fps);
// The Auto-Key check box's hover text.
inline constexpr const char* auto_key_hover =
    "Auto-Keyframe: when on, drawing on or moving artwork at a held frame first makes that frame a keyframe, so the "
    "frames before it keep their pose. When off, a change at a held frame changes its keyframe (all of its frames).";

// The transport buttons' glyphs, in the order of their numbers (0 … 6).
enum class TransportGlyph : std::uint8_t { First, Last, Loop, Previous, Play, Stop, Next };
// Paints the glyph of a button over `button`: in the square of side u = min(w, h) of the button
// shrunk by 4 on every side, centred on the button (u = 14 for the bar's 24 × 22 buttons).
void paint_transport_glyph(const ui::Painter& painter, ui::ScreenRect button, TransportGlyph glyph,
                           ui::Color colour);

// Draws the bar left to right in the current row. Needs the session and the preferences.
void timeline_transport(const feature::FeatureContext& fc);

}  // namespace kinu::app::timeline_ui
