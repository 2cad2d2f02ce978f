// The document records: a project in memory, sharing its parts by reference count.
//
// Sections:
//   ids and plain values ....... ObjectId, AnyId, Pt, Rect, Affine, Xform, PenSample
//   drawing records ............ PathNode, Contour, Nib, Paint, StrokeStyle, VectorPath
//   placed and raster elements . SymbolInstance, BitmapElement, Raw, Element
//   time records ............... Ease, RotateMode, Tween, CameraState, MotionPath, Keyframe, KeyMap
//   layers and library ......... AudioClip, Layer, Timeline, SymbolDef, Asset
//   the document ............... Guide, Stage, Document
//   copy-on-write .............. shared_mut and the shared_*_mut accessors
//   errors and timeline refs ... CoreError, TimelineRef
//   queries .................... lookups, time queries, parent chains, document-wide searches
//   collection helpers ......... polygon vertices, rings to contours, key runs, layer subsets
//   comparison ................. equalities and the schema level
//
// Sharing: layers, layers' key maps, keyframes, elements, pen-sample lists, motion paths, tiles,
// symbols and assets are held through std::shared_ptr to records created non-const. Copying any
// record copies only the references of its shared parts. A shared record is never changed while
// another holder still refers to it: edits go through shared_mut (or the named accessors),
// which first put a private copy into the holder's slot.
//
// Threads: a document crosses threads only as a copy. The export, autosave and preview threads
// each take a copy of the session's document (so every shared record above may be referred to
// from several threads at once) and only read through it; only the thread that owns the session
// edits, and only its own copy. The records themselves hold no locks: the reference counts of
// the shared pointers are what tell an editor whether it is the last holder (see shared_mut).
#pragma once

#include "color.hpp"

#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <compare>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kinu::core {

// Ids and plain values

// Distinct id types over the one counter `Document::next_id`.
template <typename Tag>
struct ObjectId {
  std::uint64_t value = 0;
  auto operator<=>(const ObjectId&) const = default;
};

using LayerId = ObjectId<struct LayerTag>;
using ElementId = ObjectId<struct ElementTag>;
using SymbolId = ObjectId<struct SymbolTag>;
using AssetId = ObjectId<struct AssetTag>;
using ClipId = ObjectId<struct ClipTag>;

// Ids stay exactly representable as JSON numbers, so the counter never passes 2^53.
inline constexpr std::uint64_t id_limit = std::uint64_t{1} << 53;

// One object of any kind, as commands report what they created.
struct AnyId {
  enum class Kind : std::uint8_t { Layer, Element, Symbol, Asset, Clip };
  Kind kind = Kind::Layer;
  std::uint64_t id = 0;

  static AnyId of(LayerId id) { return {Kind::Layer, id.value}; }
  static AnyId of(ElementId id) { return {Kind::Element, id.value}; }
  static AnyId of(SymbolId id) { return {Kind::Symbol, id.value}; }
  static AnyId of(AssetId id) { return {Kind::Asset, id.value}; }
  static AnyId of(ClipId id) { return {Kind::Clip, id.value}; }
  bool operator==(const AnyId&) const = default;
};

// The error of the document core's lookups and edits. `NotFound` carries what was missing and
// displays as "Not found: " before it; the other kinds carry one complete sentence.
struct CoreError {
  enum class Kind : std::uint8_t { NotFound, Invalid, Locked, Cycle, Unsupported };
  Kind kind = Kind::Invalid;
  std::string text;

  static CoreError not_found(std::string what) { return {Kind::NotFound, std::move(what)}; }
  static CoreError invalid(std::string sentence) { return {Kind::Invalid, std::move(sentence)}; }
  static CoreError locked(std::string sentence) { return {Kind::Locked, std::move(sentence)}; }
  static CoreError cycle(std::string sentence) { return {Kind::Cycle, std::move(sentence)}; }
  static CoreError unsupported(std::string sentence) {
    return {Kind::Unsupported, std::move(sentence)};
  }

  std::string display() const;
  bool operator==(const CoreError&) const = default;
};

