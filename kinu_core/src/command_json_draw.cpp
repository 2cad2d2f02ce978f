// Command JSON of the drawing kinds (brush strokes, erasing, shapes, raster painting) and of
// adding, deleting and transforming whole elements: one record description per kind, keys in
// field order.
#include "command_json_kinds.hpp"

namespace kinu::core::command_json_detail {

namespace draw_specs {

template <class K>
struct Spec;

// Pen samples of a vector or raster brush stroke, each [x, y, pressure, tilt_x, tilt_y, t_ms].
template <class K>
auto samples_field() {
  return j::required_field("samples", &K::samples, j::list_of(f::pen_sample_codec));
}

// Strokes and erasing
KINU_COMMAND_SPEC(BrushStroke, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  samples_field<K>(),
                  j::required_field("brush", &K::brush, f::model_codec<BrushSettings>))
KINU_COMMAND_SPEC(Erase, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("points", &K::points, j::list_of(f::point_codec)),
                  j::required_field("size", &K::size, j::f64_codec),
                  j::default_field("mode", &K::mode, j::unit_enum<EraseMode>(erase_mode_names),
                                   EraseMode::Normal))

// Shapes: "stroke" and "fill" may be left off the end of the array form; "merge" is written only
// when set
KINU_COMMAND_SPEC(SelectPart, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("from", &K::from, f::point_codec),
                  j::required_field("to", &K::to, f::point_codec))
KINU_COMMAND_SPEC(MergeDown, tl_field<K>(), layer_field<K>(), frame_field<K>(), ids_field<K>())
KINU_COMMAND_SPEC(ConvertLinesToFills, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  ids_field<K>())
KINU_COMMAND_SPEC(DrawShape, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("shape", &K::shape, f::model_codec<ShapeKind>),
                  maybe_field("stroke", &K::stroke, f::model_codec<StrokeStyle>),
                  maybe_field("fill", &K::fill, f::model_codec<Paint>),
                  j::default_field("merge", &K::merge, j::bool_codec, false).written_if(f::is_true))

// Raster painting
KINU_COMMAND_SPEC(RasterStroke, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  samples_field<K>(),
                  j::required_field("brush", &K::brush, f::model_codec<RasterBrush>))
KINU_COMMAND_SPEC(RasterFill, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("at", &K::at, f::point_codec),
                  j::required_field("color", &K::color, f::color_codec),
                  j::default_field("tolerance", &K::tolerance, j::u8_codec, std::uint8_t{0}))

// Whole elements: "element" of "element.add" holds the element itself, its own id included
KINU_COMMAND_SPEC(ElementAdd, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  j::required_field("element", &K::element, f::model_codec<Element>))
KINU_COMMAND_SPEC(ElementDelete, tl_field<K>(), layer_field<K>(), frame_field<K>(), ids_field<K>())
KINU_COMMAND_SPEC(ElementTransform, tl_field<K>(), layer_field<K>(), frame_field<K>(),
                  ids_field<K>(), j::required_field("matrix", &K::matrix, f::model_codec<Affine>))

}  // namespace draw_specs

const KindCodec* draw_kind_codec(std::size_t index) {
  return codec_from_specs<draw_specs::Spec>(index);
}

}  // namespace kinu::core::command_json_detail
