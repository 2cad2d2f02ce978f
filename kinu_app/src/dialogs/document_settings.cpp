// The Document Settings grid, its frame-rate check and the commands of Apply.
#include "dialogs/document_settings.hpp"

#include <algorithm>
#include <array>

#include "classic/menus.hpp"
#include "colour_ui/edit_button.hpp"
#include "dialogs/rows.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::dialogs {
namespace {

// Draws the settings grid over a DocumentSettingsForm and, separately, turns such a form into
// commands. The body changes nothing but the form; document_settings_commands reads the stage,
// compares the two and lists what differs. Both rest on the frame-rate text: the body enables
// Apply while it parses, and the command list takes the parsed rate as an argument of its own.
constexpr float settings_label_column = 110.0f;
constexpr std::uint32_t max_stage_side = 16384;

}  // namespace

std::vector<core::Command> document_settings_commands(const core::Stage& stage,
                                                      const DocumentSettingsForm& form,
                                                      core::Fps parsed) {
  std::vector<core::Command> commands;
  if (form.width != stage.width || form.height != stage.height) {
    commands.emplace_back(core::Command::StageSetSize{form.width, form.height});
  }
  if (form.background != stage.background)
    commands.emplace_back(core::Command::StageSetBackground{form.background});
  // Numerator and denominator are compared separately, so 60/2 would count as a change from 30/1.
  // Ticking scale_spans alone sends nothing, as it travels inside SetFps.
  if (parsed.num != stage.fps.num || parsed.den != stage.fps.den) {
    commands.emplace_back(core::Command::SetFps{parsed, form.scale_spans});
  }
  return commands;
}

bool document_settings_body(ui::Context& ctx, DocumentSettingsForm& form) {
  {
    widgets::IdScope grid(ui::make_id("docset"));
    grid_label(ctx, "Stage width", settings_label_column);
    dialog_whole_number(ctx, "Stage width", form.width, 1, max_stage_side, " px");
    grid_label(ctx, "Stage height", settings_label_column);
    dialog_whole_number(ctx, "Stage height", form.height, 1, max_stage_side, " px");
    grid_label(ctx, "Frame rate", settings_label_column);
    dialog_text_field(ctx, "Frame rate", form.fps_text, ui::make_id("docset_fps"));
    grid_label(ctx, "", settings_label_column);
    widgets::classic_checkbox(ctx, form.scale_spans,
                              "Scale spans (keep animation timing in seconds)");
    grid_label(ctx, "Background", settings_label_column);
    colour_ui::colour_edit_button(ctx, ui::make_id("docset_background"), form.background);
  }
  text_line(ctx, "Audio clips always keep their position in time.");
  // Parsed after the field was drawn, so the error line and the Apply button follow this frame's
  // typing.
  const auto parsed = core::parse_fps(form.fps_text);
  if (!parsed) text_line(ctx, parsed.error(), error_red);
  const std::array<classic::DialogButton, 1> apply{
      {{.label = "Apply", .kind = 0, .enabled = parsed.has_value()}}};
  // Apply is the one button passed in, so an answer of any kind means it was clicked.
  return dialog_buttons(ctx, apply).has_value();
}

}  // namespace kinu::app::dialogs
