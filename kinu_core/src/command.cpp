// The command vocabulary, Document::apply with the document, stage, layer and frame kinds, the
// shared checks and edit targets, and the JSON values of payload records.
//
// Sections:
//   the vocabulary ......... wire names, field counts, labels, frame extents
//   outcome and checks ..... batch errors, names, frame counts and ranges, folders, finiteness
//   edit targets ........... locked folders, edit keyframes, element lookups and checks
//   element lists .......... merge-down split, split pieces, positions, samples, guides, names
//   apply: the frame ....... frame-extent check, dispatch, batch
//   document and stage ..... rename, size, background, guides, frame rate
//   layers ................. create, delete, rename, reorder, props, parent, role, duplicate
//   frames and keyframes ... insert and remove frames, keyframes, ranges, spans, labels
//   paste and move ......... target checks, camera views, paste, move
//   JSON values ............ payload records
//   model services ......... drawing-key lookup, element transform, re-timing refusal
#include "command.hpp"

#include "command_exec.hpp"

#include "json.hpp"
#include "model_json.hpp"
#include "path.hpp"
#include "text.hpp"
#include "time.hpp"
#include "tween.hpp"
#include "validate.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace kinu::core {

namespace {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

std::string frame_text(std::uint64_t frame) { return std::to_string(frame + 1); }


std::string layer_quoted(const Layer& layer) { return "Layer " + single_quoted(layer.name); }

std::unexpected<CoreError> refuse(std::string sentence) { return std::unexpected(CoreError::invalid(std::move(sentence))); }

bool holds_frames(const Layer& layer) { return layer.kind != LayerKind::Audio && layer.kind != LayerKind::Folder; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The vocabulary

namespace {

struct KindInfo {
  std::string_view wire;
  std::size_t fields;
  std::string_view label;  // the fixed label; kinds whose label depends on a field override it
};

constexpr std::array<KindInfo, command_kind_count> kind_info{{
    {"document.rename", 1, "Rename Document"},
    {"stage.set_size", 2, "Stage Size"},
    {"stage.set_background", 1, "Stage Color"},
    {"stage.set_guides", 1, "Guides"},
    {"timeline.set_fps", 2, "Frame Rate"},
    {"layer.create", 4, "New Layer"},
    {"layer.delete", 2, "Delete Layer"},
    {"layer.rename", 3, "Rename Layer"},
    {"layer.reorder", 3, "Move Layer"},
    {"layer.set_props", 8, "Layer Properties"},
    {"layer.set_parent", 3, "Move Layer Into"},
    {"layer.set_role", 3, "Normal Layer"},
    {"layer.duplicate", 2, "Duplicate Layer"},
    {"timeline.insert_frames", 4, "Insert Frame"},
    {"timeline.remove_frames", 4, "Remove Frames"},
    {"timeline.insert_keyframe", 4, "Insert Keyframe"},
    {"timeline.clear_keyframe", 4, "Clear Keyframe"},
    {"timeline.convert_to_keyframes", 5, "Convert to Keyframes"},
    {"timeline.clear_frames", 4, "Clear Frames"},
    {"timeline.paste_frames", 6, "Paste Frames"},
    {"timeline.move_frames", 6, "Move Frames"},
    {"timeline.reverse_frames", 4, "Reverse Frames"},
    {"timeline.set_span_end", 4, "Change Exposure"},
    {"timeline.set_label", 4, "Frame Label"},
    {"tween.set_motion_path", 4, "Motion Path"},
    {"tween.motion_path_from_shape", 7, "Motion Path"},
    {"tween.set", 4, "Set Tween"},
    {"draw.brush_stroke", 5, "Brush Stroke"},
    {"draw.erase", 6, "Erase"},
    {"draw.select_part", 5, "Select Part"},
    {"draw.merge_down", 4, "Merge Drawing"},
    {"shape.convert_lines_to_fills", 4, "Convert Lines to Fills"},
    {"draw.shape", 7, "Draw Shape"},
    {"raster.stroke", 5, "Raster Paint"},
    {"raster.fill", 6, "Fill"},
    {"element.add", 4, "Add"},
    {"element.delete", 4, "Delete"},
    {"element.transform", 5, "Transform"},
    {"element.align", 6, "Align Left Edge"},
    {"element.set_fill", 5, "Fill"},
    {"element.set_stroke", 5, "Stroke"},
    {"element.set_blend", 5, "Blending"},
    {"element.arrange", 5, "Arrange"},
    {"element.replace", 4, "Edit"},
    {"path.edit_node", 9, "Edit Point"},
    {"path.insert_node", 7, "Add Point"},
    {"path.delete_node", 5, "Delete Point"},
    {"fill.bucket", 5, "Paint Bucket"},
    {"fill.region", 7, "Paint Bucket"},
    {"symbol.create_from_selection", 7, "Convert to Symbol"},
    {"symbol.create_empty", 3, "New Symbol"},
    {"symbol.place_instance", 5, "Place Instance"},
    {"symbol.rename", 2, "Rename Symbol"},
    {"symbol.set_kind", 2, "Symbol Type"},
    {"symbol.set_folder", 2, "Move Symbol"},
    {"symbol.duplicate", 2, "Duplicate Symbol"},
    {"symbol.delete", 1, "Delete Symbol"},
    {"instance.set", 11, "Instance Properties"},
    {"lipsync.set_pose", 4, "Lip Sync Pose"},
    {"asset.add", 1, "Import"},
    {"asset.rename", 2, "Rename Asset"},
    {"asset.set_folder", 2, "Move Asset"},
    {"asset.relink", 2, "Relink Asset"},
    {"asset.delete", 1, "Delete Asset"},
    {"bitmap.place", 5, "Place Bitmap"},
    {"camera.set", 3, "Camera"},
    {"camera.repair_views", 1, "Repair Camera Keyframes"},
    {"audio.place_clip", 3, "Place Audio"},
    {"audio.set_clip", 9, "Audio Clip"},
    {"audio.remove_clip", 2, "Remove Audio"},
    {"batch", 2, ""},
}};

constexpr auto wire_names = [] {
  std::array<std::string_view, command_kind_count> names{};
  for (std::size_t i = 0; i < command_kind_count; ++i) names[i] = kind_info[i].wire;
  return names;
}();

constexpr std::array<std::string_view, 17> align_labels{
    "Align Left Edge",
    "Align Horizontal Center",
    "Align Right Edge",
    "Align Top Edge",
    "Align Vertical Center",
    "Align Bottom Edge",
    "Distribute Left Edges",
    "Distribute Horizontal Centers",
    "Distribute Right Edges",
    "Distribute Top Edges",
    "Distribute Vertical Centers",
    "Distribute Bottom Edges",
    "Match Width",
    "Match Height",
    "Match Width and Height",
    "Space Evenly Horizontally",
    "Space Evenly Vertically",
};

std::string_view role_title(LayerRole role) {
  switch (role) {
    case LayerRole::Normal: return "Normal Layer";
    case LayerRole::Mask: return "Mask Layer";
    case LayerRole::Guide: return "Guide Layer";
  }
  return "Normal Layer";
}

}  // namespace

std::string_view label(AlignOp op) { return align_labels[static_cast<std::size_t>(op)]; }

std::span<const std::string_view> command_wire_names() { return wire_names; }

std::string_view Command::wire_name() const { return kind_info[index()].wire; }

std::size_t Command::field_count() const { return kind_info[index()].fields; }

std::string Command::label() const {
  const std::string_view fixed = kind_info[index()].label;
  return std::visit(
      Overloaded{
          [&](const LayerSetParent& k) { return std::string(k.parent ? "Move Layer Into" : "Move Layer Out"); },
          [&](const LayerSetRole& k) { return std::string(role_title(k.role)); },
          [&](const InsertKeyframe& k) { return std::string(k.blank ? "Insert Blank Keyframe" : "Insert Keyframe"); },
          [&](const ConvertToKeyframes& k) {
            return std::string(k.blank ? "Convert to Blank Keyframes" : "Convert to Keyframes");
          },
          [&](const PasteFrames& k) { return std::string(k.overwrite ? "Paste and Overwrite Frames" : "Paste Frames"); },
          [&](const TweenSetMotionPath& k) { return std::string(k.path ? "Motion Path" : "Remove Motion Path"); },
          [&](const TweenSet& k) { return std::string(k.tween ? "Set Tween" : "Remove Tween"); },
          [&](const RasterStroke& k) { return std::string(k.brush.erase ? "Raster Erase" : "Raster Paint"); },
          [&](const ElementAlign& k) { return std::string(kinu::core::label(k.op)); },
          [&](const Batch& k) { return k.label; },
          [&](const auto&) { return std::string(fixed); },
      },
      kind);
}

std::optional<std::uint64_t> Command::frame_extent() const {
  using U = std::uint64_t;
  return std::visit(
      Overloaded{
          [](const InsertFrames& k) -> std::optional<U> { return U{k.at} + k.count; },
          [](const RemoveFrames& k) -> std::optional<U> { return U{k.start} + 1; },
          [](const InsertKeyframe& k) -> std::optional<U> { return U{k.at} + 1; },
          [](const ClearKeyframe& k) -> std::optional<U> { return k.end ? U{*k.end} : U{k.at} + 1; },
          [](const ConvertToKeyframes& k) -> std::optional<U> { return U{k.end}; },
          [](const ClearFrames& k) -> std::optional<U> { return U{k.end}; },
          [](const ReverseFrames& k) -> std::optional<U> { return U{k.end}; },
          [](const PasteFrames& k) -> std::optional<U> {
            U longest = 0;
            for (const auto& layer : k.clip.layers) longest = std::max(longest, U{layer.len});
            return U{k.at} + longest;
          },
          [](const MoveFrames& k) -> std::optional<U> {
            const U span = k.end < k.start ? 0 : U{k.end} - k.start;
            return std::max(U{k.end}, U{k.to} + span);
          },
          [](const SetSpanEnd& k) -> std::optional<U> { return std::max(U{k.key} + 1, U{k.end}); },
          // Every other kind with a frame field names one frame: the tween, drawing, raster, element,
          // path, fill, selection, placement, instance, pose and camera kinds.
          [](const auto& k) -> std::optional<U> {
            if constexpr (requires { k.frame; }) return U{k.frame} + 1;
            else return std::nullopt;
          },
      },
      kind);
}

// ---------------------------------------------------------------------------------------------
// Outcome and shared checks

CoreError batch_error(std::size_t position, const Command& member, CoreError error) {
  if (error.kind != CoreError::Kind::Invalid) return error;
  return CoreError::invalid("Step " + std::to_string(position + 1) + " (" + member.label() + "): " + error.text);
}

namespace {

// Code points below U+0020 and U+007F to U+009F; bytes of a broken sequence count as themselves.
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t len = utf8_sequence_length(text, i);
    if (lead < 0x20 || lead == 0x7F) return true;
    // U+0080 … U+009F are the two-byte sequences C2 80 … C2 9F.
    if (len == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
    i += len == 0 ? 1 : len;
  }
  return false;
}

}  // namespace

std::expected<std::string, CoreError> validate_name(std::string_view text, std::string_view what) {
  const std::string_view name = trim_white_space(text);
  if (name.empty()) return refuse(std::string(what) + " cannot be empty.");
  if (char_count(name) > name_limit_chars || has_control_character(name)) {
    return refuse(std::string(what) + " must be at most " + std::to_string(name_limit_chars) +
                  " characters without control characters.");
  }
  return std::string(name);
}

std::expected<void, CoreError> check_frame_count(std::uint32_t count) {
  if (count < 1 || count > frame_count_max) {
    return refuse("Frame count must be between 1 and " + std::to_string(frame_count_max) + ".");
  }
  return {};
}

std::expected<void, CoreError> check_frame_range(std::uint32_t start, std::uint32_t end) {
  if (start >= end) return refuse("The frame range is empty.");
  return {};
}

std::optional<std::string_view> next_folder_segment(std::string_view text, std::size_t& pos) {
  while (pos < text.size()) {
    std::size_t slash = text.find('/', pos);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view piece = trim_white_space(text.substr(pos, slash - pos));
    pos = slash == text.size() ? slash : slash + 1;
    if (!piece.empty()) return piece;
  }
  return std::nullopt;
}

std::expected<std::string, CoreError> normalise_folder_path(std::string_view text) {
  std::string path;
  std::size_t pos = 0;
  while (const auto piece = next_folder_segment(text, pos)) {
    if (char_count(*piece) > folder_piece_max_chars || has_control_character(*piece)) {
      return refuse("Folder names must be at most " + std::to_string(folder_piece_max_chars) +
                    " characters without control characters.");
    }
    if (!path.empty()) path += '/';
    path += *piece;
  }
  return path;
}

bool has_non_finite(const ColorFx& fx) {
  const auto bad = [](float v) { return !std::isfinite(v); };
  return std::any_of(fx.mul.begin(), fx.mul.end(), bad) || std::any_of(fx.add.begin(), fx.add.end(), bad);
}

bool camera_view_valid(const CameraState& view) {
  return std::isfinite(view.x) && std::isfinite(view.y) && std::isfinite(view.rot) && std::isfinite(view.zoom) &&
         view.zoom >= camera_zoom_min && view.zoom <= camera_zoom_max;
}

bool has_non_finite(const Ease& ease) {
  if (const auto* classic = std::get_if<Ease::Classic>(&ease.type)) return !std::isfinite(classic->amount);
  if (const auto* bezier = std::get_if<Ease::Bezier>(&ease.type)) {
    return !std::isfinite(bezier->x1) || !std::isfinite(bezier->y1) || !std::isfinite(bezier->x2) ||
           !std::isfinite(bezier->y2);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Edit targets and element checks

std::expected<void, CoreError> check_locked_folders(const Document& doc, TimelineRef tl, LayerId layer_id) {
  const auto layers = doc.timeline(tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer(**layers, layer_id);
  if (!found) return {};
  std::optional<LayerId> next = (*found)->parent;
  for (int depth = 0; depth < parent_chain_limit && next; ++depth) {
    const auto parent = find_layer(**layers, *next);
    if (!parent) return {};
    if ((*parent)->kind == LayerKind::Folder && (*parent)->locked) {
      return std::unexpected(CoreError::locked(layer_quoted(**found) + " is inside locked folder " +
                                               single_quoted((*parent)->name) + ". Unlock the folder to change it."));
    }
    next = (*parent)->parent;
  }
  return {};
}

namespace {

enum class EditKind : std::uint8_t { Drawing, Paint, Any };

// Why a layer of this kind cannot take the edit, or none when it can.
std::optional<std::string> wrong_kind(const Layer& layer, EditKind wanted) {
  const std::string who = layer_quoted(layer);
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
  return who + " cannot hold this content.";
}

std::string no_frame_refusal(const Layer& layer, std::uint32_t frame) {
  return layer_quoted(layer) + " has no frame " + frame_text(frame) + " (it has " + std::to_string(layer.length) +
         " frame(s)). Insert a frame or keyframe there first.";
}

std::expected<Keyframe*, CoreError> edit_target(Document& doc, TimelineRef tl, LayerId layer_id, std::uint32_t frame,
                                                EditKind wanted) {
  if (auto locked = check_locked_folders(doc, tl, layer_id); !locked) return std::unexpected(locked.error());
  // Every other check reads first, so a refused edit copies nothing.
  const auto layers = doc.timeline(tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer(**layers, layer_id);
  if (!found) return std::unexpected(found.error());
  const Layer& layer = **found;
  if (layer.locked) return std::unexpected(CoreError::locked(layer_quoted(layer) + " is locked. Unlock it to change it."));
  if (auto refusal = wrong_kind(layer, wanted)) return refuse(std::move(*refusal));
  if (!layer.keyframe_at(frame)) return refuse(no_frame_refusal(layer, frame));

  const auto editable = doc.timeline_mut(tl);
  if (!editable) return std::unexpected(editable.error());
  const auto layer_mut = find_layer_mut(**editable, layer_id);
  if (!layer_mut) return std::unexpected(layer_mut.error());
  return held_keyframe_for_edit(**layer_mut, frame);
}

}  // namespace

std::string_view element_kind_name(const Element& element) {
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

std::expected<Keyframe*, CoreError> keyframe_for_content(Document& doc, TimelineRef tl, LayerId layer,
                                                         std::uint32_t frame, bool paint) {
  return edit_target(doc, tl, layer, frame, paint ? EditKind::Paint : EditKind::Drawing);
}

std::expected<Keyframe*, CoreError> keyframe_for_edit(Document& doc, TimelineRef tl, LayerId layer,
                                                      std::uint32_t frame) {
  return edit_target(doc, tl, layer, frame, EditKind::Any);
}

std::expected<Keyframe*, CoreError> held_keyframe_for_edit(Layer& layer, std::uint32_t frame) {
  const auto at = layer.keyframe_at(frame);
  if (!at) return refuse(no_frame_refusal(layer, frame));
  return &shared_keyframe_mut(layer.keys.at(at->frame));
}

std::expected<std::size_t, CoreError> element_index(const ElementList& elements, ElementId id) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i]->id() == id) return i;
  }
  return std::unexpected(CoreError::not_found("element " + id_text(IdLetter::Element, id.value) + " on this frame"));
}

std::expected<VectorPath*, CoreError> path_for_point_edit(ElementList& elements, ElementId id) {
  const auto index = element_index(elements, id);
  if (!index) return std::unexpected(index.error());
  if (!std::holds_alternative<VectorPath>(elements[*index]->type)) {
    return refuse("Point editing needs a shape; this is a " + std::string(element_kind_name(*elements[*index])) + ".");
  }
  return &std::get<VectorPath>(shared_element_mut(elements[*index]).type);
}

namespace {

// One million with a relative margin of about 1e-15, so a value written as 1000000 passes after
// a round trip through text.
constexpr double position_limit_px = 1000000.0000000009;
constexpr double scale_limit = 10000.00000000001;
constexpr double limit_growth = 1.000000001;
constexpr double percent = 100.0;
// Both limits are shown as one million: pixels for positions, per cent for scales.
constexpr double limit_shown = 1'000'000.0;

// Past the limit and, with a value before the edit, also grown past it by more than the margin.
bool too_far(double now, std::optional<double> before, double limit) {
  if (!(std::abs(now) > limit)) return false;
  return !before || std::abs(now) > std::abs(*before) * limit_growth;
}

}  // namespace

std::optional<std::string> check_transform_limits(const SymbolInstance& now, const SymbolInstance* before) {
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
  if (too_far(now.pivot.x, was([](const SymbolInstance& s) { return s.pivot.x; }), position_limit_px) ||
      too_far(now.pivot.y, was([](const SymbolInstance& s) { return s.pivot.y; }), position_limit_px)) {
    return "its transformation point (" + format_number(now.pivot.x) + ", " + format_number(now.pivot.y) +
           ") is more than " + format_number(limit_shown) + " px from the symbol's origin";
  }
  if (too_far(t.sx, was([](const SymbolInstance& s) { return s.xform.sx; }), scale_limit) ||
      too_far(t.sy, was([](const SymbolInstance& s) { return s.xform.sy; }), scale_limit)) {
    return "its scale (" + format_number(t.sx * percent) + "% by " + format_number(t.sy * percent) +
           "%) is beyond " + format_number(limit_shown) + "%";
  }
  return std::nullopt;
}

std::expected<void, CoreError> check_new_elements(const Document& doc, TimelineRef tl, const ElementList& elements) {
  for (const auto& element : elements) {
    if (const auto* instance = std::get_if<SymbolInstance>(&element->type)) {
      const auto placed = doc.symbol(instance->symbol);
      if (!placed) return std::unexpected(placed.error());
      if (!tl.is_root()) {
        const auto edited = doc.symbol(*tl.symbol);
        if (!edited) return std::unexpected(edited.error());
        if (instance->symbol == *tl.symbol || symbol_reaches(doc, instance->symbol, *tl.symbol)) {
          return std::unexpected(CoreError::cycle("Cannot place " + single_quoted((*placed)->name) + " inside " +
                                                  single_quoted((*edited)->name) + ": the symbol would contain itself."));
        }
      }
      if (!is_finite(instance->xform)) return refuse("Instance transform must be finite.");
      if (has_non_finite(instance->color)) return refuse("Colour effect values must be finite numbers.");
      if (auto reason = check_transform_limits(*instance, nullptr)) {
        return refuse("The instance of " + single_quoted((*placed)->name) + " is transformed too far: " + *reason + ".");
      }
    } else if (const auto* bitmap = std::get_if<BitmapElement>(&element->type)) {
      const auto asset = doc.asset(bitmap->asset);
      if (!asset) return std::unexpected(asset.error());
      if (!std::holds_alternative<AssetKind::Bitmap>((*asset)->kind.type)) {
        return refuse("A bitmap element must reference an image asset.");
      }
      if (has_non_finite(bitmap->color)) return refuse("Colour effect values must be finite numbers.");
    } else if (const auto* path = std::get_if<VectorPath>(&element->type)) {
      if (const auto name = first_non_finite(*path)) {
        return refuse("Shape values must be finite numbers (its " + std::string(*name) + " is not).");
      }
    }
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Element lists

MergeDownSplit split_merge_down_elements(const ElementList& elements, const std::vector<ElementId>& ids) {
  MergeDownSplit split;
  for (const auto& element : elements) {
    const auto* path = std::get_if<VectorPath>(&element->type);
    const bool listed = std::find(ids.begin(), ids.end(), element->id()) != ids.end();
    const bool one_of_two = path && (path->stroke.has_value() != path->fill.has_value());
    (listed && one_of_two ? split.merge : split.rest).push_back(element);
  }
  return split;
}

ElementList share_split_pieces(std::vector<VectorPath> pieces, const VectorPath& source, std::uint64_t& ids) {
  ElementList shared;
  shared.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    VectorPath& piece = pieces[i];
    piece.id = i == 0 ? source.id : ElementId{ids++};
    std::uint32_t node_id = 0;
    for (auto& contour : piece.contours) {
      for (auto& node : contour.nodes) node.id = node_id++;
    }
    shared.push_back(std::make_shared<Element>(Element{std::move(piece)}));
  }
  return shared;
}

std::optional<std::size_t> first_listed_position(const ElementList& elements, const std::vector<ElementId>& ids) {
  assert(!ids.empty() && "an empty selection is refused before its position is looked for");
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (std::find(ids.begin(), ids.end(), elements[i]->id()) != ids.end()) return i;
  }
  return std::nullopt;
}

bool nodes_all_finite(const std::vector<PathNode>& nodes) {
  const auto finite = [](Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  return std::all_of(nodes.begin(), nodes.end(),
                     [&](const PathNode& n) { return finite(n.p) && finite(n.hi) && finite(n.ho); });
}

std::optional<std::string_view> first_bad_sample(const PenSamples& samples) {
  for (const auto& s : samples) {
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return "pen sample position";
    if (!std::isfinite(s.pressure)) return "pen sample pressure";
    if (!std::isfinite(s.tilt_x) || !std::isfinite(s.tilt_y)) return "pen sample tilt";
    if (!std::isfinite(s.t_ms)) return "pen sample time";
  }
  return std::nullopt;
}

std::optional<std::string> check_guide_positions(const std::vector<Guide>& guides) {
  for (const auto& guide : guides) {
    if (std::isfinite(guide.pos) && std::abs(guide.pos) <= guide_pos_max_px) continue;
    const std::string limit = format_number(guide_pos_max_px);
    return "guide position " + format_number(guide.pos) + " is not a number between -" + limit + " and " + limit +
           " px";
  }
  return std::nullopt;
}

bool symbol_name_taken(const SymbolMap& symbols, std::string_view name, SymbolId except) {
  return std::any_of(symbols.begin(), symbols.end(),
                     [&](const auto& entry) { return entry.first != except && entry.second->name == name; });
}

std::vector<std::string> pair_texts(std::vector<FrameLabel> pairs) {
  std::vector<std::string> texts;
  texts.reserve(pairs.size());
  for (auto& pair : pairs) texts.push_back(std::move(pair.label));
  return texts;
}

// ---------------------------------------------------------------------------------------------
// Apply: the frame

namespace {

using Result = std::expected<ApplyOutcome, CoreError>;

// 1,000,000 frames at 24 fps last 11.6 hours; the message rounds down.
constexpr int frame_limit_hours_at_24 = 11;

Result run(Document& doc, const Command::DocumentRename& k);
Result run(Document& doc, const Command::StageSetSize& k);
Result run(Document& doc, const Command::StageSetBackground& k);
Result run(Document& doc, const Command::StageSetGuides& k);
Result run(Document& doc, const Command::SetFps& k);
Result run(Document& doc, const Command::LayerCreate& k);
Result run(Document& doc, const Command::LayerDelete& k);
Result run(Document& doc, const Command::LayerRename& k);
Result run(Document& doc, const Command::LayerReorder& k);
Result run(Document& doc, const Command::LayerSetProps& k);
Result run(Document& doc, const Command::LayerSetParent& k);
Result run(Document& doc, const Command::LayerSetRole& k);
Result run(Document& doc, const Command::LayerDuplicate& k);
Result run(Document& doc, const Command::InsertFrames& k);
Result run(Document& doc, const Command::RemoveFrames& k);
Result run(Document& doc, const Command::InsertKeyframe& k);
Result run(Document& doc, const Command::ClearKeyframe& k);
Result run(Document& doc, const Command::ConvertToKeyframes& k);
Result run(Document& doc, const Command::ClearFrames& k);
Result run(Document& doc, const Command::PasteFrames& k);
Result run(Document& doc, const Command::MoveFrames& k);
Result run(Document& doc, const Command::ReverseFrames& k);
Result run(Document& doc, const Command::SetSpanEnd& k);
Result run(Document& doc, const Command::SetLabel& k);

Result run(Document& doc, const Command::Batch& k) {
  ApplyOutcome outcome;
  for (std::size_t i = 0; i < k.commands.size(); ++i) {
    auto step = doc.apply(k.commands[i]);
    if (!step) return std::unexpected(batch_error(i, k.commands[i], std::move(step.error())));
    outcome.created.insert(outcome.created.end(), step->created.begin(), step->created.end());
    outcome.diagnostics.insert(outcome.diagnostics.end(), step->diagnostics.begin(), step->diagnostics.end());
    if (step->message) outcome.message = outcome.message ? *outcome.message + "\n" + *step->message : *step->message;
  }
  return outcome;
}

}  // namespace

std::expected<ApplyOutcome, CoreError> Document::apply(const Command& command) {
  // Before anything else, the kind's own fields included.
  if (const auto extent = command.frame_extent(); extent && *extent > frame_extent_max) {
    return refuse("Frame numbers are limited to " + std::to_string(frame_extent_max) + " (about " +
                  std::to_string(frame_limit_hours_at_24) + " hours at 24 fps).");
  }
  return std::visit(
      [&](const auto& kind) -> Result {
        using K = std::remove_cvref_t<decltype(kind)>;
        if constexpr (exec::family_kind<K>) {
          return exec::run(*this, kind);
        } else {
          return run(*this, kind);
        }
      },
      command.kind);
}

// ---------------------------------------------------------------------------------------------
// Document and stage

namespace {

Result run(Document& doc, const Command::DocumentRename& k) {
  auto name = validate_name(k.name, "Document name");
  if (!name) return std::unexpected(name.error());
  doc.name = std::move(*name);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::StageSetSize& k) {
  if (k.width == 0 || k.height == 0 || k.width > stage_side_max_px || k.height > stage_side_max_px) {
    return refuse("Stage size must be between 1 and " + std::to_string(stage_side_max_px) + " pixels.");
  }
  doc.stage.width = k.width;
  doc.stage.height = k.height;
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::StageSetBackground& k) {
  doc.stage.background = k.color;
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::StageSetGuides& k) {
  if (k.guides.size() > guide_count_max) {
    return refuse("A document holds at most " + std::to_string(guide_count_max) + " guides; " +
                  std::to_string(k.guides.size()) + " were given.");
  }
  if (auto bad = check_guide_positions(k.guides)) return refuse("The guides were not changed: " + *bad + ".");
  doc.stage.guides = k.guides;
  return ApplyOutcome{};
}

// Document::set_fps: stores the reduced rate and, when asked, re-times every timeline so that
// the animation keeps its duration in seconds.
Result run(Document& doc, const Command::SetFps& k) {
  const auto rate = check_fps(k.fps.num, k.fps.den);
  if (!rate) return refuse(rate.error());
  const Fps old_rate = doc.stage.fps;
  doc.stage.fps = *rate;
  if (!k.scale_spans || *rate == old_rate) return ApplyOutcome{};

  if (auto done = rescale_spans(*rate, old_rate, doc.root.layers, "main timeline"); !done) return refuse(done.error());
  for (auto& [id, slot] : doc.symbols) {
    SymbolDef& symbol = shared_mut(slot);
    if (auto done = rescale_spans(*rate, old_rate, symbol.timeline.layers, "symbol " + single_quoted(symbol.name)); !done) {
      return refuse(done.error());
    }
  }
  ApplyOutcome outcome;
  outcome.message = "Re-timed keyframes from " + old_rate.to_text() + " to " + rate->to_text() +
                    " fps; audio keeps its time positions.";
  return outcome;
}

// ---------------------------------------------------------------------------------------------
// Layers

constexpr std::array<Rgba8, 8> new_layer_palette{{
    {0x4f, 0x8f, 0xff, 255},
    {0xff, 0x6b, 0x6b, 255},
    {0x3c, 0xc4, 0x7c, 255},
    {0xff, 0xb3, 0x47, 255},
    {0xb3, 0x7f, 0xeb, 255},
    {0x2e, 0xc4, 0xc4, 255},
    {0xe8, 0x6b, 0xc1, 255},
    {0x9e, 0x9e, 0x40, 255},
}};
constexpr Rgba8 camera_layer_color{0x88, 0x88, 0x88, 255};

}  // namespace

CameraState stage_view(const Document& doc) {
  return CameraState{doc.stage.width / 2.0, doc.stage.height / 2.0, 1.0, 0.0};
}

namespace {

std::size_t position_of(const LayerList& layers, LayerId id) {
  const auto it = std::find_if(layers.begin(), layers.end(), [id](const SharedLayer& l) { return l->id == id; });
  return static_cast<std::size_t>(it - layers.begin());
}

bool has_camera_layer(const LayerList& layers) {
  return std::any_of(layers.begin(), layers.end(), [](const SharedLayer& l) { return l->kind == LayerKind::Camera; });
}

std::string_view default_layer_base(LayerKind kind) {
  switch (kind) {
    case LayerKind::Folder: return "Folder";
    case LayerKind::Audio: return "Audio";
    default: return "Layer";
  }
}

Result run(Document& doc, const Command::LayerCreate& k) {
  TimelineRef target = k.tl;
  std::uint32_t length = 0;
  if (k.kind == LayerKind::Audio) {
    if (!k.tl.is_root()) {
      return std::unexpected(
          CoreError::unsupported("Audio layers can only be added to the main timeline, not inside symbols."));
    }
  } else if (k.kind == LayerKind::Camera) {
    if (!k.tl.is_root()) {
      return std::unexpected(CoreError::unsupported("The camera belongs to the main timeline, not to symbols."));
    }
    if (has_camera_layer(doc.root.layers)) return refuse("This document already has a camera layer.");
    length = timeline_length(doc.root.layers);
  } else {
    const auto layers = doc.timeline(k.tl);
    if (!layers) return std::unexpected(layers.error());
    length = timeline_length(**layers);
  }
  if (k.kind == LayerKind::Audio || k.kind == LayerKind::Camera) target = TimelineRef::root();

  std::string name;
  if (k.name) {
    auto valid = validate_name(*k.name, "Layer name");
    if (!valid) return std::unexpected(valid.error());
    name = std::move(*valid);
  } else if (k.kind == LayerKind::Camera) {
    name = "Camera";
  } else {
    name = unique_layer_name(doc, target, default_layer_base(k.kind));
  }

  const LayerId id{doc.next_id++};
  const auto layers = doc.timeline_mut(target);
  if (!layers) return std::unexpected(layers.error());
  LayerList& list = **layers;
  const Rgba8 color =
      k.kind == LayerKind::Camera ? camera_layer_color : new_layer_palette[list.size() % new_layer_palette.size()];
  auto layer = std::make_shared<Layer>(Layer::create(id, std::move(name), k.kind, color, length));
  if (k.kind == LayerKind::Camera) layer->keys.at(0)->camera = stage_view(doc);
  const std::size_t at = k.index ? static_cast<std::size_t>(std::min<std::uint64_t>(*k.index, list.size())) : 0;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(layer));

  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(id));
  return outcome;
}

Result run(Document& doc, const Command::LayerDelete& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  LayerList& list = **layers;
  const auto found = find_layer(list, k.layer);
  if (!found) return std::unexpected(found.error());
  if (list.size() == 1) return refuse("A timeline must keep at least one layer.");
  // Checked before the removal, which leaves the same layers behind.
  const bool only_folders_left = std::all_of(list.begin(), list.end(), [&](const SharedLayer& l) {
    return l->id == k.layer || l->kind == LayerKind::Folder;
  });
  if (only_folders_left) return refuse("A timeline must keep at least one layer that is not a folder.");

  const std::size_t at = position_of(list, k.layer);
  const SharedLayer removed = list[at];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  std::size_t moved = 0;
  for (auto& slot : list) {
    if (slot->parent != removed->id) continue;
    shared_layer_mut(slot).parent = removed->parent;
    ++moved;
  }
  ApplyOutcome outcome;
  if (moved > 0) {
    outcome.message = std::to_string(moved) + (removed->role == LayerRole::Mask
                                                   ? " layer(s) are no longer masked."
                                                   : " layer(s) moved out of the deleted folder.");
  }
  return outcome;
}

Result run(Document& doc, const Command::LayerRename& k) {
  auto name = validate_name(k.name, "Layer name");
  if (!name) return std::unexpected(name.error());
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto layer = find_layer_mut(**layers, k.layer);
  if (!layer) return std::unexpected(layer.error());
  (*layer)->name = std::move(*name);
  return ApplyOutcome{};
}

// The layer and every layer whose parents lead to it, in list order, taken out of the list.
LayerList take_layer_block(LayerList& list, LayerId id) {
  const auto positions = layer_subtree_positions(list, 0, list.size(), id);
  LayerList block = take_at_positions(list, positions);
  std::reverse(block.begin(), block.end());
  return block;
}

void move_layer_block(LayerList& list, LayerList block, std::size_t at) {
  at = std::min(at, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(block.begin()),
              std::make_move_iterator(block.end()));
}

Result run(Document& doc, const Command::LayerReorder& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  LayerList& list = **layers;
  if (const auto found = find_layer(list, k.layer); !found) return std::unexpected(found.error());
  LayerList block = take_layer_block(list, k.layer);
  move_layer_block(list, std::move(block), static_cast<std::size_t>(std::min<std::uint64_t>(k.to_index, list.size())));
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::LayerSetProps& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer_mut(**layers, k.layer);
  if (!found) return std::unexpected(found.error());
  Layer& layer = **found;
  if (k.visible) layer.visible = *k.visible;
  if (k.locked) layer.locked = *k.locked;
  if (k.outline) layer.outline = *k.outline;
  if (k.color) layer.color = *k.color;
  if (k.muted) layer.muted = *k.muted;
  if (k.solo) layer.solo = *k.solo;
  return ApplyOutcome{};
}

// How many levels the layer's block reaches below the layer itself (0 for a layer with nothing
// inside it).
int block_height(const LayerList& list, LayerId id) {
  int height = 0;
  for (std::size_t p : layer_subtree_positions(list, 0, list.size(), id)) {
    if (list[p]->id == id) continue;
    // Block members reach the layer through parents that all exist.
    int steps = 1;
    std::optional<LayerId> next = list[p]->parent;
    for (; next && *next != id && steps < parent_chain_limit; ++steps) {
      const auto parent = find_layer(list, *next);
      if (!parent) break;
      next = (*parent)->parent;
    }
    height = std::max(height, steps);
  }
  return height;
}

Result run(Document& doc, const Command::LayerSetParent& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  LayerList& list = **layers;
  const auto found = find_layer(list, k.layer);
  if (!found) return std::unexpected(found.error());
  const Layer& moved = **found;

  if (k.parent) {
    const auto parent_found = find_layer(list, *k.parent);
    if (!parent_found) return std::unexpected(parent_found.error());
    const Layer& parent = **parent_found;
    const bool mask = parent.role == LayerRole::Mask;
    if (!mask && parent.kind != LayerKind::Folder) return refuse(single_quoted(parent.name) + " is not a folder or a mask layer.");
    const bool maskable = (moved.kind == LayerKind::Normal || moved.kind == LayerKind::Raster) &&
                          moved.role == LayerRole::Normal;
    if (mask && !maskable) {
      return refuse("Only drawing and paint layers can be masked; " + single_quoted(moved.name) + " cannot go under mask " +
                    single_quoted(parent.name) + ".");
    }
    if (parent.id == moved.id || is_inside(list, parent.id, moved.id)) {
      return std::unexpected(CoreError::cycle("Folder " + single_quoted(moved.name) + " cannot be put inside itself."));
    }
    // The deepest layer of the moved block must stay within the nesting limit, not only the layer
    // itself: deeper chains would escape the parent walks that find locked and hidden folders.
    if (layer_depth(list, parent.id) + 1 + block_height(list, moved.id) > parent_steps_max) {
      return refuse("Folders can be nested at most " + std::to_string(parent_steps_max) + " deep.");
    }
  }

  (*find_layer_mut(list, k.layer))->parent = k.parent;
  if (!k.parent) return ApplyOutcome{};

  const std::size_t parent_at = position_of(list, *k.parent);
  const std::size_t layer_at = position_of(list, k.layer);
  bool stays = parent_at < layer_at;
  for (std::size_t i = parent_at + 1; stays && i < layer_at; ++i) stays = is_inside(list, list[i]->id, *k.parent);
  if (!stays) {
    LayerList block = take_layer_block(list, k.layer);
    move_layer_block(list, std::move(block), position_of(list, *k.parent) + 1);
  }
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::LayerSetRole& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  LayerList& list = **layers;
  const auto found = find_layer(list, k.layer);
  if (!found) return std::unexpected(found.error());
  const Layer& layer = **found;
  if (!(layer.kind == LayerKind::Normal || layer.kind == LayerKind::Raster)) {
    return refuse("Only drawing and paint layers can be masks or guides; " + single_quoted(layer.name) + " is not one.");
  }
  if (layer.role == k.role) return ApplyOutcome{};
  if (const auto mask = mask_of(list, layer.id)) {
    return refuse(layer_quoted(layer) + " is masked by " + single_quoted((*find_layer(list, *mask))->name) +
                  "; take it out of the mask first.");
  }

  ApplyOutcome outcome;
  const std::optional<LayerId> own_parent = layer.parent;
  const std::string name = layer.name;
  if (layer.role == LayerRole::Mask) {
    std::size_t released = 0;
    for (auto& slot : list) {
      if (slot->parent != k.layer) continue;
      shared_layer_mut(slot).parent = own_parent;
      ++released;
    }
    if (released > 0) outcome.message = std::to_string(released) + " layer(s) are no longer masked.";
  }
  (*find_layer_mut(list, k.layer))->role = k.role;

  if (k.role == LayerRole::Mask) {
    const std::size_t below = position_of(list, k.layer) + 1;
    if (below < list.size()) {
      const Layer& next = *list[below];
      if ((next.kind == LayerKind::Normal || next.kind == LayerKind::Raster) && next.role == LayerRole::Normal &&
          next.parent == own_parent) {
        Layer& masked = shared_layer_mut(list[below]);
        masked.parent = k.layer;
        outcome.message = layer_quoted(masked) + " is now masked by " + single_quoted(name) + ".";
      }
    }
  }
  return outcome;
}

Result run(Document& doc, const Command::LayerDuplicate& k) {
  const auto layers = doc.timeline(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer(**layers, k.layer);
  if (!found) return std::unexpected(found.error());
  const Layer& source = **found;
  if (source.kind == LayerKind::Camera) return refuse("This document already has a camera layer.");

  const LayerId id{doc.next_id++};
  std::uint64_t ids = doc.next_id;
  auto copy = std::make_shared<Layer>(source);
  copy->id = id;
  copy->name = fit_name(source.name, " copy");
  copy->keys = frames::copy_keys_with_new_ids(source.keys, ids);
  for (auto& clip : copy->clips) clip.id = ClipId{ids++};
  doc.next_id = std::max(doc.next_id, ids);

  const auto editable = doc.timeline_mut(k.tl);
  if (!editable) return std::unexpected(editable.error());
  LayerList& list = **editable;
  const std::size_t at = position_of(list, k.layer);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at == list.size() ? 0 : at), std::move(copy));

  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(id));
  return outcome;
}

