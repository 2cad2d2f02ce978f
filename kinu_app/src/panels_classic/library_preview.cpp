// The Classic library's preview.
#include "panels_classic/library_preview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "audio_cache.hpp"
#include "doc/session.hpp"
#include "eval.hpp"
#include "render.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"

namespace kinu::app::panels_classic {
namespace {

// Paints the preview box for the selected library item. A sound is drawn straight onto the painter
// on each call, as a line per column plus a caption. A symbol or a bitmap is instead rendered to a
// pixmap and kept as a texture in the panel's state, which is remade only when the preview key
// changes. Layout is in points and pixmaps are in pixels, with `ppp` converting between them, so
// the two must not be mixed.
constexpr float pad_points = 3.2f;        // 1.6 on each side
constexpr float max_symbol_scale = 4.0f;  // pixels per point
// Stands in for a side of zero length, as in a flat horizontal line, so the fit never divides by
// zero. The huge scale this gives on that axis then loses to the other axis or to the cap.
constexpr double min_bounds_side = 0.000001;
constexpr float mark_arm = 3.6f;  // points
constexpr float mark_half_thickness = 0.5f;
constexpr float caption_inset = 6.0f;
constexpr float caption_above_bottom = 4.0f;
constexpr float caption_size = 11.0f;
constexpr float band_top = 8.0f;
constexpr float band_bottom = 20.0f;
constexpr std::uint64_t stream_rate = 48'000;
constexpr std::string_view texture_name = "classic_library_preview";
const ui::Color caption_colour = ui::Color::from_rgb(70, 70, 70);
const core::Rgba8 mark_colour{20, 20, 20, 255};

// Truncates to whole pixels and never returns less than 1: 100.7 points at ppp 1 give 100. NaN
// passes through the max and gives 1, while positive infinity gives the largest value.
std::uint64_t saturating_pixels(float points, float ppp) {
  const float px = std::max(points * ppp, 1.0f);
  if (!std::isfinite(px)) return px > 0 ? std::numeric_limits<std::uint64_t>::max() : 1;
  // The limit rounds up to 2^64 as a float, which no longer fits the integer, so equality must
  // saturate too; casting it would be undefined.
  if (px >= static_cast<float>(std::numeric_limits<std::uint64_t>::max()))
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(px);
}

// Fills from the rounded start edge up to, but not including, the rounded end edge. Edges 49.5 and
// 50.5 become 50 and 51, which is one row. Clamping to the pixmap cuts off what lies outside and
// keeps the writes below in range.
void fill_rect(render::Pixmap& pixmap, double x0, double y0, double x1, double y1,
               core::Rgba8 colour) {
  const auto clampi = [](double v, std::uint32_t hi) {
    return static_cast<std::uint32_t>(std::clamp(std::round(v), 0.0, static_cast<double>(hi)));
  };
  const std::uint32_t ax = clampi(x0, pixmap.width()), bx = clampi(x1, pixmap.width());
  const std::uint32_t ay = clampi(y0, pixmap.height()), by = clampi(y1, pixmap.height());
  // Opaque, so premultiplied and straight agree; 0xAARRGGBB words.
  const std::uint32_t word =
      0xFF000000u | std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b;
  for (std::uint32_t y = ay; y < by; ++y) {
    for (std::uint32_t x = ax; x < bx; ++x)
      pixmap.words()[static_cast<std::size_t>(y) * pixmap.width() + x] = word;
  }
}

// Renders the symbol's frame 0 and stamps the registration mark over it. Gives nothing when the
// symbol has no extent there, when the size is beyond the pixmap limits, or when rendering fails;
// the caller then shows a caption.
std::optional<render::Pixmap> symbol_picture(render::RenderCache& cache, const core::Document& doc,
                                             core::SymbolId id, PreviewPixels px, float ppp) {
  const auto bounds = core::timeline_bounds_at(doc, id, 0);
  if (!bounds || !(bounds->x1 - bounds->x0 > 0 || bounds->y1 - bounds->y0 > 0)) return std::nullopt;
  // Must come before the casts to 32 bits below, since a saturated size would otherwise be cut
  // down to a wrong one.
  if (px.width > render::max_pixmap_width || px.height > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  // The artwork and the mark share this transform, which is what puts the plus sign on the
  // symbol's origin.
  const core::Affine transform = symbol_preview_transform(*bounds, px, ppp);
  core::EvalScene scene = core::evaluate(doc, core::TimelineRef::of(id), 0, {});
  render::RenderOptions options;
  options.transform = transform;
  options.stage_width = doc.stage.width;
  options.stage_height = doc.stage.height;
  options.width = static_cast<std::uint32_t>(px.width);
  options.height = static_cast<std::uint32_t>(px.height);
  auto picture = render::render_to_pixmap(cache, doc, scene, options);
  if (!picture) return std::nullopt;
  // The registration point: a plus sign at the image of the symbol's origin.
  const core::Pt origin = transform.apply({0, 0});
  const double a = mark_arm * ppp;
  // The floor of half a pixel keeps the bars visible when ppp is below 1. At ppp 0.5 the half
  // thickness would be 0.25, and edges 49.75 and 50.25 would both round to 50 and fill nothing.
  const double t = std::max(mark_half_thickness * ppp, mark_half_thickness);
  fill_rect(*picture, origin.x - a, origin.y - t, origin.x + a, origin.y + t, mark_colour);
  fill_rect(*picture, origin.x - t, origin.y - a, origin.x + t, origin.y + a, mark_colour);
  return picture;
}

std::optional<render::Pixmap> bitmap_picture(render::RenderCache& cache, const core::Document& doc,
                                             core::AssetId id, PreviewPixels px, float ppp) {
  const auto asset = doc.asset(id);
  if (!asset || !(*asset)->content || px.width == 0 || px.height == 0 ||
      px.width > render::max_pixmap_width ||
      px.height > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  const auto decoded = render::decode_bitmap(*(*asset)->content);
  if (!decoded) return std::nullopt;
  // The decoded image serves only to give the size here; the renderer is handed the asset's id and
  // draws from the document.
  const BitmapPlacement at = bitmap_preview_placement(decoded->width(), decoded->height(), px, ppp);
  // One bitmap element drawn with smoothing under the placement's transform.
  core::BitmapElement element;
  element.asset = id;
  element.smooth = true;
  core::EvalScene scene;
  core::EvalItem item;
  item.element = std::make_shared<core::Element>(core::Element{element});
  // The placement sits on the item, so unlike the symbol's case `options.transform` keeps its
  // default. Setting both would risk applying the placement twice.
  item.xform = core::Affine{at.scale, 0, 0, at.scale, at.x, at.y};
  scene.items.push_back(std::move(item));
  render::RenderOptions options;
  options.stage_width = doc.stage.width;
  options.stage_height = doc.stage.height;
  options.width = static_cast<std::uint32_t>(px.width);
  options.height = static_cast<std::uint32_t>(px.height);
  return render::render_to_pixmap(cache, doc, scene, options);
}

void caption(const ui::Painter& painter, ui::ScreenRect rect, std::string_view text) {
  painter.text({rect.min.x + caption_inset, rect.max.y - caption_above_bottom},
               {ui::Align::Min, ui::Align::Max}, text, ui::FontId::proportional(caption_size),
               caption_colour);
}

// Draws the sound's columns around a middle line, with the caption below. Without a sound cache
// the box stays blank; a sound that can't be loaded shows the error's text instead.
void waveform(const feature::FeatureContext& fc, const ui::Painter& painter, ui::ScreenRect rect,
              const core::Document& doc, core::AssetId id) {
  if (fc.sound_cache == nullptr) return;
  const auto sound = fc.sound_cache->sound_for_asset(doc, id);
  if (!sound) {
    caption(painter, rect, std::string(no_waveform_prefix) + sound.error().text);
    return;
  }
  // Either `samples` or `peaks` is set, and the functions below tell a decoded sound from a
  // streamed one by that. Both pointers borrow from `sound`, which has to stay alive until the
  // caption is made.
  WaveformSource source;
  if (const auto* decoded = std::get_if<audio::SharedDecoded>(&*sound)) {
    source.samples = &(*decoded)->samples;
    source.frames = (*decoded)->frames();
    source.rate = (*decoded)->sample_rate;
    source.channels = (*decoded)->channels;
  } else {
    const audio::SharedStreamed& streamed = std::get<audio::SharedStreamed>(*sound);
    source.peaks = &streamed->peaks;
    source.frames = streamed->frames;
    source.rate = stream_rate;
    source.channels = streamed->channels;
  }
  const float width = (rect.max.x - caption_inset) - (rect.min.x + caption_inset);
  // One column per whole point: a box 200 wide gives 188. A box narrower than its insets has a
  // negative width, which must not reach the cast.
  const std::size_t n = width < 1 ? 0 : static_cast<std::size_t>(width);
  const float top = rect.min.y + band_top;
  const float bottom = rect.max.y - band_bottom;
  const float mid = (top + bottom) / 2;
  const float half = (bottom - top) / 2;
  const std::vector<std::pair<float, float>> columns = waveform_columns(source, n);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const float x = rect.min.x + caption_inset + static_cast<float>(i) + 0.5f;
    const auto [lo, hi] = columns[i];
    // Screen y grows downwards, so the high value is subtracted to get the upper end. The extra
    // 0.5 gives a silent column some length, so silence shows as a line rather than nothing.
    painter.segment({x, mid - std::clamp(hi, -1.0f, 1.0f) * half},
                    {x, mid - std::clamp(lo, -1.0f, 1.0f) * half + 0.5f}, {1.0f, caption_colour});
  }
  caption(painter, rect, waveform_caption(source));
}

}  // namespace

PreviewPixels preview_pixel_size(ui::Vec2 size_pt, float ppp) {
  return {saturating_pixels(size_pt.x, ppp), saturating_pixels(size_pt.y, ppp)};
}

// Fits the bounds into the padded image at one scale for both axes and centres them. Bounds of 100
// by 50 in 200 by 200 pixels at ppp 1 allow 1.968 across and 3.936 down; the smaller wins, and the
// offsets come to 1.6 and 50.8.
core::Affine symbol_preview_transform(const core::Rect& bounds, PreviewPixels px, float ppp) {
  const double pad = pad_points * ppp;
  const double bw = std::max(bounds.x1 - bounds.x0, min_bounds_side);
  const double bh = std::max(bounds.y1 - bounds.y0, min_bounds_side);
  const double sx = std::max(static_cast<double>(px.width) - pad, 1.0) / bw;
  const double sy = std::max(static_cast<double>(px.height) - pad, 1.0) / bh;
  // The cap stops small symbols from filling the box: one of 10 by 10 in that same image gets 4,
  // not 19.68.
  const double scale = std::min({sx, sy, static_cast<double>(max_symbol_scale * ppp)});
  const double cx = (bounds.x0 + bounds.x1) / 2;
  const double cy = (bounds.y0 + bounds.y1) / 2;
  return core::Affine{scale,
                      0,
                      0,
                      scale,
                      static_cast<double>(px.width) / 2 - scale * cx,
                      static_cast<double>(px.height) / 2 - scale * cy};
}

// Shrinks a large image to fit but never shows an image pixel larger than one point. At ppp 1 in
// 200 by 200 pixels, a 50 by 50 image keeps scale 1 with offsets of 75, and a 400 by 200 one gets
// scale 0.492.
BitmapPlacement bitmap_preview_placement(std::uint32_t image_width, std::uint32_t image_height,
                                         PreviewPixels px, float ppp) {
  const double pad = pad_points * ppp;
  const double w = std::max<double>(image_width, 1);
  const double h = std::max<double>(image_height, 1);
  const double scale =
      std::min({std::max(static_cast<double>(px.width) - pad, 1.0) / w,
                std::max(static_cast<double>(px.height) - pad, 1.0) / h, static_cast<double>(ppp)});
  return {scale, (static_cast<double>(px.width) - image_width * scale) / 2,
          (static_cast<double>(px.height) - image_height * scale) / 2};
}

// Gives the lowest and highest value for each column. Both start from 0, so each range includes
// the middle line, and a column with no data stays at zero.
std::vector<std::pair<float, float>> waveform_columns(const WaveformSource& sound,
                                                      std::size_t columns) {
  std::vector<std::pair<float, float>> out(columns, {0.0f, 0.0f});
  if (columns == 0) return out;
  const double per_column = static_cast<double>(sound.frames) / static_cast<double>(columns);
  for (std::size_t i = 0; i < columns; ++i) {
    const auto start = static_cast<std::uint64_t>(std::floor(static_cast<double>(i) * per_column));
    const auto end =
        static_cast<std::uint64_t>(std::floor(static_cast<double>(i + 1) * per_column));
    // A column covers at least one frame. With 3 frames over 6 columns the starts are 0, 0, 1, 1,
    // 2, 2, so frames repeat instead of leaving gaps.
    const std::uint64_t span = std::max(end, start + 1) - start;
    float lo = 0;
    float hi = 0;
    auto take = [&](float v) {
      if (std::isnan(v)) return;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    };
    if (sound.samples != nullptr) {
      // Limits the work per column however long the sound is. Multiplying before dividing spreads
      // the picks evenly: 4 picks from a span of 10 would land at offsets 0, 2, 5 and 7.
      const std::uint64_t k = std::min(span, max_samples_per_column);
      for (std::uint64_t j = 0; j < k; ++j) {
        const std::uint64_t frame = start + j * span / k;
        // Samples are interleaved and only the first channel is read: frame 5 of a stereo sound is
        // index 10. An index past the end counts as silence.
        const std::uint64_t at = frame * sound.channels;
        take(sound.channels != 0 && at < sound.samples->size() ? (*sound.samples)[at] : 0.0f);
      }
    } else if (sound.peaks != nullptr && !sound.peaks->empty()) {
      const std::uint64_t last = sound.peaks->size() - 1;
      const std::uint64_t first = start / peak_frames;
      // The block holding the span's last frame is included, so a block that straddles two columns
      // counts in both. Clamping to `last` keeps the index inside the peaks.
      const std::uint64_t until = std::min((start + span - 1) / peak_frames, last);
      for (std::uint64_t b = first; b <= until && first <= last; ++b) {
        take((*sound.peaks)[b].min);
        take((*sound.peaks)[b].max);
      }
    }
    out[i] = {lo, hi};
  }
  return out;
}

// A decoded sound's length comes from its sample count, not from `frames`: 88,200 samples in 2
// channels at 44,100 give "44.1 kHz Stereo 1.00 s". A streamed one uses the fixed stream rate for
// both the label and the length. Zero channels give 0 seconds rather than a division by zero.
std::string waveform_caption(const WaveformSource& sound) {
  const bool streamed = sound.samples == nullptr;
  const double rate = streamed ? static_cast<double>(stream_rate) : static_cast<double>(sound.rate);
  double seconds = 0;
  if (streamed) {
    seconds = static_cast<double>(sound.frames) / static_cast<double>(stream_rate);
  } else if (sound.channels != 0) {
    seconds = static_cast<double>(sound.samples->size() / sound.channels) / std::max(rate, 1.0);
  }
  const std::string channels = sound.channels == 1   ? std::string("Mono")
                               : sound.channels == 2 ? std::string("Stereo")
                                                     : std::to_string(sound.channels) + " channels";
  char text[96];
  std::snprintf(text, sizeof text, "%.1f kHz %s %.2f s", rate / 1000.0, channels.c_str(), seconds);
  return text;
}

// Clears the box to white first, so having no selection leaves it blank. A sound returns early and
// leaves the stored key and texture alone; an asset that isn't in the document goes on to the
// bitmap path and ends at the bad image caption.
void classic_library_preview(const feature::FeatureContext& fc, ui::ScreenRect rect,
                             ClassicLibraryState& state,
                             const std::optional<LibraryItem>& selection,
                             const core::Document& doc) {
  ui::Context& ctx = fc.ui;
  const ui::Response r =
      ui::interact(ctx, rect, ui::make_id("classic_library_preview_area"), ui::Sense::hover());
  widgets::widget_info_library_preview(ctx, r);
  const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(rect);
  painter.rect_filled(rect, {}, ui::Color::white);
  if (!selection || fc.session == nullptr) return;
  if (selection->kind == LibraryItemKind::Asset) {
    const auto asset = doc.asset(core::AssetId{selection->id});
    if (asset && std::holds_alternative<core::AssetKind::Audio>((*asset)->kind.type)) {
      waveform(fc, painter, rect, doc, core::AssetId{selection->id});
      return;
    }
  }
  const float ppp = ctx.pixels_per_point();
  const PreviewPixels px = preview_pixel_size(rect.size(), ppp);
  // An edit to the document, another session, another selection or a new pixel size each change
  // the key and force a new render.
  const PreviewKey key{*selection, fc.session->session_id, fc.session->history.revision(), px.width,
                       px.height};
  if (state.preview_key != key) {
    // Stored before rendering, so a failure is remembered as well and isn't tried again on every
    // frame until something in the key changes.
    state.preview_key = key;
    std::optional<render::Pixmap> picture;
    if (fc.render_cache != nullptr) {
      picture = selection->kind == LibraryItemKind::Symbol
                    ? symbol_picture(*fc.render_cache, doc, core::SymbolId{selection->id}, px, ppp)
                    : bitmap_picture(*fc.render_cache, doc, core::AssetId{selection->id}, px, ppp);
    }
    if (picture) {
      const std::vector<std::uint8_t> rgba = picture->rgba();
      // A live texture gets the new pixels in place; a new one is loaded only when there is none
      // or it is no longer valid.
      if (state.preview_texture && state.preview_texture->valid()) {
        state.preview_texture->set(picture->width(), picture->height(), rgba);
      } else {
        ui::TextureHandle made = ctx.textures().load(
            std::string(texture_name), picture->width(), picture->height(), rgba,
            {ui::TextureFilter::Linear, ui::TextureFilter::Linear}, ui::Alpha::Premultiplied);
        if (made.valid()) {
          state.preview_texture = std::move(made);
        } else {
          state.preview_texture.reset();
        }
      }
    } else {
      // Without this the previous item's picture would stay up under the new key; dropping it
      // leads to the caption at the end.
      state.preview_texture.reset();
    }
  }
  if (state.preview_texture && state.preview_texture->valid()) {
    // Converts the truncated pixel size back to points, so the image is shown at its own size and
    // not stretched to the box. At ppp 1 a box 200.7 wide shows a 200 point image, centred.
    const ui::Vec2 size{static_cast<float>(px.width) / ppp, static_cast<float>(px.height) / ppp};
    painter.image(*state.preview_texture, ui::ScreenRect::from_center_size(rect.center(), size),
                  {{0, 0}, {1, 1}}, ui::Color::white);
    return;
  }
  caption(painter, rect,
          selection->kind == LibraryItemKind::Symbol ? empty_symbol_text : bad_image_text);
}

}  // namespace kinu::app::panels_classic
