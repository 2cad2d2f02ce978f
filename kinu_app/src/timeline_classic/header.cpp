// The Classic timeline header and toolbar.
//
// Sections: icon buttons · the row's cursor · menus and the onion popup · the frame-rate field ·
// the current-frame field · the toolbar · the header.
#include "timeline_classic/header.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "classic/command_row.hpp"
#include "classic/layer_properties.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "classic/number_fields.hpp"
#include "classic/timeline_cells.hpp"
#include "doc/timeline_rows.hpp"
#include "feature/grid_input.hpp"
#include "feature/outbox.hpp"
#include "keymap/keymap.hpp"
#include "model.hpp"
#include "notices/notices.hpp"
#include "text.hpp"
#include "timeline_classic/metrics.hpp"
#include "timeline_classic/swatch_row.hpp"
#include "ui/access.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::timeline_classic {
namespace {

// Draws the header band above the Classic timeline and turns clicks and typing there into requests
// on the feature Outbox. One Row cursor is passed from left to right through the layer buttons,
// the frame-rate field, the frame field and the toolbar, so the order of the calls is also the
// order on screen. What must last between frames, such as the rate being typed and the last insert
// and tween choices, is kept in the ui memory under fixed ids. The rate is the one value that can
// outlive a switch of document, and it is then posted to the document it was typed for.
constexpr float value_font = 12;
constexpr float value_font_classic = 13.953488f;
constexpr float unit_font = 10.6f;
constexpr float unit_font_classic = 12.325581f;
constexpr float bottom_line = 1.6f;
// Used by frame_field for its unit letter; fps_shown has its own literal 3 for the gap before
// "FPS".
constexpr float unit_gap = 3;

ui::Id insert_choice_id() { return ui::make_id("classic_tl_insert_choice"); }
ui::Id tween_choice_id() { return ui::make_id("classic_tl_tween_choice"); }
// Serves both as the memory key of the edit record and as the id handed to the text field. While a
// record is stored under it, fps_field draws the field instead of the plain number.
ui::Id fps_edit_id() { return ui::make_id("classic_tl_fps_edit"); }

// Exists only while a frame rate is being typed. The session id ties the text to the document that
// was active at the click, so a switch of document can't send it to the wrong one.
struct FpsEditRecord {
  std::string session_id;
  std::string text;
  bool shown = false;  // the field was drawn once; the focus it asked for comes in the next frame
};

// The row's cursor: controls follow each other left to right in one 34-point band.

struct Row {
  // Held by reference, as is the palette, so a Row must not outlive the classic_timeline_header
  // call that builds it.
  const feature::FeatureContext& fc;
  const ClassicTimelinePalette& pal;
  ui::ScreenRect rect;
  float x = 0;
  float top = 0;
  float X = 0;  // the column boundary