// ---------------------------------------------------------------------------------------------
// Frames and keyframes

// Keys made inside a tween hold its in-between state, computed by the tween module.
const TweenRoutines& tweens() {
  static const TweenRoutines routines = tween_routines();
  return routines;
}

// Main-timeline camera layers without any keyframe among the listed ids: they get the stage
// view on every keyframe the edit gives them.
std::vector<LayerId> camera_layers_without_keys(const Document& doc, TimelineRef tl, const Command::Layers& ids) {
  std::vector<LayerId> found;
  if (!tl.is_root()) return found;
  for (const auto& layer : doc.root.layers) {
    if (layer->kind == LayerKind::Camera && layer->keys.empty() &&
        std::find(ids.begin(), ids.end(), layer->id) != ids.end()) {
      found.push_back(layer->id);
    }
  }
  return found;
}

// Document::fill_camera_views
void fill_camera_views(Document& doc, const std::vector<LayerId>& noted) {
  const CameraState view = stage_view(doc);
  for (auto& slot : doc.root.layers) {
    if (std::find(noted.begin(), noted.end(), slot->id) == noted.end()) continue;
    const bool missing = std::any_of(slot->keys.begin(), slot->keys.end(), [](const auto& e) { return !e.second->camera; });
    if (!missing) continue;
    for (auto& [frame, key] : shared_layer_mut(slot).keys) {
      if (!key->camera) shared_keyframe_mut(key).camera = view;
    }
  }
}

