// Pixel work: the blend modes, colour effects on pixmaps, placing a pixmap under a transform, and
// the bitmaps and raster elements of a scene with their caches.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "render_cairo.hpp"

namespace kinu::render {

// Blend modes

cairo_operator_t cairo_operator_of(core::BlendMode mode) {
  using core::BlendMode;
  switch (mode) {
    case BlendMode::Normal:
    case BlendMode::Layer: return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Add: return CAIRO_OPERATOR_ADD;
  }
  return CAIRO_OPERATOR_OVER;
}

namespace {

struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

float lum(Rgb c) { return (0.3f * c.r + 0.59f * c.g) + 0.11f * c.b; }
float max3(Rgb c) { return std::max({c.r, c.g, c.b}); }
float min3(Rgb c) { return std::min({c.r, c.g, c.b}); }

Rgb set_lum(Rgb c, float l) {
  const float shift = l - lum(c);
  Rgb q{c.r + shift, c.g + shift, c.b + shift};
  const float L = lum(q);
  const float n = min3(q);
  const float x = max3(q);
  const auto each = [&q](auto f) { q = {f(q.r), f(q.g), f(q.b)}; };
  if (n < 0.0f && L > n) each([&](float v) { return ((v - L) * L) / (L - n) + L; });
  if (x > 1.0f && x > L) each([&](float v) { return ((1.0f - L) * (v - L)) / (x - L) + L; });
  return q;
}

// The source's channels stretched to the saturation (largest minus smallest) of `sat_of`.
Rgb with_saturation(Rgb c, float sat) {
  const float cmax = max3(c), cmin = min3(c);
  if (!(cmax > cmin)) return {};
  const auto f = [&](float v) { return ((v - cmin) * sat) / (cmax - cmin); };
  return {f(c.r), f(c.g), f(c.b)};
}

Rgb blend_result(core::BlendMode mode, Rgb s, Rgb d) {
  switch (mode) {
    case core::BlendMode::Hue: {
      const float smax = max3(s), smin = min3(s);
      Rgb c{};
      if (smax > smin) {
        const float span = max3(d) - min3(d);
        const auto f = [&](float v) { return ((v - smin) * span) / (smax - smin); };
        c = {f(s.r), f(s.g), f(s.b)};
      }
      return set_lum(c, lum(d));
    }
    case core::BlendMode::Saturation: return set_lum(with_saturation(d, max3(s) - min3(s)), lum(d));
    case core::BlendMode::Color: return set_lum(s, lum(d));
    case core::BlendMode::Luminosity: return set_lum(d, lum(s));
    default:
      return {std::min(s.r + d.r, 1.0f), std::min(s.g + d.g, 1.0f), std::min(s.b + d.b, 1.0f)};
  }
}

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f));
}

// The non-separable modes and add, pixel by pixel: the general compositing formula on
// premultiplied values with the blend result in the overlap.
void blend_own(TargetRows dest, std::int32_t dx, std::int32_t dy, SourceRows source,
               core::BlendMode mode, float o) {
  const std::int64_t c0 = std::max<std::int64_t>(-std::int64_t{dx}, 0);
  const std::int64_t c1 = std::min<std::int64_t>(std::int64_t{dest.width} - dx, source.width);
  const std::int64_t r0 =
      std::max<std::int64_t>(std::int64_t{dest.first_row} - dy, source.first_row);
  const std::int64_t r1 = std::min<std::int64_t>(std::int64_t{dest.last_row} - dy, source.last_row);
  if (c1 <= c0 || r1 <= r0) return;
  const float k = o / 255.0f;
  for (std::int64_t y = r0; y < r1; ++y) {
    const std::uint32_t* srow =
        source.words + static_cast<std::size_t>(y - source.first_row) * source.width;
    std::uint32_t* drow =
        dest.words + static_cast<std::size_t>(y + dy - dest.first_row) * dest.width;
    for (std::int64_t x = c0; x < c1; ++x) {
      const core::Rgba8 sp = unpack_pixel(srow[x]);
      if (sp.a == 0) continue;
      std::uint32_t& dw = drow[x + dx];
      const core::Rgba8 dp = unpack_pixel(dw);
      const float sa = sp.a * k, sr = sp.r * k, sg = sp.g * k, sb = sp.b * k;
      const float da = dp.a / 255.0f, dr = dp.r / 255.0f, dg = dp.g / 255.0f, db = dp.b / 255.0f;
      const Rgb s{sr / sa, sg / sa, sb / sa};
      const Rgb d = da > 0.0f ? Rgb{dr / da, dg / da, db / da} : Rgb{};
      const Rgb bl = blend_result(mode, s, d);
      const float both = sa * da;
      const auto channel = [&](float dc, float sc, float bc) {
        return std::max(((1.0f - sa) * dc + sc * (1.0f - da)) + bc * both, 0.0f);
      };
      const float out_a = std::max(sa + da * (1.0f - sa), 0.0f);
      const std::uint8_t a = out_a > 1.0f ? 255 : to_byte(out_a);
      const auto colour = [&](float c) { return c > 1.0f ? a : std::min(to_byte(c), a); };
      dw = pack_pixel({colour(channel(dr, sr, bl.r)), colour(channel(dg, sg, bl.g)),
                       colour(channel(db, sb, bl.b)), a});
    }
  }
}

}  // namespace

void blend_pixels(Pixmap& dest, std::int32_t dx, std::int32_t dy, const Pixmap& source,
                  core::BlendMode mode, float opacity) {
  blend_pixels_onto(dest, dx, dy, source, mode, opacity);
}

void blend_pixels_onto(TargetRows dest, std::int32_t dx, std::int32_t dy, SourceRows source,
                       core::BlendMode mode, float opacity) {
  if (std::isnan(opacity)) return;
  const float o = std::min(std::max(opacity, 0.0f), 1.0f);
  if (o == 0.0f) return;
  if (mode >= core::BlendMode::Hue) {
    blend_own(dest, dx, dy, source, mode, o);
    return;
  }
  const cairo_operator_t op = cairo_operator_of(mode);
  with_source_pieces(source, [&](cairo_surface_t* piece, std::uint32_t px, std::uint32_t py) {
    const double x = static_cast<double>(dx) + px, y = static_cast<double>(dy) + py;
    const double w = cairo_image_surface_get_width(piece),
                 h = cairo_image_surface_get_height(piece);
    with_target_tiles(dest, x, y, x + w, y + h,
                      [&](cairo_t* cr, std::uint32_t ox, std::uint32_t oy) {
                        cairo_set_operator(cr, op);
                        cairo_set_source_surface(cr, piece, x - ox, y - oy);
                        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
                        cairo_rectangle(cr, x - ox, y - oy, w, h);
                        cairo_clip(cr);
                        cairo_paint_with_alpha(cr, o);
                      });
  });
}

// Placing pixmaps

