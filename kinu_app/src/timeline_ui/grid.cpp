// The Modern timeline's frame grid.
//
// Sections: colours · the window of drawn columns and rows · painting · the painter canvas ·
// the grid in the panel (wheel, geometry, pointer work, menu).
#include "timeline_ui/grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "classic/menus.hpp"
#include "doc/clip_waveform.hpp"
#include "doc/frame_drag.hpp"
#include "doc/timeline_rows.hpp"
#include "feature/audio_status.hpp"
#include "feature/grid_input.hpp"
#include "feature/outbox.hpp"
#include "prefs/prefs.hpp"
#include "timeline_ui/menus.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"

namespace kinu::app::timeline_ui {
namespace {

// Colours (dark theme, light theme)

ui::Color pick(bool dark, ui::Color d, ui::Color l) { return dark ? d : l; }
constexpr ui::Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return ui::Color::from_rgb(r, g, b);
}

constexpr ui::Color classic_tween_fill = rgb(184, 166, 236);
constexpr ui::Color shape_tween_fill = rgb(169, 220, 159);
constexpr ui::Color label_text = rgb(200, 30, 30);
constexpr ui::Color locked_overlay = ui::Color::from_premultiplied(0, 0, 0, 40);
// Premultiplied: the outline colour below at alpha 70, each channel already scaled by 70/255, so
// 143 becomes 39 and 255 becomes 70. A change of alpha needs the channels scaled again.
constexpr ui::Color selection_fill = ui::Color::from_premultiplied(13, 39, 70, 70);
constexpr ui::Color selection_outline = rgb(47, 143, 255);
constexpr ui::Color onion_fill = ui::Color::from_premultiplied(16, 27, 50, 50);
constexpr ui::Color clip_fill = rgb(46, 110, 70);
constexpr ui::Color muted_clip_fill = rgb(90, 90, 90);
constexpr ui::Color moved_outline = rgb(255, 160, 0);
constexpr ui::Color playhead = rgb(230, 40, 40);

constexpr float ruler_text_size = 10;
constexpr float key_dot_radius_min = 2.5f;
constexpr float key_dot_radius_max = 4.5f;
// A zoom product this close to 1 counts as no zoom, which leaves the frame's wheel events to
// scrolling.
constexpr float zoom_epsilon = 0.0001f;

}  // namespace

// The window of drawn columns and rows

float grid_frame_x(const FrameGridView& v, double frame) {
  // Takes a fractional frame, which the playhead and the audio clips need. With a scroll of 10
  // frames, a width of 12 and the grid's left edge at 100, frame 12 lies at (12 - 10) * 12 + 100 =
  // 124.
  return static_cast<float>((frame - v.frame_scroll) * v.frame_width + v.rect.min.x);
}

// Both the drawing and the stored pointer geometry take their window from here, so the row under
// the pointer is the row that was painted.
GridWindow grid_window(const FrameGridView& v) {
  GridWindow w;
  const double f0 = std::floor(std::max(0.0f, v.frame_scroll));
  // Converting a float beyond the integer's range is undefined, so the value is compared as a
  // double and capped before the cast.
  w.first_frame = f0 >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max()
                                     : static_cast<std::uint32_t>(f0);
  // The last column is inclusive, which gives one column more than the width holds, for the part
  // of a frame scrolled off on the left. A width of 100 with 12-point frames gives ceil(8.33) = 9,
  // so from frame 3 the columns run to 12. The lower limit of 1 keeps a zero frame width from
  // dividing.
  const double columns = std::ceil(std::max(0.0f, v.rect.width()) / std::max(v.frame_width, 1.0f));
  w.last_frame = static_cast<std::uint32_t>(std::min(4294967295.0, f0 + columns));
  // The fraction of a row is dropped, so rows start at whole rows: a scroll of 50 points gives 50
  // / 22, row 2.
  w.first_row = static_cast<std::size_t>(std::max(0.0f, v.layer_scroll) / grid_row_height);
  const auto fit = static_cast<std::size_t>(std::max(0.0f, v.rect.height() - grid_ruler_height) /
                                            grid_row_height);
  // One row more than fits whole covers the row cut by the bottom edge: 200 points of height leave
  // 182 under the ruler, 8 whole rows and a ninth in part.
  w.end_row = std::min(v.rows.size(), w.first_row + fit + 1);
  // A scroll past the last row gives an empty window instead of a start beyond its end.
  w.first_row = std::min(w.first_row, w.end_row);
  return w;
}

