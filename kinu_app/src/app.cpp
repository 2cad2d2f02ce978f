#include "app.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "png.hpp"
#include "util.hpp"

namespace kinu::app {
namespace {

std::expected<void, std::string> write_png_file(const std::filesystem::path& path, const ui::WindowImage& image) {
  auto png = io::encode_png(image.width, image.height, image.rgba, true);
  if (!png) return std::unexpected(io::io_error_text(png.error()));
  auto tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("cannot write '" + tmp.string() + "'");
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    if (!out.flush()) return std::unexpected("cannot write '" + tmp.string() + "'");
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace

std::string merge_ids_text(std::vector<core::ElementId> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string out;
  for (auto id : ids) {
    out += '_';
    out += std::to_string(id.value);
  }
  return out;
}

App::App(ui::CreationContext&, LaunchOptions options) : options_(std::move(options)) {
  if (options_.screenshot) {
    screenshot_path_ = options_.screenshot->path;
    screenshot_frames_left_ = options_.screenshot->frames;
  }
  exit_after_screenshot_ = options_.exit_after_screenshot;
}

void App::update(ui::Context& ctx, ui::Frame& frame) {
  ++frame_count_;
  if (frame.close_requested()) exiting_ = true;

  if (frame_count_ % 30 == 1) frame.set_title(std::string("Untitled 1 \u2014 ") + std::string(app_title));
  draw_workspace(ctx);
  screenshot_step(frame);

  if (screenshot_done_->exchange(false)) {
    screenshot_path_.reset();
    if (exit_after_screenshot_) {
      exiting_ = true;
      frame.close();
    }
  }
  frame.request_repaint_after(std::chrono::seconds(5));
}

void App::screenshot_step(ui::Frame& frame) {
  if (!screenshot_path_) return;
  if (screenshot_frames_left_ > 0) {
    --screenshot_frames_left_;
    frame.request_repaint();
    return;
  }
  if (screenshot_requested_) return;
  screenshot_requested_ = true;
  frame.request_screenshot([path = *screenshot_path_, done = screenshot_done_](ui::WindowImage image) {
    auto written = write_png_file(path, image);
    if (written) {
      std::fprintf(stderr, "screenshot saved to %s\n", path.string().c_str());
    } else {
      std::fprintf(stderr, "screenshot failed: %s\n", written.error().c_str());
    }
    done->store(true);
  });
  frame.request_repaint();
}

void App::draw_workspace(ui::Context&) {
  if (ImGui::BeginMainMenuBar()) {
    if (ImGui::BeginMenu("File")) ImGui::EndMenu();
    if (ImGui::BeginMenu("Edit")) ImGui::EndMenu();
    if (ImGui::BeginMenu("View")) ImGui::EndMenu();
    if (ImGui::BeginMenu("Help")) ImGui::EndMenu();
    ImGui::EndMainMenuBar();
  }
}

}  // namespace kinu::app
