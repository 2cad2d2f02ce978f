// The field descriptions of every model record: keys in declaration order (which is also
// the writer's order and the order of the array form), value codecs, what an absent key
// means, and when the writer leaves a key out. The payload readers, the document reader
// and the compact writer of model_json all go through these; so does any other codec of
// the same records. Heavy templates: include only where a record codec is defined.
//
// Sections: small records · geometry · paint · paths · placed elements · elements · time ·
// frame clips · assets · shapes · brushes · layers, symbols, stage and document · the codec of
// each type with entry points. The value codecs they use are in model_json_codecs.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <type_traits>
#include <string>
#include <utility>

#include "json_record.hpp"
#include "model.hpp"
#include "model_json.hpp"
#include "model_json_codecs.hpp"

namespace kinu::core::fields {

namespace j = json;

// Small records

inline const auto& fps_record() {
  // A function-local static is built on the first call, once even if several threads arrive
  // together, and the returned reference stays valid until the program shuts down. Records that
  // use this one, such as the stage, call the function and so find it built whatever was asked for
  // first. The other records and codecs below follow the same pattern.
  static const auto r = j::record<Fps>("struct Fps",  //
                                       j::required_field("num", &Fps::num, j::u32_codec),
                                       j::required_field("den", &Fps::den, j::u32_codec));
  return r;
}

// Both arrays are required once the object is there, so an effect with "mul" alone is refused.
// Leaving out the whole effect is a matter for the enclosing record: instances and bitmaps then
// take ColorFx{}.
inline const auto& color_fx_record() {
  static const auto r = j::record<ColorFx>("struct ColorFx",  //
                                           j::required_field("mul", &ColorFx::mul, channels_codec),
                                           j::required_field("add", &ColorFx::add, channels_codec));
  return r;
}

// The axis is read and written as a name from guide_axis_names, so its text depends on the
// enumerator's place in that array: value 0 is "horizontal", value 1 is "vertical".
inline const auto& guide_record() {
  static const auto r = j::record<Guide>(
      "struct Guide",
      j::required_field("axis", &Guide::axis, j::unit_enum<GuideAxis>(guide_axis_names)),
      j::required_field("pos", &Guide::pos, j::f64_codec));
  return r;
}

// {"x": 10, "y": 20} is complete and reads with zoom 1.0 and rot 0.0. Neither default has a
// written_if, so the writer puts out all four keys even when they hold those values.
inline const auto& camera_state_record() {
  static const auto r =
      j::record<CameraState>("struct CameraState",  //
                             j::required_field("x", &CameraState::x, j::f64_codec),
                             j::required_field("y", &CameraState::y, j::f64_codec),
                             j::default_field("zoom", &CameraState::zoom, j::f64_codec, 1.0),
                             j::default_field("rot", &CameraState::rot, j::f64_codec, 0.0));
  return r;
}

// Geometry

inline const auto& xform_record() {
  // An object with just x and y is complete: sx and sy become 1.0, and rot, skx and sky become
  // 0.0. Writing that value back gives all seven keys, since no field here has a condition for
  // being left out.
  static const auto r = j::record<Xform>("struct Xform",  //
                                         j::required_field("x", &Xform::x, j::f64_codec),
                                         j::required_field("y", &Xform::y, j::f64_codec),
                                         j::default_field("sx", &Xform::sx, j::f64_codec, 1.0),
                                         j::default_field("sy", &Xform::sy, j::f64_codec, 1.0),
                                         j::default_field("rot", &Xform::rot, j::f64_codec, 0.0),
                                         j::default_field("skx", &Xform::skx, j::f64_codec, 0.0),
                                         j::default_field("sky", &Xform::sky, j::f64_codec, 0.0));
  return r;
}

// The four values are taken as given. Nothing here puts x0 below x1 or y0 below y1, so code that
// needs ordered corners has to see to that itself.
inline const auto& rect_record() {
  static const auto r = j::record<Rect>("struct Rect",  //
                                        j::required_field("x0", &Rect::x0, j::f64_codec),
                                        j::required_field("y0", &Rect::y0, j::f64_codec),
                                        j::required_field("x1", &Rect::x1, j::f64_codec),
                                        j::required_field("y1", &Rect::y1, j::f64_codec));
  return r;
}

// Unlike xform_record, this has no fallbacks: all six numbers must be given. The declaration order
// also fixes the array form, where [1, 0, 0, 1, 5, 7] sets tx to 5 and ty to 7, so swapping two
// lines here would change the meaning of such arrays without any failure.
inline const auto& affine_record() {
  static const auto r = j::record<Affine>("struct Affine",  //
                                          j::required_field("a", &Affine::a, j::f64_codec),
                                          j::required_field("b", &Affine::b, j::f64_codec),
                                          j::required_field("c", &Affine::c, j::f64_codec),
                                          j::required_field("d", &Affine::d, j::f64_codec),
                                          j::required_field("tx", &Affine::tx, j::f64_codec),
                                          j::required_field("ty", &Affine::ty, j::f64_codec));
  return r;
}

// Shared by the radial paint's "shape" and the stroke's "nib". In both places the whole object may
// be absent, but once present it needs all three keys.
inline const auto& nib_record() {
  static const auto r = j::record<Nib>("struct Nib",  //
                                       j::required_field("a", &Nib::a, j::f64_codec),
                                       j::required_field("b", &Nib::b, j::f64_codec),
                                       j::required_field("d", &Nib::d, j::f64_codec));
  return r;
}

// Paint

inline const auto& gradient_stop_record() {
  // The offset is a 32-bit float and is neither clamped nor sorted here. The colour goes through
  // color_codec, so a text that parse_hex_color refuses fails the whole stop, and with it the
  // paint.
  static const auto r =
      j::record<GradientStop>("struct GradientStop",  //
                              j::required_field("offset", &GradientStop::offset, j::f32_codec),
                              j::required_field("color", &GradientStop::color, color_codec));
  return r;
}

// One list codec serves both the linear and the radial gradient, so a change to the form of a stop
// reaches both.
inline const auto& stops_codec() {
  static const auto c = j::list_of(j::nested(gradient_stop_record()));
  return c;
}

// The first argument is the text for failures, and it names the variant because this record is
// read from the same object that carries the tag: "color" sits beside "kind", not in an object of
// its own.
inline const auto& solid_record() {
  static const auto r = j::record<Paint::Solid>(
      "struct variant Paint::Solid", j::required_field("color", &Paint::Solid::color, color_codec));
  return r;
}

// Each end of the gradient is an [x, y] pair read by point_codec. All three keys are required, so
// a gradient without "stops" is refused and not taken as an empty one.
inline const auto& linear_record() {
  static const auto r =
      j::record<Paint::Linear>("struct variant Paint::Linear",
                               j::required_field("start", &Paint::Linear::start, point_codec),
                               j::required_field("end", &Paint::Linear::end, point_codec),
                               j::required_field("stops", &Paint::Linear::stops, stops_codec()));
  return r;
}

// The optional shape is the one key that may be missing; the paint then carries no nib. Centre,
// radius and stops have no fallback.
inline const auto& radial_record() {
  static const auto r = j::record<Paint::Radial>(
      "struct variant Paint::Radial",  //
      j::required_field("center", &Paint::Radial::center, point_codec),
      j::required_field("radius", &Paint::Radial::radius, j::f64_codec),
      j::required_field("stops", &Paint::Radial::stops, stops_codec()),
      j::optional_field("shape", &Paint::Radial::shape, j::optional_of(j::nested(nib_record()))));
  return r;
}

// The records stand in the order of paint_kind_names, so that "solid", "linear" and "radial" pair
// with the first, second and third record. A new variant needs its name and its record at the same
// position in both lists.
inline const auto& paint_codec() {
  static const auto c = j::tagged("internally tagged enum Paint", "kind", paint_kind_names,
                                  &Paint::kind, solid_record(), linear_record(), radial_record());
  return c;
}

// Paths

inline const auto& path_node_record() {
  // Each written_if test must be false for exactly the value that the field's default restores, or
  // a left-out key would read back as something else. Here zero points and a w of 1.0 are left
  // out, so a plain node is written as just id and p. A handle of -0.0 compares equal to zero, so
  // it is left out too and comes back as Pt{}.
  static const auto r = j::record<PathNode>(
      "struct PathNode",  //
      j::required_field("id", &PathNode::id, j::u32_codec),
      j::required_field("p", &PathNode::p, point_codec),
      j::default_field("hi", &PathNode::hi, point_codec, Pt{}).written_if(nonzero_point),
      j::default_field("ho", &PathNode::ho, point_codec, Pt{}).written_if(nonzero_point),
      j::default_field("w", &PathNode::w, j::f32_codec, 1.0f).written_if(not_one));
  return r;
}

// A contour that lacks "closed" reads as open, and the writer still states the flag in both cases.
// The list of nodes has to be given.
inline const auto& contour_record() {
  static const auto r = j::record<Contour>(
      "struct Contour",  //
      j::required_field("nodes", &Contour::nodes, j::list_of(j::nested(path_node_record()))),
      j::default_field("closed", &Contour::closed, j::bool_codec, false));
  return r;
}

// The path uses the same contour record as drawn shapes, so its nodes follow the same rules for
// left-out handles. Being a nested record, the contour is an object under its own key and is not
// merged into this one.
inline const auto& motion_path_record() {
  static const auto r = j::record<MotionPath>(
      "struct MotionPath",  //
      j::required_field("contour", &MotionPath::contour, j::nested(contour_record())),
      j::default_field("orient", &MotionPath::orient, j::bool_codec, false));
  return r;
}

// Paint and width are enough for a stroke: it then gets round caps and joins, a miter limit of
// 4.0, no variable width, no tapers and no nib. The cap and join defaults are enumerators, while
// their JSON form is the matching name, so "round" is what the writer puts out for them.
inline const auto& stroke_style_record() {
  static const auto r = j::record<StrokeStyle>(
      "struct StrokeStyle",  //
      j::required_field("paint", &StrokeStyle::paint, paint_codec()),
      j::required_field("width", &StrokeStyle::width, j::f64_codec),
      j::default_field("cap", &StrokeStyle::cap, j::unit_enum<LineCap>(line_cap_names),
                       LineCap::Round),
      j::default_field("join", &StrokeStyle::join, j::unit_enum<LineJoin>(line_join_names),
                       LineJoin::Round),
      j::default_field("miter_limit", &StrokeStyle::miter_limit, j::f64_codec, 4.0),
      j::default_field("variable", &StrokeStyle::variable, j::bool_codec, false),
      j::default_field("taper_start", &StrokeStyle::taper_start, j::f32_codec, 0.0f),
      j::default_field("taper_end", &StrokeStyle::taper_end, j::f32_codec, 0.0f),
      j::optional_field("nib", &StrokeStyle::nib, j::optional_of(j::nested(nib_record()))));
  return r;
}

// Stroke and fill are independent, so a path may carry both, one or neither. The stroke style is a
// record and needs nested() to serve as a value codec, whereas paint_codec() already is one and
// goes into optional_of directly. The same difference explains the mixed calls in the other
// records.
inline const auto& vector_path_record() {
  static const auto r = j::record<VectorPath>(
      "struct VectorPath",  //
      j::required_field("id", &VectorPath::id, element_id_codec),
      j::required_field("contours", &VectorPath::contours, j::list_of(j::nested(contour_record()))),
      j::optional_field("stroke", &VectorPath::stroke,
                        j::optional_of(j::nested(stroke_style_record()))),
      j::optional_field("fill", &VectorPath::fill, j::optional_of(paint_codec())),
      j::default_field("fill_rule", &VectorPath::fill_rule, j::unit_enum<FillRule>(fill_rule_names),
                       FillRule::NonZero),
      j::optional_field("samples", &VectorPath::samples,
                        j::shared_optional_of(j::list_of(pen_sample_codec))));
  return r;
}

// Placed elements

inline const auto& symbol_instance_record() {
  // Blend and name are the two keys with a condition: a normal blend and an empty name are left
  // out. The others are written even at their defaults, so a zero pivot appears here while a zero
  // handle of a path node does not. Adding a written_if to one of them would change the text of
  // stored instances and so their fingerprints.
  static const auto r = j::record<SymbolInstance>(
      "struct SymbolInstance",  //
      j::required_field("id", &SymbolInstance::id, element_id_codec),
      j::required_field("link", &SymbolInstance::link, j::u64_codec),
      j::required_field("symbol", &SymbolInstance::symbol, symbol_id_codec),
      j::required_field("xform", &SymbolInstance::xform, j::nested(xform_record())),
      j::default_field("pivot", &SymbolInstance::pivot, point_codec, Pt{}),
      j::default_field("color", &SymbolInstance::color, j::nested(color_fx_record()), ColorFx{}),
      j::default_field("blend", &SymbolInstance::blend, j::unit_enum<BlendMode>(blend_mode_names),
                       BlendMode::Normal)
          .written_if(not_normal_blend),
      j::default_field("loop_mode", &SymbolInstance::loop_mode,
                       j::unit_enum<LoopMode>(loop_mode_names), LoopMode::Loop),
      j::default_field("first_frame", &SymbolInstance::first_frame, j::u32_codec, 0u),
      j::default_field("name", &SymbolInstance::name, j::text_codec, std::string())
          .written_if(non_empty_text));
  return r;
}

// Follows symbol_instance_record for placement, colour and blend, so an edit to those fields there
// probably belongs here as well. A missing "smooth" means true, and the key is written for both
// values.
inline const auto& bitmap_element_record() {
  static const auto r = j::record<BitmapElement>(
      "struct BitmapElement",  //
      j::required_field("id", &BitmapElement::id, element_id_codec),
      j::required_field("link", &BitmapElement::link, j::u64_codec),
      j::required_field("asset", &BitmapElement::asset, asset_id_codec),
      j::required_field("xform", &BitmapElement::xform, j::nested(xform_record())),
      j::default_field("pivot", &BitmapElement::pivot, point_codec, Pt{}),
      j::default_field("color", &BitmapElement::color, j::nested(color_fx_record()), ColorFx{}),
      j::default_field("blend", &BitmapElement::blend, j::unit_enum<BlendMode>(blend_mode_names),
                       BlendMode::Normal)
          .written_if(not_normal_blend),
      j::default_field("smooth", &BitmapElement::smooth, j::bool_codec, true));
  return r;
}

// The pixels of a raster element live beside the document; its JSON form is its id.
inline const auto& raw_record() {
  // Reading fills in the id and nothing else, so whoever loads a document has to attach the pixels
  // afterwards. It also follows that two documents whose raster elements differ in their pixels
  // alone, with equal ids, have the same fingerprint.
  static const auto r =
      j::record<Raw>("struct Raw", j::required_field("id", &Raw::id, element_id_codec));
  return r;
}

// Elements

inline const auto& element_codec() {
  // The records are in the order of element_type_names. Note the last pair: the tag is "raster",
  // while the type behind it is Raw. The id is a field of each variant's own record, so it lies in
  // the same object as "type".
  static const auto c = j::tagged("internally tagged enum Element", "type", element_type_names,
                                  &Element::type, vector_path_record(), symbol_instance_record(),
                                  bitmap_element_record(), raw_record());
  return c;
}

// Each element is wrapped by shared_of, to suit a list whose entries are shared and not held by
// value. Keyframes are the users of this codec.
inline const auto& element_list_codec() {
  static const auto c = j::list_of(j::shared_of(element_codec()));
  return c;
}

// Time

template <class Variant>
const auto& fieldless_record(std::string_view expecting) {
  // The static exists once per Variant, not once per text: the text of the first call for a
  // variant is kept, and a later call for the same variant with another text would have no effect
  // on it.
  static const auto r = j::record<Variant>(expecting);
  return r;
}

// Of the eleven variants two have parameters and get records of their own; the other nine carry
// nothing but their tag, so {"type": "hold"} is a complete value.
inline const auto& ease_codec() {
  static const auto classic =
      j::record<Ease::Classic>("struct variant Ease::Classic",
                               j::required_field("amount", &Ease::Classic::amount, j::f32_codec));
  // All four numbers are required and are 32-bit floats. No range is imposed on them at this
  // level.
  static const auto bezier =
      j::record<Ease::Bezier>("struct variant Ease::Bezier",  //
                              j::required_field("x1", &Ease::Bezier::x1, j::f32_codec),
                              j::required_field("y1", &Ease::Bezier::y1, j::f32_codec),
                              j::required_field("x2", &Ease::Bezier::x2, j::f32_codec),
                              j::required_field("y2", &Ease::Bezier::y2, j::f32_codec));
  // This list must keep step with ease_type_names: "classic" is second there and here, "bezier"
  // tenth, "hold" last. The parameterless records differ in type but not in shape, so two of them
  // swapped here could read as the wrong easing without any missing-field failure to show it.
  static const auto c =
      j::tagged("internally tagged enum Ease", "type", ease_type_names, &Ease::type,
                fieldless_record<Ease::Linear>("struct variant Ease::Linear"), classic,
                fieldless_record<Ease::QuadIn>("struct variant Ease::QuadIn"),
                fieldless_record<Ease::QuadOut>("struct variant Ease::QuadOut"),
                fieldless_record<Ease::QuadInOut>("struct variant Ease::QuadInOut"),
                fieldless_record<Ease::CubicIn>("struct variant Ease::CubicIn"),
                fieldless_record<Ease::CubicOut>("struct variant Ease::CubicOut"),
                fieldless_record<Ease::CubicInOut>("struct variant Ease::CubicInOut"),
                fieldless_record<Ease::SineInOut>("struct variant Ease::SineInOut"), bezier,
                fieldless_record<Ease::Hold>("struct variant Ease::Hold"));
  return c;
}

// The two directed modes need a count, as in {"mode": "cw", "turns": 2}, and have no default for
// it. The count is unsigned, so the direction comes from the mode and not from a sign.
inline const auto& rotate_mode_codec() {
  static const auto cw =
      j::record<RotateMode::Cw>("struct variant RotateMode::Cw",
                                j::required_field("turns", &RotateMode::Cw::turns, j::u32_codec));
  static const auto ccw =
      j::record<RotateMode::Ccw>("struct variant RotateMode::Ccw",
                                 j::required_field("turns", &RotateMode::Ccw::turns, j::u32_codec));
  // The order is that of rotate_mode_names: none, auto, cw, ccw. The records for cw and ccw look
  // alike in JSON, so the position in this list is what tells one direction from the other.
  static const auto c =
      j::tagged("internally tagged enum RotateMode", "mode", rotate_mode_names, &RotateMode::mode,
                fieldless_record<RotateMode::None>("struct variant RotateMode::None"),
                fieldless_record<RotateMode::Auto>("struct variant RotateMode::Auto"), cw, ccw);
  return c;
}

// Just the kind is required. A missing ease or rotate takes the default-constructed value of its
// type, so changing what Ease{} or RotateMode{} holds would also change how such tweens are read.
// Both keys are written every time.
inline const auto& tween_record() {
  static const auto r = j::record<Tween>(
      "struct Tween",  //
      j::required_field("kind", &Tween::kind, j::unit_enum<TweenKind>(tween_kind_names)),
      j::default_field("ease", &Tween::ease, ease_codec(), Ease{}),
      j::default_field("rotate", &Tween::rotate, rotate_mode_codec(), RotateMode{}));
  return r;
}

// No field is required, so {} is a valid keyframe: no elements, no tween, an empty label, no
// camera and no motion. "elements" is written even for an empty list, while an empty label is left
// out.
inline const auto& keyframe_record() {
  static const auto r = j::record<Keyframe>(
      "struct Keyframe",  //
      j::default_field("elements", &Keyframe::elements, element_list_codec(), ElementList{}),
      j::optional_field("tween", &Keyframe::tween, j::optional_of(j::nested(tween_record()))),
      j::default_field("label", &Keyframe::label, j::text_codec, std::string())
          .written_if(non_empty_text),
      j::optional_field("camera", &Keyframe::camera,
                        j::optional_of(j::nested(camera_state_record()))),
      j::optional_field("motion", &Keyframe::motion,
                        j::shared_optional_of(j::nested(motion_path_record()))));
  return r;
}

// Frame clips

// [offset, keyframe]: the keyframe's frame counted from the clip's first frame.
struct ClipKeyCodec {
  using type = std::pair<std::uint32_t, Keyframe>;
  // Works for both kinds of slot, a value tree or the pull reader. read_fixed runs the function
  // once per element with its index and fails with the quoted text if the array does not have two.
  // PointCodec's shortcut for plain number tuples has no counterpart here, as the second element
  // is a record.
  template <class Slot>
  std::expected<type, j::Error> read(Slot& slot) const {
    return j::read_fixed<Slot, type>(
        slot, 2, "a tuple of size 2",
        [](std::size_t i, auto& element, type& entry) -> std::expected<void, j::Error> {
          // Index 0 is the offset, and the one other index, 1, is the keyframe. A failure in
          // either part is passed on unchanged, so its own text reaches the caller.
          if (i == 0) {
            auto offset = j::u32_codec.read(element);
            if (!offset) return std::unexpected(std::move(offset.error()));
            entry.first = *offset;
          } else {
            auto key = j::read_record(element, keyframe_record());
            if (!key) return std::unexpected(std::move(key.error()));
            // Moved, not copied, because a keyframe can own a long list of elements.
            entry.second = std::move(*key);
          }
          return {};
        });
  }
  // Mirrors read: the offset first, then the keyframe as an object. Both are written
  // unconditionally, since the reader insists on two elements.
  void write(j::Writer& w, const type& entry) const {
    w.begin_array();
    w.unsigned_integer(entry.first);
    j::write_record(w, keyframe_record(), entry.second);
    w.end_array();
  }
};

// The length is stated on its own and not derived from the keys, so a layer without keys can still
// have one. The keys are a list of pairs, not a map as in layer_record: repeated offsets are not
// merged, and no offset is compared with len here.
inline const auto& clip_layer_record() {
  static const auto r =
      j::record<ClipLayer>("struct ClipLayer",  //
                           j::required_field("len", &ClipLayer::len, j::u32_codec),
                           j::required_field("keys", &ClipLayer::keys, j::list_of(ClipKeyCodec{})));
  return r;
}

// The outermost record of a clip. Each layer brings its own length, so layers of one clip may
// differ in it as far as this description goes.
inline const auto& frames_clip_record() {
  static const auto r = j::record<FramesClip>(
      "struct FramesClip",
      j::required_field("layers", &FramesClip::layers, j::list_of(j::nested(clip_layer_record()))));
  return r;
}

// Assets

inline const auto& asset_kind_codec() {
  // Width and height are both required. They describe the picture whose bytes are kept outside the
  // JSON.
  static const auto bitmap = j::record<AssetKind::Bitmap>(
      "struct variant AssetKind::Bitmap",  //
      j::required_field("width", &AssetKind::Bitmap::width, j::u32_codec),
      j::required_field("height", &AssetKind::Bitmap::height, j::u32_codec));
  // The widths of the integers are limits on the input: "channels" is a 16-bit number, so 65535 is
  // the largest accepted value and 65536 is refused, while "frames" may use the full 64 bits.
  static const auto audio = j::record<AssetKind::Audio>(
      "struct variant AssetKind::Audio",  //
      j::required_field("sample_rate", &AssetKind::Audio::sample_rate, j::u32_codec),
      j::required_field("channels", &AssetKind::Audio::channels, j::u16_codec),
      j::required_field("frames", &AssetKind::Audio::frames, j::u64_codec));
  // The tag lies inside the object under "kind" of the asset, as in {"type": "bitmap", "width":
  // 64, "height": 32}. The records are in the order of asset_kind_names.
  static const auto c = j::tagged("internally tagged enum AssetKind", "type", asset_kind_names,
                                  &AssetKind::type, bitmap, audio);
  return c;
}

// The asset's bytes are not part of its JSON form.
inline const auto& asset_record() {
  // An Asset read from here has no bytes until they are attached separately. "sha256" is taken as
  // plain text, with no check of its length or digits and no comparison with the content. As it is
  // written, a different sha256 text does change the document's fingerprint.
  static const auto r = j::record<Asset>(
      "struct Asset",  //
      j::required_field("id", &Asset::id, asset_id_codec),
      j::required_field("name", &Asset::name, j::text_codec),
      j::default_field("folder", &Asset::folder, j::text_codec, std::string()),
      j::required_field("kind", &Asset::kind, asset_kind_codec()),
      j::required_field("sha256", &Asset::sha256, j::text_codec),
      j::required_field("ext", &Asset::ext, j::text_codec),
      j::default_field("source_name", &Asset::source_name, j::text_codec, std::string()));
  return r;
}

// Shapes of "draw.shape"

inline const auto& shape_kind_codec() {
  // Rectangle and ellipse have the same content, a nested rect, and so differ in JSON by their
  // "shape" tag alone.
  static const auto rectangle = j::record<ShapeKind::Rectangle>(
      "struct variant ShapeKind::Rectangle",
      j::required_field("rect", &ShapeKind::Rectangle::rect, j::nested(rect_record())));
  static const auto ellipse = j::record<ShapeKind::Ellipse>(
      "struct variant ShapeKind::Ellipse",
      j::required_field("rect", &ShapeKind::Ellipse::rect, j::nested(rect_record())));
  // Two points, each as [x, y]. They have no default, so a line needs both ends spelled out.
  static const auto line =
      j::record<ShapeKind::Line>("struct variant ShapeKind::Line",  //
                                 j::required_field("from", &ShapeKind::Line::from, point_codec),
                                 j::required_field("to", &ShapeKind::Line::to, point_codec));
  // The star ratio may be absent on input, but always_written keeps its key in the output even
  // when no ratio is set, unlike the other optional fields in this header. Sides is an unsigned
  // 32-bit number with no lower bound applied here.
  static const auto polygon = j::record<ShapeKind::Polygon>(
      "struct variant ShapeKind::Polygon",  //
      j::required_field("center", &ShapeKind::Polygon::center, point_codec),
      j::required_field("radius", &ShapeKind::Polygon::radius, j::f64_codec),
      j::required_field("sides", &ShapeKind::Polygon::sides, j::u32_codec),
      j::required_field("rotation", &ShapeKind::Polygon::rotation, j::f64_codec),
      j::optional_field_in_array("star_ratio", &ShapeKind::Polygon::star_ratio,
                                 j::optional_of(j::f64_codec))
          .always_written());
  // The tag key is "shape", not "type" or "kind" as in the other tagged values. The order follows
  // shape_kind_names: rectangle, ellipse, line, polygon.
  static const auto c = j::tagged("internally tagged enum ShapeKind", "shape", shape_kind_names,
                                  &ShapeKind::shape, rectangle, ellipse, line, polygon);
  return c;
}

// Brushes

inline const auto& brush_settings_record() {
  // Size and colour are enough; smoothing then is 0.3, min_width 0.15, pressure_gamma 1.0 and
  // fit_tolerance 0.6, with pressure in use. The two flags at the end are written when true and
  // left out when false, which matches their default of false. The literals follow the field
  // widths: 0.3f for a 32-bit field, 0.6 for a 64-bit one.
  static const auto r = j::record<BrushSettings>(
      "struct BrushSettings",  //
      j::required_field("size", &BrushSettings::size, j::f64_codec),
      j::required_field("color", &BrushSettings::color, color_codec),
      j::default_field("smoothing", &BrushSettings::smoothing, j::f32_codec, 0.3f),
      j::default_field("min_width", &BrushSettings::min_width, j::f32_codec, 0.15f),
      j::default_field("pressure_gamma", &BrushSettings::pressure_gamma, j::f32_codec, 1.0f),
      j::default_field("use_pressure", &BrushSettings::use_pressure, j::bool_codec, true),
      j::default_field("taper_start", &BrushSettings::taper_start, j::f32_codec, 0.0f),
      j::default_field("taper_end", &BrushSettings::taper_end, j::f32_codec, 0.0f),
      j::default_field("fit_tolerance", &BrushSettings::fit_tolerance, j::f64_codec, 0.6),
      j::default_field("as_fill", &BrushSettings::as_fill, j::bool_codec, false)
          .written_if(is_true),
      j::default_field("merge", &BrushSettings::merge, j::bool_codec, false).written_if(is_true));
  return r;
}

// The required colour comes fifth, after three fields with defaults. In the object form that makes
// no difference, but in the array form hardness, flow and opacity have to be given to reach it.
// Moving the colour forward would change what such arrays mean.
inline const auto& raster_brush_record() {
  static const auto r = j::record<RasterBrush>(
      "struct RasterBrush",  //
      j::required_field("size", &RasterBrush::size, j::f64_codec),
      j::default_field("hardness", &RasterBrush::hardness, j::f32_codec, 0.8f),
      j::default_field("flow", &RasterBrush::flow, j::f32_codec, 1.0f),
      j::default_field("opacity", &RasterBrush::opacity, j::f32_codec, 1.0f),
      j::required_field("color", &RasterBrush::color, color_codec),
      j::default_field("erase", &RasterBrush::erase, j::bool_codec, false),
      j::default_field("pressure_size", &RasterBrush::pressure_size, j::bool_codec, true),
      j::default_field("pressure_flow", &RasterBrush::pressure_flow, j::bool_codec, false),
      j::default_field("spacing", &RasterBrush::spacing, j::f32_codec, 0.12f));
  return r;
}

// Layers, symbols, stage and document

inline const auto& audio_clip_record() {
  // Id, asset, start and length are required. A clip without the rest begins at source offset 0
  // and plays at a gain of 0 dB, unmuted and with no fades. Positions and lengths are 64-bit,
  // unlike the 32-bit frame numbers that key the keyframes.
  static const auto r =
      j::record<AudioClip>("struct AudioClip",  //
                           j::required_field("id", &AudioClip::id, clip_id_codec),
                           j::required_field("asset", &AudioClip::asset, asset_id_codec),
                           j::required_field("start", &AudioClip::start, j::u64_codec),
                           j::default_field("src_offset", &AudioClip::src_offset, j::u64_codec, 0u),
                           j::required_field("length", &AudioClip::length, j::u64_codec),
                           j::default_field("gain_db", &AudioClip::gain_db, j::f32_codec, 0.0f),
                           j::default_field("fade_in", &AudioClip::fade_in, j::u64_codec, 0u),
                           j::default_field("fade_out", &AudioClip::fade_out, j::u64_codec, 0u),
                           j::default_field("muted", &AudioClip::muted, j::bool_codec, false));
  return r;
}

inline const auto& key_map_codec() {
  // The maximum does double duty: it gives the bound for the failure text and makes the narrowing
  // cast in FrameKey lossless. "4294967295" is accepted as the last frame, while "4294967296" is
  // refused and does not wrap to frame 0. Raising the limit without widening the key type would
  // break that.
  static const auto c = number_map<KeyMap, FrameKey>(
      std::numeric_limits<std::uint32_t>::max(), "u32", j::shared_of(j::nested(keyframe_record())));
  return c;
}

inline const auto& layer_record() {
  // Id, name and colour are required. Clips are left out when there are none and role when it is
  // normal, so an ordinary layer mentions neither; "keys" and "kind" are written even when empty
  // or normal. The parent is stored as a layer id, and this description does not check that such a
  // layer exists. non_empty is a template, so its list type has to be spelled out to pass it as a
  // predicate.
  static const auto r = j::record<Layer>(
      "struct Layer",  //
      j::required_field("id", &Layer::id, layer_id_codec),
      j::required_field("name", &Layer::name, j::text_codec),
      j::default_field("kind", &Layer::kind, j::unit_enum<LayerKind>(layer_kind_names),
                       LayerKind::Normal),
      j::default_field("visible", &Layer::visible, j::bool_codec, true),
      j::default_field("locked", &Layer::locked, j::bool_codec, false),
      j::default_field("outline", &Layer::outline, j::bool_codec, false),
      j::required_field("color", &Layer::color, color_codec),
      j::default_field("keys", &Layer::keys, key_map_codec(), KeyMap{}),
      j::default_field("length", &Layer::length, j::u32_codec, 0u),
      j::default_field("clips", &Layer::clips, j::list_of(j::nested(audio_clip_record())),
                       std::vector<AudioClip>{})
          .written_if(non_empty<std::vector<AudioClip>>),
      j::default_field("muted", &Layer::muted, j::bool_codec, false),
      j::default_field("solo", &Layer::solo, j::bool_codec, false),
      j::optional_field("parent", &Layer::parent, j::optional_of(layer_id_codec)),
      j::default_field("role", &Layer::role, j::unit_enum<LayerRole>(layer_role_names),
                       LayerRole::Normal)
          .written_if(not_normal_role));
  return r;
}

inline const auto& timeline_record() {
  // Layers are an array, not a map by id, so their order is part of the document and of its
  // fingerprint. The key is required: a timeline without layers has to say so with an empty array.
  static const auto r = j::record<Timeline>(
      "struct Timeline", j::required_field("layers", &Timeline::layers,
                                           j::list_of(j::shared_of(j::nested(layer_record())))));
  return r;
}

inline const auto& symbol_def_record() {
  // The timeline is the same record that the document uses for its root. The id stands here and
  // again as the key in the symbol map, and the two are read separately, so code that renumbers a
  // symbol has to change both.
  static const auto r = j::record<SymbolDef>(
      "struct SymbolDef",  //
      j::required_field("id", &SymbolDef::id, symbol_id_codec),
      j::required_field("name", &SymbolDef::name, j::text_codec),
      j::required_field("kind", &SymbolDef::kind, j::unit_enum<SymbolKind>(symbol_kind_names)),
      j::default_field("folder", &SymbolDef::folder, j::text_codec, std::string()),
      j::required_field("timeline", &SymbolDef::timeline, j::nested(timeline_record())));
  return r;
}

inline const auto& stage_record() {
  // Guides are left out when the list is empty, and a missing key reads as an empty list, so both
  // forms give the same stage. The frame rate is an object of its own with "num" and "den", not a
  // single number.
  static const auto r =
      j::record<Stage>("struct Stage",  //
                       j::required_field("width", &Stage::width, j::u32_codec),
                       j::required_field("height", &Stage::height, j::u32_codec),
                       j::required_field("background", &Stage::background, color_codec),
                       j::required_field("fps", &Stage::fps, j::nested(fps_record())),
                       j::default_field("guides", &Stage::guides,
                                        j::list_of(j::nested(guide_record())), std::vector<Guide>{})
                           .written_if(non_empty<std::vector<Guide>>));
  return r;
}

inline const auto& symbol_map_codec() {
  // The limit is the whole 64-bit range, so IdKey can take the parsed number without narrowing.
  // Keys are put out in numeric order, which places "2" before "10", where a sort by text would do
  // the opposite.
  static const auto c =
      number_map<SymbolMap, IdKey<SymbolId>>(std::numeric_limits<std::uint64_t>::max(), "u64",
                                             j::shared_of(j::nested(symbol_def_record())));
  return c;
}

// Built like the symbol map, with asset ids as keys. The ids in placed bitmaps and audio clips are
// plain numbers that are not looked up in this map while reading.
inline const auto& asset_map_codec() {
  static const auto c = number_map<AssetMap, IdKey<AssetId>>(
      std::numeric_limits<std::uint64_t>::max(), "u64", j::shared_of(j::nested(asset_record())));
  return c;
}

inline const auto& document_record() {
  // Schema is required and read as a number, but no version is compared here. fingerprint_parts
  // does not go through this record: it picks its fields one by one, so a field added here has no
  // effect on the fingerprint until it is added there too. Missing maps read as empty ones.
  static const auto r = j::record<Document>(
      "struct Document",  //
      j::required_field("schema", &Document::schema, j::u32_codec),
      j::required_field("name", &Document::name, j::text_codec),
      j::required_field("next_id", &Document::next_id, j::u64_codec),
      j::required_field("stage", &Document::stage, j::nested(stage_record())),
      j::required_field("root", &Document::root, j::nested(timeline_record())),
      j::default_field("symbols", &Document::symbols, symbol_map_codec(), SymbolMap{}),
      j::default_field("assets", &Document::assets, asset_map_codec(), AssetMap{}));
  return r;
}

// The codec of each type with entry points

// The types with entry points in model_json.hpp, each with the codec they go through.
using Channels = std::array<float, 4>;
using ClipKey = std::pair<std::uint32_t, Keyframe>;
// An empty tag that selects an overload of codec_of by type without building a T. Tags of
// different types do not convert into each other, so a type without an overload fails to compile
// and cannot slip into a related one, as enumerations or numbers might. A new type with entry
// points needs both an overload below and a line in KINU_MODEL_JSON_TYPES.
template <class T>
using Is = std::type_identity<T>;

// nested() makes a value codec out of the record, and that small wrapper is returned by value. The
// record itself is the static from the function above, so no call builds the description again.
inline auto codec_of(Is<Fps>) { return j::nested(fps_record()); }
inline auto codec_of(Is<ColorFx>) { return j::nested(color_fx_record()); }
inline auto codec_of(Is<Guide>) { return j::nested(guide_record()); }
inline auto codec_of(Is<CameraState>) { return j::nested(camera_state_record()); }
inline auto codec_of(Is<Xform>) { return j::nested(xform_record()); }
inline auto codec_of(Is<Rect>) { return j::nested(rect_record()); }
inline auto codec_of(Is<Affine>) { return j::nested(affine_record()); }
inline auto codec_of(Is<Nib>) { return j::nested(nib_record()); }
inline auto codec_of(Is<GradientStop>) { return j::nested(gradient_stop_record()); }
// The tagged codecs are statics already, so a reference to the shared one is returned instead of a
// copy.
inline const auto& codec_of(Is<Paint>) { return paint_codec(); }
inline auto codec_of(Is<PathNode>) { return j::nested(path_node_record()); }
inline auto codec_of(Is<Contour>) { return j::nested(contour_record()); }
inline auto codec_of(Is<MotionPath>) { return j::nested(motion_path_record()); }
inline auto codec_of(Is<StrokeStyle>) { return j::nested(stroke_style_record()); }
inline auto codec_of(Is<VectorPath>) { return j::nested(vector_path_record()); }
inline auto codec_of(Is<SymbolInstance>) { return j::nested(symbol_instance_record()); }
inline auto codec_of(Is<BitmapElement>) { return j::nested(bitmap_element_record()); }
inline auto codec_of(Is<Raw>) { return j::nested(raw_record()); }
inline const auto& codec_of(Is<Element>) { return element_codec(); }
inline const auto& codec_of(Is<Ease>) { return ease_codec(); }
inline const auto& codec_of(Is<RotateMode>) { return rotate_mode_codec(); }
inline auto codec_of(Is<Tween>) { return j::nested(tween_record()); }
inline auto codec_of(Is<Keyframe>) { return j::nested(keyframe_record()); }
// The pair has its alias ClipKey for the sake of the type list as well: the comma in
// std::pair<std::uint32_t, Keyframe> would split it into two macro arguments.
inline ClipKeyCodec codec_of(Is<ClipKey>) { return {}; }
inline auto codec_of(Is<ClipLayer>) { return j::nested(clip_layer_record()); }
inline auto codec_of(Is<FramesClip>) { return j::nested(frames_clip_record()); }
// Other records reach this codec through "kind" of an asset; the overload also lets the tagged
// value be read or written on its own.
inline const auto& codec_of(Is<AssetKind>) { return asset_kind_codec(); }
inline auto codec_of(Is<Asset>) { return j::nested(asset_record()); }
inline const auto& codec_of(Is<ShapeKind>) { return shape_kind_codec(); }
inline auto codec_of(Is<BrushSettings>) { return j::nested(brush_settings_record()); }
inline auto codec_of(Is<RasterBrush>) { return j::nested(raster_brush_record()); }
inline auto codec_of(Is<AudioClip>) { return j::nested(audio_clip_record()); }
inline auto codec_of(Is<Layer>) { return j::nested(layer_record()); }
inline auto codec_of(Is<Timeline>) { return j::nested(timeline_record()); }
inline auto codec_of(Is<SymbolDef>) { return j::nested(symbol_def_record()); }
inline auto codec_of(Is<Stage>) { return j::nested(stage_record()); }
// The whole document goes through the same route as its smallest part, so reading a lone layer and
// reading one inside a document follow the same field rules.
inline auto codec_of(Is<Document>) { return j::nested(document_record()); }
// The maps have overloads because fingerprint_parts writes them as texts of their own, apart from
// the document around them.
inline const auto& codec_of(Is<SymbolMap>) { return symbol_map_codec(); }
inline const auto& codec_of(Is<AssetMap>) { return asset_map_codec(); }
// The four value codecs from here on are constants without a record behind them; the copies
// returned carry no description with them.
inline auto codec_of(Is<Rgba8>) { return color_codec; }
inline auto codec_of(Is<Pt>) { return point_codec; }
inline auto codec_of(Is<PenSample>) { return pen_sample_codec; }
// Channels is an alias for std::array<float, 4>, so any array of that type gets this codec,
// whatever it stands for in the calling code.
inline auto codec_of(Is<Channels>) { return channels_codec; }
// Each enumeration is tied to its array of names here, the same one enum_name uses. A wrong array
// would still compile, as they all hold string views, so the pairing has to be checked by eye.
inline auto codec_of(Is<FillRule>) { return j::unit_enum<FillRule>(fill_rule_names); }
inline auto codec_of(Is<LineCap>) { return j::unit_enum<LineCap>(line_cap_names); }
inline auto codec_of(Is<LineJoin>) { return j::unit_enum<LineJoin>(line_join_names); }
// AlignOp, EraseMode, SampleScope, Registration, CameraRepairHow and ArrangeOp appear in none of
// the records above. They have overloads so that they can be read and written as values in their
// own right.
inline auto codec_of(Is<AlignOp>) { return j::unit_enum<AlignOp>(align_op_names); }
inline auto codec_of(Is<BlendMode>) { return j::unit_enum<BlendMode>(blend_mode_names); }
inline auto codec_of(Is<EraseMode>) { return j::unit_enum<EraseMode>(erase_mode_names); }
inline auto codec_of(Is<GuideAxis>) { return j::unit_enum<GuideAxis>(guide_axis_names); }
inline auto codec_of(Is<LayerKind>) { return j::unit_enum<LayerKind>(layer_kind_names); }
inline auto codec_of(Is<LayerRole>) { return j::unit_enum<LayerRole>(layer_role_names); }
inline auto codec_of(Is<SymbolKind>) { return j::unit_enum<SymbolKind>(symbol_kind_names); }
inline auto codec_of(Is<LoopMode>) { return j::unit_enum<LoopMode>(loop_mode_names); }
inline auto codec_of(Is<TweenKind>) { return j::unit_enum<TweenKind>(tween_kind_names); }
inline auto codec_of(Is<SampleScope>) { return j::unit_enum<SampleScope>(sample_scope_names); }
inline auto codec_of(Is<Registration>) { return j::unit_enum<Registration>(registration_names); }
inline auto codec_of(Is<CameraRepairHow>) {
  return j::unit_enum<CameraRepairHow>(camera_repair_how_names);
}
// The last overload matches the last line of the type list below. Keeping both in the same order
// makes a missing entry easy to spot.
inline auto codec_of(Is<ArrangeOp>) { return j::unit_enum<ArrangeOp>(arrange_op_names); }

}  // namespace kinu::core::fields