  // Returns the next slot and moves the cursor to its right edge, so two calls in a row give slots
  // that touch. The height is the same for each slot; only top decides which row it lands in.
  ui::ScreenRect take(float width) {
    const ui::ScreenRect r{{x, top}, {x + width, top + header_button_height}};
    x += width;
    return r;
  }
  // Space up to `target`, rounded to 1/32 point, only when it is ahead.
  void space_to(float target) {
    // A target already passed gives a negative distance and leaves x alone, so in a narrow header
    // the controls follow on directly instead of being laid over earlier ones. With x at 100 and a
    // target of 134 the cursor moves by 34; with a target of 90 it stays at 100.
    const float d = classic::round_to_32nd(target - x);
    if (d > 0) x += d;
  }
  bool dark() const { return fc.ui.dark_theme(); }
};

// For buttons whose slot nothing else needs. Where an options arrow or an overlapping area must
// know the rectangle, the callers take the slot themselves and call classic_header_icon_button.
ui::Response header_button(Row& row, float width, icons::TimelineIcon icon, std::string_view label,
                           std::optional<actions::MenuCommand> command,
                           std::optional<bool> toggle = std::nullopt) {
  return classic_header_icon_button(row.fc, row.take(width), icon, label, command, toggle);
}

bool pressed(const ui::Response& r) { return r.clicked; }

// Menus and the onion popup

// The options corner opens its menu; `body` draws the open menu.
void options_menu(Row& row, const ui::Response& r, const char* name,
                  const std::function<void(ui::Context&)>& body) {
  ui::Context& ctx = row.fc.ui;
  const ui::Id popup = ui::make_id("classic_tl_options_menu").with(name);
  if (r.clicked) widgets::open_popup(popup);
  // The end call belongs to a begin that returned true and must stay inside this branch.
  if (classic::begin_classic_menu(ctx, popup)) {
    body(ctx);
    classic::end_classic_menu(ctx);
  }
}

// The usual case: senses and paints the corner in one go, then opens the menu from its response.
// The toolbar's insert arrow can't use it, because it has to be sensed before its neighbour and
// painted after it.
void options_menu(Row& row, ui::ScreenRect slot, ui::ScreenRect owner, const char* name,
                  const std::function<void(ui::Context&)>& body) {
  options_menu(row, options_corner_button(row.fc.ui, slot, owner, name), name, body);
}

// Stores the picked action under `memory`, where insert_choice or tween_choice reads it in a later
// frame. That is how the button beside the menu takes on the icon and action of the last pick.
void choice_items(const feature::FeatureContext& fc, ui::Context& menu, ui::Id memory,
                  std::initializer_list<actions::ActionId> actions) {
  for (const actions::ActionId a : actions) {
    if (classic::menu_item_with_reason(fc, menu, a))
      fc.ui.memory().insert(memory, actions::MenuCommand(a));
  }
}

// The frame-rate field

std::string two_decimals(double v) {
  // snprintf cuts the text to 31 characters and ends it with a zero, so a huge value is shortened
  // rather than written past the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// The resting state of the field: plain text that acts as a button. A click changes nothing in the
// document; it only stores an edit record, which makes fps_field draw the text field from then on.
void fps_shown(Row& row, const doc::DocSession& s) {
  ui::Context& ctx = row.fc.ui;
  const core::Fps fps = s.history.document().stage.fps;
  const std::string number = fps_shown_text(fps);
  const ui::ScreenRect slot = row.take(60);
  const ui::ScreenRect area = ui::ScreenRect::from_center_size(slot.center(), {60, 24});
  const ui::Response r =
      ui::interact(ctx, area, ui::make_id("classic_tl_fps"), ui::Sense::clicks());
  const std::optional<std::string> key =
      row.fc.keymap
          ? keymap::command_shortcut_text(*row.fc.keymap, actions::ActionId::DocumentSettings)
          : std::nullopt;
  widgets::hover_text_owned(ctx, r,
                            "Frame rate. Click to type a new one; Document Settings" +
                                (key ? " (" + *key + ")" : "") + " has more options.");
  widgets::widget_info_button_text(ctx, r, number + " FPS");
  const bool classic_fonts = widgets::is_classic_fonts_on(ctx);
  const ui::Painter pt = ui::Painter::current(ctx);
  // The painted rectangle is kept because the width of the digits varies: both the unit and the
  // hover underline are placed from it.
  const ui::ScreenRect shown =
      pt.text({area.min.x, area.center().y + 2.4f}, ui::Align2::left_center(), number,
              ui::FontId::proportional(classic_fonts ? value_font_classic : value_font),
              row.pal.header_fps_text);
  pt.text({shown.max.x + 3, area.center().y - 2.0f}, ui::Align2::left_center(), "FPS",
          ui::FontId::proportional(classic_fonts ? unit_font_classic : unit_font),
          row.pal.header_fps_unit);
  if (r.hovered) {
    const float y = shown.center().y + 6.4f;
    pt.rect_filled(ui::ScreenRect{{shown.min.x, y}, {shown.max.x, y + 0.8f}}, {},
                   row.pal.header_fps_text);
  }
  // The seed is the exact rate rather than the rounded number on show, so a rate of 30000/1001
  // opens as that fraction and not as 29.97.
  if (r.clicked)
    ctx.memory().insert(fps_edit_id(), FpsEditRecord{s.session_id, fps_seed_text(fps)});
}

// The field reports only that focus was lost, not why, so the raw events of this frame are
// searched. Only a key press counts; a release of Escape is ignored.
bool escape_in_frame(const ui::Context& ctx) {
  for (const ui::Event& e : ctx.input().events) {
    const auto* k = std::get_if<ui::KeyEvent>(&e);
    if (k != nullptr && k->key == ui::Key::Escape && k->pressed) return true;
  }
  return false;
}

// Without a record it shows the number; with one it runs the edit until focus is lost. Leaving the
// field applies the text, Escape drops it, and a text that doesn't parse gives a warning and
// leaves the rate as it was.
void fps_field(Row& row, const doc::DocSession& s) {
  ui::Context& ctx = row.fc.ui;
  feature::Outbox& out = row.fc.out;
  row.space_to(row.X + 34);
  std::optional<FpsEditRecord> rec = ctx.memory().get<FpsEditRecord>(fps_edit_id());
  if (rec && rec->session_id != s.session_id) {
    // Typed for a document that is no longer the active one: it goes to that document.
    ctx.memory().remove<FpsEditRecord>(fps_edit_id());
    // The text is copied into the callback because the record is dropped right below. The callback
    // may get a null session, which typed_fps_for_other reports as a closed document.
    out.for_session(rec->session_id, [typed = std::string(core::trim_white_space(rec->text))](
                                         const doc::DocSession* other, feature::Outbox& more) {
      typed_fps_for_other(other, typed, more);
    });
    // Cleared so that this same frame already shows the rate of the document that is now active.
    rec.reset();
  }
  if (!rec) {
    fps_shown(row, s);
    return;
  }
  // The field is 52 wide and the resting number 60. Starting at X + 34 they end at X + 86 and X +
  // 94, both short of the X + 101 where the frame field begins, so nothing shifts when typing
  // starts.
  const ui::ScreenRect slot = row.take(52);
  widgets::set_cursor_screen_pos({slot.min.x, slot.center().y - 10});
  const ui::Response r = classic::classic_fps_field(ctx, fps_edit_id(), rec->text, true);
  widgets::hover_text(ctx, r, fps_hover_typing);
  if (r.lost_focus) {
    // Removed before the outcome is known, so Escape, a parse error and a valid rate all end the
    // edit.
    ctx.memory().remove<FpsEditRecord>(fps_edit_id());
    if (escape_in_frame(ctx)) return;
    const auto parsed = core::parse_fps(rec->text);
    if (!parsed) {
      out.notice(notices::NoticeLevel::Warn, "Frame rate: " + parsed.error());
      return;
    }
    const core::Fps now = s.history.document().stage.fps;
    // An unchanged rate sends no command, so opening the field and leaving it again doesn't touch
    // the document.
    if (parsed->num != now.num || parsed->den != now.den)
      out.apply(core::Command::SetFps{*parsed, false});
    return;
  }
  // In the first frame the requested focus hasn't arrived, so has_focus is still false; without
  // the shown flag the record would be dropped before anyone could type. Writing the record back
  // also carries the typed text over to the next frame.
  if (r.has_focus || !rec->shown) {
    rec->shown = true;
    ctx.memory().insert(fps_edit_id(), *rec);
    return;
  }
  // The field was drawn before, yet has no focus and reports no loss of it. The record is dropped
  // without applying its text, which returns the header to the plain number.
  ctx.memory().remove<FpsEditRecord>(fps_edit_id());
}

// The current-frame field

void frame_field(Row& row, const doc::DocSession& s) {
  ui::Context& ctx = row.fc.ui;
  // The longest layer sets the length passed to the field, and audio layers are left out of it. It
  // starts at 1, so a timeline with no other layers still gives the field a length of one frame.
  std::uint32_t length = 1;
  for (const auto& l : s.current_timeline()) {
    if (l->kind != core::LayerKind::Audio) length = std::max(length, l->length);
  }
  row.space_to(row.X + 101);
  const ui::ScreenRect slot = row.take(53);
  widgets::set_cursor_screen_pos({slot.min.x, slot.center().y - 10});
  // Users count frames from 1 while the session counts from 0: current frame 0 is shown as 1, and
  // a typed 25 becomes frame 24 below.
  std::uint32_t shown = s.current_frame + 1;
  const ui::Response r = classic::classic_frame_field(ctx, shown, length);
  widgets::hover_text(ctx, r, frame_field_hover);
  const bool classic_fonts = widgets::is_classic_fonts_on(ctx);
  // The unit letter is placed for the centred number at rest, so it is left out while the field
  // has focus.
  if (!r.has_focus) {
    const ui::Painter pt = ui::Painter::current(ctx);
    // The unit letter stands 3 points after the number's digits. The toolkit's drag value centres
    // its text in the field, so the digits end half their width right of the field's centre (an
    // anchor at the field's left edge + 7 would put the letter in front of the digits).
    const ui::Vec2 size =
        pt.text_size(std::to_string(shown),
                     ui::FontId::proportional(classic_fonts ? value_font_classic : value_font));
    pt.text({r.rect.center().x + size.x / 2 + unit_gap, r.rect.center().y - 4.4f},
            ui::Align2::left_center(), "F",
            ui::FontId::proportional(classic_fonts ? unit_font_classic : unit_font),
            row.pal.header_frame_text);
  }
  if (!r.changed) return;
  // A drag that began elsewhere and passed over the field must not move the playhead; only one
  // that started inside it counts.
  if (r.dragged && !feature::drag_origin_in_rect(ctx, r, r.rect)) return;
  // Playback is stopped first, then the frame is set. The test for 0 on the next line keeps the
  // unsigned subtraction from wrapping round to a huge frame number.
  row.fc.out.stop_playback();
  row.fc.out.set_frame(shown == 0 ? 0 : shown - 1);
}

// The toolbar

ui::Response auto_key_area(ui::Context& ctx, ui::ScreenRect hit) {
  return ui::interact(ctx, hit, ui::make_id("classic_tl_auto_key"), ui::Sense::clicks());
}

// Paints the toggle from a response sensed earlier and runs its action on a click. It reads
// fc.prefs without a check, relying on the early return in classic_timeline_header.
void auto_key(Row& row, const ui::Response& r) {
  ui::Context& ctx = row.fc.ui;
  const bool on = row.fc.prefs->auto_keyframe;
  const ui::ScreenRect hit = r.rect;
  widgets::widget_info_toggle_button(ctx, r, "Auto-Key", on);
  const std::optional<std::string> key =
      row.fc.keymap
          ? keymap::command_shortcut_text(*row.fc.keymap, actions::ActionId::ToggleAutoKeyframe)
          : std::nullopt;
  const std::string lead = key ? "Auto-Keyframe (" + *key + ")" : std::string("Auto-Keyframe");
  widgets::hover_text_owned(
      ctx, r,
      lead +
          ": when on, drawing on or moving artwork at a held frame first makes that frame "
          "a keyframe, so the frames before it keep their pose. When off, a change at a "
          "held frame changes its keyframe (all of its frames).");
  // A 13 by 13 box at the left of the hit area. The area itself is wider, so a press beside the
  // letter also counts.
  const ui::ScreenRect box{{hit.min.x + 0.4f, hit.center().y - 6.5f},
                           {hit.min.x + 13.4f, hit.center().y + 6.5f}};
  const ui::Painter pt = ui::Painter::current(ctx);
  const HeaderButtonLook look = header_button_look(row.dark());
  ui::Color letter = ui::Color::from_rgb(125, 125, 125);
  if (on) {
    pt.rect_filled(box, ui::Rounding::same(3), look.on);
    letter = look.on_glyph;
  } else if (r.hovered) {
    pt.rect_filled(box, ui::Rounding::same(3), look.hover);
  }
  const ui::FontFamily family = widgets::is_classic_fonts_on(ctx) ? ui::FontFamily::named("Title")
                                                                  : ui::FontFamily::proportional();
  pt.text(box.center(), ui::Align2::center_center(), "A", ui::FontId{9.5f, family}, letter);
  if (r.clicked) row.fc.out.run_action(actions::ActionId::ToggleAutoKeyframe);
}

// Draws the keyframe, onion, tween and playback controls, then the frame-width group at the right
// edge. The order of the calls fixes the positions and, where areas overlap, which one gets the
// pointer.
void toolbar(Row& row) {
  const feature::FeatureContext& fc = row.fc;
  ui::Context& ctx = fc.ui;
  if (classic_header_rows(row.rect.width(), row.X - row.rect.min.x) > 1) {
    // Too narrow for one row: the toolbar starts the second row at the left.
    row.x = row.rect.min.x + header_side_inset;
    row.top += header_height;
  } else {
    row.space_to(row.X + toolbar_offset);
  }
  if (pressed(header_button(row, 30, icons::TimelineIcon::PrevKeyframe, "Previous Keyframe",
                            actions::ActionId::PrevKeyframe))) {
    fc.out.run_action(actions::ActionId::PrevKeyframe);
  }
  // Read before its menu is drawn, so the icon, label and action of the button agree with each
  // other within a frame; a new pick shows in the next one.
  const actions::MenuCommand insert = insert_choice(ctx);
  const ui::ScreenRect insert_rect = row.take(24);
  if (pressed(classic_header_icon_button(fc, insert_rect, insert_choice_icon(insert),
                                         actions::command_label(insert), insert, std::nullopt))) {
    fc.out.run_action(insert);
  }
  const ui::ScreenRect slot = row.take(30);
  const ui::ScreenRect next_rect = row.take(30);
  // The Auto-Key toggle and the Insert Keyframe Options arrow reach 6 points into Next Keyframe:
  // they are sensed before it (of overlapping widgets the one registered first takes the
  // pointer) and drawn after it.
  const ui::Response auto_key_r =
      auto_key_area(ctx, ui::ScreenRect{slot.min, {slot.max.x + 6, slot.min.y + 22}});
  const char* insert_options = "Insert Keyframe Options";
  const ui::Response insert_options_r = options_corner_area(
      ctx, ui::ScreenRect{{slot.min.x, slot.min.y + 22}, {slot.max.x + 6, slot.max.y}},
      insert_options);
  if (pressed(classic_header_icon_button(fc, next_rect, icons::TimelineIcon::NextKeyframe,
                                         "Next Keyframe", actions::ActionId::NextKeyframe,
                                         std::nullopt))) {
    fc.out.run_action(actions::ActionId::NextKeyframe);
  }
  auto_key(row, auto_key_r);
  // The owner is the insert button, not the slot the arrow is sensed in, so the mark stands at
  // that button's lower right corner.
  paint_options_corner(ctx, insert_options_r, insert_rect, insert_options);
  options_menu(row, insert_options_r, insert_options, [&](ui::Context& menu) {
    choice_items(fc, menu, insert_choice_id(),
                 {actions::ActionId::InsertKeyframe, actions::ActionId::InsertBlankKeyframe,
                  actions::ActionId::InsertFrame});
  });
  header_separator(ctx, row.take(12));
  const ui::ScreenRect onion_rect = row.take(24);
  if (pressed(classic_header_icon_button(fc, onion_rect, icons::TimelineIcon::OnionSkin,
                                         "Onion Skin", actions::ActionId::ToggleOnion,
                                         fc.prefs->onion.enabled))) {
    fc.out.run_action(actions::ActionId::ToggleOnion);
  }
  options_menu(row, row.take(12), onion_rect, "Onion Skin Options",
               [&](ui::Context& menu) { onion_popup(fc, menu); });
  const actions::MenuCommand tween = tween_choice(ctx);
  const ui::ScreenRect tween_rect = row.take(24);
  if (pressed(classic_header_icon_button(fc, tween_rect, icons::TimelineIcon::CreateTween,
                                         actions::command_label(tween), tween, std::nullopt))) {
    fc.out.run_action(tween);
  }
  options_menu(row, row.take(12), tween_rect, "Create Tween Options", [&](ui::Context& menu) {
    choice_items(fc, menu, tween_choice_id(),
                 {actions::ActionId::CreateClassicTween, actions::ActionId::CreateShapeTween});
    // Remove Tween sits outside choice_items, so picking it doesn't become the remembered tween
    // choice and the button goes on offering a way to create one.
    classic::classic_separator(menu);
    classic::menu_item_with_reason(fc, menu, actions::ActionId::RemoveTween);
  });
  header_separator(ctx, row.take(12));
  if (pressed(header_button(row, 30, icons::TimelineIcon::LoopPlayback, "Loop Playback",
                            actions::ActionId::ToggleLoop, fc.prefs->loop_playback))) {
    fc.out.run_action(actions::ActionId::ToggleLoop);
  }
  if (pressed(header_button(row, 30, icons::TimelineIcon::StepBack, "Step Backward One Frame",
                            actions::ActionId::PrevFrame))) {
    fc.out.run_action(actions::ActionId::PrevFrame);
  }
  // One action serves both states; fc.playing changes only the icon and the label.
  if (pressed(header_button(row, 30,
                            fc.playing ? icons::TimelineIcon::Stop : icons::TimelineIcon::Play,
                            fc.playing ? "Stop" : "Play", actions::ActionId::PlayStop))) {
    fc.out.run_action(actions::ActionId::PlayStop);
  }
  if (pressed(header_button(row, 30, icons::TimelineIcon::StepForward, "Step Forward One Frame",
                            actions::ActionId::NextFrame))) {
    fc.out.run_action(actions::ActionId::NextFrame);
  }
  // Aligns the last group to the right: 30 for the button, 4 of space and 96 for the slider make
  // 130, which leaves 12 points before the edge. If the controls before it already reach further,
  // the group follows directly after them.
  row.space_to(row.rect.max.x - 142);
  if (pressed(header_button(row, 30, icons::TimelineIcon::CenterFrame, "Center Frame",
                            actions::ActionId::CenterFrame))) {
    fc.out.run_action(actions::ActionId::CenterFrame);
  }
  row.x += 4;
  const ui::ScreenRect slider = row.take(96);
  widgets::set_cursor_screen_pos({slider.min.x, slider.center().y - 10});
  // The slider edits this local copy. The preferences are written only when it reports a change,
  // and the callback captures the number by value.
  float width = classic_frame_width(fc.prefs->classic_frame_width);
  const ui::Response r = classic::classic_slider(
      ctx, width, classic::SliderRange{classic_frame_width_min, classic_frame_width_max}, 96);
  widgets::set_accessible_label(ctx, r, "Frame width");
  widgets::hover_text(ctx, r, frame_width_hover);
  if (r.changed) fc.out.edit_prefs([width](prefs::Prefs& p) { p.classic_frame_width = width; });
}

}  // namespace

// Shared by the parse warning and by the refusal of a posted command, so both read the same way.
std::string typed_fps_refused_prefix(const std::string& name) {
  return "Frame rate typed for '" + name + "' was not applied: ";
}

// Finishes an edit that was cut short by a switch of document. Since the user no longer sees that
// document, each outcome except an unchanged rate is reported with a notice.
void typed_fps_for_other(const doc::DocSession* other, const std::string& typed,
                         feature::Outbox& out) {
  if (other == nullptr) {
    out.notice(
        notices::NoticeLevel::Warn,
        "Frame rate '" + typed + "' was not applied: the document it was typed for was closed.");
    return;
  }
  const std::string name = other->display_name();
  const auto parsed = core::parse_fps(typed);
  if (!parsed) {
    out.notice(notices::NoticeLevel::Warn, typed_fps_refused_prefix(name) + parsed.error());
    return;
  }
  const core::Fps now = other->history.document().stage.fps;
  if (parsed->num == now.num && parsed->den == now.den) return;
  const std::string notice = "Frame rate of '" + name + "' set to " + fps_shown_text(*parsed) +
                             " FPS, as typed there before switching documents (Undo in '" + name +
                             "' takes it back).";
  // The notice is sent from the callback of the command rather than here, so success isn't
  // announced before the rate has been applied. For a document named Walk and a typed 12 it begins
  // "Frame rate of 'Walk' set to 12.00 FPS". The session id directs the command to that document
  // instead of the active one.
  feature::effect::Apply posted{
      core::Command::SetFps{*parsed, false},
      [notice](const doc::DocSession&, const core::ApplyOutcome&, feature::Outbox& more) {
        more.notice(notices::NoticeLevel::Info, notice);
      },
      other->session_id, true};
  posted.refusal_prefix = typed_fps_refused_prefix(name);
  posted.refusal_level = notices::NoticeLevel::Warn;
  out.apply_with(std::move(posted));
}

// Icon buttons

HeaderButtonLook header_button_look(bool dark) {
  if (dark) {
    return {ui::Color::from_rgb(0x3e, 0x3e, 0x3e), ui::Color::from_rgb(0x55, 0x55, 0x55),
            ui::Color::from_rgb(0xeb, 0xeb, 0xeb), ui::Color::from_rgb(0xff, 0xff, 0xff)};
  }
  return {ui::Color::from_rgb(0xe2, 0xe2, 0xe2), ui::Color::from_rgb(0xce, 0xce, 0xce),
          ui::Color::from_rgb(0x1e, 0x1e, 0x1e), ui::Color::from_rgb(0x0f, 0x0f, 0x0f)};
}

// The shortcut goes in brackets after the label and the refusal on a line of its own: "Play" with
// the shortcut "Enter" gives "Play (Enter)". Missing parts leave no empty brackets or blank line.
std::string icon_button_hover(std::string_view label, const std::optional<std::string>& shortcut,
                              const std::optional<std::string>& refusal) {
  std::string text(label);
  if (shortcut) text += " (" + *shortcut + ")";
  if (refusal) text += "\n" + *refusal;
  return text;
}

std::string fps_shown_text(core::Fps fps) {
  // The cast makes this a floating division, so 30000/1001 shows as 29.97 and not 29.00. A
  // denominator of 0 shows 0.00 instead of dividing by it.
  return two_decimals(fps.den == 0 ? 0.0 : static_cast<double>(fps.num) / fps.den);
}

// Keeps the exact value for editing: 24/1 becomes "24" and 30000/1001 stays "30000/1001". Seeding
// the rounded text would change the rate when the field is left untouched.
std::string fps_seed_text(core::Fps fps) {
  if (fps.den == 1) return std::to_string(fps.num);
  return std::to_string(fps.num) + "/" + std::to_string(fps.den);
}

// Falls back to Insert Keyframe until something has been picked from the options menu.
actions::MenuCommand insert_choice(ui::Context& ctx) {
  return ctx.memory()
      .get<actions::MenuCommand>(insert_choice_id())
      .value_or(actions::MenuCommand(actions::ActionId::InsertKeyframe));
}
actions::MenuCommand tween_choice(ui::Context& ctx) {
  return ctx.memory()
      .get<actions::MenuCommand>(tween_choice_id())
      .value_or(actions::MenuCommand(actions::ActionId::CreateClassicTween));
}
icons::TimelineIcon insert_choice_icon(actions::MenuCommand choice) {
  if (choice.id == actions::ActionId::InsertFrame) return icons::TimelineIcon::InsertFrame;
  if (choice.id == actions::ActionId::InsertBlankKeyframe)
    return icons::TimelineIcon::InsertBlankKeyframe;
  // Any other command gets the plain keyframe icon, which matches the default of insert_choice.
  return icons::TimelineIcon::InsertKeyframe;
}

// Senses, paints and describes one button and returns the response; running the command is left to
// the caller. A refusal dims the icon, marks the button as disabled for accessibility and adds the
// reason to the hover text, but a click is still returned.
ui::Response classic_header_icon_button(const feature::FeatureContext& fc, ui::ScreenRect rect,
                                        icons::TimelineIcon icon, std::string_view label,
                                        std::optional<actions::MenuCommand> command,
                                        std::optional<bool> toggle) {
  ui::Context& ctx = fc.ui;
  // The id is built from the label, so two buttons drawn in the same frame need different labels.
  const ui::Id id = ui::make_id("classic_tl_button").with(label);
  const ui::Response r = ui::interact(ctx, rect, id, ui::Sense::clicks());
  const std::optional<std::string> refusal =
      command && fc.action_refusal ? fc.action_refusal(*command) : std::nullopt;
  const std::optional<std::string> shortcut =
      command && fc.keymap ? keymap::command_shortcut_text(*fc.keymap, *command) : std::nullopt;
  const bool on = toggle.value_or(false);
  const HeaderButtonLook look = header_button_look(ctx.dark_theme());
  const ui::Painter pt = ui::Painter::current(ctx);
  const ui::ScreenRect back = ui::ScreenRect::from_center_size(
      rect.center(), {icon_button_background, icon_button_background});
  if (on) {
    pt.rect_filled(back, ui::Rounding::same(3), look.on);
  } else if (r.hovered) {
    pt.rect_filled(back, ui::Rounding::same(3), look.hover);
  }
  ui::Color glyph = on ? look.on_glyph : look.glyph;
  if (refusal) glyph = ctx.style().visuals.weak_text_color();
  icons::paint_timeline_icon(pt, ui::ScreenRect::from_center_size(rect.center(), {16, 16}), icon,
                             glyph);
  ui::describe(ctx.access(), r, [&] {
    // The toggle state is passed on only for buttons that have one, so a plain button isn't
    // described as switched off.
    return ui::WidgetInfo{ui::Role::Button, !refusal, std::string(label), std::nullopt,
                          toggle ? std::optional<bool>(on) : std::nullopt};
  });
  widgets::hover_text_owned(ctx, r, icon_button_hover(label, shortcut, refusal));
  return r;
}

ui::Response options_corner_area(ui::Context& ctx, ui::ScreenRect rect, std::string_view name) {
  return ui::interact(ctx, rect, ui::make_id("classic_tl_options").with(name), ui::Sense::clicks());
}

ui::Response options_corner_button(ui::Context& ctx, ui::ScreenRect rect, ui::ScreenRect owner,
                                   std::string_view name) {
  const ui::Response r = options_corner_area(ctx, rect, name);
  paint_options_corner(ctx, r, owner, name);
  return r;
}

// Paints from a finished response, so it can run after a neighbour that overlaps the sensed area.
// `owner` is the button the menu belongs to and places the mark; the response's own rectangle
// places the hover band.
void paint_options_corner(ui::Context& ctx, const ui::Response& r, ui::ScreenRect owner,
                          std::string_view name) {
  const ui::ScreenRect rect = r.rect;
  const HeaderButtonLook look = header_button_look(ctx.dark_theme());
  const float c = owner.center().y;
  const float right = owner.max.x;
  const ui::Painter pt = ui::Painter::current(ctx);
  if (r.hovered) {
    // The band reaches 13.2 points above and below the owner's centre but never leaves the sensed
    // area, so a low area such as the insert arrow's lights up only its own part.
    const ui::ScreenRect band{{rect.min.x, std::max(rect.min.y, c - 13.2f)},
                              {rect.max.x, std::min(rect.max.y, c + 13.2f)}};
    pt.rect_filled(band, ui::Rounding::same(3), look.hover);
  }
  // A small right triangle just outside the owner's lower right corner. For an owner with its
  // right edge at 100 and its centre at 20, the points are (100.4, 31), (103.6, 31) and (103.6,
  // 27.8).
  const ui::Vec2 mark[] = {
      {right + 0.4f, c + 11}, {right + 3.6f, c + 11}, {right + 3.6f, c + 7.8f}};
  pt.polygon(mark, look.glyph, {});
  widgets::widget_info_button_text(ctx, r, name);
  widgets::hover_text(ctx, r, name);
}

void header_separator(ui::Context& ctx, ui::ScreenRect slot) {
  const ui::Color bar = ctx.dark_theme() ? ui::Color::from_rgb(0x43, 0x43, 0x43)
                                         : ui::Color::from_rgb(0xc8, 0xc8, 0xc8);
  ui::Painter::current(ctx).rect_filled(ui::ScreenRect::from_center_size(slot.center(), {2, 26}),
                                        ui::Rounding::same(1), bar);
}

// Edits copies of the settings and writes them back in one edit_prefs call. The Classic workspace
// has onion colours of its own, so the two colour rows work on those there and on the general ones
// elsewhere.
void onion_popup(const feature::FeatureContext& fc, ui::Context& menu) {
  if (fc.prefs == nullptr) return;
  prefs::OnionSettings onion = fc.prefs->onion;
  const bool classic = fc.workspace == prefs::WorkspaceKind::Classic;
  std::optional<prefs::OnionColours> classic_onion = fc.prefs->classic_onion;
  const bool created = classic && !classic_onion;
  bool changed = classic::onion_grid_body(menu, ui::make_id("classic_onion_grid"), onion,
                                          classic_onion, classic);
  changed |= widgets::classic_checkbox(menu, onion.outline, "Outlines").changed;
  // In the Classic workspace this counts on onion_grid_body having filled classic_onion when it
  // was empty; otherwise there would be nothing to refer to.
  core::Rgba8& before = classic ? classic_onion->before_color : onion.before_color;
  core::Rgba8& after = classic ? classic_onion->after_color : onion.after_color;
  // The |= form always evaluates its right side, so each row is drawn even after an earlier one
  // has changed. A short-circuiting || would make rows vanish in the frame of a change.
  changed |= onion_colour_row(menu, "Past frames", before);
  changed |= onion_colour_row(menu, "Future frames", after);
  if (!changed && !created) return;
  // The Classic colours made on first showing are kept, but only a change is saved for it.
  fc.out.edit_prefs(
      [onion, classic_onion](prefs::Prefs& p) {
        // Copied field by field because the onion settings also hold the enabled flag, which
        // belongs to the Onion Skin toggle and must not be overwritten from this copy.
        p.onion.before = onion.before;
        p.onion.after = onion.after;
        p.onion.outline = onion.outline;
        p.onion.before_color = onion.before_color;
        p.onion.after_color = onion.after_color;
        p.onion.opacity = onion.opacity;
        p.classic_onion = classic_onion;
      },
      changed);
}

// The header

void classic_timeline_header(const feature::FeatureContext& fc, ui::ScreenRect rect,
                             float list_width, const ClassicTimelinePalette& palette) {
  // The helpers below use the session and the preferences without testing them again, so this
  // check has to stay ahead of them.
  if (fc.session == nullptr || fc.prefs == nullptr || !rect.is_positive()) return;
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;
  // The clip covers only the background and the bottom line painted here; the controls fetch the
  // current painter themselves.
  const ui::Painter pt = ui::Painter::current(ctx).with_clip_rect(rect);
  pt.rect_filled(rect, {}, palette.grid_empty);
  pt.rect_filled(ui::ScreenRect{{rect.min.x, rect.max.y - bottom_line}, rect.max}, {},
                 palette.ruler_line);

  Row row{fc, palette, rect};
  row.x = rect.min.x + header_side_inset;
  // Centred in the header's first row, above its bottom line.
  row.top = rect.min.y +
            (std::min(rect.height(), header_height) - bottom_line - header_button_height) / 2;
  row.X = rect.min.x + list_width;

  const ui::ScreenRect new_layer = row.take(24);
  if (pressed(classic_header_icon_button(fc, new_layer, icons::TimelineIcon::NewLayer, "New Layer",
                                         actions::ActionId::NewLayer, std::nullopt))) {
    fc.out.run_action(actions::ActionId::NewLayer);
  }
  options_menu(row, row.take(12), new_layer, "New Layer Options", [&](ui::Context& menu) {
    for (const actions::ActionId a : {actions::ActionId::NewLayer, actions::ActionId::NewPaintLayer,
                                      actions::ActionId::NewAudioLayer}) {
      classic::menu_item_with_reason(fc, menu, a);
    }
  });
  if (pressed(header_button(row, 30, icons::TimelineIcon::NewFolder, "New Folder", std::nullopt))) {
    // A folder has no menu command here, so the button shows neither shortcut nor refusal and asks
    // for the layer directly, passing the active layer's id.
    fc.out.add_layer_at(s.active_layer_id, core::LayerKind::Folder, true);
  }
  if (pressed(header_button(row, 30, icons::TimelineIcon::DeleteLayer, "Delete Layer",
                            actions::ActionId::DeleteLayer))) {
    fc.out.run_action(actions::ActionId::DeleteLayer);
  }
  // Places the 30-point camera button to end at X - 16, just before the column boundary. With a
  // narrow layer list it simply follows Delete Layer.
  row.space_to(row.X - 46);
  bool camera = false;
  // The button shows as on when the root timeline has a camera layer. While another timeline is
  // being edited the layers aren't searched, so it shows as off.
  if (s.edit_context.is_root()) {
    for (const auto& l : s.history.document().root.layers)
      camera = camera || l->kind == core::LayerKind::Camera;
  }
  if (pressed(header_button(row, 30, icons::TimelineIcon::AddCamera, "Add Camera",
                            actions::ActionId::NewCameraLayer, camera))) {
    fc.out.run_action(actions::ActionId::NewCameraLayer);
  }
  fps_field(row, s);
  frame_field(row, s);
  toolbar(row);
}

}  // namespace kinu::app::timeline_classic
