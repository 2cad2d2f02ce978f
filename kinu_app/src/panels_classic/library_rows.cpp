// The Classic library's rows.
#include "panels_classic/library_rows.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "library/items.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/rich_text.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {
namespace {

// With a half size of 8 the icon spans 23 to 39 points, so the name at 45.6 starts 6.6 points
// after it.
constexpr float icon_left = 23.0f;  // from the row's indented start
constexpr float icon_half = 8.0f;
constexpr float name_left = 45.6f;
constexpr float column_text_inset = 6.0f;
constexpr float name_right_gap = 4.0f;  // before the use-count column
constexpr float arrow_left = 8.0f;
// Taken off at the top and at the bottom, so the selection fill is 2.4 points lower than its row.
constexpr float selected_inset = 1.2f;
constexpr float name_size_classic = 13.139535f;
constexpr float name_size_plain = 12.5f;
constexpr float column_size_plain = 12.0f;
constexpr float empty_margin_x = 8.0f;
constexpr float empty_margin_y = 6.0f;

const ui::Color icon_dark = ui::Color::from_rgb(195, 195, 195);
const ui::Color icon_light = ui::Color::from_rgb(80, 80, 80);
const ui::Color selected_dark = ui::Color::from_rgb(53, 64, 77);
const ui::Color selected_light = ui::Color::from_rgb(200, 212, 226);
// Used in both themes, unlike the dark and light pairs above.
const ui::Color missing_colour = ui::Color::from_rgb(230, 170, 40);

struct RowFonts {
  ui::FontId name;
  ui::FontId column;
};

// With the classic fonts on, the name and the columns share one size; otherwise the name is half a
// point larger than the columns.
RowFonts row_fonts(ui::Context& ctx) {
  const bool classic_fonts = widgets::is_classic_fonts_on(ctx);
  return {ui::FontId::proportional(classic_fonts ? name_size_classic : name_size_plain),
          ui::FontId::proportional(classic_fonts ? name_size_classic : column_size_plain)};
}

// Built once per pass over the rows, so the fonts are looked up once. It holds references to the
// caller's context, painter and columns and must not outlive them.
struct RowPaint {
  ui::Context& ctx;
  const ui::Painter& painter;
  const LibraryColumns& columns;
  RowFonts fonts;
};

// Nesting moves the arrow, icon and name, while the use-count and type columns keep their edges.
// The column edges serve as screen x directly; the row's own left edge is not added.
float indented(const LibraryColumns& columns, int depth) {
  return columns.name + depth_indent * static_cast<float>(depth);
}

// The icon and the name, cut to its column; whether the name was cut.
bool paint_icon_and_name(const RowPaint& p, ui::ScreenRect row, int depth, icons::SmallIcon icon,
                         std::string_view name) {
  const float x0 = indented(p.columns, depth);
  const float cy = row.center().y;
  icons::paint_small_icon(
      p.painter,
      {{x0 + icon_left, cy - icon_half}, {x0 + icon_left + 2 * icon_half, cy + icon_half}}, icon,
      p.ctx.dark_theme() ? icon_dark : icon_light);
  // The room ends 4 points before the use-count column: with that column at 200 and x0 at 10 it is
  // 196 - 55.6 = 140.4 points. Deep nesting can push the name's start past the column, so the
  // width is held at 1 or more.
  const float max_width = std::max(1.0f, (p.columns.use_count - name_right_gap) - (x0 + name_left));
  const ui::ElidedText shown = ui::elide_to_width(p.ctx, name, p.fonts.name, max_width);
  p.painter.text({x0 + name_left, cy}, ui::Align2::left_center(), shown.text, p.fonts.name,
                 p.ctx.style().visuals.text_color());
  return shown.cut;
}

// Unlike the name, this text is not shortened to its column; the painter's clip is what ends it.
void paint_column_text(const RowPaint& p, ui::ScreenRect row, float edge, std::string_view text,
                       ui::Color colour) {
  p.painter.text({edge + column_text_inset, row.center().y}, ui::Align2::left_center(), text,
                 p.fonts.column, colour);
}

std::string count_text(std::size_t n) { return std::to_string(n); }

void classic_library_folder_row(ui::Context& ctx, const RowPaint& p, ui::ScreenRect row,
                                ui::ScreenRect visible, const FolderRow& folder,
                                std::vector<LibraryRequest>& requests) {
  // The sensitive area is the visible part of the row, so a half-scrolled row takes no clicks
  // outside the list. The id comes from the path, which keeps two folders with the same label
  // apart.
  const ui::Response r = ui::interact(
      ctx, visible, ui::make_id("classic_library_folder", folder.path), ui::Sense::clicks());
  widgets::widget_info_library_folder(ctx, r, folder.label);
  const float x0 = indented(p.columns, folder.depth);
  const ui::Color text = ctx.style().visuals.text_color();
  classic::section_arrow(p.painter, {x0 + arrow_left, row.center().y}, folder.open ? 1.0f : 0.0f,
                         text);
  const bool cut = paint_icon_and_name(
      p, row, folder.depth,
      folder.open ? icons::SmallIcon::FolderOpen : icons::SmallIcon::FolderClosed, folder.label);
  paint_column_text(p, row, p.columns.type, "Folder", ctx.style().visuals.weak_text_color());
  widgets::request_cursor_near_edge(ctx, r, x0 + arrow_left);
  std::string sentence = count_text(folder.count) + " item(s). Click to " +
                         (folder.open ? "close the folder" : "open the folder") + ".";
  // The full label is added on a line of its own when the row could not show it whole.
  widgets::hover_text_rich(ctx, r, ui::RichText(cut ? folder.label + "\n" + sentence : sentence));
  // Opening is left to whoever handles the request; the rows being drawn keep the open state they
  // came with.
  if (r.clicked) requests.emplace_back(request::ToggleFolder{folder.path});
  classic::classic_context_menu(ctx, r, [&](ui::Context& c) {
    if (library::library_folder_menu(c, folder.open))
      requests.emplace_back(request::ToggleFolder{folder.path});
  });
}

// A missing file replaces the whole text, so the use count and the double-click and drag hints
// appear for present items.
std::string item_hover_text(const LibraryEntry& e) {
  if (e.missing)
    return e.name + ": the file is missing. Right-click \u203a Relink\u2026 to find it.";
  return e.name + " (" + type_label(e) + "), used " + std::to_string(e.use_count) +
         " time(s). Double-click to " +
         (e.item.kind == LibraryItemKind::Symbol ? "edit it" : "rename it") +
         "; drag to the stage to place it.";
}

void classic_library_item_row(ui::Context& ctx, const RowPaint& p, ui::ScreenRect row,
                              ui::ScreenRect visible, const ItemRow& item, RowsView& view) {
  const LibraryEntry& e = item.entry;
  // The kind is part of the id, so a symbol and a bitmap with the same number do not share
  // interaction state.
  const ui::Id id =
      ui::make_id("classic_library_item", static_cast<std::uint64_t>(e.item.kind)).with(e.item.id);
  const ui::Response r = ui::interact(ctx, visible, id, ui::Sense::click_and_drag());
  // An empty selection equals no item, so nothing is highlighted then.
  const bool selected = view.selection == e.item;
  widgets::widget_info_library_item(ctx, r, e.name, selected);
  // Painted before the icon and the text so that they lie on top of the fill.
  if (selected) {
    p.painter.rect_filled(
        {{row.min.x, row.min.y + selected_inset}, {row.max.x, row.max.y - selected_inset}}, {},
        ctx.dark_theme() ? selected_dark : selected_light);
  }
  // The returned cut flag is not needed, because the hover text always begins with the full name.
  paint_icon_and_name(p, row, item.depth, e.icon, e.name);
  const ui::Color text = ctx.style().visuals.text_color();
  const std::string type = type_label(e);
  paint_column_text(p, row, p.columns.use_count, std::to_string(e.use_count), text);
  if (e.missing) {
    paint_column_text(p, row, p.columns.type, type + " (missing)", missing_colour);
  } else {
    paint_column_text(p, row, p.columns.type, type, text);
  }
  widgets::hover_text_rich(ctx, r, ui::RichText(item_hover_text(e)));
  // A right click, long press or drag start selects too, so the menu or the drag acts on the item
  // shown as selected. Select is queued ahead of the row's Action or Delete, and handlers that
  // follow the list see the selection change first.
  if (r.clicked || r.secondary_or_long() || r.drag_started)
    view.requests.emplace_back(request::Select{e.item});
  if (r.double_clicked)
    view.requests.emplace_back(request::Action{e.item, std::string(open_action(e.item))});
  // Kept in the panel's state because the drag lasts longer than the frame that starts it.
  if (r.drag_started) view.state.drag_source = e.item;
  classic::classic_context_menu(ctx, r, [&](ui::Context& c) {
    const auto word = library::classic_library_item_menu(c, e.item, e.type, e.use_count);
    // Deletion has its own request type; other menu words pass through as actions. No choice
    // leaves the optional empty, which matches neither branch.
    if (word == "delete") {
      view.requests.emplace_back(request::Delete{e.item});
    } else if (word) {
      view.requests.emplace_back(request::Action{e.item, *word});
    }
  });
}

// The wheel over the list, in this frame's input.
float wheel_over(ui::Context& ctx, ui::ScreenRect region) {
  const auto pointer = ctx.pointer_pos();
  if (!pointer || !region.contains(*pointer)) return 0;
  const ui::AreaLayer layer = ui::current_layer(ctx);
  // A popup or window covering the list keeps the wheel to itself, since the layer under the
  // pointer must be the one being drawn. Where no area lies under the pointer, the default layer
  // is compared.
  if (ctx.areas().layer_at(*pointer).value_or(ui::AreaLayer{}) != layer) return 0;
  float dy = 0;
  // Several scroll events can arrive in one frame, so their vertical parts are summed. The events
  // stay in the input.
  for (const ui::Event& e : ctx.input().events) {
    if (const auto* s = std::get_if<ui::ScrollEvent>(&e)) dy += s->delta.y;
  }
  return dy;
}

}  // namespace

