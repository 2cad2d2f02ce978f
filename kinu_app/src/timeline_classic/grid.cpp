// The Classic frame grid: drawing and its own input.
//
// Sections: geometry · rows · ruler · input · the call.
#include "timeline_classic/grid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "classic/menus.hpp"
#include "classic/timeline_cells.hpp"
#include "doc/frame_drag.hpp"
#include "doc/timeline_drag.hpp"
#include "doc/timeline_rows.hpp"
#include "feature/audio_status.hpp"
#include "feature/grid_input.hpp"
#include "feature/outbox.hpp"
#include "timeline_classic/menus.hpp"
#include "ui/access.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::timeline_classic {
namespace {

// Geometry

constexpr ui::Color clip_colour = ui::Color::from_rgb(0x2e, 0x6e, 0x46);
constexpr ui::Color muted_clip_colour = ui::Color::from_rgb(0x5a, 0x5a, 0x5a);
constexpr ui::Color move_preview_colour = ui::Color::from_rgb(0xff, 0xa0, 0x00);
// Premultiplied black with alpha 55 darkens what lies below by about 22 percent (55/255) and
// leaves the row readable.
constexpr ui::Color hidden_shade = ui::Color::from_premultiplied(0, 0, 0, 55);
constexpr float ruler_band = 13.6f;      // the band line's top, below the seconds
constexpr float ruler_band_end = 15.2f;  // its bottom, where the onion band starts
// Like the two band values, this is measured down from the top of the ruler, not from the band.
constexpr float tick_bottom = 23.2f;
constexpr float label_font_classic = 11.976745f;
constexpr float label_font_plain = 10;
constexpr float muted_font = 10;
// Narrower frames get no ticks inside their spans, since each tick is 1.6 points wide and they
// would crowd together.
constexpr float min_frame_width_for_ticks = 8;
// Index 0 is the start marker and index 1 the end marker; onion_marker_areas and onion_markers use
// the same order.
constexpr const char* marker_names[2] = {"Onion Skin Start Marker", "Onion Skin End Marker"};
constexpr const char* marker_hover =
    ": drag to change how many frames onion skin shows (Ctrl+drag: both sides)";

// The measures of one call, shared by all drawing and input helpers. Horizontal scroll is counted
// in frames and may be fractional, while vertical scroll moves by whole rows through first_row.
// The frames f0 up to but not including f1 are the ones drawn. The scroll is set twice per call,
// before and after the wheel, so a helper sees the value of its moment.
struct Grid {
  const feature::FeatureContext& fc;
  const ClassicTimelinePalette& pal;
  ui::ScreenRect rect;
  float ruler_height = 0;
  float rows_top = 0;
  float row_height = 24;
  float fw = 39;
  float scroll = 0;
  std::size_t first_row = 0;
  std::uint32_t f0 = 0;
  std::uint32_t f1 = 0;
  float p = 1;  // one pixel
  float ppp = 1;
  float label_font = label_font_plain;

  // The left edge of frame f, which may be fractional or off screen. With the rectangle at 100,
  // frames 39 wide and a scroll of 2, frame 5 lies at 100 + 39 * 3 = 217. The subtraction is done
  // in double, so large frame numbers lose no precision before the narrowing.
  float x(double f) const { return rect.min.x + fw * static_cast<float>(f - scroll); }
};

// Scales each channel and drops the alpha. A channel of 200 at 0.68 becomes 136, and results above
// 255 are capped. The factor must not be negative, as the cast to a byte needs a value in range.
ui::Color scaled_opaque(ui::Color c, float k) {
  const auto ch = [k](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::round(static_cast<float>(v) * k)));
  };
  return ui::Color::from_rgb(ch(c.r), ch(c.g), ch(c.b));
}

// The negated test also sends NaN to frame 0. The limit is checked before the cast because
// converting an out-of-range floating value to an integer is undefined. A scroll of 2.7 gives
// frame 2.
std::uint32_t first_frame(float scroll) {
  if (!(scroll > 0)) return 0;
  const double f = std::floor(scroll);
  return f >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                        : static_cast<std::uint32_t>(f);
}

// Paints a whole run of frames as one bevelled cell, so a span or a selection shows no seams
// between its frames.
void span_cell(const Grid& g, const ui::Painter& pt, float x0, float x1, float top, ui::Color c) {
  classic::paint_bevel_cell(pt, x0, x1, top, g.row_height, g.ppp, c);
}

