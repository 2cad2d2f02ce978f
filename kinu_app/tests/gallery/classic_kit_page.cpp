// The Classic kit page of the widget gallery.
#include "gallery/classic_kit_page.hpp"

#include <array>

#include "classic/chrome.hpp"
#include "classic/choices.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "classic/number_fields.hpp"
#include "classic/text_fields.hpp"
#include "ui/areas.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/layout.hpp"
#include "widgets/option_rows.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::gallery {
namespace {

using namespace classic;

// Draws the Classic widgets in four columns side by side, each a panel of its own, and records
// where chosen widgets landed. Each column function opens with begin_column, lays its widgets out
// from a moving cursor and closes with end_column. Edited values live in the caller's KitState and
// carry over between frames, while KitMarks is filled anew by each draw_classic_kit call. A mark
// comes from a widget's response, from a rectangle worked out beforehand, or from a cursor
// position that must be read before the widget moves the cursor on.
constexpr float page_column_width = 400;
// Applied at the left and top edges of a column; widgets keep clear of the right edge by their own
// widths.
constexpr float inset = 16;

// Column `i` of the page as a panel named `id` under its heading, its widgets in one group;
// close it with end_column.
void begin_column(ui::Context& ctx, int i, const char* id, const char* heading) {
  const ui::ScreenRect s = ctx.screen_rect();
  // Columns are measured from the screen's left edge: column 2 runs from 800 to 1200, so the four
  // need a window 1600 wide to show whole.
  const ui::ScreenRect col{{s.min.x + page_column_width * static_cast<float>(i), s.min.y},
                           {s.min.x + page_column_width * static_cast<float>(i + 1), s.max.y}};
  ui::begin_panel(ctx, id, col);
  // Placed after the panel has begun and before the group, so that the group starts at the inset
  // point.
  widgets::set_cursor_screen_pos(col.min + ui::Vec2{inset, inset});
  widgets::begin_group();
  section_heading(ctx, heading);
}

void end_column(ui::Context& ctx) {
  // Closed in the reverse of the order in begin_column: the group belongs to the panel and must
  // end first.
  widgets::end_group();
  ui::end_panel(ctx);
}

void caption(ui::Context& ctx, const char* text) {
  // The larger gap is above, 8 against 4, so a caption sits closer to the samples it names.
  widgets::add_vertical_space(8);
  classic_dialog_heading(ctx, text);
  widgets::add_vertical_space(4);
}

// A fixed-width strip of the column, `height` high, at the cursor.
ui::ScreenRect take(float width, float height) { return widgets::reserve_space({width, height}); }

void look_column(ui::Context& ctx, KitState& s, KitMarks& marks) {
  begin_column(ctx, 0, "kit_look", "Classic look");
  caption(ctx, "Separators and a read-only field");
  // Read before the line is drawn, since drawing moves the cursor on.
  const ui::Vec2 at = widgets::cursor_screen_pos();
  classic_separator_line(ctx);
  // A piece 200 long and 2 high from where the line starts, not a measured size of the line.
  marks.separator = ui::ScreenRect::from_min_size(at, {200, 2});
  widgets::add_vertical_space(6);
  const ui::Vec2 field_at = widgets::cursor_screen_pos();
  if (widgets::begin_child(ui::make_id("kit_readonly"), {260, 24}))
    classic_readonly_field(ctx, "Movie Clip", "Set on the symbol");
  // Stands outside the if: the child is ended whether or not its content was drawn. The other
  // children on this page follow the same shape.
  widgets::end_child();
  marks.readonly_field = ui::ScreenRect::from_min_size(field_at, {260, 24});
  caption(ctx, "Checkerboard, warning icon, disclosure arrows");
  // One strip is reserved and the samples are painted at offsets from its corner, which leaves the
  // cursor alone: checkerboard at 0, icon at 56, arrows from 100 and title at 180.
  const ui::ScreenRect paint = take(360, 28);
  const ui::Painter p = ui::Painter::current(ctx);
  paint_checkerboard(p, ui::ScreenRect::from_min_size(paint.min, {40, 22}),
                     ui::Color::from_rgb(196, 196, 196), ctx.style().visuals.panel_fill);
  paint_warning_icon(p, ui::ScreenRect::from_min_size(paint.min + ui::Vec2{56, 3}, {18, 16}));
  const ui::Color text = ctx.style().visuals.text_color();
  // The arrows stand 24 apart and take the values 0, 0.5 and 1, showing both ends and the middle.
  for (int i = 0; i < 3; ++i)
    section_arrow(p, paint.min + ui::Vec2{100 + 24.0f * static_cast<float>(i), 11},
                  0.5f * static_cast<float>(i), text);
  const TitleGalley title = title_galley(ctx, "Title text", 12.972973f, text);
  paint_galley(p, paint.min + ui::Vec2{180, 3}, title, text);

  caption(ctx, "A Classic menu");
  {
    // Holds until the closing brace, so the menu style does not reach the dialog buttons below.
    // The frame style has to be read inside it, or the menu would get the page's frame.
    ui::StyleScope scope(ctx, widgets::classic_menu_style(widgets::classic_text_font(ctx)));
    const ui::Vec2 m = widgets::cursor_screen_pos();
    // Six rows of 22 make 132, the separator takes 9.2, and 4 covers the 2 points left free above
    // and below: 145.2 in all. A row added below needs its 22 here too.
    const ui::Vec2 size{240, 6 * 22 + 9.2f + 4};
    const ui::FrameStyle f = ui::FrameStyle::menu(ctx.style());
    // The shadow goes first so that the filled frame covers its inner part.
    ui::Painter::current(ctx).shadow(ui::ScreenRect::from_min_size(m, size), f.rounding, f.shadow);
    ui::Painter::current(ctx).rect(ui::ScreenRect::from_min_size(m, size), f.rounding, f.fill,
                                   f.stroke, ui::StrokeKind::Inside);
    marks.menu = ui::ScreenRect::from_min_size(m, size);
    // The content starts 8 in and 2 down; the child is 16 narrower and 4 lower than the frame,
    // which leaves the same margins on the far sides.
    widgets::set_cursor_screen_pos(m + ui::Vec2{8, 2});
    if (widgets::begin_child(ui::make_id("kit_menu"), {size.x - 16, size.y - 4})) {
      // No vertical spacing, because the height above counts rows and separator with no gaps
      // between them.
      const widgets::SpacingScope spacing({8, 0});
      checkable_menu_item(ctx, s.checked_item, "Snap to Guides");
      // Both radio rows are given fixed states, so a click leaves Classic marked.
      classic_radio_menu_row(ctx, true, "Classic");
      classic_radio_menu_row(ctx, false, "Modern");
      classic_separator(ctx);
      menu_row(ctx, MenuRow{{}, "Document Settings…", "Ctrl+J"});
      menu_row(ctx, MenuRow{{}, "Convert to Symbol…", "F8"});
      menu_label_row(ctx, "No recent files");
    }
    widgets::end_child();
  }
  caption(ctx, "Dialog buttons");
  const std::array<DialogButton, 3> buttons{{
      {"Cancel", std::nullopt, std::nullopt, 1, true},
      {"Apply", "Apply without closing", std::nullopt, 3, true},
      {"OK", std::nullopt, std::nullopt, 0, true},
  }};
  if (widgets::begin_child(ui::make_id("kit_buttons"), {360, 44})) dialog_button_row(ctx, buttons);
  widgets::end_child();
  caption(ctx, "Buttons of every kind");
  for (std::uint8_t kind = 0; kind < 4; ++kind) {
    if (kind > 0) widgets::same_line(10);
    // One label for each kind from 0 to 3; the loop's bound and this array must change together.
    const char* labels[] = {"Export", "Browse…", "Reset", "Selected"};
    const ui::Response r = widgets::classic_dialog_button(ctx, labels[kind], kind, true, 54);
    // Kind 0 is the primary button, so the mark is taken from "Export".
    if (kind == 0) marks.primary_button = r.rect;
  }
  // The same call with false for its enabled flag, to show an unavailable button; its kind is that
  // of "Browse…".
  widgets::classic_dialog_button(ctx, "Unavailable", 1, false, 54);
  end_column(ctx);
}

void chrome_column(ui::Context& ctx, KitState& s, KitMarks& marks) {
  begin_column(ctx, 1, "kit_chrome", "Panel chrome");
  const bool dark = ctx.style().visuals.dark_mode;
  caption(ctx, "Panel strip, with names and icons only");
  // The height is 24 above the first button and three steps of 28, 108 in all. The buttons are 24
  // high with tops at 24, 52 and 80, so the last ends at 104.
  const ui::ScreenRect strip = take(150, 24 + 3 * 28);
  const ui::ScreenRect header{strip.min, {strip.max.x, strip.min.y + 16}};
  // The number in the id keeps this button apart from the icon strip's, which uses the same name
  // with 2.
  classic_strip_collapse_button(ctx, header, ui::make_id("classic_strip_chevron", 1), true, false);
  classic_panel_header_background(ctx, header);
  marks.panel_strip = header;
  // Runs in step with names below: entry i of both describes button i.
  const prefs::PanelKind kinds[] = {prefs::PanelKind::Library, prefs::PanelKind::Color,
                                    prefs::PanelKind::Align};
  const char* names[] = {"Library", "Color", "Align"};
  for (int i = 0; i < 3; ++i) {
    const float top = strip.min.y + 24 + 28.0f * static_cast<float>(i);
    const ui::ScreenRect b{{strip.min.x + 3.2f, top}, {strip.max.x - 8.8f, top + 24}};
    // A button shows as open when its kind equals open_flyout. That starts at the Library's
    // number, so the first button is lit at the start.
    classic_panel_title_toggle(
        ctx, b, ui::make_id("classic_strip_item", static_cast<std::uint64_t>(kinds[i])), names[i],
        static_cast<std::uint8_t>(kinds[i]) == s.open_flyout, false, kinds[i]);
    // Marks the Library button by its place in the row, whatever flyout is open.
    if (i == 0) marks.open_strip_button = b;
  }
  widgets::same_line(24);
  const ui::ScreenRect icons = take(40, 24 + 3 * 28);
  const ui::ScreenRect icons_header{icons.min, {icons.max.x, icons.min.y + 16}};
  classic_strip_collapse_button(ctx, icons_header, ui::make_id("classic_strip_chevron", 2), false,
                                true);
  for (int i = 0; i < 3; ++i) {
    const float top = icons.min.y + 24 + 28.0f * static_cast<float>(i);
    // Same kinds and steps as the first strip, but drawn as icons and never as open. The id has
    // its own name, since the kind numbers alone would clash with the buttons there.
    classic_panel_title_toggle(
        ctx, {{icons.min.x + 3.2f, top}, {icons.max.x - 3.2f, top + 24}},
        ui::make_id("classic_strip_icon", static_cast<std::uint64_t>(kinds[i])), names[i], false,
        true, kinds[i]);
  }

  caption(ctx, "A docked group's tabs");
  if (widgets::begin_child(ui::make_id("kit_tabs"), {360, 19})) {
    const ui::ScreenRect tabs = classic_tab_background(ctx, 17, tab_strip_fill(dark, true));
    marks.tab_strip = tabs;
    float x = tabs.min.x;
    const char* titles[] = {"Properties", "Library", "Info"};
    for (int i = 0; i < 3; ++i) {
      // classic_tab_button moves x on past the tab it draws, so the old and new values are the
      // selected tab's left and right edges.
      const float before = x;
      classic_tab_button(ctx, tabs.min.y, tabs.max.y, x, ui::make_id("kit_tab", i), titles[i], 11,
                         i == 0, 0, 19, true);
      if (i == 0) marks.selected_tab = {{before, tabs.min.y}, {x, tabs.max.y}};
    }
    classic_panel_menu_button(ctx, tabs, ui::make_id("kit_panel_menu"));
  }
  widgets::end_child();

  caption(ctx, "Document tabs");
  if (widgets::begin_child(ui::make_id("kit_documents"), {360, 26})) {
    const ui::ScreenRect docs = classic_tab_background(ctx, 26, tab_strip_fill(dark, true));
    marks.document_strip = docs;
    // One running x goes through both tabs and the new-document button, so each starts where the
    // last one ended.
    float x = docs.min.x;
    classic_document_tab(ctx, docs, x, 1, "walk_cycle*", "walk_cycle.kinu", true);
    classic_document_tab(ctx, docs, x, 2, "Untitled 2", "Not saved yet", false);
    classic_new_document_tab_button(ctx, docs, x);
  }
  widgets::end_child();

  caption(ctx, "A flyout beside the strip");
  const ui::Vec2 fly_at = widgets::cursor_screen_pos();
  const FlyoutPanel group[] = {{prefs::PanelKind::Library, "Library"},
                               {prefs::PanelKind::Color, "Color"}};
  FlyoutContext flyout{
      group,
      s.open_flyout,
      tab_strip_fill(dark, true),
      s.collapse_request,
      {},
      [](ui::Context& c, prefs::PanelKind kind) {
        // The body starts at the flyout's corner, so the sample makes its own margin. Kinds other
        // than Library get the second text.
        widgets::add_vertical_space(10);
        widgets::add_horizontal_space(10);
        ui::rich_text_label(
            c, ui::RichText(kind == prefs::PanelKind::Library ? "12 items" : "Fill and stroke"),
            c.style().visuals.text_color());
      }};
  // Grown by 1 on each side, so the stroke, drawn inside this rectangle, runs around the flyout
  // and not over its content.
  const ui::ScreenRect frame = ui::ScreenRect::from_min_size(fly_at, flyout_size).expand(1);
  ui::Painter::current(ctx).rect_stroke(
      frame, {}, ui::Stroke{1, ctx.style().visuals.widgets.noninteractive.bg_stroke.color},
      ui::StrokeKind::Inside);
  classic_flyout_body(ctx, flyout);
  marks.flyout_strip = ui::ScreenRect::from_min_size(fly_at, {flyout_size.x, 17});

  caption(ctx, "Scroll rails");
  const ui::ScreenRect rails = take(360, 90);
  // The vertical rail takes the left 10 points at full height; the horizontal one takes the bottom
  // 10 and starts 30 in, clear of it.
  marks.rail_vertical = {{rails.min.x, rails.min.y}, {rails.min.x + 10, rails.max.y}};
  marks.rail_horizontal = {{rails.min.x + 30, rails.max.y - 10}, {rails.max.x, rails.max.y}};
  const RailResult v =
      classic_scroll_rail(ctx, marks.rail_vertical, "Scroll Layers", true, s.rail_v, 90, 300);
  // The rail returns its new offset and the page has to store it, or the next frame would draw the
  // old position again.
  if (v.changed) s.rail_v = v.offset;
  // 330 is this rail's length, 360 less the 30 at its start, as 90 is the other's height; resize a
  // rail and its number must follow.
  const RailResult h =
      classic_scroll_rail(ctx, marks.rail_horizontal, "Scroll Frames", false, s.rail_h, 330, 1200);
  if (h.changed) s.rail_h = h.offset;
  end_column(ctx);
}

void fields_column(ui::Context& ctx, KitState& s, KitMarks& marks) {
  begin_column(ctx, 2, "kit_fields", "Value, text and colour fields");
  caption(ctx, "Number fields: px, percent, disabled");
  field_label_cell(ctx, "X", 24);
  widgets::same_line(0);
  classic_drag_value(
      ctx, widgets::drag_value_styled_suffix(s.x, 1, widgets::field_text_format(ctx, " px")), true,
      53);
  widgets::same_line(16);
  field_label_cell(ctx, "Alpha", 40);
  widgets::same_line(0);
  // Held in a variable because the range must be set before the value is moved into the call.
  ui::DragValue pct =
      widgets::drag_value_styled_suffix(s.opacity, 1, widgets::field_text_format(ctx, " %"));
  pct.range(0, 100);
  classic_drag_value(ctx, std::move(pct), true, 53);
  widgets::same_line(16);
  classic_drag_value(ctx, widgets::drag_value_suffixed(s.locked, 1, ""), false, 53);
  caption(ctx, "Boxed dialog field and labelled row");
  dialog_number_box(ctx, widgets::drag_value_suffixed(s.box, 1, ""), 96, 26);
  if (widgets::begin_child(ui::make_id("kit_miter"), {300, 20})) {
    classic_labelled_number_row(ctx, "Miter", 80, widgets::drag_value_suffixed(s.miter, 0.1, ""),
                                true);
  }
  widgets::end_child();
  caption(ctx, "Sliders");
  // The mark joins this position to the width of 96 given to the slider, so the two widths must
  // agree.
  const ui::Vec2 slider_at = widgets::cursor_screen_pos();
  classic_slider(ctx, s.slider_low, {0, 1}, 96);
  marks.slider = ui::ScreenRect::from_min_size(slider_at, {96, 24});
  widgets::same_line(12);
  classic_slider(ctx, s.slider_mid, {0, 1}, 120);
  widgets::same_line(12);
  // slider_high starts at 2 against a range of 0 to 1, which shows how a value past the end is
  // drawn.
  classic_slider(ctx, s.slider_high, {0, 1}, 96);
  caption(ctx, "Text and search fields");
  const ui::Response name = text_field_frame(ctx, s.name, 200, 26, ui::make_id("kit_name"));
  marks.text_box = name.rect;
  search_field(ctx, s.search, 160, ui::make_id("kit_search"));
  caption(ctx, "Hex field and swatches");
  const ui::Id hex_id = ui::make_id("kit_hex");
  // `hex` is the working text and s.hex the settled one. The calls share hex_id and must run in
  // this order: fetch the text, lay it out, then let typing change it. Only a committed result
  // reaches s.hex, so a half-typed value never does.
  std::string hex = hex_field_edit_text(ctx, hex_id, s.hex);
  const ui::Response hr = hex_field_layout(ctx, hex_id, hex, 80);
  if (auto committed = hex_field_text_buffer(ctx, hr, hex_id, hex, s.hex)) s.hex = *committed;
  widgets::same_line(12);
  colour_swatch_button(ctx, s.fill, 60, 30, {});
  widgets::same_line(12);
  // Alpha is 128 of 255 here, so this swatch shows a half-transparent colour beside the opaque
  // one.
  colour_swatch_button(ctx, s.half, 60, 30, {});
  caption(ctx, "Colour rows");
  if (widgets::begin_child(ui::make_id("kit_colour_rows"), {300, 64})) {
    // With 2 points between rows, three rows share 64 as 20 each. The swatch mark below is 14 high
    // and starts 3 down, which centres it in its row.
    const widgets::SpacingScope spacing({8, 2});
    classic_color_row(ctx, "Fill", s.fill, std::nullopt, {});
    classic_color_row(ctx, "Tint", s.half, std::nullopt, {});
    const ui::Vec2 row_at = widgets::cursor_screen_pos();
    // The switch holds a pointer to stroke_set, so the row can change it. It starts false, and the
    // row then shows the no-colour swatch that is marked.
    classic_color_row(ctx, "Stroke", s.stroke, NoColourSwitch{&s.stroke_set, "Stroke"}, {});
    marks.no_colour_swatch = ui::ScreenRect::from_min_size({row_at.x, row_at.y + 3}, {28, 14});
  }
  widgets::end_child();
  end_column(ctx);
}

void choices_column(ui::Context& ctx, KitState& s, KitMarks& marks) {
  begin_column(ctx, 3, "kit_choices", "Choices");
  caption(ctx, "Check boxes");
  widgets::classic_checkbox(ctx, s.snap, "Snap to pixels");
  const ui::Response off = widgets::classic_checkbox(ctx, s.outlines, "Show as outlines");
  // The box is 12 wide at the left end of the row, so its centre lies 6 in; the response covers
  // the label as well.
  marks.unchecked_box =
      ui::ScreenRect::from_center_size({off.rect.min.x + 6, off.rect.center().y}, {12, 12});
  caption(ctx, "Combo box and option entries");
  const widgets::ComboLook look = classic_combo_box(ctx, {});
  const widgets::ComboResponse combo =
      widgets::begin_combo(ctx, ui::make_id("kit_combo"), "Close small gaps", 180, look);
  // Unlike a child, a combo is ended only when it was opened.
  if (combo.open) widgets::end_combo(ctx);
  if (widgets::begin_child(ui::make_id("kit_entries"), {300, 50})) {
    classic_option_entry(ctx, true, "Orient to path");
    classic_option_entry(ctx, false, "Keep the path's shape");
  }
  widgets::end_child();
  caption(ctx, "Icon option buttons");
  classic_option_icon_button(ctx, icons::OptionIcon::SnapToGuides, 0, "Snap to Guides",
                             "Snap to Guides", std::nullopt);
  widgets::same_line(4);
  classic_option_icon_button(ctx, icons::OptionIcon::Rulers, 0, "Rulers", "Rulers", std::nullopt);
  widgets::same_line(4);
  // The final argument is the reason an option is unavailable; the two buttons before pass none.
  classic_option_icon_button(ctx, icons::OptionIcon::IntoSymbol, 0, "Convert to Symbol",
                             "Convert to Symbol", "Select something on the stage first");
  caption(ctx, "Option rows");
  if (widgets::begin_child(ui::make_id("kit_rows"), {300, 44})) {
    widgets::labelled_row(ctx, true, true, "Fills (Classic Brush)");
    widgets::labelled_row(ctx, true, false, "Lines (Paint Brush)");
  }
  widgets::end_child();
  caption(ctx, "Toast row");
  if (widgets::begin_child(ui::make_id("kit_toast"), {360, 24})) {
    // Local and false again in each frame, so dismissing the toast does not remove it from the
    // page.
    bool dismissed = false;
    // The text holds a line break although the row is 24 high. The level's icon is drawn by the
    // small function passed in, a filled circle of radius 6.
    toast_message_row(ctx, "Saved walk_cycle.kinu\nto the project folder",
                      notices::NoticeLevel::Done, ui::Color::from_rgb(90, 200, 120), 360, dismissed,
                      ToastRowParts{[](const ui::Painter& p, ui::ScreenRect r, notices::NoticeLevel,
                                       ui::Color c) { p.circle_filled(r.center(), 6, c); },
                                    {}});
  }
  widgets::end_child();
  end_column(ctx);
}

}  // namespace

// Columns are placed by their index, so the order of calls does not move them. The caller keeps
// `state` between frames; the marks describe this frame alone.
KitMarks draw_classic_kit(ui::Context& ctx, KitState& state) {
  KitMarks marks;
  look_column(ctx, state, marks);
  chrome_column(ctx, state, marks);
  fields_column(ctx, state, marks);
  choices_column(ctx, state, marks);
  return marks;
}

}  // namespace kinu::app::gallery
