// The symbol dialogs' rows, their Classic layouts with the registration grid, and the library
// item dialog.
#include "dialogs/symbols.hpp"

#include <array>
#include <variant>

#include "classic/choices.hpp"
#include "classic/menus.hpp"
#include "classic/text_fields.hpp"
#include "dialogs/rows.hpp"
#include "ui/input.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "ui/text_edit.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/option_rows.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::dialogs {
namespace {

// The Classic layouts, points from the area's top-left corner.
constexpr ui::Vec2 convert_area{403, 62};
// Runs one frame of a dialog per call: the widgets edit the caller's form in place, and the return
// value and `done` tell the caller what was pressed. The two symbol bodies first ask which chrome
// is on. Modern stacks rows and reports its push buttons; Classic takes the cursor as origin and
// puts each control at a constant offset from it, then reserves a fixed area. The library item
// dialog has one body for both, and rename_or_move_command turns its form into a command without
// drawing anything.
constexpr ui::Vec2 new_symbol_area{441, 96};
constexpr float field_x = 46;
constexpr ui::Vec2 label_size{38, 25.6f};
constexpr ui::Vec2 name_size{243, 25.6f};
constexpr float type_y = 34;
constexpr ui::Vec2 type_label_size{38, 24};
constexpr ui::Vec2 kind_size{97, 24};
// The label starts where the kind box ends, 46 + 97 = 143, so a wider box means moving this label
// and the grid too.
constexpr float registration_label_x = 143;
constexpr ui::Vec2 registration_label_size{72, 24};
constexpr ui::Vec2 grid_centre{237.6f, 46};
constexpr float folder_y = 68;
// The button column ends at the right edge of each area: 311 + 92 = 403 for Convert to Symbol and
// 311 + 130 = 441 for New Symbol. A new button width has to be matched in the area's width.
constexpr float buttons_x = 311;
constexpr float convert_button_width = 92;
constexpr float new_symbol_button_width = 130;
constexpr float cancel_y = 36;

// The registration grid: 3 × 3 points 8 apart, a 16-point square round them.
constexpr float grid_step = 8;
constexpr float grid_point = 4.8f;
constexpr float grid_hit = 24;
// The Top left hit square sits farther out than its drawn point. It is 24 wide and centred 16.8 up
// and left of the grid's centre, so it spans 28.8 to 4.8 points out and still covers the point
// drawn at 8. Center's square reaches 12 points out, so the two overlap.
constexpr float top_left_hit_offset = 16.8f;
constexpr std::string_view registration_hover_tail =
    "Velmora Zizuvora has these two registration points.";

// Indexed by the numeric value of core::SymbolKind, so the order must follow the enum. A kind with
// a value above 1 would read past the array until it gets a name here.
constexpr std::array<std::string_view, 2> kind_names{"Graphic", "Movie Clip"};

// Looks through the frame's raw events, so it tells that Enter went down but not which widget had
// the focus. classic_name_field supplies that half by testing for lost focus first.
bool enter_pressed(ui::Context& ctx) {
  for (const ui::Event& e : ctx.input().events) {
    if (const auto* k = std::get_if<ui::KeyEvent>(&e); k && k->pressed && k->key == ui::Key::Enter)
      return true;
  }
  return false;
}

void place(ui::Vec2 origin, ui::Vec2 offset) { widgets::set_cursor_screen_pos(origin + offset); }

// The Classic name field: Enter confirms, Escape closes the dialog.
bool classic_name_field(ui::Context& ctx, ui::Vec2 origin, float y, std::string_view label,
                        std::string& text, std::string_view id, bool& done) {
  classic::label_in_rect(ctx, label,
                         ui::ScreenRect::from_min_size(origin + ui::Vec2{0, y}, label_size));
  place(origin, {field_x, y});
  const ui::Response r =
      classic::text_field_frame(ctx, text, name_size.x, name_size.y, ui::make_id(id));
  // The last character is cut so that "Name:" is announced as "Name"; a label passed without its
  // colon would lose a letter.
  widgets::set_accessible_label(ctx, r, label.substr(0, label.size() - 1));
  // Keys count just in the frame in which the field gives up the focus. Losing it by a click
  // elsewhere, with neither key pressed, ends in false and leaves `done` alone.
  if (!r.lost_focus) return false;
  // Escape is tested before Enter, so it wins if both arrive in one frame. `done` is set here but
  // never cleared, so its starting value is the caller's business.
  if (ui::escape_pressed()) {
    done = true;
    return false;
  }
  return enter_pressed(ctx);
}

void kind_combo(ui::Context& ctx, ui::Vec2 origin, core::SymbolKind& kind) {
  classic::label_in_rect(
      ctx, "Type:", ui::ScreenRect::from_min_size(origin + ui::Vec2{0, type_y}, type_label_size));
  place(origin, {field_x, type_y});
  const auto current = static_cast<std::size_t>(kind);
  const widgets::ComboResponse combo =
      widgets::begin_combo(ctx, ui::make_id("convert_kind"), std::string(kind_names[current]),
                           kind_size.x, classic::classic_combo_box(ctx, {}));
  widgets::set_accessible_label(ctx, combo.button, "Type");
  // A closed combo returns before end_combo, which pairs with an open popup only.
  if (!combo.open) return;
  for (std::size_t i = 0; i < kind_names.size(); ++i) {
    const ui::Response r = widgets::labelled_row(ctx, true, i == current, kind_names[i]);
    widgets::hover_text(ctx, r, i == 0 ? graphic_hover : movie_clip_hover);
    // The loop goes on after a click so that the remaining rows are still drawn. `current` was
    // read before the loop, so the highlight stays on the old row until the next frame.
    if (r.clicked) {
      kind = static_cast<core::SymbolKind>(i);
      widgets::close_current_popup();
    }
  }
  widgets::end_combo(ctx);
}

// The two choosable points of the 3 × 3 lattice: Top left and Center.
void registration_grid(ui::Context& ctx, ui::Vec2 origin, core::Registration& registration) {
  classic::label_in_rect(
      ctx, "Registration:",
      ui::ScreenRect::from_min_size(origin + ui::Vec2{registration_label_x, type_y},
                                    registration_label_size));
  const ui::Vec2 c = origin + grid_centre;
  const bool dark = ctx.style().visuals.dark_mode;
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect_stroke(ui::ScreenRect::from_center_size(c, {2 * grid_step, 2 * grid_step}), {},
                      ui::Stroke{1, ui::Color::from_rgb(96, 96, 96)}, ui::StrokeKind::Middle);
  const ui::Color ink = ui::Color::from_rgb(4, 4, 4);
  const ui::Color grey =
      dark ? ui::Color::from_rgb(113, 113, 113) : ui::Color::from_rgb(150, 150, 150);
  for (int row = -1; row <= 1; ++row) {
    for (int col = -1; col <= 1; ++col) {
      const ui::Vec2 at{c.x + static_cast<float>(col) * grid_step,
                        c.y + static_cast<float>(row) * grid_step};
      const bool centre = row == 0 && col == 0;
      const bool top_left = row == -1 && col == -1;
      ui::Color fill = grey;
      if (centre || top_left) {
        // Reached for the two choosable points only, so one comparison serves both. With Center
        // registered, the centre point gives true == true and is inked, the corner false == true
        // and is white. With TopLeft registered, the centre gives true == false and the corner
        // false == false, so the ink moves to the corner.
        const bool chosen = centre == (registration == core::Registration::Center);
        fill = chosen ? ink : ui::Color::white;
      }
      painter.rect(ui::ScreenRect::from_center_size(at, {grid_point, grid_point}), {}, fill,
                   ui::Stroke{0.8f, ink}, ui::StrokeKind::Inside);
    }
  }
  struct Choice {
    core::Registration value;
    ui::Vec2 hit_centre;
    std::string_view name;
  };
  const std::array<Choice, 2> choices{
      {{core::Registration::Center, c, "Center"},
       {core::Registration::TopLeft, c - ui::Vec2{top_left_hit_offset, top_left_hit_offset},
        "Top left"}}};
  // The points are already painted by now, so a click changes the form at once but shows in the
  // grid from the next frame. The choice's name goes into the id to keep the two hit areas
  // distinct.
  for (const Choice& choice : choices) {
    const ui::Response r =
        ui::interact(ctx, ui::ScreenRect::from_center_size(choice.hit_centre, {grid_hit, grid_hit}),
                     ui::make_id("registration", choice.name), ui::Sense::clicks());
    widgets::widget_info_toggle_button(ctx, r, choice.name, registration == choice.value);
    widgets::hover_text_owned(
        ctx, r, std::string(choice.name) + ". " + std::string(registration_hover_tail));
    if (r.clicked) registration = choice.value;
  }
}

bool classic_button(ui::Context& ctx, ui::Vec2 origin, ui::Vec2 offset, std::string_view label,
                    std::uint8_t kind, float width) {
  place(origin, offset);
  return widgets::classic_dialog_button(ctx, label, kind, true, width).clicked;
}

// A labelled row of the Modern bodies.
void row_label(ui::Context& ctx, std::string_view text) {
  text_line(ctx, text);
  widgets::same_line();
}

void modern_kind_choices(ui::Context& ctx, core::SymbolKind& kind, bool hovers) {
  row_label(ctx, "Type");
  // The radio rows edit a plain number, so the kind is copied out, offered to both rows and
  // written back after the second one.
  auto value = static_cast<std::uint8_t>(kind);
  const ui::Response graphic = widgets::radio_value_row(ctx, value, 0, kind_names[0]);
  if (hovers) widgets::hover_text(ctx, graphic, graphic_hover);
  widgets::same_line();
  const ui::Response clip = widgets::radio_value_row(ctx, value, 1, kind_names[1]);
  if (hovers) widgets::hover_text(ctx, clip, movie_clip_hover);
  kind = static_cast<core::SymbolKind>(value);
}

}  // namespace

