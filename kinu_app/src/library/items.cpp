// The library item actions, the item and folder menus, and the Classic header row.
#include "library/items.hpp"

#include <algorithm>
#include <span>

#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "classic/text_fields.hpp"
#include "doc/import_flow.hpp"
#include "feature/outbox.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::library {
namespace {

// Draws the library's item and folder menus and carries out the action picked for an item. A menu
// function returns the word of the clicked entry, and library_item_actions turns such a word into
// a command or a request on the outbox. Layer creation, kind changes, duplicates and deletes pass
// through library_command, which tries them on a copy of the document first, while placements go
// to the outbox directly. The document itself is not changed here, and a refusal comes back as a
// message for the caller to show.
constexpr float classic_search_width = 160.0f;
constexpr float header_start_space = 4.0f;
constexpr float header_end_space = 2.40625f;
constexpr float header_height = 20.8f;  // the search field's

// Half the stage in each direction: 550 by 400 gives (275, 200).
core::Pt stage_centre(const core::Document& doc) {
  return {doc.stage.width / 2.0, doc.stage.height / 2.0};
}

// The session is dereferenced unchecked, here and in place_asset; library_item_actions has
// returned already when it is null.
std::optional<LibraryMessage> place_symbol(const feature::FeatureContext& fc, core::SymbolId id) {
  const doc::DocSession& s = *fc.session;
  if (!s.active_layer_id)
    return LibraryMessage{std::string(select_drawing_layer_text), notices::NoticeLevel::Warn};
  // Inside a symbol the instance goes to the symbol's registration point.
  const core::Pt at = s.edit_context.is_root() ? stage_centre(*fc.document()) : core::Pt{0, 0};
  fc.out.apply(
      core::Command::PlaceInstance{s.edit_context, *s.active_layer_id, s.current_frame, id, at});
  return std::nullopt;
}

// Audio assets become clips on an audio layer and need no active layer. Any other asset takes the
// bitmap path, which needs one.
std::optional<LibraryMessage> place_asset(const feature::FeatureContext& fc, core::AssetId id) {
  const doc::DocSession& s = *fc.session;
  const core::Document& doc = *fc.document();
  const auto asset = doc.asset(id);
  if (!asset || !std::holds_alternative<core::AssetKind::Audio>((*asset)->kind.type)) {
    if (!s.active_layer_id)
      return LibraryMessage{std::string(select_drawing_layer_text), notices::NoticeLevel::Warn};
    fc.out.apply(core::Command::PlaceBitmap{s.edit_context, *s.active_layer_id, s.current_frame, id,
                                            stage_centre(doc)});
    return std::nullopt;
  }
  // Clips always go to the main timeline's first audio layer, made when there is none.
  std::optional<core::LayerId> layer = doc::first_audio_layer(doc.root.layers);
  if (!layer) {
    // The outbox hands back no id, so the new layer's id is read from the document's counter
    // beforehand. This relies on the creation taking that id for its layer and on its being
    // applied before the clip command, which names the layer.
    const core::LayerId made{doc.next_id};
    if (auto refused =
            library_command(fc, core::Command::LayerCreate{core::TimelineRef::root(), "Audio",
                                                           core::LayerKind::Audio, std::nullopt})) {
      // Without the layer there is nothing to hold the clip, so no clip command is sent.
      return refused;
    }
    layer = made;
  }
  // The current frame belongs to the timeline being edited, and clips go to the main one. The
  // frame is therefore turned into a sample only at the root; from inside a symbol the clip starts
  // at sample 0.
  const std::uint64_t start =
      s.edit_context.is_root() ? doc::sound_start_sample(s.current_frame, doc.stage.fps) : 0;
  fc.out.apply(core::Command::AudioPlaceClip{*layer, id, start});
  return std::nullopt;
}

// One entry of an item menu: its label, the action word a click records, whether the item's kind
// has it, its hover text, and why it cannot be chosen now. An entry without a label is a separator.
struct MenuEntry {
  // Label, word, hover text and refusal are views, so a text built at run time must outlive the
  // item_menu call.
  std::string_view label;
  std::string_view word;
  bool shown = true;
  std::string_view hover = {};
  std::optional<std::string_view> refusal = {};
};

// The entries shown, in order; the word of the one clicked, which closes the menu.
std::optional<std::string> item_menu(ui::Context& ctx, std::span<const MenuEntry> entries) {
  std::optional<std::string> chosen;
  for (const MenuEntry& e : entries) {
    if (!e.shown) continue;
    if (e.label.empty()) {
      classic::classic_separator(ctx);
      continue;
    }
    ui::Response r;
    {
      // The inner block ends the disabled scope straight after the row, so the description and
      // hover text below are attached outside it.
      const widgets::DisabledScope disabled(e.refusal.has_value());
      r = classic::menu_row(ctx, classic::MenuRow{{}, e.label, std::nullopt});
    }
    widgets::widget_info_enabled_button(ctx, r, e.label, e.refusal);
    if (e.refusal) {
      // The reason is the entry's description too, so it can be read without hovering.
      ctx.access().apply_hover_text(r.id, *e.refusal);
      widgets::disabled_hover_text(ctx, r, *e.refusal);
      // A refused entry leaves before the click test, so its word can never be returned.
      continue;
    }
    if (!e.hover.empty()) widgets::hover_text(ctx, r, e.hover);
    // A click only: a press begun elsewhere (a drag onto the menu) chooses nothing.
    if (r.clicked) {
      // The loop runs on after a click, so the entries below are still laid out in this frame.
      chosen = std::string(e.word);
      widgets::close_current_popup();
    }
  }
  return chosen;
}

}  // namespace