struct FrameTargets {
  // The listed layers' slots, in the order listed; a kind makes a layer private only when it
  // changes it, so layers it passes over stay shared with other copies of the document.
  std::vector<SharedLayer*> slots;
  std::vector<LayerId> cameras;
};

SharedLayer* slot_of(LayerList& layers, LayerId id) {
  const auto it = std::find_if(layers.begin(), layers.end(), [id](const SharedLayer& l) { return l->id == id; });
  return it == layers.end() ? nullptr : &*it;
}

// The common start of the multi-layer kinds: the timeline for change, the camera layers noted,
// an empty selection refused, every listed layer looked up.
std::expected<FrameTargets, CoreError> frame_targets(Document& doc, TimelineRef tl, const Command::Layers& ids) {
  const auto layers = doc.timeline_mut(tl);
  if (!layers) return std::unexpected(layers.error());
  FrameTargets targets;
  targets.cameras = camera_layers_without_keys(doc, tl, ids);
  if (ids.empty()) return refuse("Nothing is selected.");
  for (LayerId id : ids) {
    SharedLayer* slot = slot_of(**layers, id);
    if (!slot) return std::unexpected(find_layer(**layers, id).error());
    targets.slots.push_back(slot);
  }
  return targets;
}

// The read-only form, for the kinds that check the selection before they change anything.
std::expected<LayerList, CoreError> listed_layers(const Document& doc, TimelineRef tl, const Command::Layers& ids) {
  const auto layers = doc.timeline(tl);
  if (!layers) return std::unexpected(layers.error());
  if (ids.empty()) return refuse("Nothing is selected.");
  LayerList found;
  for (LayerId id : ids) {
    const auto it = std::find_if((*layers)->begin(), (*layers)->end(), [id](const SharedLayer& l) { return l->id == id; });
    if (it == (*layers)->end()) return std::unexpected(find_layer(**layers, id).error());
    found.push_back(*it);
  }
  return found;
}