// An edit or request refused with one complete sentence, as an `Invalid` error.
inline std::unexpected<CoreError> refuse(std::string sentence) {
  return std::unexpected(CoreError::invalid(std::move(sentence)));
}

// The timeline an edit, query or evaluation targets: the main timeline (no symbol) or a symbol's.
struct TimelineRef {
  std::optional<SymbolId> symbol;

  static TimelineRef root() { return {}; }
  static TimelineRef of(SymbolId id) { return {id}; }
  bool is_root() const { return !symbol.has_value(); }
  bool operator==(const TimelineRef&) const = default;
};

// Stage units: one unit is one stage pixel.
struct Pt {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Pt&) const = default;
};

// The corners of an axis-aligned box.
struct Rect {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  bool operator==(const Rect&) const = default;
};

// A map whose determinant is smaller than this in magnitude has no inverse.
inline constexpr double singular_det = 1e-12;

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct Affine {
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
  double tx = 0.0;
  double ty = 0.0;

  Pt apply(Pt p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // None when |det| < singular_det or the determinant is not finite.
  std::optional<Affine> inverse() const;
  bool operator==(const Affine&) const = default;
};

// `then` applied after `first`.
Affine affine_then(const Affine& first, const Affine& then);

// An element's transform; angles in degrees, (x, y) is where the pivot lands on the stage.
struct Xform {
  double x = 0.0;
  double y = 0.0;
  double sx = 1.0;
  double sy = 1.0;
  double rot = 0.0;
  double skx = 0.0;
  double sky = 0.0;
  bool operator==(const Xform&) const = default;
};

// The matrix of an element's transform about its pivot (a point of the element's own drawing).
Affine xform_matrix_about_pivot(const Xform& xform, Pt pivot);

// One pen or mouse sample of a stroke, stage coordinates; pressure nominally 0 … 1.
struct PenSample {
  double x = 0.0;
  double y = 0.0;
  float pressure = 1.0f;
  float tilt_x = 0.0f;
  float tilt_y = 0.0f;
  double t_ms = 0.0;
  bool operator==(const PenSample&) const = default;
};

// Drawing records

// Handles are relative to `p`; a segment is straight when both of its inner handles are (0, 0).
struct PathNode {
  std::uint32_t id = 0;
  Pt p;
  Pt hi;
  Pt ho;
  float w = 1.0f;  // width factor of a variable-width stroke
  bool operator==(const PathNode&) const = default;
};

struct Contour {
  std::vector<PathNode> nodes;
  bool closed = false;
  bool operator==(const Contour&) const = default;
};

// The symmetric matrix [[a, b], [b, d]] of a pen tip; a usable nib has determinant 1.
struct Nib {
  double a = 1.0;
  double b = 0.0;
  double d = 1.0;
  bool operator==(const Nib&) const = default;
};

struct GradientStop {
  float offset = 0.0f;  // 0 … 1 along the gradient
  Rgba8 color;
  bool operator==(const GradientStop&) const = default;
};

struct Paint {
  struct Solid {
    Rgba8 color;
    bool operator==(const Solid&) const = default;
  };
  struct Linear {
    Pt start;
    Pt end;
    std::vector<GradientStop> stops;
    bool operator==(const Linear&) const = default;
  };
  struct Radial {
    Pt center;
    double radius = 0.0;
    std::vector<GradientStop> stops;
    std::optional<Nib> shape;  // stretches the circle into an ellipse
    bool operator==(const Radial&) const = default;
  };
  std::variant<Solid, Linear, Radial> kind;
  bool operator==(const Paint&) const = default;
};

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };
enum class FillRule : std::uint8_t { NonZero, EvenOdd };

struct StrokeStyle {
  Paint paint;
  double width = 1.0;  // stage units
  LineCap cap = LineCap::Round;
  LineJoin join = LineJoin::Round;
  double miter_limit = 4.0;
  bool variable = false;     // the nodes' `w` factors scale the width
  float taper_start = 0.0f;  // fractions of the stroke's length
  float taper_end = 0.0f;
  std::optional<Nib> nib;  // absent: a round tip
  bool operator==(const StrokeStyle&) const = default;
};