// Rows

// A clip box drawn on an audio row, whose waveform or status is painted after all rows.
struct DrawnClip {
  // The box is the place where the clip was really drawn, so a clip being dragged gets its
  // waveform at the preview position.
  core::AssetId asset;
  std::uint64_t src_offset = 0;
  std::uint64_t length = 0;
  ui::ScreenRect box;
};

void audio_row(const Grid& g, const ui::Painter& pt, const core::Layer& l, float top, float bottom,
               const std::optional<doc::TimelineDrag>& drag, std::vector<DrawnClip>& drawn) {
  // Clip positions are in samples and the grid in frames. If a frame holds 2000 samples, a clip
  // starting at sample 5000 begins at frame 2.5, halfway through a cell.
  const double spf = doc::samples_per_frame(g.fc.document()->stage.fps);
  // Null for any other kind of drag, so only a clip move shifts a box.
  const auto* moving = drag ? std::get_if<doc::drag::ClipMove>(&*drag) : nullptr;
  for (const core::AudioClip& clip : l.clips) {
    // The preview replaces the start in this local copy only; the clip in the document keeps its
    // own start while the drag lasts. Both layer and clip must match.
    std::uint64_t start = clip.start;
    if (moving != nullptr && moving->layer == l.id && moving->clip == clip.id)
      start = moving->new_start;
    const float x0 = g.x(static_cast<double>(start) / spf);
    const float x1 = g.x(static_cast<double>(start + clip.length) / spf);
    // A clip wholly outside the view is neither painted nor recorded, so the later waveform pass
    // skips it too.
    if (x0 > g.rect.max.x || x1 < g.rect.min.x) continue;
    const ui::ScreenRect box{{x0, top + 2}, {x1, bottom - 2}};
    pt.rect_filled(box, ui::Rounding::same(2), clip.muted ? muted_clip_colour : clip_colour);
    drawn.push_back(DrawnClip{clip.asset, clip.src_offset, clip.length, box});
  }
  // This is the layer's own mute, written over the row. A single muted clip is shown by its box
  // colour instead.
  if (l.muted) {
    pt.text({g.rect.min.x + 4, (top + bottom) / 2}, ui::Align2::left_center(), "muted",
            ui::FontId::proportional(muted_font), g.pal.muted_text);
  }
}

// The tween is tested first, so a tweened span without elements gets its tween colour rather than
// the blank one.
ui::Color span_colour(const ClassicTimelinePalette& pal, const doc::KeySpan& s) {
  if (s.keyframe->tween) {
    return s.keyframe->tween->kind == core::TweenKind::Shape ? pal.span_shape_tween
                                                             : pal.span_classic_tween;
  }
  return s.keyframe->elements.empty() ? pal.span_blank : pal.span_content;
}

