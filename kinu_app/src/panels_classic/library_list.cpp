// The Classic library's entries, rows, keys and layout numbers.
#include "panels_classic/library_list.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinu::app::panels_classic {
namespace {

// Here `folder` is the deeper path and `path` the one it may lie under. A path lies inside itself.
bool inside_folder(std::string_view folder, std::string_view path) {
  // The "/" test after the prefix keeps siblings with a common beginning apart: "Artwork" starts
  // with "Art", but the character at index 3 is "w", so it is not inside "Art". The size test
  // comes first so that the index is in range.
  return folder == path ||
         (folder.size() > path.size() && folder.starts_with(path) && folder[path.size()] == '/');
}

// Every folder path and each of its "/"-separated prefixes.
template <class Paths>
std::set<std::string> folder_closure(const Paths& paths) {
  std::set<std::string> folders;
  for (std::string_view path : paths) {
    // The empty path is the top level, which has no folder row of its own.
    if (path.empty()) continue;
    // "A/B/C" adds "A" and "A/B" here and the whole path after the loop, so a folder that holds
    // only other folders still gets a row.
    for (std::size_t at = path.find('/'); at != std::string_view::npos;
         at = path.find('/', at + 1)) {
      folders.emplace(path.substr(0, at));
    }
    folders.emplace(path);
  }
  return folders;
}

// Appends one level of the tree: first the folders directly under `prefix`, each followed by its
// own contents through recursion, then the items that lie in `prefix` itself. Items therefore come
// after all the folders of their level.
void add_level(const std::vector<const LibraryEntry*>& listed, const std::set<std::string>& folders,
               const LibrarySort& sort, bool searching, std::string_view prefix, int depth,
               std::vector<LibraryRow>& rows) {
  std::vector<std::string> children = prefs::library_subfolders(folders, prefix);
  // Siblings share everything before their last part, so comparing whole paths orders them by
  // label. Paths that differ only in case keep the order in which they came.
  std::stable_sort(children.begin(), children.end(),
                   [](const std::string& a, const std::string& b) {
                     return prefs::lowercase_text(a) < prefs::lowercase_text(b);
                   });
  // Folders follow only the Name column's direction; when sorting by use count or type they stay
  // in ascending order.
  if (sort.column == LibraryColumn::Name && sort.descending)
    std::reverse(children.begin(), children.end());
  for (const std::string& path : children) {
    FolderRow folder;
    folder.path = path;
    const std::size_t slash = path.rfind('/');
    folder.label = slash == std::string::npos ? path : path.substr(slash + 1);
    folder.depth = depth;
    // A search opens every folder so that no match stays hidden. The closed set is left as it is,
    // so the folders are closed again once the search text is empty.
    folder.open = searching || sort.closed_folders.empty() || !sort.closed_folders.contains(path);
    // Counted over the listed entries, so a search lowers the number. With one item in "Art" and
    // one in "Art/Heads", "Art" shows 2 and "Art/Heads" shows 1.
    folder.count = static_cast<std::size_t>(
        std::count_if(listed.begin(), listed.end(),
                      [&](const LibraryEntry* e) { return inside_folder(e->folder, path); }));
    const bool open = folder.open;
    rows.emplace_back(std::move(folder));
    // A closed folder keeps its row and its count, but nothing below it becomes a row, so the keys
    // cannot reach those items either.
    if (open) add_level(listed, folders, sort, searching, path, depth + 1, rows);
  }
  std::vector<const LibraryEntry*> items;
  for (const LibraryEntry* e : listed) {
    // Only an exact match belongs here; items deeper down get their rows from the call made for
    // their own folder.
    if (e->folder == prefix) items.push_back(e);
  }
  // Items that compare equal keep the order of the entries, symbols before media.
  std::stable_sort(items.begin(), items.end(), [&](const LibraryEntry* a, const LibraryEntry* b) {
    return library_item_order(sort, *a, *b);
  });
  // The row holds a copy of the entry, so it does not depend on the pointers gathered here.
  for (const LibraryEntry* e : items) rows.emplace_back(ItemRow{*e, depth});
}

// The items in the order shown, without folder rows: the arrow keys step over folders.
std::vector<LibraryItem> navigable_items(const std::vector<LibraryRow>& rows) {
  std::vector<LibraryItem> items;
  for (const LibraryRow& row : rows) {
    if (const auto* item = std::get_if<ItemRow>(&row)) items.push_back(item->entry.item);
  }
  return items;
}

}  // namespace

