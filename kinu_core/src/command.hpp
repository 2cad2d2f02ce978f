// The command vocabulary and `Document::apply`: every change of a document is one `Command`,
// checked against the document and carried out on the caller's copy. The payload records that
// kinds carry live with the code that uses them (brush_settings.hpp, raster.hpp, shape.hpp,
// align.hpp, erase_mode.hpp, region_scope.hpp, frames.hpp, model_services.hpp); the checks and edit
// targets that the family sources share are in command_checks.hpp and command_targets.hpp.
//
// Sections:
//   the vocabulary ......... Command with its 71 kinds, labels, wire names and frame extents
//   kind traits ............ one row of facts per kind, checked against the kinds
//   outcome ................ ApplyOutcome, batch_error
//   live strokes ........... raster strokes applied sample by sample
#pragma once

#include "align.hpp"
#include "brush_settings.hpp"
#include "erase_mode.hpp"
#include "frames.hpp"
#include "model.hpp"
#include "model_services.hpp"
#include "raster.hpp"
#include "region_scope.hpp"
#include "shape.hpp"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kinu::core {

// The small enumerations that only commands carry are with the code that reads them:
// Registration in frames.hpp, CameraRepairHow in model_services.hpp, ArrangeOp in align.hpp.

// The vocabulary
//
// One kind per edit, declared in the fixed order of the wire-name table. Frames are 0-based and
// ranges half-open; `tl` is the main timeline unless it names a symbol. Optional fields of the
// partial updates (`LayerSetProps`, `PathEditNode`, `InstanceSet`, `AudioSetClip`) leave the
// property as it is when absent.

struct Command {
  using Ids = std::vector<ElementId>;
  using Layers = std::vector<LayerId>;

