// Choice rows, strip buttons and the Align panel's toggle.
#include "widgets/option_rows.hpp"

#include <imgui.h>

#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/ui_state.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::widgets {
namespace {

// Draws rows that store a value when clicked, and buttons that report a click by index. A value
// row compares `current` with its value, draws itself in the Classic or the toolkit's look as
// is_classic_chrome_on says, then passes the response to take_on_click, the one place here that
// writes `current`. strip_button writes to a slot owned by the caller instead, and the Align
// toggle hands its flag to the Classic checkbox.
constexpr float strip_button_min_width = 54.0f;

// The toolkit's selectable label, described as a button with its selected state.
ui::Response selectable(ui::Context& ctx, bool selected, std::string_view label) {
  // ImGui needs a terminated string, which a string_view does not promise, hence the copy.
  const bool pressed = ImGui::Selectable(std::string(label).c_str(), selected);
  ui::Response r = ui::last_item_response(ctx);
  // The press is added to what the response already holds, so a click found by either counts.
  r.clicked = r.clicked || pressed;
  ui::describe(ctx.access(), r, [&] {
    return ui::WidgetInfo{ui::Role::Button, ui::scope_enabled(), std::string(label), std::nullopt,
                          selected};
  });
  return r;
}

template <class T>
void take_on_click(ui::Response& r, T& current, T& value) {
  // With `current` 2 and a row value of 5, a click stores 5 and marks the response changed; with
  // both at 5 it does neither.
  if (r.clicked && current != value) {
    // `value` is moved from and must not be read afterwards. It refers to the row function's own
    // parameter, so the caller's text is not emptied.
    current = std::move(value);
    r.mark_changed();
  }
}

}  // namespace

ui::Response text_value_row(ui::Context& ctx, std::string& current, std::string value,
                            std::string_view label) {
  // Taken before the click is applied, so the row is drawn with the selection as it stood when the
  // call began.
  const bool selected = current == value;
  ui::Response r = is_classic_chrome_on(ctx) ? labelled_row(ctx, true, selected, label)
                                             : selectable(ctx, selected, label);
  take_on_click(r, current, value);
  return r;
}

ui::Response option_value_row(ui::Context& ctx, std::uint8_t& current, std::uint8_t value,
                              std::string_view label) {
  const bool selected = current == value;
  ui::Response r = is_classic_chrome_on(ctx) ? labelled_row(ctx, true, selected, label)
                                             : selectable(ctx, selected, label);
  take_on_click(r, current, value);
  return r;
}

ui::Response radio_value_row(ui::Context& ctx, std::uint8_t& current, std::uint8_t value,
                             std::string_view label, float ring_width, ui::Vec2 least) {
  // The toolkit's radio button uses neither `ring_width` nor `least`; they shape the Classic row
  // alone.
  if (!is_classic_chrome_on(ctx)) {
    const bool selected = current == value;
    const bool pressed = ImGui::RadioButton(std::string(label).c_str(), selected);
    ui::Response r = ui::last_item_response(ctx);
    r.clicked = r.clicked || pressed;
    widget_info_with_role(ctx, r, ui::Role::RadioButton, label, selected);
    take_on_click(r, current, value);
    return r;
  }
  LabelGalley g = label_galley(ctx, label, least);
  // A reference into `g`, so the painting below and take_on_click work on the same response; the
  // return copies it out.
  ui::Response& r = g.response;
  const float cy = r.rect.center().y;
  // Shown checked in the very frame it is clicked.
  const bool checked = r.clicked || current == value;
  widget_info_with_role(ctx, r, ui::Role::RadioButton, label, checked);
  const bool dark = ctx.style().visuals.dark_mode;
  const ui::Painter painter = ui::Painter::current(ctx);
  // The centre lies 6 from the left edge, so the checked disc of radius 6 spans 0 to 12 and the
  // text at 21.5 starts 9.5 after it.
  const ui::Vec2 centre{r.rect.min.x + 6, cy};
  if (checked) {
    painter.circle_filled(centre, 6, by_theme(dark, 0xdddddd, 0x3c3c3c));
    painter.circle_filled(centre, 2.6f, by_theme(dark, 0x262626, 0xf6f6f6));
  } else {
    const ui::Color outline =
        r.hovered ? by_theme(dark, 0xe8e8e8, 0x323232) : by_theme(dark, 0xb2b2b2, 0x6e6e6e);
    painter.circle(centre, 5.2f, by_theme(dark, 0x262626, 0xf6f6f6),
                   ui::Stroke{ring_width, outline});
  }
  painter.text({r.rect.min.x + 21.5f, cy}, ui::Align2::left_center(), g.text,
               ctx.style().text_style(ui::TextStyle::Body), state_text_color(ctx, r));
  take_on_click(r, current, value);
  return r;
}

// Without a click the slot keeps what it held, so a caller that reuses one must empty it first. If
// two buttons report a click into the same slot, the later call wins.
void strip_button(std::optional<std::size_t>& click_slot, ui::Context& ctx, std::size_t index,
                  const StripButton& button) {
  const ui::Response r =
      classic_dialog_button(ctx, button.label, button.kind, button.enabled, strip_button_min_width);
  // A disabled button shows its reason in place of its hover text; one without a reason still
  // falls through to the hover text.
  if (!button.enabled && button.disabled_reason) {
    disabled_hover_text(ctx, r, *button.disabled_reason);
  } else if (button.hover) {
    hover_text(ctx, r, *button.hover);
  }
  // Only a press and release on the button itself: a drag that began elsewhere (out of a field
  // or another button) and ends over it must not confirm the dialog.
  if (r.clicked) click_slot = index;
}

ui::Response align_to_stage_toggle(ui::Context& ctx, bool& to_stage) {
  return classic_checkbox(ctx, to_stage, "Align to stage");
}

}  // namespace kinu::app::widgets
