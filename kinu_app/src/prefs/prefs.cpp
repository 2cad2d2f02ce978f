// The default record, the applied zoom and the recent-file list.
#include "prefs/prefs.hpp"

#include <algorithm>
#include <cmath>

#include "archive/format.hpp"
#include "archive/fs.hpp"

namespace kinu::app::prefs {

std::string_view program_version() { return io::project_app_version; }

float clamped_ui_zoom(float zoom) {
  // NaN has to be caught first: its comparisons are all false, so clamp would hand it back
  // unchanged. Infinities simply land on a limit.
  if (std::isnan(zoom)) return 1.0f;
  return std::clamp(zoom, ui_zoom_min, ui_zoom_max);
}

core::BrushSettings Prefs::default_brush() {
  core::BrushSettings brush;
  brush.size = 8.0;
  return brush;
}

core::BrushSettings Prefs::default_pencil() {
  core::BrushSettings pencil;
  pencil.size = 2.0;
  pencil.smoothing = 0.4f;
  pencil.use_pressure = false;
  return pencil;
}

core::RasterBrush Prefs::default_raster_brush() {
  core::RasterBrush brush;
  brush.size = 12.0;
  return brush;
}

void add_recent_file(std::vector<std::string>& recent_files, const std::filesystem::path& path) {
  std::string entry = io::display_text(path);
  // Removing the entry before inserting it moves a reopened file to the front instead of listing
  // it twice. Matching is by exact display text, and the resize then drops the oldest entries from
  // the end.
  std::erase(recent_files, entry);
  recent_files.insert(recent_files.begin(), std::move(entry));
  if (recent_files.size() > recent_files_max) recent_files.resize(recent_files_max);
}

}  // namespace kinu::app::prefs
