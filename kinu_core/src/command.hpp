// The command vocabulary and `Document::apply`: every change of a document is one `Command`,
// checked against the document and carried out on the caller's copy.
//
// Sections:
//   payload records ........ BrushSettings, RasterBrush, ShapeKind and the small enumerations
//   the vocabulary ......... Command with its 71 kinds, labels, wire names and frame extents
//   outcome ................ ApplyOutcome, batch_error
//   shared checks .......... names, frame counts and ranges, folder paths, finiteness
//   edit targets ........... keyframe_for_content, keyframe_for_edit, element lookups and checks
//   element lists .......... the list operations of command execution
//   JSON values ............ the values of payload records for the journal and the command writer
//   model services ......... the drawing-key lookup, the element transform, the stage view, the
//                            camera repair plan, the re-timing refusal
#pragma once

#include "frames.hpp"
#include "model.hpp"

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

namespace json {
class Value;
}

// ---------------------------------------------------------------------------------------------
// Payload records

// The vector brush and pencil settings of "draw.brush_stroke", also kept in the preferences.
struct BrushSettings {
  double size = 0.0;  // stroke width in stage units; required in a command
  Rgba8 color{0, 0, 0, 255};
  float smoothing = 0.3f;
  float min_width = 0.15f;  // width factor at zero pressure
  float pressure_gamma = 1.0f;
  bool use_pressure = true;
  float taper_start = 0.0f;
  float taper_end = 0.0f;
  double fit_tolerance = 0.6;  // stage units
  bool as_fill = false;        // the stroke becomes a filled outline shape
  bool merge = false;          // merged into the frame's shapes instead of added on top
  bool operator==(const BrushSettings&) const = default;
};

// The raster brush of "raster.stroke", also kept in the preferences.
struct RasterBrush {
  double size = 0.0;  // dab diameter in pixels; required in a command
  float hardness = 0.8f;
  float flow = 1.0f;
  float opacity = 1.0f;
  Rgba8 color{0, 0, 0, 255};
  bool erase = false;
  bool pressure_size = true;
  bool pressure_flow = false;
  float spacing = 0.12f;  // fraction of the diameter
  bool operator==(const RasterBrush&) const = default;
};

// The figure of "draw.shape", in stage units and degrees.
struct ShapeKind {
  struct Rectangle {
    Rect rect;
    bool operator==(const Rectangle&) const = default;
  };
  struct Ellipse {
    Rect rect;  // the bounding box
    bool operator==(const Ellipse&) const = default;
  };
  struct Line {
    Pt from;
    Pt to;
    bool operator==(const Line&) const = default;
  };
  struct Polygon {
    Pt center;
    double radius = 0.0;
    std::uint32_t sides = 0;
    double rotation = 0.0;
    std::optional<double> star_ratio;  // present: a star whose inner points lie at radius × ratio
    bool operator==(const Polygon&) const = default;
  };
  std::variant<Rectangle, Ellipse, Line, Polygon> shape;
  bool operator==(const ShapeKind&) const = default;
};

// The small enumerations that commands carry.
enum class AlignOp : std::uint8_t {
  Left,
  HorizontalCenter,
  Right,
  Top,
  VerticalCenter,
  Bottom,
  DistributeLeft,
  DistributeHorizontalCenter,
  DistributeRight,
  DistributeTop,
  DistributeVerticalCenter,
  DistributeBottom,
  MatchWidth,
  MatchHeight,
  MatchSize,
  SpaceHorizontally,
  SpaceVertically,
};
enum class EraseMode : std::uint8_t { Normal, Fills, Lines };
enum class SampleScope : std::uint8_t { Layer, VisibleLayers };
enum class Registration : std::uint8_t { Center, TopLeft };
enum class CameraRepairHow : std::uint8_t { HoldBefore, WholeStage };
enum class ArrangeOp : std::uint8_t { Front, Back, Forward, Backward };

// The title of an align operation, which is also the label of its command: "Align Left Edge", …
std::string_view label(AlignOp op);