  struct DocumentRename {
    std::string name;
  };
  struct StageSetSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  struct StageSetBackground {
    Rgba8 color;
  };
  struct StageSetGuides {
    std::vector<Guide> guides;
  };
  struct SetFps {
    Fps fps;
    bool scale_spans = false;  // re-time keys, first frames and layer ends to keep their seconds
  };
  struct LayerCreate {
    TimelineRef tl;
    std::optional<std::string> name;  // absent: a generated name
    LayerKind kind = LayerKind::Normal;
    std::optional<std::uint64_t> index;  // absent: the top
  };
  struct LayerDelete {
    TimelineRef tl;
    LayerId layer;
  };
  struct LayerRename {
    TimelineRef tl;
    LayerId layer;
    std::string name;
  };
  struct LayerReorder {
    TimelineRef tl;
    LayerId layer;
    std::uint64_t to_index = 0;
  };
  struct LayerSetProps {
    TimelineRef tl;
    LayerId layer;
    std::optional<bool> visible;
    std::optional<bool> locked;
    std::optional<bool> outline;
    std::optional<Rgba8> color;
    std::optional<bool> muted;
    std::optional<bool> solo;
  };
  struct LayerSetParent {
    TimelineRef tl;
    LayerId layer;
    std::optional<LayerId> parent;  // a folder or a mask; absent: no parent
  };
  struct LayerSetRole {
    TimelineRef tl;
    LayerId layer;
    LayerRole role = LayerRole::Normal;
  };
  struct LayerDuplicate {
    TimelineRef tl;
    LayerId layer;
  };
  struct InsertFrames {
    TimelineRef tl;
    Layers layers;
    std::uint32_t at = 0;
    std::uint32_t count = 1;
  };
  struct RemoveFrames {
    TimelineRef tl;
    Layers layers;
    std::uint32_t start = 0;
    std::uint32_t count = 1;
  };
  struct InsertKeyframe {
    TimelineRef tl;
    Layers layers;
    std::uint32_t at = 0;
    bool blank = false;
  };
  struct ClearKeyframe {
    TimelineRef tl;
    Layers layers;
    std::uint32_t at = 0;
    std::optional<std::uint32_t> end;  // absent: at + 1
  };
  struct ConvertToKeyframes {
    TimelineRef tl;
    Layers layers;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool blank = false;
  };
  struct ClearFrames {
    TimelineRef tl;
    Layers layers;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
  };
  struct PasteFrames {
    TimelineRef tl;
    Layers layers;  // one per clip layer, in the same order
    std::uint32_t at = 0;
    FramesClip clip;
    bool overwrite = false;
    bool hold = false;
  };
  struct MoveFrames {
    TimelineRef tl;
    Layers layers;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    Layers to_layers;  // one per source layer
    std::uint32_t to = 0;
  };
  struct ReverseFrames {
    TimelineRef tl;
    Layers layers;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
  };
  struct SetSpanEnd {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t key = 0;  // where the keyframe starts
    std::uint32_t end = 0;  // the first frame after its new exposure
  };
  struct SetLabel {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    std::string label;
  };
  struct TweenSetMotionPath {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    std::optional<MotionPath> path;  // absent: remove the path
  };
  struct TweenMotionPathFromShape {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    LayerId source_layer;
    ElementId element;
    bool orient = false;
    bool keep_shape = false;
  };
  struct TweenSet {
    TimelineRef tl;
    Layers layers;
    std::uint32_t frame = 0;
    std::optional<Tween> tween;  // absent: remove the tween
  };
  struct BrushStroke {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    PenSamples samples;
    BrushSettings brush;
  };
  struct Erase {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    std::vector<Pt> points;
    double size = 0.0;
    EraseMode mode = EraseMode::Normal;
  };
  struct SelectPart {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Pt from;  // opposite corners of the rectangle
    Pt to;
  };
  struct MergeDown {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Ids ids;
  };
  struct ConvertLinesToFills {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Ids ids;
  };
  struct DrawShape {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    ShapeKind shape;
    std::optional<StrokeStyle> stroke;
    std::optional<Paint> fill;
    bool merge = false;
  };
  struct RasterStroke {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    PenSamples samples;
    RasterBrush brush;
  };
  struct RasterFill {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Pt at;
    Rgba8 color;
    std::uint8_t tolerance = 0;
  };
  struct ElementAdd {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Element element;
  };
  struct ElementDelete {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Ids ids;
  };
  struct ElementTransform {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Ids ids;
    Affine matrix;
  };
  struct ElementAlign {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Ids ids;
    AlignOp op = AlignOp::Left;
    bool to_stage = false;
  };
  struct ElementSetFill {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Ids ids;
    std::optional<Paint> fill;  // absent: remove the fill
  };
  struct ElementSetStroke {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Ids ids;
    std::optional<StrokeStyle> stroke;  // absent: remove the stroke
  };
  struct ElementSetBlend {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Ids ids;
    BlendMode blend = BlendMode::Normal;
  };
  struct ElementArrange {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Ids ids;
    ArrangeOp to = ArrangeOp::Front;
  };
  struct ElementReplace {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Element element;  // names the element it replaces by its own id
  };
  struct PathEditNode {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    ElementId element;
    std::uint32_t node = 0;
    std::optional<Pt> p;
    std::optional<Pt> hi;
    std::optional<Pt> ho;
    std::optional<float> w;
  };
  struct PathInsertNode {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    ElementId element;
    std::uint64_t contour = 0;
    std::uint64_t segment = 0;
    double t = 0.0;
  };
  struct PathDeleteNode {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    ElementId element;
    std::uint32_t node = 0;
  };
  struct PaintBucket {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Pt at;
    Paint paint;
  };
  struct FillRegion {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Pt at;
    Paint paint;
    double gap = 0.0;  // stage units
    SampleScope sample = SampleScope::Layer;
  };
  struct SymbolFromSelection {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    Ids ids;
    std::string name;
    SymbolKind kind = SymbolKind::Graphic;
    Registration registration = Registration::Center;
  };
  struct SymbolCreateEmpty {
    std::string name;
    SymbolKind kind = SymbolKind::Graphic;
    std::string folder;
  };
  struct PlaceInstance {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    SymbolId symbol;
    Pt at;
  };
  struct SymbolRename {
    SymbolId symbol;
    std::string name;
  };
  struct SymbolSetKind {
    SymbolId symbol;
    SymbolKind kind = SymbolKind::Graphic;
  };
  struct SymbolSetFolder {
    SymbolId symbol;
    std::string folder;
  };
  struct SymbolDuplicate {
    SymbolId symbol;
    std::optional<std::string> name;  // absent: an automatic name
  };
  struct SymbolDelete {
    SymbolId symbol;
  };
  struct InstanceSet {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    ElementId id;
    std::optional<Xform> xform;
    std::optional<Pt> pivot;
    std::optional<ColorFx> color;
    std::optional<LoopMode> loop_mode;
    std::optional<std::uint32_t> first_frame;
    std::optional<std::string> name;
    std::optional<SymbolId> symbol;  // swap the symbol shown
  };
  struct LipSyncPose {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    std::string label;
  };
  struct AssetAdd {
    Asset asset;  // its id is ignored
  };
  struct AssetRename {
    AssetId asset;
    std::string name;
  };
  struct AssetSetFolder {
    AssetId asset;
    std::string folder;
  };
  struct AssetRelink {
    AssetId asset;
    Asset replacement;  // its id, name and folder are ignored
  };
  struct AssetDelete {
    AssetId asset;
  };
  struct PlaceBitmap {
    TimelineRef tl;
    LayerId layer;
    std::uint32_t frame = 0;
    AssetId asset;
    Pt at;
  };
  struct CameraSet {
    LayerId layer;  // of the main timeline
    std::uint32_t frame = 0;
    CameraState state;
  };
  struct CameraRepairViews {
    CameraRepairHow how = CameraRepairHow::HoldBefore;
  };
  struct AudioPlaceClip {
    LayerId layer;
    AssetId asset;
    std::uint64_t start = 0;  // 48 kHz sample frames
  };
  struct AudioSetClip {
    LayerId layer;
    ClipId clip;
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> src_offset;
    std::optional<std::uint64_t> length;
    std::optional<float> gain_db;
    std::optional<std::uint64_t> fade_in;
    std::optional<std::uint64_t> fade_out;
    std::optional<bool> muted;
  };
  struct AudioRemoveClip {
    LayerId layer;
    ClipId clip;
  };
  // Its members are applied in order to the same document, each through the whole of apply.
  struct Batch {
    std::string label;
    std::vector<Command> commands;
  };