using PenSamples = std::vector<PenSample>;
using SharedSamples = std::shared_ptr<PenSamples>;

struct VectorPath {
  ElementId id;
  std::vector<Contour> contours;
  std::optional<StrokeStyle> stroke;  // absent: no outline
  std::optional<Paint> fill;          // absent: no fill
  FillRule fill_rule = FillRule::NonZero;
  SharedSamples samples;  // null when absent; kept so the stroke can be re-fitted

  // Contours, stroke and fill copied; the sample list shared.
  VectorPath clone() const { return *this; }
};

// Placed and raster elements

enum class BlendMode : std::uint8_t {
  Normal,
  Layer,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  HardLight,
  SoftLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity,
  Add,
};

enum class LoopMode : std::uint8_t { Loop, PlayOnce, SingleFrame, LoopReverse, PlayOnceReverse };

struct SymbolInstance {
  ElementId id;
  std::uint64_t link = 0;  // pairs the instance with the next key's for a tween
  SymbolId symbol;
  Xform xform;
  Pt pivot;  // the transformation point in the symbol's own coordinates
  ColorFx color;
  BlendMode blend = BlendMode::Normal;
  LoopMode loop_mode = LoopMode::Loop;
  std::uint32_t first_frame = 0;
  std::string name;
  bool operator==(const SymbolInstance&) const = default;
};

struct BitmapElement {
  ElementId id;
  std::uint64_t link = 0;
  AssetId asset;
  Xform xform;
  Pt pivot;
  ColorFx color;
  BlendMode blend = BlendMode::Normal;
  bool smooth = false;
  bool operator==(const BitmapElement&) const = default;
};

// Raster tiles: 256 × 256 straight-alpha RGBA pixels, row by row in increasing y.
inline constexpr int tile_side_px = 256;
inline constexpr int tile_shift = 8;  // log2 of tile_side_px
inline constexpr std::size_t tile_bytes = std::size_t{tile_side_px} * tile_side_px * 4;
using Tile = std::array<std::uint8_t, tile_bytes>;
using SharedTile = std::shared_ptr<Tile>;

// Pixel (x, y) lies in tile (x >> 8, y >> 8); keys order by column, then row.
struct TileKey {
  std::int32_t tx = 0;
  std::int32_t ty = 0;
  auto operator<=>(const TileKey&) const = default;
};

using TileMap = std::map<TileKey, SharedTile>;

// A raster element on a paint layer.
struct Raw {
  ElementId id;
  TileMap tiles;
};

// Tag names "path", "instance", "bitmap", "raster".
struct Element {
  std::variant<VectorPath, SymbolInstance, BitmapElement, Raw> type;

  ElementId id() const;
  void set_id(ElementId id);
  // Structural equality (paths: samples by value; rasters: tile keys and bytes).
  static bool eq(const Element& a, const Element& b);
};

using SharedElement = std::shared_ptr<Element>;
using ElementList = std::vector<SharedElement>;

// Time records

struct Ease {
  struct Linear {
    bool operator==(const Linear&) const = default;
  };
  struct Classic {
    float amount = 0.0f;
    bool operator==(const Classic&) const = default;
  };
  struct QuadIn {
    bool operator==(const QuadIn&) const = default;
  };
  struct QuadOut {
    bool operator==(const QuadOut&) const = default;
  };
  struct QuadInOut {
    bool operator==(const QuadInOut&) const = default;
  };
  struct CubicIn {
    bool operator==(const CubicIn&) const = default;
  };
  struct CubicOut {
    bool operator==(const CubicOut&) const = default;
  };
  struct CubicInOut {
    bool operator==(const CubicInOut&) const = default;
  };
  struct SineInOut {
    bool operator==(const SineInOut&) const = default;
  };
  struct Bezier {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 1.0f;
    float y2 = 1.0f;
    bool operator==(const Bezier&) const = default;
  };
  struct Hold {
    bool operator==(const Hold&) const = default;
  };
  std::variant<Linear, Classic, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut,
               SineInOut, Bezier, Hold>
      type;
  bool operator==(const Ease&) const = default;
};

