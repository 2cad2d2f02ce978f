// The Classic library panel: frame order, layout, column header, toolbar, drag and drop, and
// the requests.
//
//   frame ........ classic_library_panel_show
//   header ....... column_header
//   toolbar ...... classic_library_toolbar
//   drag ......... drag_and_drop
//   requests ..... run_library_requests
#include "panels_classic/library_panel.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "classic/chrome.hpp"
#include "classic/choices.hpp"
#include "classic/menus.hpp"
#include "doc/stage_view.hpp"
#include "feature/outbox.hpp"
#include "panels_classic/library_keys.hpp"
#include "panels_classic/library_preview.hpp"
#include "panels_classic/library_rows.hpp"
#include "panels_classic/props_rules.hpp"
#include "text.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/scopes.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {
namespace {

// Measured from the cell's own left edge, which may lie outside the visible header when the
// columns are scrolled.
constexpr float header_label_inset = 15.2f;
constexpr float header_label_centre = 17.6f;  // below the header's top
constexpr float header_size_classic = 12.325582f;
constexpr float header_size_plain = 12.0f;
constexpr float header_separator_width = 1.6f;
constexpr float header_separator_top = 2.0f;
constexpr float sort_mark_width = 7.0f;
constexpr float sort_mark_height = 5.0f;
constexpr float sort_mark_from_right = 9.0f;
constexpr float list_rounding = 3.0f;
// Added to the height of the message's lines when room is kept for them; message_gap_above is
// taken out of it.
constexpr float message_extra = 6.0f;
// Must agree with message_inset_x. The list's inner width is the panel's less 2, and less 16 more
// makes 18, the same as two insets of 9. So the lines counted for the reserved room break where
// the drawn ones do.
constexpr float message_wrap_margin = 16.0f;
constexpr float message_inset_x = 9.0f;
constexpr float message_gap_above = 3.0f;
constexpr ui::Vec2 toolbar_button{24, 20};
// The closed hand of the tool cursors.
constexpr std::uint32_t grabbing_hand_cursor = 21;

const ui::Color message_colour = ui::Color::from_rgb(230, 170, 40);

ui::Color by_theme(const ui::Context& ctx, ui::Color light, ui::Color dark) {
  return ctx.dark_theme() ? dark : light;
}

// Gives a copy of the entry, or none both when no item is given and when the item is not among the
// entries.
std::optional<LibraryEntry> entry_of(const std::vector<LibraryEntry>& entries,
                                     const std::optional<LibraryItem>& item) {
  if (!item) return std::nullopt;
  for (const LibraryEntry& e : entries) {
    if (e.item == *item) return e;
  }
  return std::nullopt;
}

// The selection leaves a list that no longer shows it; the message goes with it.
void keep_selection_listed(library::LibraryState& shared, ClassicLibraryState& state,
                           const std::vector<LibraryRow>& rows) {
  // Closing the folder around the selected item has the same effect, because its row is gone. The
  // panel calls this after each of its two row builds, since the search field between them can
  // change the text.
  if (shared.selection && !rows_list_item(rows, *shared.selection)) {
    shared.selection.reset();
    state.message.reset();
  }
}

// The form that classic_library_build_rows expects. A search of blanks alone becomes empty, which
// means no search, and so does not force the folders open.
std::string lowered_search(std::string_view search) {
  return prefs::lowercase_text(core::trim_white_space(search));
}

// Draws the three header cells and changes the sort order on a click. The edges come from
// library_column_layout and already hold the horizontal offset, so the cells move with the rows
// below them.
void column_header(ui::Context& ctx, ClassicLibraryState& state, ui::ScreenRect box, float top,
                   const LibraryColumns& edges, float content_right) {
  // Each cell ends where the next begins, and the last one ends at the right edge of the content,
  // not of the visible box.
  const struct {
    const char* label;
    LibraryColumn column;
    float left, right;
  } cells[] = {{"Name", LibraryColumn::Name, edges.name, edges.use_count},
               {"Use Count", LibraryColumn::UseCount, edges.use_count, edges.type},
               {"Type", LibraryColumn::Type, edges.type, content_right}};
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::FontId font{widgets::is_classic_fonts_on(ctx) ? header_size_classic : header_size_plain,
                        ui::FontFamily::proportional()};
  const ui::Color label_colour =
      by_theme(ctx, ui::Color::from_rgb(70, 70, 70), ui::Color::from_rgb(190, 190, 190));
  std::optional<LibraryColumn> clicked;
  for (const auto& cell : cells) {
    // The clickable part is cut to the visible header, while labels, separators and marks are
    // placed from the uncut edges and merely clipped. That lets them slide out of view instead of
    // bunching up at the border.
    const ui::ScreenRect rect{{std::max(cell.left, box.min.x), top},
                              {std::min(cell.right, box.max.x), top + column_header_height}};
    // In a narrow panel a column can be scrolled out completely. With 80 visible points and an
    // offset of 178, the name cell runs from -178 to -68 relative to the box, and the cut
    // rectangle has a negative width.
    if (rect.width() <= 0) continue;
    // The id comes from the label, so it stays the same while the cell moves or changes its width.
    const ui::Response r = ui::interact(ctx, rect, ui::make_id("classic_library_sort", cell.label),
                                        ui::Sense::clicks());
    const bool sorted_by = state.column == cell.column;
    widgets::widget_info_library_button(ctx, r, cell.label, sorted_by);
    widgets::hover_text_rich(ctx, r, ui::RichText(std::string("Sort by ") + cell.label));
    const ui::Painter clipped = painter.with_clip_rect(rect);
    if (r.hovered) {
      clipped.rect_filled(
          rect, {},
          by_theme(ctx, ui::Color::from_rgb(226, 226, 226), ui::Color::from_rgb(62, 62, 62)));
    }
    const float cy = top + header_label_centre;
    clipped.text({cell.left + header_label_inset, cy}, ui::Align2::left_center(), cell.label, font,
                 label_colour);
    // Each separator is drawn by the cell to its right, so the first column has none.
    if (cell.column != LibraryColumn::Name) {
      clipped.rect_filled(
          {{cell.left, top + header_separator_top},
           {cell.left + header_separator_width, top + column_header_height}},
          {}, by_theme(ctx, ui::Color::from_rgb(200, 200, 200), ui::Color::from_rgb(70, 70, 70)));
    }
    if (sorted_by) {
      const float cx = cell.right - sort_mark_from_right;
      const float hw = sort_mark_width / 2;
      const float hh = sort_mark_height / 2;
      // Screen y grows downwards, so the point at cy + hh makes this triangle point down, the mark
      // for a descending order.
      const ui::Vec2 down[] = {{cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx, cy + hh}};
      const ui::Vec2 up[] = {{cx - hw, cy + hh}, {cx + hw, cy + hh}, {cx, cy - hh}};
      clipped.polygon(
          state.descending ? std::span<const ui::Vec2>(down) : std::span<const ui::Vec2>(up),
          label_colour, {});
    }
    // Only noted here and applied after the loop, so that every cell of this frame is drawn with
    // the same sort column and direction.
    if (r.clicked) clicked = cell.column;
  }
  if (!clicked) return;
  // The new order shows from the next frame: this frame's rows were built already.
  if (*clicked == state.column) {
    state.descending = !state.descending;
  } else {
    // A newly chosen column starts in ascending order, whatever the direction of the one before.
    state.column = *clicked;
    state.descending = false;
  }
}

std::string new_symbol_hover(const feature::FeatureContext& fc) {
  // Without a keymap the tip has the plain command name and no shortcut.
  std::string text = fc.keymap ? classic::command_label_with_shortcut(
                                     *fc.keymap, actions::MenuCommand(actions::ActionId::NewSymbol))
                               : std::string("New Symbol\u2026");
  // The ellipsis takes three bytes in UTF-8, hence the 3. Each round removes one and searches
  // again, so the loop ends when none is left.
  for (std::size_t at = text.find("\u2026"); at != std::string::npos; at = text.find("\u2026"))
    text.erase(at, 3);
  return text;
}

// Draws the four buttons in the strip under the rows. They change nothing themselves: a click
// appends a request, which run_library_requests carries out later in the same frame.
void classic_library_toolbar(const feature::FeatureContext& fc, ui::ScreenRect strip,
                             std::vector<LibraryRequest>& requests,
                             const std::optional<LibraryEntry>& selected) {
  ui::Context& ctx = fc.ui;
  const widgets::SpacingScope no_spacing({0, 0});
  widgets::set_cursor_screen_pos(strip.min);
  // This string owns the text that `delete_reason` may point into, so it has to live until the
  // last button is drawn.
  const std::string in_use = selected ? delete_in_use_text(*selected) : std::string();
  const std::optional<std::string_view> no_selection =
      selected ? std::nullopt : std::optional<std::string_view>(select_item_first_text);
  const std::optional<std::string_view> no_folder_item =
      selected ? std::nullopt
               : std::optional<std::string_view>(
                     "Select the item to put into the new folder (library folders hold items).");
  // The order of the cases matters: the use count can be read only once there is a selected entry.
  // No reason at all means that the item may be deleted.
  const std::optional<std::string_view> delete_reason =
      !selected                  ? no_selection
      : selected->use_count != 0 ? std::optional<std::string_view>(in_use)
                                 : std::nullopt;
  if (classic::classic_option_icon_button(ctx, icons::OptionIcon::NewItem, 0, "New Symbol",
                                          new_symbol_hover(fc), std::nullopt)
          .clicked) {
    requests.emplace_back(request::NewSymbol{});
  }
  widgets::same_line(0);
  if (classic::classic_option_icon_button(ctx, icons::OptionIcon::AddFolder, 0,
                                          "New Library Folder", "New Folder", no_folder_item)
          .clicked &&
      selected) {
    // The test of `selected` above guards this access on its own, without relying on the button to
    // report no click while it has a reason.
    requests.emplace_back(request::NewFolder{selected->item});
  }
  widgets::same_line(0);
  if (classic::classic_option_icon_button(ctx, icons::OptionIcon::ItemInfo, 0,
                                          "Library Item Properties", "Properties (name)",
                                          no_selection)
          .clicked &&
      selected) {
    // The properties of a library item are its name here, so the button asks for the rename
    // action.
    requests.emplace_back(request::Action{selected->item, "rename"});
  }
  widgets::same_line(0);
  if (classic::classic_option_icon_button(ctx, icons::OptionIcon::Bin, 0, "Delete Library Item",
                                          "Delete", delete_reason)
          .clicked &&
      selected && !delete_reason) {
    requests.emplace_back(request::Delete{selected->item});
  }
}

// Runs once per frame while an item is dragged. As long as the button is held it shows the item's
// name and the hand cursor at the pointer; in the frame where the button is up it ends the drag
// and may post a drop.
void drag_and_drop(ui::Context& ctx, ClassicLibraryState& state,
                   const std::vector<LibraryEntry>& entries,
                   std::vector<LibraryRequest>& requests) {
  if (!state.drag_source) return;
  const std::optional<ui::Vec2> pointer = ctx.pointer_pos();
  if (pointer) {
    const auto entry = entry_of(entries, state.drag_source);
    // The dragged item may have left the document in the meantime; the drag then goes on with an
    // empty name.
    widgets::classic_library_drag_scope(ctx, widgets::classic_library_drag_area(*pointer),
                                        entry ? entry->name : "");
    widgets::pointer_asked_set(ctx, widgets::PointerRequest{grabbing_hand_cursor});
  }
  if (ctx.primary_down()) return;
  // The source is cleared before the tests below, so a release outside the stage ends the drag as
  // well.
  const LibraryItem source = *std::exchange(state.drag_source, std::nullopt);
  const std::optional<ui::ScreenRect> canvas = doc::last_canvas_rect();
  if (!pointer || !canvas || !canvas->contains(*pointer)) return;
  // A window, popup or floating panel over the stage takes the drop from it.
  const auto under = ctx.areas().layer_at(*pointer);
  // Only the background layer, or no layer at all, lets the drop through to the stage.
  if (under && under->order != ui::Order::Background) return;
  // The canvas rectangle travels with the request because drop_on_stage needs its corner to turn
  // the screen point into a stage point.
  requests.emplace_back(request::DropOnStage{source, *pointer, *canvas});
}

// Keeps only the text of the outcome. No outcome gives no text, so assigning the result also
// removes an older message.
std::optional<std::string> message_of(std::optional<library::LibraryMessage> outcome) {
  if (!outcome) return std::nullopt;
  return std::move(outcome->first);
}

// Places the dropped item at the pointer and returns the text to show, if any. The session must
// exist; run_library_requests tests that before the call.
std::optional<std::string> drop_on_stage(const feature::FeatureContext& fc,
                                         library::LibraryState& shared,
                                         const request::DropOnStage& drop) {
  const doc::DocSession& s = *fc.session;
  const core::Document& doc = s.history.document();
  const core::Pt at = doc::screen_to_stage(s.view, drop.canvas.min, drop.pos);
  if (drop.item.kind == LibraryItemKind::Asset) {
    const auto asset = doc.asset(core::AssetId{drop.item.id});
    // A sound has no place on the stage, so it goes to the general "place" action without a
    // position. A medium that the document does not have takes the same way, which leaves the
    // message to that action.
    if (!asset || std::holds_alternative<core::AssetKind::Audio>((*asset)->kind.type)) {
      return message_of(library::library_item_actions(fc, shared, drop.item, "place"));
    }
  }
  // Tested after the sounds, since only symbols and bitmaps are put on the active layer by the
  // commands below.
  if (!s.active_layer_id) return std::string(library::select_drawing_layer_text);
  core::Command command = drop.item.kind == LibraryItemKind::Symbol
                              ? core::Command(core::Command::PlaceInstance{
                                    s.edit_context, *s.active_layer_id, s.current_frame,
                                    core::SymbolId{drop.item.id}, at})
                              : core::Command(core::Command::PlaceBitmap{
                                    s.edit_context, *s.active_layer_id, s.current_frame,
                                    core::AssetId{drop.item.id}, at});
  // The placed element becomes the stage's selection, and the properties panel shows its
  // Object tab next, remembering this context so that its change rule sees no change.
  auto select_created = [ctx = &fc.ui, tools = fc.tools, index = fc.active_index](
                            const doc::DocSession& session, const core::ApplyOutcome& outcome,
                            feature::Outbox& out) {
    // The outcome may list created things of other kinds; only elements can be selected on the
    // stage.
    std::vector<core::ElementId> ids;
    for (const core::AnyId& id : outcome.created) {
      if (id.kind == core::AnyId::Kind::Element) ids.push_back(core::ElementId{id.id});
    }
    // With no new element the present selection stays as it is.
    if (ids.empty()) return;
    if (tools != nullptr) {
      PanelContextSnapshot snapshot = panel_context_snapshot(session, index, *tools);
      // The new selection is only posted to the outbox below, so the session does not show it yet
      // and the snapshot has to be given the ids by hand.
      snapshot.selected = ids;
      widgets::classic_properties_panel_state(*ctx, std::move(snapshot));
    }
    // Last, because the ids are moved away here and the snapshot needs its own copy first.
    out.select(std::move(ids));
  };
  return message_of(library::library_command(fc, std::move(command), select_created));
}

}  // namespace

