// The application object: owns everything the studio keeps for one run and
// moves it forward once per frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launch.hpp"
#include "model.hpp"
#include "ui/shell.hpp"

namespace kinu::app {

// The part of a panel edit's merge key that names the edited elements: "_12_15" for 15 and 12
// (ascending, no repeats), so that one edit of the same elements keeps one key.
std::string merge_ids_text(std::vector<core::ElementId> ids);

class App final : public ui::AppInterface {
 public:
  App(ui::CreationContext& context, LaunchOptions options);

  void update(ui::Context& ctx, ui::Frame& frame) override;

 private:
  void screenshot_step(ui::Frame& frame);
  void draw_workspace(ui::Context& ctx);

  LaunchOptions options_;
  std::uint64_t frame_count_ = 0;
  bool exiting_ = false;

  std::optional<std::filesystem::path> screenshot_path_;
  std::uint32_t screenshot_frames_left_ = default_screenshot_frames;
  bool screenshot_requested_ = false;
  std::shared_ptr<std::atomic<bool>> screenshot_done_ = std::make_shared<std::atomic<bool>>(false);
  bool exit_after_screenshot_ = false;
};

}  // namespace kinu::app