std::string join_names(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

std::expected<void, CoreError> frame_edit(std::expected<void, std::string> done) {
  if (!done) return refuse(std::move(done.error()));
  return {};
}

Result run(Document& doc, const Command::InsertFrames& k) {
  if (auto ok = check_frame_count(k.count); !ok) return std::unexpected(ok.error());
  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  const auto& slots = targets->slots;
  if (std::none_of(slots.begin(), slots.end(), [](const SharedLayer* l) { return holds_frames(**l); })) {
    return refuse("Audio layers have no frames; select a drawing layer to insert frames.");
  }
  for (SharedLayer* slot : slots) {
    if (holds_frames(**slot)) frames::insert_frames(shared_layer_mut(*slot), k.at, k.count);
  }
  fill_camera_views(doc, targets->cameras);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::RemoveFrames& k) {
  if (auto ok = check_frame_count(k.count); !ok) return std::unexpected(ok.error());
  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  for (SharedLayer* slot : targets->slots) {
    if (holds_frames(**slot) && k.start < (*slot)->length) frames::remove_frames(shared_layer_mut(*slot), k.start, k.count);
  }
  return ApplyOutcome{};
}

bool key_starts_at(const Layer& layer, std::uint32_t frame) { return frame < layer.length && layer.keys.contains(frame); }

Result run(Document& doc, const Command::InsertKeyframe& k) {
  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  // Camera keyframes always copy the view, so a blank one there is a copy too.
  const auto blank_on = [&](const Layer& layer) { return k.blank && layer.kind != LayerKind::Camera; };
  std::uint64_t ids = doc.next_id;
  std::vector<std::string> skipped;
  std::size_t inserted = 0;
  for (SharedLayer* slot : targets->slots) {
    if (!holds_frames(**slot)) continue;
    if (key_starts_at(**slot, k.at)) {
      skipped.push_back((*slot)->name);
      continue;
    }
    Layer& layer = shared_layer_mut(*slot);
    if (auto ok = frame_edit(frames::insert_keyframe(layer, k.at, blank_on(layer), ids, tweens())); !ok) {
      return std::unexpected(ok.error());
    }
    ++inserted;
  }
  doc.next_id = std::max(doc.next_id, ids);

  if (inserted == 0) {
    if (skipped.empty()) return refuse("No drawing layer was selected.");
    return refuse("Frame " + frame_text(k.at) + " is already a keyframe on " + join_names(skipped) + ".");
  }
  fill_camera_views(doc, targets->cameras);
  ApplyOutcome outcome;
  if (!skipped.empty()) outcome.message = "Already a keyframe on: " + join_names(skipped);
  return outcome;
}

Result run(Document& doc, const Command::ClearKeyframe& k) {
  const std::uint32_t end = k.end ? *k.end : k.at + 1;
  if (auto ok = check_frame_range(k.at, end); !ok) return std::unexpected(ok.error());
  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());

  std::vector<std::string> first_kept;
  std::size_t cleared = 0;
  for (SharedLayer* slot : targets->slots) {
    if (k.at == 0 && (*slot)->length != 0 && (*slot)->keys.contains(0)) first_kept.push_back((*slot)->name);
    const auto keys = frames::keys_in_range(**slot, k.at, end);
    if (keys.empty()) continue;
    Layer& layer = shared_layer_mut(*slot);
    for (std::uint32_t frame : keys) {
      if (auto ok = frame_edit(frames::clear_keyframe(layer, frame)); !ok) return std::unexpected(ok.error());
      ++cleared;
    }
  }
  if (cleared == 0) {
    const auto layers = doc.timeline(k.tl);
    if (!layers) return std::unexpected(layers.error());
    const auto why = frames::explain_no_key_to_clear(layers_by_ids(k.layers, **layers), k.at, end);
    return refuse(why ? *why : "There is no keyframe to clear in the selected frames.");
  }
  ApplyOutcome outcome;
  if (!first_kept.empty()) {
    outcome.message = "The first keyframe stays on " + join_names(first_kept) + " (a layer always starts with a keyframe).";
  }
  return outcome;
}

