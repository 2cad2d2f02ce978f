// The New Document dialog's two bodies over one form, its frame-rate list and what enables Create.
#include "dialogs/new_document.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "classic/choices.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "colour_ui/edit_button.hpp"
#include "dialogs/rows.hpp"
#include "doc/presets.hpp"
#include "icons/pictures.hpp"
#include "icons/preset_art.hpp"
#include "text.hpp"
#include "ui/painter.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/option_rows.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::dialogs {
namespace {

// Draws the New Document dialog in a Classic or a Modern layout over one form that the caller
// keeps between frames. Presets, fields, the rate list and the swap button write straight into
// that form, and the preset highlight is worked out from it again each frame, so no separate
// selection is stored. Once the controls have run, the form is checked and the result decides
// whether Create is enabled. A body returns a choice only in the frame a button is pressed; making
// the document is left to the caller.
constexpr std::uint32_t side_min = 1;
constexpr std::uint32_t side_max = 16384;
constexpr std::string_view fps_hover = "Any rate: e.g. 12, 24, 23.976, 29.97 or 30000/1001";
constexpr std::string_view swap_hover = "Swap width and height (landscape / portrait)";
constexpr std::string_view later_note =
    "You can change all of this later in Modify \u203a Document.";

// The Classic panel, in points from its top-left corner.
constexpr float panel_width = 761.0f;
constexpr float header_height = 108.0f;
constexpr float body_min = 280.0f;
constexpr float body_max = 412.0f;
constexpr float body_screen_margin = 60.0f;
constexpr float presets_width = 502.0f;
constexpr float tab_first = 20.0f;
constexpr float tab_gap = 12.0f;
constexpr float card_side = 136.0f;
// The 136-point card plus a gap of 15, used both across and down.
constexpr float card_pitch = 151.0f;
constexpr float grid_left = 25.0f;
constexpr float grid_top = 56.0f;
// Three columns end at 25 + 2 * 151 + 136 = 463, which leaves room at the right within this width.
constexpr float grid_width = 494.0f;
constexpr float details_left = 525.0f;
constexpr float details_right = 738.0f;
constexpr float details_top = 138.0f;
constexpr float details_gap = 14.0f;
constexpr float field_height = 30.0f;
constexpr float buttons_top = 46.0f;   // above the body's foot
constexpr float rows_bar_room = 6.0f;  // the details' floating scroll bar, right of the rows
constexpr ui::Color selected_outline = ui::Color::from_rgb(3, 103, 224);

// Width and height share one range, so two valid sides stay valid after the swap.
void swap_sides(NewDocumentForm& form) { std::swap(form.width, form.height); }

// Shows the typed text as it is, even when it would not parse; only the white space round it is
// dropped.
std::string fps_preview(const NewDocumentForm& form) {
  return std::string(core::trim_white_space(form.fps_text)) + " fps";
}

void fps_drop_down(ui::Context& ctx, NewDocumentForm& form, float width) {
  const widgets::ComboResponse combo =
      widgets::begin_combo(ctx, ui::make_id("newdoc_fps"), fps_preview(form), width,
                           classic::classic_combo_box(ctx, {}));
  // The combo is ended only when it was opened, so a closed one must return here.
  if (!combo.open) return;
  // A choice closes the popup, but end_combo still has to run in this frame.
  if (fps_choice_list(ctx, form.fps_text)) widgets::close_current_popup();
  widgets::end_combo(ctx);
}

// The summary of a valid form, else the parser's message in red.
void summary_line(ui::Context& ctx, const NewDocumentForm& form, const NewDocumentCheck& check) {
  // The error comes from the frame rate alone. An empty name disables Create without a message,
  // and the summary stays.
  if (check.error) {
    text_line(ctx, *check.error, error_red);
  } else {
    text_line(ctx, doc::size_summary(form.width, form.height, form.fps_text));
  }
}

// Classic

struct Panel {
  // The panel's top-left corner on the screen and the height of the part below the header. The
  // columns measure from these, so they share one foot at y0 + 108 + body.
  float x0, y0, body;
  bool dark;
};

ui::Color strong(bool dark) { return widgets::by_theme(dark, 0xebebeb, 0x191919); }

void category_tabs(ui::Context& ctx, const Panel& p, NewDocumentForm& form) {
  const bool classic_fonts = widgets::is_classic_fonts_on(ctx);
  const ui::Painter painter = ui::Painter::current(ctx);
  // A category past the end lights the last tab; the form keeps its value until a tab is clicked.
  const std::size_t current = doc::clamped_category(form.category);
  float x = p.x0 + tab_first;
  const ui::FontId selected_font = classic_fonts
                                       ? ui::FontId{12.972973f, ui::FontFamily::named("Title")}
                                       : ui::FontId::proportional(13.0f);
  const ui::FontId other_font{classic_fonts ? 13.953488f : 13.0f, ui::FontFamily::proportional()};
  for (std::size_t i = 0; i < doc::preset_categories.size(); ++i) {
    const std::string_view name = doc::preset_categories[i];
    const bool selected = i == current;
    const ui::FontId& font = selected ? selected_font : other_font;
    // The tab and its underline take the name's caption width, room around the picture too.
    const float width = classic::title_caption_width(ctx, name);
    // The click area runs nearly the full height of the header, so the picture, the name and the
    // underline all belong to the tab.
    const ui::Response r =
        ui::interact(ctx, {{x, p.y0 + 2}, {x + width, p.y0 + header_height}},
                     ui::make_id("new_document_category", i), ui::Sense::clicks());
    widgets::widget_info_toggle_button(ctx, r, name, selected);
    const ui::Color colour = selected || r.hovered
                                 ? strong(p.dark)
                                 : (p.dark ? ui::Color::from_rgba_unmultiplied(164, 164, 164, 204)
                                           : ui::Color::from_rgba_unmultiplied(56, 56, 56, 204));
    const float cx = x + width / 2;
    // The index is cast to the enum, so the order of preset_categories must match that of
    // PresetCategory.
    icons::paint_preset_card(painter, {{cx - 15, p.y0 + 24}, {cx + 15, p.y0 + 54}},
                             static_cast<doc::PresetCategory>(i), colour);
    painter.text({cx, p.y0 + 72}, {ui::Align::Center, ui::Align::Min}, name, font, colour);
    if (selected)
      painter.rect_filled({{x, p.y0 + 106.4f}, {x + width, p.y0 + header_height}}, {},
                          strong(p.dark));
    // The highlight was settled before the loop and moves in the next frame, but the preset grid
    // is drawn after the tabs and shows the new category already in this one.
    if (r.clicked) form.category = static_cast<std::uint32_t>(i);
    x += width + tab_gap;
  }
}

void preset_grid(ui::Context& ctx, const Panel& p, NewDocumentForm& form) {
  const std::vector<doc::DocPreset> presets = doc::presets_in_category(form.category);
  const bool classic_fonts = widgets::is_classic_fonts_on(ctx);
  widgets::set_cursor_screen_pos({p.x0 + grid_left, p.y0 + details_top});
  // Drawn outside the scroll area, so it stays put while the cards move. It starts 138 points down
  // the panel; the first card, unscrolled, starts at 108 + 56 = 164.
  classic::classic_dialog_heading(ctx, "PRESETS (" + std::to_string(presets.size()) + ")");
  widgets::set_cursor_screen_pos({p.x0, p.y0 + header_height});
  if (classic::begin_classic_scroll_area(ctx, ui::make_id("new_document_presets"),
                                         {presets_width, p.body})) {
    const ui::Vec2 origin = widgets::cursor_screen_pos();
    // Rounded up so that a part-filled last row counts: 7 presets make 3 rows and a content height
    // of 3 * 151 + 56 = 509.
    const float rows = std::ceil(static_cast<float>(presets.size()) / 3.0f);
    // The cards are placed by coordinates and do not move the layout, so this reservation is what
    // gives the area its height to scroll.
    widgets::reserve_space({grid_width, rows * card_pitch + grid_top});
    const ui::Painter painter = ui::Painter::current(ctx);
    const ui::Visuals& v = ctx.style().visuals;
    for (std::size_t i = 0; i < presets.size(); ++i) {
      const doc::DocPreset& preset = presets[i];
      // Row by row, three to a row: card 4 falls in column 1 of row 1, at 25 + 151 = 176 across
      // and 56 + 151 = 207 down from the origin.
      const ui::Vec2 at{origin.x + grid_left + static_cast<float>(i % 3) * card_pitch,
                        origin.y + grid_top + static_cast<float>(i / 3) * card_pitch};
      const ui::ScreenRect card = ui::ScreenRect::from_min_size(at, {card_side, card_side});
      const std::string text = doc::preset_label(preset);
      // Derived from the form's size and rate, so the outline follows edits made in the details
      // column as well as clicks on cards.
      const bool selected = doc::preset_matches(preset, form.width, form.height, form.fps_text);
      // The id is built from the label, so two presets in one category need different labels.
      const ui::Response r =
          ui::interact(ctx, card, ui::make_id("preset_card", text), ui::Sense::clicks());
      widgets::widget_info_toggle_button(ctx, r, text, selected);
      widgets::hover_text(ctx, r, preset.description);
      painter.rect_filled(card, ui::Rounding::same(2),
                          r.hovered ? v.widgets.hovered.bg_fill : v.widgets.inactive.bg_fill);
      // Stroked on the inside, so the outline does not grow the card into the gap.
      if (selected)
        painter.rect_stroke(card, ui::Rounding::same(2), ui::Stroke{1.6f, selected_outline},
                            ui::StrokeKind::Inside);
      const float cx = card.center().x;
      icons::quick_preset_art(painter, ui::ScreenRect::from_center_size({cx, at.y + 48}, {74, 52}),
                              preset, strong(p.dark));
      const ui::FontId name_font = classic_fonts
                                       ? ui::FontId{12.108108f, ui::FontFamily::named("Title")}
                                       : ui::FontId::proportional(12.0f);
      painter.text({cx, at.y + 98}, ui::Align2::center_center(), preset.name, name_font,
                   strong(p.dark));
      painter.text({cx, at.y + 118}, ui::Align2::center_center(), doc::preset_card_subtitle(preset),
                   ui::FontId{classic_fonts ? 12.093023f : 11.0f, ui::FontFamily::proportional()},
                   v.weak_text_color());
      if (r.clicked) doc::apply_preset(preset, form.width, form.height, form.fps_text);
    }
  }
  classic::end_classic_scroll_area();
}

// The details column's rows under its heading, from the cursor at the column's left edge.
void details_rows(ui::Context& ctx, NewDocumentForm& form, float left, float W, float H) {
  // Puts x back to the column's edge and keeps y. The column is placed by screen coordinates, so
  // each row has to return to its edge itself.
  const auto at_left = [&] {
    widgets::set_cursor_screen_pos({left, widgets::cursor_screen_pos().y});
  };
  at_left();
  text_line(ctx, "Name");
  at_left();
  dialog_text_field(ctx, "Name", form.name, ui::make_id("newdoc_name"), {W, field_height});
  widgets::add_vertical_space(6);
  // Remembered so that the Height label can start level with the Width label after the Width field
  // has moved the cursor down.
  const float row_top = widgets::cursor_screen_pos().y;
  at_left();
  text_line(ctx, "Width");
  at_left();
  dialog_whole_number(ctx, "Width", form.width, side_min, side_max, " px", {H, field_height});
  widgets::set_cursor_screen_pos({left + H + details_gap, row_top});
  text_line(ctx, "Height");
  // Only x is set again here. The Height field then ends level with the Width field, as both have
  // the same label and field heights, so the next row clears both.
  widgets::set_cursor_screen_pos({left + H + details_gap, widgets::cursor_screen_pos().y});
  dialog_whole_number(ctx, "Height", form.height, side_min, side_max, " px", {H, field_height});
  widgets::add_vertical_space(6);
  at_left();
  text_line(ctx, "Frame rate");
  at_left();
  const ui::Response fps = dialog_text_field(ctx, "Frame rate", form.fps_text,
                                             ui::make_id("newdoc_fps_text"), {H, field_height});
  widgets::hover_text(ctx, fps, fps_hover);
  // The rate field and the drop-down fill the column exactly: 99.5 + 14 + 99.5 = 213.
  widgets::same_line(details_gap);
  fps_drop_down(ctx, form, H);
  widgets::add_vertical_space(6);
  at_left();
  text_line(ctx, "Background");
  at_left();
  colour_ui::colour_edit_button(ctx, ui::make_id("newdoc_background"), form.background);
  widgets::same_line();
  const ui::Response swap = push_button(ctx, "Swap W/H");
  widgets::hover_text(ctx, swap, swap_hover);
  // The side fields above are already drawn and show the swap in the next frame; the summary below
  // uses the new sides at once.
  if (swap.clicked) swap_sides(form);
  widgets::add_vertical_space(6);
  at_left();
  summary_line(ctx, form, check_new_document(form));
  at_left();
  weak_text_line(ctx, later_note);
}

std::optional<NewDocumentChoice> details_column(ui::Context& ctx, const Panel& p,
                                                NewDocumentForm& form) {
  const float W = details_right - details_left;
  // Half the column less half the gap: (213 - 14) / 2 = 99.5.
  const float H = (W - details_gap) / 2;
  const float left = p.x0 + details_left;
  widgets::set_cursor_screen_pos({left, p.y0 + details_top});
  const widgets::SpacingScope spacing({ctx.style().spacing.item_spacing.x, 4});
  classic::classic_dialog_heading(ctx, "DETAILS");
  widgets::add_vertical_space(10);
  // The rows keep the column down to the button row; on a screen too low for all of them they
  // scroll there, so that the buttons never lie over one. The bar floats right of the rows.
  const float bottom = p.y0 + header_height + p.body;
  const float rows_top = widgets::cursor_screen_pos().y;
  widgets::set_cursor_screen_pos({left, rows_top});
  // The area ends where the buttons begin: with a body of 412 the column's foot is at 520 and the
  // rows stop at 474; with 280 they are 388 and 342. The lower limit of 1 keeps the height
  // positive.
  const bool rows_shown = classic::begin_classic_scroll_area(
      ctx, ui::make_id("newdoc_details"),
      {W + rows_bar_room, std::max(bottom - buttons_top - rows_top, 1.0f)});
  if (rows_shown) details_rows(ctx, form, left, W, H);
  classic::end_classic_scroll_area();
  // Checked after the rows have run, so Create answers to what was typed in this same frame.
  const NewDocumentCheck check = check_new_document(form);
  // The buttons start 46 above the foot of the column; their row (space and buttons) is taller
  // than the 34 points down to 12 above the foot, so its area reaches the foot itself.
  widgets::set_cursor_screen_pos({left, bottom - buttons_top});
  widgets::begin_child(ui::make_id("newdoc_buttons"), {W, buttons_top});
  const std::array<classic::DialogButton, 2> buttons{
      {{.label = "Cancel", .kind = 1},
       {.label = "Create", .kind = 0, .enabled = check.can_create}}};
  const auto pressed = classic::dialog_button_row(ctx, buttons);
  widgets::end_child();
  if (!pressed) return std::nullopt;
  // The index follows the button array above, where Cancel is 0 and Create is 1. The Modern body
  // lists them the other way round, so each mapping must change together with its own array.
  return *pressed == 1 ? NewDocumentChoice::Create : NewDocumentChoice::Cancel;
}

std::optional<NewDocumentChoice> classic_body(ui::Context& ctx, NewDocumentForm& form) {
  // The body takes what the screen leaves, within limits: a height of 600 leaves 432 and gives
  // 412, 500 gives 332, and 400 leaves 232 and gives 280.
  const float body = std::clamp(ctx.screen_rect().height() - header_height - body_screen_margin,
                                body_min, body_max);
  // Taken before anything moves the cursor; the whole panel is placed from this point.
  const ui::Vec2 origin = widgets::cursor_screen_pos();
  const Panel p{origin.x, origin.y, body, ctx.dark_theme()};
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect_filled({origin, {p.x0 + panel_width, p.y0 + header_height}}, {},
                      widgets::by_theme(p.dark, 0x1c1c1c, 0xe2e2e2));
  painter.rect_filled(
      {{p.x0, p.y0 + header_height}, {p.x0 + presets_width, p.y0 + header_height + body}}, {},
      widgets::by_theme(p.dark, 0x262626, 0xfafafa));
  // The tabs come first because a click there changes the category that the grid reads next.
  category_tabs(ctx, p, form);
  preset_grid(ctx, p, form);
  const auto choice = details_column(ctx, p, form);
  // The columns leave the cursor wherever they ended. Going back to the origin and reserving the
  // full panel gives the window one size that does not depend on them.
  widgets::set_cursor_screen_pos(origin);
  widgets::reserve_space({panel_width, header_height + body});
  return choice;
}

// Modern

constexpr float type_width = 150.0f;
constexpr float presets_list_width = 290.0f;
constexpr float column_gap = 16.0f;
constexpr float list_height = 300.0f;
constexpr float grid_label_width = 90.0f;
constexpr float modern_fps_width = 70.0f;

std::optional<NewDocumentChoice> modern_body(ui::Context& ctx, NewDocumentForm& form) {
  // The outer group makes the three columns one item, so the error line and the buttons land below
  // the tallest of them.
  widgets::begin_group();
  {
    widgets::begin_child(ui::make_id("newdoc_type"), {type_width, list_height});
    classic::section_heading(ctx, "Type");
    // The rows edit a local copy, and the form is written only on a change. A category past the
    // end therefore shows the last row as chosen without altering the form.
    std::uint8_t category = static_cast<std::uint8_t>(doc::clamped_category(form.category));
    for (std::size_t i = 0; i < doc::preset_categories.size(); ++i) {
      if (widgets::option_value_row(ctx, category, static_cast<std::uint8_t>(i),
                                    doc::preset_categories[i])
              .changed) {
        form.category = category;
      }
    }
    widgets::end_child();
  }
  widgets::same_line(column_gap);
  {
    widgets::begin_child(ui::make_id("newdoc_presets"), {presets_list_width, list_height});
    classic::section_heading(ctx, "Presets");
    // Read after the type list has run, so a new category shows its presets in the same frame.
    for (const doc::DocPreset& preset : doc::presets_in_category(form.category)) {
      const bool selected = doc::preset_matches(preset, form.width, form.height, form.fps_text);
      const ui::Response r = widgets::labelled_row(ctx, true, selected, doc::preset_label(preset));
      widgets::hover_text(ctx, r, preset.description);
      if (r.clicked) doc::apply_preset(preset, form.width, form.height, form.fps_text);
    }
    widgets::end_child();
  }
  widgets::same_line(column_gap);
  widgets::begin_group();
  {
    // Has no height of its own; it only holds the column at 222 points or more with the Classic
    // fonts.
    if (widgets::is_classic_fonts_on(ctx)) widgets::reserve_space({222, 0});
    classic::section_heading(ctx, "Details");
    const widgets::IdScope grid(ui::make_id("newdoc"));
    grid_label(ctx, "Name", grid_label_width);
    dialog_text_field(ctx, "Name", form.name, ui::make_id("newdoc_name"));
    grid_label(ctx, "Width", grid_label_width);
    dialog_whole_number(ctx, "Width", form.width, side_min, side_max, " px");
    grid_label(ctx, "Height", grid_label_width);
    dialog_whole_number(ctx, "Height", form.height, side_min, side_max, " px");
    widgets::same_line();
    const ui::Response swap = push_button(ctx, "Swap W/H");
    widgets::hover_text(ctx, swap, swap_hover);
    if (swap.clicked) swap_sides(form);
    grid_label(ctx, "Frame rate", grid_label_width);
    // Drawn before the text field, so a rate picked here is in the field within the same frame.
    // Both edit the same string.
    fps_drop_down(ctx, form, 100);
    widgets::same_line();
    const ui::Response fps =
        dialog_text_field(ctx, "Frame rate", form.fps_text, ui::make_id("newdoc_fps_text"),
                          dialog_field_size, modern_fps_width);
    widgets::hover_text(ctx, fps, fps_hover);
    grid_label(ctx, "Background", grid_label_width);
    colour_ui::colour_edit_button(ctx, ui::make_id("newdoc_background"), form.background);
    // Drawn whether or not the rate parses; the parser's message is added separately below the
    // columns.
    text_line(ctx, doc::size_summary(form.width, form.height, form.fps_text));
    weak_text_line(ctx, later_note);
  }
  widgets::end_group();
  widgets::end_group();
  const NewDocumentCheck check = check_new_document(form);
  if (check.error) text_line(ctx, *check.error, error_red);
  const std::array<classic::DialogButton, 2> buttons{
      {{.label = "Create", .kind = 0, .enabled = check.can_create},
       {.label = "Cancel", .kind = 1}}};
  const auto pressed = dialog_buttons(ctx, buttons);
  if (!pressed) return std::nullopt;
  // Here Create is the first button, so index 0 means Create.
  return *pressed == 0 ? NewDocumentChoice::Create : NewDocumentChoice::Cancel;
}

}  // namespace

