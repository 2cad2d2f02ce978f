// Edit targets: locked folders, the keyframe an edit goes into, element lookups and the checks of
// new elements and instance placements; and the element-list operations of command execution.
#include "command_targets.hpp"

#include "path.hpp"
#include "text.hpp"
#include "validate.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace kinu::core {

namespace {

// Decides whether an edit may go ahead and hands back the keyframe or shape to write to. Read-only
// checks of folder locks, the layer's lock, its kind and the frame come first; only then are the
// timeline, layer and keyframe opened for writing. Callers write through the returned pointer,
// which leads into the document's own data. Further helpers check new elements and instance limits
// before they are added, and search or split element lists. Frames count from 0 inside and are
// shown from 1.
std::string frame_text(std::uint64_t frame) { return std::to_string(frame + 1); }

}  // namespace

std::string layer_quoted(const Layer& layer) { return "Layer " + single_quoted(layer.name); }

// Climbs from the layer through its parents and fails at the first locked folder. The layer's own
// lock is not looked at here; edit_target tests that itself.
std::expected<void, CoreError> check_locked_folders(const Document& doc, TimelineRef tl,
                                                    LayerId layer_id) {
  const auto layers = doc.timeline(tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer(**layers, layer_id);
  // An unknown layer is no lock problem, so it passes; edit_target reports it as not found in its
  // own lookup.
  if (!found) return {};
  std::optional<LayerId> next = (*found)->parent;
  // The depth limit ends the climb even if parent links form a loop.
  for (int depth = 0; depth < parent_chain_limit && next; ++depth) {
    const auto parent = find_layer(**layers, *next);
    // A parent id that leads nowhere ends the chain, and the layer counts as not locked.
    if (!parent) return {};
    if ((*parent)->kind == LayerKind::Folder && (*parent)->locked) {
      return std::unexpected(CoreError::locked(layer_quoted(**found) + " is inside locked folder " +
                                               single_quoted((*parent)->name) +
                                               ". Unlock the folder to change it."));
    }
    next = (*parent)->parent;
  }
  return {};
}

namespace {

// What the caller wants to do with the keyframe: put vector content in it, paint pixels, or edit
// what it already holds on any layer that has frames.
enum class EditKind : std::uint8_t { Drawing, Paint, Any };

// Why a layer of this kind cannot take the edit, or none when it can.
std::optional<std::string> wrong_kind(const Layer& layer, EditKind wanted) {
  const std::string who = layer_quoted(layer);
  // Existing content can be edited on drawing and paint layers alike, so only the lack of frames
  // matters here.
  if (wanted == EditKind::Any) {
    if (holds_frames(layer)) return std::nullopt;
    return who + " has no drawings (it is an audio or folder layer).";
  }
  switch (layer.kind) {
    case LayerKind::Normal:
      if (wanted == EditKind::Drawing) return std::nullopt;
      return who + " is a drawing layer; the paint brush needs a paint layer.";
    case LayerKind::Raster:
      if (wanted == EditKind::Paint) return std::nullopt;
      return who + " is a paint layer; use the paint brush, or draw vectors on a drawing layer.";
    case LayerKind::Audio: return who + " is an audio layer and cannot hold drawings.";
    case LayerKind::Camera: return who + " is the camera layer; select a drawing layer to draw.";
    case LayerKind::Folder: return who + " cannot hold this content.";
  }
  // Reached only when the kind matches none of the cases above.
  return who + " cannot hold this content.";
}

std::string no_frame_refusal(const Layer& layer, std::uint32_t frame) {
  return layer_quoted(layer) + " has no frame " + frame_text(frame) + " (it has " +
         std::to_string(layer.length) + " frame(s)). Insert a frame or keyframe there first.";
}

// Checks the layer with read-only access, then repeats the lookup for writing and returns the
// keyframe that holds the frame. Folder locks are tested before the layer's own lock, so a layer
// locked both ways is reported by its folder.
std::expected<Keyframe*, CoreError> edit_target(Document& doc, TimelineRef tl, LayerId layer_id,
                                                std::uint32_t frame, EditKind wanted) {
  if (auto locked = check_locked_folders(doc, tl, layer_id); !locked)
    return std::unexpected(locked.error());
  // Every other check reads first, so a refused edit copies nothing.
  const auto layers = doc.timeline(tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer(**layers, layer_id);
  if (!found) return std::unexpected(found.error());
  const Layer& layer = **found;
  if (layer.locked)
    return std::unexpected(
        CoreError::locked(layer_quoted(layer) + " is locked. Unlock it to change it."));
  if (auto refusal = wrong_kind(layer, wanted)) return refuse(std::move(*refusal));
  if (!layer.keyframe_at(frame)) return refuse(no_frame_refusal(layer, frame));

  const auto editable = doc.timeline_mut(tl);
  if (!editable) return std::unexpected(editable.error());
  // Looked up again because the layer found above came from the read-only timeline and cannot be
  // written through.
  const auto layer_mut = find_layer_mut(**editable, layer_id);
  if (!layer_mut) return std::unexpected(layer_mut.error());
  return held_keyframe_for_edit(**layer_mut, frame);
}

}  // namespace

std::string_view element_kind_name(const Element& element) {
  // The numbers are positions in the element variant, so reordering its alternatives would
  // mislabel them. Position 0 falls to the default.
  switch (element.type.index()) {
    case 1: return "symbol instance";
    case 2: return "bitmap";
    case 3: return "raster";
    default: return "shape";
  }
}

CoreError missing_frame_error(const Layer& layer, std::uint32_t frame) {
  return CoreError::invalid(layer_quoted(layer) + " has no frame " + frame_text(frame) + ".");
}

// For adding content: the layer kind must match, a paint layer when paint is set and a drawing
// layer otherwise.
std::expected<Keyframe*, CoreError> keyframe_for_content(Document& doc, TimelineRef tl,
                                                         LayerId layer, std::uint32_t frame,
                                                         bool paint) {
  return edit_target(doc, tl, layer, frame, paint ? EditKind::Paint : EditKind::Drawing);
}

// For changing content that is already there, whatever kind of frame-holding layer it is on.
std::expected<Keyframe*, CoreError> keyframe_for_edit(Document& doc, TimelineRef tl, LayerId layer,
                                                      std::uint32_t frame) {
  return edit_target(doc, tl, layer, frame, EditKind::Any);
}

// A frame between keys belongs to the key before it. With keys at 0 and 5, asking for frame 7
// opens the key at 5, so the edit shows on all frames that key holds.
std::expected<Keyframe*, CoreError> held_keyframe_for_edit(Layer& layer, std::uint32_t frame) {
  const auto at = layer.keyframe_at(frame);
  if (!at) return refuse(no_frame_refusal(layer, frame));
  return &shared_keyframe_mut(layer.keys.mut().at(at->frame));
}

// A linear search; the index is good only until the list is changed.
std::expected<std::size_t, CoreError> element_index(const ElementList& elements, ElementId id) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i]->id() == id) return i;
  }
  return std::unexpected(
      CoreError::not_found("element " + id_text(IdLetter::Element, id.value) + " on this frame"));
}

