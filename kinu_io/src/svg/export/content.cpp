// The SVG writer's paints and pixels: colours and gradients with colour effects, embedded PNG
// images, bitmaps and paint-layer content, and the dispatch of one placed item.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "path.hpp"
#include "render.hpp"
#include "svg/export/writer.hpp"
#include "util/png.hpp"
#include "util/util.hpp"

namespace kinu::io {

namespace {

// Gradients shorter than this, or radii this small, paint their first colour.
constexpr double degenerate_gradient = 1e-9;
// Paint-layer content larger than this is left out before anything is allocated.
constexpr std::uint64_t raster_max_pixels = 67'108'864;  // 8192 × 8192, 256 MiB of RGBA
// Both sides are tested against this limit as well as the pixel total. A strip of 70,000 by 256
// pixels holds about 17.9 million pixels, well under the total, yet its width alone gets it
// refused.
constexpr std::int64_t raster_side_limit = 65'536;
constexpr std::uint8_t png_signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

constexpr const char* no_stops_note = "gradient without color stops (draws nothing)";

bool finite(core::Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

core::Affine translation(double x, double y) { return core::Affine{1, 0, 0, 1, x, y}; }

// The colour after the effect as a paint.
SvgPaintText solid(const core::ColorFx& color, core::Rgba8 c) {
  // The effect runs once and both results come from its output, so the opacity carries any change
  // the effect makes to alpha, not just the stored alpha.
  const core::Rgba8 out = core::apply_color_fx(color, c);
  return SvgPaintText{svg_colour_text(out), out.a};
}

// Stops are written in stored order without sorting. An offset of 1.5 is written as 1, and a NaN
// or infinite offset as 0, so one bad value cannot spoil the whole gradient.
void append_stops(std::string& out, const std::vector<core::GradientStop>& stops,
                  const core::ColorFx& color) {
  for (const core::GradientStop& stop : stops) {
    // The stored float widened first, so 0.3f is written with its full binary value.
    const double offset =
        std::isfinite(stop.offset) ? std::clamp(static_cast<double>(stop.offset), 0.0, 1.0) : 0.0;
    const core::Rgba8 c = core::apply_color_fx(color, stop.color);
    out += "<stop";
    svg_attr(out, "offset", offset);
    svg_attr(out, "stop-color", svg_colour_text(c));
    out += svg_opacity_attr("stop-opacity", c.a);
    out += "/>\n";
  }
}

// Writes the definition to writer.defs and returns the reference to use as a fill or stroke value.
// Equal gradients are not shared: each call takes a new number and writes a new element. The
// geometry argument must already be formatted attributes, because it is copied in as it stands.
std::string define_gradient(SvgWriter& writer, const char* name, const std::string& geometry,
                            const std::optional<core::Affine>& transform,
                            const std::vector<core::GradientStop>& stops,
                            const core::ColorFx& color) {
  ++writer.gradient_count;
  const std::string id = svg_numbered_id("g", writer.gradient_count);
  std::string& out = writer.defs;
  out += '<';
  out += name;
  out += geometry;
  svg_attr(out, "id", id);
  svg_attr(out, "gradientUnits", "userSpaceOnUse");
  if (transform) svg_attr(out, "gradientTransform", svg_matrix_text(*transform));
  out += ">\n";
  append_stops(out, stops, color);
  out += "</";
  out += name;
  out += ">\n";
  return "url(#" + id + ")";
}

void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
  constexpr const char* alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Every three bytes, or part of three, become four characters, so 10 bytes reserve (10 + 2) / 3
  // * 4 = 16.
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because the size is unsigned: size - 2 would wrap for inputs of zero
  // or one byte.
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v =
        std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    // The shift binds tighter than the mask, so each line takes one group of six bits, highest
    // first. The bytes 4D 61 6E give the indices 19, 22, 5 and 46, written as TWFu.
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    out += alphabet[v >> 6 & 63];
    out += alphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  // The missing low bytes count as zero, and '=' marks each of them. The single byte 4D gives the
  // indices 19 and 16 and so TQ==, while two bytes give three characters and one '='.
  const std::uint32_t v =
      std::uint32_t{bytes[i]} << 16 | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
  out += alphabet[v >> 18 & 63];
  out += alphabet[v >> 12 & 63];
  out += rest == 2 ? alphabet[v >> 6 & 63] : '=';
  out += '=';
}

// An alpha multiplier as an image's opacity.
double alpha_opacity(const core::ColorFx& color) {
  // Reads only the alpha multiplier, so callers use it only after svg_color_fx_alpha_only has
  // accepted the effect. The argument order matters for NaN: std::max(0.0, NaN) returns its first
  // argument, so NaN becomes 0.
  return std::min(1.0, std::max(0.0, double{color.mul[3]}));
}

}  // namespace

// Paints

std::optional<SvgPaintText> svg_paint(SvgWriter& writer, const core::Paint& paint,
                                      const core::ColorFx& color,
                                      const std::optional<core::Affine>& extra,
                                      const std::optional<std::string>& id) {
  // A mask's alpha is the coverage of its content, so every paint in it is opaque white.
  if (writer.in_mask) return SvgPaintText{"#ffffff", 255};
  if (const auto* s = std::get_if<core::Paint::Solid>(&paint.kind)) return solid(color, s->color);

  if (const auto* l = std::get_if<core::Paint::Linear>(&paint.kind)) {
    if (l->stops.empty()) {
      // An empty result tells the caller that there is nothing to paint with, and the note records
      // why. This return also makes the front() calls below valid.
      add_note(writer.notes, id, no_stops_note, "skipped");
      return std::nullopt;
    }
    const double length = std::hypot(l->end.x - l->start.x, l->end.y - l->start.y);
    // A NaN length compares false with the threshold, so the end points need their own finite
    // test. Without it, such a gradient would be written with unusable coordinates instead of
    // falling back to its first colour.
    if (!finite(l->start) || !finite(l->end) || l->stops.size() == 1 ||
        length < degenerate_gradient) {
      return solid(color, l->stops.front().color);
    }
    std::string geometry;
    svg_attr(geometry, "x1", l->start.x);
    svg_attr(geometry, "y1", l->start.y);
    svg_attr(geometry, "x2", l->end.x);
    svg_attr(geometry, "y2", l->end.y);
    // The paint itself is fully opaque because append_stops already writes each stop's alpha.
    // Passing an alpha here as well would apply it twice.
    return SvgPaintText{define_gradient(writer, "linearGradient", geometry, extra, l->stops, color),
                        255};
  }

  // Solid and linear paints have returned by now. std::get throws if the paint holds anything but
  // a radial gradient, so a new paint kind needs its own branch above this line.
  const auto& r = std::get<core::Paint::Radial>(paint.kind);
  if (r.stops.empty()) {
    add_note(writer.notes, id, no_stops_note, "skipped");
    return std::nullopt;
  }
  // The comparison also catches zero and negative radii, and the finite test before it catches
  // NaN, which would pass the comparison.
  if (r.stops.size() == 1 || !finite(r.center) || !std::isfinite(r.radius) ||
      r.radius <= degenerate_gradient) {
    return solid(color, r.stops.front().color);
  }
  std::string geometry;
  svg_attr(geometry, "cx", r.center.x);
  svg_attr(geometry, "cy", r.center.y);
  svg_attr(geometry, "r", r.radius);
  std::optional<core::Affine> transform = extra;
  if (r.shape) {
    // The ellipse's matrix about the centre: move the centre to the origin, stretch, move back.
    const core::Affine stretch{r.shape->a, r.shape->b, r.shape->b, r.shape->d, 0.0, 0.0};
    // The right-hand factor acts first. With the centre at (10, 0) and a stretch of 2 along x, the
    // point (13, 0) moves to (3, 0), then (6, 0), then (16, 0), while the centre itself stays in
    // place.
    const core::Affine about_centre =
        affine_mul(translation(r.center.x, r.center.y),
                   affine_mul(stretch, translation(-r.center.x, -r.center.y)));
    // The caller's transform comes last, so it acts on the finished ellipse. Swapping the factors
    // would stretch about a centre that has already been moved.
    transform = extra ? affine_mul(*extra, about_centre) : about_centre;
  }
  return SvgPaintText{
      define_gradient(writer, "radialGradient", geometry, transform, r.stops, color), 255};
}

// Images

void svg_image_element(SvgWriter& writer, const core::Rect& rect, const core::Affine& transform,
                       std::span<const std::uint8_t> png, double opacity, bool smooth,
                       core::BlendMode blend) {
  // Images in masks have their own counter and prefix. The prefix keeps ids unique although both
  // counters can reach the same number, and the separate counts feed the image check after the
  // export.
  std::string id;
  if (writer.in_mask) {
    ++writer.mask_image_count;
    id = svg_numbered_id("maskimage", writer.mask_image_count);
  } else {
    ++writer.image_count;
    id = svg_numbered_id("image", writer.image_count);
  }
  // While a mask is being defined, writer.body holds that mask's content, so the same code serves
  // visible images and masked ones.
  std::string& out = writer.body;
  out += "<image";
  svg_attr(out, "id", id);
  svg_attr(out, "x", rect.x0);
  svg_attr(out, "y", rect.y0);
  svg_attr(out, "width", rect.x1 - rect.x0);
  svg_attr(out, "height", rect.y1 - rect.y0);
  // The pixels must fill the rectangle exactly, even where the size stored in the PNG differs in
  // proportion from the size recorded for the asset.
  svg_attr(out, "preserveAspectRatio", "none");
  if (!(transform == core::Affine{})) svg_attr(out, "transform", svg_matrix_text(transform));
  if (opacity < 1.0) svg_attr(out, "opacity", opacity);
  if (!smooth) svg_attr(out, "image-rendering", "optimizeSpeed");
  if (const auto style = svg_blend_style(blend)) svg_attr(out, "style", *style);
  // Appended by hand rather than through svg_attr so the encoded data can go straight into the
  // body. The Base64 alphabet has no markup characters, so nothing needs escaping.
  out += " xlink:href=\"data:image/png;base64,";
  append_base64(out, png);
  out += "\"/>\n";
}

void svg_export_bitmap(SvgWriter& writer, const core::EvalItem& item,
                       const core::BitmapElement& bitmap) {
  const std::string id = svg_element_note_id(bitmap.id);
  // An asset can be missing in two ways, as an absent key or as an entry with a null pointer, and
  // both lead to the same note.
  const auto found = writer.document->assets.find(bitmap.asset);
  if (found == writer.document->assets.end() || !found->second) {
    add_note(writer.notes, id, "bitmap whose image is missing from the library", "skipped");
    return;
  }
  const core::Asset& asset = *found->second;
  const auto* size = std::get_if<core::AssetKind::Bitmap>(&asset.kind.type);
  if (!size) {
    add_note(writer.notes, id, "bitmap that refers to a non-image asset", "skipped");
    return;
  }
  const core::Affine& t = item.xform;
  if (!svg_transform_usable(t)) {
    add_note(writer.notes, id, "bitmap with a zero-size or invalid transform (invisible)",
             "skipped");
    return;
  }
  const core::Rect rect{0.0, 0.0, static_cast<double>(size->width),
                        static_cast<double>(size->height)};
  // An outline needs only the recorded size, so this comes before the data check and an image with
  // missing data still shows its frame. A mask needs the real coverage, so the outline setting is
  // ignored there.
  if (item.outline && !writer.in_mask) {
    svg_outline_rect(writer, item, rect, item.layer_color);
    return;
  }
  if (!asset.content || asset.content->empty()) {
    add_note(writer.notes, id,
             "image '" + asset.name + "' (its data is missing; relink it in the Library)",
             "skipped");
    return;
  }
  // Inside a mask the item's colour effect gives way to a default one, and its blend mode to
  // Normal further down.
  const core::ColorFx color = writer.in_mask ? core::ColorFx{} : item.color;
  const bool alpha_only = svg_color_fx_alpha_only(color);
  const core::Bytes& bytes = *asset.content;
  // The length is tested first so that memcmp does not read past the end of a short file.
  const bool is_png = bytes.size() >= sizeof png_signature &&
                      std::memcmp(bytes.data(), png_signature, sizeof png_signature) == 0;
  const core::BlendMode blend = writer.in_mask ? core::BlendMode::Normal : item.blend;
  // The stored bytes are embedded unchanged, with no decoding or new encoding, when the extension
  // and the signature both say PNG and the effect touches only alpha. That alpha becomes the
  // element's opacity.
  if (alpha_only && asset.ext == "png" && is_png) {
    svg_image_element(writer, rect, t, bytes, alpha_opacity(color), bitmap.smooth, blend);
    return;
  }
  auto decoded = render::decode_bitmap(bytes);
  if (!decoded) {
    add_note(writer.notes, id,
             "image '" + asset.name + "' could not be decoded (" + decoded.error().text + ")",
             "skipped");
    return;
  }
  auto png = svg_bitmap_png(color, std::move(*decoded));
  if (!png) {
    add_note(writer.notes, id,
             "image '" + asset.name + "' could not be decoded (" + png.error() + ")", "skipped");
    return;
  }
  svg_image_element(writer, rect, t, *png, alpha_only ? alpha_opacity(color) : 1.0, bitmap.smooth,
                    blend);
}

void svg_export_raster(SvgWriter& writer, const core::EvalItem& item, const core::Raw& raster) {
  // Leaves no note, since an empty layer loses nothing. It also guarantees that the loop below
  // replaces the extreme starting values.
  if (raster.tiles.empty()) return;
  const std::string id = svg_element_note_id(raster.id);
  std::int64_t col0 = INT64_MAX, col1 = INT64_MIN, row0 = INT64_MAX, row1 = INT64_MIN;
  for (const auto& [key, tile] : raster.tiles) {
    col0 = std::min<std::int64_t>(col0, key.tx);
    col1 = std::max<std::int64_t>(col1, key.tx);
    row0 = std::min<std::int64_t>(row0, key.ty);
    row1 = std::max<std::int64_t>(row1, key.ty);
  }
  const std::int64_t side = core::tile_side_px;
  // The last column counts in full, hence the extra side: columns -1 to 1 give 2 * side + side,
  // three tiles, and the rectangle then starts at x = -side.
  const std::int64_t w = (col1 - col0) * side + side;
  const std::int64_t h = (row1 - row0) * side + side;
  const core::Rect rect{static_cast<double>(col0 * side), static_cast<double>(row0 * side),
                        static_cast<double>(col0 * side + w), static_cast<double>(row0 * side + h)};
  const core::Affine& t = item.xform;
  if (!svg_transform_usable(t)) {
    add_note(writer.notes, id,
             "paint layer content with a zero-size or invalid transform (invisible)", "skipped");
    return;
  }
  if (item.outline && !writer.in_mask) {
    svg_outline_rect(writer, item, rect, item.layer_color);
    return;
  }
  // The product could wrap for enormous sides, but such a side is refused by its own limit. Two
  // sides below 65,536 multiply to less than 2^32, which fits.
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > raster_max_pixels ||
      w >= raster_side_limit || h >= raster_side_limit) {
    add_note(writer.notes, id,
             "paint layer content of " + std::to_string(w) + "x" + std::to_string(h) +
                 " pixels (too large to embed)",
             "skipped");
    return;
  }
  const auto width = static_cast<std::size_t>(w);
  // The zero fill makes every place without a tile fully transparent, including null tiles, which
  // still count towards the bounds.
  std::vector<std::uint8_t> canvas(width * static_cast<std::size_t>(h) * 4, 0);
  const std::size_t row_bytes = core::tile_side_px * 4;
  for (const auto& [key, tile] : raster.tiles) {
    if (!tile) continue;
    const auto x = static_cast<std::size_t>((key.tx - col0) * side);
    const auto y = static_cast<std::size_t>((key.ty - row0) * side);
    for (std::size_t r = 0; r < static_cast<std::size_t>(side); ++r) {
      // Tile rows lie back to back, while canvas rows are width pixels apart, so a tile is copied
      // one row at a time. Subtracting col0 and row0 above keeps the offsets from going negative.
      std::memcpy(&canvas[((y + r) * width + x) * 4], tile->data() + r * row_bytes, row_bytes);
    }
  }
  double opacity = 1.0;
  if (!writer.in_mask) {
    // The effect goes either into the element's opacity or into the pixels, never both. Inside a
    // mask it goes into neither, and the stored alpha is used as it is.
    if (svg_color_fx_alpha_only(item.color))
      opacity = alpha_opacity(item.color);
    else
      apply_color_fx_pixels(canvas, item.color);
  }
  auto png =
      encode_png(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), canvas, false);
  if (!png) {
    add_note(writer.notes, id,
             "paint layer content could not be encoded (" + io_error_text(png.error()) + ")",
             "skipped");
    return;
  }
  svg_image_element(writer, rect, t, *png, opacity, true, core::BlendMode::Normal);
}

// FrameWriter calls this for drawn items and, while it defines a mask, for the mask's members. An
// item without an element, or with a type not listed here, writes nothing and leaves no note.
void svg_export_content(SvgWriter& writer, const core::EvalItem& item) {
  if (!item.element) return;
  if (const auto* path = std::get_if<core::VectorPath>(&item.element->type)) {
    svg_export_vector(writer, item, *path);
  } else if (const auto* bitmap = std::get_if<core::BitmapElement>(&item.element->type)) {
    svg_export_bitmap(writer, item, *bitmap);
  } else if (const auto* raster = std::get_if<core::Raw>(&item.element->type)) {
    svg_export_raster(writer, item, *raster);
  }
}

}  // namespace kinu::io
