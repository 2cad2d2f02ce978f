// The document tab strips: tab titles and the breadcrumb, the Modern strip in the toolkit's
// look and the Classic strip with the Classic kit's tabs.
#include "workspace/doc_tabs.hpp"

#include <algorithm>
#include <functional>
#include <variant>

#include "classic/chrome.hpp"
#include "classic/look.hpp"
#include "ui/context.hpp"
#include "archive/fs.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "workspace/bar_row.hpp"

namespace kinu::app::workspace {
namespace {

// Builds the tab and breadcrumb texts and draws the two tab strips. Both strips walk the sessions
// in order, draw a tab with a close control for each, and note what was hit in a TabRequests, by
// index into the span they were given. Widget ids come from a hash of the session id and not from
// the index, so a tab keeps its identity when others close or move. The Modern strip goes on to
// the breadcrumb and Back button, picking the session from the request it has just gathered; the
// Classic strip has neither.
std::string symbol_name(const core::Document& doc, core::SymbolId id) {
  const auto it = doc.symbols.find(id);
  return it == doc.symbols.end() ? std::string() : it->second->name;
}

// Reports the press itself, without waiting for the release that completes a click. The widget has
// to be under the pointer now, and the press position has to lie in its rectangle too, because the
// pointer may have moved between the event and this frame.
bool pressed_over(ui::Context& ctx, const ui::Response& r, ui::PointerButton button) {
  if (!r.contains_pointer) return false;
  for (const ui::Event& e : ctx.input().events) {
    const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
    if (b != nullptr && b->pressed && b->button == button && r.rect.contains(b->pos)) return true;
  }
  return false;
}

// "⬅ Back" with the arrow painted: the interface fonts have no glyph for it.
ui::Response back_button(ui::Context& ctx) {
  constexpr float arrow_width = 10.0f;
  constexpr float arrow_gap = 4.0f;
  constexpr float padding = 4.0f;
  const ui::Style& style = ctx.style();
  const ui::FontId& font = style.text_style(ui::TextStyle::Button);
  constexpr std::string_view word = "Back";
  const ui::Vec2 size = ui::Painter::current(ctx).text_size(word, font);
  // The width is padding, arrow, gap, word and padding: a word 30 wide gives 4 + 10 + 4 + 30 + 4 =
  // 52.
  const ui::Response r = ui::allocate_exact_size(
      ctx, {size.x + arrow_width + arrow_gap + 2 * padding, style.spacing.interact_size.y},
      ui::Sense::clicks(), ui::make_id("doc_tab_back"));
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  const ui::WidgetVisuals& look = r.pointer_down_on ? w.active : r.hovered ? w.hovered : w.inactive;
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect(r.rect, ui::Rounding::from_points(look.rounding), look.weak_bg_fill, look.bg_stroke);
  const ui::Stroke stroke{1.5f, look.fg_stroke.color};
  const float y = r.rect.center().y;
  const float left = r.rect.min.x + padding;
  // The shaft runs right from the tip and the two barbs leave the tip at 45 degrees. With the tip
  // at (104, 10) they end at (108, 6) and (108, 14).
  painter.line_segment({left, y}, {left + arrow_width, y}, stroke);
  painter.line_segment({left, y}, {left + 4, y - 4}, stroke);
  painter.line_segment({left, y}, {left + 4, y + 4}, stroke);
  painter.text({left + arrow_width + arrow_gap, y}, ui::Align2::left_center(), word, font,
               look.fg_stroke.color);
  // The accessible text carries the arrow character, which needs no font, while the painted text
  // is the word alone.
  widgets::widget_info_button_text(ctx, r, back_button_text);
  return r;
}

std::uint64_t tab_key(const doc::DocSession& session) {
  return std::hash<std::string>{}(session.session_id);
}

}  // namespace

std::string document_tab_title(const doc::DocSession& session) {
  // The file's stem names the tab; the display name elsewhere keeps the extension.
  const std::filesystem::path* file =
      session.file_path && session.file_path->has_filename() ? &*session.file_path : nullptr;
  // Only the stem is used, so "walk.v2.anim" shows as "walk.v2". A path without a file name falls
  // back to the document's name, as a missing path does.
  std::string title =
      file != nullptr ? io::display_text(file->stem()) : session.history.document().name;
  if (!session.history.is_saved()) title += " \u2022";
  return title;
}

std::vector<std::string> breadcrumb_parts(const doc::DocSession& session) {
  const core::Document& doc = session.history.document();
  std::vector<std::string> parts{"Scene"};
  // Past this return the context has a symbol, which the dereference further down relies on.
  if (session.edit_context.is_root()) return parts;
  for (const doc::EditPathEntry& entry : session.edit_path) {
    if (entry.timeline.symbol) parts.push_back(symbol_name(doc, *entry.timeline.symbol));
  }
  parts.push_back(symbol_name(doc, *session.edit_context.symbol));
  return parts;
}

std::optional<std::string> breadcrumb_text(const doc::DocSession& session,
                                           prefs::WorkspaceKind workspace) {
  if (workspace != prefs::WorkspaceKind::Modern || session.edit_context.is_root())
    return std::nullopt;
  std::string text = "Editing: ";
  const std::vector<std::string> parts = breadcrumb_parts(session);
  // The separator goes before every part but the first, so a part left empty by a missing symbol
  // still shows as a gap between two separators.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += breadcrumb_separator;
    text += parts[i];
  }
  return text;
}