Result run(Document& doc, const Command::ConvertToKeyframes& k) {
  if (auto ok = check_frame_range(k.start, k.end); !ok) return std::unexpected(ok.error());
  const auto listed = listed_layers(doc, k.tl, k.layers);
  if (!listed) return std::unexpected(listed.error());
  if (auto already = frames::check_convert(*listed, k.start, k.end, k.blank)) return refuse(std::move(*already));

  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  std::uint64_t ids = doc.next_id;
  for (SharedLayer* slot : targets->slots) {
    if (!holds_frames(**slot)) continue;
    auto done =
        frame_edit(frames::convert_to_keyframes(shared_layer_mut(*slot), k.start, k.end, k.blank, ids, tweens()));
    if (!done) return std::unexpected(done.error());
  }
  doc.next_id = std::max(doc.next_id, ids);
  fill_camera_views(doc, targets->cameras);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::ClearFrames& k) {
  if (auto ok = check_frame_range(k.start, k.end); !ok) return std::unexpected(ok.error());
  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  std::uint64_t ids = doc.next_id;
  for (SharedLayer* slot : targets->slots) {
    if (!holds_frames(**slot)) continue;
    if (auto ok = frame_edit(frames::clear_frames(shared_layer_mut(*slot), k.start, k.end, ids, tweens())); !ok) {
      return std::unexpected(ok.error());
    }
  }
  doc.next_id = std::max(doc.next_id, ids);
  fill_camera_views(doc, targets->cameras);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::ReverseFrames& k) {
  if (auto ok = check_frame_range(k.start, k.end); !ok) return std::unexpected(ok.error());
  const auto listed = listed_layers(doc, k.tl, k.layers);
  if (!listed) return std::unexpected(listed.error());
  if (auto same = frames::check_reverse(*listed, k.start, k.end)) return refuse(std::move(*same));

  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  std::uint64_t ids = doc.next_id;
  for (SharedLayer* slot : targets->slots) {
    const std::uint32_t e = std::min(k.end, (*slot)->length);
    if (!holds_frames(**slot) || std::uint64_t{e} <= std::uint64_t{k.start} + 1) continue;
    frames::reverse_frames(shared_layer_mut(*slot), k.start, k.end, ids, tweens());
  }
  doc.next_id = std::max(doc.next_id, ids);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::SetSpanEnd& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto layer = find_layer_mut(**layers, k.layer);
  if (!layer) return std::unexpected(layer.error());
  if (auto ok = frame_edit(frames::set_span_end(**layer, k.key, k.end)); !ok) return std::unexpected(ok.error());
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::SetLabel& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto layer = find_layer_mut(**layers, k.layer);
  if (!layer) return std::unexpected(layer.error());
  if (!key_starts_at(**layer, k.frame)) {
    return refuse("Frame labels belong to keyframes; frame " + frame_text(k.frame) + " is not a keyframe.");
  }
  if (char_count(k.label) > name_limit_chars || k.label.find_first_of("\r\n") != std::string::npos) {
    return refuse("Frame labels must be a single line of at most " + std::to_string(name_limit_chars) +
                  " characters.");
  }
  shared_keyframe_mut((*layer)->keys.at(k.frame)).label = std::string(trim_white_space(k.label));
  return ApplyOutcome{};
}

