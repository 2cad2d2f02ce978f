// Thumbnails, sound placement times and the report texts of the SVG import and export.
#include "doc/import_flow.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>

#include "eval.hpp"
#include "text.hpp"
#include "util/png.hpp"

namespace kinu::app::doc {

// Computes the project thumbnail, sound placement and user-facing texts for opening, saving,
// importing and exporting, without changing a document or session. For the thumbnail, the stage
// size is scaled down, frame 0 is evaluated and rendered, and the pixels are encoded as PNG. For
// SVG reports, the notes become strings, which the import and export notices shorten into one
// message whose level depends on whether anything was left to report.
PixelSize thumbnail_size(std::uint32_t stage_width, std::uint32_t stage_height) {
  const double w = std::max<std::uint32_t>(stage_width, 1);
  const double h = std::max<std::uint32_t>(stage_height, 1);
  // The cap of 1 prevents enlargement. A 1920 × 1080 stage gives 256 × 144; for 10000 × 10 the
  // height rounds to 0 and is raised to 1.
  const double s = std::min(thumbnail_max_side / std::max(w, h), 1.0);
  // Both sides are at most 256 after scaling, so the conversions cannot overflow.
  return PixelSize{std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(w * s))),
                   std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(h * s)))};
}

std::optional<core::Bytes> render_thumbnail(render::RenderCache& cache,
                                            const core::Document& document) {
  const core::Stage& stage = document.stage;
  // thumbnail_size would accept a zero side as 1, but the scale factors below divide by the real
  // stage size.
  if (stage.width == 0 || stage.height == 0) return std::nullopt;
  const PixelSize size = thumbnail_size(stage.width, stage.height);
  render::RenderOptions options;
  // Each axis has its own scale because the sides were rounded separately. A 1000 × 333 stage
  // becomes 256 × 85, so the vertical factor is slightly below 0.256 and the stage still fills the
  // image exactly.
  options.transform.a = static_cast<double>(size.width) / stage.width;
  options.transform.d = static_cast<double>(size.height) / stage.height;
  options.stage_width = stage.width;
  options.stage_height = stage.height;
  options.width = size.width;
  options.height = size.height;
  options.fill_stage = true;
  options.stage_color = stage.background;
  std::vector<std::uint8_t> rgba;
  try {
    const core::EvalScene scene = core::evaluate(document, core::TimelineRef::root(), 0, {});
    auto pixmap = render::render_to_pixmap(cache, document, scene, options);
    if (!pixmap) return std::nullopt;
    // PNG stores colour that is not multiplied by alpha, so the rendered pixels are converted
    // first.
    rgba = render::unpremultiply(*pixmap);
  } catch (const std::bad_alloc&) {
    // Running out of memory is treated like a failed render: the result is no thumbnail.
    return std::nullopt;
  }
  auto png = io::encode_png(size.width, size.height, rgba, true);
  if (!png) return std::nullopt;
  return std::move(*png);
}

std::uint64_t sound_start_sample(std::uint32_t frame, core::Fps fps) {
  if (fps.num == 0) return 0;
  // Adding num - 1 before dividing rounds up. Frame 1 at 30000/1001 fps lies at 1601.6 samples and
  // gives 1602.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(frame) * fps.den * 48'000u;
  // A frame index and a 32-bit denominator keep this below 2^80; the quotient fits 64 bits.
  return static_cast<std::uint64_t>((scaled + fps.num - 1) / fps.num);
}

std::optional<core::LayerId> first_audio_layer(const core::LayerList& layers) {
  for (const auto& l : layers) {
    if (l->kind == core::LayerKind::Audio) return l->id;
  }
  return std::nullopt;
}

std::string camera_keys_warning(std::size_t keys, bool classic, std::string_view classic_preset) {
  constexpr std::string_view repair_path =
      "Modify \u203a Timeline \u203a Repair Camera Keyframes\u2026";
  // Either text becomes the subject of "shows what a repair would do"; the longer one ends with a
  // comma to close its inserted clause.
  const std::string hint = classic
                               ? std::string(repair_path)
                               : "the " + std::string(classic_preset) +
                                     " workspace (chosen under Window \u203a Workspace), then " +
                                     std::string(repair_path) + ",";
  return std::to_string(keys) +
         " camera keyframe(s) were saved by an older version without a view and show the whole stage. Nothing was "
         "changed; " +
         hint + " shows what a repair would do.";
}

std::string svg_layer_name(const std::filesystem::path& path) {
  const std::string stem = core::lossy_utf8(path.stem().string());
  // Trimming serves only the test; a name with other characters keeps its outer spaces.
  if (core::trim_white_space(stem).empty()) return "SVG";
  return stem;
}

// The notes are taken by value, so the repeat counts are added to this function's own copy.
std::vector<std::string> svg_note_texts(io::SvgNotes notes) {
  io::append_repeat_counts(notes);
  std::vector<std::string> texts;
  texts.reserve(notes.notes.size());
  for (const auto& note : notes.notes) texts.push_back(io::svg_note_text(note));
  return texts;
}

namespace {

// The first `shown` notes joined by "; ", then " (+{k} more)" for the k left out.
std::string listed_notes(std::span<const std::string> notes, std::size_t shown) {
  std::string listed;
  // Five notes with three shown give "a; b; c (+2 more)".
  for (std::size_t i = 0; i < notes.size() && i < shown; ++i)
    listed += (i == 0 ? "" : "; ") + notes[i];
  if (notes.size() > shown) listed += " (+" + std::to_string(notes.size() - shown) + " more)";
  return listed;
}

}  // namespace

NoticeText svg_import_notice(std::size_t shapes, std::string_view name,
                             const std::vector<std::string>& notes) {
  std::string quoted = "'";
  quoted += name;
  quoted += '\'';
  // Without shapes every note is given in full, since together they explain why nothing arrived;
  // otherwise at most three are listed.
  if (shapes == 0) {
    std::string joined;
    for (const auto& n : notes) joined += (joined.empty() ? "" : " ") + n;
    return {notices::NoticeLevel::Warn, quoted + " has no shapes that can be imported. " + joined};
  }
  const std::string head = "Imported " + std::to_string(shapes) + " shape(s) from " + quoted + ".";
  if (notes.empty()) return {notices::NoticeLevel::Done, head};
  constexpr std::size_t shown_notes = 3;
  return {notices::NoticeLevel::Warn,
          head + " Not imported or changed: " + listed_notes(notes, shown_notes)};
}

std::uint32_t main_timeline_frame(const DocSession& session) {
  if (session.edit_context.is_root()) return session.current_frame;
  return session.edit_path.empty() ? 0 : session.edit_path.front().frame;
}

NoticeText svg_export_notice(std::uint32_t frame, std::string_view path,
                             const std::vector<std::string>& notes) {
  // Frames are counted from 1 for the user; widening first keeps the largest 32-bit frame from
  // wrapping to 0.
  const std::string head = "Exported frame " + std::to_string(std::uint64_t{frame} + 1) + " to " +
                           std::string(path) + " (verified).";
  // The last note is the verification line, which the head already sums up.
  const std::span<const std::string> others =
      std::span(notes).first(notes.empty() ? 0 : notes.size() - 1);
  // With four notes the last is dropped, two are listed and "(+1 more)" follows. With one note or
  // none, nothing remains and the level is Done.
  if (others.empty()) return {notices::NoticeLevel::Done, head};
  constexpr std::size_t shown_notes = 2;
  return {notices::NoticeLevel::Warn,
          head + " Converted or left out: " + listed_notes(others, shown_notes)};
}

}  // namespace kinu::app::doc