// Painting

namespace {

// Paints the layer's visible spans, each from its box up: dot, hold mark or tween line, then
// label. Shapes may reach past the grid's sides; the canvas has to clip them.
void paint_keyframes(const FrameGridView& v, GridCanvas& c, const core::Layer& layer,
                     const GridWindow& win, float y0, float y1) {
  const float w = v.frame_width;
  const bool dark = v.dark;
  const ui::Color black = ui::Color::black;
  for (const doc::KeySpan& span :
       doc::visible_key_spans(layer, win.first_frame, win.last_frame + 1)) {
    const core::Keyframe& key = *span.keyframe;
    const float xs = grid_frame_x(v, span.start);
    const bool has_content = !key.elements.empty();
    // The shade tells a keyframe with elements from a blank one; a tween's colour then replaces
    // either shade.
    ui::Color fill = has_content ? pick(dark, rgb(92, 92, 92), rgb(205, 205, 205))
                                 : pick(dark, rgb(64, 64, 64), rgb(250, 250, 250));
    if (key.tween)
      fill = key.tween->kind == core::TweenKind::Classic ? classic_tween_fill : shape_tween_fill;
    const ui::ScreenRect box{{xs, y0 + 1}, {grid_frame_x(v, span.end), y1 - 1}};
    c.fill(box, 0, fill);
    c.outline(box, 1, pick(dark, rgb(20, 20, 20), rgb(120, 120, 120)));
    // The dot grows with the zoom between its limits: a 12-point frame gives 3.36, a 6-point one
    // is raised to 2.5 and a 40-point one held at 4.5.
    const float radius = std::clamp(0.28f * w, key_dot_radius_min, key_dot_radius_max);
    // A stroke of 0 asks the canvas for a filled dot, so a keyframe with content is solid and a
    // blank one is a ring.
    c.circle({xs + w / 2, y1 - 7}, radius, has_content ? 0.0f : 1.2f, black);
    // The span's end is exclusive, so the hold mark goes in column end - 1: a span from 4 to 9 is
    // marked in frame 8. A one-frame span has no held frame to mark, and a tween has its line
    // instead.
    if (span.end - span.start >= 2 && !key.tween) {
      const float xl = grid_frame_x(v, span.end - 1);
      c.outline(ui::ScreenRect{{xl + 0.25f * w, y1 - 12}, {xl + 0.75f * w, y1 - 4}}, 1, black);
    }
    if (key.tween) {
      // The line leaves the key's own column free for the dot and stops 2 points short of the
      // span's end.
      const float from = xs + w;
      const float to = grid_frame_x(v, span.end) - 2;
      const float y = y0 + 11;
      if (span.followed_by_key) {
        c.line({from, y}, {to, y}, 1.2f, black);
        // The arrowhead shrinks with a short line: two frames of 6 points leave 6 - 2 = 4 points,
        // so its sides reach back 4 points instead of 5.
        const float s = std::clamp(to - from, 0.0f, 5.0f);
        c.line({to, y}, {to - s, y - 0.7f * s}, 1.2f, black);
        c.line({to, y}, {to - s, y + 0.7f * s}, 1.2f, black);
      } else {
        // No end keyframe yet: dashes every 8 points, visited only inside the grid.
        float x = from;
        // Skips whole dashes only, so the pattern stays fixed to the span while the grid scrolls,
        // and a long tween costs no more than its visible part. From -100 with the grid's edge at
        // 0, floor(12.5) = 12 steps lead to -4.
        if (x < v.rect.min.x) x += 8 * std::floor((v.rect.min.x - x) / 8);
        for (; x < std::min(to, v.rect.max.x); x += 8)
          c.line({x, y}, {std::min(x + 4, to), y}, 1.2f, black);
      }
    }
    if (!key.label.empty())
      c.text({xs + w, y0 + 2}, ui::Align2::left_top(), "\u2691" + key.label, ruler_text_size,
             label_text);
  }
}

// Works in two passes: first the boxes of the clips in view, with the muted label over them, then
// the waveforms of those same clips.
void paint_clips(const FrameGridView& v, GridCanvas& c, const core::Layer& layer, float y0,
                 float y1) {
  // While a clip is dragged its box is drawn at the drag's new start; the clip in the layer keeps
  // its own start.
  const auto* moving = v.drag ? std::get_if<doc::drag::ClipMove>(&*v.drag) : nullptr;
  std::vector<std::pair<const core::AudioClip*, ui::ScreenRect>> drawn;
  for (const core::AudioClip& clip : layer.clips) {
    std::uint64_t start = clip.start;
    if (moving != nullptr && moving->layer == layer.id && moving->clip == clip.id)
      start = moving->new_start;
    // Samples become fractional frames, so a clip need not begin on a column's edge: at 2000
    // samples per frame a start of 5000 lies at frame 2.5.
    const float x0 = grid_frame_x(v, static_cast<double>(start) / v.samples_per_frame);
    const float x1 =
        grid_frame_x(v, static_cast<double>(start + clip.length) / v.samples_per_frame);
    // A clip wholly outside the grid is left out of the list too, so no waveform is asked for it.
    if (x0 > v.rect.max.x || x1 < v.rect.min.x) continue;
    const ui::ScreenRect box{{x0, y0 + 2}, {x1, y1 - 2}};
    c.fill(box, 2, clip.muted ? muted_clip_fill : clip_fill);
    drawn.emplace_back(&clip, box);
  }
  if (layer.muted)
    c.text({v.rect.min.x + 4, (y0 + y1) / 2}, ui::Align2::left_center(), "muted", ruler_text_size,
           v.weak_text);
  // The callback is optional, and calling an empty std::function throws.
  if (!v.waveform) return;
  for (const auto& [clip, box] : drawn) v.waveform(*clip, box);
}

}  // namespace

