// The Modern library panel.
#include "panels/library.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actions/menu_command.hpp"
#include "classic/text_fields.hpp"
#include "eval.hpp"
#include "feature/outbox.hpp"
#include "prefs/library_list.hpp"
#include "panels/rows.hpp"
#include "panels/values.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels {
namespace {

constexpr float search_width = 150.0f;  // desired; less where the panel is narrower
constexpr float search_min_width = 80.0f;
constexpr float search_hint_inset = 6.0f;
constexpr std::size_t digest_shown_chars = 12;

std::string frames_text(const core::SymbolDef& symbol) {
  return std::to_string(core::symbol_length(symbol)) + " frame(s)";
}

// Posts what an item action returned; nullopt means there is nothing to tell. The message is taken
// by value so that its text can be moved out.
void report(const feature::FeatureContext& fc, std::optional<LibraryMessage> message) {
  if (message) fc.out.notice(message->second, std::move(message->first));
}

constexpr std::string_view new_symbol_text = "New symbol";
constexpr std::string_view import_text = "Import\u2026";

// Uses the same two captions that the toolbar measures, so its width calculation stays right when
// a caption changes.
void library_buttons(const feature::FeatureContext& fc) {
  if (button(fc.ui, new_symbol_text).clicked)
    fc.out.run_action(actions::MenuCommand(actions::ActionId::NewSymbol));
  widgets::same_line();
  if (button(fc.ui, import_text).clicked)
    fc.out.run_action(actions::MenuCommand(actions::ActionId::ImportToLibrary));
}

void library_toolbar(const feature::FeatureContext& fc, LibraryState& state) {
  ui::Context& ctx = fc.ui;
  // The Classic header edits the same search text, so the filter survives a change of look. Its
  // count covers the whole document, not just the matching rows.
  if (widgets::is_classic_chrome_on(ctx)) {
    const core::Document& doc = *fc.document();
    classic_library_header(ctx, doc.symbols.size() + doc.assets.size(), state.search);
    library_buttons(fc);
    return;
  }
  // The search field gives up width before the buttons leave the panel; where even its least
  // width leaves no room for them, they go to a row of their own.
  const float gap = ctx.style().spacing.item_spacing.x;
  // Two gaps are taken off because three controls share the row. With 300 points of room, buttons
  // of 90 and 60 and a gap of 8, 134 remain and the field takes them. With 230 only 64 remain,
  // below the minimum, so the buttons move down and the field gets its full 150.
  const float room = widgets::available_size().x;
  const float beside =
      room - button_width(ctx, new_symbol_text) - button_width(ctx, import_text) - 2 * gap;
  const bool one_row = beside >= search_min_width;
  const float width = std::min(search_width, one_row ? beside : room);
  const ui::Response search =
      classic::text_field_frame(ctx, state.search, width, 20.0f, ui::make_id("library_search"));
  widgets::set_accessible_label(ctx, search, "Search library");
  // The hint is painted over the empty field and is not part of its text, so it never acts as a
  // search.
  if (state.search.empty() && !search.has_focus) {
    const ui::Style& style = ctx.style();
    ui::Painter::current(ctx).text(
        {search.rect.min.x + search_hint_inset, search.rect.center().y}, ui::Align2::left_center(),
        "Search library", style.text_style(ui::TextStyle::Body), style.visuals.weak_text_color());
  }
  if (one_row) widgets::same_line();
  library_buttons(fc);
}

// The caller must have checked that `state.selection` holds an item.
void library_details(const feature::FeatureContext& fc, LibraryState& state) {
  ui::Context& ctx = fc.ui;
  // A copy, so that `item` stays the same for both buttons even if an action given `state` changes
  // the selection.
  const LibraryItem item = *state.selection;
  const std::vector<std::string> lines = library_detail_lines(*fc.document(), item);
  if (lines.empty()) return;  // the item is not in this document
  for (const std::string& line : lines) label(ctx, line);
  if (button(ctx, "Place").clicked) report(fc, library_item_actions(fc, state, item, "place"));
  // Only symbols have a timeline to open, so an asset gets Place alone.
  if (item.kind == LibraryItemKind::Symbol) {
    widgets::same_line();
    if (button(ctx, "Edit").clicked) report(fc, library_item_actions(fc, state, item, "edit"));
  }
}

}  // namespace

std::string symbol_info_text(const core::SymbolDef& symbol) {
  return symbol.kind == core::SymbolKind::MovieClip ? "Movie clip symbol" : "Graphic symbol";
}

std::string asset_info_text(const core::Asset& asset) {
  std::string text;
  if (const auto* b = std::get_if<core::AssetKind::Bitmap>(&asset.kind.type)) {
    text = "\U0001F5BC " + std::to_string(b->width) + "\u00d7" + std::to_string(b->height);
  } else {
    // Whatever is not a bitmap is taken as audio; std::get throws for any other kind, so a new
    // kind needs a branch of its own.
    const auto& a = std::get<core::AssetKind::Audio>(asset.kind.type);
    // A sample rate of 0 is replaced by 1 to avoid dividing by zero. 88200 frames at 44100 Hz last
    // 2.0 seconds.
    const double secs =
        static_cast<double>(a.frames) / static_cast<double>(a.sample_rate == 0 ? 1 : a.sample_rate);
    text = "\U0001F50A " + fixed_text(secs, 1) + "s " + std::to_string(a.channels) + "ch " +
           std::to_string(a.sample_rate) + " Hz";
  }
  // Put in front last, so that a missing item still shows its size or length.
  if (!asset.content) text = "\u26A0 missing \u00b7 " + text;
  return text;
}