// The kind is tested before shared_element_mut is called, so a refusal leaves the element alone.
// The pointer leads into the list's element and must not be used after that element is erased.
std::expected<VectorPath*, CoreError> path_for_point_edit(ElementList& elements, ElementId id) {
  const auto index = element_index(elements, id);
  if (!index) return std::unexpected(index.error());
  if (!std::holds_alternative<VectorPath>(elements[*index]->type)) {
    return refuse("Point editing needs a shape; this is a " +
                  std::string(element_kind_name(*elements[*index])) + ".");
  }
  return &std::get<VectorPath>(shared_element_mut(elements[*index]).type);
}

namespace {

// One million with a relative margin of about 1e-15, so a value written as 1000000 passes after
// a round trip through text.
constexpr double position_limit_px = 1000000.0000000009;
// A factor of 10000 is 1,000,000 per cent, the figure shown in the message.
constexpr double scale_limit = 10000.00000000001;
// Tolerates rounding when a value already past the limit is written back unchanged.
constexpr double limit_growth = 1.000000001;
constexpr double percent = 100.0;
// Both limits are shown as one million: pixels for positions, per cent for scales.
constexpr double limit_shown = 1'000'000.0;

// Past the limit and, with a value before the edit, also grown past it by more than the margin.
bool too_far(double now, std::optional<double> before, double limit) {
  // With 2000000 before, the same value passes, since it may grow to 2000000.002, but 2000001 is
  // too far. With 500000 before, 1500000 is too far. NaN is not caught by this comparison, so
  // finiteness has to be tested separately.
  if (!(std::abs(now) > limit)) return false;
  return !before || std::abs(now) > std::abs(*before) * limit_growth;
}

}  // namespace

// Returns the reason as a phrase for the caller to build into its sentence, or none when the
// instance is within limits. With a null before, the limits hold outright; otherwise an instance
// already past them can still be edited as long as the value does not grow.
std::optional<std::string> check_transform_limits(const SymbolInstance& now,
                                                  const SymbolInstance* before) {
  const auto was = [before](auto pick) -> std::optional<double> {
    if (!before) return std::nullopt;
    return pick(*before);
  };
  const Xform& t = now.xform;
  if (too_far(t.x, was([](const SymbolInstance& s) { return s.xform.x; }), position_limit_px) ||
      too_far(t.y, was([](const SymbolInstance& s) { return s.xform.y; }), position_limit_px)) {
    return "its position (" + format_number(t.x) + ", " + format_number(t.y) + ") is more than " +
           format_number(limit_shown) + " px from the origin";
  }
  if (too_far(now.pivot.x, was([](const SymbolInstance& s) { return s.pivot.x; }),
              position_limit_px) ||
      too_far(now.pivot.y, was([](const SymbolInstance& s) { return s.pivot.y; }),
              position_limit_px)) {
    return "its transformation point (" + format_number(now.pivot.x) + ", " +
           format_number(now.pivot.y) + ") is more than " + format_number(limit_shown) +
           " px from the symbol's origin";
  }
  if (too_far(t.sx, was([](const SymbolInstance& s) { return s.xform.sx; }), scale_limit) ||
      too_far(t.sy, was([](const SymbolInstance& s) { return s.xform.sy; }), scale_limit)) {
    return "its scale (" + format_number(t.sx * percent) + "% by " + format_number(t.sy * percent) +
           "%) is beyond " + format_number(limit_shown) + "%";
  }
  return std::nullopt;
}