std::string normalise_folder_path(std::string_view folder) {
  std::string joined;
  for (const std::string& part : prefs::folder_path_parts(folder)) {
    // The separator goes in only before a part that follows another, so the result has none at
    // either end, and a path without parts becomes the empty string.
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

// An item that is never used gets no record at all; library_entries reads the absence as zero. The
// kind is part of the key, so a symbol and a medium with the same id number are counted apart.
UseCounts library_use_counts(const core::Document& doc) {
  UseCounts counts;
  for (const core::TimelineEntry& timeline : core::all_timelines(doc)) {
    for (const core::SharedLayer& layer : *timeline.layers) {
      for (const core::AudioClip& clip : layer->clips)
        ++counts[{LibraryItemKind::Asset, clip.asset.value}];
      // An element that stands on three keys of a layer counts three times, once for each key.
      for (const auto& [frame, key] : layer->keys) {
        for (const core::SharedElement& element : key->elements) {
          if (const auto* inst = std::get_if<core::SymbolInstance>(&element->type)) {
            ++counts[{LibraryItemKind::Symbol, inst->symbol.value}];
          } else if (const auto* bitmap = std::get_if<core::BitmapElement>(&element->type)) {
            ++counts[{LibraryItemKind::Asset, bitmap->asset.value}];
          }
        }
      }
    }
  }
  return counts;
}

std::vector<LibraryEntry> library_entries(const core::Document& doc, const UseCounts& counts) {
  std::vector<LibraryEntry> entries;
  entries.reserve(doc.symbols.size() + doc.assets.size());
  auto count_of = [&](const LibraryItem& item) {
    const auto it = counts.find(item);
    return it == counts.end() ? std::uint64_t{0} : it->second;
  };
  for (const auto& [id, symbol] : doc.symbols) {
    const bool clip = symbol->kind == core::SymbolKind::MovieClip;
    const LibraryItem item{LibraryItemKind::Symbol, id.value};
    // The braces fill LibraryEntry by position, so a field added or moved there has to be matched
    // here and in the loop over the media. The `false` is `missing`, which only media can set.
    entries.push_back({item, symbol->name, normalise_folder_path(symbol->folder),
                       clip ? LibraryItemType::MovieClip : LibraryItemType::Graphic, count_of(item),
                       false,
                       clip ? icons::SmallIcon::MovieClipItem : icons::SmallIcon::SymbolItem});
  }
  for (const auto& [id, asset] : doc.assets) {
    // Every medium that is not audio is listed as a bitmap.
    const bool sound = std::holds_alternative<core::AssetKind::Audio>(asset->kind.type);
    const LibraryItem item{LibraryItemKind::Asset, id.value};
    entries.push_back({item, asset->name, normalise_folder_path(asset->folder),
                       sound ? LibraryItemType::Sound : LibraryItemType::Bitmap, count_of(item),
                       asset->content == nullptr,
                       sound ? icons::SmallIcon::SoundItem : icons::SmallIcon::BitmapItem});
  }
  return entries;
}

// The type is handed over as its label text, not as the enum value. The closed folders stay out
// because they have no part in the order.
bool library_item_order(const LibrarySort& sort, const LibraryEntry& a, const LibraryEntry& b) {
  return prefs::classic_library_item_less(
      prefs::ClassicLibrarySort{sort.column, sort.descending},
      prefs::ClassicLibraryEntry{a.name, type_label(a), a.use_count},
      prefs::ClassicLibraryEntry{b.name, type_label(b), b.use_count});
}

std::vector<LibraryRow> classic_library_build_rows(const std::vector<LibraryEntry>& entries,
                                                   const LibrarySort& sort,
                                                   std::string_view search) {
  // The pointers lead into `entries`, which must stay unchanged until the rows are built.
  std::vector<const LibraryEntry*> listed;
  for (const LibraryEntry& e : entries) {
    if (prefs::library_item_matches(search, ::kinu::app::prefs::LibraryEntry{e.folder, e.name}))
      listed.push_back(&e);
  }
  std::vector<std::string_view> paths;
  for (const LibraryEntry* e : listed) paths.push_back(e->folder);
  // Folders are derived from the listed entries alone, so a folder in which nothing matches the
  // search gets no row.
  const std::set<std::string> folders = folder_closure(paths);
  std::vector<LibraryRow> rows;
  add_level(listed, folders, sort, !search.empty(), {}, 0, rows);
  return rows;
}

std::optional<std::string_view> library_rows_empty_text(const std::vector<LibraryEntry>& entries,
                                                        const std::vector<LibraryRow>& rows) {
  // An empty library has no rows either, so this test must come before the one for a search
  // without match. Closed folders cannot cause the second text, since they still have rows.
  if (entries.empty()) return empty_library_text;
  if (rows.empty()) return no_match_text;
  return std::nullopt;
}

// An item inside a closed folder has no row and so counts as not listed.
bool rows_list_item(const std::vector<LibraryRow>& rows, const LibraryItem& item) {
  return std::any_of(rows.begin(), rows.end(), [&](const LibraryRow& row) {
    const auto* r = std::get_if<ItemRow>(&row);
    return r != nullptr && r->entry.item == item;
  });
}

std::string_view open_action(const LibraryItem& item) {
  return item.kind == LibraryItemKind::Symbol ? "edit" : "rename";
}

// The keys act one after another on the running selection. With items A, B, C and A selected,
// Next, Next, Delete asks for C to be deleted.
KeyOutcome library_keys_apply(const std::vector<widgets::LibraryKey>& keys,
                              const std::vector<LibraryRow>& rows,
                              std::optional<LibraryItem> selection,
                              std::optional<std::string>& message,
                              std::vector<LibraryRequest>& requests) {
  KeyOutcome out{selection, std::nullopt};
  const std::vector<LibraryItem> items = navigable_items(rows);
  for (const widgets::LibraryKey& key : keys) {
    switch (key.code) {
      case widgets::LibraryKeyCode::Previous:
      case widgets::LibraryKeyCode::Next: {
        if (items.empty()) break;
        const bool next = key.code == widgets::LibraryKeyCode::Next;
        // The end iterator stands for two cases: nothing is selected, or the selected item has no
        // row.
        const auto at =
            out.selection ? std::find(items.begin(), items.end(), *out.selection) : items.end();
        std::size_t to = 0;
        if (at == items.end()) {
          // Without a starting point Next enters the list at the top and Previous at the bottom.
          to = next ? 0 : items.size() - 1;
        } else {
          const auto i = static_cast<std::size_t>(at - items.begin());
          // The ends do not wrap. With three items, Next from index 2 gives min(3, 2) = 2. The
          // test for 0 keeps the unsigned index from running below zero.
          to = next ? std::min(i + 1, items.size() - 1) : (i == 0 ? 0 : i - 1);
        }
        // At either end the selection stays the same and so does the message, but the scroll
        // target is still set, which brings the row back into view.
        if (out.selection != items[to]) message.reset();
        out.selection = items[to];
        out.scroll_target = items[to];
        break;
      }
      case widgets::LibraryKeyCode::Delete:
        // A held key deletes once; only the moves act on repeats.
        if (key.repeat) break;
        if (out.selection) {
          requests.emplace_back(request::Delete{*out.selection});
        } else {
          // The text goes through the request list so that it takes effect in order with the
          // frame's other requests.
          requests.emplace_back(request::Message{std::string(select_item_first_text)});
        }
        break;
      case widgets::LibraryKeyCode::Enter:
        if (key.repeat) break;
        if (out.selection) {
          requests.emplace_back(
              request::Action{*out.selection, std::string(open_action(*out.selection))});
        } else {
          requests.emplace_back(request::Message{std::string(select_item_first_text)});
        }
        break;
      // The key has already been taken from the frame's input; here it does nothing.
      case widgets::LibraryKeyCode::Ignored: break;
    }
  }
  return out;
}

std::string free_folder_name(const std::vector<LibraryEntry>& entries) {
  std::vector<std::string_view> paths;
  for (const LibraryEntry& e : entries) paths.push_back(e.folder);
  const std::set<std::string> taken = folder_closure(paths);
  // The loop ends because the set is finite. With "Folder 1" and "Folder 3/Heads" in use the
  // answer is "Folder 2". A nested "Art/Folder 1" does not block "Folder 1", since whole paths are
  // compared.
  for (std::uint64_t n = 1;; ++n) {
    std::string name = "Folder " + std::to_string(n);
    if (!taken.contains(name)) return name;
  }
}

std::string delete_in_use_text(const LibraryEntry& entry) {
  return "'" + entry.name + "' is used " + std::to_string(entry.use_count) +
         " time(s); delete or swap those uses first.";
}

float library_panel_height(float available, float region_height) {
  if (std::isfinite(available)) return available;
  // Reached when the available height is not finite: a region of 300 gives 276, one of 150 gives
  // the least height, 178.8.
  return std::max(region_height - unbounded_height_reserve, unbounded_height_min);
}

float library_preview_height(float panel_height) {
  // A panel of 250 leaves 95.2 for the preview; one of 400 is held at 132 and one of 160 at 24.
  return std::clamp(panel_height - preview_reserve, preview_height_min, preview_height_max);
}

ColumnLayout library_column_layout(float left, float rows_width, float offset) {
  ColumnLayout out;
  out.content_width = std::max(rows_width, columns_min_width);
  // With `left` 10, 200 visible points and an offset of 100, the content is 258 wide and the
  // offset is cut to 58. The name column then starts at -48, the use count at 62 and the type at
  // 140, and the content ends at 210, the region's right edge. From 258 visible points on, the
  // offset is always 0.
  out.offset = std::clamp(offset, 0.0f, std::max(0.0f, out.content_width - rows_width));
  const float x = left - out.offset;
  const float w = out.content_width;
  out.edges.type = x + w - type_column_width;
  out.edges.use_count = x + w - type_column_width - use_count_column_width;
  out.edges.name = x;
  return out;
}

}  // namespace kinu::app::panels_classic