void key_marks(const Grid& g, const ui::Painter& pt, const std::vector<doc::KeySpan>& spans,
               float top, float bottom) {
  const float y = top + 0.59f * g.row_height;
  for (const doc::KeySpan& s : spans) {
    const bool content = !s.keyframe->elements.empty();
    // The mark sits in the middle of the span's first frame, where the key itself is.
    const float cx = g.x(s.start) + g.fw / 2;
    if (content) {
      pt.circle_filled({cx, y}, std::min(0.4f * g.fw, 3.2f), g.pal.key_dot);
    } else {
      // The 0.6 taken off is half the stroke width, so a ring stroked on its radius ends at the
      // intended size: 3.6 for frames of 39 points.
      pt.circle_stroke({cx, y}, std::min(0.42f * g.fw, 3.6f) - 0.6f,
                       ui::Stroke{1.2f, g.pal.key_ring});
    }
    if (s.keyframe->tween) {
      // The line starts in the span's second frame, clear of the key mark, and stops 4 points
      // before the end. A one-frame tween from 5 to 6 gives a = x(6) + 3.2 and b = x(6) - 4, so
      // nothing is drawn.
      const float a = g.x(s.start + 1.0) + 3.2f;
      const float b = g.x(s.end) - 4;
      if (a < b) {
        const ui::Stroke line{1, g.pal.tween_arrow};
        // A tween that runs into another key gets a solid arrow; one without a following key gets
        // a row of dots 6 points apart.
        if (s.followed_by_key) {
          pt.line_segment({a, y}, {b, y}, line);
          pt.line_segment({b, y}, {b - 3.2f, y - 2.4f}, line);
          pt.line_segment({b, y}, {b - 3.2f, y + 2.4f}, line);
        } else {
          for (float c = a; c < b; c += 6) {
            pt.rect_filled(ui::ScreenRect::from_center_size({c, y}, {1.6f, 1.6f}), {},
                           g.pal.tween_arrow);
          }
        }
      }
    } else if (s.end - s.start >= 2) {
      // Spans of two frames or more end in a small upright bar inside their last frame. A
      // single-frame span has no room for it beside the key mark.
      const float xe = g.x(s.end);
      pt.rect_filled(ui::ScreenRect{{xe - 4.4f, y - 2.75f}, {xe - 2.4f, y + 2.75f}}, {},
                     g.pal.key_dot);
    }
    if (!s.keyframe->label.empty()) {
      const float xs = g.x(s.start);
      // The flag and its text are clipped to the span, so a long label cannot run over the next
      // key.
      const ui::Painter lp = pt.with_clip_rect(ui::ScreenRect{{xs, top}, {g.x(s.end), bottom}});
      lp.line_segment({xs + 2.5f, y - 5}, {xs + 2.5f, y + 3}, ui::Stroke{1.2f, g.pal.label_flag});
      const ui::Vec2 flag[] = {{xs + 2.5f, y - 5}, {xs + 8.5f, y - 2.8f}, {xs + 2.5f, y - 0.6f}};
      lp.polygon(flag, g.pal.label_flag, {});
      const ui::Color text = s.keyframe->tween
                                 ? g.pal.label_text_tween
                                 : (content ? g.pal.label_text_content : g.pal.label_text_blank);
      lp.text({xs + 9, y - 0.5f}, ui::Align2::left_center(), s.keyframe->label,
              ui::FontId::proportional(g.label_font), text);
    }
  }
}

void drawing_row(const Grid& g, const ui::Painter& pt, const core::Layer& l, float top,
                 float bottom, const doc::FrameSelection* selected) {
  const std::vector<doc::KeySpan> spans = doc::visible_key_spans(l, g.f0, g.f1);
  for (const doc::KeySpan& s : spans) {
    const ui::Color c = span_colour(g.pal, s);
    span_cell(g, pt, g.x(s.start), g.x(s.end), top, c);
    if (g.fw >= min_frame_width_for_ticks && !s.keyframe->tween) {
      const ui::Color tick = scaled_opaque(c, 0.68f);
      // The first frame is skipped because its left edge is the span's own border. A span from 3
      // to 8 with f0 at 5 gets ticks at 5, 6 and 7; limiting the loop to the view keeps very long
      // spans cheap.
      for (std::uint32_t k = std::max(s.start + 1, g.f0); k < std::min(s.end, g.f1); ++k) {
        const float xk = g.x(k);
        pt.rect_filled(ui::ScreenRect{{xk - 0.8f, top + g.p}, {xk + 0.8f, top + g.p + 1.6f}}, {},
                       tick);
      }
    }
  }
  // A second pass is needed because each end line reaches 0.8 points into the following span,
  // whose cell would cover that half if both were painted in one loop.
  for (const doc::KeySpan& s : spans) {
    const float xe = g.x(s.end);
    pt.rect_filled(ui::ScreenRect{{xe - 0.8f, top}, {xe + 0.8f, bottom - g.p}}, {}, g.pal.span_end);
  }
  if (selected != nullptr) {
    const std::uint32_t s = selected->start;
    const std::uint32_t e = selected->end;
    // Splits the selection where the layer ends. With a length of 10 and a selection from 8 to 14,
    // m is 10, so 8 to 10 gets the normal colour and 10 to 14 the past-end colour. With a length
    // of 5, m is 8 and all of it is past the end. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp requires.
    const std::uint32_t m = std::clamp(l.length, s, std::max(s, e));
    if (s < m) span_cell(g, pt, g.x(s), g.x(m), top, g.pal.selection);
    if (m < e) span_cell(g, pt, g.x(m), g.x(e), top, g.pal.selection_past_end);
  }
  // The marks come last because the selection cells are painted over the spans and would hide
  // them.
  key_marks(g, pt, spans, top, bottom);
}

