// The Export dialog of the six export actions: its options, the live preview drawn by the
// export's own renderer (a texture re-rendered only when what it shows changes), the summary,
// the checks that enable Export, and the job it hands to the export runner.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "actions/menu_command.hpp"
#include "dialogs/export_state.hpp"
#include "export/export.hpp"
#include "export/job.hpp"
#include "model.hpp"
#include "render.hpp"
#include "ui/context.hpp"
#include "ui/textures.hpp"

namespace kinu::app::dialogs {

// The largest length of the main timeline's layers that are not audio, at least 1.
std::uint32_t export_timeline_length(const core::Document& doc);
io::ExportFormat export_format(actions::MenuCommand action);
// The window title and the job's label: the action's label without its trailing "…".
std::string export_title(actions::MenuCommand action);

// The frames the preview runs over: [from, from] for a single image, else the range in either
// order, each end kept within 1 … length.
std::pair<std::uint32_t, std::uint32_t> preview_range(const ExportState& s, std::uint32_t length);
// The preview's render scale: the export scale, at most 480 × 270 pixels, at least 0.001.
double preview_scale(const ExportState& s, const core::Stage& stage);
bool export_range_valid(const ExportState& s, std::uint32_t length);
// "Output: …" for the format; none for audio.
std::optional<std::string> export_summary(const ExportState& s, const core::Stage& stage,
                                          std::uint32_t length);
// The chosen file with the format's extension added when its name has none.
std::filesystem::path with_export_extension(const std::filesystem::path& chosen,
                                            const ExportState& s);
// The file type name and extension of the save dialog's filter.
std::pair<std::string, std::string> export_file_type(const ExportState& s);
// The job of the state over the document copy.
io::ExportJob export_job(const ExportState& s, core::Document document,
                         std::optional<std::filesystem::path> encoder);

struct ExportContext {
  const core::Document& doc;
  std::uint64_t revision = 0;
  std::uint32_t length = 1;
  std::uint32_t current_frame = 1;  // the session's, counted from 1
  std::optional<std::filesystem::path> encoder;
  bool job_running = false;
};
enum class ExportChoice : std::uint8_t { ChooseFile, Export };
// One frame of the body.
std::optional<ExportChoice> export_body(ui::Context& ctx, ExportState& s, const ExportContext& c);

}  // namespace kinu::app::dialogs