// Settles the offset first and paints afterwards, so the rows appear at their final position in
// the same frame. Clicks and menu choices go out as requests, but the offset, the pending scroll
// and the drag source are written straight to the state.
RowsScroll classic_library_rows_view(ui::Context& ctx, ui::ScreenRect region, RowsView& view) {
  ClassicLibraryState& state = view.state;
  const float content = static_cast<float>(view.rows.size()) * row_height;
  const float visible_height = std::max(0.0f, region.height());
  RowsScroll scroll{state.list_offset, std::max(0.0f, content - visible_height)};
  // The exchange empties the pending offset, so it replaces the stored one for a single frame and
  // does not fight later scrolling.
  if (state.pending_scroll) scroll.offset = *std::exchange(state.pending_scroll, std::nullopt);
  // Content moves down with a positive wheel delta, so the offset shrinks.
  scroll.offset -= wheel_over(ctx, region);
  if (view.scroll_target) {
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
      const auto* item = std::get_if<ItemRow>(&view.rows[i]);
      // Folder rows and other items are passed over; a target that has no row leaves the offset as
      // it is.
      if (item == nullptr || item->entry.item != *view.scroll_target) continue;
      const float top = static_cast<float>(i) * row_height;
      // Moves as little as needed: a row above the view goes to its top, one below goes to its
      // bottom, and a visible one stays. With offset 0 and a view five rows high, the row at index
      // 7 ends at eight rows, so the offset becomes three rows.
      if (top < scroll.offset) scroll.offset = top;
      if (top + row_height > scroll.offset + visible_height)
        scroll.offset = top + row_height - visible_height;
    }
  }
  // Clamped after all the adjustments, since the wheel or a pending offset can overshoot and the
  // list may have become shorter. Storing the clamped value keeps overshoot from building up.
  scroll.offset = std::clamp(scroll.offset, 0.0f, scroll.max_offset);
  state.list_offset = scroll.offset;

  const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(region);
  const RowPaint paint{ctx, painter, view.columns, row_fonts(ctx)};
  // The row reaches at least to the end of the type column, even when that lies beyond the region;
  // the clip and the visible rectangle cut it back.
  const float width =
      std::max(region.width(), view.columns.type + type_column_width - view.columns.name);
  for (std::size_t i = 0; i < view.rows.size(); ++i) {
    const float top = region.min.y + static_cast<float>(i) * row_height - scroll.offset;
    // Rows outside the region are neither painted nor given a response. One that just touches an
    // edge passes here and is dropped below for having no visible area.
    if (top + row_height < region.min.y || top > region.max.y) continue;
    const ui::ScreenRect row{{region.min.x, top}, {region.min.x + width, top + row_height}};
    const ui::ScreenRect visible{
        {std::max(row.min.x, region.min.x), std::max(row.min.y, region.min.y)},
        {std::min(row.max.x, region.max.x), std::min(row.max.y, region.max.y)}};
    if (!visible.is_positive()) continue;
    std::visit(
        [&](const auto& r) {
          using R = std::remove_cvref_t<decltype(r)>;
          // A folder needs just the request list, while an item also reads the selection and
          // writes the drag source.
          if constexpr (std::is_same_v<R, FolderRow>) {
            classic_library_folder_row(ctx, paint, row, visible, r, view.requests);
          } else {
            classic_library_item_row(ctx, paint, row, visible, r, view);
          }
        },
        view.rows[i]);
  }
  if (const auto empty = library_rows_empty_text(view.entries, view.rows)) {
    const ui::ScreenRect text_rect{{region.min.x + empty_margin_x, region.min.y + empty_margin_y},
                                   {region.max.x - empty_margin_x, region.max.y - empty_margin_y}};
    const ui::FontId body = ctx.style().text_style(ui::TextStyle::Body);
    const ui::Response r =
        ui::interact(ctx, text_rect, ui::make_id("classic_library_empty"), ui::Sense::hover());
    widgets::widget_info_text_label(ctx, r, *empty);
    float y = text_rect.min.y;
    // Each line starts at the bottom edge of the one painted before it.
    for (const std::string& line : ui::wrap_words(ctx, *empty, body, text_rect.width())) {
      y = painter
              .text({text_rect.min.x, y}, ui::Align2::left_top(), line, body,
                    ctx.style().visuals.text_color())
              .max.y;
    }
  }
  return scroll;
}

}  // namespace kinu::app::panels_classic