// Carries out the frame's requests in the order they were posted. `doc` and `entries` were taken
// at the start of the frame, so what an earlier request changes in the document does not show in
// them for a later one.
void run_library_requests(const feature::FeatureContext& fc, library::LibraryState& shared,
                          ClassicLibraryState& state, const core::Document& doc,
                          const std::vector<LibraryEntry>& entries,
                          const std::vector<LibraryRequest>& requests) {
  // Kept to see at the end whether the requests changed the message, whatever happened to it in
  // between.
  const std::optional<std::string> before = state.message;
  for (const LibraryRequest& posted : requests) {
    std::visit(
        [&](const auto& r) {
          using R = std::remove_cvref_t<decltype(r)>;
          if constexpr (std::is_same_v<R, request::Select>) {
            // Selecting the item that is already selected leaves the message standing.
            if (shared.selection != r.item) state.message.reset();
            shared.selection = r.item;
          } else if constexpr (std::is_same_v<R, request::Action>) {
            // The outcome replaces the message even when it is empty, so an action without a text
            // to report clears the old one.
            state.message = message_of(library::library_item_actions(fc, shared, r.item, r.action));
          } else if constexpr (std::is_same_v<R, request::Delete>) {
            state.message = message_of(library::library_item_actions(fc, shared, r.item, "delete"));
          } else if constexpr (std::is_same_v<R, request::ToggleFolder>) {
            // erase returns how many paths it removed: 1 means the folder was closed and is now
            // open, 0 means it was open and is now added to the closed ones.
            if (!state.closed_folders.erase(r.path)) state.closed_folders.insert(r.path);
          } else if constexpr (std::is_same_v<R, request::NewSymbol>) {
            // A new symbol is offered the folder of the selected item. It stays empty, the top
            // level, when nothing is selected or the item is not in the snapshot.
            std::string folder;
            if (shared.selection) {
              if (shared.selection->kind == LibraryItemKind::Symbol) {
                if (const auto symbol = doc.symbol(core::SymbolId{shared.selection->id}))
                  folder = (*symbol)->folder;
              } else if (const auto asset = doc.asset(core::AssetId{shared.selection->id})) {
                folder = (*asset)->folder;
              }
            }
            fc.out.open_new_symbol(core::unique_symbol_name(doc, "Symbol 1"), std::move(folder));
            state.message.reset();
          } else if constexpr (std::is_same_v<R, request::NewFolder>) {
            // The name is searched for among all entries, not only the rows shown, so it cannot
            // meet a folder that the search hides.
            fc.out.name_library_item(r.item.kind == LibraryItemKind::Symbol, r.item.id, true,
                                     free_folder_name(entries));
            state.message.reset();
          } else if constexpr (std::is_same_v<R, request::DropOnStage>) {
            // drop_on_stage reads the session without a test of its own.
            if (fc.session != nullptr) state.message = drop_on_stage(fc, shared, r);
          } else if constexpr (std::is_same_v<R, request::Message>) {
            state.message = r.text;
          }
        },
        posted);
  }
  // The layout of this frame was settled before the requests ran, so a changed message needs
  // another frame to get its room.
  if (state.message != before) fc.ui.request_repaint();
}