struct RotateMode {
  struct None {
    bool operator==(const None&) const = default;
  };
  struct Auto {
    bool operator==(const Auto&) const = default;
  };
  struct Cw {
    std::uint32_t turns = 0;
    bool operator==(const Cw&) const = default;
  };
  struct Ccw {
    std::uint32_t turns = 0;
    bool operator==(const Ccw&) const = default;
  };
  std::variant<None, Auto, Cw, Ccw> mode;
  bool operator==(const RotateMode&) const = default;
};

enum class TweenKind : std::uint8_t { Classic, Shape };

struct Tween {
  TweenKind kind = TweenKind::Classic;
  Ease ease;
  RotateMode rotate;
  bool operator==(const Tween&) const = default;
};

// The stage point at the centre of the view, a scale factor and degrees.
struct CameraState {
  double x = 0.0;
  double y = 0.0;
  double zoom = 1.0;
  double rot = 0.0;
  bool operator==(const CameraState&) const = default;
};

struct MotionPath {
  Contour contour;
  bool orient = false;  // turn the instance along the path's tangent
  bool operator==(const MotionPath&) const = default;
};

using SharedMotionPath = std::shared_ptr<MotionPath>;

struct Keyframe {
  ElementList elements;  // drawing order: later elements over earlier ones
  std::optional<Tween> tween;
  std::string label;  // empty: no label
  std::optional<CameraState> camera;
  SharedMotionPath motion;  // null when absent

  // Element references and the motion-path reference shared; the rest copied.
  Keyframe clone() const { return *this; }
  // Structural equality: elements, tween, label, camera and motion path compared by value.
  static bool eq(const Keyframe& a, const Keyframe& b);
};

using SharedKeyframe = std::shared_ptr<Keyframe>;

// A layer's keys by frame, held through one shared map, so that copying a layer record (a
// rename, a lock) copies one reference instead of every entry. Reads go to the shared map and
// hand out its const iterators; every member that changes the map first makes it private to
// this holder, as shared_mut does for records. A key's slot is rebound, or walked for editing,
// through `mut()`. The first change of a shared map moves this holder to a copy, so iterators
// taken before it point into the other holder's map: an edit that keeps iterators across
// changes takes them from `mut()`. Members taking an iterator accept one from before that copy.
class KeyMap {
 public:
  using Map = std::map<std::uint32_t, SharedKeyframe>;
  using key_type = Map::key_type;
  using mapped_type = Map::mapped_type;
  using value_type = Map::value_type;
  using size_type = Map::size_type;
  using const_iterator = Map::const_iterator;
  using iterator = Map::const_iterator;
  using const_reverse_iterator = Map::const_reverse_iterator;
  using reverse_iterator = Map::const_reverse_iterator;
  using node_type = Map::node_type;

  KeyMap() = default;
  KeyMap(std::initializer_list<value_type> entries);
  explicit KeyMap(Map entries);

  // Reads, never copying.
  const Map& map() const { return map_ ? *map_ : no_keys(); }
  const_iterator begin() const { return map().begin(); }
  const_iterator end() const { return map().end(); }
  const_iterator cend() const { return end(); }
  const_reverse_iterator rbegin() const { return map().rbegin(); }
  const_reverse_iterator rend() const { return map().rend(); }
  size_type size() const { return map_ ? map_->size() : 0; }
  bool empty() const { return !map_ || map_->empty(); }
  const_iterator find(std::uint32_t frame) const { return map().find(frame); }
  const_iterator lower_bound(std::uint32_t frame) const { return map().lower_bound(frame); }
  const_iterator upper_bound(std::uint32_t frame) const { return map().upper_bound(frame); }
  bool contains(std::uint32_t frame) const { return map().contains(frame); }
  size_type count(std::uint32_t frame) const { return map().count(frame); }
  const SharedKeyframe& at(std::uint32_t frame) const { return map().at(frame); }
  // Whether both hold the very same map (so they are equal unread).
  bool shares_with(const KeyMap& other) const { return map_ == other.map_; }
  // Whether no other holder shares this map, so that `mut()` copies nothing.
  bool held_alone() const { return !map_ || map_.use_count() == 1; }