  using Kind = std::variant<
      DocumentRename, StageSetSize, StageSetBackground, StageSetGuides, SetFps, LayerCreate,
      LayerDelete, LayerRename, LayerReorder, LayerSetProps, LayerSetParent, LayerSetRole,
      LayerDuplicate, InsertFrames, RemoveFrames, InsertKeyframe, ClearKeyframe, ConvertToKeyframes,
      ClearFrames, PasteFrames, MoveFrames, ReverseFrames, SetSpanEnd, SetLabel, TweenSetMotionPath,
      TweenMotionPathFromShape, TweenSet, BrushStroke, Erase, SelectPart, MergeDown,
      ConvertLinesToFills, DrawShape, RasterStroke, RasterFill, ElementAdd, ElementDelete,
      ElementTransform, ElementAlign, ElementSetFill, ElementSetStroke, ElementSetBlend,
      ElementArrange, ElementReplace, PathEditNode, PathInsertNode, PathDeleteNode, PaintBucket,
      FillRegion, SymbolFromSelection, SymbolCreateEmpty, PlaceInstance, SymbolRename,
      SymbolSetKind, SymbolSetFolder, SymbolDuplicate, SymbolDelete, InstanceSet, LipSyncPose,
      AssetAdd, AssetRename, AssetSetFolder, AssetRelink, AssetDelete, PlaceBitmap, CameraSet,
      CameraRepairViews, AudioPlaceClip, AudioSetClip, AudioRemoveClip, Batch>;
  Kind kind;

  Command() = default;
  Command(const Command&);
  Command(Command&&) noexcept;
  Command& operator=(const Command&);
  Command& operator=(Command&&) noexcept;
  ~Command();
  template <typename K>
  requires(!std::is_same_v<std::remove_cvref_t<K>, Command> && std::is_constructible_v<Kind, K&&>)
      Command(K&& k)
      : kind(std::forward<K>(k)) {}

  // The position of the kind in the declaration order, 0 to 70.
  std::size_t index() const { return kind.index(); }
  // "document.rename", … : the name of the kind in JSON and in the journal.
  std::string_view wire_name() const;
  // How many named fields the kind has.
  std::size_t field_count() const;
  // The name under which the command shows in the history, in batch errors and in the journal.
  std::string label() const;
  // The number of frames the command's frame positions need, in 64 bits; none for kinds without
  // frame positions (a batch included: its members are checked one by one).
  std::optional<std::uint64_t> frame_extent() const;
};

inline constexpr std::size_t command_kind_count = 71;
static_assert(std::variant_size_v<Command::Kind> == command_kind_count);

// The wire names of the 71 kinds in declaration order.
std::span<const std::string_view> command_wire_names();

