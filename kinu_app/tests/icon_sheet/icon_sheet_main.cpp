// The icon sheet program (built with the tests, not shipped): shows every icon, or writes a
// screenshot of the sheet.
//
//   kinu_icon_sheet [--sizes 16,24,32] [--visuals dark,light] [--screenshot FILE] [--frames N]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "icon_sheet/icon_sheet.hpp"
#include "png_file.hpp"
#include "ui/shell.hpp"

namespace {

using kinu::app::icon_sheet::SheetOptions;

struct Options {
  SheetOptions sheet;
  std::optional<std::filesystem::path> screenshot;
  int frames = 8;  // frames drawn before the screenshot, so that the label face is baked
};

// Empty text gives an empty list, and an empty part between two commas is kept: "16,,24" gives
// three parts, the middle one empty.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

// Reads flags and values in pairs, so a well-formed line has an odd argc: the program name plus
// pairs. With argc 3 the loop runs once and the result is true; a flag without its value makes
// argc 2, the loop is skipped and the result is false.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--sizes") {
      o.sheet.sizes.clear();
      for (const std::string& s : split(value))
        o.sheet.sizes.push_back(std::strtof(s.c_str(), nullptr));
    } else if (flag == "--visuals") {
      o.sheet.dark.clear();
      // Any word other than "dark" counts as light, and the order given becomes the order of the
      // columns.
      for (const std::string& v : split(value)) o.sheet.dark.push_back(v == "dark");
    } else if (flag == "--screenshot") {
      o.screenshot = value;
    } else if (flag == "--frames") {
      o.frames = std::atoi(value.c_str());
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

class SheetApp : public kinu::ui::AppInterface {
 public:
  explicit SheetApp(Options options) : options_(std::move(options)) {}

  void update(kinu::ui::Context& ctx, kinu::ui::WindowFrame& frame) override {
    kinu::app::icon_sheet::draw_icon_sheet(ctx, options_.sheet);
    if (!options_.screenshot) return;
    // Keeps frames coming without input, both to reach the frame count and to give Closing an
    // update after the image is written.
    frame.request_repaint();
    // Testing for equality after the increment asks for one screenshot only: with 8 frames the
    // eighth update asks and the ninth returns here.
    if (++frames_ != options_.frames) return;
    frame.request_screenshot([this](kinu::ui::WindowImage image) {
      failed_ = !kinu::app::testing::write_png_file(*options_.screenshot, image);
      std::fprintf(stderr, failed_ ? "screenshot failed: %s\n" : "screenshot saved to %s\n",
                   options_.screenshot->string().c_str());
      // Set after a failed write too, so that the window still closes; main turns failed_ into the
      // exit code.
      done_ = true;
    });
  }

  bool done() const { return done_; }
  bool failed() const { return failed_; }

 private:
  Options options_;
  int frames_ = 0;
  bool done_ = false;
  bool failed_ = false;
};

// Closes the window once the screenshot is written.
class Closing : public kinu::ui::AppInterface {
 public:
  // The pointer is not owned: the SheetApp must outlive the window.
  explicit Closing(SheetApp* app) : app_(app) {}
  void update(kinu::ui::Context& ctx, kinu::ui::WindowFrame& frame) override {
    app_->update(ctx, frame);
    if (app_->done()) frame.close();
  }

 private:
  SheetApp* app_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fputs(
        "usage: kinu_icon_sheet [--sizes 16,24,32] [--visuals dark,light] [--screenshot FILE] [--frames N]\n",
        stderr);
    return 2;
  }
  kinu::ui::WindowDesc desc;
  desc.title = "Icon sheet";
  desc.activate = false;
  SheetApp app(std::move(options));
  const auto state =
      std::filesystem::temp_directory_path() / "kinu-icon-sheet" / "window_state.ini";
  auto result = kinu::ui::run_native(
      desc, state,
      [&](kinu::ui::CreationContext&)
          -> std::expected<std::unique_ptr<kinu::ui::AppInterface>, kinu::ui::UiError> {
        // The shell takes ownership of the app it is given, so it gets this thin wrapper while the
        // SheetApp stays in main, where failed() can still be read after the window has closed.
        return std::make_unique<Closing>(&app);
      });
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().text.c_str());
    return 1;
  }
  return app.failed() ? 1 : 0;
}