TabRequests document_tabs(ui::Context& ctx, std::span<const doc::DocSession> sessions,
                          std::size_t active, prefs::WorkspaceKind workspace) {
  TabRequests requests;
  BarRow row;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const std::uint64_t key = tab_key(sessions[i]);
    row.next();
    // The tab and its close button share the key and differ in the name, so their ids stay apart.
    const ui::Response tab = bar_selectable(ctx, ui::make_id("doc_tab", key),
                                            document_tab_title(sessions[i]), i == active);
    if (tab.clicked) requests.switch_to = i;
    if (tab.middle_clicked) requests.close = i;
    row.next();
    const ui::Response close = bar_small_button(ctx, ui::make_id("doc_tab_close", key), "\u00d7");
    widgets::hover_text(ctx, close, close_tab_hover);
    // The close button is a widget beside the tab, so clicking it does not ask for a switch as
    // well.
    if (close.clicked) requests.close = i;
    row.next();
    bar_separator(ctx);
  }
  // With no session open this is the row's first item, and the strip is just "+".
  row.next();
  const ui::Response plus = bar_small_button(ctx, ui::make_id("doc_tab_new"), "+");
  widgets::hover_text(ctx, plus, new_tab_hover);
  if (plus.clicked) requests.new_document = true;

  // The size minus one below would wrap around for an empty span, so the function leaves before
  // it.
  if (sessions.empty()) return requests;
  // The breadcrumb follows the session this frame's click made active.
  const std::size_t now_active = std::min(requests.switch_to.value_or(active), sessions.size() - 1);
  // There is no text on the main timeline or outside the Modern workspace, and then neither the
  // breadcrumb nor the Back button is drawn.
  if (const auto crumb = breadcrumb_text(sessions[now_active], workspace)) {
    row.next();
    bar_separator(ctx);
    row.next();
    bar_label(ctx, *crumb, ctx.style().visuals.text_color());
    row.next();
    const ui::Response back = back_button(ctx);
    widgets::hover_text(ctx, back, back_button_hover);
    if (back.clicked) requests.leave_symbol = true;
  }
  return requests;
}

TabRequests classic_document_tabs(ui::Context& ctx, std::span<const doc::DocSession> sessions,
                                  std::size_t active) {
  TabRequests requests;
  const bool dark = ctx.dark_theme();
  const ui::ScreenRect strip = classic::classic_tab_background(
      ctx, widgets::available_size().y, widgets::by_theme(dark, 0x2f2f2f, 0xececec));
  const ui::Color edge = widgets::by_theme(dark, 0x292929, 0xd6d6d6);
  const ui::Painter painter = ui::Painter::current(ctx);
  // One physical pixel in points: 0.5 at two pixels per point. The floor of 0.01 keeps a scale of
  // zero from dividing by zero.
  const float pixel = 1.0f / std::max(ctx.pixels_per_point(), 0.01f);
  // The running left edge of the next tab. The tab call moves it on, so after the call it is the
  // right edge of the tab just drawn.
  float x = strip.min.x;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const doc::DocSession& s = sessions[i];
    const float left = x;
    const std::string title = s.title_star();
    // A session without a file has no path to show, so its title serves as the hover text.
    const std::string hover = s.file_path ? io::display_text(*s.file_path) : title;
    const classic::DocumentTabResponse tab =
        classic::classic_document_tab(ctx, strip, x, tab_key(s), title, hover, i == active);
    // The press alone switches, so the tab changes before the button is let go.
    if (tab.tab.clicked || pressed_over(ctx, tab.tab, ui::PointerButton::Primary))
      requests.switch_to = i;
    // A release over the cross counts as its click, as in the kit's other strips.
    if (tab.close.clicked || classic::primary_released_over(ctx, tab.close) ||
        pressed_over(ctx, tab.tab, ui::PointerButton::Middle)) {
      requests.close = i;
    }
    // Only the active tab gets the two edge lines, at the left edge saved before the call and at
    // the right edge in x after it.
    if (i == active) {
      painter.line_segment({left, strip.min.y}, {left, strip.max.y}, ui::Stroke{pixel, edge});
      painter.line_segment({x, strip.min.y}, {x, strip.max.y}, ui::Stroke{pixel, edge});
    }
  }
  // Here x is the right edge of the last tab, or the strip's left edge when no session is open.
  const ui::Response plus = classic::classic_new_document_tab_button(ctx, strip, x);
  if (plus.clicked || classic::primary_released_over(ctx, plus)) requests.new_document = true;
  return requests;
}

}  // namespace kinu::app::workspace