// Kind traits
//
// One row per kind, in declaration order: the facts every other table of kinds is read from
// (the wire names, field counts and fixed labels of command.cpp, the JSON descriptions' field
// counts, the interface's automatic keyframes and element renumbering). command.cpp checks every
// row against its kind, once rather than in every unit that includes this header.

// The family source that runs a kind: command_document.cpp, command_layers.cpp, … (a batch runs
// in command.cpp).
enum class CommandFamily : std::uint8_t {
  Document,
  Layers,
  Frames,
  Tween,
  Draw,
  Raster,
  Element,
  Path,
  Fill,
  Symbol,
  Instance,
  Asset,
  Camera,
  Audio,
  Batch,
};

struct CommandTraits {
  std::string_view wire;  // "document.rename", … : the name of the kind in JSON and in the journal
  std::size_t fields = 0;  // named fields, in the order of the JSON array form
  std::string_view label;  // the fixed label; kinds whose label depends on a field override it
  CommandFamily family = CommandFamily::Document;
  bool edit_target = false;  // its own tl, layer and frame name where it edits content
  bool id_list = false;      // its `ids` list names elements
};

namespace command_traits_detail {
using F = CommandFamily;
inline constexpr bool target = true;
inline constexpr bool ids = true;

// Inside the namespace, so that these short names win over any the including file declares.
constexpr std::array<CommandTraits, command_kind_count> table() {
  return std::array<CommandTraits, command_kind_count>{{
      {"document.rename", 1, "Rename Document", F::Document},
      {"stage.set_size", 2, "Stage Size", F::Document},
      {"stage.set_background", 1, "Stage Color", F::Document},
      {"stage.set_guides", 1, "Guides", F::Document},
      {"timeline.set_fps", 2, "Frame Rate", F::Document},
      {"layer.create", 4, "New Layer", F::Layers},
      {"layer.delete", 2, "Delete Layer", F::Layers},
      {"layer.rename", 3, "Rename Layer", F::Layers},
      {"layer.reorder", 3, "Move Layer", F::Layers},
      {"layer.set_props", 8, "Layer Properties", F::Layers},
      {"layer.set_parent", 3, "Move Layer Into", F::Layers},
      {"layer.set_role", 3, "Normal Layer", F::Layers},
      {"layer.duplicate", 2, "Duplicate Layer", F::Layers},
      {"timeline.insert_frames", 4, "Insert Frame", F::Frames},
      {"timeline.remove_frames", 4, "Remove Frames", F::Frames},
      {"timeline.insert_keyframe", 4, "Insert Keyframe", F::Frames},
      {"timeline.clear_keyframe", 4, "Clear Keyframe", F::Frames},
      {"timeline.convert_to_keyframes", 5, "Convert to Keyframes", F::Frames},
      {"timeline.clear_frames", 4, "Clear Frames", F::Frames},
      {"timeline.paste_frames", 6, "Paste Frames", F::Frames},
      {"timeline.move_frames", 6, "Move Frames", F::Frames},
      {"timeline.reverse_frames", 4, "Reverse Frames", F::Frames},
      {"timeline.set_span_end", 4, "Change Exposure", F::Frames},
      {"timeline.set_label", 4, "Frame Label", F::Frames},
      {"tween.set_motion_path", 4, "Motion Path", F::Tween},
      {"tween.motion_path_from_shape", 7, "Motion Path", F::Tween},
      {"tween.set", 4, "Set Tween", F::Tween},
      {"draw.brush_stroke", 5, "Brush Stroke", F::Draw, target},
      {"draw.erase", 6, "Erase", F::Draw, target},
      {"draw.select_part", 5, "Select Part", F::Draw},
      {"draw.merge_down", 4, "Merge Drawing", F::Draw},
      {"shape.convert_lines_to_fills", 4, "Convert Lines to Fills", F::Draw, target, ids},
      {"draw.shape", 7, "Draw Shape", F::Draw, target},
      {"raster.stroke", 5, "Raster Paint", F::Raster, target},
      {"raster.fill", 6, "Fill", F::Raster, target},
      {"element.add", 4, "Add", F::Element, target},
      {"element.delete", 4, "Delete", F::Element, target, ids},
      {"element.transform", 5, "Transform", F::Element, target, ids},
      {"element.align", 6, "Align Left Edge", F::Element, target, ids},
      {"element.set_fill", 5, "Fill", F::Element, target, ids},
      {"element.set_stroke", 5, "Stroke", F::Element, target, ids},
      {"element.set_blend", 5, "Blending", F::Element, target, ids},
      {"element.arrange", 5, "Arrange", F::Element, target, ids},
      {"element.replace", 4, "Edit", F::Element, target},
      {"path.edit_node", 9, "Edit Point", F::Path, target},
      {"path.insert_node", 7, "Add Point", F::Path, target},
      {"path.delete_node", 5, "Delete Point", F::Path, target},
      {"fill.bucket", 5, "Paint Bucket", F::Fill, target},
      {"fill.region", 7, "Paint Bucket", F::Fill, target},
      {"symbol.create_from_selection", 7, "Convert to Symbol", F::Symbol, target, ids},
      {"symbol.create_empty", 3, "New Symbol", F::Symbol},
      {"symbol.place_instance", 5, "Place Instance", F::Symbol, target},
      {"symbol.rename", 2, "Rename Symbol", F::Symbol},
      {"symbol.set_kind", 2, "Symbol Type", F::Symbol},
      {"symbol.set_folder", 2, "Move Symbol", F::Symbol},
      {"symbol.duplicate", 2, "Duplicate Symbol", F::Symbol},
      {"symbol.delete", 1, "Delete Symbol", F::Symbol},
      {"instance.set", 11, "Instance Properties", F::Instance, target},
      {"lipsync.set_pose", 4, "Lip Sync Pose", F::Instance},
      {"asset.add", 1, "Import", F::Asset},
      {"asset.rename", 2, "Rename Asset", F::Asset},
      {"asset.set_folder", 2, "Move Asset", F::Asset},
      {"asset.relink", 2, "Relink Asset", F::Asset},
      {"asset.delete", 1, "Delete Asset", F::Asset},
      {"bitmap.place", 5, "Place Bitmap", F::Asset, target},
      {"camera.set", 3, "Camera", F::Camera},
      {"camera.repair_views", 1, "Repair Camera Keyframes", F::Camera},
      {"audio.place_clip", 3, "Place Audio", F::Audio},
      {"audio.set_clip", 9, "Audio Clip", F::Audio},
      {"audio.remove_clip", 2, "Remove Audio", F::Audio},
      {"batch", 2, "", F::Batch},
  }};
}
}  // namespace command_traits_detail

