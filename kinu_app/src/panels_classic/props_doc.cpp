// The Doc tab's document settings.
#include "panels_classic/props_doc.hpp"

#include <algorithm>
#include <cmath>

#include "actions/menu_command.hpp"
#include "classic/look.hpp"
#include "classic/number_fields.hpp"
#include "classic/property_rows.hpp"
#include "feature/outbox.hpp"
#include "panels_classic/props_sections.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/colour_button.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {
namespace {

constexpr float side_label = 28.0f;
constexpr float stage_label = 58.0f;
constexpr float fps_label = 51.0f;
constexpr float fps_field_width = 70.0f;
constexpr float classic_row_height = 20.0f;
constexpr ui::Vec2 stage_swatch{40, 18};
// These limits bound both the field's own range and the value taken from it.
constexpr double least_side = 1;
constexpr double most_side = 16384;
constexpr ui::Color error_red = ui::Color::from_rgb(230, 80, 80);

// The Classic chrome has a fixed row height; otherwise rows follow the toolkit's interaction
// height.
float row_height(ui::Context& ctx) {
  return widgets::is_classic_chrome_on(ctx) ? classic_row_height
                                            : ctx.style().spacing.interact_size.y;
}

// "W" or "H": a whole number from 1 to 16384; whether it changed.
bool stage_side_row(ui::Context& ctx, std::string_view label, double& value) {
  bool changed = false;
  classic::labelled_row(ctx, label, side_label, row_height(ctx), [&](ui::Context& c) {
    // The field edits a copy, so the caller's value stays untouched until a change is reported.
    double typed = value;
    ui::DragValue field = widgets::drag_value_suffixed(typed, 1.0, "");
    field.range(least_side, most_side);
    field.max_decimals = 0;
    const ui::Response r =
        classic::classic_drag_value(c, std::move(field), true, classic::number_row_field_width);
    widgets::set_accessible_label(c, r, label);
    if (r.changed) {
      // Rounding comes before clamping, so 0.4 becomes 0 and then 1, and 20000 becomes 16384. The
      // caller's conversion to an unsigned integer relies on a whole number in this range.
      value = std::clamp(std::round(typed), least_side, most_side);
      changed = true;
    }
    return r;
  });
  return changed;
}

// "Stage": the colour button; whether the colour changed.
bool stage_colour_row(ui::Context& ctx, core::Rgba8& colour, const classic::ColourPopup& popup) {
  bool changed = false;
  classic::labelled_row(ctx, "Stage", stage_label, row_height(ctx), [&](ui::Context& c) {
    // Without the colour panels' popup the toolkit's picker edits the colour.
    if (popup && widgets::is_classic_chrome_on(c)) {
      // The swatch reaches the popup with its response, which is where it gets its own name.
      const classic::ColourPopup named = [&popup](ui::Context& cc, const ui::Response& swatch,
                                                  core::Rgba8& value, bool* use_colour) {
        widgets::set_accessible_label(cc, swatch, "Stage color");
        return popup(cc, swatch, value, use_colour);
      };
      changed = classic::colour_swatch_button(c, colour, stage_swatch.x, stage_swatch.y, named);
      // The swatch was named inside the popup wrapper and its result is already in `changed`, so
      // the row gets an empty response.
      return ui::Response{};
    }
    const ui::Response r =
        widgets::toolkit_colour_button(c, ui::make_id("classic_stage_color"), colour);
    changed = r.changed;
    return r;
  });
  return changed;
}

// "FPS": the rate as text; the text once an edit is committed.
std::optional<std::string> doc_fps_row(ui::Context& ctx, core::Fps fps) {
  std::optional<std::string> committed;
  classic::labelled_row(ctx, "FPS", fps_label, row_height(ctx), [&](ui::Context& c) {
    const ui::Id id = ui::make_id("classic_doc_fps");
    // Serves both as the text to start from and as the text the edit is compared with.
    const std::string shown = fps_text(fps.num, fps.den);
    // The text under edit is fetched before the field is laid out and settled after it, and all
    // three calls must use the same id. The document's rate alone would overwrite half-typed input
    // on every frame.
    std::string text = classic::hex_field_edit_text(c, id, shown);
    const ui::Response r = classic::hex_field_layout(c, id, text, fps_field_width);
    widgets::set_accessible_label(c, r, "FPS");
    committed = classic::hex_field_text_buffer(c, r, id, text, shown);
    return r;
  });
  return committed;
}

}  // namespace

