// The JSON form of the document model: entry points over the field descriptions, map keys,
// timeline references, and the fingerprint of a document.
#include "model_json.hpp"

#include <array>
#include <cstdint>

#include "json_record.hpp"
#include "model_json_fields.hpp"

namespace kinu::core {

namespace j = json;

// --- Enumeration names -------------------------------------------------------------------

namespace {

template <class E, std::size_t N>
std::string_view name_in(const std::array<std::string_view, N>& names, E v) {
  return names[static_cast<std::size_t>(v)];
}

}  // namespace

std::string_view enum_name(FillRule v) { return name_in(fill_rule_names, v); }
std::string_view enum_name(LineCap v) { return name_in(line_cap_names, v); }
std::string_view enum_name(LineJoin v) { return name_in(line_join_names, v); }
std::string_view enum_name(AlignOp v) { return name_in(align_op_names, v); }
std::string_view enum_name(BlendMode v) { return name_in(blend_mode_names, v); }
std::string_view enum_name(EraseMode v) { return name_in(erase_mode_names, v); }
std::string_view enum_name(GuideAxis v) { return name_in(guide_axis_names, v); }
std::string_view enum_name(LayerKind v) { return name_in(layer_kind_names, v); }
std::string_view enum_name(LayerRole v) { return name_in(layer_role_names, v); }
std::string_view enum_name(SymbolKind v) { return name_in(symbol_kind_names, v); }
std::string_view enum_name(LoopMode v) { return name_in(loop_mode_names, v); }
std::string_view enum_name(TweenKind v) { return name_in(tween_kind_names, v); }
std::string_view enum_name(SampleScope v) { return name_in(sample_scope_names, v); }
std::string_view enum_name(Registration v) { return name_in(registration_names, v); }
std::string_view enum_name(CameraRepairHow v) { return name_in(camera_repair_how_names, v); }
std::string_view enum_name(ArrangeOp v) { return name_in(arrange_op_names, v); }

// --- Map keys ------------------------------------------------------------------------------

std::expected<std::uint64_t, std::string> fields::map_key_number(std::string_view key, std::uint64_t max,
                                                                 std::string_view expecting) {
  if (key.empty() || !(key[0] == '-' || (key[0] >= '0' && key[0] <= '9'))) {
    return std::unexpected("invalid value: expected key to be a number in quotes");
  }
  j::Reader reader(key);
  if (auto kind = reader.peek(); !kind) return std::unexpected("invalid number");
  auto number = reader.read_number();
  if (!number) return std::unexpected("invalid number");
  if (reader.offset() != key.size()) return std::unexpected("expected `\"`");
  return j::to_unsigned(*number, max, expecting);
}

// --- Codecs by type --------------------------------------------------------------------------

namespace {

using Channels = std::array<float, 4>;
template <class T>
using Is = std::type_identity<T>;

auto codec_of(Is<Fps>) { return j::nested(fields::fps_record()); }
auto codec_of(Is<ColorFx>) { return j::nested(fields::color_fx_record()); }
auto codec_of(Is<Guide>) { return j::nested(fields::guide_record()); }
auto codec_of(Is<CameraState>) { return j::nested(fields::camera_state_record()); }
auto codec_of(Is<Xform>) { return j::nested(fields::xform_record()); }
auto codec_of(Is<Rect>) { return j::nested(fields::rect_record()); }
auto codec_of(Is<Affine>) { return j::nested(fields::affine_record()); }
auto codec_of(Is<Nib>) { return j::nested(fields::nib_record()); }
auto codec_of(Is<GradientStop>) { return j::nested(fields::gradient_stop_record()); }
const auto& codec_of(Is<Paint>) { return fields::paint_codec(); }
auto codec_of(Is<PathNode>) { return j::nested(fields::path_node_record()); }
auto codec_of(Is<Contour>) { return j::nested(fields::contour_record()); }
auto codec_of(Is<MotionPath>) { return j::nested(fields::motion_path_record()); }
auto codec_of(Is<StrokeStyle>) { return j::nested(fields::stroke_style_record()); }
auto codec_of(Is<VectorPath>) { return j::nested(fields::vector_path_record()); }
auto codec_of(Is<SymbolInstance>) { return j::nested(fields::symbol_instance_record()); }
auto codec_of(Is<BitmapElement>) { return j::nested(fields::bitmap_element_record()); }
auto codec_of(Is<Raw>) { return j::nested(fields::raw_record()); }
const auto& codec_of(Is<Element>) { return fields::element_codec(); }
const auto& codec_of(Is<Ease>) { return fields::ease_codec(); }
const auto& codec_of(Is<RotateMode>) { return fields::rotate_mode_codec(); }
auto codec_of(Is<Tween>) { return j::nested(fields::tween_record()); }
auto codec_of(Is<Keyframe>) { return j::nested(fields::keyframe_record()); }
auto codec_of(Is<ClipLayer>) { return j::nested(fields::clip_layer_record()); }
auto codec_of(Is<FramesClip>) { return j::nested(fields::frames_clip_record()); }
const auto& codec_of(Is<AssetKind>) { return fields::asset_kind_codec(); }
auto codec_of(Is<Asset>) { return j::nested(fields::asset_record()); }
const auto& codec_of(Is<ShapeKind>) { return fields::shape_kind_codec(); }
auto codec_of(Is<BrushSettings>) { return j::nested(fields::brush_settings_record()); }
auto codec_of(Is<RasterBrush>) { return j::nested(fields::raster_brush_record()); }
auto codec_of(Is<AudioClip>) { return j::nested(fields::audio_clip_record()); }
auto codec_of(Is<Layer>) { return j::nested(fields::layer_record()); }
auto codec_of(Is<Timeline>) { return j::nested(fields::timeline_record()); }
auto codec_of(Is<SymbolDef>) { return j::nested(fields::symbol_def_record()); }
auto codec_of(Is<Stage>) { return j::nested(fields::stage_record()); }
auto codec_of(Is<Document>) { return j::nested(fields::document_record()); }
auto codec_of(Is<Rgba8>) { return fields::color_codec; }
auto codec_of(Is<Pt>) { return fields::point_codec; }
auto codec_of(Is<PenSample>) { return fields::pen_sample_codec; }
auto codec_of(Is<Channels>) { return fields::channels_codec; }
auto codec_of(Is<FillRule>) { return j::unit_enum<FillRule>(fill_rule_names); }
auto codec_of(Is<LineCap>) { return j::unit_enum<LineCap>(line_cap_names); }
auto codec_of(Is<LineJoin>) { return j::unit_enum<LineJoin>(line_join_names); }
auto codec_of(Is<AlignOp>) { return j::unit_enum<AlignOp>(align_op_names); }
auto codec_of(Is<BlendMode>) { return j::unit_enum<BlendMode>(blend_mode_names); }
auto codec_of(Is<EraseMode>) { return j::unit_enum<EraseMode>(erase_mode_names); }
auto codec_of(Is<GuideAxis>) { return j::unit_enum<GuideAxis>(guide_axis_names); }
auto codec_of(Is<LayerKind>) { return j::unit_enum<LayerKind>(layer_kind_names); }
auto codec_of(Is<LayerRole>) { return j::unit_enum<LayerRole>(layer_role_names); }
auto codec_of(Is<SymbolKind>) { return j::unit_enum<SymbolKind>(symbol_kind_names); }
auto codec_of(Is<LoopMode>) { return j::unit_enum<LoopMode>(loop_mode_names); }
auto codec_of(Is<TweenKind>) { return j::unit_enum<TweenKind>(tween_kind_names); }
auto codec_of(Is<SampleScope>) { return j::unit_enum<SampleScope>(sample_scope_names); }
auto codec_of(Is<Registration>) { return j::unit_enum<Registration>(registration_names); }
auto codec_of(Is<CameraRepairHow>) { return j::unit_enum<CameraRepairHow>(camera_repair_how_names); }
auto codec_of(Is<ArrangeOp>) { return j::unit_enum<ArrangeOp>(arrange_op_names); }

}  // namespace

template <class T>
std::expected<T, j::Error> read_payload(const j::Value& value) {
  return j::read_tree(value, codec_of(Is<T>{}));
}

template <class T>
std::expected<T, j::Error> read_json(j::Reader& reader) {
  return j::read_stream(reader, codec_of(Is<T>{}));
}

template <class T>
void write_json(j::Writer& writer, const T& value) {
  codec_of(Is<T>{}).write(writer, value);
}

#define KINU_MODEL_JSON(T)                                                      \
  template std::expected<T, j::Error> read_payload<T>(const j::Value&); \
  template std::expected<T, j::Error> read_json<T>(j::Reader&);         \
  template void write_json<T>(j::Writer&, const T&);

KINU_MODEL_JSON(Fps)
KINU_MODEL_JSON(ColorFx)
KINU_MODEL_JSON(Guide)
KINU_MODEL_JSON(CameraState)
KINU_MODEL_JSON(Xform)
KINU_MODEL_JSON(Rect)
KINU_MODEL_JSON(Affine)
KINU_MODEL_JSON(Nib)
KINU_MODEL_JSON(GradientStop)
KINU_MODEL_JSON(Paint)
KINU_MODEL_JSON(PathNode)
KINU_MODEL_JSON(Contour)
KINU_MODEL_JSON(MotionPath)
KINU_MODEL_JSON(StrokeStyle)
KINU_MODEL_JSON(VectorPath)
KINU_MODEL_JSON(SymbolInstance)
KINU_MODEL_JSON(BitmapElement)
KINU_MODEL_JSON(Raw)
KINU_MODEL_JSON(Element)
KINU_MODEL_JSON(Ease)
KINU_MODEL_JSON(RotateMode)
KINU_MODEL_JSON(Tween)
KINU_MODEL_JSON(Keyframe)
KINU_MODEL_JSON(ClipLayer)
KINU_MODEL_JSON(FramesClip)
KINU_MODEL_JSON(AssetKind)
KINU_MODEL_JSON(Asset)
KINU_MODEL_JSON(ShapeKind)
KINU_MODEL_JSON(BrushSettings)
KINU_MODEL_JSON(RasterBrush)
KINU_MODEL_JSON(AudioClip)
KINU_MODEL_JSON(Layer)
KINU_MODEL_JSON(Timeline)
KINU_MODEL_JSON(SymbolDef)
KINU_MODEL_JSON(Stage)
KINU_MODEL_JSON(Document)
KINU_MODEL_JSON(Rgba8)
KINU_MODEL_JSON(Pt)
KINU_MODEL_JSON(PenSample)
KINU_MODEL_JSON(Channels)
KINU_MODEL_JSON(FillRule)
KINU_MODEL_JSON(LineCap)
KINU_MODEL_JSON(LineJoin)
KINU_MODEL_JSON(AlignOp)
KINU_MODEL_JSON(BlendMode)
KINU_MODEL_JSON(EraseMode)
KINU_MODEL_JSON(GuideAxis)
KINU_MODEL_JSON(LayerKind)
KINU_MODEL_JSON(LayerRole)
KINU_MODEL_JSON(SymbolKind)
KINU_MODEL_JSON(LoopMode)
KINU_MODEL_JSON(TweenKind)
KINU_MODEL_JSON(SampleScope)
KINU_MODEL_JSON(Registration)
KINU_MODEL_JSON(CameraRepairHow)
KINU_MODEL_JSON(ArrangeOp)

#undef KINU_MODEL_JSON

// --- Enumerations and timeline references from payloads ------------------------------------

std::expected<std::size_t, j::Error> read_unit_enum(const j::Value& value, std::span<const std::string_view> names) {
  j::TreeSlot slot(value);
  return j::read_unit_name(slot, names);
}

std::expected<TimelineRef, j::Error> read_timeline_ref(const j::Value& value) {
  std::string_view name;
  const j::Value* inner = nullptr;
  if (value.kind() == j::Kind::string) {
    name = value.as_string();
  } else if (value.kind() == j::Kind::object && value.as_object().size() == 1) {
    name = value.as_object()[0].key;
    inner = &value.as_object()[0].value;
  } else if (value.kind() == j::Kind::object) {
    return std::unexpected(j::Error{"invalid value: map, expected map with a single key"});
  } else {
    return std::unexpected(j::Error{j::invalid_type(j::describe(value), "string or map")});
  }
  if (name == timeline_ref_names[0]) {
    const bool unit = !inner || inner->is_null() || (inner->kind() == j::Kind::object && inner->as_object().empty());
    if (!unit) return std::unexpected(j::Error{j::invalid_type(j::describe(*inner), "unit")});
    return TimelineRef::root();
  }
  if (name != timeline_ref_names[1]) return std::unexpected(j::Error{j::unknown_variant(name, timeline_ref_names)});
  if (!inner) return std::unexpected(j::Error{"invalid type: unit variant, expected newtype variant"});
  auto id = j::read_tree(*inner, j::u64_codec);
  if (!id) return std::unexpected(std::move(id.error()));
  return TimelineRef::of(SymbolId{*id});
}

// --- Fingerprint -------------------------------------------------------------------------------

std::array<std::string, 6> fingerprint_parts(const Document& doc) {
  std::array<std::string, 6> parts;
  j::append_string(parts[0], doc.name);
  parts[1] = std::to_string(doc.next_id);
  write_compact_json(parts[2], doc.stage);
  write_compact_json(parts[3], doc.root);
  {
    j::Writer w(parts[4]);
    fields::symbol_map_codec().write(w, doc.symbols);
  }
  {
    j::Writer w(parts[5]);
    fields::asset_map_codec().write(w, doc.assets);
  }
  return parts;
}

std::string Document::fingerprint() const {
  // 64-bit FNV-1a over each part followed by a record separator byte.
  constexpr std::uint64_t offset_basis = 0xcbf29ce484222325ull;
  constexpr std::uint64_t prime = 0x100000001b3ull;
  constexpr unsigned char separator = 0x1E;
  std::uint64_t hash = offset_basis;
  auto mix = [&](unsigned char byte) {
    hash ^= byte;
    hash *= prime;
  };
  for (const std::string& part : fingerprint_parts(*this)) {
    for (char c : part) mix(static_cast<unsigned char>(c));
    mix(separator);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = hex[hash & 0xF];
    hash >>= 4;
  }
  return text;
}

}  // namespace kinu::core