inline constexpr std::array<CommandTraits, command_kind_count> command_traits =
    command_traits_detail::table();

// The position of kind K in the declaration order.
template <class K>
inline constexpr std::size_t command_kind_index = [] {
  std::size_t found = command_kind_count;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((std::is_same_v<K, std::variant_alternative_t<I, Command::Kind>> ? (found = I, true)
                                                                      : false) ||
     ...);
  }
  (std::make_index_sequence<command_kind_count>{});
  return found;
}();

template <class K>
inline constexpr const CommandTraits& command_traits_of = command_traits[command_kind_index<K>];
// The kinds whose own tl, layer and frame name where they edit content.
template <class K>
inline constexpr bool has_edit_target = command_traits_of<K>.edit_target;
// The kinds whose `ids` list names elements.
template <class K>
inline constexpr bool has_id_list = command_traits_of<K>.id_list;

// Outcome

// What a successful edit reports.
struct ApplyOutcome {
  std::vector<AnyId> created;  // in creation order
  std::optional<std::string> message;
  std::vector<std::string> diagnostics;
  bool operator==(const ApplyOutcome&) const = default;
};

// The error a batch reports for its failing member (position from 0): an Invalid refusal gains
// "Step {n} ({label}): " before its sentence; other kinds pass unchanged.
CoreError batch_error(std::size_t position, const Command& member, CoreError error);

// Live strokes

// A run of the stroke from the tiles its target holds before it: the raster element of the
// keyframe holding the command's frame, or no tiles when there is none.
RasterStrokeRun raster_stroke_run(const Document& doc, const Command::RasterStroke& k);
// Applies "raster.stroke" as `Document::apply` does, the pixels painted by `run`: a run that
// `raster_stroke_run` made for this document and target (any earlier samples of the stroke, the
// same brush), so that each call paints only what its new samples add.
std::expected<ApplyOutcome, CoreError> apply_raster_stroke(Document& doc,
                                                           const Command::RasterStroke& k,
                                                           RasterStrokeRun& run);

}  // namespace kinu::core
