// Small collection builders.
#include "prefs/collections.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <system_error>

#include "tools/canvas_geometry.hpp"

namespace kinu::app::prefs {

namespace fs = std::filesystem;

namespace {

// Independent helpers that build or filter lists for their callers and keep no state of their own.
// The one link between them is colour: classic_layer_entries passes each layer's colour through
// premultiplied, which scales the channels in integer arithmetic. Several take their input by
// value and move strings or elements out of it, and two append to the caller's list without
// clearing it.
std::uint8_t scaled(std::uint8_t c, std::uint8_t a) {
  const unsigned t = static_cast<unsigned>(c) * a;
  // Divides by 255 with rounding, using shifts only. For c = 200 and a = 128, t is 25600, the
  // inner shift gives 100, and 25828 >> 8 is 100, the nearest whole number to 100.39.
  return static_cast<std::uint8_t>((t + ((t + 128) >> 8) + 128) >> 8);
}

}  // namespace

tools::ElementIndex index_elements_by_id(const core::ElementList& elements) {
  tools::ElementIndex index;
  // A plain insert would keep the first element of a repeated id instead of the last.
  for (const core::SharedElement& e : elements) index.insert_or_assign(e->id(), e);
  return index;
}

std::vector<RecentFileInfo> recent_file_info(std::vector<std::string> paths) {
  std::vector<RecentFileInfo> out;
  out.reserve(paths.size());
  for (std::string& path : paths) {
    RecentFileInfo info;
    struct stat st {};
    std::error_code ec;
    const fs::file_time_type modified = fs::last_write_time(path, ec);
    // Both lookups must succeed, so size and time are set together or not at all. A file that
    // fails still gets its entry, which keeps the result in step with the given paths.
    if (::stat(path.c_str(), &st) == 0 && !ec) {
      info.exists = true;
      info.size = static_cast<std::uint64_t>(st.st_size);
      info.modified = modified;
    }
    // Moved last, because both lookups above read the path.
    info.path = std::move(path);
    out.push_back(std::move(info));
  }
  return out;
}

void loader_state_reset(LoaderState& state, std::uint64_t generation,
                        std::vector<RecentFileInfo> entries) {
  // An equal number is refused too. With request 3 kept, a late answer to request 2 changes
  // nothing.
  if (generation <= state.generation) return;
  state.generation = generation;
  state.entries = std::move(entries);
}

void element_add_commands(std::vector<core::Element> elements, core::TimelineRef tl,
                          core::LayerId layer, std::uint32_t frame,
                          std::vector<core::Command>& out) {
  out.reserve(out.size() + elements.size());
  for (core::Element& element : elements)
    out.push_back(core::Command::ElementAdd{tl, layer, frame, std::move(element)});
}

std::uint64_t delete_files_count(std::vector<fs::path> paths, std::uint64_t count) {
  for (const fs::path& path : paths) {
    std::error_code ec;
    // remove returns false without an error when the file is already gone, so such a path is not
    // counted.
    if (fs::remove(path, ec) && !ec) ++count;
  }
  return count;
}

core::Rect union_transformed_bounds(core::Rect running, std::span<const StageElementBox> boxes,
                                    std::span<const core::ElementId> selected) {
  std::vector<tools::PlacedBox> placed;
  for (const StageElementBox& b : boxes) {
    // Walking the boxes rather than the selection adds a box once even when its id is selected
    // twice.
    if (std::find(selected.begin(), selected.end(), b.element) != selected.end())
      placed.push_back({b.box, b.transform});
  }
  return tools::union_of_transformed_boxes(placed, running);
}

core::Rgba8 premultiplied(core::Rgba8 colour) {
  // This and the next line are shortcuts; scaled would give the same channels for alpha 255 and 0.
  if (colour.a == 255) return colour;
  if (colour.a == 0) return {0, 0, 0, 0};
  return {scaled(colour.r, colour.a), scaled(colour.g, colour.a), scaled(colour.b, colour.a),
          colour.a};
}

void classic_layer_entries(std::span<const std::size_t> positions, const core::LayerList& layers,
                           std::vector<ClassicLayerEntry>& out) {
  for (const std::size_t position : positions) {
    // The check disappears in builds with NDEBUG, so the caller has to keep the range itself.
    assert(position < layers.size() &&
           "the caller passes positions taken from the same layer list");
    const core::Layer& layer = *layers[position];
    ClassicLayerEntry entry;
    if (const auto mask_id = core::mask_of(layers, layer.id)) {
      const auto mask = std::find_if(layers.begin(), layers.end(),
                                     [&](const core::SharedLayer& l) { return l->id == *mask_id; });
      entry.mask = ClassicLayerEntry::Mask{(*mask)->parent, (*mask)->name};
    }
    entry.name = layer.name;
    entry.id = layer.id;
    entry.depth = core::layer_depth(layers, layer.id);
    entry.color = premultiplied(layer.color);
    entry.visible = layer.visible;
    entry.locked = layer.locked;
    entry.outline = layer.outline;
    entry.role = layer.role;
    entry.kind = layer.kind;
    out.push_back(std::move(entry));
  }
}

}  // namespace kinu::app::prefs