void paint_rows(const Grid& g, const ui::Painter& pt, const core::LayerList& layers,
                const ClassicTimelineRows& rows, const std::optional<doc::TimelineDrag>& drag,
                std::vector<DrawnClip>& clips) {
  const doc::DocSession& s = *g.fc.session;
  const doc::FrameSelection* sel = s.frame_selection ? &*s.frame_selection : nullptr;
  for (std::size_t i = g.first_row; i < rows.rows.size(); ++i) {
    const float top = g.rows_top + g.row_height * static_cast<float>(i - g.first_row);
    // Rows only go further down from here, so the first one below the view ends the loop.
    if (top >= g.rect.max.y) break;
    const float bottom = top + g.row_height;
    // A row whose layer index is out of range is left empty but still takes its height, so the
    // rows below keep their places.
    if (rows.rows[i] >= layers.size()) continue;
    const core::Layer& l = *layers[rows.rows[i]];
    const bool in_selection = sel != nullptr && std::find(sel->layers.begin(), sel->layers.end(),
                                                          l.id) != sel->layers.end();
    if (l.kind == core::LayerKind::Audio) {
      audio_row(g, pt, l, top, bottom, drag, clips);
      if (in_selection) {
        const ui::ScreenRect band{{g.x(sel->start), top}, {g.x(sel->end), bottom}};
        // Audio rows show the selection as an outlined band over the clips, since they have no
        // span cells to recolour.
        pt.rect(band, {}, g.pal.audio_selection_fill, ui::Stroke{1, g.pal.audio_selection_outline});
      }
    } else if (l.kind == core::LayerKind::Folder) {
      pt.rect_filled(ui::ScreenRect{{g.rect.min.x, top}, {g.rect.max.x, bottom}}, {},
                     g.pal.folder_row);
    } else {
      drawing_row(g, pt, l, top, bottom, in_selection ? sel : nullptr);
    }
    // The shade goes over the row's finished content but under the separator, which keeps its
    // colour on hidden rows.
    if (!core::layer_shown(layers, l.id)) {
      pt.rect_filled(ui::ScreenRect{{g.rect.min.x, top}, {g.rect.max.x, bottom}}, {}, hidden_shade);
    }
    pt.rect_filled(ui::ScreenRect{{g.rect.min.x, bottom - g.p}, {g.rect.max.x, bottom}}, {},
                   g.pal.row_separator);
  }
}

void move_preview(const Grid& g, const ui::Painter& pt, const core::LayerList& layers,
                  const ClassicTimelineRows& rows, const std::optional<doc::TimelineDrag>& drag) {
  const auto* move = drag ? std::get_if<doc::drag::FrameMove>(&*drag) : nullptr;
  const doc::DocSession& s = *g.fc.session;
  if (move == nullptr || !s.frame_selection) return;
  // The conversion comes before the subtraction because an unsigned difference would wrap on a
  // drag to the left or upward: from frame 10 to frame 3 must give -7.
  const auto df = static_cast<double>(move->current_frame) - static_cast<double>(move->start_frame);
  const auto dr = static_cast<double>(move->current_row) - static_cast<double>(move->start_row);
  const auto& sel = *s.frame_selection;
  // Starts at row 0, not at first_row, because a selected row scrolled out above the view can have
  // its preview land inside it.
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    if (rows.rows[i] >= layers.size()) continue;
    const core::LayerId id = layers[rows.rows[i]]->id;
    if (std::find(sel.layers.begin(), sel.layers.end(), id) == sel.layers.end()) continue;
    // A target above the first row is held at row 0: row 1 moved by -3 becomes 0. With first_row
    // at 2 the result is -2, which places the box above the rows.
    const double at = std::max(static_cast<double>(i) + dr, 0.0) - static_cast<double>(g.first_row);
    const float y0 = g.rows_top + g.row_height * static_cast<float>(at);
    const ui::ScreenRect box{{g.x(sel.start + df), y0}, {g.x(sel.end + df), y0 + g.row_height}};
    pt.rect_stroke(box, {}, ui::Stroke{2, move_preview_colour}, ui::StrokeKind::Inside);
  }
}

// Ruler

