// What opening, saving, importing and exporting compute without an interface: the project
// thumbnail, where an imported sound starts, the frame an SVG export shows, and the texts that
// report an SVG import or export.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color.hpp"
#include "doc/session.hpp"
#include "model.hpp"
#include "notices/notices.hpp"
#include "render.hpp"
#include "svg/svg.hpp"

namespace kinu::app::doc {

// The thumbnail's longer side, pixels; a smaller stage keeps its own size.
inline constexpr double thumbnail_max_side = 256.0;

struct PixelSize {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool operator==(const PixelSize&) const = default;
};
// round(W × s) × round(H × s) with s = min(256 ÷ max(W, H), 1), each side at least 1.
PixelSize thumbnail_size(std::uint32_t stage_width, std::uint32_t stage_height);

// Frame 0 of the main timeline on the stage colour, as a fast PNG; none when it cannot be
// rendered or encoded (the project is then saved without one).
std::optional<core::Bytes> render_thumbnail(render::RenderCache& cache,
                                            const core::Document& document);

// The frame's time in 48 kHz samples, rounded up: ceil(frame × den × 48000 ÷ num).
std::uint64_t sound_start_sample(std::uint32_t frame, core::Fps fps);
// The first audio layer of the list from the top, where placed sounds go.
std::optional<core::LayerId> first_audio_layer(const core::LayerList& layers);

// The warning after opening a project whose main timeline holds `keys` camera keyframes without
// a view; `classic` names the menu path directly, else first the Classic preset that has it.
std::string camera_keys_warning(std::size_t keys, bool classic, std::string_view classic_preset);

// The file name's stem, or "SVG" when it is empty or only white space.
std::string svg_layer_name(const std::filesystem::path& path);

struct NoticeText {
  notices::NoticeLevel level = notices::NoticeLevel::Info;
  std::string text;
  bool operator==(const NoticeText&) const = default;
};
// The note texts, each with its repeat count appended.
std::vector<std::string> svg_note_texts(io::SvgNotes notes);
// The report of an SVG import of `shapes` shapes (none: nothing could be imported).
NoticeText svg_import_notice(std::size_t shapes, std::string_view name,
                             const std::vector<std::string>& notes);

// The frame of the main timeline that an SVG export of the session shows: the current frame, or
// while a symbol is edited the frame at which the outermost one was entered (0 without one).
std::uint32_t main_timeline_frame(const DocSession& session);
// The report of an SVG export of `frame` (from 0) to `path`, from the export's notes, whose last
// is the verification line.
NoticeText svg_export_notice(std::uint32_t frame, std::string_view path,
                             const std::vector<std::string>& notes);

}  // namespace kinu::app::doc