// Every type with entry points, for the sources that instantiate them (model_json_read.cpp,
// model_json_stream.cpp, model_json_write.cpp): X(type) once per type.
#define KINU_MODEL_JSON_TYPES(X) \
  X(Fps)                         \
  X(ColorFx)                     \
  X(Guide)                       \
  X(CameraState)                 \
  X(Xform)                       \
  X(Rect)                        \
  X(Affine)                      \
  X(Nib)                         \
  X(GradientStop)                \
  X(Paint)                       \
  X(PathNode)                    \
  X(Contour)                     \
  X(MotionPath)                  \
  X(StrokeStyle)                 \
  X(VectorPath)                  \
  X(SymbolInstance)              \
  X(BitmapElement)               \
  X(Raw)                         \
  X(Element)                     \
  X(Ease)                        \
  X(RotateMode)                  \
  X(Tween)                       \
  X(Keyframe)                    \
  X(ClipKey)                     \
  X(ClipLayer)                   \
  X(FramesClip)                  \
  X(AssetKind)                   \
  X(Asset)                       \
  X(ShapeKind)                   \
  X(BrushSettings)               \
  X(RasterBrush)                 \
  X(AudioClip)                   \
  X(Layer)                       \
  X(Timeline)                    \
  X(SymbolDef)                   \
  X(Stage)                       \
  X(Document)                    \
  X(SymbolMap)                   \
  X(AssetMap)                    \
  X(Rgba8)                       \
  X(Pt)                          \
  X(PenSample)                   \
  X(Channels)                    \
  X(FillRule)                    \
  X(LineCap)                     \
  X(LineJoin)                    \
  X(AlignOp)                     \
  X(BlendMode)                   \
  X(EraseMode)                   \
  X(GuideAxis)                   \
  X(LayerKind)                   \
  X(LayerRole)                   \
  X(SymbolKind)                  \
  X(LoopMode)                    \
  X(TweenKind)                   \
  X(SampleScope)                 \
  X(Registration)                \
  X(CameraRepairHow)             \
  X(ArrangeOp)
