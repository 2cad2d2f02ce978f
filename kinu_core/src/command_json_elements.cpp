// Command JSON of the element, path node, symbol, instance, asset, bitmap and audio clip
// kinds: one record description per kind, keys in field order.
#include "command_json_kinds.hpp"

namespace kinu::core::command_json_detail {

namespace element_specs {

// Declared without a body, so a kind has a usable Spec only through its KINU_COMMAND_SPEC entry
// below. The enclosing element_specs namespace matters: the draw and timeline sources declare a
// Spec too, and sharing one name in one namespace would make them the same template with different
// specialisations in each source. The order of the fields in an entry is part of the format,
// because a command may also be read from an array of the tag and the values in field order:
// putting a new field between two old ones shifts the meaning of every later position in such
// arrays.
template <class K>
struct Spec;

// Shared by SymbolFromSelection and SymbolCreateEmpty, so both read a missing kind in the same
// way. It is a template because the member pointer &K::kind belongs to a different command struct
// in each entry; any K used here needs a kind member of type SymbolKind. SymbolSetKind
// deliberately does not use it but requires the key: there the kind is the whole point of the
// command, and with a default, a step that left it out would turn the symbol into a graphic
// instead of failing.
template <class K>
auto symbol_kind_field() {
  // A command without "kind" reads as SymbolKind::Graphic, so {"cmd": ..., "name": "Mouth"} is
  // complete for an empty symbol, its folder falling back to an empty string in the same way.
  // There is no written_if here, unlike "merge" of DrawShape, so the key is written even when it
  // holds the default. Changing the default would therefore alter what scripts without the key
  // mean, but not commands that were written out by the writer.
  return j::default_field("kind", &K::kind, j::unit_enum<SymbolKind>(symbol_kind_names),
                          SymbolKind::Graphic);
}

// Element properties and arrangement
KINU_COMMAND_SPEC(ElementAlign, tl_field<K>(), layer_field<K>(), frame_field<K>(), ids_field<K>(),
                  j::required_field("op", &K::op, j::unit_enum<AlignOp>(align_op_names)),
                  flag_field("to_stage", &K::to_stage))
KINU_COMMAND_SPEC(ElementSetFill, tl_field<K>(), layer_field<K>(), frame_field<K>(), ids_field<K>(),
                  maybe_field_in_array("fill", &K::fill, f::model_codec<Paint>))
KINU_COMMAND_SPEC(ElementSetStroke, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  ids_field<K>(),
                  maybe_field_in_array("stroke", &K::stroke, f::model_codec<StrokeStyle>))
KINU_COMMAND_SPEC(ElementSetBlend, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  ids_field<K>(),
                  j::required_field("blend", &K::blend, j::unit_enum<BlendMode>(blend_mode_names)))
KINU_COMMAND_SPEC(ElementArrange, tl_field<K>(), layer_field<K>(), frame_field<K>(), ids_field<K>(),
                  j::required_field("to", &K::to, j::unit_enum<ArrangeOp>(arrange_op_names)))
// "element" holds a whole element here, whose own id names the one it replaces.
KINU_COMMAND_SPEC(ElementReplace, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("element", &K::element, f::model_codec<Element>))

// Path nodes
KINU_COMMAND_SPEC(PathEditNode, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("element", &K::element, f::element_id_codec),
                  u32_field("node", &K::node), maybe_field("p", &K::p, f::point_codec),
                  maybe_field("hi", &K::hi, f::point_codec),
                  maybe_field("ho", &K::ho, f::point_codec), maybe_field("w", &K::w, j::f32_codec))
KINU_COMMAND_SPEC(PathInsertNode, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("element", &K::element, f::element_id_codec),
                  j::required_field("contour", &K::contour, j::usize_codec),
                  j::required_field("segment", &K::segment, j::usize_codec),
                  j::required_field("t", &K::t, j::f64_codec))
KINU_COMMAND_SPEC(PathDeleteNode, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("element", &K::element, f::element_id_codec),
                  u32_field("node", &K::node))

// Symbols
KINU_COMMAND_SPEC(SymbolFromSelection, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  ids_field<K>(), j::required_field("name", &K::name, j::text_codec),
                  symbol_kind_field<K>(),
                  j::default_field("registration", &K::registration,
                                   j::unit_enum<Registration>(registration_names),
                                   Registration::Center))
KINU_COMMAND_SPEC(SymbolCreateEmpty, j::required_field("name", &K::name, j::text_codec),
                  symbol_kind_field<K>(),
                  j::default_field("folder", &K::folder, j::text_codec, std::string()))
KINU_COMMAND_SPEC(PlaceInstance, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("symbol", &K::symbol, f::symbol_id_codec),
                  j::required_field("at", &K::at, f::point_codec))
KINU_COMMAND_SPEC(SymbolRename, j::required_field("symbol", &K::symbol, f::symbol_id_codec),
                  j::required_field("name", &K::name, j::text_codec))
KINU_COMMAND_SPEC(SymbolSetKind, j::required_field("symbol", &K::symbol, f::symbol_id_codec),
                  j::required_field("kind", &K::kind, j::unit_enum<SymbolKind>(symbol_kind_names)))
KINU_COMMAND_SPEC(SymbolSetFolder, j::required_field("symbol", &K::symbol, f::symbol_id_codec),
                  j::required_field("folder", &K::folder, j::text_codec))
KINU_COMMAND_SPEC(SymbolDuplicate, j::required_field("symbol", &K::symbol, f::symbol_id_codec),
                  maybe_field("name", &K::name, j::text_codec))
KINU_COMMAND_SPEC(SymbolDelete, j::required_field("symbol", &K::symbol, f::symbol_id_codec))

// Instances: a partial update, every property optional
KINU_COMMAND_SPEC(InstanceSet, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("id", &K::id, f::element_id_codec),
                  maybe_field("xform", &K::xform, f::model_codec<Xform>),
                  maybe_field("pivot", &K::pivot, f::point_codec),
                  maybe_field("color", &K::color, f::model_codec<ColorFx>),
                  maybe_field("loop_mode", &K::loop_mode, j::unit_enum<LoopMode>(loop_mode_names)),
                  maybe_field("first_frame", &K::first_frame, j::u32_codec),
                  maybe_field("name", &K::name, j::text_codec),
                  maybe_field("symbol", &K::symbol, f::symbol_id_codec))

// Assets and bitmaps: "asset" of "asset.add" and "replacement" are whole records without bytes
KINU_COMMAND_SPEC(AssetAdd, j::required_field("asset", &K::asset, f::model_codec<Asset>))
KINU_COMMAND_SPEC(AssetRename, j::required_field("asset", &K::asset, f::asset_id_codec),
                  j::required_field("name", &K::name, j::text_codec))
KINU_COMMAND_SPEC(AssetSetFolder, j::required_field("asset", &K::asset, f::asset_id_codec),
                  j::required_field("folder", &K::folder, j::text_codec))
KINU_COMMAND_SPEC(AssetRelink, j::required_field("asset", &K::asset, f::asset_id_codec),
                  j::required_field("replacement", &K::replacement, f::model_codec<Asset>))
KINU_COMMAND_SPEC(AssetDelete, j::required_field("asset", &K::asset, f::asset_id_codec))
KINU_COMMAND_SPEC(PlaceBitmap, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("asset", &K::asset, f::asset_id_codec),
                  j::required_field("at", &K::at, f::point_codec))

// Audio clips: positions and lengths in 48 kHz sample frames; no "tl", audio layers are the main
// timeline's
KINU_COMMAND_SPEC(AudioPlaceClip, layer_field<K>(),
                  j::required_field("asset", &K::asset, f::asset_id_codec),
                  j::required_field("start", &K::start, j::u64_codec))
KINU_COMMAND_SPEC(AudioSetClip, layer_field<K>(),
                  j::required_field("clip", &K::clip, f::clip_id_codec),
                  maybe_field("start", &K::start, j::u64_codec),
                  maybe_field("src_offset", &K::src_offset, j::u64_codec),
                  maybe_field("length", &K::length, j::u64_codec),
                  maybe_field("gain_db", &K::gain_db, j::f32_codec),
                  maybe_field("fade_in", &K::fade_in, j::u64_codec),
                  maybe_field("fade_out", &K::fade_out, j::u64_codec),
                  maybe_field("muted", &K::muted, j::bool_codec))
KINU_COMMAND_SPEC(AudioRemoveClip, layer_field<K>(),
                  j::required_field("clip", &K::clip, f::clip_id_codec))

}  // namespace element_specs

// The last of the four families that kind_codec asks, so a null from here is its final answer for
// the index. The reader then fails with the "not available" message, and command_json_supported
// returns false, which also makes command_json_value fail for the kind and for a batch that
// contains it. A kind added to the program therefore needs an entry in one of the families before
// it can be read from a script or kept in the journal as more than null.
const KindCodec* element_kind_codec(std::size_t index) {
  // The index is the kind's position in the Command variant: the writer passes command.index(),
  // while the reader passes the position of the tag in command_wire_names(). Both have to count
  // the kinds in the same order, or a command would be read by the codec of another kind.
  return codec_from_specs<element_specs::Spec>(index);
}

}  // namespace kinu::core::command_json_detail
