// The Export dialog's preview, summary, option grid, frames and file rows, and its job.
//
//   state and job ........ fresh_export_state, export_format, export_title, export_job
//   checks and texts ..... preview_range, preview_scale, export_range_valid, export_summary,
//                          with_export_extension, export_file_type
//   body ................. preview, preview controls, frames row, option grid, file row
#include "dialogs/export.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <vector>

#include "actions/menu_lists.hpp"
#include "classic/menus.hpp"
#include "classic/number_fields.hpp"
#include "archive/fs.hpp"
#include "dialogs/rows.hpp"
#include "export/gif.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::dialogs {
namespace {

// Runs the export options as an immediate-mode body over one ExportState: each call of export_body
// draws the preview, the summary and the fields, edits the state in place and hands back at most
// one choice. Frames are counted from 1 throughout the state and turned into 0-based numbers only
// where the renderer or the job needs them. The preview comes first in a call, so options edited
// further down show in it from the next call on. preview_range tolerates a reversed or overlong
// range to keep a picture on screen, while export_range_valid is the stricter check that must pass
// before export_job is built.
constexpr double preview_max_width = 480;
constexpr double preview_max_height = 270;
constexpr double preview_min_scale = 0.001;
constexpr float preview_max_zoom = 4;
constexpr float checker_cell = 8;
constexpr double scale_min = 1;
// The Width field allows up to 8 times the stage width, which is this 800 %, so the two limits
// have to change together.
constexpr double scale_max = 800;
constexpr std::uint32_t max_columns = 256;
constexpr std::uint32_t max_padding = 64;
constexpr std::uint32_t max_crf = 51;
constexpr float export_label_column = 190.0f;
constexpr float classic_slider_width = 120.0f;
constexpr ui::Vec2 classic_frame_field{56, 24};
// Goes into the summary's wording and nothing else: which frames a GIF keeps is decided by
// io::gif_frame_timing, so changing this number does not change the file.
constexpr std::uint32_t gif_fps_kept_every_frame = 50;

bool single_image(const ExportState& s) { return s.action.id == actions::ActionId::ExportImage; }
bool audio(const ExportState& s) { return s.action.id == actions::ActionId::ExportAudio; }
// True for the PNG sequence, GIF, sprite sheet and video: the actions that get playback controls
// and the frame range buttons.
bool sequence(const ExportState& s) { return !single_image(s) && !audio(s); }

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::uint32_t rounded_side(double v) {
  // Clamped before the cast, because converting a double outside the range of uint32_t is
  // undefined. The lower end of 1 keeps a tiny scale from giving a picture without pixels: 0.2
  // rounds to 0 and becomes 1.
  return static_cast<std::uint32_t>(std::clamp(
      std::round(v), 1.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

std::pair<double, double> stage_sides(const core::Stage& stage) {
  // Sides of 0 are raised to 1 because callers divide by them, as preview_scale and the Width
  // field do.
  return {std::max<double>(stage.width, 1), std::max<double>(stage.height, 1)};
}

// A number field over a double: the boxed Classic field, else the toolkit's drag field.
ui::Response decimal_field(ui::Context& ctx, std::string_view name, double& v, double min,
                           double max, std::string_view suffix) {
  ui::DragValue field = widgets::drag_value_suffixed(v, 1.0, suffix);
  field.range(min, max);
  // The text has no decimals although v may hold a fraction: on a stage 200 px wide, a Width of
  // 151 leaves 75.5 in s.scale.
  field.max_decimals = 0;
  field.id = ui::make_id("export_field", name);
  const ui::Response r = widgets::is_classic_chrome_on(ctx)
                             ? classic::dialog_number_box(ctx, std::move(field),
                                                          dialog_field_size.x, dialog_field_size.y)
                             : widgets::drag_field(ctx, std::move(field));
  widgets::set_accessible_label(ctx, r, name);
  return r;
}

// Works out the frame to show, renders it if the key changed and paints it. While playing, the
// frame is computed from the time since the start, not by counting draws, so slow drawing skips
// frames and keeps the speed.
void preview_picture(ui::Context& ctx, ExportState& s, const ExportContext& c) {
  const auto [lo, hi] = preview_range(s, c.length);
  if (s.playing) {
    const core::Fps fps = c.doc.stage.fps;
    // At 24/1 fps, 1.5 s give 36 steps. The time is kept from going negative and a den of 0 counts
    // as 1, so steps_f is neither negative nor a division by zero.
    const double elapsed = std::max(0.0, ctx.time() - s.playing->started_at);
    const double steps_f = std::floor(fps.num * elapsed / std::max<std::uint32_t>(fps.den, 1));
    // A double past the top of uint64_t cannot be cast, so a huge step count is capped first.
    const std::uint64_t steps = steps_f >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max()
                                                  : static_cast<std::uint64_t>(steps_f);
    // Playback started below the range begins at lo, and above it at hi. This is worked out in
    // every call, as the range can be edited while the preview plays.
    const std::uint64_t offset =
        s.playing->start_frame < lo ? 0 : std::min(s.playing->start_frame, hi) - lo;
    const std::uint64_t span = std::uint64_t{hi} - lo + 1;
    // Wraps inside the range: with lo 5, hi 14, a start at 10 and 36 steps, offset is 5 and span
    // 10, so (5 + 6) % 10 = 1 and frame 6 shows.
    s.preview_frame = lo + static_cast<std::uint32_t>(((offset % span) + (steps % span)) % span);
    // Asks for another frame while playing; without it the picture would move only when something
    // else caused a redraw.
    ctx.request_repaint();
  }
  // Needed when not playing too: narrowing the range can leave the stored frame outside it. It
  // also guarantees at least 1, on which the subtraction in the render call relies.
  s.preview_frame = std::clamp(s.preview_frame, lo, hi);
  const double scale = preview_scale(s, c.doc.stage);
  const auto [w, h] = stage_sides(c.doc.stage);
  const std::uint32_t pw = rounded_side(scale * w);
  const std::uint32_t ph = rounded_side(scale * h);
  // Holds the pixel size and not the scale, so scale edits that end in the same size reuse the
  // texture. A 1920 × 1080 stage previews at 480 × 270 for every scale from 25 % up.
  const PreviewKey key{c.revision, s.preview_frame, pw, s.transparent, ph};
  if (!s.preview_texture.valid() || s.preview_key != key) {
    if (!s.preview_cache)
      s.preview_cache = std::make_shared<render::RenderCache>(render::new_render_cache());
    if (auto picture = io::render_export_frame(c.doc, *s.preview_cache, s.preview_frame - 1,
                                               s.transparent, scale)) {
      if (s.preview_texture.valid()) {
        s.preview_texture.set(picture->width, picture->height, picture->rgba);
      } else {
        s.preview_texture = ctx.textures().load(
            "export_preview", picture->width, picture->height, picture->rgba,
            ui::TextureOptions{ui::TextureFilter::Linear, ui::TextureFilter::Linear});
      }
    }
    // Stored even when rendering gave no picture. If an earlier texture exists, it stays on screen
    // and the render is not repeated until the key changes; without a texture, the next call tries
    // again.
    s.preview_key = key;
  }
  // Small pictures are enlarged, at most 4 times, and never past the preview box: 64 × 64 allows
  // 7.5 across and about 4.2 down, so 4 applies and it is shown at 256 × 256.
  const float zoom = std::min({static_cast<float>(preview_max_width / pw),
                               static_cast<float>(preview_max_height / ph), preview_max_zoom});
  const ui::Response r = ui::allocate_exact_size(ctx, {pw * zoom, ph * zoom}, ui::Sense::hover());
  widgets::widget_info_export_preview(ctx, r,
                                      "Export preview, frame " + std::to_string(s.preview_frame));
  const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(r.rect);
  // The checkerboard goes under the picture, so it has to be painted before it. The cell counts
  // are rounded up to reach the far edges, and each cell is cut to the picture's rectangle.
  if (s.transparent) {
    const int cols = static_cast<int>(std::ceil(r.rect.width() / checker_cell));
    const int rows = static_cast<int>(std::ceil(r.rect.height() / checker_cell));
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < cols; ++i) {
        const ui::Vec2 at{r.rect.min.x + i * checker_cell, r.rect.min.y + j * checker_cell};
        const std::uint8_t grey = (i + j) % 2 == 0 ? 205 : 245;
        painter.rect_filled(
            ui::ScreenRect::from_min_size(at, {checker_cell, checker_cell}).intersect(r.rect), {},
            ui::Color::from_rgb(grey, grey, grey));
      }
    }
  }
  if (s.preview_texture.valid())
    painter.image(s.preview_texture, r.rect, {{0, 0}, {1, 1}}, ui::Color::white);
}

void preview_controls(ui::Context& ctx, ExportState& s, const ExportContext& c) {
  const auto [lo, hi] = preview_range(s, c.length);
  if (push_button(ctx, s.playing ? "\u23f8 Pause preview" : "\u25b6 Play preview").clicked) {
    if (s.playing) {
      s.playing.reset();
    } else {
      // Playback starts from the frame on show. Only the start time and start frame are recorded;
      // preview_picture derives the rest.
      s.playing = PreviewPlaying{ctx.time(), s.preview_frame};
    }
  }
  widgets::same_line();
  text_line(ctx, "Preview frame");
  widgets::same_line();
  std::uint32_t frame = s.preview_frame;
  bool changed = false;
  if (widgets::is_classic_chrome_on(ctx)) {
    float v = static_cast<float>(frame);
    if (classic::classic_slider(ctx, v, {static_cast<float>(lo), static_cast<float>(hi)},
                                classic_slider_width)
            .changed) {
      // The slider works in floats, so its value is rounded to a whole frame, and limited before
      // the cast. This happens only on a change: otherwise the integer stays as it was and is not
      // sent through a float, which holds whole numbers exactly only up to 2^24.
      frame = static_cast<std::uint32_t>(
          std::clamp(std::round(static_cast<double>(v)), 0.0, 4294967295.0));
      changed = true;
    }
    widgets::same_line();
    changed |=
        dialog_whole_number(ctx, "Preview frame", frame, lo, hi, {}, classic_frame_field).changed;
  } else {
    const ui::Response r = widgets::slider_body(ctx, frame, lo, hi, false);
    widgets::set_accessible_label(ctx, r, "Preview frame");
    changed = r.changed;
  }
  // Picking a frame by hand stops playback; otherwise preview_picture would overwrite it with the
  // frame computed from the clock in the next call.
  if (changed) {
    s.preview_frame = frame;
    s.playing.reset();
  }
}

void frame_range_buttons(ui::Context& ctx, ExportState& s, const ExportContext& c) {
  text_line(ctx, "Frames");
  widgets::same_line();
  if (push_button(ctx, "All frames").clicked) {
    s.from = 1;
    s.to = c.length;
  }
  widgets::same_line();
  // Both ends get the same frame, limited to the timeline: at frame 55 of a 40-frame length they
  // become 40.
  if (push_button(ctx, "Current frame only").clicked)
    s.from = s.to = std::min(c.current_frame, c.length);
}

// The two containers side by side, each choice as wide as its label: a row across the space
// left would cover the one after it and stretch the window that fits its content.
void video_format_choice(ui::Context& ctx, ExportState& s) {
  const ui::FontId& font = ctx.style().text_style(ui::TextStyle::Body);
  const std::pair<bool, std::string_view> choices[] = {{false, "MP4 (H.264 + AAC)"},
                                                       {true, "WebM (VP9 + Opus)"}};
  for (const auto& [webm, label] : choices) {
    if (webm) widgets::same_line();
    if (widgets::labelled_row(ctx, true, s.webm == webm, label, ui::text_width(ctx, label, font))
            .clicked)
      s.webm = webm;
  }
}

void export_options_grid(ui::Context& ctx, ExportState& s, const ExportContext& c) {
  widgets::IdScope grid(ui::make_id("export"));
  // A single image edits s.from alone. s.to keeps its value, and preview_range, export_range_valid
  // and export_job ignore it for this action.
  if (single_image(s)) {
    grid_label(ctx, "Frame", export_label_column);
    dialog_whole_number(ctx, "Frame", s.from, 1, c.length);
  } else {
    grid_label(ctx, "From frame", export_label_column);
    dialog_whole_number(ctx, "From frame", s.from, 1, c.length);
    grid_label(ctx, "To frame", export_label_column);
    dialog_whole_number(ctx, "To frame", s.to, 1, c.length);
  }
  // Sound has a frame range but no picture, so the size and format rows below do not apply.
  if (audio(s)) return;
  const auto [w, h] = stage_sides(c.doc.stage);
  grid_label(ctx, "Scale", export_label_column);
  decimal_field(ctx, "Scale", s.scale, scale_min, scale_max, " %");
  grid_label(ctx, "Width", export_label_column);
  // The scale is the one stored size. Width is a rounded copy made anew in each call, and Height
  // is plain text, so the proportions cannot drift apart.
  double width = std::round(w * s.scale / 100);
  // Written back only after an edit, because the copy is rounded: 801 px at 33 % shows 264, and
  // storing that unasked would turn the scale into about 32.96. Typing 600 on an 800 px stage
  // gives 75 %.
  if (decimal_field(ctx, "Width", width, 1, 8 * w, " px").changed)
    s.scale = std::clamp(width / w * 100, scale_min, scale_max);
  grid_label(ctx, "Height", export_label_column);
  text_line(ctx, fixed(std::round(h * s.scale / 100), 0) + " px");
  // Video has no such row, and fresh_export_state starts it with transparent off, so it stays off.
  if (s.action.id != actions::ActionId::ExportVideo) {
    grid_label(ctx, "Background", export_label_column);
    widgets::classic_checkbox(ctx, s.transparent, "Transparent");
  }
  if (s.action.id == actions::ActionId::ExportSpriteSheet) {
    grid_label(ctx, "Columns (0 = auto)", export_label_column);
    dialog_whole_number(ctx, "Columns (0 = auto)", s.columns, 0, max_columns);
    grid_label(ctx, "Padding", export_label_column);
    dialog_whole_number(ctx, "Padding", s.padding, 0, max_padding, " px");
  }
  if (s.action.id == actions::ActionId::ExportGif) {
    grid_label(ctx, "Loop", export_label_column);
    widgets::classic_checkbox(ctx, s.loop_forever, "Loop forever");
  }
  if (s.action.id == actions::ActionId::ExportVideo) {
    grid_label(ctx, "Format", export_label_column);
    video_format_choice(ctx, s);
    grid_label(ctx, "Quality (CRF, lower = better)", export_label_column);
    dialog_whole_number(ctx, "Quality (CRF, lower = better)", s.crf, 0, max_crf);
  }
}

}  // namespace

std::uint32_t export_timeline_length(const core::Document& doc) {
  std::uint32_t length = 1;
  for (const auto& layer : doc.root.layers) {
    // Sound running on past the other layers adds no frames: with a layer of 40 and an audio layer
    // of 300 the length is 40.
    if (layer->kind != core::LayerKind::Audio) length = std::max(length, layer->length);
  }
  return length;
}

ExportState fresh_export_state(actions::MenuCommand action, const core::Document& doc) {
  ExportState s;
  s.action = action;
  s.to = export_timeline_length(doc);
  // Transparency starts on for the three PNG outputs and off for GIF, video and audio; for GIF the
  // grid still offers it.
  s.transparent = action.id == actions::ActionId::ExportImage ||
                  action.id == actions::ActionId::ExportPngSequence ||
                  action.id == actions::ActionId::ExportSpriteSheet;
  s.preview_cache = std::make_shared<render::RenderCache>(render::new_render_cache());
  return s;
}

io::ExportFormat export_format(actions::MenuCommand action) {
  switch (action.id) {
    case actions::ActionId::ExportPngSequence: return io::ExportFormat::PngSequence;
    case actions::ActionId::ExportGif: return io::ExportFormat::Gif;
    case actions::ActionId::ExportSpriteSheet: return io::ExportFormat::SpriteSheet;
    case actions::ActionId::ExportAudio: return io::ExportFormat::Wav;
    case actions::ActionId::ExportVideo: return io::ExportFormat::Video;
    default: return io::ExportFormat::Png;
  }
}

std::string export_title(actions::MenuCommand action) {
  std::string label = actions::command_label(action);
  // The ellipsis takes several bytes in UTF-8, so its whole size is removed and not a single char.
  constexpr std::string_view ellipsis = "\u2026";
  while (label.ends_with(ellipsis)) label.erase(label.size() - ellipsis.size());
  return label;
}

std::pair<std::uint32_t, std::uint32_t> preview_range(const ExportState& s, std::uint32_t length) {
  std::uint32_t lo = single_image(s) ? s.from : std::min(s.from, s.to);
  std::uint32_t hi = single_image(s) ? s.from : std::max(s.from, s.to);
  // Limits each end after the two were put in order, so lo <= hi holds and callers can take hi -
  // lo + 1 without wrapping. From 12 to 3 with length 10 gives {3, 10}; a length of 0 counts as 1.
  const auto fix = [&](std::uint32_t v) {
    return std::min(std::max<std::uint32_t>(v, 1), std::max<std::uint32_t>(length, 1));
  };
  return {fix(lo), fix(hi)};
}

double preview_scale(const ExportState& s, const core::Stage& stage) {
  const auto [w, h] = stage_sides(stage);
  // The smallest of three factors wins: for 1920 × 1080 at 100 % they are 1, 0.25 and 0.25, so the
  // preview renders at 0.25. The floor is applied last and so outranks the box for extremely large
  // stages.
  return std::max(std::min({s.scale / 100, preview_max_width / w, preview_max_height / h}),
                  preview_min_scale);
}

bool export_range_valid(const ExportState& s, std::uint32_t length) {
  if (s.from == 0) return false;
  if (single_image(s)) return true;
  // Ends in the wrong order are refused here, though preview_range swaps them: 12 to 3 still
  // previews but cannot be exported. Together with the check for 0 this gives 1 <= from <= to <=
  // length.
  return s.to >= s.from && s.to <= length;
}

std::optional<std::string> export_summary(const ExportState& s, const core::Stage& stage,
                                          std::uint32_t length) {
  if (audio(s)) return std::nullopt;
  const auto [w, h] = stage_sides(stage);
  std::string text = "Output: " + fixed(std::round(w * s.scale / 100), 0) + " \u00d7 " +
                     fixed(std::round(h * s.scale / 100), 0) + " px";
  if (single_image(s)) return text;
  const auto [lo, hi] = preview_range(s, length);
  const std::uint32_t n = hi - lo + 1;
  const core::Fps fps = stage.fps;
  // A whole rate is written plainly, as 24; a fractional one also gets its quotient, as 30000/1001
  // (29.970).
  const std::string rate = fps.den == 1
                               ? std::to_string(fps.num)
                               : std::to_string(fps.num) + "/" + std::to_string(fps.den) + " (" +
                                     fixed(static_cast<double>(fps.num) / fps.den, 3) + ")";
  // The duration is den × n / num, computed in double so that the product cannot overflow: 48
  // frames at 24/1 last 2.00 s. A num of 0 is divided as 1.
  text += " \u00b7 " + std::to_string(n) + " frame(s) \u00b7 " +
          fixed(static_cast<double>(fps.den) * n / std::max<std::uint32_t>(fps.num, 1), 2) +
          " s at " + rate + " fps";
  if (s.action.id != actions::ActionId::ExportGif) return text;
  const io::FrameTiming timing = io::gif_frame_timing(fps.num, fps.den, n);
  // The set removes repeats and sorts, so frame delays such as 4, 5, 4, 4 are listed as 4 and 5
  // and not once per frame.
  const std::set<std::uint16_t> distinct(timing.delays.begin(), timing.delays.end());
  const std::vector<std::uint16_t> delays(distinct.begin(), distinct.end());
  std::string joined;
  for (const std::string& d : actions::gif_delay_texts(delays))
    joined += (joined.empty() ? "" : " and ") + d;
  text += " \u00b7 frame delays " + joined + "/100 s (GIF stores hundredths of a second) \u00b7 " +
          (s.loop_forever ? "loops forever" : "plays once");
  // Added only when the timing dropped frames, so that a file with fewer frames than the range
  // does not come as a surprise.
  if (timing.kept.size() < n) {
    text += " \u00b7 " + std::to_string(timing.kept.size()) + " of " + std::to_string(n) +
            " frames kept, evenly spread: GIF players show at most " +
            std::to_string(gif_fps_kept_every_frame) + " frames per second";
  }
  return text;
}

std::pair<std::string, std::string> export_file_type(const ExportState& s) {
  switch (s.action.id) {
    case actions::ActionId::ExportPngSequence: return {"PNG sequence (first file name)", "png"};
    case actions::ActionId::ExportGif: return {"Animated GIF", "gif"};
    case actions::ActionId::ExportSpriteSheet: return {"Sprite sheet PNG (+ .json)", "png"};
    case actions::ActionId::ExportAudio: return {"WAV audio", "wav"};
    // The one type that depends on an option as well as the action: switching the container
    // changes the extension that with_export_extension adds from then on, but not a path already
    // chosen.
    case actions::ActionId::ExportVideo: return {"Video", s.webm ? "webm" : "mp4"};
    default: return {"PNG image", "png"};
  }
}

std::filesystem::path with_export_extension(const std::filesystem::path& chosen,
                                            const ExportState& s) {
  const std::string name = chosen.filename().string();
  const std::size_t dot = name.rfind('.');
  // A dot at the very start does not count, so ".hidden" becomes ".hidden.png" for an image. Any
  // later dot does, whatever follows it: "shot.v2" is returned unchanged.
  const bool has_extension = name != ".." && dot != std::string::npos && dot > 0;
  if (has_extension) return chosen;
  std::filesystem::path with = chosen;
  // Appends to the file name itself; the / operator would have made a new path component.
  with += '.';
  with += export_file_type(s).second;
  return with;
}

io::ExportJob export_job(const ExportState& s, core::Document document,
                         std::optional<std::filesystem::path> encoder) {
  io::ExportJob job;
  job.document = std::move(document);
  job.path = s.path.value_or(std::filesystem::path{});
  job.encoder = std::move(encoder);
  job.scale = s.scale / 100;
  job.format = export_format(s.action);
  // Needs s.from >= 1, since 0 would wrap around in unsigned arithmetic; export_range_valid rules
  // that out. From 5 to 10 gives start 4 and end 10, whose difference is the 6 frames; a single
  // image at 7 gives 6 and 7.
  job.start = s.from - 1;
  job.end = single_image(s) ? s.from : s.to;
  job.columns = s.columns;
  job.padding = s.padding;
  job.crf = s.crf;
  job.transparent = s.transparent;
  job.loop_forever = s.loop_forever;
  job.container = s.webm ? io::VideoContainer::Webm : io::VideoContainer::Mp4;
  return job;
}

// Draws the parts in order and reports what was clicked; choosing the file and starting the job
// are left to the caller. Audio skips the preview, summary and range buttons and goes straight to
// its two frame fields.
std::optional<ExportChoice> export_body(ui::Context& ctx, ExportState& s, const ExportContext& c) {
  std::optional<ExportChoice> choice;
  if (!audio(s)) {
    preview_picture(ctx, s, c);
    if (sequence(s)) preview_controls(ctx, s, c);
    // Dereferenced without a check because export_summary gives none for audio alone, which this
    // branch excludes.
    text_line(ctx, *export_summary(s, c.doc.stage, c.length));
    if (s.action.id == actions::ActionId::ExportGif) {
      text_line(
          ctx,
          "The preview is drawn by the export's own renderer; the GIF file then uses at most 256 colours per frame.");
    }
    if (sequence(s)) frame_range_buttons(ctx, s, c);
  }
  export_options_grid(ctx, s, c);
  const bool video = s.action.id == actions::ActionId::ExportVideo;
  if (video && !c.encoder)
    text_line(ctx,
              "Video export needs ffmpeg on PATH (not bundled). Export a PNG sequence instead.",
              error_red);
  if (video && c.encoder) {
    text_line(ctx, "Encoder: ffmpeg found at " + io::display_text(*c.encoder));
    text_line(ctx, "MP4/H.264 has no alpha channel; for transparency export a PNG sequence.");
  }
  if (s.action.id == actions::ActionId::ExportGif && s.transparent) {
    text_line(ctx, "GIF transparency is 1-bit: pixels under 50% opacity become fully transparent.");
  }
  if (push_button(ctx, "Choose file\u2026").clicked) choice = ExportChoice::ChooseFile;
  widgets::same_line();
  text_line(ctx, s.path ? io::display_text(*s.path) : std::string("(no file chosen)"));
  // Checked after the grid and the range buttons, so the message and the button reflect edits made
  // in this very call.
  const bool valid = export_range_valid(s, c.length);
  if (!valid) text_line(ctx, "Invalid frame range.", error_red);
  if (c.job_running) text_line(ctx, "Another export is running.");
  // The encoder counts for video only; the other formats can be exported without ffmpeg.
  const bool enabled = valid && s.path && !c.job_running && (!video || c.encoder);
  const std::array<classic::DialogButton, 1> button{
      {{.label = "Export", .kind = 0, .enabled = enabled}}};
  // Tested last, so Export would replace a ChooseFile set earlier in the same call.
  if (dialog_buttons(ctx, button)) choice = ExportChoice::Export;
  return choice;
}

}  // namespace kinu::app::dialogs
