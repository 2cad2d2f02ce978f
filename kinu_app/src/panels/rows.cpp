// The side panels' plain rows over the toolkit layer and the widget glue.
#include "panels/rows.hpp"

#include <algorithm>
#include <vector>

#include "classic/choices.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "classic/number_fields.hpp"
#include "classic/text_fields.hpp"
#include "colour_ui/popup.hpp"
#include "icons/small_icons.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/colour_button.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels {
namespace {

// Measures, paints and names the small widgets that the side panels are put together from. Labels,
// buttons and selectable rows work out their size, allocate a rectangle and paint by the response
// they get back; check boxes, number and text fields, wrapped labels and separators go to the
// Classic widgets. Labels and selectable rows cut their text with text_pieces first, so that icons
// can stand in for pictographs. Half-typed text is kept between frames in the context's memory by
// commit_text_field.
constexpr float text_row_height = 18.0f;
constexpr float button_padding_x = 6.0f;
constexpr float text_field_height = 20.0f;

const ui::FontId& body_font(ui::Context& ctx) {
  return ctx.style().text_style(ui::TextStyle::Body);
}

ui::Color tone_colour(ui::Context& ctx, LabelTone tone) {
  const ui::Visuals& v = ctx.style().visuals;
  switch (tone) {
    case LabelTone::Strong: return v.widgets.active.fg_stroke.color;
    case LabelTone::Weak: return v.weak_text_color();
    case LabelTone::Plain: break;
  }
  return v.text_color();
}

struct Pictograph {
  std::string_view utf8;
  icons::SmallIcon icon;
};
// No sequence here is the beginning of another, so at most one entry matches at a place;
// text_pieces would take the last match otherwise.
constexpr Pictograph pictographs[] = {
    {"\U0001F5BC", icons::SmallIcon::BitmapItem},    // framed picture
    {"\U0001F50A", icons::SmallIcon::SoundItem},     // speaker
    {"\U0001F4C1", icons::SmallIcon::FolderClosed},  // folder
};

// An icon in place of a pictograph takes a square of the line's height.
float icon_side(ui::Context& ctx) {
  return ui::Painter::current(ctx).text_size("M", body_font(ctx)).y;
}

ui::Vec2 pieces_size(ui::Context& ctx, const std::vector<TextPiece>& pieces) {
  const ui::Painter measure = ui::Painter::current(ctx);
  // The height starts at one line, so that a row without text or with icons alone does not
  // collapse.
  ui::Vec2 size{0, icon_side(ctx)};
  for (const TextPiece& piece : pieces) {
    if (piece.icon) {
      size.x += icon_side(ctx);
    } else {
      const ui::Vec2 s = measure.text_size(piece.text, body_font(ctx));
      size.x += s.x;
      size.y = std::max(size.y, s.y);
    }
  }
  return size;
}

// Paints the pieces from `left`, centred on `cy`.
void paint_pieces(ui::Context& ctx, const ui::Painter& painter,
                  const std::vector<TextPiece>& pieces, float left, float cy, ui::Color colour) {
  const float side = icon_side(ctx);
  float x = left;
  for (const TextPiece& piece : pieces) {
    if (piece.icon) {
      icons::paint_small_icon(painter,
                              ui::ScreenRect::from_min_size({x, cy - side / 2}, {side, side}),
                              *piece.icon, colour);
      x += side;
    } else {
      // The painted text's right edge is where the next piece begins, so the pieces join without a
      // second measuring.
      x = painter.text({x, cy}, ui::Align2::left_center(), piece.text, body_font(ctx), colour)
              .max.x;
    }
  }
}

ui::Response text_row(ui::Context& ctx, std::string_view text, ui::Color colour) {
  const std::vector<TextPiece> pieces = text_pieces(text);
  const ui::Vec2 size = pieces_size(ctx, pieces);
  const ui::Response r =
      ui::allocate_exact_size(ctx, {size.x, std::max(size.y, text_row_height)}, ui::Sense::hover());
  paint_pieces(ctx, ui::Painter::current(ctx), pieces, r.rect.min.x, r.rect.center().y, colour);
  widgets::widget_info_text_label(ctx, r, text);
  return r;
}

}  // namespace