// Paints back to front, so the order of the blocks decides what covers what: background, stripes
// and ruler, then the rows, the end line, the outline of a moved selection and the playhead on top
// of all.
void paint_frame_grid(const FrameGridView& v, GridCanvas& c) {
  const ui::ScreenRect& G = v.rect;
  const float w = v.frame_width;
  const bool dark = v.dark;
  const GridWindow win = grid_window(v);
  const float rows_top = G.min.y + grid_ruler_height;

  // Background, stripes under every fifth frame, the ruler.
  c.fill(G, 0, pick(dark, rgb(38, 38, 38), rgb(236, 236, 236)));
  // The counter is wider than the frame number: the window may end at the largest 32-bit value,
  // where a 32-bit counter would wrap to 0 and the loop would not end.
  for (std::uint64_t f = win.first_frame; f <= win.last_frame; ++f) {
    // Frames count from 0 but are shown from 1, so the stripes fall on indexes 4, 9, 14, shown as
    // 5, 10, 15.
    if ((f + 1) % 5 != 0) continue;
    const float x = grid_frame_x(v, static_cast<double>(f));
    c.fill(ui::ScreenRect{{x, rows_top}, {x + w, G.max.y}}, 0,
           pick(dark, rgb(44, 44, 44), rgb(226, 226, 226)));
  }
  c.fill(ui::ScreenRect{G.min, {G.max.x, rows_top}}, 0,
         pick(dark, rgb(52, 52, 52), rgb(214, 214, 214)));
  // Columns under 16 points are too narrow for a number every fifth frame: at 12 points the labels
  // stand 120 points apart instead of 60.
  const std::uint64_t label_step = w < 16 ? 10 : 5;
  for (std::uint64_t f = win.first_frame; f <= win.last_frame; ++f) {
    const float x = grid_frame_x(v, static_cast<double>(f));
    // Index 0 is labelled as well, so the ruler begins 1, 5, 10 or, with narrow columns, 1, 10,
    // 20.
    if (f == 0 || (f + 1) % label_step == 0) {
      c.text({x + 1, G.min.y + 2}, ui::Align2::left_top(), std::to_string(f + 1), ruler_text_size,
             v.text);
    }
    c.line({x, G.min.y + 14}, {x, rows_top}, 1, v.weak_text);
  }
  if (v.onion) {
    const std::uint64_t cf = v.current_frame;
    // Stops at frame 0, since the unsigned subtraction would wrap: at frame 2 with 3 frames
    // before, the range starts at 0.
    const double from = cf > v.onion->first ? static_cast<double>(cf - v.onion->first) : 0.0;
    // The last onion frame is included, hence the + 1: frame 10 with 2 after ends at the left edge
    // of frame 13.
    c.fill(
        ui::ScreenRect{{grid_frame_x(v, from), G.min.y},
                       {grid_frame_x(v, static_cast<double>(cf + v.onion->second + 1)), rows_top}},
        0, onion_fill);
  }

  // The rows.
  for (std::size_t i = win.first_row; i < win.end_row; ++i) {
    const core::Layer& layer = *v.rows[i];
    const float y0 = rows_top + static_cast<float>(i - win.first_row) * grid_row_height;
    const float y1 = y0 + grid_row_height;
    c.line({G.min.x, y1}, {G.max.x, y1}, 1, pick(dark, rgb(30, 30, 30), rgb(200, 200, 200)));
    // Audio rows are finished here; the locked shade and the frame selection below are drawn on
    // the other kinds only.
    if (layer.kind == core::LayerKind::Audio) {
      paint_clips(v, c, layer, y0, y1);
      continue;
    }
    paint_keyframes(v, c, layer, win, y0, y1);
    // Laid over the keyframes but under the selection, so a selection on a locked or hidden layer
    // keeps its full colour.
    if (layer.locked || !layer.visible)
      c.fill(ui::ScreenRect{{G.min.x, y0}, {G.max.x, y1}}, 0, locked_overlay);
    if (v.selection != nullptr && std::find(v.selection->layers.begin(), v.selection->layers.end(),
                                            layer.id) != v.selection->layers.end()) {
      // The selection's end is exclusive: 3 to 6 covers frames 3, 4 and 5.
      const ui::ScreenRect sel{{grid_frame_x(v, v.selection->start), y0},
                               {grid_frame_x(v, v.selection->end), y1}};
      c.fill(sel, 0, selection_fill);
      c.outline(sel, 1, selection_outline);
    }
  }

  // The end of the timeline.
  const float x_end = grid_frame_x(v, v.end_frame);
  c.line({x_end, G.min.y}, {x_end, G.max.y}, 1, v.weak_text);

  // The moved selection's outline, over every row the selection is on, drawn or not.
  if (const auto* move = v.drag ? std::get_if<doc::drag::FrameMove>(&*v.drag) : nullptr;
      move && v.selection) {
    // Computed in doubles because the move may go left or up: from frame 10 to frame 7 is -3,
    // which unsigned numbers cannot hold.
    const double d_f = static_cast<double>(move->current_frame) - move->start_frame;
    const double d_r =
        static_cast<double>(move->current_row) - static_cast<double>(move->start_row);
    // Goes through every row, not just the window, because the move can bring a row from outside
    // the view into it.
    for (std::size_t i = 0; i < v.rows.size(); ++i) {
      const auto& ls = v.selection->layers;
      if (std::find(ls.begin(), ls.end(), v.rows[i]->id) == ls.end()) continue;
      // Places the outline relative to the first drawn row: row 1 moved by 2 with first row 3
      // gives 1 + 2 - 3 = 0, the top row.
      const float y =
          rows_top +
          static_cast<float>((static_cast<double>(i) + d_r - static_cast<double>(win.first_row)) *
                             grid_row_height);
      c.outline(ui::ScreenRect{{grid_frame_x(v, v.selection->start + d_f), y},
                               {grid_frame_x(v, v.selection->end + d_f), y + grid_row_height}},
                2, moved_outline);
    }
  }

  // The playhead.
  const float xp = grid_frame_x(v, v.current_frame + 0.5);
  c.line({xp, G.min.y}, {xp, G.max.y}, 1.5f, playhead);
  // At least 18 points wide, so the frame number has room when the columns are narrower than that.
  const float tag = std::max(w, 18.0f);
  c.fill(ui::ScreenRect{{xp - tag / 2, G.min.y + 1}, {xp + tag / 2, G.min.y + 17}}, 2, playhead);
  // Widened before the + 1, so the largest 32-bit frame number does not wrap to 0.
  c.text({xp, G.min.y + 9}, ui::Align2::center_center(),
         std::to_string(std::uint64_t{v.current_frame} + 1), ruler_text_size, ui::Color::white);
}

