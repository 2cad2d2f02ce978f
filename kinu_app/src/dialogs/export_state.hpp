// What the Export dialog keeps while it is open: the options, the preview's frame and
// playing, and the preview's renderer cache and texture. Apart from the dialog's routines so that
// the dialog slot, which much of the shell includes, needs none of the export's headers; with
// the state of a fresh opening, which the export actions put into the slot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "actions/menu_command.hpp"
#include "ui/textures.hpp"

namespace kinu::render {
struct RenderCache;
}
namespace kinu::core {
struct Document;
}

namespace kinu::app::dialogs {

// What the preview texture holds.
struct PreviewKey {
  std::uint64_t revision = 0;
  std::uint32_t frame = 0;
  std::uint32_t width = 0;
  bool transparent = false;
  std::uint32_t height = 0;
  bool operator==(const PreviewKey&) const = default;
};

struct PreviewPlaying {
  double started_at = 0;          // the toolkit clock, seconds
  std::uint32_t start_frame = 0;  // the preview frame then
};

struct ExportState {
  actions::MenuCommand action;
  std::optional<std::filesystem::path> path;
  double scale = 100;      // percent of the stage
  std::uint32_t from = 1;  // frames counted from 1
  std::uint32_t to = 1;
  std::uint32_t columns = 0;
  std::uint32_t padding = 2;
  std::uint32_t crf = 18;
  bool transparent = false;
  bool loop_forever = true;
  bool webm = false;
  std::uint32_t preview_frame = 1;
  std::optional<PreviewPlaying> playing;
  std::shared_ptr<render::RenderCache> preview_cache;
  std::optional<PreviewKey> preview_key;
  ui::TextureHandle preview_texture;
};

// The state of a fresh opening by one of the six export actions.
ExportState fresh_export_state(actions::MenuCommand action, const core::Document& doc);

}  // namespace kinu::app::dialogs
