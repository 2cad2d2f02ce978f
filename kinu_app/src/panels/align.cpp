// The Align panel's grid of operation buttons, its checkbox and the shared icon button.
#include "panels/align.hpp"

#include <expected>

#include "actions/menu_command.hpp"
#include "actions/refusals.hpp"
#include "classic/property_rows.hpp"
#include "feature/context.hpp"
#include "feature/outbox.hpp"
#include "keymap/keymap.hpp"
#include "ui/context.hpp"
#include "widgets/access.hpp"
#include "widgets/option_rows.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::panels {
namespace {

using Op = core::AlignOp;

// Draws a fixed grid of operation buttons and a checkbox, placed by offsets from the corner of one
// reserved rectangle. Each frame works out a single align plan, asks it for a refusal per
// operation and draws the button with that refusal and its shortcut. Clicks are only noted while
// drawing; at the end they go to the outbox as actions, so the panel itself changes neither the
// document nor the preferences.
constexpr float separator_left = 14.6f;
// Right insets are measured back from the panel's right edge, so the separator and the checkbox
// widen with the panel while the buttons keep their places.
constexpr float separator_right_inset = 16.0f;
constexpr float separator_top = 154.0f;
constexpr float separator_bottom = 155.6f;
constexpr float checkbox_left = 17.6f;
constexpr float checkbox_top = 158.0f;
constexpr float checkbox_right_inset = 12.0f;
constexpr float checkbox_bottom = 182.0f;

// What the panel needs before any button is drawn: no layer stops every operation alike.
std::expected<core::AlignPlan, std::string> frame_plan(const feature::FeatureContext& fc) {
  if (fc.session == nullptr) return std::unexpected(std::string("Select a layer first."));
  // Missing preferences count as both options switched off.
  const bool to_stage = fc.prefs != nullptr && fc.prefs->align_to_stage;
  const bool auto_keyframe = fc.prefs != nullptr && fc.prefs->auto_keyframe;
  return actions::align_selection_check(*fc.session, to_stage, auto_keyframe);
}

std::optional<std::string> shortcut_of(const feature::FeatureContext& fc,
                                       actions::MenuCommand action) {
  if (fc.keymap == nullptr) return std::nullopt;
  return keymap::command_shortcut_text(*fc.keymap, action);
}

}  // namespace

// The two columns start 100 points apart. With a pitch of 28 the third button of the left column
// is centred at 84 and ends at 96, clear of the right column, whose first button begins at 116. An
// empty optional fills the slot of a group with only two operations.
const std::array<AlignGroup, 6>& align_groups() {
  // The Distribute row lists the vertical operations first, the reverse of the Align row.
  static const std::array<AlignGroup, 6> groups{{
      {"Align:", {17.6f, 19}, {28, 41}, {Op::Left, Op::HorizontalCenter, Op::Right}},
      {"", {}, {128, 41}, {Op::Top, Op::VerticalCenter, Op::Bottom}},
      {"Distribute:",
       {17.6f, 65},
       {28, 87},
       {Op::DistributeTop, Op::DistributeVerticalCenter, Op::DistributeBottom}},
      {"",
       {},
       {128, 87},
       {Op::DistributeLeft, Op::DistributeHorizontalCenter, Op::DistributeRight}},
      {"Match size:", {17.6f, 112}, {28, 133}, {Op::MatchWidth, Op::MatchHeight, Op::MatchSize}},
      {"Space:",
       {117, 112},
       {128, 133},
       {Op::SpaceHorizontally, Op::SpaceVertically, std::nullopt}},
  }};
  return groups;
}

std::string align_button_label(core::AlignOp op, const std::optional<std::string>& shortcut) {
  std::string label(actions::align_op_label(op));
  if (shortcut) label += " (" + *shortcut + ")";
  return label;
}

std::string align_to_stage_hover(const std::optional<std::string>& shortcut) {
  std::string text =
      "Align, distribute, match and space against the stage instead of the selection";
  if (shortcut) text += " (" + *shortcut + ")";
  return text;
}

