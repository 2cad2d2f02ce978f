// The SVG writer's shared state and its element writers: path elements with their data, paints
// and gradients, embedded images, and one placed item of an evaluated frame.
//
// Sections:
//   state ............ SvgShapeInfo, SvgWriter, SvgPaintText
//   text ............. svg_attr, svg_colour_text, svg_matrix_text, svg_blend_style
//   paths ............ svg_contours_data, svg_path_element, svg_outline_rect, note_outline_layer
//   content .......... svg_paint, svg_image_element, svg_export_content and its branches
//
// Every element is one line: "<name", then ` attr="value"` in a fixed order, then "/>" or ">",
// then a line feed; nothing is indented. Attribute values never need escaping.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eval.hpp"
#include "model.hpp"
#include "svg/svg.hpp"

namespace kinu::io {

// State

// What a re-import must find of one written shape: the box of every point written, in document
// coordinates after the shape's transform, and the number of subpaths of its data.
struct SvgShapeInfo {
  core::Rect bounds;
  std::uint64_t subpaths = 0;
  bool operator==(const SvgShapeInfo&) const = default;
};

// Created empty for one frame; ids count from 1 in every file.
struct SvgWriter {
  const core::Document* document = nullptr;  // assets are looked up in it
  std::string defs;                          // gradients and masks, whole lines
  std::string body;                          // a mask's own buffer while its content is written
  std::vector<SvgShapeInfo> shapes;          // path elements written outside masks, in order
  SvgNotes notes;
  std::uint64_t gradient_count = 0;    // ids g1, g2, ...
  std::uint64_t path_count = 0;        // outside masks
  std::uint64_t image_count = 0;       // outside masks: image1, image2, ...
  std::uint64_t mask_count = 0;        // mask1, mask2, ...
  std::uint64_t mask_image_count = 0;  // maskimage1, ...
  bool in_mask = false;                // paints become opaque white; nothing is counted
};

// A fill or stroke ready to be written: "#rrggbb" or "url(#g1)", and the paint's alpha, which
// becomes fill-opacity or stroke-opacity below 255.
struct SvgPaintText {
  std::string text;
  std::uint8_t alpha = 255;
  bool operator==(const SvgPaintText&) const = default;
};

// Text

// ` name="value"`.
void svg_attr(std::string& out, std::string_view name, std::string_view value);
void svg_attr(std::string& out, std::string_view name, double value);
// "#rrggbb", alpha left out.
std::string svg_colour_text(core::Rgba8 colour);
// "matrix(a b c d tx ty)".
std::string svg_matrix_text(const core::Affine& m);
// The style value of a blend mode on a group or image; none for normal.
std::optional<std::string> svg_blend_style(core::BlendMode blend);
// A prefix and a decimal number: ids ("g3", "mask1") and note ids ("L4").
std::string svg_numbered_id(std::string_view prefix, std::uint64_t n);
// The note id of an element: "E12".
std::string svg_element_note_id(core::ElementId id);
// Finite, and not collapsing the plane (|det| at least 1e-12): anything else draws nothing.
bool svg_transform_usable(const core::Affine& t);

// Paths

// Contours as path data: each point written as P(p), the box grown by B(P(p)). closed_only
// skips open contours and lone nodes (the data of a fill). The text has no trailing blank.
SvgPathData svg_contours_data(const std::vector<core::Contour>& contours, bool closed_only,
                              const core::Affine& p, const core::Affine& b);

struct SvgPathStroke {
  const core::StrokeStyle* style = nullptr;
  SvgPaintText paint;
};

// One `path` element into the body; nothing for data without a subpath or a point. Outside a
// mask it is counted and its SvgShapeInfo kept.
void svg_path_element(SvgWriter& writer, const SvgPathData& data,
                      const std::optional<core::Affine>& transform,
                      const std::optional<SvgPaintText>& fill, core::FillRule fill_rule,
                      const std::optional<SvgPathStroke>& stroke);

// The one-pixel outline of a rectangle of the item's own coordinates, in outline mode.
void svg_outline_rect(SvgWriter& writer, const core::EvalItem& item, const core::Rect& rect,
                      core::Rgba8 colour);
void note_outline_layer(SvgWriter& writer, std::optional<core::LayerId> layer);

// Whether a fill-only element of these contours (mapped by the transform) comes back from a
// re-import: the import's own test leaves out fills that enclose no area.
bool svg_fill_encloses_area(const std::vector<core::Contour>& contours,
                            const core::Affine& transform);

// Content

// The paint as written, with the colour effect applied and its gradient defined in `defs`; none
// for a gradient without stops (noted). Inside a mask always opaque white. `extra` maps the
// gradient of a stroke written as a filled outline into document coordinates.
std::optional<SvgPaintText> svg_paint(SvgWriter& writer, const core::Paint& paint,
                                      const core::ColorFx& color,
                                      const std::optional<core::Affine>& extra,
                                      const std::optional<std::string>& id);

// One `image` element embedding PNG bytes as base64 text.
void svg_image_element(SvgWriter& writer, const core::Rect& rect, const core::Affine& transform,
                       std::span<const std::uint8_t> png, double opacity, bool smooth,
                       core::BlendMode blend);

// One placed item into the body, by its element kind; symbol instances arrive as their content.
void svg_export_content(SvgWriter& writer, const core::EvalItem& item);
void svg_export_vector(SvgWriter& writer, const core::EvalItem& item, const core::VectorPath& path);
void svg_export_bitmap(SvgWriter& writer, const core::EvalItem& item,
                       const core::BitmapElement& bitmap);
void svg_export_raster(SvgWriter& writer, const core::EvalItem& item, const core::Raw& raster);

// A pressure-sensitive or tapered stroke as one filled outline in document coordinates.
void svg_outline_path(SvgWriter& writer, const core::VectorPath& path,
                      const core::StrokeStyle& stroke, const core::Affine& transform,
                      const core::ColorFx& color, const std::string& id);

}  // namespace kinu::io
