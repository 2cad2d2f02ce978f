// The reference for the start-up benchmark: a window of the same toolkit with nothing in it,
// which draws one frame, saves the next as a screenshot the way the studio does and exits.
// Usage: bench_bare_window OUT.png
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/screenshot.hpp"
#include "ui/context.hpp"
#include "ui/shell.hpp"

namespace {

class BareWindow : public kinu::ui::AppInterface {
 public:
  BareWindow(std::filesystem::path out, kinu::ui::Waker waker)
      : out_(std::move(out)), waker_(std::move(waker)) {}

  void update(kinu::ui::Context&, kinu::ui::WindowFrame& frame) override {
    ++frames_;
    if (saved_->load()) {
      frame.close();
      return;
    }
    // As `--frames 1`: one frame drawn, the next one captured.
    if (frames_ == 2) {
      frame.request_screenshot(
          [out = out_, saved = saved_, waker = waker_](kinu::ui::WindowImage image) {
            kinu::app::screenshot_writer(out, *saved, waker, image);
          });
    }
    frame.request_repaint();
  }

 private:
  std::filesystem::path out_;
  kinu::ui::Waker waker_;
  std::shared_ptr<std::atomic<bool>> saved_ = std::make_shared<std::atomic<bool>>(false);
  int frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: bench_bare_window OUT.png\n", stderr);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  kinu::ui::WindowDesc desc;
  desc.title = "bare window";
  desc.app_id = "bare-window";
  // Its window state beside the studio's when a settings folder is given, so that a benchmark
  // that empties the folder starts both afresh.
  const char* config_dir = std::getenv("KINU_CONFIG_DIR");
  const auto state =
      (config_dir != nullptr && *config_dir != '\0' ? std::filesystem::path(config_dir)
                                                    : std::filesystem::temp_directory_path()) /
      "bench-bare-window-state.ron";
  auto result = kinu::ui::run_native(
      desc, state,
      [&out](kinu::ui::CreationContext& context)
          -> std::expected<std::unique_ptr<kinu::ui::AppInterface>, kinu::ui::UiError> {
        return std::make_unique<BareWindow>(out, context.ctx->waker());
      });
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().text.c_str());
    return 1;
  }
  return 0;
}
