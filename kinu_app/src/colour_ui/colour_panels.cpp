// The Color panel and the Swatches panel.
#include "colour_ui/colour_panels.hpp"

#include <array>
#include <cmath>
#include <variant>
#include <vector>

#include "classic/menus.hpp"
#include "colour/swatches.hpp"
#include "colour_ui/colour_fields.hpp"
#include "colour_ui/picker.hpp"
#include "colour_ui/popup.hpp"
#include "colour_ui/swatch_grid.hpp"
#include "feature/outbox.hpp"
#include "icons/option_icons.hpp"
#include "icons/tool_icons.hpp"
#include "tools/tool_state.hpp"
#include "ui/input.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::colour_ui {
namespace {

using ui::Color;
using widgets::by_theme;

// Both panels load one ColourPanelsState under this key at the start of a frame, work on that
// local copy and store it again at the end. This is how a target chosen in the Color panel decides
// what a pressed swatch recolours. Edits leave through `fc.out`; nothing here writes to the
// document or the preferences directly.
constexpr std::string_view state_key = "colour_panels_state";

// The Color panel's places, points from the top-left corner of its body.
constexpr float body_height = 374.4f;
constexpr std::array<float, 2> target_rows{16.8f, 40.8f};  // Fill, then Stroke
constexpr float row_height = 20.8f;
constexpr float target_left = 20.8f, target_right = 52.8f, target_icon_x = 36.8f;
constexpr float swatch_left = 54, swatch_right = 91.2f;
// The chip is painted inside the clickable area, which runs from 54 to 91.2, so the free strip to
// the right of the chip opens the popup too. Top and bottom count from the row, not from the body.
constexpr float chip_left = 56, chip_right = 83.2f, chip_top = 0.8f, chip_bottom = 20;
// With a side of 20 the small buttons span 56.4 to 76.4, so their upper 5.2 points lie over the
// Stroke row, which ends at 61.6. The sensing order in `colour_panel_body` depends on this
// overlap.
constexpr float small_y = 66.4f;
constexpr std::array<float, 3> small_x{30.4f, 52.0f, 72.8f};
constexpr float small_side = 20;
// The picker's lowest part, its preview, ends 230.4 below its origin: 92.8 + 230.4 = 323.2, just
// above the add button at 336.8. Moving the mixer down means moving the button and `body_height`
// as well.
constexpr float mixer_top = 92.8f;
constexpr ui::ScreenRect add_button{{13.6f, 336.8f}, {154.4f, 362.4f}};
constexpr std::string_view no_colour_reason =
    "Only shapes, and the colors of the shape tools, can have no color";

// The Swatches panel's places.
constexpr float swatch_cell_points = 12;
// An open grid is its rows times the cell size plus `grid_extra`, which is 28: with 13 rows, 13 ×
// 12 + 28 = 184.
constexpr float panel_side = 5.6f, panel_top = 7.2f, buttons_strip = 48, grid_extra = 21.6f + 6.4f;
constexpr float closed_grid = 24;
constexpr float button_row = 30.4f;
// Add comes first, then Delete, 30.4 points further right.
constexpr std::array<float, 2> button_x{52.8f, 22.4f};  // from the right edge

// Looks through the events of the whole frame, wherever the pointer is, and several presses in one
// frame count as one. Later frames of a drag hold no new press event, so the count stays put and
// their edits can merge.
bool primary_pressed(const ui::Context& ctx) {
  for (const ui::Event& e : ctx.input().events) {
    const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
    if (b != nullptr && b->pressed && b->button == ui::PointerButton::Primary) return true;
  }
  return false;
}

// Lets the Color panel advance its press count for keyboard work too, so that a value confirmed
// with Enter is not keyed like the edit before it.
bool enter_pressed(const ui::Context& ctx) {
  for (const ui::Event& e : ctx.input().events) {
    const auto* k = std::get_if<ui::KeyEvent>(&e);
    if (k != nullptr && k->pressed && k->key == ui::Key::Enter) return true;
  }
  return false;
}

// The four numbers are edges measured from `o`, not a position with a size.
ui::ScreenRect body_rect(ui::Vec2 o, float l, float t, float r, float b) {
  return {{o.x + l, o.y + t}, {o.x + r, o.y + b}};
}

// One target row: the target button and the swatch that opens the colour popup.
void target_row(const feature::FeatureContext& fc, ColourPanelsState& state,
                colour::ColourEditTarget t0, colour::ColourEditTarget t, ui::Vec2 o, float dy) {
  // `t0` is the target at the start of the frame and `t` is this row's own. If Stroke is targeted
  // and Fill is clicked, `state.target` changes at once, yet both rows still highlight by `t0`;
  // the highlight moves in the next frame, so no frame shows two targets or none.
  ui::Context& ctx = fc.ui;
  const bool dark = ctx.style().visuals.dark_mode;
  const bool stroke = t == colour::ColourEditTarget::Stroke;
  const ui::Painter painter = ui::Painter::current(ctx);
  // The target is part of the id, since both rows run through this function and would otherwise
  // share one widget.
  const ui::Response button = ui::interact(
      ctx, body_rect(o, target_left, dy, target_right, dy + row_height),
      ui::make_id("classic_colour_target", static_cast<std::uint64_t>(t)), ui::Sense::clicks());
  widgets::widget_info_stroke_fill_target(ctx, button, stroke, t == t0);
  if (t == t0) {
    painter.rect_filled(button.rect, ui::Rounding::same(3), by_theme(dark, 0x575757, 0xcecece));
  } else if (button.hovered) {
    painter.rect_filled(button.rect, ui::Rounding::same(3), by_theme(dark, 0x3e3e3e, 0xe2e2e2));
  }
  const ui::Vec2 icon_centre{o.x + target_icon_x, button.rect.center().y};
  icons::paint_tool_picture(painter, ui::ScreenRect::from_center_size(icon_centre, {16, 16}),
                            stroke ? tools::ToolPicture::Pencil : tools::ToolPicture::PaintBucket,
                            ctx.style().visuals.text_color());
  widgets::hover_text_owned(ctx, button, "Edit the " + std::string(target_label(t)) + " color");
  if (button.clicked) state.target = t;

  const colour::TargetColour tc = target_colour_of(fc, t);
  const ui::Response swatch = ui::interact(
      ctx, body_rect(o, swatch_left, dy, swatch_right, dy + row_height),
      ui::make_id("classic_colour_swatch", static_cast<std::uint64_t>(t)), ui::Sense::clicks());
  widgets::widget_info_stroke_fill_well(ctx, swatch, stroke, tc.colour);
  const ui::ScreenRect chip = body_rect(o, chip_left, dy + chip_top, chip_right, dy + chip_bottom);
  paint_swatch_chip(painter, chip, tc.colour, tc.has_colour, 2.4f, chip_checker_colour(dark));
  painter.rect_stroke(chip, ui::Rounding::same(2),
                      ui::Stroke{1, by_theme(dark, 0x161616, 0x969696)}, ui::StrokeKind::Outside);
  // The popup works on these two locals, and only when it reports a change are they turned into a
  // ColourChange. The paint itself is untouched until `apply_colour`.
  core::Rgba8 colour = tc.colour;
  bool enabled = tc.has_colour;
  // Only a nullable target hands over `enabled`; for the others the null pointer leaves the popup
  // no flag to switch.
  const ColourBinding binding{colour, tc.nullable ? &enabled : nullptr, target_label(t), true};
  if (colour_shield(ctx, swatch, place::BelowButton{}, binding)) {
    // Editing through the swatch also makes this row the target, so the mixer and the Swatches
    // panel follow the paint that was just changed.
    state.target = t;
    // The second member means "no colour", hence the negation: `enabled` false becomes a change
    // that removes the paint.
    const colour::ColourChange change{t, !enabled, colour};
    apply_colour(fc, state, target_label(t), std::span(&change, 1));
  }
}

// The area of a 20 × 20 button of the small row.
ui::Response small_button_area(ui::Context& ctx, ui::Vec2 centre, std::uint64_t index) {
  // Kept apart from `small_button` so that the pointer can be claimed before the target rows while
  // the drawing happens after them. The index keeps the three ids distinct.
  return ui::interact(ctx, ui::ScreenRect::from_center_size(centre, {small_side, small_side}),
                      ui::make_id("classic_colour_small", index), ui::Sense::clicks());
}

// A button of the small row, sensed as `sensed`; with a reason it is disabled and says why.
ui::Response small_button(ui::Context& ctx, const ui::Response& sensed, std::string_view name,
                          std::optional<std::string_view> reason) {
  const bool dark = ctx.style().visuals.dark_mode;
  const ui::ScreenRect rect = sensed.rect;
  ui::Response r = sensed;
  widgets::widget_info_colour_button(ctx, r, name, reason);
  // The click is cleared here, so callers need only test `clicked` and cannot act on a disabled
  // button. The area was already sensed, so it still shows the reason on hover and keeps the
  // pointer from the row beneath.
  if (reason) {
    widgets::hover_text(ctx, r, *reason);
    r.clicked = false;
    return r;
  }
  // The highlight is smaller than the clickable area: 20 less 1.6 on each side gives a square of
  // 16.8.
  if (r.hovered)
    ui::Painter::current(ctx).rect_filled(rect.expand(-1.6f), ui::Rounding::same(3),
                                          by_theme(dark, 0x3e3e3e, 0xe2e2e2));
  widgets::hover_text(ctx, r, name);
  return r;
}

// Draws the button by hand at a fixed rectangle and reports the click; the caller does the adding.
// Being held wins over being hovered when the look is chosen, as a held button is normally hovered
// too.
ui::Response add_to_swatches_button(ui::Context& ctx, ui::ScreenRect rect) {
  const ui::Response r =
      ui::interact(ctx, rect, ui::make_id("classic_colour_add"), ui::Sense::clicks());
  const ui::Style& style = ctx.style();
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  const ui::WidgetVisuals& look = r.pointer_down_on ? w.active : r.hovered ? w.hovered : w.inactive;
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect(rect, ui::Rounding::from_points(look.rounding), look.weak_bg_fill, look.bg_stroke);
  painter.text(rect.center(), ui::Align2::center_center(), "Add To Swatches",
               style.text_style(ui::TextStyle::Button), look.fg_stroke.color);
  widgets::widget_info_button_text(ctx, r, "Add To Swatches");
  widgets::hover_text(ctx, r, "Keep this color in Swatches, for every document");
  return r;
}

// Runs in a fixed order: count the press, sense the small buttons, then the target rows, the small
// buttons' actions, the mixer and the add button. Everything is placed from the body's corner, so
// only the reserved space takes part in the surrounding layout.
void colour_panel_body(const feature::FeatureContext& fc, ColourPanelsState& state) {
  ui::Context& ctx = fc.ui;
  // Counted before any widget runs, so that an edit made in the frame of the press already carries
  // the new count in its merge key.
  if (primary_pressed(ctx) || enter_pressed(ctx)) ++state.press_count;
  const ui::ScreenRect body = widgets::reserve_space({widgets::available_size().x, body_height});
  const ui::Vec2 o = body.min;
  // Held for the whole frame: the rows highlight by it and the mixer edits it, even if a click
  // below changes `state.target`.
  const colour::ColourEditTarget t0 = state.target;
  const auto centre = [&](std::size_t i) { return ui::Vec2{o.x + small_x[i], o.y + small_y}; };
  // The small buttons are drawn after the target rows, over the lower edge of the Stroke target
  // button: they are sensed first, since of overlapping widgets the one registered first takes
  // the pointer.
  const std::array<ui::Response, 3> small{small_button_area(ctx, centre(0), 0),
                                          small_button_area(ctx, centre(1), 1),
                                          small_button_area(ctx, centre(2), 2)};
  target_row(fc, state, t0, colour::ColourEditTarget::Fill, o, target_rows[0]);
  target_row(fc, state, t0, colour::ColourEditTarget::Stroke, o, target_rows[1]);

  const ui::Painter painter = ui::Painter::current(ctx);
  const Color ink = ctx.style().visuals.text_color();
  if (small_button(ctx, small[0], "Black and White", std::nullopt).clicked) {
    // Both paints go in one call, so they form a single edit. The current target plays no part
    // here.
    const colour::ColourChange changes[] = {
        {colour::ColourEditTarget::Stroke, false, {0, 0, 0, 255}},
        {colour::ColourEditTarget::Fill, false, {255, 255, 255, 255}}};
    apply_colour(fc, state, "Black and White", changes);
  }
  icons::paint_option_icon(painter, ui::ScreenRect::from_center_size(centre(0), {12.8f, 12.8f}),
                           icons::OptionIcon::BlackAndWhite, 0, ink);
  // Reads `state.target` rather than `t0`, so a row clicked in this very frame already decides
  // whether "No Color" is available.
  const colour::TargetColour current = target_colour_of(fc, state.target);
  const auto none_reason =
      current.nullable ? std::nullopt : std::optional<std::string_view>(no_colour_reason);
  if (small_button(ctx, small[1], "No Color", none_reason).clicked) {
    // The colour's bytes are passed along with the "no colour" flag.
    const colour::ColourChange change{state.target, true, current.colour};
    apply_colour(fc, state, target_label(state.target), std::span(&change, 1));
  }
  {
    const ui::Vec2 c = centre(1);
    painter.rect_filled(ui::ScreenRect::from_center_size(c, {11.2f, 11.2f}), ui::Rounding::same(3),
                        Color::white);
    painter.line_segment({c.x - 3.6f, c.y + 4.1f}, {c.x + 3.6f, c.y - 4.1f},
                         ui::Stroke{1.5f, Color::from_rgb(214, 40, 40)});
  }
  if (small_button(ctx, small[2], "Swap Colors", std::nullopt).clicked) {
    // Both paints are read before either is changed, and whether each has a colour is swapped
    // along with its bytes. A red Fill with no Stroke becomes no Fill with a red Stroke.
    const colour::TargetColour fill = target_colour_of(fc, colour::ColourEditTarget::Fill);
    const colour::TargetColour stroke = target_colour_of(fc, colour::ColourEditTarget::Stroke);
    const colour::ColourChange changes[] = {
        {colour::ColourEditTarget::Fill, !stroke.has_colour, stroke.colour},
        {colour::ColourEditTarget::Stroke, !fill.has_colour, fill.colour}};
    apply_colour(fc, state, "Swap Colors", changes);
  }
  icons::paint_option_icon(painter, ui::ScreenRect::from_center_size(centre(2), {12.8f, 12.8f}),
                           icons::OptionIcon::SwapColours, 0, ink);

  // The mixer follows the target's colour whenever it changes elsewhere, and keeps the hue of
  // greys and black while the user drags through them.
  const colour::TargetColour mixed = target_colour_of(fc, t0);
  // Each target has its own mixer record, so switching between Fill and Stroke does not mix up
  // their hues. The channel on the bar is stored once for both.
  const ui::Id record_id = ui::make_id("classic_colour_mixer", static_cast<std::uint64_t>(t0));
  const ui::Id channel_id = ui::make_id("classic_colour_bar");
  colour::PickerColour record =
      ctx.memory().get<colour::PickerColour>(record_id).value_or(picker_state_of(mixed.colour));
  // Alpha is left out, since the record holds none and it is read afresh below. While the bytes
  // agree, hue, saturation and value are kept as they were and not derived again from rounded
  // bytes.
  if (record.r != mixed.colour.r || record.g != mixed.colour.g || record.b != mixed.colour.b) {
    colour::picker_from_bytes(record, mixed.colour.r, mixed.colour.g, mixed.colour.b);
  }
  // With nothing stored this is channel 0. The cap at 5 keeps the stored byte within the picker's
  // six channels before the cast.
  auto channel = static_cast<colour::PickerChannel>(
      std::min<std::uint8_t>(ctx.memory().get<std::uint8_t>(channel_id).value_or(0), 5));
  std::uint8_t alpha = mixed.colour.a;
  const bool changed =
      colour_picker(ctx, ui::make_id("classic_colour_picker"), o.x, o.y + mixer_top, record,
                    channel, &alpha, ui::make_id("classic_colour_hex"));
  // Stored in every frame, changed or not. Once an edit comes back from the target with the same
  // bytes, the comparison above leaves this record alone.
  ctx.memory().insert(record_id, record);
  ctx.memory().insert(channel_id, static_cast<std::uint8_t>(channel));
  if (changed) {
    // The "no colour" flag is false, so mixing a colour for a paint that had none gives it one.
    const colour::ColourChange change{t0, false, {record.r, record.g, record.b, alpha}};
    apply_colour(fc, state, target_label(t0), std::span(&change, 1));
  }
  // Uses the record and alpha as the picker left them, so a change made in this same frame is what
  // gets added.
  if (add_to_swatches_button(ctx, add_button.translate(o)).clicked)
    add_swatch(fc, state, {record.r, record.g, record.b, alpha});
}

}  // namespace

