// Command JSON of the layer and frame families: one record description per kind (layers, frame
// ranges, paste and move, spans, labels and poses), offered to the envelope in command_json.cpp.
#include "command_json_kinds.hpp"

namespace kinu::core::command_json_detail {

namespace frame_specs {

// Ties each layer and frame command to one list of JSON keys and hands out the matching reader and
// writer by kind index. The primary template is declared but left undefined, so a command counts
// as described here exactly when a KINU_COMMAND_SPEC line specialises it; has_spec tests for that.
// The fields of a specialisation are built once, on the first call of its rec(), and serve both
// reading and writing, so the two directions cannot drift apart in their keys. Control enters
// through the lookup at the end, whose function pair runs read_record or write_fields over that
// list.
template <class K>
struct Spec;

// Layers
KINU_COMMAND_SPEC(LayerCreate, tl_field<K>(), maybe_field("name", &K::name, j::text_codec),
                  j::default_field("kind", &K::kind, j::unit_enum<LayerKind>(layer_kind_names),
                                   LayerKind::Normal),
                  maybe_field("index", &K::index, j::usize_codec))
KINU_COMMAND_SPEC(LayerDelete, tl_field<K>(), layer_field<K>())
KINU_COMMAND_SPEC(LayerRename, tl_field<K>(), layer_field<K>(),
                  j::required_field("name", &K::name, j::text_codec))
KINU_COMMAND_SPEC(LayerReorder, tl_field<K>(), layer_field<K>(),
                  j::required_field("to_index", &K::to_index, j::usize_codec))
KINU_COMMAND_SPEC(LayerSetProps, tl_field<K>(), layer_field<K>(),
                  maybe_field("visible", &K::visible, j::bool_codec),
                  maybe_field("locked", &K::locked, j::bool_codec),
                  maybe_field("outline", &K::outline, j::bool_codec),
                  maybe_field("color", &K::color, f::color_codec),
                  maybe_field("muted", &K::muted, j::bool_codec),
                  maybe_field("solo", &K::solo, j::bool_codec))
KINU_COMMAND_SPEC(LayerSetParent, tl_field<K>(), layer_field<K>(),
                  maybe_field_in_array("parent", &K::parent, f::layer_id_codec))
KINU_COMMAND_SPEC(LayerSetRole, tl_field<K>(), layer_field<K>(),
                  j::required_field("role", &K::role, j::unit_enum<LayerRole>(layer_role_names)))
KINU_COMMAND_SPEC(LayerDuplicate, tl_field<K>(), layer_field<K>())

// Frame ranges
KINU_COMMAND_SPEC(InsertFrames, tl_field<K>(), layers_field<K>(), u32_field("at", &K::at),
                  j::default_field("count", &K::count, j::u32_codec, 1u))
KINU_COMMAND_SPEC(RemoveFrames, tl_field<K>(), layers_field<K>(), u32_field("start", &K::start),
                  j::default_field("count", &K::count, j::u32_codec, 1u))
KINU_COMMAND_SPEC(InsertKeyframe, tl_field<K>(), layers_field<K>(), u32_field("at", &K::at),
                  flag_field("blank", &K::blank))
// "end" is left out when none, the one optional value written so.
KINU_COMMAND_SPEC(ClearKeyframe, tl_field<K>(), layers_field<K>(), u32_field("at", &K::at),
                  j::optional_field("end", &K::end, j::optional_of(j::u32_codec)))
KINU_COMMAND_SPEC(ConvertToKeyframes, tl_field<K>(), layers_field<K>(),
                  u32_field("start", &K::start), u32_field("end", &K::end),
                  flag_field("blank", &K::blank))
KINU_COMMAND_SPEC(ClearFrames, tl_field<K>(), layers_field<K>(), u32_field("start", &K::start),
                  u32_field("end", &K::end))

// Frame paste and move
KINU_COMMAND_SPEC(PasteFrames, tl_field<K>(), layers_field<K>(), u32_field("at", &K::at),
                  j::required_field("clip", &K::clip, f::model_codec<FramesClip>),
                  flag_field("overwrite", &K::overwrite), flag_field("hold", &K::hold))
KINU_COMMAND_SPEC(MoveFrames, tl_field<K>(), layers_field<K>(), u32_field("start", &K::start),
                  u32_field("end", &K::end),
                  j::required_field("to_layers", &K::to_layers, layers_codec()),
                  u32_field("to", &K::to))

// Spans, labels and poses
KINU_COMMAND_SPEC(ReverseFrames, tl_field<K>(), layers_field<K>(), u32_field("start", &K::start),
                  u32_field("end", &K::end))
KINU_COMMAND_SPEC(SetSpanEnd, tl_field<K>(), layer_field<K>(), u32_field("key", &K::key),
                  u32_field("end", &K::end))
KINU_COMMAND_SPEC(SetLabel, tl_field<K>(), layer_field<K>(), u32_field("frame", &K::frame),
                  j::required_field("label", &K::label, j::text_codec))
KINU_COMMAND_SPEC(LipSyncPose, tl_field<K>(), layer_field<K>(), u32_field("frame", &K::frame),
                  j::required_field("label", &K::label, j::text_codec))

}  // namespace frame_specs

// Null comes back both for an index past command_kind_count and for a kind with no specialisation
// above, so a null means "not one of these", not a failure. The pointer leads into a static table
// built on the first call; it stays valid while the program runs and is not the caller's to free.
const KindCodec* frame_kind_codec(std::size_t index) {
  // Instantiating the table is what checks the records: each must have as many fields as its row
  // in command_traits. MoveFrames, for instance, lists six (tl, layers, start, end, to_layers,
  // to), and a seventh would stop the build until that row agrees. New specialisations belong
  // above this point, since they must be declared before the use that would instantiate them.
  return codec_from_specs<frame_specs::Spec>(index);
}

}  // namespace kinu::core::command_json_detail
