// How the window puts a frame on the screen. Where the GL rasterises on the processor, each
// pixel drawn costs processor time the studio needs for its own work, so the window keeps its
// last picture in the back buffer, redraws only the pixels the frame's draw lists changed, and
// copies just those to the screen; elsewhere it draws every frame whole and swaps. There, too, a
// picture drawn at its own size is copied into the frame rather than sampled pixel by pixel.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ui/damage.hpp"
#include "ui/textures.hpp"

namespace kinu::ui {

// Whether the current GL context rasterises on the processor.
bool software_rasteriser();

class RetainedFrame {
 public:
  RetainedFrame();
  ~RetainedFrame();
  RetainedFrame(const RetainedFrame&) = delete;
  RetainedFrame& operator=(const RetainedFrame&) = delete;

  // With `window`'s (an SDL window's) GL context current. `keep_pictures` false draws every frame
  // whole and swaps, wherever the GL rasterises: the window tests compare the two ways.
  void init(void* window, bool keep_pictures = true);
  // Draws the library's frame into the back buffer of a `width` × `height` framebuffer pixels
  // window. `changed_textures`: textures whose pixels changed since the last frame; `copyable`:
  // textures that may be copied where they are drawn 1:1; `everything`: the frame may differ
  // anywhere (the fonts' atlas was made again).
  void draw(ImDrawData& drawn, int width, int height, std::span<const ImTextureID> changed_textures,
            std::span<const CopyableTexture> copyable, bool everything);
  // Shows what `draw` drew; `exposed`: the window system lost the window's pixels on screen.
  void show(bool exposed);
  // Without a swap to wait for the display, frames that follow at once are kept at least this far
  // apart, the display's own pace; none when the swap paces them.
  std::chrono::microseconds least_frame_gap() const {
    return copier_ ? display_period_ : std::chrono::microseconds(0);
  }
  // The last frame was drawn for a size the window did not yet have on the X server: the next
  // should follow after the least gap, until the two agree or enough frames have tried.
  bool awaits_window_size() const { return size_retries_ > 0 && size_retries_ < size_retries_max; }
  // Whether pictures drawn 1:1 may be copied into the frame: textures then say which can be.
  bool copies_pictures() const { return picture_copier_ != nullptr; }

 private:
  struct Copier;
  struct PictureCopier;
  struct PictureCopy;
  static void copy_picture(const ImDrawList* list, const ImDrawCmd* cmd);
  // Turns each command that draws a copyable texture 1:1 into a copy of it, until `put_back`.
  void copy_pictures_in(ImDrawData& drawn, std::span<const CopyableTexture> copyable);
  void put_back();
  // Fills `r` of the back buffer with opaque black, as the whole frame's clear does.
  void clear_to_black(const ImDrawData& drawn, const FramebufferRect& r);
  // Whether the window system's window is `width_` × `height_` pixels now.
  bool window_is_frame_size() const;
  void* window_ = nullptr;
  std::unique_ptr<Copier> copier_;                 // null: frames are drawn whole and swapped
  std::unique_ptr<PictureCopier> picture_copier_;  // null: pictures are sampled
  std::chrono::microseconds display_period_{0};
  int width_ = 0, height_ = 0;
  // The size the back buffer is known to have; none until a frame of a new size has checked it.
  std::optional<std::pair<int, int>> buffer_size_;
  // Frames in a row drawn at a size the window did not have; past the limit (about a second of
  // frames) the window no longer asks for more, and each frame is still swapped whole.
  static constexpr int size_retries_max = 60;
  int size_retries_ = 0;
  FrameDamage damage_;
  std::vector<ImVec4> clips_;
  std::vector<PictureCopy> copies_;
  std::unique_ptr<ImDrawList> clear_list_;  // the quad of `clear_to_black`, made at its first use
};

}  // namespace kinu::ui
