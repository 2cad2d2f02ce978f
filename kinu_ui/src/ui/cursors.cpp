#include "ui/cursors.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <imgui.h>

#include <algorithm>
#include <vector>

namespace kinu::ui {
namespace {

// The window system has no grab or zoom cursors; the nearest standard ones stand in.
SDL_SystemCursor system_cursor(CursorIcon icon) {
  switch (icon) {
    case CursorIcon::Default: return SDL_SYSTEM_CURSOR_ARROW;
    case CursorIcon::PointingHand: return SDL_SYSTEM_CURSOR_HAND;
    case CursorIcon::Text: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorIcon::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorIcon::Move: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorIcon::Grab: return SDL_SYSTEM_CURSOR_HAND;
    case CursorIcon::Grabbing: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorIcon::ResizeHorizontal: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorIcon::ResizeVertical: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorIcon::ResizeNwSe: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorIcon::ResizeNeSw: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorIcon::ZoomIn: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorIcon::ZoomOut: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorIcon::NotAllowed: return SDL_SYSTEM_CURSOR_NO;
    case CursorIcon::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case CursorIcon::None: return SDL_SYSTEM_CURSOR_ARROW;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

}  // namespace

std::optional<CustomCursor> CustomCursor::from_rgba(std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> rgba, std::uint32_t hot_x,
                                                    std::uint32_t hot_y) {
  constexpr std::uint32_t max_side = 1024;
  if (width == 0 || height == 0 || width > max_side || height > max_side) return std::nullopt;
  if (static_cast<std::size_t>(width) * height * 4 != rgba.size()) return std::nullopt;
  // The surface only borrows the pixels while the cursor is made from them.
  std::vector<std::uint8_t> pixels(rgba.begin(), rgba.end());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(width),
                                                            static_cast<int>(height), 32, static_cast<int>(width * 4),
                                                            SDL_PIXELFORMAT_RGBA32);
  if (!surface) return std::nullopt;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, static_cast<int>(std::min(hot_x, width - 1)),
                                             static_cast<int>(std::min(hot_y, height - 1)));
  SDL_FreeSurface(surface);
  if (!cursor) return std::nullopt;
  CustomCursor result;
  result.cursor_ = std::shared_ptr<void>(cursor, [](void* c) { SDL_FreeCursor(static_cast<SDL_Cursor*>(c)); });
  result.hot_x_ = std::min(hot_x, width - 1);
  result.hot_y_ = std::min(hot_y, height - 1);
  return result;
}

std::optional<ShownCursor> window_system_cursor(void* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  Display* display = info.info.x11.display;
  int event_base = 0;
  int error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) return std::nullopt;
  XSync(display, False);
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) return std::nullopt;
  std::optional<ShownCursor> shown;
  constexpr unsigned max_side = 4096;
  if (image->width > 0 && image->height > 0 && image->width <= max_side && image->height <= max_side) {
    ShownCursor c;
    c.width = image->width;
    c.height = image->height;
    c.hot_x = image->xhot;
    c.hot_y = image->yhot;
    const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
    c.rgba.reserve(count * 4);
    // Premultiplied ARGB, one per long; the colour channels go back to straight alpha.
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned long argb = image->pixels[i];
      const unsigned a = argb >> 24 & 0xff;
      const auto straight = [a](unsigned v) -> std::uint8_t {
        if (a == 0) return 0;
        return static_cast<std::uint8_t>(std::min(255u, (v * 255 + a / 2) / a));
      };
      c.rgba.push_back(straight(argb >> 16 & 0xff));
      c.rgba.push_back(straight(argb >> 8 & 0xff));
      c.rgba.push_back(straight(argb & 0xff));
      c.rgba.push_back(static_cast<std::uint8_t>(a));
    }
    shown = std::move(c);
  }
  XFree(image);
  return shown;
}

Cursors::Cursors() = default;

