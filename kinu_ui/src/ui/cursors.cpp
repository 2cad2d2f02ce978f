/*
 * Turns the cursor chosen for a frame into SDL calls, and makes them only when something changes.
 * Interface code may request an icon during the frame, and ImGui's own choice fills in when it
 * does not. `apply` then first asks the cursor hook whether a custom cursor is in force, and only
 * otherwise sets a standard one. `shown_` and `hidden_` remember what SDL was last told, while
 * `shown_custom_` shares ownership of a custom cursor that is on screen.
 */
#include "ui/cursors.hpp"

#include <SDL.h>
#include <imgui.h>

#include <vector>

#include "ui/cursor_hook.hpp"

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
    // `apply` hides the pointer for `None` before it would look up a shape, so this arrow only
    // completes the switch.
    case CursorIcon::None: return SDL_SYSTEM_CURSOR_ARROW;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

}  // namespace

std::optional<CustomCursor> CustomCursor::from_rgba(std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> rgba,
                                                    std::uint32_t hot_x, std::uint32_t hot_y) {
  constexpr std::uint32_t max_side = 1024;
  // The side limit also keeps the arithmetic below in range: the widest row is 1024 * 4 = 4096
  // bytes, well within an `int`.
  if (width == 0 || height == 0 || width > max_side || height > max_side) return std::nullopt;
  if (static_cast<std::size_t>(width) * height * 4 != rgba.size()) return std::nullopt;
  // The surface only borrows the pixels while the cursor is made from them.
  std::vector<std::uint8_t> pixels(rgba.begin(), rgba.end());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.data(), static_cast<int>(width), static_cast<int>(height), 32,
      static_cast<int>(width * 4), SDL_PIXELFORMAT_RGBA32);
  if (!surface) return std::nullopt;
  // A hot spot outside the image moves to its nearest edge pixel: with a width of 32, a `hot_x` of
  // 40 becomes 31. The subtraction cannot wrap because zero sizes were refused above.
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, static_cast<int>(std::min(hot_x, width - 1)),
                                             static_cast<int>(std::min(hot_y, height - 1)));
  // SDL has copied the image into the cursor by now, so both the surface and the local pixels may
  // go.
  SDL_FreeSurface(surface);
  if (!cursor) return std::nullopt;
  CustomCursor result;
  // The deleter travels with the shared pointer, so the SDL cursor is freed when the last copy of
  // the `CustomCursor` goes.
  result.cursor_ =
      std::shared_ptr<void>(cursor, [](void* c) { SDL_FreeCursor(static_cast<SDL_Cursor*>(c)); });
  return result;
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

void Cursors::apply() {
  ImGuiIO& io = ImGui::GetIO();
  // This step consumes the posted hand-over, so it runs once per `apply` and its result serves
  // every decision below.
  const HookStep hook = cursor_hook_step();
  if (hook.reached && hook.custom_shown) {
    hidden_ = false;  // the hand-over showed the pointer
    shown_ = active_cursor()->native();
    // Holding a copy keeps the SDL cursor alive on screen even if the interface drops its own.
    shown_custom_ = active_cursor();
  } else if (hook.reached) {
    shown_ = nullptr;  // a hand-over of the toolkit's own cursor: the choice below is set again
  }
  if (hook.custom_shown) {
    // The window keeps the cursor handed over last; the toolkit changes nothing meanwhile.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // A request made under a custom cursor is discarded, or it would surface in a later frame once
    // the custom cursor is gone.
    requested_.reset();
    return;
  }
  io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
  // An explicit request wins over ImGui's choice, for this frame only.
  const CursorIcon icon = requested_.value_or(toolkit_choice());
  requested_.reset();

  void* wanted = nullptr;
  bool hide = false;
  if (icon == CursorIcon::None) {
    hide = true;
  } else {
    // Standard cursors are created on first use and kept until the destructor. A failed creation
    // leaves the slot null, so the next use tries again.
    void*& slot = system_[static_cast<int>(icon)];
    if (!slot) slot = SDL_CreateSystemCursor(system_cursor(icon));
    wanted = slot;
  }
  if (hide != hidden_) {
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    hidden_ = hide;
  }
  // When the pointer is hidden or creation failed, `wanted` is null and the last shape stays
  // recorded. The custom cursor is let go only after its replacement is set.
  if (wanted && wanted != shown_) {
    SDL_SetCursor(static_cast<SDL_Cursor*>(wanted));
    shown_ = wanted;
    shown_custom_.reset();
  }
}

}  // namespace kinu::ui