std::string fps_text(std::uint32_t num, std::uint32_t den) {
  if (den == 1) return std::to_string(num);
  return std::to_string(num) + "/" + std::to_string(den);
}

// Works without the interface and yields one of three results: an error, a command, or neither.
// Typing 24 into a 24 fps document gives neither, so the red line goes and nothing is sent.
FpsCommit fps_commit(core::Fps current, std::string_view typed) {
  FpsCommit out;
  const auto rate = core::parse_fps(typed);
  if (!rate) {
    out.error = rate.error();
    return out;
  }
  if (*rate != current) out.command = core::Command::SetFps{*rate, false};
  return out;
}

// The rows edit local copies of the stage's values, and the edits are sent once all four rows are
// drawn. The document itself is only read here.
void document_settings_section_body(const feature::FeatureContext& fc,
                                    const classic::ColourPopup& popup) {
  ui::Context& ctx = fc.ui;
  const core::Stage& stage = fc.document()->stage;
  double width = stage.width;
  double height = stage.height;
  core::Rgba8 background = stage.background;
  bool size_changed = stage_side_row(ctx, "W", width);
  // The `|=` draws the H row even when W has just changed; a short-circuiting `||` would leave it
  // out for that frame.
  size_changed |= stage_side_row(ctx, "H", height);
  const bool colour_changed = stage_colour_row(ctx, background, popup);
  const std::optional<std::string> typed = doc_fps_row(ctx, stage.fps);

  if (size_changed) {
    // The command carries both sides: setting W to 800 on a 640 × 480 stage sends 800 × 480. W and
    // H share one merge key, while the colour has its own.
    fc.out.panel_edit(core::Command::StageSetSize{static_cast<std::uint32_t>(width),
                                                  static_cast<std::uint32_t>(height)},
                      std::string(stage_size_merge_key));
  }
  if (colour_changed) {
    fc.out.panel_edit(core::Command::StageSetBackground{background},
                      std::string(stage_colour_merge_key));
  }
  // The error lives in the context's memory because this function keeps nothing between frames. It
  // stays under the rows until the next commit replaces or removes it.
  const ui::Id error_id = ui::make_id(fps_error_key);
  if (typed) {
    FpsCommit commit = fps_commit(stage.fps, *typed);
    if (commit.error) {
      ctx.memory().insert(error_id, *commit.error);
    } else {
      // A readable rate clears the message even when it equals the current one and no command
      // follows.
      ctx.memory().remove<std::string>(error_id);
    }
    // Sent without a merge key, unlike the size and the colour, because a committed text is a
    // finished edit and not one of a stream of drag steps.
    if (commit.command) fc.out.apply(std::move(*commit.command));
  }
  // Read back after the commit is handled, so the line appears or goes in the same frame.
  if (const std::optional<std::string> error = ctx.memory().get<std::string>(error_id)) {
    classic::classic_wrapped_label(ctx, *error, error_red);
  }
  const ui::Response settings = section_command_button(
      ctx, ui::make_id("classic_document_settings"), "Document Settings\u2026");
  widgets::hover_text(ctx, settings, "Stage size, frame rate with Scale Spans, background");
  if (settings.clicked)
    fc.out.run_action(actions::MenuCommand(actions::ActionId::DocumentSettings));
}

}  // namespace kinu::app::panels_classic
