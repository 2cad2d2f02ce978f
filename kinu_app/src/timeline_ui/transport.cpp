// The transport bar of the Modern timeline.
#include "timeline_ui/transport.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "classic/look.hpp"
#include "classic/timeline_cells.hpp"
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

constexpr ui::Vec2 transport_button_size{24, 22};
constexpr double onion_frames_max = 10;

enum class Glyph : std::uint8_t { First, Last, Loop, Previous, Play, Stop, Next };

// The hover text of a button that runs `action`: "label (shortcut)", the reason on a new line.
std::string action_hover(const FeatureContext& fc, std::string_view label, std::optional<MenuCommand> action,
                         const std::optional<std::string>& refusal) {
  std::string text(label);
  if (action && fc.keymap != nullptr) {
    if (const auto shortcut = command_shortcut_text(*fc.keymap, *action)) text += " (" + *shortcut + ")";
  }
  if (refusal) text += "\n" + *refusal;
  return text;
}

void paint_glyph(const ui::Painter& p, ui::ScreenRect box, Glyph g, ui::Color c) {
  const ui::Vec2 m = box.center();
  const float s = std::min(box.width(), box.height()) / 2;
  const auto tri = [&](float dir, float at) {
    const std::array<ui::Vec2, 3> pts{ui::Vec2{at - dir * s * 0.5f, m.y - s * 0.6f}, ui::Vec2{at + dir * s * 0.5f, m.y},
                                      ui::Vec2{at - dir * s * 0.5f, m.y + s * 0.6f}};
    p.polygon(pts, c, {});
  };
  const auto bar = [&](float x) {
    p.rect_filled(ui::ScreenRect{{x - 1, m.y - s * 0.6f}, {x + 1, m.y + s * 0.6f}}, {}, c);
  };
  switch (g) {
    case Glyph::First: bar(m.x - s * 0.55f); tri(-1, m.x + s * 0.1f); break;
    case Glyph::Last: tri(1, m.x - s * 0.1f); bar(m.x + s * 0.55f); break;
    case Glyph::Previous: tri(-1, m.x); break;
    case Glyph::Next: tri(1, m.x); break;
    case Glyph::Play: tri(1, m.x + s * 0.1f); break;
    case Glyph::Stop:
      p.rect_filled(ui::ScreenRect::from_center_size(m, {s * 1.1f, s * 1.1f}), ui::Rounding::same(1), c);
      break;
    case Glyph::Loop: {
      p.circle_stroke(m, s * 0.6f, ui::Stroke{1.5f, c});
      const std::array<ui::Vec2, 3> head{ui::Vec2{m.x + s * 0.35f, m.y - s * 0.85f}, ui::Vec2{m.x + s * 0.85f, m.y - s * 0.6f},
                                         ui::Vec2{m.x + s * 0.35f, m.y - s * 0.3f}};
      p.polygon(head, c, {});
      break;
    }
  }
}

// A 24 × 22 button with its glyph; `on` draws it pressed. True when clicked.
bool transport_icon_button(const FeatureContext& fc, Glyph glyph, std::string_view label, std::optional<MenuCommand> action,
                           std::optional<bool> on) {
  ui::Context& ctx = fc.ui;
  const std::optional<std::string> refusal = action && fc.action_refusal ? fc.action_refusal(*action) : std::nullopt;
  const ui::Response r = ui::allocate_exact_size(ctx, transport_button_size, ui::Sense::clicks(),
                                                 ui::make_id("tl_transport").with(static_cast<std::uint64_t>(glyph)));
  const ui::Painter p = ui::Painter::current(ctx);
  const bool dark = ctx.dark_theme();
  if (on.value_or(false)) {
    p.rect_filled(r.rect, ui::Rounding::same(3), dark ? ui::Color::gray(85) : ui::Color::gray(206));
  } else if (r.hovered) {
    p.rect_filled(r.rect, ui::Rounding::same(3), dark ? ui::Color::gray(62) : ui::Color::gray(226));
  }
  ui::Color colour = dark ? ui::Color::gray(235) : ui::Color::gray(30);
  if (refusal) colour = ctx.style().visuals.weak_text_color();
  paint_glyph(p, ui::ScreenRect::from_center_size(r.rect.center(), {16, 16}), glyph, colour);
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
ui::Response onion_frames_field(ui::Context& ctx, double& value, const char* prefix, const char* hover, const char* id) {
  ui::DragValue field(value);
  field.range(0, onion_frames_max);
  field.max_decimals = 0;
  field.prefix = prefix;
  field.id = ui::make_id(id);
  const ui::Response r = ui::add_drag_value(ctx, field);
  widgets::hover_text(ctx, r, hover);
  return r;
}

void separator(ui::Context& ctx) {
  same_line();
  classic::toolbar_separator(ctx);
  same_line();
}

}  // namespace

std::string time_code_text(std::uint32_t frame, core::Fps fps) {
  const std::uint32_t den = std::max<std::uint32_t>(fps.den, 1);
  const std::uint64_t base = std::max<std::uint64_t>((std::uint64_t{fps.num} + den - 1) / den, 1);
  const std::uint64_t frames = frame % base;
  const std::uint64_t s = frame / base;
  char text[48];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                static_cast<unsigned long long>((s / 60) % 60), static_cast<unsigned long long>(s % 60),
                static_cast<unsigned long long>(frames));
  return text;
}