  // The map made private to this holder, for editing in place.
  Map& mut();

  // Changes, each on the private map.
  SharedKeyframe& operator[](std::uint32_t frame) { return mut()[frame]; }
  template <class... Args>
  std::pair<Map::iterator, bool> emplace(Args&&... args) {
    return mut().emplace(std::forward<Args>(args)...);
  }
  template <class... Args>
  Map::iterator emplace_hint(const_iterator hint, Args&&... args) {
    const const_iterator at = private_position(hint);
    return mut().emplace_hint(at, std::forward<Args>(args)...);
  }
  template <class... Args>
  std::pair<Map::iterator, bool> try_emplace(std::uint32_t frame, Args&&... args) {
    return mut().try_emplace(frame, std::forward<Args>(args)...);
  }
  template <class V>
  std::pair<Map::iterator, bool> insert_or_assign(std::uint32_t frame, V&& key) {
    return mut().insert_or_assign(frame, std::forward<V>(key));
  }
  std::pair<Map::iterator, bool> insert(const value_type& entry) { return mut().insert(entry); }
  std::pair<Map::iterator, bool> insert(value_type&& entry) {
    return mut().insert(std::move(entry));
  }
  Map::insert_return_type insert(node_type&& node) { return mut().insert(std::move(node)); }
  Map::iterator insert(const_iterator hint, node_type&& node);
  Map::iterator insert(const_iterator hint, const value_type& entry);
  size_type erase(std::uint32_t frame);
  Map::iterator erase(const_iterator at);
  Map::iterator erase(const_iterator first, const_iterator last);
  node_type extract(std::uint32_t frame);
  node_type extract(const_iterator at);
  // Drops this holder's reference: a map shared with another holder is not copied to be emptied.
  void clear() noexcept { map_.reset(); }
  void swap(KeyMap& other) noexcept { map_.swap(other.map_); }

 private:
  static const Map& no_keys() {
    static const Map none;
    return none;
  }
  // The same position in the private map: the iterator itself when the map is already private,
  // otherwise the entry of the same frame (or the end) in the copy `mut()` makes.
  const_iterator private_position(const_iterator at);

  std::shared_ptr<Map> map_;  // null: no keys
};

// Layers and library

// Positions and lengths in sample frames at 48,000 per second.
struct AudioClip {
  ClipId id;
  AssetId asset;
  std::uint64_t start = 0;
  std::uint64_t src_offset = 0;
  std::uint64_t length = 1;
  float gain_db = 0.0f;
  std::uint64_t fade_in = 0;
  std::uint64_t fade_out = 0;
  bool muted = false;
  bool operator==(const AudioClip&) const = default;
};

enum class LayerKind : std::uint8_t { Normal, Raster, Audio, Camera, Folder };
enum class LayerRole : std::uint8_t { Normal, Mask, Guide };

// The frame and keyframe in force at a frame (the key is owned by the layer).
struct KeyAt {
  std::uint32_t frame = 0;
  const Keyframe* key = nullptr;
};

// The last frame a layer can reach: lengths are at most this, key frames below it.
inline constexpr std::uint32_t frame_limit = 1'000'000;

struct Layer {
  LayerId id;
  std::string name;
  LayerKind kind = LayerKind::Normal;
  bool visible = true;
  bool locked = false;
  bool outline = false;
  Rgba8 color;
  KeyMap keys;  // a key holds until the next key, or up to `length`
  std::uint32_t length = 0;
  std::vector<AudioClip> clips;
  bool muted = false;
  bool solo = false;
  std::optional<LayerId> parent;  // a folder layer or a mask layer of the same timeline
  LayerRole role = LayerRole::Normal;

  // "Layer 1", one empty key at frame 0, length 1.
  static Layer new_default(LayerId id);
  // The layer the "add layer" command makes; audio and folder layers, or length 0, get no keys.
  static Layer create(LayerId id, std::string name, LayerKind kind, Rgba8 color,
                      std::uint32_t length);

  // Name, clips and key references copied.
  Layer clone() const { return *this; }