// Returns a copy; changes to it are lost unless they are passed to `colour_panels_state_set`.
// Before the first store the defaults apply: Fill, no presses, no own swatch picked.
ColourPanelsState colour_panels_state(ui::Context& ctx) {
  return ctx.memory().get<ColourPanelsState>(ui::make_id(state_key)).value_or(ColourPanelsState{});
}

void colour_panels_state_set(ui::Context& ctx, const ColourPanelsState& state) {
  ctx.memory().insert(ui::make_id(state_key), state);
}

// The text is shown in hover texts and also goes into the edit's label and merge key, so rewording
// it changes more than the display.
std::string_view target_label(colour::ColourEditTarget target) {
  return target == colour::ColourEditTarget::Stroke ? "Stroke" : "Fill";
}

// Without a session there are no targets, which sends `apply_colour` to the tool colours. Missing
// preferences count as auto-keyframe off.
std::optional<colour::ColourEditContext> colour_targets_of(const feature::FeatureContext& fc) {
  if (fc.session == nullptr) return std::nullopt;
  return colour::colour_targets(*fc.session, fc.prefs != nullptr && fc.prefs->auto_keyframe);
}

// Works with any of the session, preferences or tools absent: default preferences and the
// Selection tool stand in. `defaults` lives only for this call, so the `prefs` reference must not
// be kept beyond it.
colour::TargetColour target_colour_of(const feature::FeatureContext& fc,
                                      colour::ColourEditTarget target) {
  const prefs::Prefs defaults;
  const prefs::Prefs& prefs = fc.prefs != nullptr ? *fc.prefs : defaults;
  const tools::ToolKind tool = fc.tools != nullptr ? fc.tools->tool : tools::ToolKind::Selection;
  return colour::target_colour(colour_targets_of(fc), target, prefs, tool);
}