// Walks the bytes with `at` while `from` marks the start of the text not yet handed out. "A", a
// four-byte folder pictograph and "B" give "A" from byte 0, an icon for bytes 1 to 4 and "B" from
// byte 5. The pieces view into `text` and must not outlive it; empty text gives no pieces.
std::vector<TextPiece> text_pieces(std::string_view text) {
  std::vector<TextPiece> pieces;
  std::size_t from = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const Pictograph* found = nullptr;
    for (const Pictograph& p : pictographs) {
      // Near the end substr returns a shorter view, which compares unequal instead of reading past
      // the text.
      if (text.substr(at, p.utf8.size()) == p.utf8) found = &p;
    }
    if (found == nullptr) {
      ++at;
      continue;
    }
    // Skipped for a pictograph at the start or right after another one, which would give an empty
    // piece.
    if (at > from) pieces.push_back({text.substr(from, at - from), std::nullopt});
    pieces.push_back({{}, found->icon});
    at += found->utf8.size();
    from = at;
  }
  if (from < text.size()) pieces.push_back({text.substr(from), std::nullopt});
  return pieces;
}

ui::Response label(ui::Context& ctx, std::string_view text, LabelTone tone) {
  return text_row(ctx, text, tone_colour(ctx, tone));
}

ui::Response coloured_label(ui::Context& ctx, std::string_view text, ui::Color colour) {
  return text_row(ctx, text, colour);
}

void wrapped_label(ui::Context& ctx, std::string_view text) {
  classic::classic_wrapped_label(ctx, text, tone_colour(ctx, LabelTone::Plain));
}

namespace {

// Shared by `button` and `button_width`, so that the width reported is the width drawn. Text 40
// points wide gives 52 with the padding; a short text is widened to half the style's interact
// width.
ui::Vec2 button_size(ui::Context& ctx, std::string_view text) {
  const ui::Style& style = ctx.style();
  const ui::Vec2 size =
      ui::Painter::current(ctx).text_size(text, style.text_style(ui::TextStyle::Button));
  return {std::max(size.x + 2 * button_padding_x, style.spacing.interact_size.x * 0.5f),
          std::max(size.y, style.spacing.interact_size.y)};
}

}  // namespace

float button_width(ui::Context& ctx, std::string_view text) { return button_size(ctx, text).x; }

ui::Response button(ui::Context& ctx, std::string_view text, bool enabled) {
  widgets::DisabledScope disabled(!enabled);
  const ui::Style& style = ctx.style();
  const ui::Vec2 outer = button_size(ctx, text);
  const ui::Response r = ui::allocate_exact_size(ctx, outer, ui::Sense::clicks());
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  // A press wins over hovering, since the pointer is usually over the button in both cases.
  const ui::WidgetVisuals& look = r.pointer_down_on ? w.active : r.hovered ? w.hovered : w.inactive;
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect(r.rect, ui::Rounding::from_points(look.rounding), look.weak_bg_fill, look.bg_stroke);
  painter.text(r.rect.center(), ui::Align2::center_center(), text,
               style.text_style(ui::TextStyle::Button), look.fg_stroke.color);
  // An outer disabled scope also counts, so a button inside one is announced as disabled although
  // `enabled` is true.
  widgets::widget_info_menu_item(ctx, r, text, enabled && ui::scope_enabled());
  return r;
}

ui::Response selectable(ui::Context& ctx, ui::Id id, std::string_view text, bool selected) {
  const ui::Style& style = ctx.style();
  const float height = std::max(text_row_height, style.spacing.interact_size.y);
  const ui::Response r = ui::allocate_exact_size(
      ctx, {std::max(1.0f, widgets::available_size().x), height}, ui::Sense::clicks(), id);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Color colour = widgets::paint_selectable_backdrop(ctx, r, selected);
  // Clipped to the row, as the text can be wider than the room the row was given.
  paint_pieces(ctx, painter.with_clip_rect(r.rect), text_pieces(text), r.rect.min.x + 2,
               r.rect.center().y, colour);
  widgets::widget_info_with_role(ctx, r, ui::Role::Button, text, selected);
  return r;
}