  // The key with the largest frame ≤ `frame`; none at or past `length` or before the first key.
  std::optional<KeyAt> keyframe_at(std::uint32_t frame) const;
  // The frame of the first key after `frame`, or `length`.
  std::uint32_t span_end(std::uint32_t frame) const;
  bool has_key_after(std::uint32_t frame) const;
  // The element with that id in the key in force at `frame`; null otherwise.
  const Element* element_at(std::uint32_t frame, ElementId id) const;
};

// Audio and folder layers hold no frames of their own to edit.
inline bool holds_frames(const Layer& layer) {
  return layer.kind != LayerKind::Audio && layer.kind != LayerKind::Folder;
}

using SharedLayer = std::shared_ptr<Layer>;
using LayerList = std::vector<SharedLayer>;

// Index 0 is the top of the stacking order.
struct Timeline {
  LayerList layers;
};

enum class SymbolKind : std::uint8_t { Graphic, MovieClip };

struct SymbolDef {
  SymbolId id;
  std::string name;
  SymbolKind kind = SymbolKind::Graphic;
  std::string folder;  // library folder path; empty for the top level
  Timeline timeline;

  SymbolDef clone() const { return *this; }
};

using SharedSymbol = std::shared_ptr<SymbolDef>;

struct AssetKind {
  struct Bitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Bitmap&) const = default;
  };
  struct Audio {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint64_t frames = 0;  // at the sound's own sample rate
    bool operator==(const Audio&) const = default;
  };
  // Spelled out: a nested record with member defaults cannot default a variant member yet.
  std::variant<Bitmap, Audio> type = Bitmap{0, 0};

  static bool eq(const AssetKind& a, const AssetKind& b) { return a.type == b.type; }
};

using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<Bytes>;

struct Asset {
  AssetId id;
  std::string name;
  std::string folder;
  AssetKind kind;
  std::string sha256;  // 64 hexadecimal digits
  std::string ext;     // without a dot
  std::string source_name;
  SharedBytes content;  // the file's bytes, kept in memory only; null when absent

  // Every field; content buffers shared by both are equal without comparing bytes.
  static bool eq(const Asset& a, const Asset& b);
};

using SharedAsset = std::shared_ptr<Asset>;
using SymbolMap = std::map<SymbolId, SharedSymbol>;
using AssetMap = std::map<AssetId, SharedAsset>;

// The document

enum class GuideAxis : std::uint8_t { Horizontal, Vertical };

struct Guide {
  GuideAxis axis = GuideAxis::Horizontal;
  double pos = 0.0;  // the stage coordinate of the guide line
  bool operator==(const Guide&) const = default;
};

struct Stage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Rgba8 background{255, 255, 255, 255};
  Fps fps;
  std::vector<Guide> guides;
};

struct Command;
struct ApplyOutcome;

struct Document {
  std::uint32_t schema = 1;  // the level it was read with; writers compute their own
  std::string name;
  std::uint64_t next_id = 1;  // every id in the document is below it
  Stage stage;
  Timeline root;
  SymbolMap symbols;
  AssetMap assets;

  // A new document with one default layer (id 1); the rate is kept as passed, unchecked.
  static Document create(std::string name, std::uint32_t width, std::uint32_t height,
                         std::uint32_t fps_num, std::uint32_t fps_den);

  // Copies the name, stage and guides and only the references of layers, symbols and assets.
  Document clone() const { return *this; }

  std::expected<const Asset*, CoreError> asset(AssetId id) const;
  std::expected<const SymbolDef*, CoreError> symbol(SymbolId id) const;
  // The symbol made private to this document first, when another holder shares it.
  std::expected<SymbolDef*, CoreError> symbol_mut(SymbolId id);
  std::expected<const LayerList*, CoreError> timeline(TimelineRef tl) const;
  // The layer list for editing: the symbol made private first (its layers stay shared).
  std::expected<LayerList*, CoreError> timeline_mut(TimelineRef tl);