// Chooses between two routes: with no targets the changes go to the tool colours in the
// preferences, otherwise they become one document command. The caller must already have advanced
// `press_count` for this frame.
void apply_colour(const feature::FeatureContext& fc, const ColourPanelsState& state,
                  std::string_view label, std::span<const colour::ColourChange> changes) {
  const auto targets = colour_targets_of(fc);
  if (!targets) {
    // The lambda owns a copy of the changes, because the span only views an array on the caller's
    // stack.
    fc.out.edit_prefs([edits = std::vector<colour::ColourChange>(changes.begin(), changes.end())](
                          prefs::Prefs& p) { colour::apply_tool_colours(p, edits); });
    return;
  }
  const double width =
      fc.prefs != nullptr ? fc.prefs->shape_stroke_width : prefs::Prefs{}.shape_stroke_width;
  // No command means there is nothing to post. The count is part of the merge key: frames of a
  // drag that all see count 7 share a key and merge, while an edit at count 8 begins another undo
  // step.
  if (auto command =
          colour::colour_apply_command(label, changes, *targets, state.press_count, width)) {
    fc.out.panel_edit(std::move(command->command), std::move(command->merge_key));
  }
}

// The addition is first tried on a copy of the list, which tells at once whether it is refused and
// which index it gets. Only then is it queued for the real preferences. A refusal posts its notice
// and leaves the picked swatch as it was.
void add_swatch(const feature::FeatureContext& fc, ColourPanelsState& state, core::Rgba8 colour) {
  std::vector<core::Rgba8> own =
      fc.prefs != nullptr ? fc.prefs->own_swatches : std::vector<core::Rgba8>{};
  const colour::SwatchAddOutcome outcome = colour::add_own_swatch(own, colour);
  if (const auto* refused = std::get_if<colour::SwatchRefused>(&outcome)) {
    fc.out.notice(refused->level, refused->text);
    return;
  }
  // Repeats the addition on the list as it is when the edit runs, instead of writing back the
  // copy, which would undo any change made to the list in between.
  fc.out.edit_prefs([colour](prefs::Prefs& p) { colour::add_own_swatch(p.own_swatches, colour); });
  state.own_picked = true;
  state.picked_index = std::get<colour::SwatchAdded>(outcome).index;
}

