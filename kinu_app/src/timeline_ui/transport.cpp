// The transport bar of the Modern timeline.
#include "timeline_ui/transport.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "classic/look.hpp"
#include "classic/timeline_cells.hpp"
#include "feature/outbox.hpp"
#include "icons/small_icons.hpp"
#include "keymap/keymap.hpp"
#include "timeline_ui/grid.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "ui/slider.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::timeline_ui {
namespace {

// The 4-point inset leaves 16 × 14 of this for the glyph, so the height sets the glyph's scale. A
// change here resizes every glyph in the bar.
constexpr ui::Vec2 transport_button_size{24, 22};
// Both the upper end of the two onion fields and the clamp applied before their values are stored,
// so the two limits can't drift apart.
constexpr double onion_frames_max = 10;
constexpr int frame_width_decimals = 1;

constexpr float glyph_inset = 4;  // the glyph square lies inside the button by this much
constexpr float loop_stroke = 1.4f;
// Scaled by the glyph square's side: at 14 points the arrowhead's unit is 0.16 · 14 = 2.24 points.
// The stroke above is in points and doesn't scale.
constexpr float loop_head = 0.16f;  // the loop's arrowhead, in glyph units

// The hover text of a button that runs `action`: "label (shortcut)", the reason on a new line.
std::string action_hover(const feature::FeatureContext& fc, std::string_view label,
                         std::optional<actions::MenuCommand> action,
                         const std::optional<std::string>& refusal) {
  std::string text(label);
  // Without an action, a keymap or a bound shortcut the label stands alone, with no empty
  // brackets.
  if (action && fc.keymap != nullptr) {
    if (const auto shortcut = keymap::command_shortcut_text(*fc.keymap, *action))
      text += " (" + *shortcut + ")";
  }
  if (refusal) text += "\n" + *refusal;
  return text;
}

// A 24 × 22 button with its glyph; `on` draws it pressed. True when clicked.
bool transport_icon_button(const feature::FeatureContext& fc, TransportGlyph glyph,
                           std::string_view label, std::optional<actions::MenuCommand> action,
                           std::optional<bool> on) {
  ui::Context& ctx = fc.ui;
  // A refusal only fades the glyph and adds its reason to the hover text; the button still senses
  // clicks and reports them to the caller. With no action, as for Loop, or no refusal callback
  // there is nothing to ask.
  const std::optional<std::string> refusal =
      action && fc.action_refusal ? fc.action_refusal(*action) : std::nullopt;
  // The id comes from the glyph's number, which keeps the bar's buttons apart. Play and Stop fill
  // the same slot but have different ids, so the slot's id changes when playback starts or stops.
  const ui::Response r =
      ui::allocate_exact_size(ctx, transport_button_size, ui::Sense::clicks(),
                              ui::make_id("tl_transport").with(static_cast<std::uint64_t>(glyph)));
  const ui::Painter p = ui::Painter::current(ctx);
  const bool dark = ctx.dark_theme();
  // Pressed wins over hovered, so a button that is on looks the same under the pointer. An empty
  // `on` counts as not pressed.
  if (on.value_or(false)) {
    p.rect_filled(r.rect, ui::Rounding::same(3), dark ? ui::Color::gray(85) : ui::Color::gray(206));
  } else if (r.hovered) {
    p.rect_filled(r.rect, ui::Rounding::same(3), dark ? ui::Color::gray(62) : ui::Color::gray(226));
  }
  ui::Color colour = dark ? ui::Color::gray(235) : ui::Color::gray(30);
  if (refusal) colour = ctx.style().visuals.weak_text_color();
  paint_transport_glyph(p, r.rect, glyph, colour);
  // This tests whether `on` holds a value, not whether it is true: Loop is announced as a toggle
  // even while it is off, and the step buttons as plain buttons.
  if (on) {
    widgets::widget_info_toggle_button(ctx, r, label, *on);
  } else {
    widgets::widget_info_button_text(ctx, r, label);
  }
  widgets::hover_text_owned(ctx, r, action_hover(fc, label, action, refusal));
  return r.clicked;
}

void same_line() { widgets::same_line(); }

// A whole number of onion frames, 0 … 10.
ui::Response onion_frames_field(ui::Context& ctx, double& value, const char* prefix,
                                const char* hover, const char* id) {
  // The field edits the caller's `value` in place; the returned response tells whether it changed.
  // Both onion fields go through here, so each caller must pass its own id.
  ui::DragValue field(value);
  field.range(0, onion_frames_max);
  field.max_decimals = 0;
  field.prefix = prefix;
  field.id = ui::make_id(id);
  const ui::Response r = ui::add_drag_value(ctx, field);
  widgets::hover_text(ctx, r, hover);
  return r;
}

// Stays on the current row on both sides, so the next widget follows directly and needs no
// same_line of its own.
void separator(ui::Context& ctx) {
  same_line();
  classic::toolbar_separator(ctx);
  same_line();
}

}  // namespace