std::string selection_summary_text(std::size_t count) {
  // A count of 1 gives "1 object is selected", "puts it" and "in its place"; 3 gives "3 objects
  // are selected", "puts them" and "in their place". Zero takes the plural forms.
  const bool one = count == 1;
  return std::to_string(count) + " object" + (one ? " is" : "s are") +
         " selected on the stage. \"Convert selection\" puts " + (one ? "it" : "them") +
         " inside the new symbol and leaves an instance of it in " + (one ? "its" : "their") +
         " place (the same as Convert to Symbol, F8). \"Create empty\" makes an empty symbol and opens it; the "
         "selection stays on the stage.";
}

bool convert_to_symbol_body(ui::Context& ctx, dialog::ConvertToSymbol& form, bool& done) {
  if (!widgets::is_classic_chrome_on(ctx)) {
    row_label(ctx, "Name");
    dialog_text_field(ctx, "Name", form.name, ui::make_id("convert_name"));
    modern_kind_choices(ctx, form.kind, true);
    row_label(ctx, "Registration");
    // The values 0 and 1 in the rows below stand for the enum's Center and TopLeft, so reordering
    // core::Registration would swap the two labels' meaning.
    auto reg = static_cast<std::uint8_t>(form.registration);
    widgets::radio_value_row(ctx, reg, 0, "Center");
    widgets::same_line();
    widgets::radio_value_row(ctx, reg, 1, "Top left");
    form.registration = static_cast<core::Registration>(reg);
    return push_button(ctx, "OK").clicked;
  }
  const ui::Vec2 origin = widgets::cursor_screen_pos();
  bool confirmed = classic_name_field(ctx, origin, 0, "Name:", form.name, "convert_name", done);
  kind_combo(ctx, origin, form.kind);
  registration_grid(ctx, origin, form.registration);
  if (classic_button(ctx, origin, {buttons_x, 0}, "OK", 0, convert_button_width)) confirmed = true;
  if (classic_button(ctx, origin, {buttons_x, cancel_y}, "Cancel", 1, convert_button_width))
    done = true;
  // The controls left the cursor at the last one placed. Going back to the origin before reserving
  // makes the area cover the whole layout, whatever order they were drawn in.
  widgets::set_cursor_screen_pos(origin);
  widgets::reserve_space(convert_area);
  // Leaving wins: if Cancel or Escape falls in the same frame as a confirmation, nothing is
  // confirmed.
  return confirmed && !done;
}

