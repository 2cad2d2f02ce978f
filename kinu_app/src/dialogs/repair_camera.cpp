// The camera repair's explanation, plan lines, changed frames and buttons.
#include "dialogs/repair_camera.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "actions/action_lists.hpp"
#include "classic/menus.hpp"
#include "command.hpp"
#include "dialogs/export.hpp"
#include "dialogs/rows.hpp"
#include "eval.hpp"
#include "widgets/option_rows.hpp"

namespace kinu::app::dialogs {
namespace {

// Longer plans are cut to this many lines and a count: 15 entries give 12 lines and "… and 3
// more."
constexpr std::size_t plan_lines_max = 12;
constexpr float text_width = 520.0f;

std::string plan_line(const core::CameraRepairEntry& e) {
  char text[160];
  // Frames are stored from 0 and shown from 1, and zoom is a factor shown in percent: frame 4 at
  // zoom 1.25 reads "Frame 5" and "zoom 125%". `snprintf` cuts the text at the buffer's size
  // instead of writing past it.
  std::snprintf(text, sizeof text,
                "Frame %llu: centre %.0f, %.0f, zoom %.0f%%, rotation %.0f\u00b0",
                static_cast<unsigned long long>(e.frame) + 1, e.state.x, e.state.y,
                e.state.zoom * 100, e.state.rot);
  return text;
}

}  // namespace

std::vector<std::uint32_t> camera_repair_changed_frames(const core::Document& doc,
                                                        core::CameraRepairHow how) {
  // The repair is tried on a copy, so the open document stays as it is while the dialog only
  // previews. The body below calls this in each frame, which means a copy of the document each
  // time.
  core::Document repaired = doc;
  if (!repaired.apply(core::Command::CameraRepairViews{how})) return {};
  // A keyframe without a view shows the whole stage: that view stands in for it.
  return actions::camera_repair_collect(doc, repaired, core::stage_view(doc),
                                        export_timeline_length(doc));
}

std::string camera_repair_preview(const std::vector<std::uint32_t>& frames) {
  std::string text;
  // Each pass handles one run, from `i` to its last index `j`, and the loop advances only through
  // `i = j + 1`. Frames 0, 1, 2 and 5 give "1-3, 6". The runs are found only if the input is
  // ascending; a duplicate does not continue a run and is listed again.
  for (std::size_t i = 0; i < frames.size();) {
    std::size_t j = i;
    while (j + 1 < frames.size() && frames[j + 1] == frames[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    // Widened before adding 1, so the largest 32-bit frame does not wrap to 0.
    text += std::to_string(std::uint64_t{frames[i]} + 1);
    if (j > i) text += "-" + std::to_string(std::uint64_t{frames[j]} + 1);
    i = j + 1;
  }
  return text;
}

std::optional<RepairChoice> repair_camera_body(ui::Context& ctx, const core::Document& doc,
                                               core::CameraRepairHow& how) {
  const std::size_t viewless = core::camera_keys_without_state(doc.root.layers).size();
  text_block(
      ctx,
      std::to_string(viewless) +
          " camera keyframe(s) were saved by an older version of Velmora Zizuvora "
          "without a view, so they show the whole stage. Nothing has been changed yet. Choose "
          "what they should hold:",
      text_width);
  // The radio rows work on a plain number, which is cast back below. The 0 and 1 passed to them
  // must therefore stay the values of the enumerators their labels describe.
  auto choice = static_cast<std::uint8_t>(how);
  widgets::radio_value_row(
      ctx, choice, 0,
      "Hold the view of the camera keyframe before each (as Clear Frames does now)");
  widgets::radio_value_row(ctx, choice, 1, "Keep the whole stage, stored as a view of their own");
  how = static_cast<core::CameraRepairHow>(choice);
  // The plan is made after the radio rows, so the lines and the changed frames below already
  // follow a choice clicked in this frame.
  const std::vector<core::CameraRepairEntry> plan = core::plan_camera_repair(doc, how);
  for (std::size_t i = 0; i < std::min(plan.size(), plan_lines_max); ++i)
    text_line(ctx, plan_line(plan[i]));
  if (plan.size() > plan_lines_max)
    text_line(ctx, "\u2026 and " + std::to_string(plan.size() - plan_lines_max) + " more.");
  const std::vector<std::uint32_t> changed = camera_repair_changed_frames(doc, how);
  if (!changed.empty()) {
    text_line(ctx, "Frames whose picture changes: " + camera_repair_preview(changed) + ".");
  } else {
    text_line(ctx,
              "What every frame shows stays the same; the keyframes just get a view of their own.");
  }
  text_line(
      ctx,
      "The file on disk changes only when you save, and Edit \u203a Undo takes the repair back.");
  // The position in this array is the index that the last line maps to a choice, so Repair has to
  // stay first. With nothing in the plan, Repair is disabled and only Cancel is left.
  const std::array<classic::DialogButton, 2> buttons{
      {{.label = "Repair", .kind = 0, .enabled = !plan.empty()}, {.label = "Cancel", .kind = 1}}};
  const auto clicked = dialog_buttons(ctx, buttons);
  // No result means that no button was pressed in this frame. The body keeps nothing between
  // frames, so the caller has to hold `how` until a choice comes back.
  if (!clicked) return std::nullopt;
  return *clicked == 0 ? RepairChoice::Repair : RepairChoice::Cancel;
}

}  // namespace kinu::app::dialogs