void paint_transport_glyph(const ui::Painter& p, ui::ScreenRect button, TransportGlyph glyph,
                           ui::Color c) {
  const ui::ScreenRect inner = button.expand(-glyph_inset);
  // A button under 8 points on a side would shrink to a negative size, which would mirror the
  // glyph; the floor of 0 collapses it instead.
  const float u = std::max(0.0f, std::min(inner.width(), inner.height()));
  const ui::Vec2 m = inner.center();
  // (a, b) in glyph units: centre + (a − 0.5, b − 0.5)·u.
  const auto at = [&](float a, float b) {
    // With u = 14, at(0.12, 0.24) lies 5.32 points left of the centre and 3.64 above it, as y
    // grows downwards.
    return ui::Vec2{m.x + (a - 0.5f) * u, m.y + (b - 0.5f) * u};
  };
  const auto bar = [&](float a0, float b0, float a1, float b1) {
    p.rect_filled({at(a0, b0), at(a1, b1)}, {}, c);
  };
  const auto triangle = [&](ui::Vec2 a, ui::Vec2 b, ui::Vec2 d) {
    const std::array<ui::Vec2, 3> points{a, b, d};
    p.polygon(points, c, {});
  };
  switch (glyph) {
    case TransportGlyph::First:
      bar(0.12f, 0.24f, 0.22f, 0.76f);
      // The two triangles overlap a little, from 0.52 to 0.54, so no gap shows between them. Last
      // does the same from 0.46 to 0.48.
      triangle(at(0.24f, 0.5f), at(0.54f, 0.26f), at(0.54f, 0.74f));
      triangle(at(0.52f, 0.5f), at(0.84f, 0.26f), at(0.84f, 0.74f));
      return;
    case TransportGlyph::Last:
      triangle(at(0.16f, 0.26f), at(0.48f, 0.5f), at(0.16f, 0.74f));
      triangle(at(0.46f, 0.26f), at(0.76f, 0.5f), at(0.46f, 0.74f));
      bar(0.78f, 0.24f, 0.88f, 0.76f);
      return;
    case TransportGlyph::Loop: {
      // A ring open on the right, from 30° round to 330°, with its arrowhead at the end.
      const std::vector<ui::Vec2> ring =
          icons::transport_icon_points(ui::ScreenRect::from_center_size(m, {u, u}), 0, 24);
      p.line(ring, ui::Stroke{c.is_transparent() ? 0.0f : loop_stroke, c});
      // The arrowhead hangs on the last point, so the ring must not be empty and its points must
      // run towards the open end.
      const ui::Vec2 end = ring.back();
      const float k = loop_head * u;
      // The first corner is the tip, one unit along the ring's direction at 330°, (0.5, 0.866).
      // The other two are the ends of a base at right angles to it, 0.7 units to either side of
      // the end point. At u = 14 that is a tip 2.24 points ahead and a base about 3.1 wide. Moving
      // the ring's end means turning all three.
      triangle(end + k * ui::Vec2{0.5f, 0.866f}, end + k * ui::Vec2{0.606f, -0.35f},
               end + k * ui::Vec2{-0.606f, 0.35f});
      return;
    }
    case TransportGlyph::Previous:
      bar(0.18f, 0.26f, 0.29f, 0.74f);
      triangle(at(0.32f, 0.5f), at(0.82f, 0.24f), at(0.82f, 0.76f));
      return;
    case TransportGlyph::Play: triangle(at(0.26f, 0.2f), at(0.82f, 0.5f), at(0.26f, 0.8f)); return;
    case TransportGlyph::Stop: bar(0.25f, 0.25f, 0.75f, 0.75f); return;
    case TransportGlyph::Next:
      triangle(at(0.18f, 0.24f), at(0.68f, 0.5f), at(0.18f, 0.76f));
      bar(0.71f, 0.26f, 0.82f, 0.74f);
      return;
  }
}