// The painter canvas

void PainterGridCanvas::fill(ui::ScreenRect r, float rounding, ui::Color colour) {
  painter_.rect_filled(r, ui::Rounding::from_points(rounding), colour);
}
void PainterGridCanvas::outline(ui::ScreenRect r, float width, ui::Color colour) {
  // Drawn inside the rectangle, so the outlines of neighbouring boxes do not spill over each
  // other.
  painter_.rect_stroke(r, {}, ui::Stroke{width, colour}, ui::StrokeKind::Inside);
}
void PainterGridCanvas::line(ui::Vec2 a, ui::Vec2 b, float width, ui::Color colour) {
  painter_.line_segment(a, b, ui::Stroke{width, colour});
}
void PainterGridCanvas::circle(ui::Vec2 centre, float radius, float stroke, ui::Color colour) {
  if (stroke <= 0) {
    painter_.circle_filled(centre, radius, colour);
  } else {
    painter_.circle_stroke(centre, radius, ui::Stroke{stroke, colour});
  }
}
void PainterGridCanvas::text(ui::Vec2 at, ui::Align2 anchor, std::string_view text, float size,
                             ui::Color colour) {
  painter_.text(at, anchor, text, ui::FontId::proportional(size), colour);
}

// The grid in the panel

namespace {

// The waveform of one clip box: columns outside the painter's clip are not computed.
void paint_waveform(const feature::FeatureContext& fc, const ui::Painter& painter,
                    std::vector<doc::WaveColumn>& columns, const core::AudioClip& clip,
                    ui::ScreenRect box) {
  if (fc.document() == nullptr) return;
  feature::audio_row_status(fc.sound_cache, *fc.document(), painter, clip.asset, clip.src_offset,
                            clip.length, box, columns);
}

std::uint64_t rows_of_timeline(const feature::FeatureContext& fc) {
  return fc.session->current_timeline().size();
}

}  // namespace

