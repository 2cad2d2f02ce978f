// Command JSON: the envelope and its dispatch, and one record description per kind of the
// document, stage, camera, tween, fill and batch families (keys in field order, value
// codecs, what an absent key or a short array means), read by the shared record driver from
// value trees and written by the shared record writer. The other families have sources of
// their own (command_json_frames.cpp, command_json_elements.cpp, command_json_draw.cpp), which
// compile in parallel.
#include "command_json.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "command_json_kinds.hpp"

namespace kinu::core {

namespace command_json_detail {

namespace {

constexpr std::string_view command_expecting = "internally tagged enum Command";
constexpr std::string_view command_tag = "cmd";

// The nested commands of a batch: a failing one is the batch's failure, unchanged.
struct CommandListCodec {
  using type = std::vector<Command>;
  std::expected<type, j::Error> read(j::TreeSlot& slot) const {
    const j::Value& v = slot.value();
    if (v.kind() != j::Kind::array)
      return std::unexpected(slot.fail(j::invalid_type(j::describe(v), "a sequence")));
    type list;
    list.reserve(v.as_array().size());
    for (const j::Value& item : v.as_array()) {
      j::TreeSlot element(item);
      auto c = read_command_tree(element);
      if (!c) return std::unexpected(std::move(c.error()));
      list.push_back(std::move(*c));
    }
    return list;
  }
  void write(j::Writer& w, const type& list) const {
    w.begin_array();
    for (const Command& c : list) write_command(w, c);
    w.end_array();
  }
};

}  // namespace

// The record of each kind that has its JSON form in this source.
namespace timeline_specs {

template <class K>
struct Spec;

// Document, stage and camera
KINU_COMMAND_SPEC(DocumentRename, j::required_field("name", &K::name, j::text_codec))
KINU_COMMAND_SPEC(StageSetSize, u32_field("width", &K::width), u32_field("height", &K::height))
KINU_COMMAND_SPEC(StageSetBackground, j::required_field("color", &K::color, f::color_codec))
KINU_COMMAND_SPEC(StageSetGuides,
                  j::required_field("guides", &K::guides, j::list_of(f::model_codec<Guide>)))
KINU_COMMAND_SPEC(SetFps, j::required_field("fps", &K::fps, f::model_codec<Fps>),
                  flag_field("scale_spans", &K::scale_spans))
KINU_COMMAND_SPEC(CameraSet, layer_field<K>(), u32_field("frame", &K::frame),
                  j::required_field("state", &K::state, f::model_codec<CameraState>))
KINU_COMMAND_SPEC(CameraRepairViews,
                  j::required_field("how", &K::how,
                                    j::unit_enum<CameraRepairHow>(camera_repair_how_names)))

// Batch
KINU_COMMAND_SPEC(Batch, j::required_field("label", &K::label, j::text_codec),
                  j::required_field("commands", &K::commands, CommandListCodec{}))

// Fills
KINU_COMMAND_SPEC(PaintBucket, tl_field<K>(), layer_field<K>(), u32_field("frame", &K::frame),
                  j::required_field("at", &K::at, f::point_codec),
                  j::required_field("paint", &K::paint, f::model_codec<Paint>))
KINU_COMMAND_SPEC(FillRegion, tl_field<K>(), layer_field<K>(), u32_field("frame", &K::frame),
                  j::required_field("at", &K::at, f::point_codec),
                  j::required_field("paint", &K::paint, f::model_codec<Paint>),
                  j::default_field("gap", &K::gap, j::f64_codec, 0.0),
                  j::default_field("sample", &K::sample,
                                   j::unit_enum<SampleScope>(sample_scope_names),
                                   SampleScope::Layer))

// Tweens
KINU_COMMAND_SPEC(TweenSetMotionPath, tl_field<K>(), layer_field<K>(),
                  u32_field("frame", &K::frame),
                  maybe_field_in_array("path", &K::path, f::model_codec<MotionPath>))
KINU_COMMAND_SPEC(TweenMotionPathFromShape, tl_field<K>(), layer_field<K>(),
                  u32_field("frame", &K::frame),
                  j::required_field("source_layer", &K::source_layer, f::layer_id_codec),
                  j::required_field("element", &K::element, f::element_id_codec),
                  flag_field("orient", &K::orient), flag_field("keep_shape", &K::keep_shape))
KINU_COMMAND_SPEC(TweenSet, tl_field<K>(), layers_field<K>(), u32_field("frame", &K::frame),
                  maybe_field_in_array("tween", &K::tween, f::model_codec<Tween>))

}  // namespace timeline_specs

const KindCodec* kind_codec(std::size_t index) {
  if (const KindCodec* c = codec_from_specs<timeline_specs::Spec>(index)) return c;
  if (const KindCodec* c = frame_kind_codec(index)) return c;
  if (const KindCodec* c = draw_kind_codec(index)) return c;
  return element_kind_codec(index);
}

std::string not_available(std::string_view wire) {
  return "the JSON form of `" + std::string(wire) + "` is not available";
}

std::expected<Command, j::Error> read_command_tree(j::TreeSlot& slot) {
  Command result;
  auto ok = j::read_tagged(
      slot, command_expecting, command_tag, command_wire_names(),
      [&](std::size_t index, j::TreeSlot& rest) -> std::expected<void, j::Error> {
        const KindCodec* codec = kind_codec(index);
        if (!codec) return std::unexpected(j::Error{not_available(command_wire_names()[index])});
        auto kind = codec->read(rest);
        if (!kind) return std::unexpected(std::move(kind.error()));
        result = std::move(*kind);
        return {};
      });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return result;
}

// Written in field order after "cmd"; the value tree puts the keys in byte order.
void write_command(j::Writer& w, const Command& command) {
  w.begin_object();
  w.key(command_tag);
  w.string(command.wire_name());
  if (const KindCodec* codec = kind_codec(command.index())) codec->write(w, command);
  w.end_object();
}

}  // namespace command_json_detail

namespace j = json;
namespace d = command_json_detail;

std::expected<Command, std::string> read_command(const json::Value& value) {
  j::TreeSlot slot(value);
  auto c = d::read_command_tree(slot);
  if (!c) return std::unexpected(std::move(c.error().message));
  return std::move(*c);
}

bool command_json_supported(const Command& command) {
  if (!d::kind_codec(command.index())) return false;
  if (const auto* batch = std::get_if<Command::Batch>(&command.kind)) {
    for (const Command& nested : batch->commands) {
      if (!command_json_supported(nested)) return false;
    }
  }
  return true;
}

std::expected<json::Value, std::string> command_json_value(const Command& command) {
  if (!command_json_supported(command))
    return std::unexpected(d::not_available(command.wire_name()));
  return d::journal_tree([&](j::Writer& w) { d::write_command(w, command); });
}

}  // namespace kinu::core
