// Timeline evaluation: one timeline at one frame as a flat, ordered scene of placed elements
// (nested symbols, masks, groups, tweens, camera), and the picking and bounds computed on it.
#pragma once

#include "model.hpp"
#include "tween.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kinu::core {

// The scene

// The element of the evaluated timeline itself that an item belongs to; picking selects it.
struct ItemOwner {
  LayerId layer;
  ElementId element;
  bool operator==(const ItemOwner&) const = default;
};

struct EvalOptions {
  // When present, only these layers of the evaluated timeline itself (nested timelines unfiltered).
  std::optional<std::vector<LayerId>> only_layers;
  bool include_hidden = false;
};

struct EvalItem {
  std::optional<ItemOwner> owner;
  std::optional<std::uint32_t> mask;   // innermost mask that applies
  std::optional<std::uint32_t> group;  // innermost group that contains the item
  SharedElement element;               // a path, bitmap or raster element, never an instance
  Affine xform;                        // element coordinates to the evaluated timeline's
  ColorFx color;
  Affine owner_xform;      // the owner's world transform; identity for path and raster owners
  std::uint32_t pass = 0;  // serial of the layer visit that made the item
  bool outline = false;
  Rgba8 layer_color;
  bool guide = false;
  BlendMode blend = BlendMode::Normal;
};

struct EvalMask {
  std::vector<EvalItem> items;
  std::optional<std::uint32_t> mask;   // the mask in effect where the mask layer stands
  std::optional<std::uint32_t> group;  // the group in effect where the mask layer stands
  LayerId layer;
  std::size_t position = 0;  // items drawn before the mask layer's place in the stacking order
};

struct EvalGroup {
  std::optional<ItemOwner> owner;
  std::optional<std::uint32_t> parent;
  std::optional<std::uint32_t> mask;
  float opacity = 1.0f;
  BlendMode blend = BlendMode::Normal;
};

// Items in drawing order: the first is drawn first (bottom-most).
struct EvalScene {
  std::vector<EvalItem> items;
  std::vector<EvalMask> masks;
  std::vector<EvalGroup> groups;
  std::vector<std::string> warnings;  // each text once, in the order first met
};

EvalScene evaluate(const Document& doc, TimelineRef timeline, std::uint32_t frame,
                   const EvalOptions& options);
// The same into `scene`, whose old contents are dropped but whose storage is kept: a frame loop
// that passes the same scene each time allocates nothing large once it is warm.
void evaluate_into(EvalScene& scene, const Document& doc, TimelineRef timeline, std::uint32_t frame,
                   const EvalOptions& options);

// What the key at `key_frame` shows at `frame` (≥ key_frame), tweens applied.
KeyContent keyframe_elements_at(const Layer& layer, std::uint32_t key_frame, const Keyframe& key,
                                std::uint32_t frame);

// Drops guide items, moving mask positions to match.
void remove_guides(EvalScene& scene);
// Every item's xform becomes m · xform, mask items included; owner_xform stays.
void transform_scene_items(EvalScene& scene, const Affine& m);
// The masks that apply to an item with this mask, outermost first.
std::vector<std::uint32_t> mask_chain(const EvalScene& scene, std::optional<std::uint32_t> mask);

enum class NestKind : std::uint8_t { Mask, Group };
// The masks and groups around an item, outermost first (group entries dropped for outlines).
std::vector<std::pair<NestKind, std::uint32_t>> item_nesting(const EvalScene& scene,
                                                             const EvalItem& item);

// Camera

// The camera of the first visible camera layer of the main timeline at the frame.
std::optional<CameraState> camera_at(const Document& doc, std::uint32_t frame);
// Maps the scene to what the camera sees (its centre to the stage centre); unchanged without one.
void apply_camera_view(const Document& doc, std::uint32_t frame, EvalScene& scene);
// The zoom a camera view may have, both ends allowed: 1 % to 10000 %.
inline constexpr double camera_zoom_min = 0.01;
inline constexpr double camera_zoom_max = 100.0;
// Finite, with zoom in camera_zoom_min … camera_zoom_max; the commands and the load checks both
// hold camera views to it.
bool is_valid(const CameraState& state);

// Picking and bounds

struct OwnerBounds {
  ItemOwner owner;
  Rect rect;  // coordinates of the evaluated timeline
};

struct OwnerLocalBounds {
  Rect rect;  // the owner's own coordinates
  ItemOwner owner;
  Affine owner_xform;
};

std::optional<Rect> element_bounds(const Document& doc, const EvalItem& item);
std::optional<Rect> masked_item_bounds(const EvalScene& scene, const Document& doc,
                                       const EvalItem& item);
std::vector<OwnerBounds> selection_bounds(const Document& doc, const EvalScene& scene);
std::vector<OwnerLocalBounds> owner_local_bounds(const Document& doc, const EvalScene& scene);
std::optional<Rect> timeline_bounds_at(const Document& doc, SymbolId symbol, std::uint32_t frame);

// Tolerance in scene units.
bool hit_test_item(const Document& doc, const EvalItem& item, double x, double y, double tolerance);
bool point_in_masks(const EvalScene& scene, const Document& doc, std::optional<std::uint32_t> mask,
                    double x, double y);
// The top-most pickable owner under the point.
std::optional<ItemOwner> element_at_point(const Document& doc, TimelineRef timeline,
                                          std::uint32_t frame, double x, double y,
                                          double tolerance);
std::vector<ItemOwner> pick_in_rect(const Document& doc, TimelineRef timeline, std::uint32_t frame,
                                    const Rect& rect);
// The entries of `selection_bounds` a marquee keeps, in order.
std::vector<ItemOwner> marquee_keep(const std::vector<OwnerBounds>& entries, const Rect& rect,
                                    const LayerList& layers, std::uint32_t frame,
                                    const EvalScene& scene);
// The boxes of one layer's entries, each the mapped box of its rectangle under its owner_xform.
std::vector<std::pair<ElementId, Rect>> collect_layer_boxes(
    const std::vector<OwnerLocalBounds>& entries, LayerId layer);

struct InstancePlacement {
  SymbolId symbol;
  Affine xform;
  bool operator==(const InstancePlacement&) const = default;
};
std::optional<InstancePlacement> instance_placement(const Document& doc, TimelineRef timeline,
                                                    LayerId layer, std::uint32_t frame,
                                                    ElementId instance);

}  // namespace kinu::core
