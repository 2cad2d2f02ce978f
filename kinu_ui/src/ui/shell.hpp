// The native window shell: one SDL2 window with an OpenGL context running the
// toolkit's frame loop: input through the hook and plugins, fonts baked between
// frames, the areas, cursors, clipboard, window commands and screenshots.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/error.hpp"
#include "ui/input.hpp"
#include "ui/window.hpp"
#include "ui/window_icon.hpp"

namespace kinu::ui {

// Named only: the application reaches the frame's context by reference, so that its header need
// not bring the toolkit context to every source that includes it.
class Context;

struct WindowDesc {
  std::string title;
  std::string app_id;
  int inner_width = 1600;  // logical points
  int inner_height = 960;
  int min_width = 960;
  int min_height = 600;
  bool activate = true;
  bool accepts_drops = true;
  // The window opens at the size, place and maximised state kept in the window-state file, where
  // its title bar still lies on a display (else at the kept size in the middle of the primary
  // display, and with none kept at the inner size there)...
  bool restore_geometry = true;
  // ...and the ones it has when it closes are kept there.
  bool keep_geometry = true;
  std::optional<IconImage> icon;  // set before the first frame
};

class AppInterface {
 public:
  virtual ~AppInterface() = default;
  // Once per frame, before the frame runs, with the frame's raw input (the window's
  // events): may add, remove or change events. The input plugins run after it.
  virtual void raw_input_hook(Context& ctx, RawInput& input) {
    (void)ctx;
    (void)input;
  }
  virtual void update(Context& ctx, WindowFrame& frame) = 0;
  // Runs once when the loop ends, before the window goes away.
  virtual void on_exit() {}
};

struct CreationContext {
  void* window = nullptr;  // the SDL window, for code that must place or query it
  Context* ctx = nullptr;
};

using AppCreator =
    std::function<std::expected<std::unique_ptr<AppInterface>, UiError>(CreationContext&)>;

// Puts a file drop into the running window's event queue, as the window system does when a file
// is dropped on the window: a later frame lists it among its dropped files, after the drops that
// arrived before it. Call it on the GUI thread while the window runs; automated runs and tests
// drop files this way.
void post_file_drop(const std::filesystem::path& path);

// Opens the window and runs frames until it closes. Errors describe why the window
// could not run. The toolkit's window state, the persisted interface memory among
// it, is read from and written to `state_file`.
std::expected<void, UiError> run_native(const WindowDesc& desc,
                                        const std::filesystem::path& state_file,
                                        const AppCreator& create);

}  // namespace kinu::ui