// The one test of the form, used by both layouts. It covers the frame rate and the name; the sides
// are limited by the number fields instead.
NewDocumentCheck check_new_document(const NewDocumentForm& form) {
  NewDocumentCheck check;
  auto parsed = core::parse_fps(form.fps_text);
  if (!parsed) {
    // Moved out of the local result, which is not used again. Returning here means the name is not
    // looked at while the rate is wrong.
    check.error = std::move(parsed.error());
    return check;
  }
  check.fps = *parsed;
  // A name of nothing but white space counts as empty, and it blocks Create without setting an
  // error.
  check.can_create = !core::trim_white_space(form.name).empty();
  return check;
}

// Offers the fixed rates as rows. The picked value goes into the text without its unit, which only
// the label carries, so the text stays in the form the parser reads.
bool fps_choice_list(ui::Context& ctx, std::string& fps_text) {
  bool changed = false;
  // The loop does not stop at a change, because every row has to be drawn in each frame.
  for (const std::string_view value : doc::fps_choices) {
    if (widgets::text_value_row(ctx, fps_text, std::string(value), std::string(value) + " fps")
            .changed)
      changed = true;
  }
  return changed;
}

std::optional<NewDocumentChoice> new_document_body(ui::Context& ctx, NewDocumentForm& form) {
  // The layout follows the Classic chrome setting. The Classic fonts are a separate setting,
  // tested inside both bodies for sizes and widths.
  return widgets::is_classic_chrome_on(ctx) ? classic_body(ctx, form) : modern_body(ctx, form);
}

}  // namespace kinu::app::dialogs
