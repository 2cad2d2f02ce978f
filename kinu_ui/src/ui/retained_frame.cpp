#include "ui/retained_frame.hpp"

#include <SDL_opengl.h>
#include <SDL_video.h>
#include <backends/imgui_impl_opengl3.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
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

// A picture's pixels copied into the back buffer by a framebuffer blit: on a rasteriser that runs
// on the processor a copy costs a small part of sampling them.
struct RetainedFrame::PictureCopier {
  PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blit_framebuffer = nullptr;
  GLuint read =
      0;  // the framebuffer the texture being copied is attached to; freed with the context

  // Attaches `texture` for reading: false when it cannot be read so.
  bool attach(GLuint texture) const {
    bind_framebuffer(GL_READ_FRAMEBUFFER, read);
    framebuffer_texture(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return check_framebuffer_status(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // Detaches the texture, so that none is kept alive past its deletion, and reads the window again.
  void detach() const {
    framebuffer_texture(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    bind_framebuffer(GL_READ_FRAMEBUFFER, 0);
  }
};

// One command that copies its picture instead of drawing it: the texture, and where its pixels go.
struct RetainedFrame::PictureCopy {
  const RetainedFrame* frame;
  const ImDrawData* drawn;
  ImDrawCmd* cmd;
  void* callback_data;  // the command's own
  GLuint texture;
  FramebufferRect to;
};

namespace {

// A display that does not say its refresh rate is taken to refresh this often.
constexpr int default_refresh_hz = 60;

// Whether the space-separated `list` holds `word`.
bool has_word(std::string_view list, std::string_view word) {
  for (std::size_t at = list.find(word); at != std::string_view::npos;
       at = list.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' ')) return true;
  }
  return false;
}

// Where `cmd` draws `texture` at its own size, upright and untinted, in framebuffer pixels: what a
// copy of its pixels fills, pixel for pixel. None for any other draw.
std::optional<FramebufferRect> drawn_one_to_one(const ImDrawData& drawn, const ImDrawList& list,
                                                const ImDrawCmd& cmd,
                                                const CopyableTexture& texture) {
  if (cmd.UserCallback != nullptr || cmd.ElemCount != 6 ||
      cmd.IdxOffset + 6 > static_cast<unsigned>(list.IdxBuffer.Size)) {
    return std::nullopt;
  }
  // The library's image: one quad of corners top left, top right, bottom right, bottom left.
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
  const unsigned first = idx[0];
  if (idx[1] != first + 1 || idx[2] != first + 2 || idx[3] != first || idx[4] != first + 2 ||
      idx[5] != first + 3 ||
      cmd.VtxOffset + first + 4 > static_cast<unsigned>(list.VtxBuffer.Size)) {
    return std::nullopt;
  }
  const ImDrawVert* v = list.VtxBuffer.Data + cmd.VtxOffset + first;
  const ImVec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    if (v[k].col != IM_COL32_WHITE || v[k].uv.x != uv[k].x || v[k].uv.y != uv[k].y)
      return std::nullopt;
  }
  if (v[1].pos.y != v[0].pos.y || v[2].pos.x != v[1].pos.x || v[3].pos.y != v[2].pos.y ||
      v[3].pos.x != v[0].pos.x) {
    return std::nullopt;
  }
  // Corners on pixel edges (within the float error of a scale's division), as many pixels as the
  // texture has: each pixel's centre then samples exactly its own texel.
  int corner[4];
  const ImVec2 top_left = to_pixels(drawn, v[0].pos), bottom_right = to_pixels(drawn, v[2].pos);
  const float at[4] = {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
  for (int k = 0; k < 4; ++k) {
    const float rounded = std::round(at[k]);
    if (std::abs(at[k] - rounded) > 1e-3f) return std::nullopt;
    corner[k] = static_cast<int>(rounded);
  }
  const FramebufferRect to{corner[0], corner[1], corner[2], corner[3]};
  if (to.x1 - to.x0 != static_cast<int>(texture.width) ||
      to.y1 - to.y0 != static_cast<int>(texture.height)) {
    return std::nullopt;
  }
  return to;
}

}  // namespace

// The copy of a picture, in place of drawing its command: only what the command's scissor lets it
// draw. The texture's rows run from the picture's top and the framebuffer's from the bottom, so
// the copy turns them over (which for a window's framebuffer, kept top row first, copies rows as
// they lie).
void RetainedFrame::copy_picture(const ImDrawList*, const ImDrawCmd* cmd) {
  const auto& c = *static_cast<const PictureCopy*>(cmd->UserCallbackData);
  const int h = c.frame->height_;
  const FramebufferRect r = scissor_of(*c.drawn, cmd->ClipRect)
                                .intersection(c.to)
                                .intersection({0, 0, c.frame->width_, h});
  if (r.empty()) return;
  const PictureCopier& copier = *c.frame->picture_copier_;
  if (!copier.attach(c.texture)) {
    copier.detach();
    return;
  }
  glDisable(GL_SCISSOR_TEST);
  copier.blit_framebuffer(r.x0 - c.to.x0, r.y1 - c.to.y0, r.x1 - c.to.x0, r.y0 - c.to.y0, r.x0,
                          h - r.y1, r.x1, h - r.y0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glEnable(GL_SCISSOR_TEST);
  copier.detach();
}

bool software_rasteriser() {
  // Its renderer string names it.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer == nullptr) return false;
  const std::string_view name(renderer);
  for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (name.find(software) != std::string_view::npos) return true;
  }
  return false;
}

RetainedFrame::RetainedFrame() = default;
RetainedFrame::~RetainedFrame() = default;

void RetainedFrame::init(void* window, bool keep_pictures) {
  window_ = window;
  copier_.reset();
  picture_copier_.reset();
  buffer_size_.reset();
  // On a GPU a whole frame costs the processor nothing and the swap keeps its pacing to the
  // display.
  if (!keep_pictures || !software_rasteriser()) return;
  PictureCopier pictures;
  pictures.gen_framebuffers =
      reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glGenFramebuffers"));
  pictures.bind_framebuffer =
      reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
  pictures.framebuffer_texture = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(
      SDL_GL_GetProcAddress("glFramebufferTexture2D"));
  pictures.check_framebuffer_status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(
      SDL_GL_GetProcAddress("glCheckFramebufferStatus"));
  pictures.blit_framebuffer =
      reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
  if (pictures.gen_framebuffers && pictures.bind_framebuffer && pictures.framebuffer_texture &&
      pictures.check_framebuffer_status && pictures.blit_framebuffer) {
    pictures.gen_framebuffers(1, &pictures.read);
    if (pictures.read != 0) picture_copier_ = std::make_unique<PictureCopier>(pictures);
  }
  const std::optional<X11Window> x11 = x11_window_of(window);
  if (!x11) return;
  const char* extensions = glXQueryExtensionsString(x11->display, DefaultScreen(x11->display));
  if (extensions == nullptr || !has_word(extensions, "GLX_MESA_copy_sub_buffer")) return;
  auto copy =
      reinterpret_cast<Copier::CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
  if (copy == nullptr) return;
  copier_ = std::make_unique<Copier>(Copier{*x11, copy});
  SDL_DisplayMode mode{};
  const bool known = SDL_GetWindowDisplayMode(static_cast<SDL_Window*>(window), &mode) == 0 &&
                     mode.refresh_rate > 0;
  display_period_ =
      std::chrono::microseconds(1'000'000 / (known ? mode.refresh_rate : default_refresh_hz));
}

void RetainedFrame::copy_pictures_in(ImDrawData& drawn, std::span<const CopyableTexture> copyable) {
  copies_.clear();
  if (!picture_copier_ || copyable.empty()) return;
  const auto copyable_of = [&](ImTextureID id) -> const CopyableTexture* {
    for (const CopyableTexture& t : copyable) {
      if (t.id == id) return &t;
    }
    return nullptr;
  };
  for (int l = 0; l < drawn.CmdListsCount; ++l) {
    ImDrawList& list = *drawn.CmdLists[l];
    for (ImDrawCmd& cmd : list.CmdBuffer) {
      const CopyableTexture* texture = copyable_of(cmd.TextureId);
      if (texture == nullptr) continue;
      const std::optional<FramebufferRect> to = drawn_one_to_one(drawn, list, cmd, *texture);
      if (!to) continue;
      const auto name = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture->id));
      copies_.push_back({this, &drawn, &cmd, cmd.UserCallbackData, name, *to});
    }
  }
  // Only textures a framebuffer can read are copied; the rest are drawn as before.
  std::erase_if(copies_, [&](const PictureCopy& c) { return !picture_copier_->attach(c.texture); });
  picture_copier_->detach();
  for (PictureCopy& c : copies_) {
    c.cmd->UserCallback = &RetainedFrame::copy_picture;
    c.cmd->UserCallbackData = &c;
  }
}

