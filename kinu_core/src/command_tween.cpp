// The tween commands: classic and shape tweens on keys, their motion paths, and drawn shapes
// turned into motion paths. Evaluation computes the tween; these only store it and warn.
#include "command_exec.hpp"

#include "text.hpp"
#include "tween.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kinu::core::exec {

namespace {

// Warnings of one command, one per line; none when there are none.
std::optional<std::string> joined_warnings(const std::vector<std::string>& warnings) {
  if (warnings.empty()) return std::nullopt;
  std::string text = warnings.front();
  for (std::size_t i = 1; i < warnings.size(); ++i) text += "\n" + warnings[i];
  return text;
}

// Motion paths

// Where a motion path goes: the key holding the frame on a drawing or paint layer, found without
// changing anything, with what the user is warned of when a path is set there.
struct MotionTarget {
  std::uint32_t key_frame = 0;
  std::vector<std::string> warnings;
};

std::expected<MotionTarget, CoreError> find_motion_target(const Document& doc, TimelineRef tl,
                                                          LayerId layer_id, std::uint32_t frame,
                                                          bool setting) {
  const auto layers = doc.timeline(tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer(**layers, layer_id);
  if (!found) return std::unexpected(found.error());
  const Layer& layer = **found;
  if (layer.kind != LayerKind::Normal && layer.kind != LayerKind::Raster) {
    return refuse(layer_quoted(layer) + " cannot have a motion path.");
  }
  const auto at = layer.keyframe_at(frame);
  if (!at) return std::unexpected(missing_frame_error(layer, frame));

  MotionTarget target{at->frame, {}};
  if (setting) {
    if (!at->key->tween || at->key->tween->kind != TweenKind::Classic) {
      target.warnings.push_back(
          layer_quoted(layer) +
          ": the motion path is used by a classic tween; create one on this keyframe (Insert › "
          "Create Classic Tween).");
    }
    if (!layer.has_key_after(at->frame)) {
      target.warnings.push_back(layer_quoted(layer) +
                                ": add an end keyframe so the tween has somewhere to go.");
    }
  }
  return target;
}

// Stores (or with null removes) the motion path of the key at `key_frame`, which exists.
std::expected<void, CoreError> store_motion_path(Document& doc, TimelineRef tl, LayerId layer_id,
                                                 std::uint32_t key_frame, SharedMotionPath path) {
  const auto layers = doc.timeline_mut(tl);
  if (!layers) return std::unexpected(layers.error());
  const auto layer = find_layer_mut(**layers, layer_id);
  if (!layer) return std::unexpected(layer.error());
  shared_keyframe_mut((*layer)->keys.mut().at(key_frame)).motion = std::move(path);
  return {};
}

Result set_key_motion_path(Document& doc, TimelineRef tl, LayerId layer_id, std::uint32_t frame,
                           std::optional<MotionPath> path) {
  const auto target = find_motion_target(doc, tl, layer_id, frame, path.has_value());
  if (!target) return std::unexpected(target.error());
  SharedMotionPath shared = path ? std::make_shared<MotionPath>(std::move(*path)) : nullptr;
  if (auto ok = store_motion_path(doc, tl, layer_id, target->key_frame, std::move(shared)); !ok) {
    return std::unexpected(ok.error());
  }
  ApplyOutcome outcome;
  outcome.message = joined_warnings(target->warnings);
  return outcome;
}

// The stage position of the first instance or bitmap of a key, in drawing order.
std::optional<Pt> first_placed_position(const Keyframe& key) {
  for (const auto& element : key.elements) {
    if (const auto* instance = std::get_if<SymbolInstance>(&element->type))
      return Pt{instance->xform.x, instance->xform.y};
    if (const auto* bitmap = std::get_if<BitmapElement>(&element->type))
      return Pt{bitmap->xform.x, bitmap->xform.y};
  }
  return std::nullopt;
}

// Where the tween on the key holding `frame` starts and ends: its first placed element's
// position on that key and on the next one.
std::optional<std::pair<Pt, Pt>> motion_path_endpoints(const Document& doc, TimelineRef tl,
                                                       LayerId layer_id, std::uint32_t frame) {
  const auto layers = doc.timeline(tl);
  if (!layers) return std::nullopt;
  const auto layer = find_layer(**layers, layer_id);
  if (!layer) return std::nullopt;
  const auto at = (*layer)->keyframe_at(frame);
  if (!at) return std::nullopt;
  const auto next = (*layer)->keys.upper_bound(at->frame);
  if (next == (*layer)->keys.end()) return std::nullopt;
  const auto start = first_placed_position(*at->key);
  const auto end = first_placed_position(*next->second);
  if (!start || !end) return std::nullopt;
  return std::pair{*start, *end};
}

// By std::hypot, as the ends have always been compared (curve.hpp's distance squares and roots).
double end_distance(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// An open contour runs from the end nearer the tween's start: reversed when its far end lies
// nearer. Ties keep the drawn order.
void point_along_tween(Contour& contour, Pt start, Pt end) {
  if (contour.closed || contour.nodes.empty()) return;
  const Pt first = contour.nodes.front().p;
  const Pt last = contour.nodes.back().p;
  if (!(end_distance(last, start) + end_distance(first, end) <
        end_distance(first, start) + end_distance(last, end))) {
    return;
  }
  std::reverse(contour.nodes.begin(), contour.nodes.end());
  for (auto& node : contour.nodes) std::swap(node.hi, node.ho);
}

// Tweens

bool key_has_shapes(const Keyframe& key) {
  return std::any_of(key.elements.begin(), key.elements.end(), [](const SharedElement& e) {
    return std::holds_alternative<VectorPath>(e->type);
  });
}

bool key_has_placed(const Keyframe& key) {
  return std::any_of(key.elements.begin(), key.elements.end(), [](const SharedElement& e) {
    return std::holds_alternative<SymbolInstance>(e->type) ||
           std::holds_alternative<BitmapElement>(e->type);
  });
}

// The refusal of a tween.set that changes nothing: every listed layer already shows the
// requested tween (or none) on the key holding the frame.
std::optional<std::string> tween_unchanged_error(const LayerList& layers,
                                                 const Command::Layers& ids, std::uint32_t frame,
                                                 const std::optional<Tween>& tween) {
  std::string names;
  for (const LayerId id : ids) {
    const auto layer = find_layer(layers, id);
    if (!layer) return std::nullopt;
    const auto at = (*layer)->keyframe_at(frame);
    if (!at || at->key->tween != tween) return std::nullopt;
    if (!names.empty()) names += ", ";
    names += (*layer)->name;
  }
  const std::string n = std::to_string(std::uint64_t{frame} + 1);
  if (!tween) return "Frame " + n + " has no tween to remove on " + names + ".";
  const char* kind = tween->kind == TweenKind::Classic ? "classic" : "shape";
  return "Frame " + n + " already has this " + kind + " tween on " + names + ".";
}

}  // namespace

Result run(Document& doc, const Command::TweenSetMotionPath& k) {
  if (k.path) {
    const Contour& contour = k.path->contour;
    if (contour.nodes.size() < 2 || !nodes_all_finite(contour.nodes) ||
        !motion_path_points(contour)) {
      return refuse("A motion path needs at least two distinct, finite points.");
    }
  }
  return set_key_motion_path(doc, k.tl, k.layer, k.frame, k.path);
}

Result run(Document& doc, const Command::TweenMotionPathFromShape& k) {
  const auto layers = doc.timeline(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto source = find_layer(**layers, k.source_layer);
  if (!source) return std::unexpected(source.error());
  const Element* element = (*source)->element_at(k.frame, k.element);
  if (!element) {
    return std::unexpected(
        CoreError::not_found("element " + id_text(IdLetter::Element, k.element.value) +
                             " on frame " + std::to_string(std::uint64_t{k.frame} + 1)));
  }
  const auto* shape = std::get_if<VectorPath>(&element->type);
  if (!shape) {
    return refuse("A motion path must be drawn as a line or shape, not a " +
                  std::string(element_kind_name(*element)) + ".");
  }
  if (shape->contours.empty()) return refuse("The shape has no points.");
  Contour contour = shape->contours.front();
  if (!motion_path_points(contour))
    return refuse("That shape is too small to use as a motion path.");
  if (const auto ends = motion_path_endpoints(doc, k.tl, k.layer, k.frame)) {
    point_along_tween(contour, ends->first, ends->second);
  }

  // Every refusal is found before anything changes: the path's target first, then the shape's key.
  const auto target = find_motion_target(doc, k.tl, k.layer, k.frame, true);
  if (!target) return std::unexpected(target.error());
  ApplyOutcome outcome;
  outcome.message = joined_warnings(target->warnings);
  if (!k.keep_shape) {
    const auto key = keyframe_for_edit(doc, k.tl, k.source_layer, k.frame);
    if (!key) return std::unexpected(key.error());
    const auto index = element_index((*key)->elements, k.element);
    if (!index) return std::unexpected(index.error());
    (*key)->elements.erase((*key)->elements.begin() + static_cast<std::ptrdiff_t>(*index));
    outcome.message = "The shape became the motion path.";
  }
  auto path = std::make_shared<MotionPath>(MotionPath{std::move(contour), k.orient});
  if (auto ok = store_motion_path(doc, k.tl, k.layer, target->key_frame, std::move(path)); !ok) {
    return std::unexpected(ok.error());
  }
  return outcome;
}

Result run(Document& doc, const Command::TweenSet& k) {
  const auto layers = doc.timeline(k.tl);
  if (!layers) return std::unexpected(layers.error());
  if (k.layers.empty()) return refuse("Nothing is selected.");
  if (auto unchanged = tween_unchanged_error(**layers, k.layers, k.frame, k.tween))
    return refuse(std::move(*unchanged));
  if (k.tween && has_non_finite(k.tween->ease))
    return refuse("Ease values must be finite numbers.");

  // Every layer is checked before any changes, so a refusal leaves the document as it was.
  std::vector<std::string> warnings;
  std::vector<std::uint32_t> key_frames;
  for (const LayerId id : k.layers) {
    const auto found = find_layer(**layers, id);
    if (!found) return std::unexpected(found.error());
    const Layer& layer = **found;
    const auto at = layer.keyframe_at(k.frame);
    if (!at) return std::unexpected(missing_frame_error(layer, k.frame));
    key_frames.push_back(at->frame);
    if (!k.tween) continue;
    if (k.tween->kind == TweenKind::Shape && !key_has_shapes(*at->key)) {
      warnings.push_back(layer_quoted(layer) +
                         ": shape tweens morph shapes; this keyframe has no shapes.");
    } else if (k.tween->kind == TweenKind::Classic && layer.kind != LayerKind::Camera &&
               !key_has_placed(*at->key)) {
      // A camera keyframe's tween moves the camera itself, which holds no elements to convert.
      warnings.push_back(
          layer_quoted(layer) +
          ": classic tweens move symbol instances and bitmaps; this keyframe has none (convert the "
          "drawing to a symbol with F8).");
    }
    if (!layer.has_key_after(at->frame)) {
      warnings.push_back(layer_quoted(layer) +
                         ": the tween needs an end keyframe later on this layer.");
    }
  }

  const auto editable = doc.timeline_mut(k.tl);
  if (!editable) return std::unexpected(editable.error());
  for (std::size_t i = 0; i < k.layers.size(); ++i) {
    const auto layer = find_layer_mut(**editable, k.layers[i]);
    if (!layer) return std::unexpected(layer.error());
    shared_keyframe_mut((*layer)->keys.mut().at(key_frames[i])).tween = k.tween;
  }
  ApplyOutcome outcome;
  outcome.message = joined_warnings(warnings);
  return outcome;
}

}  // namespace kinu::core::exec