// ---------------------------------------------------------------------------------------------
// Paste and move

using ClipKeys = std::vector<std::pair<std::uint32_t, Keyframe>>;

// Whether frames of this content may land on the target layer.
std::expected<void, CoreError> check_paste_targets(const Layer& target, const ClipKeys& keys) {
  bool paint = false;
  bool vector = false;
  bool camera = false;
  for (const auto& [offset, key] : keys) {
    camera = camera || key.camera.has_value();
    for (const auto& element : key.elements) {
      (std::holds_alternative<Raw>(element->type) ? paint : vector) = true;
    }
  }
  const std::string who = layer_quoted(target);
  const std::string not_camera = who + " is not the camera layer; camera frames can only go to the camera layer.";
  switch (target.kind) {
    case LayerKind::Raster:
      if (vector) return refuse(who + " is a paint layer; vector frames can only go to drawing layers.");
      if (camera) return refuse(not_camera);
      return {};
    case LayerKind::Audio: return refuse("Cannot paste frames into audio layer " + single_quoted(target.name) + ".");
    case LayerKind::Camera:
      if (paint || vector) return refuse(who + " is the camera layer; frames with drawings or paint cannot go there.");
      return {};
    case LayerKind::Normal:
      if (paint) return refuse(who + " is a drawing layer; paint frames can only go to paint layers.");
      if (camera) return refuse(not_camera);
      return {};
    case LayerKind::Folder:
      return refuse(who + " is a folder; frames can only go to drawing, paint or camera layers.");
  }
  return {};
}