std::string time_code_text(std::uint32_t frame, core::Fps fps) {
  const std::uint32_t den = std::max<std::uint32_t>(fps.den, 1);
  // Rounds the rate up to whole frames per second: 30000/1001 gives 30, and 24/1 gives 24. The sum
  // is done in 64 bits because num + den can pass 32, and a rate of 0 gives base 1, which keeps
  // the divisions below valid.
  const std::uint64_t base = std::max<std::uint64_t>((std::uint64_t{fps.num} + den - 1) / den, 1);
  const std::uint64_t frames = frame % base;
  // These are seconds of `base` frames each, so at a fractional rate the code drifts from real
  // time. At 24 fps frame 100 is 4 s and 4 frames, "00:00:04:04".
  const std::uint64_t s = frame / base;
  char text[48];
  // Hours don't wrap at 24 and simply grow wider than two digits; even the largest 32-bit frame
  // fits the buffer.
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu:%02llu",
                static_cast<unsigned long long>(s / 3600),
                static_cast<unsigned long long>((s / 60) % 60),
                static_cast<unsigned long long>(s % 60), static_cast<unsigned long long>(frames));
  return text;
}

// `frame` counts from 0 while the field beside it counts from 1, so field value 1 goes with time
// code 00:00:00:00.
std::string transport_counter_text(std::uint32_t length, std::uint32_t frame, core::Fps fps) {
  return "/ " + std::to_string(length) + "  \u00b7  " + time_code_text(frame, fps) + "  \u00b7  " +
         fps.to_text() + " fps";
}