// Builds rows for the whole document, drops those that do not match, then sorts the rest. The rows
// own copies of their texts and do not refer back to `doc`.
std::vector<LibraryRow> library_rows(const core::Document& doc, std::string_view search) {
  std::vector<LibraryRow> rows;
  for (const auto& [id, symbol] : doc.symbols) {
    rows.push_back({{LibraryItemKind::Symbol, id.value},
                    symbol->folder,
                    symbol->name,
                    symbol_info_text(*symbol)});
  }
  for (const auto& [id, asset] : doc.assets) {
    rows.push_back(
        {{LibraryItemKind::Asset, id.value}, asset->folder, asset->name, asset_info_text(*asset)});
  }
  // Lower-cased once here rather than for each row.
  const std::string query = prefs::lowercase_text(search);
  std::erase_if(rows, [&](const LibraryRow& r) {
    return !prefs::library_item_matches(query, prefs::LibraryEntry{r.folder, r.name});
  });
  // The panel writes a heading whenever the folder changes, so the order has to bring a folder's
  // rows together. Stability keeps a symbol ahead of an asset with the same folder and name, as
  // they were added.
  std::stable_sort(rows.begin(), rows.end(), [](const LibraryRow& a, const LibraryRow& b) {
    return prefs::library_item_less(prefs::LibraryEntry{a.folder, a.name},
                                    prefs::LibraryEntry{b.folder, b.name});
  });
  return rows;
}

// Meant for when `library_rows` returned nothing: it looks only at the document, so it cannot tell
// whether a search has matches.
std::string_view library_empty_text(const core::Document& doc) {
  if (doc.symbols.empty() && doc.assets.empty()) {
    return "Empty. Select artwork and press F8 to make a symbol, or import media.";
  }
  return "No matches.";
}

std::string library_row_text(const LibraryRow& row) {
  return (row.folder.empty() ? "" : "    ") + row.name + "   " + row.info;
}

// An unknown id returns no lines, which `library_details` takes as the sign to draw no buttons
// either.
std::vector<std::string> library_detail_lines(const core::Document& doc, const LibraryItem& item) {
  std::vector<std::string> lines;
  if (item.kind == LibraryItemKind::Asset) {
    const auto asset = doc.asset(core::AssetId{item.id});
    if (!asset) return lines;
    const core::Asset& a = **asset;
    lines.push_back(a.name + " \u00b7 from '" + a.source_name + "'");
    // Only the first 12 characters are shown; substr accepts a shorter digest, even an empty one.
    lines.push_back("SHA-256 " + a.sha256.substr(0, digest_shown_chars) + "\u2026");
    lines.push_back("Used " + std::to_string(core::count_asset_uses(doc, a.id)) + "\u00d7");
    return lines;
  }
  const auto symbol = doc.symbol(core::SymbolId{item.id});
  if (!symbol) return lines;
  const core::SymbolDef& s = **symbol;
  lines.push_back(s.name + " \u00b7 " + frames_text(s) + " \u00b7 used " +
                  std::to_string(core::symbol_use_sites(doc, s.id).size()) + "\u00d7");
  // Measured at frame 0 only, so a symbol that grows later shows its starting size. The line is
  // left out when there are no bounds.
  if (const auto bounds = core::timeline_bounds_at(doc, s.id, 0)) {
    lines.push_back("Bounds " + fixed_text(bounds->x1 - bounds->x0, 0) + " \u00d7 " +
                    fixed_text(bounds->y1 - bounds->y0, 0));
  }
  return lines;
}

void library_panel(const feature::FeatureContext& fc, LibraryState& state) {
  if (fc.session == nullptr) return;
  ui::Context& ctx = fc.ui;
  // Runs before the rows are built, so text typed in this frame already filters this frame's list.
  library_toolbar(fc, state);
  const core::Document doc = *fc.document();
  const std::vector<LibraryRow> rows = library_rows(doc, state.search);
  // An action chosen on a row waits here until the list and details are drawn, so it cannot change
  // the document or selection halfway through the loop. A later choice replaces an earlier one.
  std::optional<std::pair<LibraryItem, std::string>> pending;
  if (rows.empty()) wrapped_label(ctx, library_empty_text(doc));
  // Points into `rows`, which must not change during the loop.
  const std::string* folder_before = nullptr;
  for (const LibraryRow& row : rows) {
    if (!row.folder.empty() && (folder_before == nullptr || *folder_before != row.folder)) {
      label(ctx, "\U0001F4C1 " + row.folder, LabelTone::Strong);
    }
    folder_before = &row.folder;
    // The kind is part of the id because a symbol and an asset may have the same number. Using the
    // item rather than its position keeps a row's id stable while the search changes the list.
    const ui::Id id =
        ui::make_id("library_row", static_cast<std::uint64_t>(row.item.kind)).with(row.item.id);
    const ui::Response r = selectable(ctx, id, library_row_text(row), state.selection == row.item);
    // Takes effect at once for the details below, while this row's highlight was drawn from the
    // earlier selection.
    if (r.clicked) state.selection = row.item;
    if (r.double_clicked) pending = std::pair{row.item, std::string("edit_or_place")};
    // The popup is ended only when it was begun, whether or not a word was chosen.
    if (widgets::begin_context_menu(r)) {
      if (auto word = library::library_item_menu(ctx, row.item))
        pending = std::pair{row.item, std::move(*word)};
      widgets::end_popup();
    }
  }
  // Does not depend on the filter: the details stay visible when the search hides the selected
  // row.
  if (state.selection) {
    separator(ctx);
    library_details(fc, state);
  }
  if (pending) report(fc, library_item_actions(fc, state, pending->first, pending->second));
}

}  // namespace kinu::app::panels