float onion_start_x(const Grid& g, std::uint32_t current, std::uint32_t before) {
  // Stops at frame 0 when there are fewer frames before the current one than asked for; the
  // unsigned subtraction would wrap. Frame 2 with 5 before gives 0.
  return g.x(before > current ? 0.0 : static_cast<double>(current - before));
}
float onion_end_x(const Grid& g, std::uint32_t current, std::uint32_t after) {
  // The extra 1 gives the right edge of the last included frame: frame 10 with 2 after ends at
  // x(13). Adding in double avoids an overflow of the 32-bit frame number.
  return g.x(static_cast<double>(current) + after + 1);
}

void paint_ruler(const Grid& g, const ui::Painter& pt) {
  const doc::DocSession& s = *g.fc.session;
  const ui::ScreenRect& r = g.rect;
  // The ruler's lower line takes the last 1.6 points above the rows, and the onion band and the
  // frame numbers rest on it.
  const float bottom_line = g.rows_top - 1.6f;
  pt.rect_filled(ui::ScreenRect{r.min, {r.max.x, g.rows_top}}, {}, g.pal.ruler_bg);
  pt.rect_filled(
      ui::ScreenRect{{r.min.x, r.min.y + ruler_band}, {r.max.x, r.min.y + ruler_band_end}}, {},
      g.pal.ruler_line);
  pt.rect_filled(ui::ScreenRect{{r.min.x, bottom_line}, {r.max.x, g.rows_top}}, {},
                 g.pal.ruler_line);
  const prefs::OnionSettings& onion = g.fc.prefs->onion;
  const float os = onion_start_x(g, s.current_frame, onion.before);
  const float oe = onion_end_x(g, s.current_frame, onion.after);
  if (onion.enabled) {
    pt.rect_filled(ui::ScreenRect{{os, r.min.y + ruler_band_end}, {oe, bottom_line}}, {},
                   g.pal.onion_band);
  }
  for (std::uint32_t f = g.f0; f < g.f1; ++f) {
    const float xf = g.x(f);
    // Frames count from 0 but are numbered from 1, so the frame at index 4 is number 5 and gets
    // the tall tick. Widening first keeps the sum from wrapping at the largest index.
    if ((std::uint64_t{f} + 1) % 5 == 0) {
      pt.rect_filled(ui::ScreenRect{{xf - 0.8f, r.min.y}, {xf + 0.8f, r.min.y + tick_bottom}}, {},
                     g.pal.ruler_line);
    } else if (f != 0) {
      pt.rect_filled(
          ui::ScreenRect{{xf - 0.6f, r.min.y + ruler_band}, {xf + 0.6f, r.min.y + tick_bottom}}, {},
          g.pal.ruler_minor_tick);
    }
  }
  // The edges of the onion band are drawn after the ticks, so a tick at the same place does not
  // hide them.
  if (onion.enabled) {
    pt.rect_filled(ui::ScreenRect{{os - 0.8f, r.min.y + ruler_band_end}, {os + 0.8f, bottom_line}},
                   {}, g.pal.onion_start);
    pt.rect_filled(ui::ScreenRect{{oe - 0.8f, r.min.y + ruler_band_end}, {oe + 0.8f, bottom_line}},
                   {}, g.pal.onion_end);
  }
  const ui::FontId ruler_font = ui::FontId::proportional(g.label_font);
  for (const SecondsLabel& label : seconds_labels(g.fc.document()->stage.fps, g.fw, g.f0, g.f1)) {
    const std::string text = std::to_string(label.seconds) + "s";
    const float h = pt.text_size(text, ruler_font).y;
    // Half a frame is taken off so the text centres on the cell before x(frame_number). For 24
    // that is index 23, the cell the ruler counts as number 24.
    pt.text({g.x(label.frame_number) - g.fw / 2, r.min.y + (ruler_band - h) / 2},
            ui::Align2{ui::Align::Center, ui::Align::Min}, text, ruler_font, g.pal.ruler_seconds);
  }
  for (std::uint32_t f = g.f0; f < g.f1; ++f) {
    if ((std::uint64_t{f} + 1) % 5 != 0) continue;
    pt.text({g.x(f) + 2, bottom_line}, ui::Align2{ui::Align::Min, ui::Align::Max},
            std::to_string(std::uint64_t{f} + 1), ruler_font, g.pal.ruler_number);
  }
  const float c = g.x(s.current_frame) + g.fw / 2;
  // Half the width of the playhead's head, whose full width stays between 7 and 13.6 points.
  // Frames of 39 give 6.8, and frames of 5 give 3.5, so the head is then wider than its frame.
  const float h = std::max(std::min(g.fw - 1, 13.6f), 7.0f) / 2;
  // A box whose lower corners slope in to a tip 3.2 points wide at the top of the rows, where the
  // playhead line continues it.
  const ui::Vec2 head[] = {{c - h, r.min.y},           {c + h, r.min.y},
                           {c + h, g.rows_top - 4.8f}, {c + 1.6f, g.rows_top},
                           {c - 1.6f, g.rows_top},     {c - h, g.rows_top - 4.8f}};
  const ui::Color outline = g.pal.playhead_head_outline;
  // An all-zero colour in the palette means no outline, so the stroke width drops to 0.
  const bool no_outline = outline.r == 0 && outline.g == 0 && outline.b == 0 && outline.a == 0;
  pt.polygon(head, g.pal.playhead_head, ui::Stroke{no_outline ? 0.0f : 1.2f, outline});
  pt.rect_filled(ui::ScreenRect{{c - h, r.min.y}, {c + h, r.min.y + g.p}}, {},
                 g.pal.playhead_head_top);
}