void RetainedFrame::put_back() {
  for (const PictureCopy& c : copies_) {
    c.cmd->UserCallback = nullptr;
    c.cmd->UserCallbackData = c.callback_data;
  }
  copies_.clear();
}

void RetainedFrame::draw(ImDrawData& drawn, int width, int height,
                         std::span<const ImTextureID> changed_textures,
                         std::span<const CopyableTexture> copyable, bool everything) {
  width_ = width;
  height_ = height;
  // A rasteriser on the processor gives its back buffer the window's size only when it is swapped:
  // copying a part of it to the window never re-sizes it. Drawn at a new size into a buffer of the
  // old one, the frame lies shifted by the height's change, and a copy that passes the buffer's end
  // is an X error that ends the process. So a frame of a size the buffer is not known to have swaps
  // first (showing the kept picture once more), which makes its drawing take the window's size.
  const bool new_size = copier_ && buffer_size_ != std::pair{width, height};
  // The window's size can reach the program before the X server has given it to the window (a
  // window manager restoring a maximised window), and the drawing then takes the old one. The
  // buffer takes its size between the swap and the drawing, so the frame's size is known to be
  // the buffer's only when the window had it both before the one and after the other.
  bool sized_before = false;
  if (new_size) {
    sized_before = window_is_frame_size();
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    buffer_size_.reset();
    damage_.forget();
  }
  if (copier_ && everything) damage_.forget();
  // The comparison sees the frame's own commands, never the copies put in their place.
  const std::vector<FramebufferRect>* damaged =
      copier_ ? &damage_.compare(drawn, changed_textures) : nullptr;
  const bool whole = !copier_ || damage_.whole();
  if (!whole && damaged->empty()) return;
  copy_pictures_in(drawn, copyable);
  if (whole) {
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(&drawn);
  } else {
    // Each rectangle is cleared and drawn as the whole frame draws it there: every command clipped
    // to its own scissor within the rectangle, in the frame's order.
    clips_.clear();
    for (int l = 0; l < drawn.CmdListsCount; ++l) {
      for (const ImDrawCmd& cmd : drawn.CmdLists[l]->CmdBuffer) clips_.push_back(cmd.ClipRect);
    }
    for (const FramebufferRect& r : *damaged) {
      clear_to_black(drawn, r);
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
  put_back();
  // Where the window has had another size meanwhile (a resize on its way), the next frame swaps
  // first again, and it comes soon: a window that shrank is given no pixels to draw, so nothing
  // else may ask for it.
  if (new_size && sized_before && window_is_frame_size()) buffer_size_ = std::pair{width, height};
  if (!new_size || buffer_size_) {
    size_retries_ = 0;
  } else if (size_retries_ < size_retries_max) {
    ++size_retries_;
  }
}

// The pixels a whole frame's clear gives, (0, 0, 0, 1), from an opaque black quad that the
// scissor cuts to the rectangle, drawn as the frame's own quads are: on a rasteriser on the
// processor a scissored clear draws through shaders of its own, which a new account's first frame
// compiles (tens of milliseconds) and a frame's quads never need.
void RetainedFrame::clear_to_black(const ImDrawData& drawn, const FramebufferRect& r) {
  if (!clear_list_) clear_list_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  ImDrawList& list = *clear_list_;
  list._ResetForNewFrame();
  list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  const ImVec4 clip = clip_rect_for(drawn, r);
  list.PushClipRect({clip.x, clip.y}, {clip.z, clip.w});
  const auto point = [&](int x, int y) {
    return ImVec2{static_cast<float>(x) / drawn.FramebufferScale.x + drawn.DisplayPos.x,
                  static_cast<float>(y) / drawn.FramebufferScale.y + drawn.DisplayPos.y};
  };
  // A pixel past each side, so that no rounding of the corners leaves an edge uncovered.
  list.AddRectFilled(point(r.x0 - 1, r.y0 - 1), point(r.x1 + 1, r.y1 + 1), IM_COL32_BLACK);
  ImDrawList* lists[] = {&list};
  ImDrawData clear;
  clear.Valid = true;
  clear.CmdLists = lists;
  clear.CmdListsCount = 1;
  clear.TotalVtxCount = list.VtxBuffer.Size;
  clear.TotalIdxCount = list.IdxBuffer.Size;
  clear.DisplayPos = drawn.DisplayPos;
  clear.DisplaySize = drawn.DisplaySize;
  clear.FramebufferScale = drawn.FramebufferScale;
  ImGui_ImplOpenGL3_RenderDrawData(&clear);
}

bool RetainedFrame::window_is_frame_size() const {
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  return XGetGeometry(copier_->x11.display, copier_->x11.window, &root, &x, &y, &width, &height,
                      &border, &depth) &&
         static_cast<int>(width) == width_ && static_cast<int>(height) == height_;
}

void RetainedFrame::show(bool exposed) {
  // A swap shows the buffer at its own size, whatever the window's; a copy only when the two agree.
  if (!copier_ || buffer_size_ != std::pair{width_, height_}) {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    return;
  }
  // The copy takes GL's window coordinates, rows from the bottom.
  const auto copy = [&](const FramebufferRect& r) {
    if (r.empty()) return;
    copier_->copy(copier_->x11.display, copier_->x11.window, r.x0, height_ - r.y1, r.x1 - r.x0,
                  r.y1 - r.y0);
  };
  if (exposed || damage_.whole()) {
    copy({0, 0, width_, height_});
    return;
  }
  for (const FramebufferRect& r : damage_.rects()) copy(r);
}

}  // namespace kinu::ui