std::string transport_counter_text(std::uint32_t length, std::uint32_t frame, core::Fps fps) {
  return "/ " + std::to_string(length) + "  \u00b7  " + time_code_text(frame, fps) + "  \u00b7  " + fps.to_text() + " fps";
}

void timeline_transport(const FeatureContext& fc) {
  if (fc.session == nullptr || fc.prefs == nullptr) return;
  ui::Context& ctx = fc.ui;
  const Prefs& prefs = *fc.prefs;
  const DocSession& s = *fc.session;
  const core::Fps fps = s.history.document().stage.fps;
  const std::uint32_t length = core::timeline_length(s.current_timeline());

  // 1. The transport buttons.
  const struct {
    Glyph glyph;
    const char* label;
    ActionId action;
  } steps[] = {{Glyph::First, "First frame", ActionId::FirstFrame}, {Glyph::Previous, "Previous frame", ActionId::PrevFrame},
               {fc.playing ? Glyph::Stop : Glyph::Play, fc.playing ? "Stop" : "Play", ActionId::PlayStop},
               {Glyph::Next, "Next frame", ActionId::NextFrame}, {Glyph::Last, "Last frame", ActionId::LastFrame}};
  for (const auto& b : steps) {
    if (transport_icon_button(fc, b.glyph, b.label, MenuCommand(b.action), std::nullopt)) fc.out.run_action(b.action);
    same_line();
  }
  if (transport_icon_button(fc, Glyph::Loop, "Loop", std::nullopt, prefs.loop_playback)) {
    fc.out.edit_prefs([](Prefs& p) {
      p.loop_playback = !p.loop_playback;
      p.loop_chosen = true;
    });
  }

  // 2. The frame counter.
  separator(ctx);
  ui::rich_text_label(ctx, "Frame", ctx.style().visuals.text_color());
  same_line();
  double shown = static_cast<double>(s.current_frame) + 1;
  ui::DragValue field(shown);
  const double frame_max = classic::frame_field_max(length);
  field.range(1, frame_max);
  field.max_decimals = 0;
  field.id = ui::make_id("tl_frame_field");
  const ui::Response fr = ui::add_drag_value(ctx, field);
  widgets::set_accessible_label(ctx, fr, "Current frame");
  std::uint32_t frame_now = s.current_frame;
  if (fr.changed) {
    fc.out.stop_playback();
    frame_now = shown <= 1 ? 0 : static_cast<std::uint32_t>(std::min(shown, frame_max)) - 1;
    fc.out.set_frame(frame_now);
  }
  same_line();
  ui::rich_text_label(ctx, transport_counter_text(length, frame_now, fps), ctx.style().visuals.text_color());

  // 3. Onion skin.
  separator(ctx);
  bool onion = prefs.onion.enabled;
  const ui::Response onion_box = widgets::classic_checkbox(ctx, onion, "Onion skin");
  widgets::hover_text(ctx, onion_box, "Onion skin (Ctrl+Alt+O)");
  if (onion_box.changed) fc.out.edit_prefs([onion](Prefs& p) { p.onion.enabled = onion; });

  // 4. The frame buttons.
  separator(ctx);
  const struct {
    const char* text;
    ActionId action;
  } frame_buttons[] = {{"+ Frame", ActionId::InsertFrame}, {"+ Keyframe", ActionId::InsertKeyframe},
                       {"+ Blank", ActionId::InsertBlankKeyframe}};
  for (const auto& b : frame_buttons) {
    const ui::Response r = widgets::classic_dialog_button(ctx, b.text, 1, true, 0);
    widgets::hover_text_owned(ctx, r, action_hover(fc, command_label(b.action), MenuCommand(b.action), std::nullopt));
    if (r.clicked) fc.out.run_action(b.action);
    same_line();
  }

  // 5. Auto-Key shows the preference; the action changes it.
  bool auto_key = prefs.auto_keyframe;
  const ui::Response ak = widgets::classic_checkbox(ctx, auto_key, "Auto-Key");
  widgets::hover_text(ctx, ak, auto_key_hover);
  if (ak.changed) fc.out.run_action(ActionId::ToggleAutoKeyframe);

  // 6. The onion range, while onion skin is on (off in this frame hides it at once).
  if (onion) {
    same_line();
    double before = prefs.onion.before;
    double after = prefs.onion.after;
    bool outline = prefs.onion.outline;
    const ui::Response br = onion_frames_field(ctx, before, "\u25c0 ", "Frames before", "tl_onion_before");
    same_line();
    const ui::Response ar = onion_frames_field(ctx, after, "\u25b6 ", "Frames after", "tl_onion_after");
    same_line();
    const ui::Response outlines = widgets::classic_checkbox(ctx, outline, "Outlines");
    if (br.changed || ar.changed || outlines.changed) {
      const auto b = static_cast<std::uint32_t>(std::clamp(before, 0.0, onion_frames_max));
      const auto a = static_cast<std::uint32_t>(std::clamp(after, 0.0, onion_frames_max));
      fc.out.edit_prefs([b, a, outline](Prefs& p) {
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
  const ui::Response wr = ui::add_slider(ctx, slider);
  widgets::set_accessible_label(ctx, wr, "Frame width");
  same_line();
  ui::rich_text_label(ctx, "Frame width", ctx.style().visuals.text_color());
  if (wr.changed) {
    const auto w = static_cast<float>(std::clamp<double>(width, frame_width_min, frame_width_max));
    fc.out.edit_prefs([w](Prefs& p) { p.timeline_frame_width = w; });
  }
}

}  // namespace kinu::app::timeline_ui
