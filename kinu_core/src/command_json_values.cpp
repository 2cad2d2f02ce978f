// Journal values of payload records and the brush settings of the preferences text, written
// through the same record descriptions as the commands that carry them, so a record reads the
// same inside a command and on its own.
#include <array>
#include <cassert>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

#include "command_json.hpp"
#include "command_json_kinds.hpp"

namespace kinu::core {

namespace {

namespace d = command_json_detail;
namespace f = fields;

template <class F>
json::Value tree_of(F&& write) {
  auto tree = d::journal_tree(std::forward<F>(write));
  assert(tree && "payload records nest far below the parser's limit");
  return tree ? std::move(*tree) : json::Value(nullptr);
}

template <class C, class T>
json::Value value_of(const C& codec, const T& record) {
  return tree_of([&](json::Writer& w) { codec.write(w, record); });
}

template <class Rec, class T>
json::Value record_value(const Rec& rec, const T& record) {
  return value_of(json::nested(rec), record);
}

}  // namespace

json::Value json_value(const Xform& xform) { return record_value(f::xform_record(), xform); }
json::Value json_value(const ColorFx& fx) { return record_value(f::color_fx_record(), fx); }

json::Value json_value(const VectorPath& path) {
  return tree_of([&](json::Writer& w) {
    w.begin_object();
    w.key("type");
    w.string(element_type_names[0]);
    json::write_fields(w, f::vector_path_record(), path);
    w.end_object();
  });
}

json::Value json_value(const Element& element) { return value_of(f::element_codec(), element); }
json::Value json_value(const Keyframe& key) { return record_value(f::keyframe_record(), key); }
json::Value keyframe_pair_json_value(const std::pair<std::uint32_t, Keyframe>& entry) {
  return value_of(f::ClipKeyCodec{}, entry);
}
json::Value json_value(const ClipLayer& layer) { return record_value(f::clip_layer_record(), layer); }
json::Value json_value(const FramesClip& clip) { return record_value(f::frames_clip_record(), clip); }
json::Value json_value(const AssetKind& kind) { return value_of(f::asset_kind_codec(), kind); }
json::Value json_value(const Asset& asset) { return record_value(f::asset_record(), asset); }
json::Value json_value(const Ease& ease) { return value_of(f::ease_codec(), ease); }
json::Value json_value(const RotateMode& rotate) { return value_of(f::rotate_mode_codec(), rotate); }
json::Value json_value(const Tween& tween) { return record_value(f::tween_record(), tween); }
json::Value json_value(const CameraState& camera) { return record_value(f::camera_state_record(), camera); }
json::Value json_value(const MotionPath& motion) { return record_value(f::motion_path_record(), motion); }
json::Value json_value(const Guide& guide) { return record_value(f::guide_record(), guide); }
json::Value json_value(const Fps& fps) { return record_value(f::fps_record(), fps); }

json::Value json_value(AlignOp op) { return enum_name(op); }
json::Value json_value(BlendMode blend) { return enum_name(blend); }
json::Value json_value(EraseMode mode) { return enum_name(mode); }
json::Value json_value(LayerKind kind) { return enum_name(kind); }
json::Value json_value(LayerRole role) { return enum_name(role); }
json::Value json_value(LoopMode mode) { return enum_name(mode); }

void write_pretty(json::Writer& w, const BrushSettings& brush) {
  json::write_record(w, f::brush_settings_record(), brush);
}

void write_pretty(json::Writer& w, const RasterBrush& brush) {
  json::write_record(w, f::raster_brush_record(), brush);
}

// ---------------------------------------------------------------------------------------------
// Geometry, paint, drawing payloads and the outcome

namespace {

constexpr std::array<std::string_view, 5> any_id_kind_names{"layer", "element", "symbol", "asset", "clip"};

const auto& any_id_record() {
  static const auto r = json::record<AnyId>(
      "struct AnyId",  //
      json::required_field("kind", &AnyId::kind, json::unit_enum<AnyId::Kind>(any_id_kind_names)),
      json::required_field("id", &AnyId::id, json::u64_codec));
  return r;
}

const auto& apply_outcome_record() {
  static const auto r = json::record<ApplyOutcome>(
      "struct ApplyOutcome",  //
      json::required_field("created", &ApplyOutcome::created, json::list_of(json::nested(any_id_record()))),
      json::optional_field("message", &ApplyOutcome::message, json::optional_of(json::text_codec)),
      json::default_field("diagnostics", &ApplyOutcome::diagnostics, json::list_of(json::text_codec),
                          std::vector<std::string>{})
          .written_if(f::non_empty<std::vector<std::string>>));
  return r;
}

// The two array forms below have no record of their own: a box as four numbers, and the pen
// tilt of a pointer event as two.
json::Value number(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

}  // namespace

json::Value json_value(const Rect& rect) { return record_value(f::rect_record(), rect); }

json::Value bounds_json_value(const std::optional<Rect>& bounds) {
  if (!bounds) return nullptr;
  return json::Value::Array{number(bounds->x0), number(bounds->y0), number(bounds->x1), number(bounds->y1)};
}

json::Value json_value(const Affine& affine) { return record_value(f::affine_record(), affine); }
json::Value json_value(const std::optional<Nib>& nib) { return value_of(json::optional_of(json::nested(f::nib_record())), nib); }
json::Value json_value(const Paint& paint) { return value_of(f::paint_codec(), paint); }
json::Value json_value(const GradientStop& stop) { return record_value(f::gradient_stop_record(), stop); }
json::Value json_value(const std::optional<StrokeStyle>& stroke) {
  return value_of(json::optional_of(json::nested(f::stroke_style_record())), stroke);
}
json::Value json_value(const PathNode& node) { return record_value(f::path_node_record(), node); }
json::Value json_value(const PenSample& sample) { return value_of(f::pen_sample_codec, sample); }

json::Value tilt_json_value(const std::optional<std::pair<float, float>>& tilt) {
  if (!tilt) return nullptr;
  return json::Value::Array{number(tilt->first), number(tilt->second)};
}

json::Value json_value(const BrushSettings& brush) { return record_value(f::brush_settings_record(), brush); }
json::Value json_value(const RasterBrush& brush) { return record_value(f::raster_brush_record(), brush); }
json::Value json_value(const ShapeKind& shape) { return value_of(f::shape_kind_codec(), shape); }
json::Value json_value(const AnyId& id) { return record_value(any_id_record(), id); }
json::Value json_value(const ApplyOutcome& outcome) { return record_value(apply_outcome_record(), outcome); }

}  // namespace kinu::core