void timeline_transport(const feature::FeatureContext& fc) {
  if (fc.session == nullptr || fc.prefs == nullptr) return;
  ui::Context& ctx = fc.ui;
  // Session and preferences are read-only here. The widgets below edit local copies, and each
  // change leaves through fc.out.
  const prefs::Prefs& prefs = *fc.prefs;
  const doc::DocSession& s = *fc.session;
  const core::Fps fps = s.history.document().stage.fps;
  const std::uint32_t length = core::timeline_length(s.current_timeline());

  // 1. The transport buttons.
  const struct {
    TransportGlyph glyph;
    const char* label;
    actions::ActionId action;
  } steps[] = {{TransportGlyph::First, "First frame", actions::ActionId::FirstFrame},
               {TransportGlyph::Previous, "Previous frame", actions::ActionId::PrevFrame},
               {fc.playing ? TransportGlyph::Stop : TransportGlyph::Play,
                fc.playing ? "Stop" : "Play", actions::ActionId::PlayStop},
               {TransportGlyph::Next, "Next frame", actions::ActionId::NextFrame},
               {TransportGlyph::Last, "Last frame", actions::ActionId::LastFrame}};
  // Play and Stop send the same PlayStop action; fc.playing picks only the glyph and the label.
  // The same_line after the last step puts Loop on the row too.
  for (const auto& b : steps) {
    if (transport_icon_button(fc, b.glyph, b.label, actions::MenuCommand(b.action), std::nullopt))
      fc.out.run_action(b.action);
    same_line();
  }
  if (transport_icon_button(fc, TransportGlyph::Loop, "Loop", std::nullopt, prefs.loop_playback)) {
    // Flips the value found in `p` when the edit runs, not the one drawn. loop_chosen is set by
    // every click, whichever way the loop turns.
    fc.out.edit_prefs([](prefs::Prefs& p) {
      p.loop_playback = !p.loop_playback;
      p.loop_chosen = true;
    });
  }

  // 2. The frame counter.
  separator(ctx);
  ui::rich_text_label(ctx, "Frame", ctx.style().visuals.text_color());
  same_line();
  // Shown from 1. The addition is done in double, so the largest 32-bit frame can't wrap to 0.
  double shown = static_cast<double>(s.current_frame) + 1;
  ui::DragValue field(shown);
  const double frame_max = classic::frame_field_max(length);
  field.range(1, frame_max);
  field.max_decimals = 0;
  field.id = ui::make_id("tl_frame_field");
  const ui::Response fr = ui::add_drag_value(ctx, field);
  widgets::set_accessible_label(ctx, fr, "Current frame");
  // Carries a frame just typed or dragged to the counter below, so field and time code agree in
  // the same pass.
  std::uint32_t frame_now = s.current_frame;
  if (fr.changed) {
    fc.out.stop_playback();
    // Back to counting from 0: 25 becomes 24. Anything up to 1 gives 0 before the cast, so neither
    // the conversion nor the subtraction can go below zero.
    frame_now = shown <= 1 ? 0 : static_cast<std::uint32_t>(std::min(shown, frame_max)) - 1;
    fc.out.set_frame(frame_now);
  }
  same_line();
  ui::rich_text_label(ctx, transport_counter_text(length, frame_now, fps),
                      ctx.style().visuals.text_color());

  // 3. Onion skin.
  separator(ctx);
  // The local copy also decides further down whether the onion range is drawn, so it must be read
  // after the check box has had its turn.
  bool onion = prefs.onion.enabled;
  const ui::Response onion_box = widgets::classic_checkbox(ctx, onion, "Onion skin");
  widgets::hover_text(ctx, onion_box, "Onion skin (Ctrl+Alt+O)");
  if (onion_box.changed) fc.out.edit_prefs([onion](prefs::Prefs& p) { p.onion.enabled = onion; });

  // 4. The frame buttons.
  separator(ctx);
  const struct {
    const char* text;
    actions::ActionId action;
  } frame_buttons[] = {{"+ Frame", actions::ActionId::InsertFrame},
                       {"+ Keyframe", actions::ActionId::InsertKeyframe},
                       {"+ Blank", actions::ActionId::InsertBlankKeyframe}};
  // The button shows the short text, while the hover text takes the command's own label and
  // shortcut.
  for (const auto& b : frame_buttons) {
    const ui::Response r = widgets::classic_dialog_button(ctx, b.text, 1, true, 0);
    widgets::hover_text_owned(ctx, r,
                              action_hover(fc, actions::command_label(b.action),
                                           actions::MenuCommand(b.action), std::nullopt));
    if (r.clicked) fc.out.run_action(b.action);
    same_line();
  }

  // 5. Auto-Key shows the preference; the action changes it.
  bool auto_key = prefs.auto_keyframe;
  const ui::Response ak = widgets::classic_checkbox(ctx, auto_key, "Auto-Key");
  widgets::hover_text(ctx, ak, auto_key_hover);
  if (ak.changed) fc.out.run_action(actions::ActionId::ToggleAutoKeyframe);

  // 6. The onion range, while onion skin is on (off in this frame hides it at once).
  if (onion) {
    same_line();
    double before = prefs.onion.before;
    double after = prefs.onion.after;
    bool outline = prefs.onion.outline;
    const ui::Response br =
        onion_frames_field(ctx, before, "\u25c0 ", "Frames before", "tl_onion_before");
    same_line();
    const ui::Response ar =
        onion_frames_field(ctx, after, "\u25b6 ", "Frames after", "tl_onion_after");
    same_line();
    const ui::Response outlines = widgets::classic_checkbox(ctx, outline, "Outlines");
    // A change to one of the three writes all three. The clamp comes before the cast because
    // converting a negative or too large double to an unsigned integer is undefined; a stored 12
    // would go back as 10.
    if (br.changed || ar.changed || outlines.changed) {
      const auto b = static_cast<std::uint32_t>(std::clamp(before, 0.0, onion_frames_max));
      const auto a = static_cast<std::uint32_t>(std::clamp(after, 0.0, onion_frames_max));
      fc.out.edit_prefs([b, a, outline](prefs::Prefs& p) {
        p.onion.before = b;
        p.onion.after = a;
        p.onion.outline = outline;
      });
    }
  }

  // 7. The frame width.
  separator(ctx);
  double width = prefs.timeline_frame_width;
  ui::Slider slider(width, frame_width_min, frame_width_max);
  slider.id = ui::make_id("tl_frame_width");
  // A zoom gesture leaves any width; the slider shows it to a tenth.
  slider.max_decimals = frame_width_decimals;
  const ui::Response wr = ui::add_slider(ctx, slider);
  widgets::set_accessible_label(ctx, wr, "Frame width");
  same_line();
  ui::rich_text_label(ctx, "Frame width", ctx.style().visuals.text_color());
  // Stored only on a change, so drawing the slider alone leaves a finer width, such as 12.34, as
  // it is.
  if (wr.changed) {
    const auto w = static_cast<float>(std::clamp<double>(width, frame_width_min, frame_width_max));
    fc.out.edit_prefs([w](prefs::Prefs& p) { p.timeline_frame_width = w; });
  }
}

}  // namespace kinu::app::timeline_ui