  // Fast equality for the undo history: records both documents share count as equal unread.
  static bool eq(const Document& a, const Document& b);
  // Full equality for checking a saved file read back: every record compared field by field.
  static bool eq_saved(const Document& a, const Document& b);
  // The lowest schema level (1, 2 or 3) whose readers understand everything in the document.
  std::uint32_t required_schema() const;
  // 16 lower-case hexadecimal digits that change whenever the JSON form of the content does
  // (defined beside the JSON form, in model_json.cpp).
  std::string fingerprint() const;

  // Carries out one edit on this document (defined with the command vocabulary). It never rolls
  // back: callers apply to a copy and keep the copy only on success.
  std::expected<ApplyOutcome, CoreError> apply(const Command& command);
};

// Copy-on-write

// The record behind a holder's slot, for editing: when another holder still refers to it, a
// private copy (sharing the record's own shared parts) first takes its place in the slot.
template <typename T>
T& shared_mut(std::shared_ptr<T>& slot) {
  assert(slot && "an empty slot holds no record to edit");
  if (slot.use_count() != 1) {
    slot = std::make_shared<T>(*slot);
    return *slot;
  }
  // use_count() is a relaxed load. A count of 1 can follow another thread's reads of the record
  // through a copy it has just dropped; the acquire fence pairs with the release of that drop,
  // so those reads happen before the writes below and never see them.
  std::atomic_thread_fence(std::memory_order_acquire);
  return *slot;
}

inline Layer& shared_layer_mut(SharedLayer& slot) { return shared_mut(slot); }
inline Keyframe& shared_keyframe_mut(SharedKeyframe& slot) { return shared_mut(slot); }
inline Element& shared_element_mut(SharedElement& slot) { return shared_mut(slot); }
inline Tile& shared_tile_mut(SharedTile& slot) { return shared_mut(slot); }

// Queries (lookups fail only with NotFound; yes/no and count queries never fail)

std::expected<const Layer*, CoreError> find_layer(const LayerList& layers, LayerId id);
std::expected<Layer*, CoreError> find_layer_mut(LayerList& layers, LayerId id);
// The first symbol in ascending id order with exactly that name.
const SymbolDef* symbol_by_name(const Document& doc, std::string_view name);

// The largest length among non-audio layers, at least 1.
std::uint32_t timeline_length(const LayerList& layers);
std::uint32_t symbol_length(const SymbolDef& symbol);

// Parent chains: at most this many parents are followed; an unknown parent id ends the chain.
inline constexpr int parent_chain_limit = 64;
bool layer_shown(const LayerList& layers, LayerId id);
bool layer_locked(const LayerList& layers, LayerId id);
int layer_depth(const LayerList& layers, LayerId id);
std::optional<LayerId> mask_of(const LayerList& layers, LayerId id);
bool is_inside(const LayerList& layers, LayerId id, LayerId ancestor);

struct TimelineEntry {
  TimelineRef tl;
  const LayerList* layers = nullptr;
};
// The root timeline first, then each symbol's in ascending id.
std::vector<TimelineEntry> all_timelines(const Document& doc);

std::size_t count_asset_uses(const Document& doc, AssetId asset);
// Clips of the asset whose src_offset + length (saturating) exceeds the source length.
std::size_t count_clips_past_end(const std::vector<AudioClip>& clips, AssetId asset,
                                 std::uint64_t source_frames);

struct UseSite {
  TimelineRef tl;
  LayerId layer;
  std::uint32_t frame = 0;
  ElementId element;
  bool operator==(const UseSite&) const = default;
};
std::vector<UseSite> symbol_use_sites(const Document& doc, SymbolId symbol);
// Distinct symbols placed by instances in any key of these layers, in the order first met.
std::vector<SymbolId> symbols_placed_in(const LayerList& layers);
// Whether the start symbol's timeline nests, at any depth, an instance of the target.
bool symbol_reaches(const Document& doc, SymbolId start, SymbolId target);

std::optional<std::uint32_t> find_label(const SymbolDef& symbol, std::string_view label);
struct FrameLabel {
  std::uint32_t frame = 0;
  std::string label;
  bool operator==(const FrameLabel&) const = default;
};
std::vector<FrameLabel> frame_labels(const SymbolDef& symbol);