// Input

void zoom_and_wheel(Grid& g, doc::TimelineState& state, bool hovered,
                    const ClassicTimelineRows& rows) {
  if (!hovered) return;
  ui::Context& ctx = g.fc.ui;
  // All zoom and scroll events of the frame are combined first: two zoom steps of 1.1 act as a
  // single one of 1.21.
  float zoom = 1;
  ui::Vec2 delta{};
  for (const ui::Event& e : ctx.input().events) {
    if (const auto* z = std::get_if<ui::ZoomEvent>(&e)) zoom *= z->factor;
    if (const auto* d = std::get_if<ui::ScrollEvent>(&e)) delta = delta + d->delta;
  }
  // A zoom wins over scrolling in the same frame, whose wheel movement is then dropped. The new
  // width goes to the preferences and g.fw is left alone, so the rest of this call still draws and
  // maps the pointer with one consistent width.
  if (const std::optional<float> to = zoomed_frame_width(g.fw, zoom)) {
    g.fc.out.edit_prefs([w = *to](prefs::Prefs& p) { p.classic_frame_width = w; });
    return;
  }
  if (delta.x == 0 && delta.y == 0) return;
  const GridScroll now = wheel_scrolled(
      {state.frame_scroll, state.row_scroll}, delta, ctx.input().modifiers.shift, rows.single_layer,
      g.fw, rows.rows.size(), g.row_height, g.ruler_height, g.rect.height());
  // Only the stored state changes here. The caller must copy the scroll back into the grid before
  // drawing.
  state.frame_scroll = now.frames;
  state.row_scroll = now.points;
}

// The markers lie in the ruler, inside the grid's own area: they are sensed before it, since of
// overlapping widgets the one registered first takes the pointer. Their places are those of the
// frame's start, before the wheel or the playhead moves the view.
using OnionMarkers = std::array<std::optional<ui::Response>, 2>;

OnionMarkers onion_marker_areas(const Grid& g) {
  OnionMarkers out;
  const prefs::OnionSettings& onion = g.fc.prefs->onion;
  // With onion skin off both slots stay empty, so onion_markers does nothing and the ruler belongs
  // wholly to the grid.
  if (!onion.enabled) return out;
  ui::Context& ctx = g.fc.ui;
  const doc::DocSession& s = *g.fc.session;
  const ui::ScreenRect clip = ui::Painter::current(ctx).clip_rect();
  const float xs[2] = {onion_start_x(g, s.current_frame, onion.before),
                       onion_end_x(g, s.current_frame, onion.after)};
  for (std::uint64_t k = 0; k < 2; ++k) {
    const float x = xs[k];
    // A marker fully outside the clip is skipped, which also keeps the intersection below from
    // being turned inside out.
    if (x - onion_marker_half_width > clip.max.x || x + onion_marker_half_width < clip.min.x)
      continue;
    if (g.rect.min.y > clip.max.y || g.rows_top < clip.min.y) continue;
    const ui::ScreenRect area = ui::ScreenRect{
        {x - onion_marker_half_width, g.rect.min.y},
        {x + onion_marker_half_width,
         g.rows_top}}.intersect(clip);
    // The index in the id keeps the two markers apart, so a drag begun on one stays with it even
    // when their areas overlap.
    out[k] = ui::interact(ctx, area, ui::make_id("classic_tl_onion").with(k), ui::Sense::drags());
  }
  return out;
}