Cursors::~Cursors() {
  for (void* c : system_) {
    if (c) SDL_FreeCursor(static_cast<SDL_Cursor*>(c));
  }
}

CursorIcon Cursors::toolkit_choice() const {
  switch (ImGui::GetMouseCursor()) {
    case ImGuiMouseCursor_None: return CursorIcon::None;
    case ImGuiMouseCursor_TextInput: return CursorIcon::Text;
    case ImGuiMouseCursor_ResizeAll: return CursorIcon::Move;
    case ImGuiMouseCursor_ResizeNS: return CursorIcon::ResizeVertical;
    case ImGuiMouseCursor_ResizeEW: return CursorIcon::ResizeHorizontal;
    case ImGuiMouseCursor_ResizeNESW: return CursorIcon::ResizeNeSw;
    case ImGuiMouseCursor_ResizeNWSE: return CursorIcon::ResizeNwSe;
    case ImGuiMouseCursor_Hand: return CursorIcon::PointingHand;
    case ImGuiMouseCursor_NotAllowed: return CursorIcon::NotAllowed;
    default: return CursorIcon::Default;
  }
}

void move_system_pointer(void* window, int x, int y) {
  if (window != nullptr) SDL_WarpMouseInWindow(static_cast<SDL_Window*>(window), x, y);
}

std::expected<void, std::string> Cursors::install_hook(void* window) {
  if (window == nullptr || SDL_GetWindowID(static_cast<SDL_Window*>(window)) == 0) {
    return std::unexpected(std::string("The cursor hook found no window: ") + SDL_GetError());
  }
  window_ = window;
  return {};
}

bool Cursors::apply_hand_over() {
  auto* window = static_cast<SDL_Window*>(window_);
  if (window == nullptr) return false;
  // A window that holds the pointer (a drag out of it) takes the cursor wherever the pointer is;
  // otherwise the pointer must lie over the client area, so another window's cursor never changes.
  const bool captured = (SDL_GetWindowFlags(window) & SDL_WINDOW_MOUSE_CAPTURE) != 0;
  if (!captured) {
    if (SDL_GetMouseFocus() != window) return false;
    int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_GetWindowSize(window, &ww, &wh);
    const int x = gx - wx;
    const int y = gy - wy;
    if (!(x >= 0 && x < ww && y >= 0 && y < wh)) return false;
  }
  if (active_) {
    if (hidden_) {
      SDL_ShowCursor(SDL_ENABLE);
      hidden_ = false;
    }
    SDL_SetCursor(static_cast<SDL_Cursor*>(active_->native()));
    shown_ = active_->native();
    shown_custom_ = active_;
  } else {
    // The toolkit's own cursor is set again below.
    shown_ = nullptr;
  }
  return true;
}

void Cursors::apply() {
  ImGuiIO& io = ImGui::GetIO();
  if (apply_posted_) {
    apply_posted_ = false;
    if (apply_hand_over()) ++handovers_;
  }
  if (active_) {
    // The window keeps the cursor handed over last; the toolkit changes nothing meanwhile.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    requested_.reset();
    return;
  }
  if (custom_) {
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  } else {
    io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
  }
  const CursorIcon icon = requested_.value_or(toolkit_choice());
  requested_.reset();

  void* wanted = nullptr;
  bool hide = false;
  if (custom_) {
    wanted = custom_->native();
  } else if (icon == CursorIcon::None) {
    hide = true;
  } else {
    void*& slot = system_[static_cast<int>(icon)];
    if (!slot) slot = SDL_CreateSystemCursor(system_cursor(icon));
    wanted = slot;
  }
  if (hide != hidden_) {
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    hidden_ = hide;
  }
  if (wanted && wanted != shown_) {
    SDL_SetCursor(static_cast<SDL_Cursor*>(wanted));
    shown_ = wanted;
    shown_custom_ = custom_;
  }
}

}  // namespace kinu::ui
