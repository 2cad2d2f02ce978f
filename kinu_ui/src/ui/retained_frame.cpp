#include "ui/retained_frame.hpp"

#include <SDL_opengl.h>
#include <SDL_video.h>
#include <backends/imgui_impl_opengl3.h>
#include <GL/glx.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ui/x11_window.hpp"

namespace kinu::ui {

// Copies a rectangle of the back buffer to the window without a swap, so the back buffer keeps
// its pixels for the next frame (GLX_MESA_copy_sub_buffer).
struct RetainedFrame::Copier {
  using CopySubBuffer = void (*)(Display*, ::Window, int x, int y, int width, int height);
  X11Window x11;
  CopySubBuffer copy = nullptr;
};

namespace {

// A display that does not say its refresh rate is taken to refresh this often.
constexpr int default_refresh_hz = 60;

// A rasteriser that runs on the processor: its renderer string names it.
bool software_rasteriser() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer == nullptr) return false;
  const std::string_view name(renderer);
  for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (name.find(software) != std::string_view::npos) return true;
  }
  return false;
}

// Whether the space-separated `list` holds `word`.
bool has_word(std::string_view list, std::string_view word) {
  for (std::size_t at = list.find(word); at != std::string_view::npos; at = list.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' ')) return true;
  }
  return false;
}

void render_whole(ImDrawData& drawn) {
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(&drawn);
}

}  // namespace

RetainedFrame::RetainedFrame() = default;
RetainedFrame::~RetainedFrame() = default;

void RetainedFrame::init(void* window) {
  window_ = window;
  copier_.reset();
  // On a GPU a whole frame costs the processor nothing and the swap keeps its pacing to the display.
  if (!software_rasteriser()) return;
  const std::optional<X11Window> x11 = x11_window_of(window);
  if (!x11) return;
  const char* extensions = glXQueryExtensionsString(x11->display, DefaultScreen(x11->display));
  if (extensions == nullptr || !has_word(extensions, "GLX_MESA_copy_sub_buffer")) return;
  auto copy = reinterpret_cast<Copier::CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
  if (copy == nullptr) return;
  copier_ = std::make_unique<Copier>(Copier{*x11, copy});
  SDL_DisplayMode mode{};
  const bool known = SDL_GetWindowDisplayMode(static_cast<SDL_Window*>(window), &mode) == 0 && mode.refresh_rate > 0;
  display_period_ = std::chrono::microseconds(1'000'000 / (known ? mode.refresh_rate : default_refresh_hz));
}

void RetainedFrame::draw(ImDrawData& drawn, int width, int height, std::span<const ImTextureID> changed_textures,
                         bool everything) {
  width_ = width;
  height_ = height;
  if (!copier_) {
    render_whole(drawn);
    return;
  }
  // A new size (a new back buffer, its pixels undefined) shows in the draw lists' display size.
  if (everything) damage_.forget();
  const std::vector<FramebufferRect>& damaged = damage_.compare(drawn, changed_textures);
  if (damage_.whole()) {
    render_whole(drawn);
    return;
  }
  if (damaged.empty()) return;
  // Each rectangle is cleared and drawn as the whole frame draws it there: every command clipped
  // to its own scissor within the rectangle, in the frame's order.
  clips_.clear();
  for (int l = 0; l < drawn.CmdListsCount; ++l) {
    for (const ImDrawCmd& cmd : drawn.CmdLists[l]->CmdBuffer) clips_.push_back(cmd.ClipRect);
  }
  for (const FramebufferRect& r : damaged) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.x0, height - r.y1, r.x1 - r.x0, r.y1 - r.y0);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    std::size_t c = 0;
    for (int l = 0; l < drawn.CmdListsCount; ++l) {
      for (ImDrawCmd& cmd : drawn.CmdLists[l]->CmdBuffer) {
        cmd.ClipRect = clip_rect_for(drawn, scissor_of(drawn, clips_[c++]).intersection(r));
      }
    }
    ImGui_ImplOpenGL3_RenderDrawData(&drawn);
  }
  std::size_t c = 0;
  for (int l = 0; l < drawn.CmdListsCount; ++l) {
    for (ImDrawCmd& cmd : drawn.CmdLists[l]->CmdBuffer) cmd.ClipRect = clips_[c++];
  }
}

void RetainedFrame::show(bool exposed) {
  if (!copier_) {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    return;
  }
  // The copy takes GL's window coordinates, rows from the bottom.
  const auto copy = [&](const FramebufferRect& r) {
    if (r.empty()) return;
    copier_->copy(copier_->x11.display, copier_->x11.window, r.x0, height_ - r.y1, r.x1 - r.x0, r.y1 - r.y0);
  };
  if (exposed || damage_.whole()) {
    copy({0, 0, width_, height_});
    return;
  }
  for (const FramebufferRect& r : damage_.rects()) copy(r);
}

}  // namespace kinu::ui