namespace {

// The rasteriser keeps a pattern's matrix in 16.16 fixed point: a source magnified beyond this
// loses its placement, so such pixmaps are resampled here in f64 instead.
constexpr double fixed_matrix_step = 1.0 / 4096.0;

bool extreme_scale(const core::Affine& m) {
  const auto inv = m.inverse();
  if (!inv) return false;
  for (const double v : {inv->a, inv->b, inv->c, inv->d}) {
    if (v != 0.0 && std::abs(v) < fixed_matrix_step) return true;
  }
  return false;
}

// Far or strongly magnified placement: the visible part of the placed source is resampled in
// f64 (padded at its border) into a layer, which the rasteriser then composites through the
// placed rectangle, clipped in f64, without anti-aliasing.
bool resample_far(TargetRows target, PixmapWindow window, const PixmapPaint& paint, double opacity,
                  const core::Affine& m) {
  const auto inv = m.inverse();
  if (!inv) return true;
  const Pixmap& source = window.pixels;
  const double sw = window.full_width, sh = window.full_height;
  const RasterPath rect = rect_path(0.0f, 0.0f, static_cast<float>(sw), static_cast<float>(sh));
  const auto clip_path = build_raster_path(
      rect, m, ClipRect{-4.0, -4.0, target.width + 4.0, target.height + 4.0}, true);
  if (!clip_path) return true;
  const std::int64_t x0 =
      std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(clip_path->left)), 0);
  // Only the target's own rows are resampled: a band makes its part of the picture.
  const std::int64_t y0 = std::max<std::int64_t>(
      static_cast<std::int64_t>(std::floor(clip_path->top)), target.first_row);
  const std::int64_t x1 =
      std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(clip_path->right)), target.width);
  const std::int64_t y1 = std::min<std::int64_t>(
      static_cast<std::int64_t>(std::ceil(clip_path->bottom)), target.last_row);
  if (x1 <= x0 || y1 <= y0) return true;
  auto layer =
      Pixmap::create(static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0));
  if (!layer) return true;  // no memory for the resampled part: the image is left out

  // Whole-picture positions; a window holds its part at (window.x, window.y).
  const std::int64_t last_x = source.width() - 1, last_y = source.height() - 1;
  const auto at = [&](std::int64_t x, std::int64_t y) {
    return unpack_pixel(
        source
            .words()[static_cast<std::size_t>(std::clamp<std::int64_t>(y - window.y, 0, last_y)) *
                         source.width() +
                     static_cast<std::size_t>(std::clamp<std::int64_t>(x - window.x, 0, last_x))]);
  };
  const auto to_index = [](double v) {
    return static_cast<std::int64_t>(std::clamp(std::floor(v), -1e15, 1e15));
  };
  for (std::int64_t y = y0; y < y1; ++y) {
    std::uint32_t* row = layer->words() + static_cast<std::size_t>(y - y0) * layer->width();
    for (std::int64_t x = x0; x < x1; ++x) {
      const core::Pt s = inv->apply({x + 0.5, y + 0.5});
      std::array<double, 4> c{};
      if (paint.quality == FilterQuality::Nearest) {
        const core::Rgba8 p = at(to_index(s.x), to_index(s.y));
        c = {double(p.r), double(p.g), double(p.b), double(p.a)};
      } else {
        const double u = s.x - 0.5, v = s.y - 0.5;
        const std::int64_t iu = to_index(u), iv = to_index(v);
        const double fu = std::clamp(u - std::floor(u), 0.0, 1.0),
                     fv = std::clamp(v - std::floor(v), 0.0, 1.0);
        const core::Rgba8 q[4] = {at(iu, iv), at(iu + 1, iv), at(iu, iv + 1), at(iu + 1, iv + 1)};
        const double wgt[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
        for (int k = 0; k < 4; ++k) {
          c[0] += q[k].r * wgt[k], c[1] += q[k].g * wgt[k], c[2] += q[k].b * wgt[k],
              c[3] += q[k].a * wgt[k];
        }
      }
      const auto byte = [&](double v) {
        return static_cast<std::uint8_t>(std::clamp(std::round(v * opacity), 0.0, 255.0));
      };
      row[x - x0] = pack_pixel({byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])});
    }
  }
  with_source_pieces(*layer, [&](cairo_surface_t* piece, std::uint32_t px, std::uint32_t py) {
    const double lx = static_cast<double>(x0) + px, ly = static_cast<double>(y0) + py;
    const double pw = cairo_image_surface_get_width(piece),
                 ph = cairo_image_surface_get_height(piece);
    with_target_tiles(target, lx, ly, lx + pw, ly + ph,
                      [&](cairo_t* cr, std::uint32_t ox, std::uint32_t oy) {
                        cairo_set_operator(cr, paint.op);
                        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                        cairo_rectangle(cr, lx - ox, ly - oy, pw, ph);
                        cairo_clip(cr);
                        cairo_translate(cr, -static_cast<double>(ox), -static_cast<double>(oy));
                        emit_path(cr, *clip_path);
                        cairo_identity_matrix(cr);
                        cairo_set_source_surface(cr, piece, lx - ox, ly - oy);
                        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
                        cairo_fill(cr);
                      });
  });
  return true;
}

}  // namespace

namespace {

// The rasteriser's draw of the source placed by `narrow` (to pixels of the target) over the box
// [x0, x1) × [y0, y1).
void place_pixmap(TargetRows target, PixmapWindow source, const PixmapPaint& paint, double opacity,
                  const core::Affine& narrow, double x0, double y0, double x1, double y1) {
  const cairo_filter_t filter =
      paint.quality == FilterQuality::Bilinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST;
  with_source_pieces(source.pixels, [&](cairo_surface_t* piece, std::uint32_t px,
                                        std::uint32_t py) {
    const double pw = cairo_image_surface_get_width(piece),
                 ph = cairo_image_surface_get_height(piece);
    // Each piece sits where it lies in the whole picture.
    const double wx = static_cast<double>(px) + source.x, wy = static_cast<double>(py) + source.y;
    const core::Affine piece_to_user{1, 0, 0, 1, wx, wy};
    const core::Affine m = core::affine_then(piece_to_user, narrow);
    // The piece is cut where it meets another piece; a window's outer side is cut where the
    // whole's is, so that an edge of both is drawn from the same rectangle (beyond the window's
    // pixels its edge is repeated, outside what the target shows).
    const bool left = px == 0, top = py == 0;
    const bool right = px + pw >= source.pixels.width(), bottom = py + ph >= source.pixels.height();
    const double cx0 = left ? -wx : 0.0, cy0 = top ? -wy : 0.0;
    const double cx1 = right ? source.full_width - wx : pw;
    const double cy1 = bottom ? source.full_height - wy : ph;
    with_target_tiles(target, x0, y0, x1, y1, [&](cairo_t* cr, std::uint32_t ox, std::uint32_t oy) {
      if (!set_tile_matrix(cr, m, ox, oy)) return;
      cairo_set_operator(cr, paint.op);
      cairo_set_source_surface(cr, piece, 0.0, 0.0);
      cairo_pattern_set_filter(cairo_get_source(cr), filter);
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_rectangle(cr, cx0, cy0, cx1 - cx0, cy1 - cy0);
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, opacity);
    });
  });
}

}  // namespace