// Layer::fill_pasted_camera_views: camera keyframes arriving without a view take the one the
// camera layer has where they land, or that of a camera keyframe before them among them.
std::size_t fill_pasted_camera_views(const Layer& target, std::uint32_t at, ClipKeys& keys, CameraState fallback) {
  if (target.kind != LayerKind::Camera) return 0;
  CameraState running = fallback;
  if (auto it = target.keys.upper_bound(at); it != target.keys.begin()) {
    --it;
    if (it->second->camera) running = *it->second->camera;
  }
  std::size_t filled = 0;
  for (auto& [offset, key] : keys) {
    if (key.camera) {
      running = *key.camera;
    } else {
      key.camera = running;
      ++filled;
    }
  }
  return filled;
}

ApplyOutcome camera_fill_outcome(std::size_t filled, std::uint32_t at) {
  ApplyOutcome outcome;
  if (filled != 0) {
    outcome.message = std::to_string(filled) +
                      " keyframe(s) reached the camera layer without a camera view; each now holds the view the "
                      "camera layer had at frame " +
                      frame_text(at) + ", where the frames landed, or that of a camera keyframe before it among those frames.";
  }
  return outcome;
}

// The paste's own checks of the copied keyframes, which come from outside the document.
std::expected<void, CoreError> check_clip_keys(const Document& doc, TimelineRef tl, const FramesClip& clip) {
  ElementList elements;
  for (const auto& layer : clip.layers) {
    for (const auto& [offset, key] : layer.keys) {
      if (key.tween && has_non_finite(key.tween->ease)) return refuse("Ease values must be finite numbers.");
      if (key.camera && !camera_view_valid(*key.camera)) {
        return refuse("Camera values must be finite and the zoom between 1% and 10000%.");
      }
      if (key.motion && !nodes_all_finite(key.motion->contour.nodes)) {
        return refuse("A motion path needs at least two distinct, finite points.");
      }
      elements.insert(elements.end(), key.elements.begin(), key.elements.end());
    }
  }
  return check_new_elements(doc, tl, elements);
}

// One clip layer onto one target: the target checks, the camera views, the frames.
std::expected<std::size_t, CoreError> paste_onto(Layer& target, std::uint32_t at, ClipLayer clip, bool overwrite,
                                                 bool hold, CameraState fallback, std::uint64_t& ids) {
  if (auto ok = check_paste_targets(target, clip.keys); !ok) return std::unexpected(ok.error());
  const std::size_t filled = fill_pasted_camera_views(target, at, clip.keys, fallback);
  if (auto ok = frame_edit(frames::paste_frames(target, at, clip, overwrite, hold, ids, tweens())); !ok) {
    return std::unexpected(ok.error());
  }
  return filled;
}

Result run(Document& doc, const Command::PasteFrames& k) {
  if (k.clip.layers.empty()) return refuse("There are no copied frames to paste.");
  if (k.clip.layers.size() != k.layers.size()) {
    return refuse("The clipboard holds frames from " + std::to_string(k.clip.layers.size()) + " layer(s) but " +
                  std::to_string(k.layers.size()) + " target layer(s) were given.");
  }
  if (auto ok = check_clip_keys(doc, k.tl, k.clip); !ok) return std::unexpected(ok.error());

  const auto cameras = camera_layers_without_keys(doc, k.tl, k.layers);
  std::uint64_t ids = doc.next_id;
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  std::size_t filled = 0;
  for (std::size_t i = 0; i < k.layers.size(); ++i) {
    const auto target = find_layer_mut(**layers, k.layers[i]);
    if (!target) return std::unexpected(target.error());
    const auto n = paste_onto(**target, k.at, k.clip.layers[i], k.overwrite, k.hold, stage_view(doc), ids);
    if (!n) return std::unexpected(n.error());
    filled += *n;
  }
  doc.next_id = std::max(doc.next_id, ids);
  fill_camera_views(doc, cameras);
  return camera_fill_outcome(filled, k.at);
}

Result run(Document& doc, const Command::MoveFrames& k) {
  if (auto ok = check_frame_range(k.start, k.end); !ok) return std::unexpected(ok.error());
  if (k.layers.empty() || k.layers.size() != k.to_layers.size()) {
    return refuse("Moving frames needs the same number of source and destination layers.");
  }
  const auto cameras = camera_layers_without_keys(doc, k.tl, k.to_layers);
  std::uint64_t ids = doc.next_id;
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());

  std::vector<Layer*> sources;
  std::vector<ClipLayer> clips;
  for (LayerId id : k.layers) {
    const auto source = find_layer_mut(**layers, id);
    if (!source) return std::unexpected(source.error());
    sources.push_back(*source);
    clips.push_back(frames::copy_layer_frames(**source, k.start, k.end, tweens()));
  }
  for (Layer* source : sources) frames::vacate_frames(*source, k.start, k.end);

  std::size_t filled = 0;
  for (std::size_t i = 0; i < k.to_layers.size(); ++i) {
    const auto target = find_layer_mut(**layers, k.to_layers[i]);
    if (!target) return std::unexpected(target.error());
    const auto n = paste_onto(**target, k.to, std::move(clips[i]), true, true, stage_view(doc), ids);
    if (!n) return std::unexpected(n.error());
    filled += *n;
  }
  doc.next_id = std::max(doc.next_id, ids);
  fill_camera_views(doc, cameras);
  return camera_fill_outcome(filled, k.to);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// JSON values