ui::Response checkbox(ui::Context& ctx, bool& value, std::string_view text) {
  return widgets::classic_checkbox(ctx, value, text);
}

// Turns `name` into a description and goes on to the other overload, so both boxes work alike.
std::optional<std::size_t> choice_box(ui::Context& ctx, ui::Id id, std::string_view name,
                                      std::span<const std::string_view> options,
                                      std::size_t current, float width, const ChoiceHover& hover) {
  const auto named = [name](ui::Context& c, const ui::Response& r) {
    widgets::set_accessible_label(c, r, name);
  };
  return choice_box(ctx, id, named, options, current, width, hover);
}

std::optional<std::size_t> choice_box(ui::Context& ctx, ui::Id id,
                                      const ChoiceDescription& describe,
                                      std::span<const std::string_view> options,
                                      std::size_t current, float width, const ChoiceHover& hover) {
  std::optional<std::size_t> chosen;
  // An index past the end means that no option is current: the box shows nothing and no row is
  // marked.
  const std::string shown =
      current < options.size() ? std::string(options[current]) : std::string();
  if (hover.disabled_reason) {
    // Its list, should it still be open, closes inside the same disabled scope.
    widgets::DisabledScope disabled(true);
    const widgets::ComboResponse combo =
        widgets::begin_combo(ctx, id, shown, width, classic::classic_combo_box(ctx, {}));
    describe(ctx, combo.button);
    widgets::disabled_hover_text(ctx, combo.button, *hover.disabled_reason);
    if (combo.open) {
      widgets::close_current_popup();
      widgets::end_combo(ctx);
    }
    return chosen;
  }
  const widgets::ComboResponse combo =
      widgets::begin_combo(ctx, id, shown, width, classic::classic_combo_box(ctx, {}));
  describe(ctx, combo.button);
  if (!hover.hover.empty()) widgets::hover_text(ctx, combo.button, hover.hover);
  // end_combo belongs to an open list only, so a closed box leaves before it.
  if (!combo.open) return chosen;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const ui::Response r = widgets::labelled_row(ctx, true, i == current, options[i]);
    widgets::widget_info_with_role(ctx, r, ui::Role::Button, options[i], i == current);
    if (r.clicked) {
      // Reported even when it is the current option, so callers that care compare the two. The
      // loop runs on, so that the remaining rows are still drawn in this frame.
      chosen = i;
      widgets::close_current_popup();
    }
  }
  widgets::end_combo(ctx);
  return chosen;
}

ui::Response number_field(ui::Context& ctx, std::string_view name, double& value, double speed,
                          double min, double max, std::string_view suffix, float width,
                          bool whole) {
  ui::DragValue field = widgets::drag_value_suffixed(value, speed, suffix);
  field.range(min, max);
  if (whole) field.max_decimals = 0;
  const ui::Response r = classic::classic_drag_value(ctx, std::move(field), true, width);
  widgets::set_accessible_label(ctx, r, name);
  return r;
}

// Keeps the typed text in memory while the field has focus, and hands it out once when focus goes.
// With "Arm" stored, typing "Leg" and leaving returns "Leg"; typing "Arm" again returns nothing.
std::optional<std::string> commit_text_field(ui::Context& ctx, ui::Id id, std::string_view name,
                                             std::string_view stored, float width) {
  // Derived from the field's own id, so two fields need different ids or they would share their
  // text.
  const ui::Id buffer_id = id.with("typed");
  const std::optional<std::string> typed = ctx.memory().get<std::string>(buffer_id);
  std::string text = typed ? *typed : std::string(stored);
  const ui::Response r = classic::text_field_frame(ctx, text, width, text_field_height, id);
  widgets::set_accessible_label(ctx, r, name);
  if (r.has_focus) {
    ctx.memory().insert(buffer_id, text);
    return std::nullopt;
  }
  // Dropped as soon as focus is gone, so the field shows `stored` again in the next frame; `typed`
  // was read above and still holds the text for the test below.
  ctx.memory().remove<std::string>(buffer_id);
  if (r.lost_focus && typed && text != stored) return text;
  return std::nullopt;
}

void separator(ui::Context& ctx) { classic::classic_separator(ctx); }

}  // namespace kinu::app::panels