bool draw_pixmap_transformed(TargetRows target, PixmapWindow source, const PixmapPaint& paint,
                             const core::Affine& transform) {
  // Every choice below is made for the whole picture, so that a window is drawn as it would be.
  const double sw = source.full_width, sh = source.full_height;
  bool trusted = true;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const core::Pt corner :
       {core::Pt{0, 0}, core::Pt{sw, 0}, core::Pt{0, sh}, core::Pt{sw, sh}}) {
    const core::Pt p = transform.apply(corner);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    trusted = trusted && std::abs(p.x) <= trusted_coordinate && std::abs(p.y) <= trusted_coordinate;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  const double opacity =
      std::isnan(paint.opacity) ? 0.0 : std::clamp<double>(paint.opacity, 0.0, 1.0);
  if (opacity == 0.0) return true;
  if (!trusted || extreme_scale(transform))
    return resample_far(target, source, paint, opacity, transform);
  const core::Affine narrow = narrow_affine(transform);
  const bool resampled = narrow.a != 1.0 || narrow.b != 0.0 || narrow.c != 0.0 || narrow.d != 1.0;
  if (resampled && (target.first_row > 0 || target.last_row < target.height)) {
    // The rasteriser places a scaled or turned pixmap to within its fixed-point steps, and how
    // it rounds them depends on where the surface starts and on the area drawn. A band's rows come
    // out as the one-band render's when both are the same: the whole box of the pixmap, in a
    // surface that starts at the picture's top-left.
    const auto side = [](double v, std::uint32_t limit) {
      return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    constexpr double margin_px = 2.0;
    const std::uint32_t bx0 = side(std::floor(x0) - margin_px, target.width);
    const std::uint32_t by0 = side(std::floor(y0) - margin_px, target.height);
    const std::uint32_t bx1 = side(std::ceil(x1) + margin_px, target.width);
    const std::uint32_t by1 = side(std::ceil(y1) + margin_px, target.height);
    const std::uint32_t top = std::max(by0, target.first_row),
                        bottom = std::min(by1, target.last_row);
    if (bx1 <= bx0 || bottom <= top) return true;
    if (target.first_row > 0 || by1 > target.last_row) {
      std::vector<std::uint32_t>& scratch = thin_line_scratch();
      bool room = true;
      try {
        scratch.resize(std::size_t{bx1} * by1);
      } catch (const std::bad_alloc&) {
        room = false;
      } catch (const std::length_error&) {
        room = false;
      }
      if (room) {
        // Only the band's rows of the box matter; the others are drawn and dropped.
        const std::uint32_t rows = bottom - top;
        const TargetRows whole(scratch.data(), bx1, by1, 0, by1);
        copy_pixmap_block(target, bx0, top, whole, bx0, top, bx1 - bx0, rows);
        place_pixmap(whole, source, paint, opacity, narrow, x0, y0, x1, y1);
        copy_pixmap_block(whole, bx0, top, target, bx0, top, bx1 - bx0, rows);
        return true;
      }
    }
  }
  place_pixmap(target, source, paint, opacity, narrow, x0, y0, x1, y1);
  return true;
}

bool alpha_only_fx(const core::ColorFx& fx) {
  return fx.mul[0] == 1.0f && fx.mul[1] == 1.0f && fx.mul[2] == 1.0f && fx.add[0] == 0.0f &&
         fx.add[1] == 0.0f && fx.add[2] == 0.0f && fx.add[3] == 0.0f;
}

std::uint32_t recolour_pixel(std::uint32_t word, const core::ColorFx& fx) {
  const core::Rgba8 p = unpack_pixel(word);
  if (p.a == 0) return word;
  const float A = p.a / 255.0f;
  const auto unit = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
  const float a2 = unit(fx.mul[3] * A + fx.add[3]);
  const auto colour = [&](std::uint8_t byte, std::size_t ch) {
    const float c = unit(fx.mul[ch] * ((byte / 255.0f) / A) + fx.add[ch]);
    return to_byte(c * a2);
  };
  return pack_pixel({colour(p.r, 0), colour(p.g, 1), colour(p.b, 2), to_byte(a2)});
}

bool draw_pixmap_with_color_fx(TargetRows target, PixmapWindow source,
                               const core::Affine& transform, const core::ColorFx& fx,
                               cairo_operator_t op, FilterQuality quality) {
  if (alpha_only_fx(fx)) {
    const float opacity = std::min(std::max(fx.mul[3], 0.0f), 1.0f);
    return draw_pixmap_transformed(target, source, {opacity, op, quality}, transform);
  }
  const Pixmap& pixels = source.pixels;
  auto copy = Pixmap::create(pixels.width(), pixels.height());
  if (!copy) return true;  // no memory for the recoloured copy: the image is left out
  const std::uint32_t* in = pixels.words();
  std::uint32_t* out = copy->words();
  for (std::size_t i = 0; i < pixels.pixel_count(); ++i) out[i] = recolour_pixel(in[i], fx);
  return draw_pixmap_transformed(
      target, PixmapWindow(*copy, source.x, source.y, source.full_width, source.full_height),
      {1.0f, op, quality}, transform);
}

// Bitmap and raster caches

namespace {

// The cache's entry of the asset when it was decoded from the asset's present content.
const BitmapEntry* current_bitmap(const RenderCache& cache, const core::Asset& asset,
                                  core::AssetId id) {
  const auto it = cache.bitmap_cache.find(id);
  return it != cache.bitmap_cache.end() && it->second.sha256 == asset.sha256 ? &it->second
                                                                             : nullptr;
}

}  // namespace

SharedPixmap kept_bitmap(const RenderCache& cache, const core::Document& doc, core::AssetId id) {
  const auto asset = doc.asset(id);
  if (!asset) return nullptr;
  const BitmapEntry* entry = current_bitmap(cache, **asset, id);
  return entry ? entry->pixmap : nullptr;
}

SharedPixmap bitmap_for_asset(RenderCache& cache, const core::Document& doc, core::AssetId id) {
  const auto asset = doc.asset(id);
  if (!asset) return nullptr;
  const core::Asset& a = **asset;
  if (const BitmapEntry* entry = current_bitmap(cache, a, id)) return entry->pixmap;
  SharedPixmap value;
  if (!a.content) {
    cache.note(missing_image_note(a.name));
  } else {
    // Decoded ahead from content of the same digest, else here: the same pixels or error either
    // way.
    std::optional<std::expected<Pixmap, RenderError>> ahead;
    if (cache.bitmap_decodes) ahead = cache.bitmap_decodes->take(id, a.sha256);
    std::expected<Pixmap, RenderError> decoded =
        ahead ? std::move(*ahead) : decode_bitmap(*a.content);
    if (!decoded) {
      cache.note(undecodable_image_note(a.name, decoded.error().text));
    } else {
      value = std::make_shared<const Pixmap>(std::move(*decoded));
    }
  }
  cache.bitmap_cache[id] = BitmapEntry{a.sha256, value};
  return value;
}

void start_item_decodes(RenderCache& cache, const core::Document& doc,
                        std::span<const core::EvalItem> items,
                        const std::function<bool(const core::EvalItem&)>& wanted, unsigned threads,
                        std::size_t min_requests) {
  std::vector<BitmapDecodes::Request> requests;
  for (const core::EvalItem& item : items) {
    const auto* bitmap =
        item.element ? std::get_if<core::BitmapElement>(&item.element->type) : nullptr;
    if (bitmap == nullptr || !wanted(item)) continue;
    const auto asset = doc.asset(bitmap->asset);
    if (!asset || !(*asset)->content || current_bitmap(cache, **asset, bitmap->asset)) continue;
    const bool asked =
        std::any_of(requests.begin(), requests.end(),
                    [&](const BitmapDecodes::Request& r) { return r.asset == bitmap->asset; });
    if (!asked) requests.push_back({bitmap->asset, (*asset)->sha256, (*asset)->content});
  }
  if (requests.empty() || requests.size() < min_requests) return;
  bitmap_decodes(cache).start(std::move(requests), threads);
}

void start_bitmap_decodes(RenderCache& cache, const core::Document& doc,
                          const core::EvalScene& scene) {
  const unsigned decoders = decode_threads(cache);
  if (decoders <= 1) return;
  // The caller goes on with other work meanwhile: one processor is left to it.
  start_item_decodes(
      cache, doc, scene.items, [](const core::EvalItem& item) { return !item.outline; },
      decoders - 1, 1);
}

void drop_bitmap_decodes(RenderCache& cache) {
  if (cache.bitmap_decodes) cache.bitmap_decodes->drop();
}

// Raster elements

namespace {

constexpr std::int64_t raster_tile_px = core::tile_side_px;

// A composed pixmap stands for the target's part of an element while it holds at most this many
// times the target's pixels (and never less than `raster_region_floor_px`): beyond that, as when
// the view is zoomed far out, the target samples too few of its pixels to be worth composing.
constexpr std::uint64_t raster_region_per_target_px = 4;
constexpr std::uint64_t raster_region_floor_px = std::uint64_t{1} << 20;
// How far beyond the target a shown part reaches, in the target's pixels and then in stage
// pixels: the anti-aliased edge of a placed pixmap, and the neighbours its bilinear filter reads.
constexpr double raster_region_margin_px = 2.0;
constexpr double raster_region_margin_stage_px = 2.0;
// Stage pixels across a target pixel from which a view is far out: there a target pixel covers
// over 1024 stage pixels while its bilinear sample weighs 4, and a dab of the default 12-pixel
// brush would mostly fall between samples. Nearer in the element is drawn as its composed pixmap
// is, by the rasteriser's bilinear filter.
constexpr double far_out_stage_px = 32.0;

// The stage pixels one target pixel covers under `m` (stage to target).
double stage_px_per_target_px(const core::Affine& m) {
  return 1.0 / std::abs(m.a * m.d - m.b * m.c);
}

bool far_out(const core::Affine& m) {
  return stage_px_per_target_px(m) > far_out_stage_px * far_out_stage_px;
}

std::optional<TileSpan> tile_span_of(const core::Raw& raster) {
  if (raster.tiles.empty()) return std::nullopt;
  TileSpan span{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  for (const auto& [key, tile] : raster.tiles) {
    span.tx0 = std::min(span.tx0, key.tx), span.tx1 = std::max(span.tx1, key.tx);
    span.ty0 = std::min(span.ty0, key.ty), span.ty1 = std::max(span.ty1, key.ty);
  }
  return span;
}

std::uint64_t span_width_px(const TileSpan& span) {
  return static_cast<std::uint64_t>(std::int64_t{span.tx1} - span.tx0 + 1) * raster_tile_px;
}
std::uint64_t span_height_px(const TileSpan& span) {
  return static_cast<std::uint64_t>(std::int64_t{span.ty1} - span.ty0 + 1) * raster_tile_px;
}

std::uint64_t raster_region_limit_px(std::uint32_t width, std::uint32_t height) {
  return std::max(std::uint64_t{width} * height * raster_region_per_target_px,
                  raster_region_floor_px);
}

// The tiles of `whole` whose pixels a target of width × height may sample under `m` (stage pixels
// to the target's): `whole` itself when the placement cannot be inverted or computed, none when
// the target shows nothing of it.
std::optional<TileSpan> shown_span(const TileSpan& whole, const core::Affine& m,
                                   std::uint32_t width, std::uint32_t height) {
  const auto inv = m.inverse();
  if (!inv) return whole;
  const double e = raster_region_margin_px;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const core::Pt corner : {core::Pt{-e, -e}, core::Pt{width + e, -e}, core::Pt{-e, height + e},
                                core::Pt{width + e, height + e}}) {
    const core::Pt p = inv->apply(corner);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return whole;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  // In tiles, clamped to the box before any conversion.
  const auto tile_of = [](double v, std::int32_t lo, std::int32_t hi) {
    const double t = std::floor(v / static_cast<double>(raster_tile_px));
    return static_cast<std::int32_t>(std::clamp(t, lo - 1.0, hi + 1.0));
  };
  const double m_px = raster_region_margin_stage_px;
  const TileSpan shown{std::max(whole.tx0, tile_of(x0 - m_px, whole.tx0, whole.tx1)),
                       std::max(whole.ty0, tile_of(y0 - m_px, whole.ty0, whole.ty1)),
                       std::min(whole.tx1, tile_of(x1 + m_px, whole.tx0, whole.tx1)),
                       std::min(whole.ty1, tile_of(y1 + m_px, whole.ty0, whole.ty1))};
  if (shown.tx1 < shown.tx0 || shown.ty1 < shown.ty0) return std::nullopt;
  return shown;
}

// Premultiplies the straight tile into the 256 × 256 block of `out` (rows `stride` words apart).
void compose_tile(const core::Tile* tile, std::uint32_t* out, std::size_t stride) {
  for (std::size_t row = 0; row < core::tile_side_px; ++row, out += stride) {
    if (!tile) {
      std::fill(out, out + core::tile_side_px, 0u);
      continue;
    }
    const std::uint8_t* in = tile->data() + row * core::tile_side_px * 4;
    for (std::size_t col = 0; col < core::tile_side_px; ++col, in += 4) {
      out[col] = pack_pixel(premultiply({in[0], in[1], in[2], in[3]}));
    }
  }
}

std::uint32_t* tile_block(Pixmap& pixmap, const TileSpan& span, core::TileKey key) {
  const std::size_t left =
      static_cast<std::size_t>((std::int64_t{key.tx} - span.tx0) * raster_tile_px);
  const std::size_t top =
      static_cast<std::size_t>((std::int64_t{key.ty} - span.ty0) * raster_tile_px);
  return pixmap.words() + top * pixmap.width() + left;
}

bool in_span(const TileSpan& span, core::TileKey key) {
  return span.tx0 <= key.tx && key.tx <= span.tx1 && span.ty0 <= key.ty && key.ty <= span.ty1;
}

bool same_tiles(const RasterEntry& e, const core::Raw& raster) {
  return e.tiles.size() == raster.tiles.size() &&
         std::equal(e.tiles.begin(), e.tiles.end(), raster.tiles.begin(),
                    [](const auto& held, const auto& now) {
                      return held.first == now.first && held.second.lock() == now.second;
                    });
}

// The entry composed from the element's present tiles over a span holding `span`, if any.
const RasterEntry* kept_raster_span(const RenderCache& cache, const core::Raw& raster,
                                    const TileSpan& span) {
  const auto it = cache.raster_cache.find(raster.id);
  if (it == cache.raster_cache.end()) return nullptr;
  const RasterEntry& e = it->second;
  return e.span.contains(span) && same_tiles(e, raster) ? &e : nullptr;
}

// Composes into the entry, in place, only the tiles that differ from those it was composed from
// (a stroke replaces the tiles it paints and shares the rest); a removed tile's block is cleared.
void recompose_changed_tiles(RenderCache& cache, RasterEntry& e, const core::Raw& raster) {
  auto held = e.tiles.begin();
  const auto less = raster.tiles.key_comp();
  for (const auto& [key, tile] : raster.tiles) {
    while (held != e.tiles.end() && less(held->first, key)) {
      if (in_span(e.span, held->first))
        compose_tile(nullptr, tile_block(*e.pixmap, e.span, held->first), e.pixmap->width());
      ++held;
    }
    const bool same = held != e.tiles.end() && held->first == key && held->second.lock() == tile;
    if (held != e.tiles.end() && held->first == key) ++held;
    if (same || !in_span(e.span, key)) continue;
    compose_tile(tile.get(), tile_block(*e.pixmap, e.span, key), e.pixmap->width());
    ++cache.raster_tiles_composed;
  }
  for (; held != e.tiles.end(); ++held) {
    if (in_span(e.span, held->first))
      compose_tile(nullptr, tile_block(*e.pixmap, e.span, held->first), e.pixmap->width());
  }
  e.tiles.clear();
  for (const auto& [key, tile] : raster.tiles) e.tiles.emplace_back(key, tile);
}

// Gives up the least recently drawn composed pixmaps, `keep`'s aside, until the rest fit the
// cache's budget.
void trim_raster_cache(RenderCache& cache, core::ElementId keep) {
  const auto bytes_of = [](const RasterEntry& e) {
    return e.pixmap ? std::uint64_t{e.pixmap->pixel_count()} * 4 : 0;
  };
  std::uint64_t total = 0;
  for (const auto& [id, e] : cache.raster_cache) total += bytes_of(e);
  while (total > cache.raster_cache_budget) {
    auto oldest = cache.raster_cache.end();
    for (auto it = cache.raster_cache.begin(); it != cache.raster_cache.end(); ++it) {
      if (it->first == keep) continue;
      if (oldest == cache.raster_cache.end() || it->second.drawn < oldest->second.drawn)
        oldest = it;
    }
    if (oldest == cache.raster_cache.end()) return;
    total -= bytes_of(oldest->second);
    cache.raster_cache.erase(oldest);
  }
}

// The element composed over `span` of its box `whole`: the cache's entry when it holds the span
// from the present tiles; else the entry's pixmap with the changed tiles composed anew when the
// cache alone holds it over the same span; else a new pixmap of the span's tiles. None when the
// span's pixmap passes the pixmap budget or its memory cannot be had.
const RasterEntry* compose_raster_span(RenderCache& cache, const core::Raw& raster,
                                       const TileSpan& whole, const TileSpan& span) {
  const std::uint64_t stamp = ++cache.raster_stamp;
  if (const auto it = cache.raster_cache.find(raster.id); it != cache.raster_cache.end()) {
    RasterEntry& e = it->second;
    if (e.whole == whole && e.span.contains(span) && same_tiles(e, raster)) {
      e.drawn = stamp;
      return &e;
    }
    if (e.whole == whole && e.span == span && e.pixmap && e.pixmap.use_count() == 1) {
      recompose_changed_tiles(cache, e, raster);
      e.drawn = stamp;
      return &e;
    }
  }
  const std::uint64_t w = span_width_px(span), h = span_height_px(span);
  if (w >= max_pixmap_width || h > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  // The old pixmap goes before the new one is made, so the two are never held at once.
  cache.raster_cache.erase(raster.id);
  auto composed = Pixmap::create(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  if (!composed) return nullptr;
  for (const auto& [key, tile] : raster.tiles) {
    if (!tile || !in_span(span, key)) continue;
    compose_tile(tile.get(), tile_block(*composed, span, key), composed->width());
    ++cache.raster_tiles_composed;
  }
  RasterEntry entry;
  for (const auto& [key, tile] : raster.tiles) entry.tiles.emplace_back(key, tile);
  entry.pixmap = std::make_shared<Pixmap>(std::move(*composed));
  entry.origin_x = static_cast<std::int32_t>(span.tx0 * raster_tile_px);
  entry.origin_y = static_cast<std::int32_t>(span.ty0 * raster_tile_px);
  entry.whole = whole;
  entry.span = span;
  entry.drawn = stamp;
  RasterEntry& stored = cache.raster_cache[raster.id] = std::move(entry);
  trim_raster_cache(cache, raster.id);
  return &stored;
}

// The span a render composes the element over for a target of width × height, if any: the whole
// box when it is small for the target, else the part the target shows when that is. A box too
// wide or tall for a pixmap, and any box far out, is always resampled.
std::optional<TileSpan> composed_span(const TileSpan& whole, const core::Affine& m,
                                      std::uint32_t width, std::uint32_t height) {
  if (span_width_px(whole) >= max_pixmap_width ||
      span_height_px(whole) > std::numeric_limits<std::uint32_t>::max() || far_out(m))
    return std::nullopt;
  const std::uint64_t limit = raster_region_limit_px(width, height);
  if (whole.pixels() <= limit) return whole;
  const auto shown = shown_span(whole, m, width, height);
  if (shown && shown->pixels() <= limit) return shown;
  return std::nullopt;
}

// The element straight from its tiles: each target pixel whose centre falls in the element's box
// gets the bilinear mean (in f64, the box's edge repeated beyond it) of the four stage pixels
// around its centre's place, as drawing the composed pixmap would sample them; pixels that no tile
// reaches are not visited. Far out, a target pixel whose sample finds no paint takes the mean of
// the stage pixels whose centres it covers instead, so that paint between the samples (a dab)
// shows at its share. `m` maps stage pixels to the target's.
bool resample_raster(FrameMemory& memory, TargetRows target, const core::Raw& raster,
                     const TileSpan& whole, const core::Affine& m, const core::ColorFx& fx) {
  const double bx0 = static_cast<double>(whole.tx0) * raster_tile_px;
  const double by0 = static_cast<double>(whole.ty0) * raster_tile_px;
  const double bx1 = (static_cast<double>(whole.tx1) + 1) * raster_tile_px;
  const double by1 = (static_cast<double>(whole.ty1) + 1) * raster_tile_px;
  for (const core::Pt corner :
       {core::Pt{bx0, by0}, core::Pt{bx1, by0}, core::Pt{bx0, by1}, core::Pt{bx1, by1}}) {
    const core::Pt p = m.apply(corner);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  const auto inv = m.inverse();
  if (!inv) return true;
  const bool alpha_only = alpha_only_fx(fx);
  const float opacity = alpha_only ? std::min(std::max(fx.mul[3], 0.0f), 1.0f) : 1.0f;
  if (!(opacity > 0.0f)) return true;

  // The target pixels whose centre samples the tile, as [x0, x1) × [y0, y1): those whose place in
  // the stage lies within half a pixel of the tile (the filter reads a pixel from there), in the
  // box.
  struct Reach {
    double sx0, sy0, sx1, sy1;  // stage
    std::int64_t x0, y0, x1, y1;
  };
  const auto reach_of = [&](core::TileKey key) -> std::optional<Reach> {
    Reach r{std::max(key.tx * double(raster_tile_px) - 0.5, bx0),
            std::max(key.ty * double(raster_tile_px) - 0.5, by0),
            std::min(key.tx * double(raster_tile_px) + raster_tile_px + 0.5, bx1),
            std::min(key.ty * double(raster_tile_px) + raster_tile_px + 0.5, by1),
            0,
            0,
            0,
            0};
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const core::Pt corner : {core::Pt{r.sx0, r.sy0}, core::Pt{r.sx1, r.sy0},
                                  core::Pt{r.sx0, r.sy1}, core::Pt{r.sx1, r.sy1}}) {
      const core::Pt p = m.apply(corner);
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x),
      y1 = std::max(y1, p.y);
    }
    const auto clamp_to = [](double v, double lo, double hi) {
      return static_cast<std::int64_t>(std::clamp(v, lo, hi));
    };
    r.x0 = clamp_to(std::floor(x0) - 1, 0, target.width);
    r.x1 = clamp_to(std::ceil(x1) + 1, 0, target.width);
    r.y0 = clamp_to(std::floor(y0) - 1, target.first_row, target.last_row);
    r.y1 = clamp_to(std::ceil(y1) + 1, target.first_row, target.last_row);
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return std::nullopt;
    return r;
  };
  std::int64_t ux0 = target.width, uy0 = target.last_row, ux1 = 0, uy1 = target.first_row;
  for (const auto& [key, tile] : raster.tiles) {
    if (!tile) continue;
    if (const auto r = reach_of(key)) {
      ux0 = std::min(ux0, r->x0), uy0 = std::min(uy0, r->y0);
      ux1 = std::max(ux1, r->x1), uy1 = std::max(uy1, r->y1);
    }
  }
  if (ux1 <= ux0 || uy1 <= uy0) return true;
  auto layer =
      memory.pixmap(static_cast<std::uint32_t>(ux1 - ux0), static_cast<std::uint32_t>(uy1 - uy0));
  if (!layer) return true;  // no memory for the resampled part: the element is left out

  const std::int64_t first_x = std::int64_t{whole.tx0} * raster_tile_px,
                     last_x = (std::int64_t{whole.tx1} + 1) * raster_tile_px - 1;
  const std::int64_t first_y = std::int64_t{whole.ty0} * raster_tile_px,
                     last_y = (std::int64_t{whole.ty1} + 1) * raster_tile_px - 1;
  const core::Tile* near_tile = nullptr;  // the last tile read, and its key
  core::TileKey near_key{};
  const auto floor_tile = [](std::int64_t v) {
    return static_cast<std::int32_t>(v >= 0 ? v / raster_tile_px
                                            : -((-v + raster_tile_px - 1) / raster_tile_px));
  };
  // The premultiplied (and recoloured) stage pixel of tile bytes.
  const auto shade = [&](const std::uint8_t* in) -> core::Rgba8 {
    const core::Rgba8 p = premultiply({in[0], in[1], in[2], in[3]});
    return alpha_only ? p : unpack_pixel(recolour_pixel(pack_pixel(p), fx));
  };
  // The shaded stage pixel, the box's edge repeated beyond it.
  const auto fetch = [&](std::int64_t x, std::int64_t y) -> core::Rgba8 {
    x = std::clamp(x, first_x, last_x);
    y = std::clamp(y, first_y, last_y);
    const core::TileKey key{floor_tile(x), floor_tile(y)};
    if (!(key == near_key) || near_tile == nullptr) {
      const auto it = raster.tiles.find(key);
      if (it == raster.tiles.end() || !it->second) return {};
      near_key = key;
      near_tile = it->second.get();
    }
    return shade(
        near_tile->data() +
        static_cast<std::size_t>((y - std::int64_t{key.ty} * raster_tile_px) * raster_tile_px +
                                 (x - std::int64_t{key.tx} * raster_tile_px)) *
            4);
  };
  const auto to_index = [](double v) {
    return static_cast<std::int64_t>(std::clamp(std::floor(v), -1e15, 1e15));
  };
  for (const auto& [key, tile] : raster.tiles) {
    if (!tile) continue;
    const auto r = reach_of(key);
    if (!r) continue;
    for (std::int64_t y = r->y0; y < r->y1; ++y) {
      std::uint32_t* row = layer->words() + static_cast<std::size_t>(y - uy0) * layer->width();
      for (std::int64_t x = r->x0; x < r->x1; ++x) {
        const core::Pt s = inv->apply({x + 0.5, y + 0.5});
        if (!(s.x >= r->sx0 && s.x < r->sx1 && s.y >= r->sy0 && s.y < r->sy1)) continue;
        const double u = s.x - 0.5, v = s.y - 0.5;
        const std::int64_t iu = to_index(u), iv = to_index(v);
        const double fu = std::clamp(u - std::floor(u), 0.0, 1.0),
                     fv = std::clamp(v - std::floor(v), 0.0, 1.0);
        const core::Rgba8 q[4] = {fetch(iu, iv), fetch(iu + 1, iv), fetch(iu, iv + 1),
                                  fetch(iu + 1, iv + 1)};
        const double wgt[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
        double c[4] = {};
        for (int k = 0; k < 4; ++k) {
          c[0] += q[k].r * wgt[k], c[1] += q[k].g * wgt[k], c[2] += q[k].b * wgt[k],
              c[3] += q[k].a * wgt[k];
        }
        const auto byte = [](double value) {
          return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
        };
        row[x - ux0] = pack_pixel({byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])});
      }
    }
  }
  if (far_out(m)) {
    const double covered = stage_px_per_target_px(m);
    // Each tile's paint summed per target pixel, the stage pixel's centre deciding which, then
    // added as its share of the target pixel into `means`.
    std::size_t cells_max = 0;
    for (const auto& [key, tile] : raster.tiles) {
      if (const auto r = tile ? reach_of(key) : std::nullopt)
        cells_max =
            std::max(cells_max, static_cast<std::size_t>((r->x1 - r->x0) * (r->y1 - r->y0)));
    }
    auto sums = memory.pixmap(static_cast<std::uint32_t>(4 * cells_max), 1);
    auto means = memory.pixmap(layer->width(), layer->height());
    if (sums && means) {
      std::uint32_t* cell = sums->words();
      for (const auto& [key, tile] : raster.tiles) {
        const auto r = tile ? reach_of(key) : std::nullopt;
        if (!r) continue;
        const std::int64_t cols = r->x1 - r->x0;
        const auto add = [&](std::uint32_t* at, const std::uint8_t* in) {
          const core::Rgba8 q = shade(in);
          at[0] += q.r, at[1] += q.g, at[2] += q.b, at[3] += q.a;
        };
        if (m.b == 0.0 && m.c == 0.0) {
          // Upright: each row of the tile lands in one row of the target (−1 outside the reach),
          // and runs of its columns in one column each, summed apart before they are added.
          struct Run {
            std::int32_t from = 0, to = 0, col = 0;
          };
          std::array<Run, raster_tile_px> runs{};
          std::size_t run_count = 0;
          std::array<std::int32_t, raster_tile_px> row_of{};
          const auto place = [](double v, std::int64_t lo, std::int64_t hi) {
            return v >= double(lo) && v < double(hi)
                       ? static_cast<std::int32_t>(std::int64_t(v) - lo)
                       : -1;
          };
          for (std::int32_t k = 0; k < raster_tile_px; ++k) {
            const std::int32_t col = place(
                m.a * (key.tx * double(raster_tile_px) + double(k) + 0.5) + m.tx, r->x0, r->x1);
            row_of[k] = place(m.d * (key.ty * double(raster_tile_px) + double(k) + 0.5) + m.ty,
                              r->y0, r->y1);
            if (col < 0) continue;
            if (run_count > 0 && runs[run_count - 1].col == col && runs[run_count - 1].to == k) {
              runs[run_count - 1].to = k + 1;
            } else {
              runs[run_count++] = {k, k + 1, col};
            }
          }
          for (std::int64_t y = 0; y < raster_tile_px; ++y) {
            if (row_of[y] < 0) continue;
            std::uint32_t* row_cells = cell + 4 * std::int64_t{row_of[y]} * cols;
            const std::uint32_t* sampled =
                layer->words() +
                static_cast<std::size_t>(r->y0 + row_of[y] - uy0) * layer->width() + (r->x0 - ux0);
            const std::uint8_t* row_in =
                tile->data() + static_cast<std::size_t>(y) * raster_tile_px * 4;
            for (std::size_t i = 0; i < run_count; ++i) {
              const Run& run = runs[i];
              if (unpack_pixel(sampled[run.col]).a != 0) continue;  // its sample found paint
              std::uint32_t sum[4] = {};
              for (const std::uint8_t* in = row_in + 4 * run.from; in < row_in + 4 * run.to;
                   in += 4) {
                const unsigned a = in[3];
                if (a == 0) continue;
                if (alpha_only) {
                  // premultiply() inline: this loop reads every painted pixel of the tile.
                  sum[0] += (in[0] * a + 127) / 255, sum[1] += (in[1] * a + 127) / 255,
                      sum[2] += (in[2] * a + 127) / 255, sum[3] += a;
                } else {
                  const core::Rgba8 q = shade(in);
                  sum[0] += q.r, sum[1] += q.g, sum[2] += q.b, sum[3] += q.a;
                }
              }
              std::uint32_t* at = row_cells + 4 * std::int64_t{run.col};
              at[0] += sum[0], at[1] += sum[1], at[2] += sum[2], at[3] += sum[3];
            }
          }
        } else {
          for (std::int64_t y = 0; y < raster_tile_px; ++y) {
            const core::Pt row_at = m.apply({key.tx * double(raster_tile_px) + 0.5,
                                             key.ty * double(raster_tile_px) + double(y) + 0.5});
            const std::uint8_t* in =
                tile->data() + static_cast<std::size_t>(y) * raster_tile_px * 4;
            for (std::int64_t x = 0; x < raster_tile_px; ++x, in += 4) {
              if (in[3] == 0) continue;
              const double px = row_at.x + m.a * double(x), py = row_at.y + m.b * double(x);
              if (!(px >= double(r->x0) && px < double(r->x1) && py >= double(r->y0) &&
                    py < double(r->y1)))
                continue;
              const auto tx = static_cast<std::int64_t>(px), ty = static_cast<std::int64_t>(py);
              if (unpack_pixel(layer->words()[static_cast<std::size_t>(ty - uy0) * layer->width() +
                                              static_cast<std::size_t>(tx - ux0)])
                      .a != 0)
                continue;  // its sample found paint
              add(cell + 4 * ((ty - r->y0) * cols + (tx - r->x0)), in);
            }
          }
        }
        for (std::int64_t y = r->y0; y < r->y1; ++y) {
          std::uint32_t* out = means->words() + static_cast<std::size_t>(y - uy0) * means->width();
          for (std::int64_t x = r->x0; x < r->x1; ++x) {
            std::uint32_t* at = cell + 4 * ((y - r->y0) * cols + (x - r->x0));
            const std::array<std::uint32_t, 4> sum{at[0], at[1], at[2], at[3]};
            std::fill(at, at + 4, 0u);
            if (sum[3] == 0) continue;
            const core::Rgba8 held = unpack_pixel(out[x - ux0]);
            const auto added = [&](std::uint8_t was, std::uint32_t part) {
              return static_cast<std::uint8_t>(
                  std::min(255.0, was + std::round(static_cast<double>(part) / covered)));
            };
            out[x - ux0] = pack_pixel({added(held.r, sum[0]), added(held.g, sum[1]),
                                       added(held.b, sum[2]), added(held.a, sum[3])});
          }
        }
      }
      for (std::size_t i = 0; i < layer->pixel_count(); ++i) {
        std::uint32_t& word = layer->words()[i];
        if (unpack_pixel(word).a == 0) word = means->words()[i];
      }
    }
    if (sums) memory.keep(std::move(*sums));
    if (means) memory.keep(std::move(*means));
  }
  blend_pixels_onto(target, static_cast<std::int32_t>(ux0), static_cast<std::int32_t>(uy0),
                    SourceRows(*layer), core::BlendMode::Normal, opacity);
  memory.keep(std::move(*layer));
  return true;
}

}  // namespace

std::optional<RasterPixmap> raster_element_pixmap(RenderCache& cache, const core::Raw& raster) {
  const auto whole = tile_span_of(raster);
  if (!whole) return std::nullopt;
  const RasterEntry* e = compose_raster_span(cache, raster, *whole, *whole);
  if (!e || !(e->span == *whole)) return std::nullopt;
  return RasterPixmap{e->pixmap, e->origin_x, e->origin_y};
}

void prepare_raster_item(RenderCache& cache, const core::Raw& raster, const core::Affine& m,
                         std::uint32_t width, std::uint32_t height) {
  const auto whole = tile_span_of(raster);
  if (!whole) return;
  if (const auto span = composed_span(*whole, m, width, height))
    compose_raster_span(cache, raster, *whole, *span);
}

bool draw_raster_pixels(const RenderCache& cache, FrameMemory& memory, TargetRows target,
                        const core::Raw& raster, const core::Affine& m, const core::ColorFx& fx) {
  const auto whole = tile_span_of(raster);
  if (!whole) return true;
  const auto span = composed_span(*whole, m, target.width, target.height);
  const RasterEntry* e = span ? kept_raster_span(cache, raster, *span) : nullptr;
  if (!e) return resample_raster(memory, target, raster, *whole, m, fx);
  // The composed part is drawn where it lies in the whole box, as the whole box would be drawn.
  const core::Affine at =
      core::affine_then(core::Affine{1, 0, 0, 1, static_cast<double>(whole->tx0) * raster_tile_px,
                                     static_cast<double>(whole->ty0) * raster_tile_px},
                        m);
  const PixmapWindow window(
      *e->pixmap,
      static_cast<std::uint32_t>((std::int64_t{e->span.tx0} - whole->tx0) * raster_tile_px),
      static_cast<std::uint32_t>((std::int64_t{e->span.ty0} - whole->ty0) * raster_tile_px),
      static_cast<std::uint32_t>(span_width_px(*whole)),
      static_cast<std::uint32_t>(span_height_px(*whole)));
  return draw_pixmap_with_color_fx(target, window, at, fx, CAIRO_OPERATOR_OVER,
                                   FilterQuality::Bilinear);
}
// Bitmap and raster items

std::optional<PixelBox> bitmap_layer_box(const Pixmap& bitmap, const core::Affine& m,
                                         std::uint32_t w, std::uint32_t h, bool& far) {
  far = false;
  const double bw = bitmap.width(), bh = bitmap.height();
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const core::Pt corner :
       {core::Pt{0, 0}, core::Pt{bw, 0}, core::Pt{0, bh}, core::Pt{bw, bh}}) {
    const core::Pt p = m.apply(corner);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      far = true;
      return std::nullopt;
    }
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  x0 = std::clamp(std::floor(x0 - layer_box_margin_px), -layer_box_limit, layer_box_limit);
  y0 = std::clamp(std::floor(y0 - layer_box_margin_px), -layer_box_limit, layer_box_limit);
  x1 = std::clamp(std::ceil(x1 + layer_box_margin_px), -layer_box_limit, layer_box_limit);
  y1 = std::clamp(std::ceil(y1 + layer_box_margin_px), -layer_box_limit, layer_box_limit);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  const std::int64_t lx0 = std::max<std::int64_t>(static_cast<std::int64_t>(x0), 0);
  const std::int64_t ly0 = std::max<std::int64_t>(static_cast<std::int64_t>(y0), 0);
  const std::int64_t lx1 = std::min<std::int64_t>(static_cast<std::int64_t>(x1), w);
  const std::int64_t ly1 = std::min<std::int64_t>(static_cast<std::int64_t>(y1), h);
  if (lx1 <= lx0 || ly1 <= ly0) return std::nullopt;
  return PixelBox{static_cast<std::uint32_t>(lx0), static_cast<std::uint32_t>(ly0),
                  static_cast<std::uint32_t>(lx1 - lx0), static_cast<std::uint32_t>(ly1 - ly0)};
}

namespace {

std::array<float, 4> unit_color(core::Rgba8 c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// The non-separable modes and add: exactly through a layer of their own when the plan found room
// for it and its memory can be had, else by the rasteriser's own approximate operators.
void blend_bitmap_approx(DrawContext& ctx, TargetRows target, const Pixmap& bitmap,
                         const core::Affine& m, const core::ColorFx& fx, FilterQuality quality,
                         core::BlendMode mode, bool bitmap_layer) {
  bool far = false;
  const auto box = bitmap_layer_box(bitmap, m, target.width, target.height, far);
  if (far) {
    ctx.notes.note(notes::far_coordinates);
    return;
  }
  if (!box) return;
  if (bitmap_layer) {
    // The band's rows of the layer, placed as in the one-band render.
    const std::uint32_t top = std::max(box->y, target.first_row);
    const std::uint32_t bottom = std::min(box->y + box->height, target.last_row);
    if (bottom <= top) return;
    if (auto layer = ctx.memory.pixmap(box->width, bottom - top)) {
      const TargetRows rows(layer->words(), box->width, box->height, top - box->y, bottom - box->y);
      core::Affine local = m;
      local.tx -= static_cast<double>(box->x);
      local.ty -= static_cast<double>(box->y);
      if (!draw_pixmap_with_color_fx(rows, bitmap, local, fx, CAIRO_OPERATOR_OVER, quality)) {
        ctx.notes.note(notes::far_coordinates);
      }
      blend_pixels_onto(target, static_cast<std::int32_t>(box->x),
                        static_cast<std::int32_t>(box->y), rows, mode, 1.0f);
      ctx.memory.keep(std::move(*layer));
      return;
    }
  }
  ctx.notes.note(notes::approximate_bitmap_blend);
  if (!draw_pixmap_with_color_fx(target, bitmap, m, fx, cairo_operator_of(mode), quality)) {
    ctx.notes.note(notes::far_coordinates);
  }
}

}  // namespace

void draw_bitmap_item(DrawContext& ctx, const core::BitmapElement& bitmap, const core::Affine& m,
                      const core::ColorFx& fx, bool outline, core::Rgba8 outline_color,
                      core::BlendMode blend, TargetRows target, bool bitmap_layer) {
  if (outline) {
    const auto asset = ctx.doc.asset(bitmap.asset);
    if (!asset) return;
    const auto* kind = std::get_if<core::AssetKind::Bitmap>(&(*asset)->kind.type);
    if (!kind) return;
    if (!stroke_rect_outline(target, static_cast<float>(kind->width),
                             static_cast<float>(kind->height), m, unit_color(outline_color))) {
      ctx.notes.note(notes::far_coordinates);
    }
    return;
  }
  const SharedPixmap pixmap = kept_bitmap(ctx.cache, ctx.doc, bitmap.asset);
  if (!pixmap) return;
  const FilterQuality quality = bitmap.smooth ? FilterQuality::Bilinear : FilterQuality::Nearest;
  const bool restyled = ctx.override_style.color || ctx.override_style.outline;
  if (!restyled && blend >= core::BlendMode::Hue) {
    blend_bitmap_approx(ctx, target, *pixmap, m, fx, quality, blend, bitmap_layer);
    return;
  }
  const cairo_operator_t op = restyled ? CAIRO_OPERATOR_OVER : cairo_operator_of(blend);
  if (!draw_pixmap_with_color_fx(target, *pixmap, m, fx, op, quality))
    ctx.notes.note(notes::far_coordinates);
}

void draw_raster_item(DrawContext& ctx, const core::Raw& raster, const core::Affine& m,
                      const core::ColorFx& fx, bool outline, core::Rgba8 outline_color,
                      TargetRows target) {
  if (outline) {
    const auto box = core::raster_bounds(raster);
    if (!box) return;
    const core::Affine at = core::affine_then(core::Affine{1, 0, 0, 1, box->x0, box->y0}, m);
    if (!stroke_rect_outline(target, static_cast<float>(box->x1 - box->x0),
                             static_cast<float>(box->y1 - box->y0), at,
                             unit_color(outline_color))) {
      ctx.notes.note(notes::far_coordinates);
    }
    return;
  }
  if (!draw_raster_pixels(ctx.cache, ctx.memory, target, raster, m, fx))
    ctx.notes.note(notes::far_coordinates);
}

}  // namespace kinu::render
