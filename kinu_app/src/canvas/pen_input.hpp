// The canvas's pen input: the raw pen samples of the frame taken out of the pen queue, mapped
// through the active view into stage points, and fed to the gesture in progress; capture loss
// drops the gesture with a notice.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "canvas/pointer.hpp"
#include "doc/stage_view.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "pointers/pen_queue.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::canvas {

// A pen sample that moves less than this (stage units) from the last one adds nothing at a lift.
inline constexpr double pen_sample_min_move = 0.01;

// The diagnostics names of the phases: "Hover", "Down", "Move", "Up", "Cancel", "ButtonDown",
// "ButtonUp"; an unknown phase reads as "Hover".
std::string_view pen_phase_name(std::uint8_t phase);

// The window point of a raw sample, in toolkit points. On this platform the pen reports positions
// relative to the window's client area, so its origin is (0, 0).
ui::Vec2 pen_window_point(const pointers::RawPenSample& sample, float pixels_per_point);

// The stroke sample for a raw sample at stage point `at`: missing pressure reads as full, a lift
// without pressure keeps the stroke's last one, missing tilt reads as none, the time is counted
// from the stroke's first pen sample.
core::PenSample stroke_sample(const pointers::RawPenSample& sample, core::Pt at,
                              const tools::gesture::Stroke& stroke);

// The Warn notice of a capture loss during `g`; none while idle.
std::optional<std::string_view> capture_loss_notice(const tools::Gesture& g);

// Once per canvas pass, when the preference use_wm_pointer is on: drains the pen queue and
// handles every sample in order against the scope's view and the stage area: contact starts a
// stroke, moves extend it, the lift ends it.
void pen_input(CanvasScope& c, ui::ScreenRect area);

}  // namespace kinu::app::canvas
