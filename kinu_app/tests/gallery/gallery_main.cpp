// The widget gallery program (built with the tests, not shipped): shows the gallery in one
// visual, or writes a screenshot of it in each of the three.
//
//   kinu_gallery [--visuals dark|light|classic|classic-light] [--kit] [--screenshot-dir DIR]
//   [--frames N]
//
// With --kit the page is the Classic kit's; screenshots write gallery-dark.png,
// gallery-light.png, gallery-classic.png, classic-kit-dark.png and classic-kit-light.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gallery/classic_kit_page.hpp"
#include "gallery/gallery.hpp"
#include "png_file.hpp"
#include "ui/shell.hpp"

namespace {

using kinu::app::gallery::Visuals;

// One screen of the gallery: a page in a look.
struct Screen {
  Visuals visuals;
  bool kit = false;
  // Joined to the screenshot directory. It may stay empty for a --visuals run, because main
  // replaces the whole list before a screenshot run reads it.
  std::string file;  // its screenshot's name
};

// The screen list must not be empty: update indexes it without a check.
struct Options {
  std::vector<Screen> screens{{Visuals::Dark, false, "gallery-dark.png"}};
  // Having a value is what switches the program to screenshot mode; the hook and update both test
  // it.
  std::optional<std::filesystem::path> screenshot_dir;
  int frames = 12;  // frames drawn before a screenshot, so every face is baked
};

// Compares with the names visuals_name returns, so the spellings live in one place. The match is
// exact, and a new look must be added to this list to be accepted.
std::optional<Visuals> visuals_from(const std::string& name) {
  for (Visuals v : {Visuals::Dark, Visuals::Light, Visuals::Classic, Visuals::ClassicLight}) {
    if (kinu::app::gallery::visuals_name(v) == name) return v;
  }
  return std::nullopt;
}

class GalleryApp : public kinu::ui::AppInterface {
 public:
  explicit GalleryApp(Options options) : options_(std::move(options)) {}

  // For screenshots the pointer rests on the hover-text sample, so its tooltip sits beside it.
  void raw_input_hook(kinu::ui::Context&, kinu::ui::RawInput& input) override {
    if (!options_.screenshot_dir) return;
    // Real mouse and key input would change the picture, so everything but focus events is dropped
    // before the pointer is placed.
    std::erase_if(input.events, [](const kinu::ui::Event& e) {
      return !std::holds_alternative<kinu::ui::FocusEvent>(e);
    });
    // Uses the rectangle stored by the last update, and sends no pointer while that rectangle is
    // not positive.
    if (marks_.tooltip_widget.is_positive())
      input.events.push_back(kinu::ui::PointerMovedEvent{marks_.tooltip_widget.center()});
  }

  void update(kinu::ui::Context& ctx, kinu::ui::WindowFrame& frame) override {
    const Screen& screen = options_.screens[current_];
    kinu::app::gallery::apply_visuals(ctx, screen.visuals);
    if (screen.kit) {
      kinu::app::gallery::draw_classic_kit(ctx, kit_);
      // Clears the gallery's marks, so the pointer is not sent to a spot from an earlier page.
      marks_ = {};
    } else {
      marks_ = kinu::app::gallery::draw_gallery(ctx, state_, screen.visuals);
    }
    if (!options_.screenshot_dir) return;
    // The countdown moves only when update runs, so each frame asks for the next one.
    frame.request_repaint();
    // With the default 12, eleven updates of a screen return here and the twelfth asks for the
    // picture.
    if (++frames_ < options_.frames) return;
    const auto path = *options_.screenshot_dir / screen.file;
    // The path is captured by value because current_ moves on below and this local ends with the
    // call.
    frame.request_screenshot([path, this](kinu::ui::WindowImage image) {
      if (kinu::app::testing::write_png_file(path, image)) {
        std::fprintf(stderr, "screenshot saved to %s\n", path.string().c_str());
      } else {
        std::fprintf(stderr, "screenshot failed: %s\n", path.string().c_str());
        failed_ = true;
      }
    });
    // The next screen gets a full countdown of its own.
    frames_ = 0;
    if (++current_ == options_.screens.size()) frame.close();
  }

  bool failed() const { return failed_; }

 private:
  Options options_;
  kinu::app::gallery::GalleryState state_;
  kinu::app::gallery::KitState kit_;
  kinu::app::gallery::GalleryMarks marks_;
  std::size_t current_ = 0;
  int frames_ = 0;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool kit = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--visuals" && i + 1 < argc) {
      const auto v = visuals_from(argv[++i]);
      if (!v) {
        std::fprintf(stderr, "unknown visuals '%s' (dark, light, classic or classic-light)\n",
                     argv[i]);
        return 2;
      }
      // The kit flag is filled in after the loop, so --kit works before or after --visuals.
      options.screens = {{*v, false, ""}};
    } else if (arg == "--kit") {
      kit = true;
    } else if (arg == "--screenshot-dir" && i + 1 < argc) {
      options.screenshot_dir = argv[++i];
    } else if (arg == "--frames" && i + 1 < argc) {
      // atoi gives 0 for text that is no number, so "abc", 0 and -5 all become 1.
      options.frames = std::max(1, std::atoi(argv[++i]));
    } else {
      // An option that needs a value but comes last also ends up here, since its branch asks for a
      // following argument.
      std::fprintf(
          stderr,
          "usage: kinu_gallery [--visuals dark|light|classic|classic-light] [--kit] [--screenshot-dir DIR] [--frames N]\n");
      return 2;
    }
  }
  for (Screen& screen : options.screens) screen.kit = kit;
  if (options.screenshot_dir) {
    // A screenshot run takes this fixed list, so --visuals and --kit have no effect on it.
    options.screens = {{Visuals::Dark, false, "gallery-dark.png"},
                       {Visuals::Light, false, "gallery-light.png"},
                       {Visuals::Classic, false, "gallery-classic.png"},
                       {Visuals::Classic, true, "classic-kit-dark.png"},
                       {Visuals::ClassicLight, true, "classic-kit-light.png"}};
    std::error_code ec;
    std::filesystem::create_directories(*options.screenshot_dir, ec);
  }
  kinu::ui::WindowDesc desc;
  desc.title = "Widget gallery";
  desc.activate = false;
  GalleryApp* app = nullptr;
  // A temporary state file, removed after the run, keeps one run's window state from reaching the
  // next.
  const auto state = std::filesystem::temp_directory_path() / "kinu-gallery-window-state.ini";
  auto result = kinu::ui::run_native(
      desc, state,
      [&](kinu::ui::CreationContext&)
          -> std::expected<std::unique_ptr<kinu::ui::AppInterface>, kinu::ui::UiError> {
        auto made = std::make_unique<GalleryApp>(options);
        app = made.get();
        return made;
      });
  // Removal comes before the result is checked, so it happens on failure too; the error code keeps
  // a missing file from throwing.
  std::error_code ec;
  std::filesystem::remove(state, ec);
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().text.c_str());
    return 1;
  }
  return 0;
}