namespace {

json::Value number(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

json::Value number(float v) { return number(static_cast<double>(v)); }

json::Value point(Pt p) { return json::Value::Array{number(p.x), number(p.y)}; }

json::Value color(Rgba8 c) { return c.to_text(); }

json::Value stops(const std::vector<GradientStop>& list) {
  json::Value::Array out;
  out.reserve(list.size());
  for (const auto& stop : list) out.push_back(json_value(stop));
  return out;
}

bool zero_handle(Pt h) { return h.x == 0.0 && h.y == 0.0; }

}  // namespace

json::Value json_value(const Rect& rect) {
  json::Value v;
  v.insert("x0", number(rect.x0));
  v.insert("y0", number(rect.y0));
  v.insert("x1", number(rect.x1));
  v.insert("y1", number(rect.y1));
  return v;
}

json::Value bounds_json_value(const std::optional<Rect>& bounds) {
  if (!bounds) return nullptr;
  return json::Value::Array{number(bounds->x0), number(bounds->y0), number(bounds->x1), number(bounds->y1)};
}

json::Value json_value(const Affine& m) {
  json::Value v;
  v.insert("a", number(m.a));
  v.insert("b", number(m.b));
  v.insert("c", number(m.c));
  v.insert("d", number(m.d));
  v.insert("tx", number(m.tx));
  v.insert("ty", number(m.ty));
  return v;
}

json::Value json_value(const std::optional<Nib>& nib) {
  if (!nib) return nullptr;
  json::Value v;
  v.insert("a", number(nib->a));
  v.insert("b", number(nib->b));
  v.insert("d", number(nib->d));
  return v;
}

json::Value json_value(const Paint& paint) {
  json::Value v;
  if (const auto* solid = std::get_if<Paint::Solid>(&paint.kind)) {
    v.insert("kind", "solid");
    v.insert("color", color(solid->color));
  } else if (const auto* linear = std::get_if<Paint::Linear>(&paint.kind)) {
    v.insert("kind", "linear");
    v.insert("start", point(linear->start));
    v.insert("end", point(linear->end));
    v.insert("stops", stops(linear->stops));
  } else {
    const auto& radial = std::get<Paint::Radial>(paint.kind);
    v.insert("kind", "radial");
    v.insert("center", point(radial.center));
    v.insert("radius", number(radial.radius));
    v.insert("stops", stops(radial.stops));
    if (radial.shape) v.insert("shape", json_value(radial.shape));
  }
  return v;
}

json::Value json_value(const GradientStop& stop) {
  json::Value v;
  v.insert("offset", number(stop.offset));
  v.insert("color", color(stop.color));
  return v;
}

json::Value json_value(const std::optional<StrokeStyle>& stroke) {
  if (!stroke) return nullptr;
  json::Value v;
  v.insert("paint", json_value(stroke->paint));
  v.insert("width", number(stroke->width));
  v.insert("cap", enum_name(stroke->cap));
  v.insert("join", enum_name(stroke->join));
  v.insert("miter_limit", number(stroke->miter_limit));
  v.insert("variable", stroke->variable);
  v.insert("taper_start", number(stroke->taper_start));
  v.insert("taper_end", number(stroke->taper_end));
  if (stroke->nib) v.insert("nib", json_value(stroke->nib));
  return v;
}

json::Value json_value(const PathNode& node) {
  json::Value v;
  v.insert("id", node.id);
  v.insert("p", point(node.p));
  if (!zero_handle(node.hi)) v.insert("hi", point(node.hi));
  if (!zero_handle(node.ho)) v.insert("ho", point(node.ho));
  if (node.w != 1.0f) v.insert("w", number(node.w));
  return v;
}

json::Value json_value(const PenSample& s) {
  return json::Value::Array{number(s.x),      number(s.y),      number(s.pressure),
                            number(s.tilt_x), number(s.tilt_y), number(s.t_ms)};
}

json::Value tilt_json_value(const std::optional<std::pair<float, float>>& tilt) {
  if (!tilt) return nullptr;
  return json::Value::Array{number(tilt->first), number(tilt->second)};
}

json::Value json_value(const BrushSettings& b) {
  json::Value v;
  v.insert("size", number(b.size));
  v.insert("color", color(b.color));
  v.insert("smoothing", number(b.smoothing));
  v.insert("min_width", number(b.min_width));
  v.insert("pressure_gamma", number(b.pressure_gamma));
  v.insert("use_pressure", b.use_pressure);
  v.insert("taper_start", number(b.taper_start));
  v.insert("taper_end", number(b.taper_end));
  v.insert("fit_tolerance", number(b.fit_tolerance));
  if (b.as_fill) v.insert("as_fill", true);
  if (b.merge) v.insert("merge", true);
  return v;
}

json::Value json_value(const RasterBrush& b) {
  json::Value v;
  v.insert("size", number(b.size));
  v.insert("hardness", number(b.hardness));
  v.insert("flow", number(b.flow));
  v.insert("opacity", number(b.opacity));
  v.insert("color", color(b.color));
  v.insert("erase", b.erase);
  v.insert("pressure_size", b.pressure_size);
  v.insert("pressure_flow", b.pressure_flow);
  v.insert("spacing", number(b.spacing));
  return v;
}

json::Value json_value(const ShapeKind& shape) {
  json::Value v;
  std::visit(Overloaded{
                 [&](const ShapeKind::Rectangle& r) {
                   v.insert("shape", "rectangle");
                   v.insert("rect", json_value(r.rect));
                 },
                 [&](const ShapeKind::Ellipse& e) {
                   v.insert("shape", "ellipse");
                   v.insert("rect", json_value(e.rect));
                 },
                 [&](const ShapeKind::Line& l) {
                   v.insert("shape", "line");
                   v.insert("from", point(l.from));
                   v.insert("to", point(l.to));
                 },
                 [&](const ShapeKind::Polygon& p) {
                   v.insert("shape", "polygon");
                   v.insert("center", point(p.center));
                   v.insert("radius", number(p.radius));
                   v.insert("sides", p.sides);
                   v.insert("rotation", number(p.rotation));
                   v.insert("star_ratio", p.star_ratio ? number(*p.star_ratio) : json::Value(nullptr));
                 },
             },
             shape.shape);
  return v;
}

json::Value json_value(const AnyId& id) {
  static constexpr std::array<std::string_view, 5> kind_names{"layer", "element", "symbol", "asset", "clip"};
  json::Value v;
  v.insert("kind", kind_names[static_cast<std::size_t>(id.kind)]);
  v.insert("id", id.id);
  return v;
}

json::Value json_value(const ApplyOutcome& outcome) {
  json::Value::Array created;
  created.reserve(outcome.created.size());
  for (const AnyId& id : outcome.created) created.push_back(json_value(id));
  json::Value v;
  v.insert("created", std::move(created));
  if (outcome.message) v.insert("message", *outcome.message);
  if (!outcome.diagnostics.empty()) {
    json::Value::Array texts(outcome.diagnostics.begin(), outcome.diagnostics.end());
    v.insert("diagnostics", std::move(texts));
  }
  return v;
}

// ---------------------------------------------------------------------------------------------
// Model services

std::expected<Keyframe*, CoreError> drawing_key_mut(Document& doc, TimelineRef tl, LayerId layer_id,
                                                    std::uint32_t frame, bool raster) {
  return keyframe_for_content(doc, tl, layer_id, frame, raster);
}

namespace {

constexpr double full_turn_deg = 360.0;
constexpr double half_turn_deg = 180.0;

// Into (−180, 180].
double normalise_deg(double r) {
  double v = std::fmod(r, full_turn_deg);
  if (v <= -half_turn_deg) v += full_turn_deg;
  else if (v > half_turn_deg) v -= full_turn_deg;
  return v;
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace

Xform transform_xform(const Xform& t, Pt pivot, const Affine& m) {
  if (m.a == 1.0 && m.b == 0.0 && m.c == 0.0 && m.d == 1.0) {
    Xform moved = t;
    moved.x += m.tx;
    moved.y += m.ty;
    return moved;
  }
  const Affine own = xform_matrix_about_pivot(t, pivot);
  const Pt origin = m.apply({own.tx, own.ty});
  const Pt x_axis{m.a * own.a + m.c * own.b, m.b * own.a + m.d * own.b};
  const Pt y_axis{m.a * own.c + m.c * own.d, m.b * own.c + m.d * own.d};
  const double theta = degrees(std::atan2(x_axis.y, x_axis.x));
  const double phi = degrees(std::atan2(-y_axis.x, y_axis.y));

  Xform out;
  out.sx = std::hypot(x_axis.x, x_axis.y);
  out.sy = std::hypot(y_axis.x, y_axis.y);
  out.rot = t.rot + normalise_deg(theta - t.rot);
  out.skx = normalise_deg(normalise_deg(phi - theta) + theta - out.rot);
  out.sky = 0.0;
  out.x = origin.x + pivot.x * x_axis.x + pivot.y * y_axis.x;
  out.y = origin.y + pivot.x * x_axis.y + pivot.y * y_axis.y;
  return out;
}

CoreError retime_message(Fps new_rate, std::string_view subject, std::uint64_t from, std::string_view layer_name,
                         std::string_view timeline_label, std::uint64_t to) {
  std::string text = "Scaling spans to " + new_rate.to_text() + " fps would move ";
  text += subject;
  text += ' ';
  text += std::to_string(from);
  text += " on layer '";
  text += layer_name;
  text += "' (";
  text += timeline_label;
  text += ") to frame " + std::to_string(to) + ", past frame " + std::to_string(frame_limit) +
          ", the last a timeline can hold. Choose a lower frame rate, shorten the animation, or change the rate "
          "without scaling spans.";
  return CoreError::invalid(std::move(text));
}

}  // namespace kinu::core