std::string_view library_type_text(LibraryItemType type) {
  switch (type) {
    case LibraryItemType::Graphic: return "Graphic";
    case LibraryItemType::MovieClip: return "Movie Clip";
    case LibraryItemType::Bitmap: return "Bitmap";
    case LibraryItemType::Sound: return "Sound";
  }
  // Reached only by a value outside the four enumerators, which gives an empty text.
  return {};
}

// Symbols and assets are kept apart, so the same number can name one of each and the kind decides
// where to look.
bool library_item_exists(const core::Document& doc, const LibraryItem& item) {
  if (item.kind == LibraryItemKind::Symbol) return doc.symbols.contains(core::SymbolId{item.id});
  return doc.assets.contains(core::AssetId{item.id});
}

// An empty result means the command was sent, and callers read it that way. On a refusal nothing
// is sent and on_applied is dropped with the command.
std::optional<LibraryMessage> library_command(const feature::FeatureContext& fc,
                                              core::Command command,
                                              feature::effect::AppliedFollowUp on_applied) {
  // Tried on a copy first, so that the caller learns whether it will apply (a delete clears the
  // selection only then); the shell then applies the same command to the same document.
  core::Document trial = *fc.document();
  // The trial gets the command without a move, because it is needed again afterwards: for its
  // label on a refusal, or to be sent.
  if (auto done = trial.apply(command); !done) {
    return LibraryMessage{command.label() + ": " + done.error().display(),
                          notices::NoticeLevel::Error};
  }
  fc.out.apply(std::move(command), std::move(on_applied));
  return std::nullopt;
}

// Words shared by both kinds are handled first, the rest by kind, since one word can differ in
// meaning: "edit_or_place" opens a symbol for editing but places an asset.
std::optional<LibraryMessage> library_item_actions(const feature::FeatureContext& fc,
                                                   LibraryState& state, LibraryItem item,
                                                   std::string_view word) {
  // This check comes before the document is dereferenced, and the placing helpers depend on it
  // too.
  if (fc.session == nullptr) return std::nullopt;
  const core::Document& doc = *fc.document();
  if (word == "rename" || word == "folder") {
    // The first flag tells symbol from asset, the last tells a folder request from a rename.
    fc.out.name_library_item(item.kind == LibraryItemKind::Symbol, item.id, word == "folder");
    return std::nullopt;
  }
  if (item.kind == LibraryItemKind::Symbol) {
    const core::SymbolId id{item.id};
    if (word == "edit" || word == "edit_or_place") {
      fc.out.enter_symbol(id);
      return std::nullopt;
    }
    if (word == "kind") {
      const auto symbol = doc.symbol(id);
      // An item may name a symbol that is gone, since the selection is not checked against the
      // document; the word then does nothing.
      if (!symbol) return std::nullopt;
      // A Graphic becomes a MovieClip and any other kind a Graphic, so choosing the entry twice
      // restores either of the two.
      const auto other = (*symbol)->kind == core::SymbolKind::Graphic ? core::SymbolKind::MovieClip
                                                                      : core::SymbolKind::Graphic;
      return library_command(fc, core::Command::SymbolSetKind{id, other});
    }
    if (word == "place") return place_symbol(fc, id);
    if (word == "duplicate")
      return library_command(fc, core::Command::SymbolDuplicate{id, std::nullopt});
    if (word == "delete") {
      auto refused = library_command(fc, core::Command::SymbolDelete{id});
      // Only an accepted trial clears the selection; after a refusal the item stays selected
      // beside the message.
      if (!refused) state.selection.reset();
      return refused;
    }
    return std::nullopt;
  }
  const core::AssetId id{item.id};
  if (word == "place" || word == "edit_or_place") return place_asset(fc, id);
  if (word == "relink") {
    fc.out.relink_asset(id);
    return std::nullopt;
  }
  if (word == "delete") {
    auto refused = library_command(fc, core::Command::AssetDelete{id});
    if (!refused) state.selection.reset();
    return refused;
  }
  return std::nullopt;
}

