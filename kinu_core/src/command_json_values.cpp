// Journal values of payload records and the brush settings of the preferences text, written
// through the same record descriptions as the commands that carry them, so a record reads the
// same inside a command and on its own.
#include <cassert>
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

}  // namespace kinu::core
