/*
 * Runs a number field that is in one of two states, kept between frames in the context's memory
 * under ids derived from the field's own. Normally add_drag_value draws the number as a button and
 * turns horizontal drags into values, measured from a stored DragStart. A click stores a DragEdit,
 * and from the next frame on add_drag_value hands over to edit_frame, which runs ImGui's text
 * input until that loses the keyboard. Drags and typed text are both clamped to the field's range
 * before they reach the caller's number. The field must be shown in every frame while it is typed
 * in, or its text is dropped.
 */
#include "ui/drag_value.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "text.hpp"
#include "ui/access.hpp"
#include "ui/context.hpp"
#include "ui/painter.hpp"
#include "ui/text_edit.hpp"

namespace kinu::ui {
namespace {

// What a field keeps while it is typed in.
struct DragEdit {
  // The buffer ImGui edits in place, without the prefix and suffix. It moves out of the memory and
  // back in each frame.
  std::string text;
  double start = 0;  // the value when typing began; Escape gives it back
  // False from the click until edit_frame has run once, which is how that function knows to
  // request the keyboard.
  bool begun = false;
  std::uint64_t pass = 0;  // the last frame the field was shown
};

// The value when a drag began.
struct DragStart {
  double value = 0;
};

// Two derived ids keep the typing state and the drag state apart under one field.
Id edit_key(Id id) { return id.with("drag_edit"); }
Id drag_key(Id id) { return id.with("drag_start"); }

// Comparing bits makes an unchanged NaN count as equal, where == would report a change in every
// frame. It also tells 0.0 from -0.0.
bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// NaN passes through unclamped. With lo above hi the result is hi, a case for which std::clamp is
// undefined.
double clamp_to(double v, double lo, double hi) {
  if (std::isnan(v)) return v;
  return std::min(std::max(v, lo), hi);
}

// Example: 1.256 with 2 decimals becomes 125.6, then 126, then 1.26. Infinities and NaN come back
// as they are.
double round_to_decimals(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  const double scale = std::pow(10.0, std::clamp(decimals, 0, 15));
  return std::round(v * scale) / scale;
}

// The number must fill the trimmed text: "12" parses, "12px" does not. The plus sign is removed by
// hand because std::from_chars does not accept one, and a number too large for a double is refused
// through ec.
std::optional<double> default_parse(std::string_view text) {
  text = core::trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// The false turns key repeat off, so a held key counts once.
bool key_pressed(Key key) { return ImGui::IsKeyPressed(static_cast<int>(key), false); }

// Dragging or focus wins over hovering, so a field keeps its active look when the pointer leaves
// it in mid-drag.
const WidgetVisuals& visuals_for(const Style& style, const Response& r) {
  const WidgetsVisuals& w = style.visuals.widgets;
  if (r.dragged || r.has_focus) return w.active;
  if (r.hovered) return w.hovered;
  return w.inactive;
}

// Used by both states, so the field keeps one role for accessibility while it changes between
// button and text edit.
void describe_field(Context& ctx, const Response& r, const std::string& shown) {
  describe(ctx.access(), r, [&] {
    return WidgetInfo{Role::SpinButton, true, {}, shown, std::nullopt};
  });
}

// The frames in which the field is a text edit.
Response edit_frame(Context& ctx, const DragValue& f, Id id, DragEdit edit) {
  double& v = *f.value;
  const Style& style = ctx.style();
  const Visuals& vis = style.visuals;
  const FontId font = style.text_style(TextStyle::Button);
  const Vec2 pad = style.spacing.button_padding;
  const float font_h = ImGui::GetFontSize();
  // Measured from the text as the last frame left it, so the field grows one frame after a key.
  const float width =
      std::max(style.spacing.interact_size.x, text_width(ctx, edit.text, font) + 2 * pad.x);
  const float height = std::max(style.spacing.interact_size.y, font_h + 2 * pad.y);

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Makes the input's id depend on the field's id alone and not on the surrounding ID stack. The
  // GetID below must run inside this push to give the same id that InputTextEx computes for the
  // same label.
  ImGui::PushOverrideID(id.imgui_id());
  const ImGuiID edit_id = window->GetID("##edit");
  // The library's text field starts taking keys in this very frame when asked this way.
  if (!edit.begun) GImGui->NavActivateInputId = edit_id;
  ImGui::PushStyleColor(ImGuiCol_FrameBg,
                        ImGui::ColorConvertU32ToFloat4(
                            vis.text_edit_bg_color.value_or(vis.extreme_bg_color).to_imgui()));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(
                                           vis.widgets.inactive.fg_stroke.color.to_imgui()));
  ImGui::PushStyleColor(ImGuiCol_TextSelectedBg,
                        ImGui::ColorConvertU32ToFloat4(vis.selection.bg_fill.to_imgui()));
  // Centres the line in the field: a height of 24 with a font of 14 leaves 5 above and below.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(pad.x, std::max(0.0f, (height - font_h) / 2)));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  // ImGui counts the terminating zero in the buffer size and capacity() does not, hence the + 1.
  // When the text outgrows the buffer, the callback resizes the string. The whole number starts
  // out selected, so the first key typed replaces it.
  const bool edited = ImGui::InputTextEx(
      "##edit", nullptr, edit.text.data(), static_cast<int>(edit.text.capacity()) + 1,
      ImVec2(width, height), ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_AutoSelectAll,
      resize_string_callback, &edit.text);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(3);
  ImGui::PopID();

  ImGuiContext& g = *GImGui;
  // The input holds the active id for as long as it has the keyboard, so losing it is the sign
  // that typing has ended.
  const bool active = g.ActiveId == edit_id;
  Response r;
  r.id = id;
  r.rect = ScreenRect{{g.LastItemData.Rect.Min.x, g.LastItemData.Rect.Min.y},
                      {g.LastItemData.Rect.Max.x, g.LastItemData.Rect.Max.y}};
  r.layer = current_layer(ctx);
  r.sense = Sense::click_and_drag();
  r.hovered = ImGui::IsItemHovered();
  r.contains_pointer = r.hovered;
  r.has_focus = active;
  r.gained_focus = active && !edit.begun;

  // Taken before the state changes: edit may be moved into the memory below, while the text and
  // the old value are still needed for the response.
  const double before = v;
  const bool was_begun = edit.begun;
  const std::string typed = edit.text;
  edit.begun = true;
  edit.pass = ctx.pass();
  auto parse = [&](std::string_view text) {
    return f.parser ? f.parser(text) : default_parse(text);
  };
  if (!active) {
    // Typing ended in this frame (or never took hold): Escape drops the text, anything else applies
    // it.
    r.lost_focus = was_begun;
    // Also takes back what update_while_editing has already applied, since start dates from the
    // click.
    if (key_pressed(Key::Escape)) {
      v = edit.start;
    } else if (was_begun) {
      // Text that does not parse leaves the value as it stands.
      if (auto parsed = parse(edit.text)) v = clamp_to(*parsed, f.min, f.max);
    }
    // Without this the next frame would enter the text edit again.
    ctx.memory().remove<DragEdit>(edit_key(id));
  } else {
    if (edited && f.update_while_editing) {
      // Only the value is clamped and the text stays as typed: with a maximum of 50, typing 120
      // sets 50 and still shows 120.
      if (auto parsed = parse(edit.text)) v = clamp_to(*parsed, f.min, f.max);
    }
    ctx.memory().insert(edit_key(id), std::move(edit));
  }
  r.changed = !same_bits(v, before);
  describe_field(ctx, r, f.prefix.text() + typed + f.suffix.text());
  return r;
}

}  // namespace

// Without max_decimals the number's own text is only padded: "2.5" with a minimum of 3 becomes
// "2.500", and "5" with a minimum of 2 becomes "5.00".
std::string format_with_decimals(double value, std::optional<int> min_decimals,
                                 std::optional<int> max_decimals) {
  if (!max_decimals) {
    if (!std::isfinite(value)) return core::format_number(value);
    std::string text = core::format_number(value);
    if (min_decimals && *min_decimals > 0) {
      const auto point = text.find('.');
      const std::size_t have = point == std::string::npos ? 0 : text.size() - point - 1;
      if (point == std::string::npos) text += '.';
      text.append(static_cast<std::size_t>(std::max(0, *min_decimals - static_cast<int>(have))),
                  '0');
    }
    return text;
  }
  const int most = std::clamp(*max_decimals, 0, 15);
  // Bounded by most, so a minimum above the maximum gives way to it.
  const int least = std::clamp(min_decimals.value_or(0), 0, most);
  // The largest double has 309 digits before the point; a sign, the point and 15 decimals still
  // fit.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", most, value);
  std::string text = buf;
  const auto point = text.find('.');
  if (point != std::string::npos) {
    // Example with at most 3 decimals: 1.5 prints as "1.500" and is cut to "1.5". For 2 with no
    // minimum all three zeros go, then the point as well, leaving "2".
    std::size_t keep = text.size();
    while (keep > point + 1 + static_cast<std::size_t>(least) && text[keep - 1] == '0') --keep;
    if (keep == point + 1) keep = point;
    text.resize(keep);
  }
  return text;
}

// Looks only at the stored state, so it is already true after the click, one frame before the text
// edit appears.
bool drag_value_editing(Context& ctx, Id id) {
  return ctx.memory().get<DragEdit>(edit_key(id)).has_value();
}

Response add_drag_value(Context& ctx, DragValue f) {
  IM_ASSERT(f.value && "a drag value needs the number it edits");
  double& v = *f.value;
  const Id id = f.id ? *f.id : take_auto_id(ctx);
  const bool enabled = scope_enabled();
  // The state may be used if it was stored by a click and not shown yet, or if the field was shown
  // in the frame just before. A field that has been disabled drops its text too, and keeps the
  // value applied last.
  if (auto edit = ctx.memory().get<DragEdit>(edit_key(id))) {
    // A field that went away while typed in forgets the text when it comes back.
    if (enabled && (!edit->begun || edit->pass + 1 == ctx.pass()))
      return edit_frame(ctx, f, id, std::move(*edit));
    ctx.memory().remove<DragEdit>(edit_key(id));
  }

  // Read before the clamp, so bringing an outside value into range also reports a change.
  const double before = v;
  if (f.clamp_existing && enabled) v = clamp_to(v, f.min, f.max);
  const Style& style = ctx.style();
  const FontId font = style.text_style(TextStyle::Button);
  // Built before the drag is handled, so the text drawn trails a dragged value by one frame.
  const std::string number =
      f.formatter ? f.formatter(v) : format_with_decimals(v, f.min_decimals, f.max_decimals);
  RichText shown = f.prefix;
  shown.append(number);
  shown.append(f.suffix);
  const Vec2 text_size = rich_text_size(ctx, shown, font);
  const Vec2 pad = style.spacing.button_padding;
  const Vec2 size{std::max(style.spacing.interact_size.x, text_size.x + 2 * pad.x),
                  std::max(style.spacing.interact_size.y, text_size.y + 2 * pad.y)};
  Response r = allocate_exact_size(ctx, size, Sense::click_and_drag(), id);

  if (r.enabled) {
    if (r.drag_started) ctx.memory().insert(drag_key(id), DragStart{v});
    if (r.dragged) {
      const auto start = ctx.memory().get<DragStart>(drag_key(id));
      const auto origin = ctx.press_origin();
      const auto pointer = ctx.pointer_pos();
      // Example: a start of 10, a press at x 200, the pointer at 230 and a speed of 0.5 give 10 +
      // 30 * 0.5 = 25. If one of the three is missing, the value stays.
      if (start && origin && pointer) {
        // Measured from where the button went down, so the value follows the pointer exactly.
        double next = start->value + static_cast<double>(pointer->x - origin->x) * f.speed;
        if (f.max_decimals) next = round_to_decimals(next, *f.max_decimals);
        // Clamping comes after rounding, so a limit with more decimals still holds: with a maximum
        // of 0.25 and one decimal, 0.27 rounds to 0.3 and ends at 0.25.
        v = clamp_to(next, f.min, f.max);
      }
    }
    if (r.drag_released) ctx.memory().remove<DragStart>(drag_key(id));
    if (r.clicked && !r.dragged) {
      // The value did not move in this frame, so number is still its text. It becomes the text to
      // edit, and v the value Escape restores.
      ctx.memory().insert(edit_key(id), DragEdit{number, v, false, ctx.pass()});
    }
    if (r.hovered || r.dragged) ctx.cursors().set_icon(CursorIcon::ResizeHorizontal);
  }

  const WidgetVisuals& look = visuals_for(style, r);
  const Painter painter = Painter::current(ctx);
  // The expansion only enlarges the painted box; the space taken in the layout stays r.rect.
  painter.rect(r.rect.expand(look.expansion), Rounding::from_points(look.rounding),
               look.weak_bg_fill, look.bg_stroke);
  // Centred in the allocated box: a text 50 wide in a field 80 wide starts 15 from the left. The
  // callbacks receive this start and the end that follows from the measured width.
  const Vec2 at{r.rect.center().x - text_size.x / 2, r.rect.center().y - text_size.y / 2};
  if (f.on_text_begin) f.on_text_begin(at.x);
  paint_rich_text(painter, at, shown, font, look.fg_stroke.color);
  if (f.on_text_end) f.on_text_end(at.x + text_size.x);

  r.changed = !same_bits(v, before);
  describe_field(ctx, r, shown.text());
  return r;
}

}  // namespace kinu::ui