// Names of layers, symbols and library items are at most this many Unicode scalar values.
inline constexpr std::size_t name_limit_chars = 200;
// The base cut so that base and suffix fit the name limit, trailing white space of a cut base
// removed, then the suffix.
std::string fit_name(std::string_view base, std::string_view suffix);

// Fresh names within the name limit: layers number from 1, a symbol's second copy gets 2.
std::string unique_layer_name(const Document& doc, TimelineRef tl, std::string_view base);
std::string unique_symbol_name(const Document& doc, std::string_view base);

// The tile holding a pixel, and the pixel's first byte within that tile.
TileKey tile_key_of(std::int32_t x, std::int32_t y);
std::size_t tile_offset_of(std::int32_t x, std::int32_t y);
// Transparent black where no tile exists.
Rgba8 raster_pixel(const Raw& raster, std::int32_t x, std::int32_t y);
std::optional<Rect> raster_bounds(const Raw& raster);

// Collection helpers

// Vertices k of [first, end) of a regular polygon of `vertex_count` corners (a star's odd
// vertices at radius × inner_ratio); with rotation 0 the first lies straight above the centre.
std::vector<PathNode> polygon_vertices(Pt center, double radius, std::uint32_t vertex_count,
                                       double rotation_deg, bool star, double inner_ratio,
                                       std::uint32_t first, std::uint32_t end);
// Each ring of 3 or more points as a closed contour of straight segments; node ids run on
// from `node_id` across all rings.
std::vector<Contour> rings_to_contours(const std::vector<std::vector<Pt>>& rings,
                                       std::uint32_t& node_id);

struct KeyRun {
  SharedKeyframe key;
  std::uint32_t frames = 0;
};
// The key runs of [start, end) when the range reads the same backwards on this layer.
std::optional<std::vector<KeyRun>> reverse_runs(const Layer& layer, std::uint32_t start,
                                                std::uint32_t end);
// Keys of camera layers that hold no camera state, as (layer, frame).
std::vector<std::pair<LayerId, std::uint32_t>> camera_keys_without_state(const LayerList& layers);
// Positions in [from, to) of the layer and of every layer under it at any depth, ascending.
std::vector<std::size_t> layer_subtree_positions(const LayerList& layers, std::size_t from,
                                                 std::size_t to, LayerId id);
// The first layer with each id, in the order of the ids; unknown ids are skipped.
LayerList layers_by_ids(const std::vector<LayerId>& ids, const LayerList& layers);

// Removes the entries at the ascending positions and returns them last position first.
template <typename T>
std::vector<T> take_at_positions(std::vector<T>& list, const std::vector<std::size_t>& positions) {
  std::vector<T> taken;
  taken.reserve(positions.size());
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    assert(*it < list.size() && "positions must name entries of the list, in ascending order");
    taken.push_back(std::move(list[*it]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  return taken;
}

// Comparison

// Layer lists with the sharing shortcut (same layer, same keyframe: equal unread).
bool layers_eq(const LayerList& a, const LayerList& b);
// Layer lists field by field, without any sharing shortcut.
bool layer_records_eq(const LayerList& a, const LayerList& b);
// Element lists, element by element, structurally.
bool elements_eq(const ElementList& a, const ElementList& b);

// The parts of the two document equalities. The `_differ` forms take maps of equal size and
// trust shared entries; the `_eq_saved` forms compare sizes and read every entry.
bool symbols_differ(const SymbolMap& a, const SymbolMap& b);
bool assets_differ(const AssetMap& a, const AssetMap& b);
bool symbols_eq_saved(const SymbolMap& a, const SymbolMap& b);
bool assets_eq_saved(const AssetMap& a, const AssetMap& b);
bool keyframe_maps_eq(const KeyMap& a, const KeyMap& b);
bool raster_tiles_eq(const Raw& a, const Raw& b);
// The first `count` nodes of both lists, which both are known to have.
bool path_nodes_eq(const std::vector<PathNode>& a, const std::vector<PathNode>& b,
                   std::size_t count);

bool uses_transformed_nib_or_radial(const Document& doc);
bool uses_blend_modes(const Document& doc);

}  // namespace kinu::core