// Wheel input comes first, so the new scroll already counts for this frame's drawing and geometry.
// The geometry is stored before the pointer work, which is handed the same values.
void frame_grid(const feature::FeatureContext& fc, doc::TimelineState& state, ui::ScreenRect rect,
                const std::vector<const core::Layer*>& rows) {
  if (fc.session == nullptr || fc.prefs == nullptr || !rect.is_positive()) return;
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;
  const float w = std::clamp(fc.prefs->timeline_frame_width, frame_width_min, frame_width_max);

  // 1-2. The area, zoom and scroll.
  const ui::Response r =
      ui::interact(ctx, rect, ui::make_id("tl_grid"), ui::Sense::click_and_drag());
  widgets::set_accessible_label(ctx, r, "Frame grid");
  if (r.hovered) {
    // Several wheel events can arrive in one frame: zoom factors multiply, so 1.1 twice makes
    // 1.21, while scroll deltas add up.
    float zoom = 1;
    ui::Vec2 scroll{};
    for (const ui::Event& e : ctx.input().events) {
      if (const auto* z = std::get_if<ui::ZoomEvent>(&e)) zoom *= z->factor;
      if (const auto* d = std::get_if<ui::ScrollEvent>(&e)) scroll = scroll + d->delta;
    }
    const bool shift = ctx.input().modifiers.shift;
    // Zoom wins over scrolling when a frame holds both.
    if (std::abs(zoom - 1) > zoom_epsilon) {
      const float to = std::clamp(w * zoom, frame_width_min, frame_width_max);
      // The new width goes out as a preference edit; `w` was read before, so this frame is still
      // drawn and hit-tested with one and the same width.
      fc.out.edit_prefs([to](prefs::Prefs& p) { p.timeline_frame_width = to; }, false);
    } else if (scroll.x != 0 || scroll.y != 0) {
      // With shift the vertical wheel moves along the frames, and the rows below then get a delta
      // of 0.
      const float d = shift ? scroll.y : scroll.x;
      // Points become frames: a delta of 24 at 12 points per frame moves 2 frames, towards frame 0
      // when positive.
      state.frame_scroll = std::max(0.0f, state.frame_scroll - d / w);
      const float most = std::max(0.0f, static_cast<float>(rows_of_timeline(fc)) * grid_row_height -
                                            (rect.height() - grid_ruler_height));
      state.row_scroll =
          std::min(most, std::max(0.0f, state.row_scroll - (shift ? 0.0f : scroll.y)));
    }
  }

  // 3-9. Drawing.
  FrameGridView view;
  view.rect = rect;
  view.frame_width = w;
  view.frame_scroll = state.frame_scroll;
  view.layer_scroll = state.row_scroll;
  view.rows = rows;
  view.end_frame = core::timeline_length(s.current_timeline());
  view.current_frame = s.current_frame;
  // Points into the session, so the session must not change while the view is in use.
  view.selection = s.frame_selection ? &*s.frame_selection : nullptr;
  if (fc.prefs->onion.enabled)
    view.onion = std::pair{fc.prefs->onion.before, fc.prefs->onion.after};
  const core::Fps fps = s.history.document().stage.fps;
  view.samples_per_frame = doc::samples_per_frame(fps);
  // The drag as it stands before the pointer work further down.
  view.drag = doc::timeline_drag_get();
  view.dark = ctx.dark_theme();
  view.text = ctx.style().visuals.text_color();
  view.weak_text = ctx.style().visuals.weak_text_color();
  // The clip lets the drawing pass the grid's edges, as a partly visible span or the onion range
  // does, without touching the layer list.
  const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(rect);
  // One buffer serves the waveforms of all the clips in this call.
  std::vector<doc::WaveColumn> columns;
  view.waveform = [&](const core::AudioClip& clip, ui::ScreenRect box) {
    paint_waveform(fc, painter, columns, clip, box);
  };
  // The canvas keeps a reference, so the painter has to outlive it.
  PainterGridCanvas canvas(painter);
  paint_frame_grid(view, canvas);

  // 10. The geometry.
  const GridWindow win = grid_window(view);
  doc::TimelineGeometry g;
  g.min_x = rect.min.x;
  g.min_y = rect.min.y;
  g.max_x = rect.max.x;
  g.max_y = rect.max.y;
  // The whole first row as drawn, not the scroll in points, since the rows are painted from a
  // row's top edge.
  g.first_row = win.first_row;
  g.ruler_height = grid_ruler_height;
  g.row_height = grid_row_height;
  g.frame_width = w;
  g.scroll_frames = state.frame_scroll;
  doc::timeline_geometry_set(g);

  // 11. The pointer work.
  feature::post_frame_steps(
      fc.out,
      doc::frame_drag_move(feature::grid_drag_input(ctx, r, rect, g, rows, fps), fc.session));

  // 12. The context menu.
  classic::classic_context_menu(ctx, r, [&fc](ui::Context& menu) { modern_frames_menu(fc, menu); });
}

}  // namespace kinu::app::timeline_ui