std::optional<std::string> library_item_menu(ui::Context& ctx, const LibraryItem& item) {
  const bool symbol = item.kind == LibraryItemKind::Symbol;
  // One table serves both kinds, and the third column drops the rows a kind lacks. "place"
  // therefore stands twice under different labels, but only one of them is shown.
  const MenuEntry entries[] = {
      {"Place on stage / audio layer", "place", !symbol},
      {"Place on stage", "place", symbol},
      {"Relink\u2026", "relink", !symbol},
      {"Edit", "edit", symbol},
      {"Duplicate", "duplicate", symbol},
      {"Toggle Graphic / Movie clip", "kind", symbol},
      {"Rename\u2026", "rename", true},
      {"Move to folder\u2026", "folder", true},
      {"Delete", "delete", true},
  };
  return item_menu(ctx, entries);
}

// Here a used item's Delete is refused in the menu, with the reason attached. library_item_menu
// always offers Delete and leaves the refusal to the trial in library_command.
std::optional<std::string> classic_library_item_menu(ui::Context& ctx, const LibraryItem& item,
                                                     LibraryItemType type,
                                                     std::uint64_t use_count) {
  const bool symbol = item.kind == LibraryItemKind::Symbol;
  // Kept in a named local because the entry below holds only a view of it. It is built for assets
  // as well, whose row is hidden.
  const std::string kind_entry = std::string("Change Type to ") +
                                 (type == LibraryItemType::Graphic ? "Movie Clip" : "Graphic");
  const std::string in_use =
      "Used " + std::to_string(use_count) + " time(s); delete or swap those uses first.";
  // A view into in_use, which must live until item_menu returns. Three uses give "Used 3 time(s);
  // …", none gives no refusal, and the entry can be chosen.
  const std::optional<std::string_view> delete_refusal =
      use_count == 0 ? std::nullopt : std::optional<std::string_view>(in_use);
  const MenuEntry entries[] = {
      {type == LibraryItemType::Sound ? "Place on Audio Layer" : "Place on Stage", "place",
       !symbol},
      {"Relink\u2026", "relink", !symbol},
      {"Edit", "edit", symbol},
      {"Place on Stage", "place", symbol},
      {"Duplicate", "duplicate", symbol},
      {kind_entry, "kind", symbol, "Changes the symbol for every instance"},
      {{}, {}, true},
      {"Rename\u2026", "rename", true},
      {"Move to Folder\u2026", "folder", true},
      {{}, {}, true},
      {"Delete", "delete", true, {}, delete_refusal},
  };
  return item_menu(ctx, entries);
}

// `open` is the present state, so the label names the opposite. The folder is not touched here;
// the caller acts on the returned click.
bool library_folder_menu(ui::Context& ctx, bool open) {
  const std::string_view label = open ? "Collapse Folder" : "Expand Folder";
  const ui::Response r = classic::menu_row(ctx, classic::MenuRow{{}, label, std::nullopt});
  widgets::widget_info_button_text(ctx, r, label);
  if (!r.clicked) return false;
  widgets::close_current_popup();
  return true;
}

std::string library_count_text(std::size_t count) {
  if (count == 0) return "Empty library";
  if (count == 1) return "1 item";
  return std::to_string(count) + " items";
}

void classic_library_header(ui::Context& ctx, std::size_t count, std::string& search) {
  const ui::Vec2 at = widgets::cursor_screen_pos();
  const float row_right = at.x + widgets::available_size().x;
  const std::string text = library_count_text(count);
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  widgets::set_cursor_screen_pos({at.x + header_start_space, at.y});
  // The count gets a box as high as the search field, so its vertically centred text lines up with
  // the field.
  const ui::Response shown = ui::allocate_exact_size(
      ctx, {ui::text_width(ctx, text, font), header_height}, ui::Sense::hover());
  ui::Painter::current(ctx).text({shown.rect.min.x, shown.rect.center().y},
                                 ui::Align2::left_center(), text, font,
                                 ctx.style().visuals.text_color());
  // The text is painted directly rather than by a label widget, so its label is reported
  // separately.
  widgets::widget_info_text_label(ctx, shown, text);
  // The rest of the row is laid out from its right end.
  const float right = row_right - header_end_space;
  // The field takes its full width or whatever the count leaves, never less than 0. In a row 300
  // wide starting at 0, with a count ending at 48, the right end is 297.59 and the field is 160
  // wide. In a row 150 wide it shrinks to 99.59 and starts right at the count's end.
  const float width = std::min(classic_search_width, std::max(0.0f, right - shown.rect.max.x));
  widgets::same_line();
  widgets::set_cursor_screen_pos({right - width, at.y});
  classic::search_field(ctx, search, width, ui::make_id("classic_library_search"));
}

}  // namespace kinu::app::library
