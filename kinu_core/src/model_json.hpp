// The JSON form of the document model: the names of its enumerations, the readers of every
// record that command payloads carry (value trees, failures without a position) and that
// document.json holds (the pull reader, failures with a position), and the compact writer
// whose text the document fingerprint hashes.
//
// The field descriptions behind all of them are in model_json_fields.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "align.hpp"
#include "brush_settings.hpp"
#include "erase_mode.hpp"
#include "frames.hpp"
#include "json.hpp"
#include "model.hpp"
#include "model_services.hpp"
#include "raster.hpp"
#include "region_scope.hpp"
#include "shape.hpp"

namespace kinu::core {

// Names of the plain enumerations, in declaration order

inline constexpr std::array<std::string_view, 2> fill_rule_names{"non_zero", "even_odd"};
inline constexpr std::array<std::string_view, 3> line_cap_names{"butt", "round", "square"};
inline constexpr std::array<std::string_view, 3> line_join_names{"miter", "round", "bevel"};
inline constexpr std::array<std::string_view, 17> align_op_names{"left",
                                                                 "horizontal_center",
                                                                 "right",
                                                                 "top",
                                                                 "vertical_center",
                                                                 "bottom",
                                                                 "distribute_left",
                                                                 "distribute_horizontal_center",
                                                                 "distribute_right",
                                                                 "distribute_top",
                                                                 "distribute_vertical_center",
                                                                 "distribute_bottom",
                                                                 "match_width",
                                                                 "match_height",
                                                                 "match_size",
                                                                 "space_horizontally",
                                                                 "space_vertically"};
inline constexpr std::array<std::string_view, 18> blend_mode_names{
    "normal",    "layer",       "multiply",   "screen",     "overlay",    "darken",
    "lighten",   "color_dodge", "color_burn", "hard_light", "soft_light", "difference",
    "exclusion", "hue",         "saturation", "color",      "luminosity", "add"};
inline constexpr std::array<std::string_view, 3> erase_mode_names{"normal", "fills", "lines"};
inline constexpr std::array<std::string_view, 2> guide_axis_names{"horizontal", "vertical"};
inline constexpr std::array<std::string_view, 2> timeline_ref_names{"root", "symbol"};
inline constexpr std::array<std::string_view, 5> layer_kind_names{"normal", "raster", "audio",
                                                                  "camera", "folder"};
inline constexpr std::array<std::string_view, 3> layer_role_names{"normal", "mask", "guide"};
inline constexpr std::array<std::string_view, 2> symbol_kind_names{"graphic", "movie_clip"};
inline constexpr std::array<std::string_view, 5> loop_mode_names{
    "loop", "play_once", "single_frame", "loop_reverse", "play_once_reverse"};
inline constexpr std::array<std::string_view, 2> tween_kind_names{"classic", "shape"};
inline constexpr std::array<std::string_view, 2> sample_scope_names{"layer", "visible_layers"};
inline constexpr std::array<std::string_view, 2> registration_names{"center", "top_left"};
inline constexpr std::array<std::string_view, 2> camera_repair_how_names{"hold_before",
                                                                         "whole_stage"};
inline constexpr std::array<std::string_view, 4> arrange_op_names{"front", "back", "forward",
                                                                  "backward"};

// Tag values of the tagged records, in declaration order.
inline constexpr std::array<std::string_view, 3> paint_kind_names{"solid", "linear", "radial"};
inline constexpr std::array<std::string_view, 4> element_type_names{"path", "instance", "bitmap",
                                                                    "raster"};
inline constexpr std::array<std::string_view, 11> ease_type_names{
    "linear",    "classic",      "quad_in",     "quad_out", "quad_in_out", "cubic_in",
    "cubic_out", "cubic_in_out", "sine_in_out", "bezier",   "hold"};
inline constexpr std::array<std::string_view, 4> rotate_mode_names{"none", "auto", "cw", "ccw"};
inline constexpr std::array<std::string_view, 2> asset_kind_names{"bitmap", "audio"};
inline constexpr std::array<std::string_view, 4> shape_kind_names{"rectangle", "ellipse", "line",
                                                                  "polygon"};

std::string_view enum_name(FillRule v);
std::string_view enum_name(LineCap v);
std::string_view enum_name(LineJoin v);
std::string_view enum_name(AlignOp v);
std::string_view enum_name(BlendMode v);
std::string_view enum_name(EraseMode v);
std::string_view enum_name(GuideAxis v);
std::string_view enum_name(LayerKind v);
std::string_view enum_name(LayerRole v);
std::string_view enum_name(SymbolKind v);
std::string_view enum_name(LoopMode v);
std::string_view enum_name(TweenKind v);
std::string_view enum_name(SampleScope v);
std::string_view enum_name(Registration v);
std::string_view enum_name(CameraRepairHow v);
std::string_view enum_name(ArrangeOp v);

// Payload readers

// One value of a parsed command payload to a model value. Objects are visited in key order,
// the first failure is the whole result, and its text carries no position. Defined for
// every record and tagged record of the model (Fps … Document, Paint, Element, Ease,
// RotateMode, AssetKind, ShapeKind, FramesClip, ClipLayer, BrushSettings, RasterBrush), for
// Rgba8 (a colour text), Pt (a point), PenSample, ColorFx channel arrays
// (std::array<float, 4>), a clip layer's (offset, keyframe) pairs, the symbol and asset maps
// and the plain enumerations of the model and the commands (KINU_MODEL_JSON_TYPES lists them).
template <class T>
std::expected<T, json::Error> read_payload(const json::Value& value);

// "root", {"root": null}, or {"symbol": id}.
std::expected<TimelineRef, json::Error> read_timeline_ref(const json::Value& value);

// Document readers

// The next value of a pull reader to a model value, in text order: a field given twice is
// refused, tagged records read as if buffered whole (straight from the text when their tag
// comes first), failures carry line and column. Defined for
// the same types as read_payload, and for Stage, Timeline, Layer, AudioClip, SymbolDef and
// Document.
template <class T>
std::expected<T, json::Error> read_json(json::Reader& reader);

// Compact writer

// Keys in declaration order, a key left out only where its record's writer says so, maps
// keyed by numbers as objects in ascending numeric order, floats by their width (non-finite
// ones as null), colours as colour texts. Defined for the types read_json reads.
template <class T>
void write_json(json::Writer& writer, const T& value);

template <class T>
void write_compact_json(std::string& out, const T& value) {
  json::Writer writer(out);
  write_json(writer, value);
}

// The six texts the document fingerprint hashes: the name as a JSON string, `next_id` as
// bare digits, the stage, the root timeline, the symbol map and the asset map. `schema`
// and the assets' bytes are not part of them.
std::array<std::string, 6> fingerprint_parts(const Document& doc);

}  // namespace kinu::core
