// The document.json mapping of every document record: one key table per record, which the
// writer follows in order and the readers match against.
//
// Sections:
//   names and shapes ..... enumeration names, tag names and the key table of every record
//   writers .............. compact text of every record, in key-table order
//   scalar-like readers .. colours, points, number tuples, frame-number map keys
//   geometry readers ..... path nodes, contours (straight from the text and buffered)
//   element readers ...... transforms, colour effects, paints, strokes, the four element kinds
//   time readers ......... easing, rotation, tweens, cameras, motion paths, keyframes
//   stage readers ........ frame rate, lenient guides, stage
//   library readers ...... clips, layers, timelines, symbols, assets, maps keyed by numbers
//   entry points
//
// Elements, easing curves, rotation rules, paints and asset kinds carry a tag that may stand
// anywhere in their object, so they are taken in whole first and their fields read from the
// buffered value (records::Buffered); everything else is read straight from the text in one
// pass, so a document of any size is never held as a value tree.
#include "codec.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <type_traits>

#include "json_records.hpp"

namespace kinu::io {

namespace {

namespace json = core::json;
using namespace core;
using json::Reader;
using records::Buffered;
using records::EnumShape;
using records::Result;
using records::Shape;
using records::store;
using records::TagShape;

// ---------------------------------------------------------------------------------------------
// Names and shapes

template <typename... K>
constexpr auto keys(K... k) {
  // The array length comes from the argument count, so a table can grow without a size to edit.
  // Order carries meaning in the tables below: a name's position is the number that the readers
  // and writers work with.
  return std::array<std::string_view, sizeof...(K)>{k...};
}

// In this and the following enumeration tables, names must stand in the order of the enumerators.
// name_of uses the enumerator's integer value as the index, and read_enum_as casts the matched
// index back. "audio" at position 2 is therefore written for the LayerKind with value 2, and
// reading it yields value 2 again. Swapping two names would silently change the meaning of files
// already saved.
constexpr auto layer_kind_names = keys("normal", "raster", "audio", "camera", "folder");
constexpr auto layer_role_names = keys("normal", "mask", "guide");
constexpr auto symbol_kind_names = keys("graphic", "movie_clip");
constexpr auto tween_kind_names = keys("classic", "shape");
constexpr auto fill_rule_names = keys("non_zero", "even_odd");
constexpr auto line_cap_names = keys("butt", "round", "square");
constexpr auto line_join_names = keys("miter", "round", "bevel");
// "normal" at position 0 rarely reaches the file, because write_placement leaves out the blend key
// for BlendMode::Normal. It must stay in the table so that the later names keep their positions.
constexpr auto blend_names =
    keys("normal", "layer", "multiply", "screen", "overlay", "darken", "lighten", "color_dodge", "color_burn",
         "hard_light", "soft_light", "difference", "exclusion", "hue", "saturation", "color", "luminosity", "add");
constexpr auto loop_names = keys("loop", "play_once", "single_frame", "loop_reverse", "play_once_reverse");
// Besides serving the writer, these two entries are compared by position in
// read_guide_axis_lenient, where entry 0 gives Horizontal and entry 1 gives Vertical.
constexpr auto guide_axis_names = keys("horizontal", "vertical");

constexpr EnumShape layer_kind_enum{"enum LayerKind", layer_kind_names};
constexpr EnumShape layer_role_enum{"enum LayerRole", layer_role_names};
constexpr EnumShape symbol_kind_enum{"enum SymbolKind", symbol_kind_names};
constexpr EnumShape tween_kind_enum{"enum TweenKind", tween_kind_names};
constexpr EnumShape fill_rule_enum{"enum FillRule", fill_rule_names};
constexpr EnumShape line_cap_enum{"enum LineCap", line_cap_names, true, true};
constexpr EnumShape line_join_enum{"enum LineJoin", line_join_names, true, true};
constexpr EnumShape blend_enum{"enum BlendMode", blend_names};
constexpr EnumShape loop_enum{"enum LoopMode", loop_names};

// The order must follow the alternatives of Element's variant. write_element picks the tag by
// type.index(), and read_element switches on the position of the tag it found: path is 0, instance
// 1, bitmap 2 and raster 3.
constexpr auto element_variants = keys("path", "instance", "bitmap", "raster");
// Positions serve as the variant index in write_ease and as case numbers in read_ease. Only
// "classic" at 1 and "bezier" at 9 carry fields; "hold" at 10 is taken by the default case there.
constexpr auto ease_variants = keys("linear", "classic", "quad_in", "quad_out", "quad_in_out", "cubic_in", "cubic_out",
                                    "cubic_in_out", "sine_in_out", "bezier", "hold");
constexpr auto rotate_variants = keys("none", "auto", "cw", "ccw");
constexpr auto paint_variants = keys("solid", "linear", "radial");
constexpr auto asset_kind_variants = keys("bitmap", "audio");

// The first entry is the key that holds the tag, and it differs between records: "type" for
// elements, eases and asset kinds, "mode" for rotations, "kind" for paints. The writers spell the
// same keys as literals, so a change here needs the matching change there.
constexpr TagShape element_tag{"type", "internally tagged enum Element", element_variants};
constexpr TagShape ease_tag{"type", "internally tagged enum Ease", ease_variants};
constexpr TagShape rotate_tag{"mode", "internally tagged enum RotateMode", rotate_variants};
constexpr TagShape paint_tag{"kind", "internally tagged enum Paint", paint_variants, true};
constexpr TagShape asset_kind_tag{"type", "internally tagged enum AssetKind", asset_kind_variants};

// A key's position in its table is used twice on reading: as the index passed to the record's
// callback, and as its bit in the required mask of the shape. Inserting a key anywhere but at the
// end shifts both, so the switch cases and the mask have to move along with it.
constexpr auto document_keys = keys("schema", "name", "next_id", "stage", "root", "symbols", "assets");
constexpr auto stage_keys = keys("width", "height", "background", "fps", "guides");
constexpr auto fps_keys = keys("num", "den");
constexpr auto timeline_keys = keys("layers");
// Fourteen keys, numbered 0 to 13 for the switch in read_layer: color is 6, keys is 7, clips is 9
// and parent is 12, while role falls to the default case.
constexpr auto layer_keys = keys("id", "name", "kind", "visible", "locked", "outline", "color", "keys", "length",
                                 "clips", "muted", "solo", "parent", "role");
constexpr auto clip_keys =
    keys("id", "asset", "start", "src_offset", "length", "gain_db", "fade_in", "fade_out", "muted");
constexpr auto symbol_keys = keys("id", "name", "kind", "folder", "timeline");
constexpr auto keyframe_keys = keys("elements", "tween", "label", "camera", "motion");
constexpr auto tween_keys = keys("kind", "ease", "rotate");
constexpr auto classic_keys = keys("amount");
constexpr auto bezier_keys = keys("x1", "y1", "x2", "y2");
constexpr auto turns_keys = keys("turns");
constexpr auto camera_keys = keys("x", "y", "zoom", "rot");
constexpr auto motion_keys = keys("contour", "orient");
constexpr auto path_keys = keys("id", "contours", "stroke", "fill", "fill_rule", "samples");
// xform, pivot, color and blend stand at positions 3 to 6 here and in bitmap_keys. read_placement
// serves both records by those numbers, so the two tables must keep these four keys aligned.
constexpr auto instance_keys =
    keys("id", "link", "symbol", "xform", "pivot", "color", "blend", "loop_mode", "first_frame", "name");
constexpr auto bitmap_keys = keys("id", "link", "asset", "xform", "pivot", "color", "blend", "smooth");
constexpr auto raster_keys = keys("id");
// write_xform and read_xform both pair this table by position with an array of seven values or
// pointers. A key added or moved here must be added or moved in both arrays.
constexpr auto xform_keys = keys("x", "y", "sx", "sy", "rot", "skx", "sky");
constexpr auto color_fx_keys = keys("mul", "add");
constexpr auto contour_keys = keys("nodes", "closed");
constexpr auto node_keys = keys("id", "p", "hi", "ho", "w");
constexpr auto stroke_keys =
    keys("paint", "width", "cap", "join", "miter_limit", "variable", "taper_start", "taper_end", "nib");
constexpr auto nib_keys = keys("a", "b", "d");
constexpr auto solid_keys = keys("color");
constexpr auto linear_keys = keys("start", "end", "stops");
constexpr auto radial_keys = keys("center", "radius", "stops", "shape");
constexpr auto stop_keys = keys("offset", "color");
constexpr auto asset_keys = keys("id", "name", "folder", "kind", "sha256", "ext", "source_name");
constexpr auto bitmap_kind_keys = keys("width", "height");
constexpr auto audio_kind_keys = keys("sample_rate", "channels", "frames");

// Required keys as bits, key 0 in the lowest.
const Shape document_shape{"struct Document", document_keys, 0b0011111};
// Bits 0 to 3 are set, so width, height, background and fps must be present. Bit 4, guides, is
// clear, which fits write_stage leaving out an empty guide list.
const Shape stage_shape{"struct Stage", stage_keys, 0b01111};
const Shape fps_shape{"struct Fps", fps_keys, 0b11};
const Shape timeline_shape{"struct Timeline", timeline_keys, 0b1};
// Bits 0, 1 and 6 are set: id, name and color are required. For the other eleven keys, a missing
// key leaves the field as the Layer in read_layer started out.
const Shape layer_shape{"struct Layer", layer_keys, 0b00000001000011};
// Bits 0, 1, 2 and 4 are set, so id, asset, start and length are required, while src_offset at bit
// 3 may be missing even though it stands between two required keys.
const Shape clip_shape{"struct AudioClip", clip_keys, 0b000010111};
// Only folder, bit 3, may be missing from a symbol.
const Shape symbol_shape{"struct SymbolDef", symbol_keys, 0b10111};
// No bit is set, so an empty object is a complete keyframe: no elements, and the rest at its
// defaults.
const Shape keyframe_shape{"struct Keyframe", keyframe_keys, 0};
const Shape tween_shape{"struct Tween", tween_keys, 0b001};
// Shared by the tags that have no fields of their own: nine of the eases, and the "none" and
// "auto" rotations. With an empty key table, no key of the object can be matched to a field.
const Shape unit_variant_shape{"unit variant", {}, 0};
const Shape classic_shape{"struct variant Ease::Classic", classic_keys, 0b1};
const Shape bezier_shape{"struct variant Ease::Bezier", bezier_keys, 0b1111};
const Shape cw_shape{"struct variant RotateMode::Cw", turns_keys, 0b1};
const Shape ccw_shape{"struct variant RotateMode::Ccw", turns_keys, 0b1};
// Only x and y are required; zoom and rot keep the defaults of CameraState when missing.
const Shape camera_shape{"struct CameraState", camera_keys, 0b0011};
const Shape motion_shape{"struct MotionPath", motion_keys, 0b01};
const Shape path_shape{"struct VectorPath", path_keys, 0b000011};
// The low four bits require id, link, symbol and xform. bitmap_shape requires the same positions,
// with asset in the place of symbol.
const Shape instance_shape{"struct SymbolInstance", instance_keys, 0b0000001111};
const Shape bitmap_shape{"struct BitmapElement", bitmap_keys, 0b00001111};
const Shape raster_shape{"struct Raw", raster_keys, 0b1};
const Shape xform_shape{"struct Xform", xform_keys, 0b0000011};
const Shape color_fx_shape{"struct ColorFx", color_fx_keys, 0b11};
const Shape contour_shape{"struct Contour", contour_keys, 0b01};
// Only id and p are required, because write_contour leaves out zero handles and a width of exactly
// 1.
const Shape node_shape{"struct PathNode", node_keys, 0b00011};
const Shape stroke_shape{"struct StrokeStyle", stroke_keys, 0b000000011};
const Shape nib_shape{"struct Nib", nib_keys, 0b111};
const Shape solid_shape{"struct variant Paint::Solid", solid_keys, 0b1};
const Shape linear_shape{"struct variant Paint::Linear", linear_keys, 0b111};
// Bit 3 is clear, so shape may be missing; center, radius and stops must be there.
const Shape radial_shape{"struct variant Paint::Radial", radial_keys, 0b0111};
const Shape stop_shape{"struct GradientStop", stop_keys, 0b11};
// Reading the mask from its lowest bit gives 1, 1, 0, 1, 1, 1, 0: folder (bit 2) and source_name
// (bit 6) are optional, and the other five are required.
const Shape asset_shape{"struct Asset", asset_keys, 0b0111011};
const Shape bitmap_kind_shape{"struct variant AssetKind::Bitmap", bitmap_kind_keys, 0b11};
const Shape audio_kind_shape{"struct variant AssetKind::Audio", audio_kind_keys, 0b111};

// The number in each of these texts has to agree with the template argument of the
// read_number_tuple call that receives it: 2 in read_point, 6 in read_pen_sample and 4 in
// read_channels.
constexpr std::string_view point_form = "a tuple of size 2";
constexpr std::string_view sample_form = "a tuple of size 6";
constexpr std::string_view channels_form = "an array of length 4";

// Precondition: the enumerator has an entry in the table, since operator[] on std::array does not
// check the index. An enumerator added to an enumeration needs its name in the table before it can
// be written.
template <typename Enum, std::size_t N>
std::string_view name_of(Enum value, const std::array<std::string_view, N>& names) {
  return names[static_cast<std::size_t>(value)];
}

// ---------------------------------------------------------------------------------------------
// Writers

void write_colour(json::Writer& w, std::string_view key, Rgba8 colour) {
  // The colour goes out as text from Rgba8::to_text, and read_colour takes it back through
  // parse_hex_color, so the two formats have to stay in step.
  w.key(key);
  w.string(colour.to_text());
}

// Written as [x, y] without names; read_point relies on that order.
void write_point(json::Writer& w, std::string_view key, Pt p) {
  w.key(key);
  w.begin_array();
  w.f64(p.x);
  w.f64(p.y);
  w.end_array();
}

void write_f32s(json::Writer& w, std::string_view key, const std::array<float, 4>& values) {
  w.key(key);
  w.begin_array();
  for (float v : values) w.f32(v);
  w.end_array();
}

// A key of a map keyed by numbers: the decimal digits of the number.
void write_number_key(json::Writer& w, std::uint64_t n) {
  // The largest 64-bit number, 18446744073709551615, has 20 digits, so 24 characters hold any
  // value and the error code of to_chars needs no check. to_chars adds no terminator, which is why
  // the key's length is taken from the returned end pointer.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  w.key(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// The key is a parameter because the same record appears under two names: "nib" in a stroke and
// "shape" in a radial paint.
void write_nib(json::Writer& w, std::string_view key, const Nib& nib) {
  w.key(key);
  w.begin_object();
  w.key("a");
  w.f64(nib.a);
  w.key("b");
  w.f64(nib.b);
  w.key("d");
  w.f64(nib.d);
  w.end_object();
}

// Used by linear and radial paints alike. An empty list is still written as [], since both shapes
// require the stops key.
void write_stops(json::Writer& w, const std::vector<GradientStop>& stops) {
  w.key("stops");
  w.begin_array();
  for (const GradientStop& s : stops) {
    w.begin_object();
    w.key("offset");
    w.f32(s.offset);
    write_colour(w, "color", s.color);
    w.end_object();
  }
  w.end_array();
}

// Writes the tag first and then only the fields of the active alternative. The last branch takes
// anything that is neither solid nor linear as radial; std::get throws for another alternative, so
// a new kind of paint needs its own branch here as well as an entry in paint_variants.
void write_paint(json::Writer& w, const Paint& paint) {
  w.begin_object();
  w.key("kind");
  w.string(paint_variants[paint.kind.index()]);
  if (const auto* solid = std::get_if<Paint::Solid>(&paint.kind)) {
    write_colour(w, "color", solid->color);
  } else if (const auto* linear = std::get_if<Paint::Linear>(&paint.kind)) {
    write_point(w, "start", linear->start);
    write_point(w, "end", linear->end);
    write_stops(w, linear->stops);
  } else {
    const auto& radial = std::get<Paint::Radial>(paint.kind);
    write_point(w, "center", radial.center);
    w.key("radius");
    w.f64(radial.radius);
    write_stops(w, radial.stops);
    // Left out rather than written as null when there is none; the reader accepts either form.
    if (radial.shape) write_nib(w, "shape", *radial.shape);
  }
  w.end_object();
}

// Everything but the nib is written even at its default value, although stroke_shape requires only
// paint and width. A saved stroke therefore does not depend on the defaults of StrokeStyle for
// those fields.
void write_stroke(json::Writer& w, const StrokeStyle& s) {
  w.begin_object();
  w.key("paint");
  write_paint(w, s.paint);
  w.key("width");
  w.f64(s.width);
  w.key("cap");
  w.string(name_of(s.cap, line_cap_names));
  w.key("join");
  w.string(name_of(s.join, line_join_names));
  w.key("miter_limit");
  w.f64(s.miter_limit);
  w.key("variable");
  w.boolean(s.variable);
  w.key("taper_start");
  w.f32(s.taper_start);
  w.key("taper_end");
  w.f32(s.taper_end);
  if (s.nib) write_nib(w, "nib", *s.nib);
  w.end_object();
}

// A handle is written unless both coordinates equal zero (-0.0 does; not-a-number does not).
bool is_zero_handle(Pt h) { return h.x == 0.0 && h.y == 0.0; }

void write_contour(json::Writer& w, const Contour& c) {
  w.begin_object();
  w.key("nodes");
  w.begin_array();
  for (const PathNode& n : c.nodes) {
    w.begin_object();
    w.key("id");
    w.unsigned_integer(n.id);
    write_point(w, "p", n.p);
    // A handle left out comes back as the default of PathNode, so the saved shape holds only while
    // that default is the zero point. A handle of (-0.0, 0.0) is left out too and loses its sign,
    // while (0, 5) is written in full.
    if (!is_zero_handle(n.hi)) write_point(w, "hi", n.hi);
    if (!is_zero_handle(n.ho)) write_point(w, "ho", n.ho);
    // The comparison is exact: only 1.0f is left out, and 0.999f is written. As with the handles,
    // this relies on the default of PathNode being the value left out.
    if (n.w != 1.0f) {
      w.key("w");
      w.f32(n.w);
    }
    w.end_object();
  }
  w.end_array();
  w.key("closed");
  w.boolean(c.closed);
  w.end_object();
}

// A sample is a bare row of six numbers, without keys, to keep long pen strokes compact: x, y,
// pressure, tilt_x, tilt_y, t_ms. read_pen_sample assigns them by position, with positions 2 to 4
// in single precision, so both functions must change together.
void write_samples(json::Writer& w, const PenSamples& samples) {
  w.key("samples");
  w.begin_array();
  for (const PenSample& s : samples) {
    w.begin_array();
    w.f64(s.x);
    w.f64(s.y);
    w.f32(s.pressure);
    w.f32(s.tilt_x);
    w.f32(s.tilt_y);
    w.f64(s.t_ms);
    w.end_array();
  }
  w.end_array();
}

void write_xform(json::Writer& w, const Xform& x) {
  w.key("xform");
  w.begin_object();
  // The order must match xform_keys. The loop below runs over the keys and not over this array, so
  // a key without a value here would read past its end.
  const double values[] = {x.x, x.y, x.sx, x.sy, x.rot, x.skx, x.sky};
  for (std::size_t i = 0; i < xform_keys.size(); ++i) {
    w.key(xform_keys[i]);
    w.f64(values[i]);
  }
  w.end_object();
}

void write_color_fx(json::Writer& w, const ColorFx& fx) {
  w.key("color");
  w.begin_object();
  write_f32s(w, "mul", fx.mul);
  write_f32s(w, "add", fx.add);
  w.end_object();
}

// Writes the four keys that instances and bitmaps have in common, positions 3 to 6 of both tables.
// To keep the output in key-table order, callers first write id, link and the symbol or asset, and
// add their remaining keys afterwards.
void write_placement(json::Writer& w, const Xform& xform, Pt pivot, const ColorFx& color, BlendMode blend) {
  write_xform(w, xform);
  write_point(w, "pivot", pivot);
  write_color_fx(w, color);
  // Left out for the normal mode, so a reader that finds no blend key relies on the default of the
  // element's blend field.
  if (blend != BlendMode::Normal) {
    w.key("blend");
    w.string(name_of(blend, blend_names));
  }
}

// The tag comes from the variant index and the branches below test for the same alternatives, so
// the tag and the fields agree as long as element_variants follows the variant's order. The last
// branch expects Raw, and std::get throws on anything else.
void write_element(json::Writer& w, const Element& element) {
  w.begin_object();
  w.key("type");
  w.string(element_variants[element.type.index()]);
  if (const auto* path = std::get_if<VectorPath>(&element.type)) {
    w.key("id");
    w.unsigned_integer(path->id.value);
    w.key("contours");
    w.begin_array();
    for (const Contour& c : path->contours) write_contour(w, c);
    w.end_array();
    // An absent stroke or fill leaves out its key; reading the path back then leaves that optional
    // empty.
    if (path->stroke) {
      w.key("stroke");
      write_stroke(w, *path->stroke);
    }
    if (path->fill) {
      w.key("fill");
      write_paint(w, *path->fill);
    }
    w.key("fill_rule");
    w.string(name_of(path->fill_rule, fill_rule_names));
    // This tests whether a sample list exists, not whether it has entries. An existing but empty
    // list is written as [] and read back as an empty list, which stays distinct from a path with
    // no list at all.
    if (path->samples) write_samples(w, *path->samples);
  } else if (const auto* instance = std::get_if<SymbolInstance>(&element.type)) {
    w.key("id");
    w.unsigned_integer(instance->id.value);
    w.key("link");
    w.unsigned_integer(instance->link);
    w.key("symbol");
    w.unsigned_integer(instance->symbol.value);
    write_placement(w, instance->xform, instance->pivot, instance->color, instance->blend);
    w.key("loop_mode");
    w.string(name_of(instance->loop_mode, loop_names));
    w.key("first_frame");
    w.unsigned_integer(instance->first_frame);
    // The name is the only text in an instance, and an empty one is left out.
    if (!instance->name.empty()) {
      w.key("name");
      w.string(instance->name);
    }
  } else if (const auto* bitmap = std::get_if<BitmapElement>(&element.type)) {
    w.key("id");
    w.unsigned_integer(bitmap->id.value);
    w.key("link");
    w.unsigned_integer(bitmap->link);
    w.key("asset");
    w.unsigned_integer(bitmap->asset.value);
    write_placement(w, bitmap->xform, bitmap->pivot, bitmap->color, bitmap->blend);
    w.key("smooth");
    w.boolean(bitmap->smooth);
  } else {
    w.key("id");
    // A raster element contributes nothing to the document text but its tag and id.
    w.unsigned_integer(std::get<Raw>(element.type).id.value);
  }
  w.end_object();
}

// Only classic and bezier add fields; for the other curves the object holds nothing but the tag,
// for example {"type":"hold"}.
void write_ease(json::Writer& w, const Ease& ease) {
  w.begin_object();
  w.key("type");
  w.string(ease_variants[ease.type.index()]);
  if (const auto* classic = std::get_if<Ease::Classic>(&ease.type)) {
    w.key("amount");
    w.f32(classic->amount);
  } else if (const auto* bezier = std::get_if<Ease::Bezier>(&ease.type)) {
    // Pairs with bezier_keys by position, so the order must stay x1, y1, x2, y2.
    const float values[] = {bezier->x1, bezier->y1, bezier->x2, bezier->y2};
    for (std::size_t i = 0; i < bezier_keys.size(); ++i) {
      w.key(bezier_keys[i]);
      w.f32(values[i]);
    }
  }
  w.end_object();
}

// Turns are written for the two directed modes only; "none" and "auto" consist of the tag alone.
void write_rotate(json::Writer& w, const RotateMode& rotate) {
  w.begin_object();
  w.key("mode");
  w.string(rotate_variants[rotate.mode.index()]);
  if (const auto* cw = std::get_if<RotateMode::Cw>(&rotate.mode)) {
    w.key("turns");
    w.unsigned_integer(cw->turns);
  } else if (const auto* ccw = std::get_if<RotateMode::Ccw>(&rotate.mode)) {
    w.key("turns");
    w.unsigned_integer(ccw->turns);
  }
  w.end_object();
}

// Elements are written even when the list is empty, while tween, label, camera and motion appear
// only when set. An empty keyframe becomes {"elements":[]}.
void write_keyframe(json::Writer& w, const Keyframe& key) {
  w.begin_object();
  w.key("elements");
  w.begin_array();
  // Elements are held through shared pointers that are dereferenced without a test, so a list must
  // not contain a null entry. The same holds for the keyframes, layers, symbols and assets written
  // further down.
  for (const SharedElement& e : key.elements) write_element(w, *e);
  w.end_array();
  if (key.tween) {
    w.key("tween");
    w.begin_object();
    w.key("kind");
    w.string(name_of(key.tween->kind, tween_kind_names));
    w.key("ease");
    write_ease(w, key.tween->ease);
    w.key("rotate");
    write_rotate(w, key.tween->rotate);
    w.end_object();
  }
  if (!key.label.empty()) {
    w.key("label");
    w.string(key.label);
  }
  if (key.camera) {
    w.key("camera");
    w.begin_object();
    // The order must match camera_keys, which drives the loop.
    const double values[] = {key.camera->x, key.camera->y, key.camera->zoom, key.camera->rot};
    for (std::size_t i = 0; i < camera_keys.size(); ++i) {
      w.key(camera_keys[i]);
      w.f64(values[i]);
    }
    w.end_object();
  }
  if (key.motion) {
    w.key("motion");
    w.begin_object();
    w.key("contour");
    write_contour(w, key.motion->contour);
    w.key("orient");
    w.boolean(key.motion->orient);
    w.end_object();
  }
  w.end_object();
}

void write_clip(json::Writer& w, const AudioClip& c) {
  w.begin_object();
  w.key("id");
  w.unsigned_integer(c.id.value);
  w.key("asset");
  w.unsigned_integer(c.asset.value);
  w.key("start");
  w.unsigned_integer(c.start);
  w.key("src_offset");
  w.unsigned_integer(c.src_offset);
  w.key("length");
  w.unsigned_integer(c.length);
  w.key("gain_db");
  w.f32(c.gain_db);
  w.key("fade_in");
  w.unsigned_integer(c.fade_in);
  w.key("fade_out");
  w.unsigned_integer(c.fade_out);
  w.key("muted");
  w.boolean(c.muted);
  w.end_object();
}

void write_layer(json::Writer& w, const Layer& layer) {
  w.begin_object();
  w.key("id");
  w.unsigned_integer(layer.id.value);
  w.key("name");
  w.string(layer.name);
  w.key("kind");
  w.string(name_of(layer.kind, layer_kind_names));
  w.key("visible");
  w.boolean(layer.visible);
  w.key("locked");
  w.boolean(layer.locked);
  w.key("outline");
  w.boolean(layer.outline);
  write_colour(w, "color", layer.color);
  w.key("keys");
  w.begin_object();
  // JSON object keys have to be strings, so frame numbers become quoted digits: a keyframe at
  // frame 12 is stored under "12". The map is ordered, which makes the output the same for the
  // same content.
  for (const auto& [frame, key] : layer.keys) {
    write_number_key(w, frame);
    write_keyframe(w, *key);
  }
  w.end_object();
  w.key("length");
  w.unsigned_integer(layer.length);
  // clips, parent and role are the only layer keys left out at their empty or normal value; muted
  // and solo are written even when false.
  if (!layer.clips.empty()) {
    w.key("clips");
    w.begin_array();
    for (const AudioClip& c : layer.clips) write_clip(w, c);
    w.end_array();
  }
  w.key("muted");
  w.boolean(layer.muted);
  w.key("solo");
  w.boolean(layer.solo);
  if (layer.parent) {
    w.key("parent");
    w.unsigned_integer(layer.parent->value);
  }
  // A missing role is read back as the default of Layer, so that default has to remain
  // LayerRole::Normal.
  if (layer.role != LayerRole::Normal) {
    w.key("role");
    w.string(name_of(layer.role, layer_role_names));
  }
  w.end_object();
}

// Takes the layer list and not the timeline, and serves both the root timeline and the timeline of
// each symbol.
void write_timeline(json::Writer& w, const LayerList& layers) {
  w.begin_object();
  w.key("layers");
  w.begin_array();
  for (const SharedLayer& layer : layers) write_layer(w, *layer);
  w.end_array();
  w.end_object();
}

// The rate is stored as two integers, so a rate like 30000/1001 is kept exactly instead of being
// rounded to a decimal.
void write_fps(json::Writer& w, const Fps& fps) {
  w.begin_object();
  w.key("num");
  w.unsigned_integer(fps.num);
  w.key("den");
  w.unsigned_integer(fps.den);
  w.end_object();
}

void write_stage(json::Writer& w, const Stage& stage) {
  w.begin_object();
  w.key("width");
  w.unsigned_integer(stage.width);
  w.key("height");
  w.unsigned_integer(stage.height);
  write_colour(w, "background", stage.background);
  w.key("fps");
  write_fps(w, stage.fps);
  // No guides means no key. read_stage then leaves the list as the Stage started out, just as
  // read_guides returns an empty list for a null.
  if (!stage.guides.empty()) {
    w.key("guides");
    w.begin_array();
    for (const Guide& g : stage.guides) {
      w.begin_object();
      w.key("axis");
      w.string(name_of(g.axis, guide_axis_names));
      w.key("pos");
      w.f64(g.pos);
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
}

void write_symbol(json::Writer& w, const SymbolDef& s) {
  w.begin_object();
  w.key("id");
  w.unsigned_integer(s.id.value);
  w.key("name");
  w.string(s.name);
  w.key("kind");
  w.string(name_of(s.kind, symbol_kind_names));
  w.key("folder");
  w.string(s.folder);
  w.key("timeline");
  write_timeline(w, s.timeline.layers);
  w.end_object();
}

// The kind is an object nested in the asset, with its own tag under "type". The asset's remaining
// keys follow once that object is closed, in the order of asset_keys.
void write_asset(json::Writer& w, const Asset& a) {
  w.begin_object();
  w.key("id");
  w.unsigned_integer(a.id.value);
  w.key("name");
  w.string(a.name);
  w.key("folder");
  w.string(a.folder);
  w.key("kind");
  w.begin_object();
  w.key("type");
  w.string(asset_kind_variants[a.kind.type.index()]);
  if (const auto* bitmap = std::get_if<AssetKind::Bitmap>(&a.kind.type)) {
    w.key("width");
    w.unsigned_integer(bitmap->width);
    w.key("height");
    w.unsigned_integer(bitmap->height);
  } else {
    // With two alternatives, whatever is not a bitmap must be audio; a third kind would make
    // std::get throw here.
    const auto& audio = std::get<AssetKind::Audio>(a.kind.type);
    w.key("sample_rate");
    w.unsigned_integer(audio.sample_rate);
    w.key("channels");
    w.unsigned_integer(audio.channels);
    w.key("frames");
    w.unsigned_integer(audio.frames);
  }
  w.end_object();
  w.key("sha256");
  w.string(a.sha256);
  w.key("ext");
  w.string(a.ext);
  w.key("source_name");
  w.string(a.source_name);
  w.end_object();
}

// ---------------------------------------------------------------------------------------------
// Scalar-like readers

template <typename In>
Result<Rgba8> read_colour(In& in) {
  // The kind is checked before the text is read, so a number or an object in this place is
  // reported as a wrong type, while a string that is no colour gets the message below with its
  // text quoted. The template lets the same code work on the raw text and on a buffered value.
  auto kind = in.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != json::Kind::string) return std::unexpected(records::wrong_type(in, "a string"));
  auto text = in.read_string();
  if (!text) return std::unexpected(std::move(text.error()));
  if (auto colour = parse_hex_color(*text)) return *colour;
  return std::unexpected(in.error_here("invalid color '" + std::string(*text) + "'"));
}

template <typename In>
Result<Pt> read_point(In& in) {
  // The tuple reader calls back with the position of the number: 0 goes to x and 1 to y. The first
  // failure is returned and the half-filled point is dropped.
  Pt p;
  auto ok = records::read_number_tuple<2>(
      in, point_form, [&](std::size_t i) -> Result<void> { return store(records::read_f64(in), i == 0 ? p.x : p.y); });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return p;
}

template <typename In>
Result<std::array<float, 4>> read_channels(In& in) {
  std::array<float, 4> values{};
  auto ok = records::read_number_tuple<4>(
      in, channels_form, [&](std::size_t i) -> Result<void> { return store(records::read_f32(in), values[i]); });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return values;
}

template <typename In>
Result<PenSample> read_pen_sample(In& in) {
  PenSample s;
  auto ok = records::read_number_tuple<6>(in, sample_form, [&](std::size_t i) -> Result<void> {
    // Case order is the column order that write_samples uses. The fields differ in precision,
    // which is why this is a switch and not a table of pointers as in read_xform.
    switch (i) {
      case 0: return store(records::read_f64(in), s.x);
      case 1: return store(records::read_f64(in), s.y);
      case 2: return store(records::read_f32(in), s.pressure);
      case 3: return store(records::read_f32(in), s.tilt_x);
      case 4: return store(records::read_f32(in), s.tilt_y);
      default: return store(records::read_f64(in), s.t_ms);
    }
  });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return s;
}

// The outcome of a record read whose fields were stored as they were read.
Result<void> done(Result<records::Seen> seen) {
  if (!seen) return std::unexpected(std::move(seen.error()));
  return {};
}

template <typename E, typename In>
Result<E> read_enum_as(In& in, const EnumShape& shape) {
  // The index is a position in the shape's name table, and the cast is right only while that table
  // lists the names in enumerator order. An unknown or wrongly typed value comes back as the error
  // of read_enum.
  auto index = records::read_enum(in, shape);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<E>(*index);
}

// A key of a map keyed by numbers: exactly the decimal digits of a number within `max`.
std::expected<std::uint64_t, std::string> number_key(std::string_view key, std::uint64_t max,
                                                     std::string_view expecting) {
  // Turns away an empty key and one that starts with anything but a digit or a minus, such as
  // "abc" or "+5". A key like "-5" passes this test and is judged further down as a number.
  if (key.empty() || !((key[0] >= '0' && key[0] <= '9') || key[0] == '-')) {
    return std::unexpected("invalid value: expected key to be a number in quotes");
  }
  // The common case, plain digits without a leading zero, without a second reader.
  constexpr std::size_t max_u64_digits = 20;
  // Twenty digits are enough for any 64-bit value. A leading zero is kept out of this path, so
  // "007" goes to the JSON number reader below, while the single digit "0" is accepted here.
  if (key.size() <= max_u64_digits && (key[0] != '0' || key.size() == 1) &&
      key.find_first_not_of("0123456789") == std::string_view::npos) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
    // Failure here is not yet an error. Either the digits overflow 64 bits, or the number is above
    // max, as 4294967296 is for a frame number. Both fall through to the slower path, which
    // produces the message.
    if (ec == std::errc{} && n <= max) return n;
  }
  // A second reader runs over the key text alone and applies JSON number rules to it. Whatever is
  // a number by those rules is then held against max by to_unsigned.
  Reader digits(key);
  auto number = digits.peek();
  if (number) {
    auto value = digits.read_number();
    if (!value) return std::unexpected(value.error().message);
    // The number has to reach the end of the key; an offset short of the key's length means there
    // is text left over.
    if (digits.offset() != key.size()) return std::unexpected("expected `\"`");
    return json::to_unsigned(*value, max, expecting);
  }
  // A sign or point without its digits.
  if (number.error().message.starts_with("EOF")) return std::unexpected("invalid number");
  return std::unexpected(number.error().message);
}

// An object keyed by numbers into an ordered map of new shared records; a key that comes
// again replaces the earlier record.
template <typename Key>
Key map_key(std::uint64_t n) {
  // KeyMap is read with a plain frame number as its key, while the symbol and asset maps use an id
  // type built from the number. The cast loses nothing only because number_key has already held
  // the value to the caller's max, so that max must fit the key type.
  if constexpr (std::is_integral_v<Key>) {
    return static_cast<Key>(n);
  } else {
    return Key{n};
  }
}

// T is the record to allocate and Map the container. A value that is not an object is refused
// before anything is entered, and a failure in one key or record ends the whole read, with no
// partial map returned.
template <typename T, typename Map, typename Read>
Result<Map> read_number_map(Reader& r, std::uint64_t max, std::string_view expecting, Read&& read) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != json::Kind::object) return std::unexpected(records::wrong_type(r, "a map"));
  KINU_TRY(r.begin_object());
  Map map;
  for (;;) {
    std::string_view key;
    auto more = r.next_key(key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return map;
    // The key is converted before its value is read, so a bad key fails without any of its record
    // being parsed.
    auto n = number_key(key, max, expecting);
    if (!n) return std::unexpected(r.error_here(std::move(n.error())));
    auto record = read(r);
    if (!record) return std::unexpected(std::move(record.error()));
    map.insert_or_assign(map_key<typename Map::key_type>(*n), std::make_shared<T>(std::move(*record)));
  }
}

// ---------------------------------------------------------------------------------------------
// Geometry readers (straight from the text for motion paths, buffered for path elements)

template <typename In>
Result<PathNode> read_node(In& in) {
  // Starts from the defaults of PathNode, which stand for the keys a file leaves out: hi, ho and
  // w.
  PathNode n;
  auto seen = records::read_record(in, node_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_u32(in), n.id);
      case 1: return store(read_point(in), n.p);
      case 2: return store(read_point(in), n.hi);
      case 3: return store(read_point(in), n.ho);
      default: return store(records::read_f32(in), n.w);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return n;
}

template <typename In>
Result<Contour> read_contour(In& in) {
  // Works on both kinds of input, so a motion path is read straight from the text and a path
  // element from its buffered value by the same code. Position 1 is closed; the only other
  // position, 0, is the node list.
  Contour c;
  auto seen = records::read_record(in, contour_shape, [&](std::size_t i) -> Result<void> {
    if (i == 1) return store(records::read_bool(in), c.closed);
    return records::read_list(in, [&]() -> Result<void> {
      auto node = read_node(in);
      if (!node) return std::unexpected(std::move(node.error()));
      c.nodes.push_back(*node);
      return {};
    });
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return c;
}

// ---------------------------------------------------------------------------------------------
// Element readers (all buffered)

Result<Xform> read_xform(Buffered& in) {
  Xform x;
  // Pointers in the order of xform_keys, so the callback can store by index. Scale, rotation and
  // skew may be missing and then keep the defaults of Xform.
  double* fields[] = {&x.x, &x.y, &x.sx, &x.sy, &x.rot, &x.skx, &x.sky};
  auto seen = records::read_record(
      in, xform_shape, [&](std::size_t i) -> Result<void> { return store(records::read_f64(in), *fields[i]); });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return x;
}

Result<ColorFx> read_color_fx(Buffered& in) {
  ColorFx fx;
  auto seen = records::read_record(in, color_fx_shape, [&](std::size_t i) -> Result<void> {
    return store(read_channels(in), i == 0 ? fx.mul : fx.add);
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return fx;
}

Result<Nib> read_nib(Buffered& in) {
  Nib nib;
  double* fields[] = {&nib.a, &nib.b, &nib.d};
  auto seen = records::read_record(
      in, nib_shape, [&](std::size_t i) -> Result<void> { return store(records::read_f64(in), *fields[i]); });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return nib;
}

// Absent, or null, is none.
template <typename Read>
Result<void> read_optional(Buffered& in, Read&& read) {
  // A true answer means that the value was a null and nothing is left to read. On false the value
  // is still there for the callback.
  auto none = records::take_null(in);
  if (!none) return std::unexpected(std::move(none.error()));
  if (*none) return {};
  return read();
}

Result<std::vector<GradientStop>> read_stops(Buffered& in) {
  std::vector<GradientStop> stops;
  auto ok = records::read_list(in, [&]() -> Result<void> {
    // A fresh stop for each list item, so nothing carries over from the one before. Both keys are
    // required by stop_shape.
    GradientStop s;
    auto seen = records::read_record(in, stop_shape, [&](std::size_t i) -> Result<void> {
      if (i == 0) return store(records::read_f32(in), s.offset);
      return store(read_colour(in), s.color);
    });
    if (!seen) return std::unexpected(std::move(seen.error()));
    stops.push_back(s);
    return {};
  });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return stops;
}

// The tag decides which record shape the buffered object is read with. The callbacks must read
// from f, the buffered value handed in, and not from the outer input, since f is where the fields
// are.
Result<Paint> read_paint(Buffered& in) {
  Paint paint;
  auto ok = records::read_tagged(in, paint_tag, [&](std::size_t variant, Buffered& f) -> Result<void> {
    Result<records::Seen> seen;
    if (variant == 0) {
      Paint::Solid solid;
      seen = records::read_record(f, solid_shape, [&](std::size_t) { return store(read_colour(f), solid.color); });
      // Stored before the outcome is tested, which does no harm: on failure the error is returned
      // and the whole paint is dropped.
      paint.kind = solid;
    } else if (variant == 1) {
      Paint::Linear linear;
      seen = records::read_record(f, linear_shape, [&](std::size_t i) -> Result<void> {
        if (i == 0) return store(read_point(f), linear.start);
        if (i == 1) return store(read_point(f), linear.end);
        return store(read_stops(f), linear.stops);
      });
      paint.kind = std::move(linear);
    } else {
      Paint::Radial radial;
      seen = records::read_record(f, radial_shape, [&](std::size_t i) -> Result<void> {
        switch (i) {
          case 0: return store(read_point(f), radial.center);
          case 1: return store(records::read_f64(f), radial.radius);
          case 2: return store(read_stops(f), radial.stops);
          // Both a missing shape and "shape": null leave the optional empty.
          default: return read_optional(f, [&] { return store(read_nib(f), radial.shape); });
        }
      });
      paint.kind = std::move(radial);
    }
    if (!seen) return std::unexpected(std::move(seen.error()));
    return {};
  });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return paint;
}

Result<StrokeStyle> read_stroke(Buffered& in) {
  StrokeStyle s;
  // Case numbers follow stroke_keys. Only paint and width are required, so a stroke that gives
  // just those two takes its cap, join, miter limit and tapers from the defaults of StrokeStyle.
  auto seen = records::read_record(in, stroke_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(read_paint(in), s.paint);
      case 1: return store(records::read_f64(in), s.width);
      case 2: return store(read_enum_as<LineCap>(in, line_cap_enum), s.cap);
      case 3: return store(read_enum_as<LineJoin>(in, line_join_enum), s.join);
      case 4: return store(records::read_f64(in), s.miter_limit);
      case 5: return store(records::read_bool(in), s.variable);
      case 6: return store(records::read_f32(in), s.taper_start);
      case 7: return store(records::read_f32(in), s.taper_end);
      default: return read_optional(in, [&] { return store(read_nib(in), s.nib); });
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return s;
}

Result<VectorPath> read_vector_path(Buffered& in) {
  VectorPath p;
  auto seen = records::read_record(in, path_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_u64(in), p.id.value);
      case 1:
        return records::read_list(in, [&]() -> Result<void> {
          auto c = read_contour(in);
          if (!c) return std::unexpected(std::move(c.error()));
          p.contours.push_back(std::move(*c));
          return {};
        });
      case 2: return read_optional(in, [&] { return store(read_stroke(in), p.stroke); });
      case 3: return read_optional(in, [&] { return store(read_paint(in), p.fill); });
      case 4: return store(read_enum_as<FillRule>(in, fill_rule_enum), p.fill_rule);
      default:
        return read_optional(in, [&]() -> Result<void> {
          // The list is built apart and attached only after all of its samples have been read. A
          // null or missing key leaves the pointer empty, while [] produces an existing list
          // without entries, matching the test in write_element.
          auto samples = std::make_shared<PenSamples>();
          KINU_TRY(records::read_list(in, [&]() -> Result<void> {
            auto s = read_pen_sample(in);
            if (!s) return std::unexpected(std::move(s.error()));
            samples->push_back(*s);
            return {};
          }));
          p.samples = std::move(samples);
          return {};
        });
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return p;
}

// The keys an instance and a bitmap share at the same positions: xform, pivot, color, blend.
template <typename Placed>
Result<void> read_placement(Buffered& in, std::size_t i, Placed& e) {
  // Here i is the position in the caller's key table, and the default case stands for blend at 6.
  // Callers therefore have to handle positions 0 to 2 and 7 upward themselves and pass on only 3
  // to 6.
  switch (i) {
    case 3: return store(read_xform(in), e.xform);
    case 4: return store(read_point(in), e.pivot);
    case 5: return store(read_color_fx(in), e.color);
    default: return store(read_enum_as<BlendMode>(in, blend_enum), e.blend);
  }
}

Result<SymbolInstance> read_instance(Buffered& in) {
  SymbolInstance e;
  auto seen = records::read_record(in, instance_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_u64(in), e.id.value);
      case 1: return store(records::read_u64(in), e.link);
      case 2: return store(records::read_u64(in), e.symbol.value);
      case 7: return store(read_enum_as<LoopMode>(in, loop_enum), e.loop_mode);
      case 8: return store(records::read_u32(in), e.first_frame);
      case 9: return store(records::read_text(in), e.name);
      // Receives positions 3 to 6 only, as all others have a case above. A key added to
      // instance_keys without its own case would end up being read as a blend mode.
      default: return read_placement(in, i, e);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return e;
}

Result<BitmapElement> read_bitmap(Buffered& in) {
  BitmapElement e;
  // Set before reading because the smooth key is optional: a bitmap without it is smooth, and only
  // an explicit false turns that off.
  e.smooth = true;
  auto seen = records::read_record(in, bitmap_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_u64(in), e.id.value);
      case 1: return store(records::read_u64(in), e.link);
      case 2: return store(records::read_u64(in), e.asset.value);
      case 7: return store(records::read_bool(in), e.smooth);
      default: return read_placement(in, i, e);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return e;
}

Result<Element> read_element(Reader& r) {
  Element element;
  // The callback gets the tag's position in element_variants and the object in buffered form. Each
  // reader checks its own required keys, so which keys must be present depends on the tag.
  auto ok = records::read_tagged(r, element_tag, [&](std::size_t variant, Buffered& f) -> Result<void> {
    switch (variant) {
      case 0: return store(read_vector_path(f), element.type);
      case 1: return store(read_instance(f), element.type);
      case 2: return store(read_bitmap(f), element.type);
      default: {
        Raw raster;
        auto seen = records::read_record(f, raster_shape,
                                         [&](std::size_t) { return store(records::read_u64(f), raster.id.value); });
        if (!seen) return std::unexpected(std::move(seen.error()));
        element.type = std::move(raster);
        return {};
      }
    }
  });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return element;
}

// ---------------------------------------------------------------------------------------------
// Time readers

Result<Ease> read_ease(Reader& r) {
  Ease ease;
  auto ok = records::read_tagged(r, ease_tag, [&](std::size_t variant, Buffered& f) -> Result<void> {
    Result<records::Seen> seen;
    // The curves without fields only set their type and break, sharing one check after the switch.
    // Classic and bezier read their own fields and return early, so they do not reach that check.
    switch (variant) {
      case 0: ease.type = Ease::Linear{}; break;
      case 1: {
        Ease::Classic classic;
        seen = records::read_record(f, classic_shape,
                                    [&](std::size_t) { return store(records::read_f32(f), classic.amount); });
        ease.type = classic;
        return done(std::move(seen));
      }
      case 2: ease.type = Ease::QuadIn{}; break;
      case 3: ease.type = Ease::QuadOut{}; break;
      case 4: ease.type = Ease::QuadInOut{}; break;
      case 5: ease.type = Ease::CubicIn{}; break;
      case 6: ease.type = Ease::CubicOut{}; break;
      case 7: ease.type = Ease::CubicInOut{}; break;
      case 8: ease.type = Ease::SineInOut{}; break;
      case 9: {
        Ease::Bezier bezier;
        // Must stay in the order of bezier_keys; all four are required.
        float* fields[] = {&bezier.x1, &bezier.y1, &bezier.x2, &bezier.y2};
        seen = records::read_record(f, bezier_shape,
                                    [&](std::size_t i) { return store(records::read_f32(f), *fields[i]); });
        ease.type = bezier;
        return done(std::move(seen));
      }
      default: ease.type = Ease::Hold{}; break;
    }
    // A curve without fields: the other keys are dropped unread, items after the tag refused.
    seen = records::read_record(f, unit_variant_shape, [](std::size_t) { return Result<void>{}; });
    return done(std::move(seen));
  });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return ease;
}

Result<RotateMode> read_rotate(Reader& r) {
  RotateMode rotate;
  auto ok = records::read_tagged(r, rotate_tag, [&](std::size_t variant, Buffered& f) -> Result<void> {
    Result<records::Seen> seen;
    // Shared by the two directed modes through read_turns. For "none" and "auto" the shape has no
    // keys, so a turns key in their object does not reach this variable.
    std::uint32_t turns = 0;
    const auto read_turns = [&](std::size_t) { return store(records::read_u32(f), turns); };
    switch (variant) {
      case 0:
        rotate.mode = RotateMode::None{};
        seen = records::read_record(f, unit_variant_shape, read_turns);
        break;
      case 1:
        rotate.mode = RotateMode::Auto{};
        seen = records::read_record(f, unit_variant_shape, read_turns);
        break;
      case 2:
        seen = records::read_record(f, cw_shape, read_turns);
        // Built after the record has been read, since the value of turns is copied at this point;
        // the order of the two statements matters here, unlike in the cases above.
        rotate.mode = RotateMode::Cw{turns};
        break;
      default:
        seen = records::read_record(f, ccw_shape, read_turns);
        rotate.mode = RotateMode::Ccw{turns};
        break;
    }
    return done(std::move(seen));
  });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return rotate;
}

// Only kind is required. A tween without ease or rotate keeps the defaults that Tween starts with.
Result<Tween> read_tween(Reader& r) {
  Tween t;
  auto seen = records::read_record(r, tween_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(read_enum_as<TweenKind>(r, tween_kind_enum), t.kind);
      case 1: return store(read_ease(r), t.ease);
      default: return store(read_rotate(r), t.rotate);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return t;
}

Result<CameraState> read_camera(Reader& r) {
  CameraState c;
  // Follows camera_keys, as the value array in write_keyframe does.
  double* fields[] = {&c.x, &c.y, &c.zoom, &c.rot};
  auto seen = records::read_record(
      r, camera_shape, [&](std::size_t i) -> Result<void> { return store(records::read_f64(r), *fields[i]); });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return c;
}

Result<MotionPath> read_motion(Reader& r) {
  MotionPath m;
  auto seen = records::read_record(r, motion_shape, [&](std::size_t i) -> Result<void> {
    if (i == 0) return store(read_contour(r), m.contour);
    return store(records::read_bool(r), m.orient);
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return m;
}

// Absent, or null, is none; straight from the text.
template <typename Read>
Result<void> read_nullable(Reader& r, Read&& read) {
  // The counterpart of read_optional for values that are not buffered; the test for null comes
  // first in the same way.
  auto none = records::take_null(r);
  if (!none) return std::unexpected(std::move(none.error()));
  if (*none) return {};
  return read();
}

Result<Keyframe> read_keyframe(Reader& r) {
  Keyframe k;
  // None of these keys is required. The optional parts accept null as well as absence, but
  // elements and label do not go through read_nullable.
  auto seen = records::read_record(r, keyframe_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0:
        return records::read_list(r, [&]() -> Result<void> {
          auto e = read_element(r);
          if (!e) return std::unexpected(std::move(e.error()));
          // Each element gets its own shared record, so the list holds no null pointers, which
          // write_keyframe depends on.
          k.elements.push_back(std::make_shared<Element>(std::move(*e)));
          return {};
        });
      case 1: return read_nullable(r, [&] { return store(read_tween(r), k.tween); });
      case 2: return store(records::read_text(r), k.label);
      case 3: return read_nullable(r, [&] { return store(read_camera(r), k.camera); });
      default:
        return read_nullable(r, [&]() -> Result<void> {
          auto m = read_motion(r);
          if (!m) return std::unexpected(std::move(m.error()));
          // Motion is held through a pointer and not in place like the camera, so it has to be
          // allocated here; without the key it stays null and is not written back.
          k.motion = std::make_shared<MotionPath>(std::move(*m));
          return {};
        });
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return k;
}

// ---------------------------------------------------------------------------------------------
// Stage readers

Result<Fps> read_fps(Reader& r) {
  // Both numbers are required and must fit 32 bits. deserialize_fps reuses this reader for a rate
  // on its own.
  Fps fps;
  auto seen = records::read_record(r, fps_shape, [&](std::size_t i) -> Result<void> {
    return store(records::read_u32(r), i == 0 ? fps.num : fps.den);
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return fps;
}

// The guide list keeps at most this many guides and as many placeholders, whatever the input;
// the loader's repair then keeps 1000 and reports the rest.
constexpr std::size_t guide_list_cap = 1001;
// Stands in for an entry that could not be used, so that it can still be counted and reported.
// JSON has no notation for not-a-number, so an entry taken from the text cannot look like this
// one. Test for it with std::isnan, as comparing it for equality gives false.
const Guide unreadable_guide{GuideAxis::Horizontal, std::numeric_limits<double>::quiet_NaN()};

// Skips the remaining members or items of the container just entered.
Result<void> skip_rest(Reader& r, bool object) {
  // Precondition: the reader stands between members, with the previous value fully consumed. The
  // container's end is consumed too, so the caller goes on behind it.
  for (;;) {
    std::string_view key;
    auto more = object ? r.next_key(key) : r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    KINU_TRY(r.skip_value());
  }
}

Result<std::optional<GuideAxis>> read_guide_axis_lenient(Reader& r) {
  // Accepts "vertical" or {"vertical": null}, and likewise for horizontal. Any other value gives
  // none instead of an error, but it is still consumed whole, because the caller goes on reading
  // behind it. Only text that cannot be read as JSON is a failure.
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == json::Kind::string) {
    auto text = r.read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    if (*text == guide_axis_names[0]) return GuideAxis::Horizontal;
    if (*text == guide_axis_names[1]) return GuideAxis::Vertical;
    return std::nullopt;
  }
  if (*kind != json::Kind::object) {
    KINU_TRY(r.skip_value());
    return std::nullopt;
  }
  // {"vertical": null} and nothing else.
  KINU_TRY(r.begin_object());
  std::string_view key;
  auto first = r.next_key(key);
  if (!first) return std::unexpected(std::move(first.error()));
  // An empty object: its end has been consumed already, so nothing is left to skip.
  if (!*first) return std::nullopt;
  std::optional<GuideAxis> axis;
  if (key == guide_axis_names[0]) axis = GuideAxis::Horizontal;
  if (key == guide_axis_names[1]) axis = GuideAxis::Vertical;
  auto null_value = records::take_null(r);
  if (!null_value) return std::unexpected(std::move(null_value.error()));
  if (!*null_value) {
    KINU_TRY(r.skip_value());
    // The name was right but carried a value, as in {"vertical": 1}, so the axis is withdrawn.
    axis.reset();
  }
  auto second = r.next_key(key);
  if (!second) return std::unexpected(std::move(second.error()));
  // Without a second key the object is finished and the axis counts. With one, as in {"vertical":
  // null, "x": 0}, the result is none, and the value of that key and all further members are
  // skipped to reach the end.
  if (!*second) return axis;
  KINU_TRY(r.skip_value());
  KINU_TRY(skip_rest(r, true));
  return std::nullopt;
}

Result<std::optional<double>> read_guide_pos_lenient(Reader& r) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  // Whole numbers count as well as fractions, so a position of 120 becomes 120.0. A number inside
  // quotes is a string and gives none.
  if (*kind == json::Kind::unsigned_integer || *kind == json::Kind::negative_integer || *kind == json::Kind::floating) {
    auto v = r.read_number();
    if (!v) return std::unexpected(std::move(v.error()));
    return v->as_double();
  }
  KINU_TRY(r.skip_value());
  return std::nullopt;
}

// One entry: a guide, or none when it cannot be used (which is no failure).
Result<std::optional<Guide>> read_guide_entry(Reader& r) {
  // Takes an entry as an object, {"axis": "vertical", "pos": 120}, or as a pair, ["vertical",
  // 120]. Every path without an error consumes the whole entry, so that the loop in read_guides
  // can go on to the next one.
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  std::optional<GuideAxis> axis;
  std::optional<double> pos;
  if (*kind == json::Kind::object) {
    KINU_TRY(r.begin_object());
    // Occurrences are counted because a repeated key makes the entry unusable, even when both
    // values agree. The object is read to its end before that is decided.
    int axis_count = 0;
    int pos_count = 0;
    for (;;) {
      std::string_view key;
      auto more = r.next_key(key);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (key == "axis") {
        ++axis_count;
        auto a = read_guide_axis_lenient(r);
        if (!a) return std::unexpected(std::move(a.error()));
        axis = *a;
      } else if (key == "pos") {
        ++pos_count;
        auto p = read_guide_pos_lenient(r);
        if (!p) return std::unexpected(std::move(p.error()));
        pos = *p;
      } else {
        // Unknown keys do not disqualify the entry.
        KINU_TRY(r.skip_value());
      }
    }
    // The counts catch missing and repeated keys, the two optionals catch values that were present
    // but not usable.
    if (axis_count != 1 || pos_count != 1 || !axis || !pos) return std::nullopt;
    return Guide{*axis, *pos};
  }
  if (*kind == json::Kind::array) {
    KINU_TRY(r.begin_array());
    auto more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    // A false answer means that the array has ended, so for [] and, further down, for a single
    // item the entry is already consumed.
    if (!*more) return std::nullopt;
    auto a = read_guide_axis_lenient(r);
    if (!a) return std::unexpected(std::move(a.error()));
    more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return std::nullopt;
    auto p = read_guide_pos_lenient(r);
    if (!p) return std::unexpected(std::move(p.error()));
    more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    // A third item disqualifies the pair. It is skipped first and the rest after it, since
    // skip_rest expects to start between items.
    if (*more) {
      KINU_TRY(r.skip_value());
      KINU_TRY(skip_rest(r, false));
      return std::nullopt;
    }
    // Tested only now and not straight after reading, so that an unusable axis does not leave the
    // remaining items unread.
    if (!*a || !*p) return std::nullopt;
    return Guide{**a, **p};
  }
  KINU_TRY(r.skip_value());
  return std::nullopt;
}

Result<std::vector<Guide>> read_guides(Reader& r) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  std::vector<Guide> guides;
  // A null counts as no guides. Any other value that is not an array yields a single placeholder,
  // so the unusable list leaves a trace.
  if (*kind == json::Kind::null) {
    KINU_TRY(r.read_null());
    return guides;
  }
  if (*kind != json::Kind::array) {
    KINU_TRY(r.skip_value());
    guides.push_back(unreadable_guide);
    return guides;
  }
  KINU_TRY(r.begin_array());
  std::size_t valid = 0;
  std::size_t placeholders = 0;
  for (;;) {
    auto more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return guides;
    // Once 1001 usable guides are held, the remaining entries are skipped without a look inside,
    // but still one by one, because the reader has to reach the end of the array.
    if (valid == guide_list_cap) {
      KINU_TRY(r.skip_value());
      continue;
    }
    auto entry = read_guide_entry(r);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (*entry) {
      guides.push_back(**entry);
      // Placeholders have a limit of their own, so a long run of bad entries cannot crowd out good
      // ones that follow. The list thus holds at most 1001 + 1001 = 2002 entries, in the order of
      // the input. Bad entries beyond the limit are dropped while the search goes on.
      ++valid;
    } else if (placeholders < guide_list_cap) {
      guides.push_back(unreadable_guide);
      ++placeholders;
    }
  }
}

Result<Stage> read_stage(Reader& r) {
  Stage s;
  // Only the guides are read leniently; a wrong type or a missing key among the first four fails
  // the whole stage, and with it the document.
  auto seen = records::read_record(r, stage_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_u32(r), s.width);
      case 1: return store(records::read_u32(r), s.height);
      case 2: return store(read_colour(r), s.background);
      case 3: return store(read_fps(r), s.fps);
      default: return store(read_guides(r), s.guides);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return s;
}

// ---------------------------------------------------------------------------------------------
// Library readers

Result<AudioClip> read_clip(Reader& r) {
  AudioClip c;
  // length is a required key, so this zero does not outlast a successful read.
  c.length = 0;
  auto seen = records::read_record(r, clip_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_u64(r), c.id.value);
      case 1: return store(records::read_u64(r), c.asset.value);
      case 2: return store(records::read_u64(r), c.start);
      case 3: return store(records::read_u64(r), c.src_offset);
      case 4: return store(records::read_u64(r), c.length);
      case 5: return store(records::read_f32(r), c.gain_db);
      case 6: return store(records::read_u64(r), c.fade_in);
      case 7: return store(records::read_u64(r), c.fade_out);
      default: return store(records::read_bool(r), c.muted);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return c;
}

// The limits given to number_key: frame numbers have to fit 32 bits, symbol and asset ids may use
// all 64.
constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

Result<Layer> read_layer(Reader& r) {
  Layer l;
  auto seen = records::read_record(r, layer_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_u64(r), l.id.value);
      case 1: return store(records::read_text(r), l.name);
      case 2: return store(read_enum_as<LayerKind>(r, layer_kind_enum), l.kind);
      case 3: return store(records::read_bool(r), l.visible);
      case 4: return store(records::read_bool(r), l.locked);
      case 5: return store(records::read_bool(r), l.outline);
      case 6: return store(read_colour(r), l.color);
      // The template takes the record type and the map type; read_keyframe is called once for each
      // frame key. A frame key of "4294967296" is one past the limit and is refused.
      case 7: return store(read_number_map<Keyframe, KeyMap>(r, u32_max, "u32", read_keyframe), l.keys);
      case 8: return store(records::read_u32(r), l.length);
      case 9:
        return records::read_list(r, [&]() -> Result<void> {
          auto c = read_clip(r);
          if (!c) return std::unexpected(std::move(c.error()));
          l.clips.push_back(*c);
          return {};
        });
      case 10: return store(records::read_bool(r), l.muted);
      case 11: return store(records::read_bool(r), l.solo);
      case 12:
        return read_nullable(r, [&]() -> Result<void> {
          auto parent = records::read_u64(r);
          if (!parent) return std::unexpected(std::move(parent.error()));
          // Only the id is kept. The parent may stand later in the same list, so it could not be
          // looked up at this point.
          l.parent = LayerId{*parent};
          return {};
        });
      default: return store(read_enum_as<LayerRole>(r, layer_role_enum), l.role);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return l;
}

Result<Timeline> read_timeline(Reader& r) {
  Timeline t;
  // A timeline has a single key, so the index passed to the callback is not needed. layers is
  // required, though its list may be empty.
  auto seen = records::read_record(r, timeline_shape, [&](std::size_t) -> Result<void> {
    return records::read_list(r, [&]() -> Result<void> {
      auto layer = read_layer(r);
      if (!layer) return std::unexpected(std::move(layer.error()));
      t.layers.push_back(std::make_shared<Layer>(std::move(*layer)));
      return {};
    });
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return t;
}

Result<SymbolDef> read_symbol(Reader& r) {
  SymbolDef s;
  // Follows symbol_keys; the timeline goes through the same reader as the root timeline of the
  // document.
  auto seen = records::read_record(r, symbol_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_u64(r), s.id.value);
      case 1: return store(records::read_text(r), s.name);
      case 2: return store(read_enum_as<SymbolKind>(r, symbol_kind_enum), s.kind);
      case 3: return store(records::read_text(r), s.folder);
      default: return store(read_timeline(r), s.timeline);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return s;
}

Result<AssetKind> read_asset_kind(Reader& r) {
  AssetKind kind;
  // As with paints, the tag selects the shape and the fields come from the buffered f. All fields
  // of both kinds are required.
  auto ok = records::read_tagged(r, asset_kind_tag, [&](std::size_t variant, Buffered& f) -> Result<void> {
    Result<records::Seen> seen;
    if (variant == 0) {
      AssetKind::Bitmap b;
      seen = records::read_record(f, bitmap_kind_shape, [&](std::size_t i) {
        return store(records::read_u32(f), i == 0 ? b.width : b.height);
      });
      kind.type = b;
    } else {
      AssetKind::Audio a;
      seen = records::read_record(f, audio_kind_shape, [&](std::size_t i) -> Result<void> {
        if (i == 0) return store(records::read_u32(f), a.sample_rate);
        // The channel count has 16 bits, unlike its neighbours with 32 and 64, so 70000 channels
        // fail as out of range.
        if (i == 1) return store(records::read_u16(f), a.channels);
        return store(records::read_u64(f), a.frames);
      });
      kind.type = a;
    }
    return done(std::move(seen));
  });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return kind;
}

Result<Asset> read_asset(Reader& r) {
  Asset a;
  // Follows asset_keys. Only kind is buffered, for its tag; the texts around it are read directly.
  auto seen = records::read_record(r, asset_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_u64(r), a.id.value);
      case 1: return store(records::read_text(r), a.name);
      case 2: return store(records::read_text(r), a.folder);
      case 3: return store(read_asset_kind(r), a.kind);
      case 4: return store(records::read_text(r), a.sha256);
      case 5: return store(records::read_text(r), a.ext);
      default: return store(records::read_text(r), a.source_name);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return a;
}

Result<Document> read_document(Reader& r) {
  Document d;
  // next_id is a required key, so a successful read replaces this zero with the number from the
  // file.
  d.next_id = 0;
  auto seen = records::read_record(r, document_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      // Kept as the file states it. It is not what a later save writes, since write_document_json
      // works out the number anew.
      case 0: return store(records::read_u32(r), d.schema);
      case 1: return store(records::read_text(r), d.name);
      case 2: return store(records::read_u64(r), d.next_id);
      case 3: return store(read_stage(r), d.stage);
      case 4: return store(read_timeline(r), d.root);
      // symbols and assets are optional, so a document without them is read with the maps a new
      // Document starts with.
      case 5: return store(read_number_map<SymbolDef, SymbolMap>(r, u64_max, "u64", read_symbol), d.symbols);
      default: return store(read_number_map<Asset, AssetMap>(r, u64_max, "u64", read_asset), d.assets);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry points

void write_document_json(const Document& doc, std::string& out) {
  // The order of the calls below is the key order of the file and follows document_keys. Each
  // begin needs its matching end, and a key has to be followed by exactly one value.
  json::Writer w(out);
  w.begin_object();
  w.key("schema");
  // The number comes from required_schema() and not from the schema field, so a document read with
  // one number can be saved with another.
  w.unsigned_integer(doc.required_schema());
  w.key("name");
  w.string(doc.name);
  w.key("next_id");
  w.unsigned_integer(doc.next_id);
  w.key("stage");
  write_stage(w, doc.stage);
  w.key("root");
  write_timeline(w, doc.root.layers);
  w.key("symbols");
  w.begin_object();
  // The number is written twice, as the map key and as the id inside the record; the key comes
  // from the map and the id from the record itself.
  for (const auto& [id, symbol] : doc.symbols) {
    write_number_key(w, id.value);
    write_symbol(w, *symbol);
  }
  w.end_object();
  w.key("assets");
  w.begin_object();
  for (const auto& [id, asset] : doc.assets) {
    write_number_key(w, id.value);
    write_asset(w, *asset);
  }
  w.end_object();
  w.end_object();
}

std::expected<Document, json::Error> parse_document_json(std::string_view bytes) {
  // Reads one document and nothing else: any failure on the way down returns its error unchanged,
  // without a partial document.
  Reader r(bytes);
  auto doc = read_document(r);
  if (!doc) return doc;
  // Checked only after a complete document, so that text left behind it makes the parse fail.
  if (auto end = r.finish(); !end) return std::unexpected(std::move(end.error()));
  return doc;
}

// Reads one rate from the caller's reader and leaves the rest alone. Unlike parse_document_json it
// does not call finish, so the rate may be part of a larger text.
std::expected<Fps, json::Error> deserialize_fps(json::Reader& reader) { return read_fps(reader); }

}  // namespace kinu::io
