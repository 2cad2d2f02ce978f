// The toolkit's context: everything the interface code reaches during a frame
// (input, memory, areas, accessibility, fonts, style, textures, cursors, window
// commands), owned by the shell for the life of the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/access.hpp"
#include "ui/areas.hpp"
#include "ui/cursors.hpp"
#include "ui/fonts.hpp"
#include "ui/geometry.hpp"
#include "ui/input.hpp"
#include "ui/memory.hpp"
#include "ui/style.hpp"
#include "ui/textures.hpp"
#include "ui/window.hpp"

namespace kinu::ui {

// Widget press tracking between frames (response module).
struct InteractionState {
  std::uint32_t held_id = 0;  // the widget a button went down on, until the release is seen
  int button = 0;
  bool dragging = false;
  bool from_touch = false;
  bool long_touched = false;
  int click_count = 0;
  double press_time = 0;
  // A secondary press sensed for a widget or area that the library does not make active for it:
  // its id, and the library's time of that press, which the release must match.
  std::uint32_t secondary_held_id = 0;
  double secondary_press_time = -1;
  std::uint32_t focused_id = 0;   // keyboard focus at the end of the last frame
  std::uint32_t tooltip_for = 0;  // the widget whose tooltip was shown in the last frame
  std::uint32_t tooltip_shown_now = 0;
  double pointer_still_since = 0;  // the pointer has not moved since then
  int touches_down = 0;
  std::unordered_map<std::uint32_t, std::uint32_t>
      auto_ids;  // next automatic id per id scope, this frame
};

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // This frame

  // Frames begun so far; the current frame's pass number.
  std::uint64_t pass() const { return pass_; }
  // The input of this frame after the hook, the plugins and the sequencer.
  const RawInput& input() const { return input_; }
  double time() const { return input_.time; }
  float pixels_per_point() const { return native_ppp_ * zoom_; }
  float native_pixels_per_point() const { return native_ppp_; }
  float zoom_factor() const { return zoom_; }
  // Takes effect from the next frame; clamped to 0.2 … 5.
  void set_zoom_factor(float zoom);
  ScreenRect screen_rect() const { return ScreenRect::from_min_size({}, input_.screen_size); }
  // Where the pointer is over the window (none when it is elsewhere or unknown).
  std::optional<Vec2> pointer_pos() const;
  // Where the primary button went down, while it is held.
  std::optional<Vec2> press_origin() const;
  bool primary_down() const;
  // How far the pointer may move and still click, points.
  float click_distance() const;
  // A text field has keyboard focus.
  bool wants_keyboard_input() const;

  // Parts

  Memory& memory() { return memory_; }
  AreaRegistry& areas() { return areas_; }
  AccessTree& access() { return access_; }
  InputPlugins& plugins() { return plugins_; }
  FontRegistry& fonts() { return fonts_; }
  Textures& textures() { return textures_; }
  Cursors& cursors() { return cursors_; }
  InteractionState& interaction() { return interaction_; }
  // Window commands of the frame about to run or running (the hook sees it too).
  WindowFrame& frame() { return *frame_; }

  void request_repaint() { frame_->request_repaint(); }
  void request_repaint_after(std::chrono::milliseconds delay) {
    frame_->request_repaint_after(delay);
  }
  Waker waker() const { return waker_; }

  // Style: one style per theme; the current theme's is in force, or the style of
  // the innermost open style scope.
  bool dark_theme() const { return dark_; }
  void set_dark_theme(bool dark) { dark_ = dark; }
  const Style& style() const { return scoped_.empty() ? theme_style() : scoped_.back().style; }
  const Style& theme_style() const { return dark_ ? *dark_style_ : *light_style_; }
  // A style in force until the matching pop, written to the library's style (and
  // its body font made current) meanwhile; scopes nest. See `StyleScope`.
  void push_style(Style style);
  void pop_style();
  std::shared_ptr<const Style> style_handle(bool dark) const {
    return dark ? dark_style_ : light_style_;
  }
  // The style of a theme for writing; copied first when someone else holds it.
  Style& style_make_mut(bool dark);

  // A face for drawing at the current scale.
  ResolvedFont font(const FontId& id) { return fonts_.resolve(id, pixels_per_point()); }
  ResolvedFont font(TextStyle s) { return font(style().text_style(s)); }

  // The accessibility tree is built from the next frame while this is on.
  void set_accessibility(bool on) { accessibility_ = on; }

  // Put on the system clipboard at the end of the frame.
  void copy_text(std::string text) { copied_text_ = std::move(text); }

  // For the shell

  void begin_frame(WindowFrame& frame, RawInput input, float native_ppp);
  // After the update, before the library renders.
  void end_frame();
  void set_frame(WindowFrame& frame) { frame_ = &frame; }
  void set_waker(Waker waker) { waker_ = std::move(waker); }
  std::optional<std::string> take_copied_text();
  // Applies the current style to the library's style record when it changed.
  void sync_style();

 private:
  std::uint64_t pass_ = 0;
  RawInput input_;
  float native_ppp_ = 1;
  float zoom_ = 1;
  Memory memory_;
  AreaRegistry areas_;
  AccessTree access_;
  InputPlugins plugins_;
  FontRegistry fonts_;
  Textures textures_;
  Cursors cursors_;
  InteractionState interaction_;
  WindowFrame idle_frame_;
  WindowFrame* frame_ = &idle_frame_;
  Waker waker_;
  bool dark_ = true;
  std::shared_ptr<Style> dark_style_;
  std::shared_ptr<Style> light_style_;
  std::shared_ptr<const Style> synced_style_;
  bool accessibility_ = false;
  std::optional<std::string> copied_text_;
  struct LibraryStyle;  // the library's style record as it was before a scope
  struct Scoped {
    Style style;
    std::unique_ptr<LibraryStyle> saved;
    bool font_pushed = false;
  };
  std::vector<Scoped> scoped_;
};

// Opens a style scope for its lifetime: the current style changed by `modify`.
class StyleScope {
 public:
  StyleScope(Context& ctx, const StyleModifier& modify);
  StyleScope(Context& ctx, Style style);
  ~StyleScope();
  StyleScope(const StyleScope&) = delete;
  StyleScope& operator=(const StyleScope&) = delete;

 private:
  Context& ctx_;
};

}  // namespace kinu::ui
