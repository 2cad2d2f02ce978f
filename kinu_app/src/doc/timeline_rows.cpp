// The rows of the timeline panels and the lists and commands built from them.
#include "doc/timeline_rows.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "doc/session.hpp"

namespace kinu::app::doc {

// Walks the parent chain upward from the layer and stops at the first collapsed ancestor. The
// layer's own id is never looked up on a chain without loops, which is why a collapsed folder
// keeps its row while its contents lose theirs.
bool timeline_row_visible(const core::LayerList& layers,
                          const std::set<core::LayerId>& collapsed_folders, std::size_t index) {
  assert(index < layers.size() && "callers pass rows of the list");
  if (collapsed_folders.empty()) return true;
  const core::Layer* layer = layers[index].get();
  if (!layer->parent) return true;
  const core::Layer* ancestor = layer_by_id(layers, *layer->parent);
  // A chain that loops or runs longer ends after the limit, with the row shown.
  for (int k = 1; ancestor != nullptr; ++k) {
    if (collapsed_folders.contains(ancestor->id)) return false;
    // The limit is tested after the collapsed check, so the last ancestor within the limit still
    // counts.
    if (k == core::parent_chain_limit || !ancestor->parent) return true;
    ancestor = layer_by_id(layers, *ancestor->parent);
  }
  return true;
}

// The result holds positions in `layers`, not ids, so it fits only the list it was built from;
// adding, removing or reordering layers calls for a new collection.
std::vector<std::size_t> collect_timeline_rows(const core::LayerList& layers,
                                               const std::set<core::LayerId>& collapsed_folders) {
  std::vector<std::size_t> rows;
  rows.reserve(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (timeline_row_visible(layers, collapsed_folders, i)) rows.push_back(i);
  }
  return rows;
}

std::vector<TimelineRow> timeline_row_map(const std::vector<std::size_t>& rows,
                                          const core::LayerList& layers) {
  std::vector<TimelineRow> out;
  out.reserve(rows.size());
  for (const std::size_t i : rows) {
    assert(i < layers.size() && "rows come from collect_timeline_rows over the same list");
    const core::Layer& l = *layers[i];
    // The record is filled by position, so the order here must follow the order of the fields in
    // TimelineRow.
    out.push_back(TimelineRow{l.name, l.id, core::layer_depth(layers, l.id), l.color, l.visible,
                              l.locked, l.outline, l.kind, l.role});
  }
  return out;
}

// Follows parent links like timeline_row_visible, but collects every step instead of stopping at a
// collapsed folder. If the links form a loop, the same ids repeat in the result until the step
// limit ends the walk.
std::vector<core::LayerId> layer_ancestors_collect(const core::LayerList& layers,
                                                   core::LayerId layer) {
  std::vector<core::LayerId> out;
  const core::Layer* at = layer_by_id(layers, layer);
  for (int step = 1; at != nullptr && at->parent && step <= core::parent_chain_limit; ++step) {
    at = layer_by_id(layers, *at->parent);
    // The parent id names no layer of the list, so the chain ends with the ancestors found so far.
    if (at == nullptr) break;
    out.push_back(at->id);
  }
  return out;
}

std::vector<core::LayerId> folder_child_ids(const core::LayerList& layers, core::LayerId folder) {
  std::vector<core::LayerId> out;
  for (const auto& l : layers) {
    // The second test keeps a layer that names itself as its parent from being listed as its own
    // child. Layers deeper inside nested folders are left out, since only the direct parent is
    // compared.
    if (l->parent == folder && l->id != folder) out.push_back(l->id);
  }
  return out;
}

std::vector<core::LayerId> folder_layer_ids(const core::LayerList& layers) {
  std::vector<core::LayerId> out;
  for (const auto& l : layers) {
    if (l->kind == core::LayerKind::Folder) out.push_back(l->id);
  }
  return out;
}

// Positions in the result differ from those in `layers` as soon as an audio layer comes before, so
// row indices of one list must not be used on the other.
core::LayerList non_audio_layers(const core::LayerList& layers) {
  core::LayerList out;
  for (const auto& l : layers) {
    if (l->kind != core::LayerKind::Audio) out.push_back(l);
  }
  return out;
}

core::LayerList layers_at_rows(const std::vector<std::size_t>& rows,
                               const core::LayerList& layers) {
  core::LayerList out;
  out.reserve(rows.size());
  for (const std::size_t i : rows) {
    // Unlike timeline_row_map, which asserts, this tolerates rows collected before the list became
    // shorter. The result can then have fewer entries than `rows`, and its positions no longer
    // match them.
    if (i < layers.size()) out.push_back(layers[i]);
  }
  return out;
}

std::vector<core::LayerId> row_layer_ids(const std::vector<std::size_t>& rows,
                                         const core::LayerList& layers) {
  std::vector<core::LayerId> out;
  out.reserve(rows.size());
  for (const std::size_t i : rows) {
    if (i < layers.size()) out.push_back(layers[i]->id);
  }
  return out;
}

// With keys at 0, 10 and 20, a length of 30 and the window [12, 25), the search starts at key 10
// and yields 10–20 and 20–30. Spans keep their full extent and are not cut to the window, so a
// caller that draws them has to clip.
std::vector<KeySpan> visible_key_spans(const core::Layer& layer, std::uint32_t first,
                                       std::uint32_t end) {
  std::vector<KeySpan> out;
  out.reserve(4);
  // Only the last key at or before `first` can reach into the window from the left; keys that
  // start at or past the window's end never do.
  auto from = layer.keys.upper_bound(first);
  // upper_bound finds the first key after `first`, so one step back gives the key that holds at
  // `first`. When no key lies that early, the walk starts with the layer's first key.
  if (from != layer.keys.begin()) from = std::prev(from);
  for (auto it = from; it != layer.keys.end() && it->first < end; ++it) {
    const auto next = std::next(it);
    const bool followed = next != layer.keys.end();
    const std::uint32_t span_end = followed ? next->first : layer.length;
    // The first test drops a span that ends before or at the window's start. The second drops a
    // last key at or past the layer's length: key 20 in a layer of length 15 would otherwise give
    // a span that ends before it starts.
    if (span_end > first && span_end > it->first)
      out.push_back(KeySpan{it->second, it->first, span_end, followed});
  }
  return out;
}

// Every layer gets the same value, whatever it had before, so a mixed set ends up uniform: Visible
// with `current` true sends visible = false for all ids.
std::vector<core::Command> all_layers_toggle_commands(const std::vector<core::LayerId>& ids,
                                                      core::TimelineRef tl, LayerToggle property,
                                                      bool current) {
  std::vector<core::Command> out;
  out.reserve(ids.size());
  for (const core::LayerId id : ids) {
    // The empty braces leave the properties unset, and the switch then fills exactly one, so the
    // others are not part of the change.
    core::Command::LayerSetProps c{tl, id, {}, {}, {}, {}, {}, {}};
    switch (property) {
      case LayerToggle::Outline: c.outline = !current; break;
      case LayerToggle::Visible: c.visible = !current; break;
      case LayerToggle::Locked: c.locked = !current; break;
    }
    out.emplace_back(std::move(c));
  }
  return out;
}

std::string all_layers_toggle_label(LayerToggle property, bool current) {
  switch (property) {
    case LayerToggle::Outline:
      return current ? "Show All Layers Normally" : "Show All Layers as Outlines";
    case LayerToggle::Visible: return current ? "Hide All Layers" : "Show All Layers";
    case LayerToggle::Locked: return current ? "Unlock All Layers" : "Lock All Layers";
  }
  // Reached only for a value outside the three enumerators, which gives an empty label.
  return {};
}

// Commands come in list order, so the mask's own command is not necessarily first. Only direct
// children are matched; layers nested deeper get no command. An id that matches no layer and no
// parent gives an empty list.
std::vector<core::Command> mask_lock_commands(const core::LayerList& layers, core::TimelineRef tl,
                                              core::LayerId mask, bool locked) {
  std::vector<core::Command> out;
  for (const auto& l : layers) {
    if (l->id != mask && l->parent != mask) continue;
    out.emplace_back(core::Command::LayerSetProps{tl, l->id, {}, locked, {}, {}, {}, {}});
  }
  return out;
}

// Commands follow the order of `ids`, and an id listed twice gives two commands.
std::vector<core::Command> layer_delete_commands(const std::vector<core::LayerId>& ids,
                                                 core::TimelineRef tl) {
  std::vector<core::Command> out;
  for (const core::LayerId id : ids) out.emplace_back(core::Command::LayerDelete{tl, id});
  return out;
}

std::vector<core::Command> layer_duplicate_commands(const std::vector<core::LayerId>& ids,
                                                    core::TimelineRef tl) {
  std::vector<core::Command> out;
  for (const core::LayerId id : ids) out.emplace_back(core::Command::LayerDuplicate{tl, id});
  return out;
}

std::array<core::Pt, 24> row_icon_ellipse_points(double x0, double y0, double x1, double y1) {
  const double w = x1 - x0;
  const double h = y1 - y0;
  // std::min(w, h) returns w when w is not a number, so that case is picked out by hand to let the
  // usable side set the size.
  const double s = std::isnan(w) ? h : (std::isnan(h) ? w : std::min(w, h));
  const double cx = (x0 + x1) / 2;
  const double cy = (y0 + y1) / 2;
  std::array<core::Pt, 24> out{};
  // Points are 15 degrees apart, starting at the right end. For the rectangle (0, 0)–(40, 20), s
  // is 20 and the centre is (20, 10): point 0 is (24.8, 10) and point 6 is (20, 13.6). The last
  // point, at 345 degrees, does not repeat the first, so whoever draws the outline has to close
  // it.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / 24.0 * 2.0 * std::numbers::pi;
    out[i] = core::Pt{cx - s / 2 + (0.5 + 0.24 * std::cos(t)) * s,
                      cy - s / 2 + (0.5 + 0.18 * std::sin(t)) * s};
  }
  return out;
}

}  // namespace kinu::app::doc