// ---------------------------------------------------------------------------------------------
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

  using Kind = std::variant<DocumentRename, StageSetSize, StageSetBackground, StageSetGuides, SetFps, LayerCreate,
                            LayerDelete, LayerRename, LayerReorder, LayerSetProps, LayerSetParent, LayerSetRole,
                            LayerDuplicate, InsertFrames, RemoveFrames, InsertKeyframe, ClearKeyframe,
                            ConvertToKeyframes, ClearFrames, PasteFrames, MoveFrames, ReverseFrames, SetSpanEnd,
                            SetLabel, TweenSetMotionPath, TweenMotionPathFromShape, TweenSet, BrushStroke, Erase,
                            SelectPart, MergeDown, ConvertLinesToFills, DrawShape, RasterStroke, RasterFill,
                            ElementAdd, ElementDelete, ElementTransform, ElementAlign, ElementSetFill,
                            ElementSetStroke, ElementSetBlend, ElementArrange, ElementReplace, PathEditNode,
                            PathInsertNode, PathDeleteNode, PaintBucket, FillRegion, SymbolFromSelection,
                            SymbolCreateEmpty, PlaceInstance, SymbolRename, SymbolSetKind, SymbolSetFolder,
                            SymbolDuplicate, SymbolDelete, InstanceSet, LipSyncPose, AssetAdd, AssetRename,
                            AssetSetFolder, AssetRelink, AssetDelete, PlaceBitmap, CameraSet, CameraRepairViews,
                            AudioPlaceClip, AudioSetClip, AudioRemoveClip, Batch>;
  Kind kind;

  Command() = default;
  template <typename K>
    requires(!std::is_same_v<std::remove_cvref_t<K>, Command> && std::is_constructible_v<Kind, K &&>)
  Command(K&& k) : kind(std::forward<K>(k)) {}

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

// ---------------------------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------------------------
// Shared checks (each refusal an Invalid error with its sentence)

// The frames a command may reach: positions below this, lengths up to it.
inline constexpr std::uint64_t frame_extent_max = frame_limit;
inline constexpr std::uint32_t frame_count_max = 100'000;
inline constexpr std::size_t folder_piece_max_chars = 100;

// The name trimmed of white space, or "{what} cannot be empty." / "{what} must be at most 200
// characters without control characters."; `what` is "Layer name", "Document name", …
std::expected<std::string, CoreError> validate_name(std::string_view text, std::string_view what);
std::expected<void, CoreError> check_frame_count(std::uint32_t count);
std::expected<void, CoreError> check_frame_range(std::uint32_t start, std::uint32_t end);
// Pieces between "/" trimmed, empty ones dropped, joined again with "/".
std::expected<std::string, CoreError> normalise_folder_path(std::string_view text);
// The next trimmed, non-empty piece between "/" separators from `pos` on; `pos` moves past it.
std::optional<std::string_view> next_folder_segment(std::string_view text, std::size_t& pos);

bool has_non_finite(const ColorFx& fx);
// Finite values and a zoom of 1 % to 10000 %.
bool camera_view_valid(const CameraState& view);
// Classic amount or Bézier numbers; the other eases hold no numbers.
bool has_non_finite(const Ease& ease);

// ---------------------------------------------------------------------------------------------
// Edit targets and element checks

// Refuses a layer inside a locked folder (walking at most 64 parents); a missing layer passes,
// for the caller to report.
std::expected<void, CoreError> check_locked_folders(const Document& doc, TimelineRef tl, LayerId layer);
// The keyframe holding `frame` on a drawing layer (paint false) or a paint layer (paint true),
// made private for editing, after the locked-folder, lookup, lock, kind and frame checks.
std::expected<Keyframe*, CoreError> keyframe_for_content(Document& doc, TimelineRef tl, LayerId layer,
                                                         std::uint32_t frame, bool paint);
// As keyframe_for_content for drawing, paint and camera layers alike.
std::expected<Keyframe*, CoreError> keyframe_for_edit(Document& doc, TimelineRef tl, LayerId layer,
                                                      std::uint32_t frame);
// The key holding `frame` on a layer that is already private, made private itself.
std::expected<Keyframe*, CoreError> held_keyframe_for_edit(Layer& layer, std::uint32_t frame);
std::expected<std::size_t, CoreError> element_index(const ElementList& elements, ElementId id);
// The path with that id, made private for editing; other element kinds are refused.
std::expected<VectorPath*, CoreError> path_for_point_edit(ElementList& elements, ElementId id);
// "shape", "symbol instance", "bitmap" or "raster", as refusals name an element's kind.
std::string_view element_kind_name(const Element& element);
// "Layer '{name}' has no frame {frame + 1}.": the short refusal of the kinds that read the key
// holding a frame themselves instead of through keyframe_for_edit.
CoreError missing_frame_error(const Layer& layer, std::uint32_t frame);
// The first reason, in list order, why these elements may not be added to the timeline.
std::expected<void, CoreError> check_new_elements(const Document& doc, TimelineRef tl, const ElementList& elements);
// Why an instance's placement is too far out, or none. With the placement before an edit, a value
// already past a limit may stay or shrink but not grow.
std::optional<std::string> check_transform_limits(const SymbolInstance& now, const SymbolInstance* before);