std::optional<NewSymbolChoice> new_symbol_body(ui::Context& ctx, dialog::NewSymbol& form,
                                               const std::optional<std::string>& summary,
                                               bool& done) {
  std::optional<NewSymbolChoice> choice;
  // What Enter in the Classic name field and the first Classic button do: convert when there is a
  // selection summary, create otherwise.
  const NewSymbolChoice main_choice =
      summary ? NewSymbolChoice::ConvertSelection : NewSymbolChoice::Create;
  if (!widgets::is_classic_chrome_on(ctx)) {
    row_label(ctx, "Name");
    dialog_text_field(ctx, "Name", form.name, ui::make_id("new_symbol_name"));
    modern_kind_choices(ctx, form.kind, false);
    row_label(ctx, "Folder");
    dialog_text_field(ctx, "Folder", form.folder, ui::make_id("new_symbol_folder"));
    if (summary) {
      text_block(ctx, *summary, new_symbol_area.x);
      if (push_button(ctx, "Convert selection").clicked) choice = NewSymbolChoice::ConvertSelection;
    }
    if (push_button(ctx, summary ? "Create empty" : "Create and edit").clicked)
      choice = NewSymbolChoice::Create;
    return choice;
  }
  const ui::Vec2 origin = widgets::cursor_screen_pos();
  if (classic_name_field(ctx, origin, 0, "Name:", form.name, "new_symbol_name", done))
    choice = main_choice;
  kind_combo(ctx, origin, form.kind);
  // Receives Escape from the folder field, which then closes the dialog as it does in the name
  // field. The field's return value is dropped, so Enter in it ends the editing without
  // confirming.
  bool ignored = false;
  classic_name_field(ctx, origin, folder_y, "Folder:", form.folder, "new_symbol_folder", ignored);
  if (ignored) done = true;
  const float row_y[] = {0, 36, 70};
  if (summary) {
    if (classic_button(ctx, origin, {buttons_x, row_y[0]}, "Convert selection", 0,
                       new_symbol_button_width))
      choice = main_choice;
    if (classic_button(ctx, origin, {buttons_x, row_y[1]}, "Create empty", 1,
                       new_symbol_button_width)) {
      choice = NewSymbolChoice::Create;
    }
    if (classic_button(ctx, origin, {buttons_x, row_y[2]}, "Cancel", 1, new_symbol_button_width))
      done = true;
  } else {
    if (classic_button(ctx, origin, {buttons_x, row_y[0]}, "Create and edit", 0,
                       new_symbol_button_width))
      choice = main_choice;
    if (classic_button(ctx, origin, {buttons_x, row_y[1]}, "Cancel", 1, new_symbol_button_width))
      done = true;
  }
  widgets::set_cursor_screen_pos(origin);
  widgets::reserve_space(new_symbol_area);
  if (summary) text_block(ctx, *summary, new_symbol_area.x);
  // As in Convert to Symbol, closing beats a choice made in the same frame.
  if (done) return std::nullopt;
  return choice;
}

