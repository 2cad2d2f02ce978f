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

// Turns model records, enums and command outcomes into JSON value trees. Most overloads pass a
// codec and a record down to this helper, which has the record written as journal text and parsed
// back into a tree. Enums and the two plain number arrays skip that trip and build their value
// directly, while the write_pretty pair writes into a writer the caller owns. The only shared
// state is the record descriptions, which are function statics built on first use.
template <class F>
json::Value tree_of(F&& write) {
  // A failed parse trips the assert in debug builds; with NDEBUG the caller gets a JSON null
  // instead, so no error reaches it from here.
  auto tree = d::journal_tree(std::forward<F>(write));
  assert(tree && "payload records nest far below the parser's limit");
  return tree ? std::move(*tree) : json::Value(nullptr);
}

// Accepts any codec with a write(writer, record) member. The lambda may capture by reference
// because tree_of runs it before returning.
template <class C, class T>
json::Value value_of(const C& codec, const T& record) {
  return tree_of([&](json::Writer& w) { codec.write(w, record); });
}

// Through the model's compact writer, which the model_json sources instantiate.
template <class T>
json::Value model_value(const T& value) {
  return value_of(f::model_codec<T>, value);
}

}  // namespace

json::Value json_value(const Xform& xform) { return model_value(xform); }
json::Value json_value(const ColorFx& fx) { return model_value(fx); }

// As the element it makes, "type" first; the copy shares the path's pen samples.
json::Value json_value(const VectorPath& path) { return model_value(Element{path}); }

json::Value json_value(const Element& element) { return model_value(element); }
json::Value json_value(const Keyframe& key) { return model_value(key); }
json::Value keyframe_pair_json_value(const std::pair<std::uint32_t, Keyframe>& entry) {
  return model_value(entry);
}
json::Value json_value(const ClipLayer& layer) { return model_value(layer); }
json::Value json_value(const FramesClip& clip) { return model_value(clip); }
json::Value json_value(const AssetKind& kind) { return model_value(kind); }
json::Value json_value(const Asset& asset) { return model_value(asset); }
json::Value json_value(const Ease& ease) { return model_value(ease); }
json::Value json_value(const RotateMode& rotate) { return model_value(rotate); }
json::Value json_value(const Tween& tween) { return model_value(tween); }
json::Value json_value(const CameraState& camera) { return model_value(camera); }
json::Value json_value(const MotionPath& motion) { return model_value(motion); }
json::Value json_value(const Guide& guide) { return model_value(guide); }
json::Value json_value(const Fps& fps) { return model_value(fps); }

// The enum overloads need no codec: what enum_name returns converts straight to a JSON value.
json::Value json_value(AlignOp op) { return enum_name(op); }
json::Value json_value(BlendMode blend) { return enum_name(blend); }
json::Value json_value(EraseMode mode) { return enum_name(mode); }
json::Value json_value(LayerKind kind) { return enum_name(kind); }
json::Value json_value(LayerRole role) { return enum_name(role); }
json::Value json_value(LoopMode mode) { return enum_name(mode); }

// The style of the caller's writer applies here, including whether 32-bit floats are widened,
// unlike json_value of the same brush, which takes the journal's style.
void write_pretty(json::Writer& w, const BrushSettings& brush) { write_json(w, brush); }

void write_pretty(json::Writer& w, const RasterBrush& brush) { write_json(w, brush); }

// Geometry, paint, drawing payloads and the outcome

namespace {

// The codec receives only these names and the enum type, so their order is what ties each name to
// an AnyId::Kind; reordering them would change the meaning of written ids.
constexpr std::array<std::string_view, 5> any_id_kind_names{"layer", "element", "symbol", "asset",
                                                            "clip"};

const auto& any_id_record() {
  static const auto r = json::record<AnyId>(
      "struct AnyId",  //
      json::required_field("kind", &AnyId::kind, json::unit_enum<AnyId::Kind>(any_id_kind_names)),
      json::required_field("id", &AnyId::id, json::u64_codec));
  return r;
}

// "message" is left out when none and "diagnostics" when empty, so the outcome of a plain rename
// carries just an empty "created" list.
const auto& apply_outcome_record() {
  static const auto r = json::record<ApplyOutcome>(
      "struct ApplyOutcome",  //
      json::required_field("created", &ApplyOutcome::created,
                           json::list_of(json::nested(any_id_record()))),
      json::optional_field("message", &ApplyOutcome::message, json::optional_of(json::text_codec)),
      json::default_field("diagnostics", &ApplyOutcome::diagnostics,
                          json::list_of(json::text_codec), std::vector<std::string>{})
          .written_if(f::non_empty<std::vector<std::string>>));
  return r;
}

// The two array forms below have no record of their own: a box as four numbers, and the pen
// tilt of a pointer event as two.
json::Value number(double v) {
  // JSON has no numeral for NaN or infinity, so such a member becomes null and keeps its place: a
  // box of 0, 0, infinity, 5 gives [0, 0, null, 5].
  if (!std::isfinite(v)) return nullptr;
  return v;
}

}  // namespace

json::Value json_value(const Rect& rect) { return model_value(rect); }

// A missing box is a single null, which a reader can tell from an array that holds null members.
// The order is the low corner, then the high one: x0, y0, x1, y1.
json::Value bounds_json_value(const std::optional<Rect>& bounds) {
  if (!bounds) return nullptr;
  return json::Value::Array{number(bounds->x0), number(bounds->y0), number(bounds->x1),
                            number(bounds->y1)};
}

json::Value json_value(const Affine& affine) { return model_value(affine); }
// The empty case is left to optional_of, which writes null for none.
json::Value json_value(const std::optional<Nib>& nib) {
  return value_of(json::optional_of(f::model_codec<Nib>), nib);
}
json::Value json_value(const Paint& paint) { return model_value(paint); }
json::Value json_value(const GradientStop& stop) { return model_value(stop); }
json::Value json_value(const std::optional<StrokeStyle>& stroke) {
  return value_of(json::optional_of(f::model_codec<StrokeStyle>), stroke);
}
json::Value json_value(const PathNode& node) { return model_value(node); }
json::Value json_value(const PenSample& sample) { return model_value(sample); }

json::Value tilt_json_value(const std::optional<std::pair<float, float>>& tilt) {
  if (!tilt) return nullptr;
  return json::Value::Array{number(tilt->first), number(tilt->second)};
}

json::Value json_value(const BrushSettings& brush) { return model_value(brush); }
json::Value json_value(const RasterBrush& brush) { return model_value(brush); }
json::Value json_value(const ShapeKind& shape) { return model_value(shape); }
// json::nested makes a codec out of a record description, which has no codec form of its own for
// value_of to call.
json::Value json_value(const AnyId& id) { return value_of(json::nested(any_id_record()), id); }
json::Value json_value(const ApplyOutcome& outcome) {
  return value_of(json::nested(apply_outcome_record()), outcome);
}

}  // namespace kinu::core