// The room is kept at 1 point or more each way, so a collapsed panel never asks for an empty or
// negative scroll area. The area is ended and the state stored even when the body is skipped.
void classic_colour_panel(const feature::FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  ColourPanelsState state = colour_panels_state(ctx);
  const ui::Vec2 room = widgets::available_size();
  if (classic::begin_classic_scroll_area(ctx, ui::make_id("classic_color_panel"),
                                         {std::max(room.x, 1.0f), std::max(room.y, 1.0f)})) {
    colour_panel_body(fc, state);
  }
  classic::end_classic_scroll_area();
  colour_panels_state_set(ctx, state);
}

// Draws the framed grid and the two buttons under it, then acts on what was pressed. A picked
// swatch recolours the shared target; Add and Delete change the user's own list.
void swatches_panel_show(const feature::FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  ColourPanelsState state = colour_panels_state(ctx);
  if (primary_pressed(ctx)) ++state.press_count;
  const bool dark = ctx.style().visuals.dark_mode;
  // Gives the `own` reference something to refer to when there are no preferences, so it must live
  // as long as `own` does.
  const std::vector<core::Rgba8> none;
  const std::vector<core::Rgba8>& own = fc.prefs != nullptr ? fc.prefs->own_swatches : none;
  const ui::Id folder = ui::make_id("velmora_swatch_folder_open", "swatches_panel");
  const ui::Vec2 o = widgets::cursor_screen_pos();
  const ui::Vec2 room = widgets::available_size();
  const float x1 = o.x + room.x, y1 = o.y + room.y;
  // Uses the open height even while the folder is closed, so opening or closing it does not move
  // the buttons.
  const float grid_h =
      static_cast<float>(colour::swatch_rows(own.size())) * swatch_cell_points + grid_extra;
  const float top = o.y + panel_top;
  // The frame fills the panel down to the button strip but never gets shorter than the grid. With
  // 13 rows and the panel at 0, the grid needs 7.2 + 184 + 2 = 193.2: a height of 300 gives 252,
  // while a height of 200 gives 193.2 and reserves 241.2, more than the room.
  const float bottom = std::max(y1 - buttons_strip, top + grid_h + 2);
  widgets::reserve_space({room.x, bottom + buttons_strip - o.y});
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect({{o.x + panel_side, top}, {x1 - panel_side, bottom}}, ui::Rounding::same(3),
               by_theme(dark, 0x2f2f2f, 0xf4f4f4),
               ui::Stroke{1, by_theme(dark, 0x525252, 0xbebebe)}, ui::StrokeKind::Inside);
  const bool open = swatch_folder_open(ctx, folder);
  const ui::ScreenRect grid{{o.x + panel_side, top},
                            {x1 - panel_side, top + (open ? grid_h : closed_grid)}};
  // The remembered index counts only while it still lies in the list, which may have shrunk since
  // the press.
  const std::optional<std::size_t> selected = state.own_picked && state.picked_index < own.size()
                                                  ? std::optional(state.picked_index)
                                                  : std::nullopt;
  const colour::SwatchPick pick =
      swatch_grid(ctx, grid, folder, own, swatch_cell_points, selected, false);
  painter.line_segment({o.x + 6.6f, grid.max.y + 1}, {x1 - 6.6f, grid.max.y + 1},
                       ui::Stroke{1.6f, by_theme(dark, 0x1e1e1e, 0xcdcdcd)});
  std::optional<core::Rgba8> picked;
  if (const auto* c = std::get_if<colour::swatch_pick::Colour>(&pick)) {
    // Picking a default swatch drops the own pick, which disables Delete from the next frame on.
    state.own_picked = false;
    state.picked_index = 0;
    picked = c->colour;
  } else if (const auto* own_pick = std::get_if<colour::swatch_pick::Own>(&pick)) {
    state.own_picked = true;
    state.picked_index = own_pick->index;
    picked = own[own_pick->index];
  }
  if (picked) {
    // A pick always carries a colour, so it also turns on a paint that had none.
    const colour::ColourChange change{state.target, false, *picked};
    apply_colour(fc, state, target_label(state.target), std::span(&change, 1));
  }

  const float y = bottom + button_row;
  const std::string add_hover =
      "Add the " + std::string(target_label(state.target)) + " color to Swatches";
  widgets::set_cursor_screen_pos({x1 - button_x[0] - 12, y - 10});
  if (swatch_icon_button(ctx,
                         {icons::OptionIcon::NewItem, 0, "Add Swatch", add_hover, std::nullopt})
          .clicked) {
    add_swatch(fc, state, target_colour_of(fc, state.target).colour);
  }
  // `selected` was worked out before the grid ran, so a swatch pressed in this frame can be
  // deleted from the next one.
  const bool own_selected = selected.has_value();
  widgets::set_cursor_screen_pos({x1 - button_x[1] - 12, y - 10});
  const auto reason =
      own_selected ? std::nullopt
                   : std::optional<std::string_view>(
                         "Press one of the colours you added first; the default swatches stay");
  if (swatch_icon_button(ctx, {icons::OptionIcon::Bin, 0, "Delete Swatch",
                               "Delete the swatch you pressed", reason})
          .clicked &&
      own_selected) {
    // Copied out because the pick is reset at once, while the queued lambda needs the number
    // later.
    const std::size_t index = *selected;
    state.own_picked = false;
    state.picked_index = 0;
    // The index is checked again against the list the edit really runs on, so a shorter list is
    // left as it is rather than erased past its end.
    fc.out.edit_prefs([index](prefs::Prefs& p) {
      if (index < p.own_swatches.size())
        p.own_swatches.erase(p.own_swatches.begin() + static_cast<std::ptrdiff_t>(index));
    });
  }
  // Placing the buttons moved the cursor, so it is set to the end of the space reserved above for
  // whatever follows the panel.
  widgets::set_cursor_screen_pos({o.x, bottom + buttons_strip});
  colour_panels_state_set(ctx, state);
}

}  // namespace kinu::app::colour_ui