// Stops at the first element that cannot be added to the timeline. Raster elements match none of
// the branches and pass.
std::expected<void, CoreError> check_new_elements(const Document& doc, TimelineRef tl,
                                                  const ElementList& elements) {
  for (const auto& element : elements) {
    if (const auto* instance = std::get_if<SymbolInstance>(&element->type)) {
      const auto placed = doc.symbol(instance->symbol);
      if (!placed) return std::unexpected(placed.error());
      // The main timeline is not a symbol and cannot be contained in one, so the loop test applies
      // only inside symbols.
      if (!tl.is_root()) {
        const auto edited = doc.symbol(*tl.symbol);
        if (!edited) return std::unexpected(edited.error());
        // Placing B inside A is refused when B is A or when B already leads to A through its own
        // instances; evaluating such a symbol would have no end.
        if (instance->symbol == *tl.symbol || symbol_reaches(doc, instance->symbol, *tl.symbol)) {
          return std::unexpected(CoreError::cycle("Cannot place " + single_quoted((*placed)->name) +
                                                  " inside " + single_quoted((*edited)->name) +
                                                  ": the symbol would contain itself."));
        }
      }
      // Comes before the limit check, which lets NaN through.
      if (!is_finite(instance->xform)) return refuse("Instance transform must be finite.");
      if (has_non_finite(instance->color))
        return refuse("Colour effect values must be finite numbers.");
      if (auto reason = check_transform_limits(*instance, nullptr)) {
        return refuse("The instance of " + single_quoted((*placed)->name) +
                      " is transformed too far: " + *reason + ".");
      }
    } else if (const auto* bitmap = std::get_if<BitmapElement>(&element->type)) {
      const auto asset = doc.asset(bitmap->asset);
      if (!asset) return std::unexpected(asset.error());
      if (!std::holds_alternative<AssetKind::Bitmap>((*asset)->kind.type)) {
        return refuse("A bitmap element must reference an image asset.");
      }
      if (has_non_finite(bitmap->color))
        return refuse("Colour effect values must be finite numbers.");
    } else if (const auto* path = std::get_if<VectorPath>(&element->type)) {
      if (const auto name = first_non_finite(*path)) {
        return refuse("Shape values must be finite numbers (its " + std::string(*name) +
                      " is not).");
      }
    }
  }
  return {};
}

// Element lists

MergeDownSplit split_merge_down_elements(const ElementList& elements,
                                         const std::vector<ElementId>& ids) {
  // Both lists keep the order of the keyframe, so stacking is preserved within each.
  MergeDownSplit split;
  for (const auto& element : elements) {
    const auto* path = std::get_if<VectorPath>(&element->type);
    const bool listed = std::find(ids.begin(), ids.end(), element->id()) != ids.end();
    // Only a shape with a stroke or a fill, but not both, can be merged. Listed shapes with both
    // or neither go to the rest, as do elements of other kinds.
    const bool one_of_two = path && (path->stroke.has_value() != path->fill.has_value());
    (listed && one_of_two ? split.merge : split.rest).push_back(element);
  }
  return split;
}

std::optional<std::size_t> first_listed_position(const ElementList& elements,
                                                 const std::vector<ElementId>& ids) {
  assert(!ids.empty() && "an empty selection is refused before its position is looked for");
  // The position follows the list and not the order of the ids: for A B C with C and B listed it
  // is 1.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (std::find(ids.begin(), ids.end(), elements[i]->id()) != ids.end()) return i;
  }
  return std::nullopt;
}

// Takes the pairs by value so that the labels can be moved out without touching the caller's list.
std::vector<std::string> pair_texts(std::vector<FrameLabel> pairs) {
  std::vector<std::string> texts;
  texts.reserve(pairs.size());
  for (auto& pair : pairs) texts.push_back(std::move(pair.label));
  return texts;
}

std::expected<Keyframe*, CoreError> drawing_key_mut(Document& doc, TimelineRef tl, LayerId layer_id,
                                                    std::uint32_t frame, bool raster) {
  return keyframe_for_content(doc, tl, layer_id, frame, raster);
}

}  // namespace kinu::core