void onion_markers(const Grid& g, const OnionMarkers& markers) {
  const prefs::OnionSettings& onion = g.fc.prefs->onion;
  ui::Context& ctx = g.fc.ui;
  const doc::DocSession& s = *g.fc.session;
  for (std::uint64_t k = 0; k < 2; ++k) {
    if (!markers[k]) continue;
    const ui::Response& r = *markers[k];
    const std::uint32_t count = k == 0 ? onion.before : onion.after;
    // The description and the hover text are given on every frame the marker is sensed, before the
    // drag test, so they do not depend on a drag.
    ui::describe(ctx.access(), r, [&] {
      return ui::WidgetInfo{ui::Role::Slider, true, marker_names[k], std::to_string(count),
                            std::nullopt};
    });
    widgets::hover_text_owned(ctx, r, std::string(marker_names[k]) + marker_hover);
    if (!r.dragged) continue;
    const std::optional<ui::Vec2> at = ctx.pointer_pos();
    if (!at) continue;
    // Turns the pointer into the nearest frame border. With the rectangle at 100, frames 39 wide
    // and a scroll of 2, a pointer at 230 gives 2 + 3.33, rounded to 5.
    const double raw = std::round(g.scroll + (at->x - g.rect.min.x) / g.fw);
    // The clamp keeps the cast within range, but NaN passes through a clamp unchanged, so it is
    // tested separately.
    const std::int64_t t =
        std::isnan(raw) ? 0 : static_cast<std::int64_t>(std::clamp(raw, -1e9, 1e9));
    const std::optional<std::uint32_t> v =
        onion_marker_value(k == 0, s.current_frame, t, onion.before, onion.after);
    if (!v) continue;
    const bool both = ctx.input().modifiers.ctrl;
    g.fc.out.edit_prefs([start = k == 0, both, value = *v](prefs::Prefs& p) {
      (start ? p.onion.before : p.onion.after) = value;
      // With Ctrl held the other side takes the same value, so the band becomes even around the
      // current frame.
      if (both) (start ? p.onion.after : p.onion.before) = value;
    });
  }
}

}  // namespace

// The call