void align_panel(const feature::FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  // Space only: a widget over the whole panel would take the pointer from the buttons.
  const ui::ScreenRect whole =
      widgets::reserve_space({widgets::available_size().x, align_panel_height});
  // What follows is placed at absolute positions and does not enlarge the reserved space, so
  // align_panel_height must cover the lowest piece: the checkbox ends at 182 of 186.
  const float L = whole.min.x;
  const float T = whole.min.y;
  const float R = whole.max.x;
  const bool dark = ctx.dark_theme();
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::FontId& font = ctx.style().text_style(ui::TextStyle::Body);

  // A failed plan does not end the drawing: it is handed to align_op_refusal for each button like
  // a good one, so the grid keeps its shape.
  const std::expected<core::AlignPlan, std::string> plan = frame_plan(fc);
  std::optional<core::AlignOp> clicked;
  for (const AlignGroup& group : align_groups()) {
    if (!group.label.empty()) {
      painter.text({L + group.label_at.x, T + group.label_at.y}, ui::Align2::left_center(),
                   group.label, font, ctx.style().visuals.text_color());
    }
    for (std::size_t i = 0; i < group.ops.size(); ++i) {
      if (!group.ops[i]) continue;
      const core::AlignOp op = *group.ops[i];
      // The offsets give centres: the third Align button lies at L + 28 + 2 × 28 = L + 84 and
      // covers L + 72 to L + 96.
      const ui::Vec2 centre{L + group.first_button.x + align_button_pitch * static_cast<float>(i),
                            T + group.first_button.y};
      const ui::Vec2 half{align_button_side / 2, align_button_side / 2};
      // Kept in a local because the button takes only a view of the text, which must stay valid
      // through the drawing call.
      const std::optional<std::string> refusal = actions::align_op_refusal(plan, op);
      const std::string label =
          align_button_label(op, shortcut_of(fc, actions::MenuCommand::align(op)));
      // The id comes from the operation, not from the grid position, so a button keeps its
      // identity when the groups are rearranged; an operation listed twice would give two buttons
      // one id.
      const classic::IconButton button{
          ui::make_id("classic_align_button", static_cast<std::uint64_t>(op)), label, label,
          refusal ? std::optional<std::string_view>(*refusal) : std::nullopt, align_icon_size};
      // The refusal is tested here as well, so a click reported on a dimmed button posts nothing.
      if (classic::align_icon_button(ctx, ui::ScreenRect{centre - half, centre + half}, button, op)
              .clicked &&
          !refusal) {
        clicked = op;
      }
    }
  }

  painter.rect_filled(ui::ScreenRect{{L + separator_left, T + separator_top},
                                     {R - separator_right_inset, T + separator_bottom}},
                      {}, widgets::by_theme(dark, 0x464646, 0xc8c8c8));

  bool to_stage = fc.prefs != nullptr && fc.prefs->align_to_stage;
  bool toggled = false;
  // The checkbox is placed by moving the layout cursor. Putting it back afterwards makes whatever
  // follows start below the reserved panel instead of below the checkbox.
  const ui::Vec2 after = widgets::cursor_screen_pos();
  widgets::set_cursor_screen_pos({L + checkbox_left, T + checkbox_top});
  // The left offset and right inset take 29.6 points together, so in a panel narrower than 30.6
  // the width is held at 1 instead of shrinking towards zero or below.
  const ui::Vec2 box_size{std::max(1.0f, R - checkbox_right_inset - (L + checkbox_left)),
                          checkbox_bottom - checkbox_top};
  if (widgets::begin_child(ui::make_id("classic_align_to_stage"), box_size)) {
    // The box shows a copy: only the action changes the preference.
    const ui::Response box = widgets::align_to_stage_toggle(ctx, to_stage);
    widgets::hover_text_owned(
        ctx, box, align_to_stage_hover(shortcut_of(fc, actions::ActionId::ToggleAlignToStage)));
    toggled = box.changed;
  }
  // Runs whatever begin_child returned, so the child is closed even when its content was skipped.
  widgets::end_child();
  widgets::set_cursor_screen_pos(after);

  // Posting after the drawing means the plan, the refusals and the checkbox all showed the same
  // preference throughout this frame.
  if (toggled) fc.out.run_action(actions::ActionId::ToggleAlignToStage);
  if (clicked) fc.out.run_action(actions::MenuCommand::align(*clicked));
}

}  // namespace kinu::app::panels