// ---------------------------------------------------------------------------------------------
// Element lists

struct MergeDownSplit {
  ElementList merge;  // paths with exactly one of a stroke and a fill whose ids are listed
  ElementList rest;   // every other element
};
MergeDownSplit split_merge_down_elements(const ElementList& elements, const std::vector<ElementId>& ids);
// The first piece keeps the source's id, later ones take the counter's values; node ids of each
// piece are renumbered from 0.
ElementList share_split_pieces(std::vector<VectorPath> pieces, const VectorPath& source, std::uint64_t& ids);
std::optional<std::size_t> first_listed_position(const ElementList& elements, const std::vector<ElementId>& ids);
// Points and handles only; width factors are not looked at.
bool nodes_all_finite(const std::vector<PathNode>& nodes);
// "pen sample position", "pen sample pressure", "pen sample tilt" or "pen sample time".
std::optional<std::string_view> first_bad_sample(const PenSamples& samples);
// "guide position {} is not a number between -1000000 and 1000000 px" for the first bad guide.
std::optional<std::string> check_guide_positions(const std::vector<Guide>& guides);
// Whether a symbol other than `except` has exactly this name.
bool symbol_name_taken(const SymbolMap& symbols, std::string_view name, SymbolId except);
std::vector<std::string> pair_texts(std::vector<FrameLabel> pairs);

// ---------------------------------------------------------------------------------------------
// JSON values of payload records (objects keep their keys in byte order; a non-finite number
// becomes null, a 32-bit one is widened first)

json::Value json_value(const Rect& rect);
// Null, or [x0, y0, x1, y1].
json::Value bounds_json_value(const std::optional<Rect>& bounds);
json::Value json_value(const Affine& affine);
json::Value json_value(const std::optional<Nib>& nib);
json::Value json_value(const Paint& paint);
json::Value json_value(const GradientStop& stop);
json::Value json_value(const std::optional<StrokeStyle>& stroke);
json::Value json_value(const PathNode& node);
json::Value json_value(const PenSample& sample);
// The tilt of a pen event: null or [a, b].
json::Value tilt_json_value(const std::optional<std::pair<float, float>>& tilt);
json::Value json_value(const BrushSettings& brush);
json::Value json_value(const RasterBrush& brush);
json::Value json_value(const ShapeKind& shape);
// {"kind": "layer" | "element" | "symbol" | "asset" | "clip", "id": id}
json::Value json_value(const AnyId& id);
json::Value json_value(const ApplyOutcome& outcome);

// ---------------------------------------------------------------------------------------------
// Model services

// The keyframe in force at `frame` on a drawing layer (or a paint layer for raster pixels), made
// private for editing: keyframe_for_content under the name the eraser and the model know it by.
std::expected<Keyframe*, CoreError> drawing_key_mut(Document& doc, TimelineRef tl, LayerId layer, std::uint32_t frame,
                                                    bool raster);

// The element transform whose matrix is `affine` applied after the element's own, with the
// same pivot; all skew ends up in `skx`.
Xform transform_xform(const Xform& xform, Pt pivot, const Affine& affine);

// The view of the whole stage: its centre, at zoom 1, not turned (computed from the integer sides).
CameraState stage_view(const Document& doc);

// A view that "camera.repair_views" gives to a camera keyframe of the main timeline.
struct CameraRepairEntry {
  LayerId layer;
  std::uint32_t frame = 0;  // where the keyframe starts
  CameraState state;
  bool operator==(const CameraRepairEntry&) const = default;
};
// The views a repair would give to the camera keyframes without one: camera layers in list order,
// keyframes in frame order. Reads the document only, so the repair dialog can list them first.
std::vector<CameraRepairEntry> plan_camera_repair(const Document& doc, CameraRepairHow how);

// The refusal of a re-timing that would move a position past the last frame a timeline holds;
// frames are counted from 1.
CoreError retime_message(Fps new_rate, std::string_view subject, std::uint64_t from, std::string_view layer_name,
                         std::string_view timeline_label, std::uint64_t to);

}  // namespace kinu::core
