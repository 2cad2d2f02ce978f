// Which pixels of the window a frame's draw lists can change against the frame drawn before, so
// that the window redraws only those and keeps the rest of its last picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include <imgui.h>

namespace kinu::ui {

// A rectangle of framebuffer pixels, rows counted from the top; x1 and y1 are past the end.
struct FramebufferRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  std::int64_t area() const { return empty() ? 0 : std::int64_t{x1 - x0} * (y1 - y0); }
  FramebufferRect intersection(const FramebufferRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  bool operator==(const FramebufferRect&) const = default;
};

// A point of the draw lists in framebuffer pixels, rows from the top.
ImVec2 to_pixels(const ImDrawData& drawn, const ImVec2& p);

// The pixels the renderer back end's scissor lets a command draw: its clip rectangle scaled and
// truncated exactly as the back end does it.
FramebufferRect scissor_of(const ImDrawData& drawn, const ImVec4& clip_rect);

// A clip rectangle for which the back end's scissor is `pixels` exactly, whatever the scale's
// rounding (an empty one makes the back end skip the command).
ImVec4 clip_rect_for(const ImDrawData& drawn, const FramebufferRect& pixels);

class FrameDamage {
 public:
  // At most this many rectangles: more are merged into their neighbours.
  static constexpr std::size_t most_rects = 8;

  // The rectangles whose pixels may differ from the frame compared last, and keeps this frame for
  // the next comparison. `changed_textures`: textures whose pixels changed since then (a command
  // drawing one changes even with equal vertices). The whole framebuffer after `forget`, for the
  // first frame and when the display's size, position or scale changed.
  const std::vector<FramebufferRect>& compare(const ImDrawData& drawn,
                                              std::span<const ImTextureID> changed_textures);
  void forget() { have_last_ = false; }
  // Whether the last comparison gave the whole framebuffer (its rectangles then stop at the
  // pixels the back end draws, which a scale's rounding can leave short of the framebuffer's side).
  bool whole() const { return whole_; }
  const std::vector<FramebufferRect>& rects() const { return rects_; }

 private:
  struct Command {
    ImVec4 clip;
    ImTextureID texture;
    unsigned vtx_offset, idx_offset, elem_count;
    ImDrawCallback callback;
    void* callback_data;
    bool operator==(const Command& o) const;
  };
  struct List {
    const char* owner = nullptr;
    std::vector<Command> commands;
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
  };

  void add(FramebufferRect r);
  void add_list_extent(const ImDrawData& drawn, const List& list);
  void compare_list(const ImDrawData& drawn, const List& before, const List& now,
                    std::span<const ImTextureID> changed_textures);
  static void keep(const ImDrawList& from, List& to);

  std::vector<List> last_, now_;
  ImVec2 last_pos_{}, last_size_{}, last_scale_{};
  bool have_last_ = false;
  bool whole_ = false;
  FramebufferRect bounds_;
  std::vector<FramebufferRect> rects_;
};

}  // namespace kinu::ui