void classic_library_panel_show(const feature::FeatureContext& fc, library::LibraryState& shared,
                                ui::ScreenRect region, bool keys_allowed) {
  // Without a session nothing is drawn, and the state kept in memory is not touched.
  if (fc.session == nullptr) return;
  ui::Context& ctx = fc.ui;
  // 1. The key plugin.
  register_classic_library_keys(ctx);
  // 2. The working state and a snapshot of the document; requests change the live one later.
  ClassicLibraryState state =
      ctx.memory()
          .take<ClassicLibraryState>(ui::make_id(widgets::key::classic_library_panel))
          .value_or(ClassicLibraryState{});
  // Compared after the requests, to tell a message that stood from the start of the frame from one
  // that came up during it.
  const std::optional<std::string> frame_message = state.message;
  const doc::DocSession& session = *fc.session;
  const core::Document doc = session.history.document();
  // 3. An item the document no longer has.
  if (shared.selection && !library::library_item_exists(doc, *shared.selection))
    shared.selection.reset();
  // 4. Use counts, per session and revision.
  const std::pair<std::string, std::uint64_t> count_key{session.session_id,
                                                        session.history.revision()};
  // Counting walks every timeline, so it is done again only when the key changes. The session id
  // is part of the key because two documents can have the same revision number.
  if (state.use_count_key != count_key) {
    state.use_counts = library_use_counts(doc);
    state.use_count_key = count_key;
  }
  // 5, 6. Entries and rows.
  const std::vector<LibraryEntry> entries = library_entries(doc, state.use_counts);
  // Built from the search text as the frame before left it; the keys need rows before the search
  // field is drawn.
  std::vector<LibraryRow> rows =
      classic_library_build_rows(entries, state.sort(), lowered_search(shared.search));
  keep_selection_listed(shared, state, rows);
  // 7. Keys.
  std::vector<LibraryRequest> requests;
  // The keys are applied before the drawing, so the preview, the rows and the toolbar show the
  // moved selection in this same frame.
  const KeyOutcome keys = library_keys_apply(widgets::classic_library_keys_for_this_frame(ctx),
                                             rows, shared.selection, state.message, requests);
  shared.selection = keys.selection;

  // 8. Drawing, top to bottom.
  const widgets::SpacingScope no_spacing({0, 0});
  // The region's height serves as both arguments, so a finite region is filled exactly.
  const float height = library_panel_height(region.height(), region.height());
  const float left = region.min.x;
  const float right = region.max.x;
  const float bottom = region.min.y + height;
  const ui::Painter painter = ui::Painter::current(ctx);
  float y = region.min.y;
  const float preview_height = library_preview_height(height);
  classic_library_preview(fc, {{left, y}, {right, y + preview_height}}, state, shared.selection,
                          doc);
  y += preview_height;
  painter.rect_filled(
      {{left, y}, {right, y + separator_height}}, {},
      by_theme(ctx, ui::Color::from_rgb(200, 200, 200), ui::Color::from_rgb(84, 84, 84)));
  y += separator_height;
  widgets::set_cursor_screen_pos({left, y});
  // The search field can change shared.search here, which is why the rows are built a second time
  // below.
  library::classic_library_header(ctx, entries.size(), shared.search);
  y += search_row_height;
  // The search text as it now stands.
  rows = classic_library_build_rows(entries, state.sort(), lowered_search(shared.search));
  // The new text may have filtered out the item that the keys have just selected.
  keep_selection_listed(shared, state, rows);

  const float top = y;
  const ui::ScreenRect box{{left, top + column_header_height}, {right, bottom}};
  painter.rect(
      box, ui::Rounding::same(static_cast<std::uint8_t>(list_rounding)),
      by_theme(ctx, ui::Color::from_rgb(244, 244, 244), ui::Color::from_rgb(47, 47, 47)),
      {1.0f, by_theme(ctx, ui::Color::from_rgb(190, 190, 190), ui::Color::from_rgb(81, 81, 81))},
      ui::StrokeKind::Inside);
  // One point in on each side, to stay clear of the border that is drawn inside the box.
  const float inner_left = left + 1;
  const float inner_right = right - 1;
  // Worked out from the bottom upwards: the border, the toolbar, the message's lines if there are
  // any, and the rows get what is left.
  const float strip_top = bottom - 1 - toolbar_height;
  float rows_end = strip_top;
  // Fixed before the requests run. It records whether this frame's layout has room for a message,
  // not whether there is one at the end.
  const bool message_reserved = state.message.has_value();
  const ui::FontId body = ctx.style().text_style(ui::TextStyle::Body);
  if (message_reserved) {
    // Wrapped here only to count the lines; the text itself is drawn after the requests.
    const auto lines =
        ui::wrap_words(ctx, *state.message, body, inner_right - inner_left - message_wrap_margin);
    const float line_height = painter.text_size("Ag", body).y;
    rows_end -= static_cast<float>(lines.size()) * line_height + message_extra;
  }
  const float rows_top = top + column_header_height + 1;
  const float content_height = static_cast<float>(rows.size()) * row_height;
  // Ten rows need 252 points, so the rail appears when the space between the header and the
  // toolbar or message is lower than that.
  const bool vertical_rail = rows_end - rows_top < content_height;
  // The rail takes its 8 points from the rows' width. In a panel too low for any row the lower
  // edge is held at rows_top, so the height becomes 0 and not negative.
  const ui::ScreenRect rows_region{
      {inner_left, rows_top},
      {vertical_rail ? right - 1 - rail_thickness : inner_right, std::max(rows_top, rows_end)}};
  const ColumnLayout columns =
      library_column_layout(inner_left, rows_region.width(), state.column_offset);
  // The clamped value is written back, so a panel that was widened does not keep an offset it can
  // no longer use.
  state.column_offset = columns.offset;
  // Drawn only now, though it lies above the rows, because the edges depend on the rows' width and
  // so on whether there is a vertical rail.
  column_header(ctx, state, {{left, top}, {right, top + column_header_height}}, top, columns.edges,
                columns.edges.name + columns.content_width);

  RowsView view{rows,  columns.edges, requests, shared.selection, keys.scroll_target,
                state, entries};
  const RowsScroll scroll = classic_library_rows_view(ctx, rows_region, view);
  if (vertical_rail) {
    // Comes after the rows because it shows the offset that their scroll area reports.
    const classic::RailResult moved = classic::classic_scroll_rail(
        ctx, {{right - 1 - rail_thickness, rows_top}, {right - 1, rows_region.max.y}},
        "Scroll Library", true, std::clamp(scroll.offset, 0.0f, scroll.max_offset),
        rows_region.height(), content_height);
    if (moved.changed) {
      // The rows of this frame are already drawn, so the new offset is left for the next one,
      // which the repaint brings about.
      state.pending_scroll = moved.offset;
      ctx.request_repaint();
    }
  }
  drag_and_drop(ctx, state, entries, requests);
  // Looked up after the keys have moved the selection; a Select request still waiting in the list
  // takes effect after the toolbar is drawn.
  const std::optional<LibraryEntry> selected = entry_of(entries, shared.selection);
  classic_library_toolbar(fc, {{inner_left, strip_top}, {inner_right, bottom - 1}}, requests,
                          selected);
  if (columns.content_width > rows_region.width()) {
    // The horizontal rail shares the bottom strip with the toolbar and starts to the right of its
    // buttons, so it needs no height of its own.
    const classic::RailResult moved = classic::classic_scroll_rail(
        ctx, {{left + toolbar_buttons_end, bottom - 1 - rail_thickness}, {inner_right, bottom - 1}},
        "Scroll Library Columns", false, state.column_offset, rows_region.width(),
        columns.content_width);
    // Taken over without a clamp; library_column_layout limits the value in the next frame.
    if (moved.changed) state.column_offset = moved.offset;
  }

  // 9. Requests.
  run_library_requests(fc, shared, state, doc, entries, requests);
  // A message that came up where no line was reserved shows from the next frame on.
  if (state.message && (state.message == frame_message || message_reserved)) {
    // Fills the room kept between the rows and the toolbar, starting a little below the rows.
    const ui::ScreenRect text_rect{{left + message_inset_x, rows_end + message_gap_above},
                                   {right - message_inset_x, strip_top}};
    // A request may have replaced the message by a longer one than the room was measured for; the
    // clip keeps its lines off the toolbar until the next frame measures again.
    const ui::Painter clipped = painter.with_clip_rect(text_rect);
    float line_top = text_rect.min.y;
    for (const std::string& line : ui::wrap_words(ctx, *state.message, body, text_rect.width())) {
      // Each line starts at the bottom of the one drawn before it, as text returns the rectangle
      // it has covered.
      line_top =
          clipped
              .text({text_rect.min.x, line_top}, ui::Align2::left_top(), line, body, message_colour)
              .max.y;
    }
    const ui::Response r =
        ui::interact(ctx, text_rect, ui::make_id("classic_library_message"), ui::Sense::hover());
    widgets::widget_info_text_label(ctx, r, *state.message);
  }

  // 10. What the next frame's key hook and panel read.
  const bool accepts = keys_allowed && (fc.tools == nullptr || !fc.tools->pen_path);
  // The area is the whole panel, so the keys work with the pointer over the preview too. The pass
  // number lets the key hook tell whether the library was drawn in the frame just before. Keys are
  // refused while a pen path is being drawn.
  const widgets::ClassicLibraryArea area{ui::current_layer(ctx), ctx.pass(), region, accepts};
  // The working state is handed back by a move, so nothing after this call may read it.
  widgets::classic_library_area_state(ctx, std::move(state), area);
  // The panel places its parts itself; the area keeps its whole size.
  widgets::set_cursor_screen_pos(region.min);
  widgets::reserve_space(region.size());
}

}  // namespace kinu::app::panels_classic