bool rename_or_move_body(ui::Context& ctx, dialog::RenameOrMove& form) {
  if (form.move) text_line(ctx, "Folder path (use / for subfolders, empty = library root)");
  dialog_text_field(ctx, form.move ? "Folder path" : "Name", form.text,
                    ui::make_id("library_item_text"), {name_size.x, dialog_field_size.y});
  // With a single button, a result of any index means OK, so has_value is enough. Closing the
  // dialog without a change is not reported from here.
  const std::array<classic::DialogButton, 1> ok{{{.label = "OK", .kind = 0}}};
  return dialog_buttons(ctx, ok).has_value();
}

// The form holds a bare number, and `symbol` decides whether it is wrapped as a SymbolId or an
// AssetId, so the flag and the id must be set together. For example, `symbol` off, `move` on, id 7
// and "bg/sky" give AssetSetFolder for asset 7 with that path.
core::Command rename_or_move_command(const dialog::RenameOrMove& form) {
  if (form.symbol) {
    const core::SymbolId id{form.id};
    if (form.move) return core::Command::SymbolSetFolder{id, form.text};
    return core::Command::SymbolRename{id, form.text};
  }
  const core::AssetId id{form.id};
  if (form.move) return core::Command::AssetSetFolder{id, form.text};
  return core::Command::AssetRename{id, form.text};
}

}  // namespace kinu::app::dialogs