void classic_timeline_grid(const feature::FeatureContext& fc, doc::TimelineState& state,
                           ui::ScreenRect rect, float ruler_height, const ClassicTimelineRows& rows,
                           const ClassicTimelinePalette& palette) {
  if (fc.session == nullptr || fc.prefs == nullptr) return;
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;
  Grid g{fc, palette, rect};
  g.ruler_height = ruler_height;
  g.rows_top = rect.min.y + ruler_height;
  g.row_height = classic_row_height(fc.prefs->classic_layer_height);
  g.fw = classic_frame_width(fc.prefs->classic_frame_width);
  // The lower bound keeps the pixel size computed next finite. A scale of 2 makes one pixel 0.5
  // points.
  g.ppp = std::max(ctx.pixels_per_point(), 0.01f);
  g.p = 1.0f / g.ppp;
  g.label_font = widgets::is_classic_fonts_on(ctx) ? label_font_classic : label_font_plain;
  g.scroll = state.frame_scroll;

  const OnionMarkers markers = onion_marker_areas(g);
  const ui::Response r =
      ui::interact(ctx, rect, ui::make_id("classic_tl_grid"), ui::Sense::click_and_drag());
  widgets::set_accessible_label(ctx, r, "Frame grid");

  // The markers are part of the grid: the wheel over them scrolls it too.
  const bool over_marker = std::any_of(markers.begin(), markers.end(),
                                       [](const auto& m) { return m.has_value() && m->hovered; });
  zoom_and_wheel(g, state, r.hovered || over_marker, rows);
  // Runs after the wheel, so during playback the view following the playhead has the last word
  // over a scroll made in the same frame.
  if (fc.playing)
    state.frame_scroll = followed_scroll(state.frame_scroll, s.current_frame, rect.width(), g.fw);
  // Everything below, including the published geometry and the marker drags, must use the scroll
  // as it stands after the wheel and playback.
  g.scroll = state.frame_scroll;
  // The row scroll is in points but rounded down to whole rows: 50 points at a height of 24 starts
  // at row 2. A single-layer view stays at its first row.
  const float first = rows.single_layer ? 0.0f : std::floor(state.row_scroll / g.row_height);
  g.first_row = first > 0 ? static_cast<std::size_t>(first) : 0;
  g.f0 = first_frame(g.scroll);
  // The extra frame covers a view that starts partway into a cell. At 400 points and 39 per frame
  // the count is 11 + 1; from a scroll of 2.7 that draws frames 2 to 13, past the right edge at
  // about 12.96.
  g.f1 = g.f0 + static_cast<std::uint32_t>(std::ceil(rect.width() / g.fw)) + 1;

  doc::TimelineGeometry geo{rect.min.x,   rect.min.y,   rect.max.x, rect.max.y, g.first_row,
                            ruler_height, g.row_height, g.fw,       g.scroll};
  // The same geometry is published and later handed to the drag input, so both map the pointer to
  // the rows and frames painted in this call.
  doc::timeline_geometry_set(geo);

  const ui::Painter pt = ui::Painter::current(ctx).with_clip_rect(rect);
  const core::LayerList& layers = s.current_timeline();
  // Read before the input at the end of the call, so the clip boxes and the move preview show one
  // and the same drag state.
  const std::optional<doc::TimelineDrag> drag = doc::timeline_drag_get();

  // Background.
  const float rows_span =
      g.row_height * (static_cast<float>(rows.rows.size()) - static_cast<float>(g.first_row));
  // The inner max covers a first_row beyond the last row, where the span is negative; the outer
  // min stops the row background at the grid's lower edge.
  const float rows_bottom = std::min(std::max(g.rows_top + rows_span, g.rows_top), rect.max.y);
  pt.rect_filled(ui::ScreenRect{{rect.min.x, g.rows_top}, rect.max}, {}, palette.grid_empty);
  pt.rect_filled(ui::ScreenRect{{rect.min.x, g.rows_top}, {rect.max.x, rows_bottom}}, {},
                 palette.grid_rows);
  for (std::uint32_t f = g.f0; f < g.f1; ++f) {
    const float xf = g.x(f);
    // Picks the same frames as the ruler's numbers, so index 4 is shaded below the number 5.
    if (f % 5 == 4)
      pt.rect_filled(ui::ScreenRect{{xf, g.rows_top}, {xf + g.fw, rows_bottom}}, {},
                     palette.grid_fifth_column);
    pt.line_segment({xf, g.rows_top}, {xf, rows_bottom}, ui::Stroke{1, palette.grid_column_line});
  }

  std::vector<DrawnClip> clips;
  paint_rows(g, pt, layers, rows, drag, clips);
  // One buffer is handed to every clip, which avoids making a new one for each.
  std::vector<doc::WaveColumn> columns;
  for (const DrawnClip& c : clips) {
    feature::audio_row_status(fc.sound_cache, s.history.document(), pt, c.asset, c.src_offset,
                              c.length, c.box, columns);
  }
  move_preview(g, pt, layers, rows, drag);
  // The line is drawn over the rows and before the ruler, so the playhead's head covers its upper
  // end.
  const float xp = g.x(s.current_frame) + g.fw / 2;
  pt.line_segment({xp, g.rows_top}, {xp, rect.max.y},
                  ui::Stroke{playhead_line_width, palette.playhead_line});
  paint_ruler(g, pt);

  onion_markers(g, markers);
  // Plain pointers that do not own the layers. They are gathered only for the drag input below and
  // must not be kept after this call.
  std::vector<const core::Layer*> drawn;
  drawn.reserve(rows.rows.size());
  for (const auto& l : doc::layers_at_rows(rows.rows, layers)) drawn.push_back(l.get());
  // The drag is advanced after painting, and the steps it yields go to the outbox instead of being
  // applied to the session here.
  feature::post_frame_steps(
      fc.out,
      doc::frame_drag_move(
          feature::grid_drag_input(ctx, r, rect, geo, drawn, s.history.document().stage.fps), &s));
  classic::classic_context_menu(ctx, r,
                                [&fc](ui::Context& menu) { frames_context_menu(fc, menu); });
}

}  // namespace kinu::app::timeline_classic
