/*
 * Finds which framebuffer pixels differ between two successive ImGui frames, so that only those
 * need drawing again. `compare` copies the new draw lists, pairs them with the copies from its
 * previous call and passes the pixel bounds of whatever changed to `add`, which keeps the
 * rectangles few by merging them. Its result is therefore relative to the frame given to the call
 * before. `scissor_of` and `clip_rect_for` translate between ImGui clip rectangles and pixel
 * rectangles with the same truncation as the GL back end, so that the two agree to the pixel.
 */
#include "ui/damage.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kinu::ui {
namespace {

// Two rectangles this close are redrawn as one: a draw call per rectangle costs more than the
// few pixels between them.
constexpr std::int64_t merge_slack_pixels = 64 * 64;

// Pixel sides far beyond any framebuffer, so that the float to int conversions below stay defined.
constexpr float pixel_limit = 1 << 24;

int to_pixel(float v) { return static_cast<int>(std::clamp(v, -pixel_limit, pixel_limit)); }

FramebufferRect unite(const FramebufferRect& a, const FramebufferRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Every pixel whose centre a hull of the points taken in can cover.
class PixelHull {
 public:
  explicit PixelHull(const ImDrawData& drawn) : drawn_(drawn) {}
  void take(const ImDrawVert& v) {
    const ImVec2 p = to_pixels(drawn_, v.pos);
    x0_ = std::min(x0_, p.x), y0_ = std::min(y0_, p.y), x1_ = std::max(x1_, p.x),
    y1_ = std::max(y1_, p.y);
  }
  // Rounds outwards to whole pixels: x from 10.3 to 20.2 gives 10 to 21, with the right edge
  // exclusive. With no points taken, the starting values still have maximum below minimum and the
  // result is empty.
  FramebufferRect rect() const {
    if (x1_ < x0_) return {};
    return {to_pixel(std::floor(x0_)), to_pixel(std::floor(y0_)), to_pixel(std::ceil(x1_)),
            to_pixel(std::ceil(y1_))};
  }

 private:
  const ImDrawData& drawn_;
  // The later initialisers read `x0_`, so it must stay declared first.
  float x0_ = std::numeric_limits<float>::max(), y0_ = x0_, x1_ = -x0_, y1_ = -x0_;
};

FramebufferRect pixels_around(const ImDrawData& drawn, std::span<const ImDrawVert* const> corners) {
  PixelHull hull(drawn);
  for (const ImDrawVert* v : corners) hull.take(*v);
  return hull.rect();
}

// Compares position, texture coordinates and colour byte by byte. Values that are equal but stored
// differently, such as 0.0 and -0.0, count as a change, which costs only a redraw.
bool same_vertex(const ImDrawVert& a, const ImDrawVert& b) {
  return std::memcmp(&a, &b, sizeof(ImDrawVert)) == 0;
}

int framebuffer_side(float display, float scale) { return to_pixel(display * scale); }

}  // namespace

ImVec2 to_pixels(const ImDrawData& drawn, const ImVec2& p) {
  return {(p.x - drawn.DisplayPos.x) * drawn.FramebufferScale.x,
          (p.y - drawn.DisplayPos.y) * drawn.FramebufferScale.y};
}

FramebufferRect scissor_of(const ImDrawData& drawn, const ImVec4& clip_rect) {
  const ImVec2 min = to_pixels(drawn, {clip_rect.x, clip_rect.y});
  const ImVec2 max = to_pixels(drawn, {clip_rect.z, clip_rect.w});
  if (max.x <= min.x || max.y <= min.y) return {};
  // GL counts rows from the bottom: the back end's scissor is (x, fb_height - max.y, width,
  // height), each truncated on its own.
  const int fb_height = framebuffer_side(drawn.DisplaySize.y, drawn.FramebufferScale.y);
  // Worked example with `fb_height` 100 and y from 10.6 to 20.3: `gl_y` is 79.7 cut to 79 and the
  // height 9.7 cut to 9, so the rows are 12 to 21. Truncating the two edges directly would give 10
  // to 20 and miss the last row.
  const int x = to_pixel(min.x), width = to_pixel(max.x - min.x);
  const int gl_y = to_pixel(static_cast<float>(fb_height) - max.y),
            height = to_pixel(max.y - min.y);
  return {x, fb_height - gl_y - height, x + width, fb_height - gl_y};
}

ImVec4 clip_rect_for(const ImDrawData& drawn, const FramebufferRect& pixels) {
  // A zero clip rectangle has no extent, so `scissor_of` maps it back to an empty rectangle.
  if (pixels.empty()) return {0, 0, 0, 0};
  // Each truncated value lands a quarter pixel inside its integer, far beyond the float error of
  // scaling back and forth: x = x0 + 0.25 and width = (x1 + 0.5) - (x0 + 0.25); from the bottom,
  // fb_height - (y1 - 0.25) and height = (y1 - 0.25) - (y0 - 0.5).
  const ImVec2 scale = drawn.FramebufferScale;
  const auto point_x = [&](float px) { return px / scale.x + drawn.DisplayPos.x; };
  const auto point_y = [&](float py) { return py / scale.y + drawn.DisplayPos.y; };
  // The inverse of `scissor_of`. For rows 12 to 21 at height 100 the edges are 11.5 and 20.75;
  // from the bottom that is 79.25 and a height of 9.25, which truncate to 79 and 9 and give rows
  // 12 to 21 again.
  return {point_x(static_cast<float>(pixels.x0) + 0.25f),
          point_y(static_cast<float>(pixels.y0) - 0.5f),
          point_x(static_cast<float>(pixels.x1) + 0.5f),
          point_y(static_cast<float>(pixels.y1) - 0.25f)};
}

// Offsets and counts take part, so a command whose data merely moved within the buffers counts as
// different. `compare_list` relies on this to use one set of offsets for both frames.
bool FrameDamage::Command::operator==(const Command& o) const {
  return std::memcmp(&clip, &o.clip, sizeof clip) == 0 && texture == o.texture &&
         vtx_offset == o.vtx_offset && idx_offset == o.idx_offset && elem_count == o.elem_count &&
         callback == o.callback && callback_data == o.callback_data;
}

// Takes a deep copy, because ImGui refills its draw list buffers for the next frame while the
// comparison still needs this one.
void FrameDamage::keep(const ImDrawList& from, List& to) {
  to.owner = from._OwnerName;
  to.commands.clear();
  for (const ImDrawCmd& cmd : from.CmdBuffer) {
    to.commands.push_back({cmd.ClipRect, cmd.TextureId, cmd.VtxOffset, cmd.IdxOffset, cmd.ElemCount,
                           cmd.UserCallback, cmd.UserCallbackData});
  }
  to.vertices.assign(from.VtxBuffer.Data, from.VtxBuffer.Data + from.VtxBuffer.Size);
  to.indices.assign(from.IdxBuffer.Data, from.IdxBuffer.Data + from.IdxBuffer.Size);
}

void FrameDamage::add(FramebufferRect r) {
  // Clipping first keeps off-screen pixels from influencing the merge costs below.
  r = r.intersection(bounds_);
  if (r.empty()) return;
  // Fold in every rectangle the new one overlaps or nearly touches, until none is left.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = rects_.begin(); it != rects_.end(); ++it) {
      // Two 10 by 10 squares with a gap of 100 between them merge: the union of 1200 pixels is
      // under 200 + 4096. Two 100 by 100 squares with the same gap stay apart, as 30000 exceeds
      // 20000 + 4096.
      if (unite(*it, r).area() <= it->area() + r.area() + merge_slack_pixels) {
        r = unite(*it, r);
        rects_.erase(it);
        merged = true;
        // The scan starts over because the erase invalidated the iterator and the grown rectangle
        // may now reach ones already passed. Each round removes a rectangle, so the loop ends.
        break;
      }
    }
  }
  rects_.push_back(r);
  while (rects_.size() > most_rects) {
    // The pair whose union adds the fewest pixels.
    std::size_t best_a = 0, best_b = 1;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t a = 0; a < rects_.size(); ++a) {
      for (std::size_t b = a + 1; b < rects_.size(); ++b) {
        const std::int64_t growth =
            unite(rects_[a], rects_[b]).area() - rects_[a].area() - rects_[b].area();
        if (growth < best) best = growth, best_a = a, best_b = b;
      }
    }
    // `best_a` is below `best_b`, so erasing the latter does not shift the former. The union is
    // not folded against the rest again, so the final rectangles may overlap.
    rects_[best_a] = unite(rects_[best_a], rects_[best_b]);
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(best_b));
  }
}

void FrameDamage::add_list_extent(const ImDrawData& drawn, const List& list) {
  for (const Command& cmd : list.commands) {
    if (cmd.callback != nullptr || cmd.elem_count == 0) continue;
    PixelHull hull(drawn);
    for (unsigned i = 0; i < cmd.elem_count; ++i) {
      // Indices count from the command's own vertex offset, not from the start of the buffer.
      hull.take(list.vertices[cmd.vtx_offset + list.indices[cmd.idx_offset + i]]);
    }
    // Geometry may reach beyond its clip rectangle, but only pixels inside the scissor can have
    // been drawn.
    add(hull.rect().intersection(scissor_of(drawn, cmd.clip)));
  }
}

void FrameDamage::compare_list(const ImDrawData& drawn, const List& before, const List& now,
                               std::span<const ImTextureID> changed_textures) {
  // With different commands the triangles cannot be paired up. The old extent is added as well as
  // the new one, because pixels the list no longer covers must be repainted too.
  if (before.commands != now.commands) {
    add_list_extent(drawn, before);
    add_list_extent(drawn, now);
    return;
  }
  // Checked once per list so that an unchanged one skips the walk over its triangles. The size
  // test comes first because `std::equal` reads as many new vertices as there are old ones.
  const bool same_buffers =
      before.vertices.size() == now.vertices.size() && before.indices == now.indices &&
      std::equal(before.vertices.begin(), before.vertices.end(), now.vertices.begin(), same_vertex);
  for (const Command& cmd : now.commands) {
    if (cmd.callback != nullptr || cmd.elem_count == 0) continue;
    const FramebufferRect scissor = scissor_of(drawn, cmd.clip);
    // A texture can get new contents under the same id, which the command comparison cannot see;
    // the caller names such textures.
    const bool texture_changed = std::find(changed_textures.begin(), changed_textures.end(),
                                           cmd.texture) != changed_textures.end();
    if (same_buffers && !texture_changed) continue;
    for (unsigned t = 0; t + 2 < cmd.elem_count; t += 3) {
      const ImDrawVert* old_corners[3];
      const ImDrawVert* new_corners[3];
      bool same = true;
      for (unsigned k = 0; k < 3; ++k) {
        const ImDrawIdx old_index = before.indices[cmd.idx_offset + t + k];
        // Both index buffers can be read at the same place because the commands, with their
        // offsets and counts, were found equal above.
        const ImDrawIdx new_index = now.indices[cmd.idx_offset + t + k];
        old_corners[k] = &before.vertices[cmd.vtx_offset + old_index];
        new_corners[k] = &now.vertices[cmd.vtx_offset + new_index];
        same = same && old_index == new_index && same_vertex(*old_corners[k], *new_corners[k]);
      }
      if (same && !texture_changed) continue;
      // A triangle that moved damages the place it left and the place it went to. If only its
      // texture changed, the two coincide and one rectangle is enough.
      add(pixels_around(drawn, old_corners).intersection(scissor));
      if (!same) add(pixels_around(drawn, new_corners).intersection(scissor));
    }
  }
}

// Returns a reference to `rects_`, which the next call clears and refills. An empty result means
// no difference was found.
const std::vector<FramebufferRect>& FrameDamage::compare(
    const ImDrawData& drawn, std::span<const ImTextureID> changed_textures) {
  rects_.clear();
  bounds_ = {0, 0, framebuffer_side(drawn.DisplaySize.x, drawn.FramebufferScale.x),
             framebuffer_side(drawn.DisplaySize.y, drawn.FramebufferScale.y)};
  // After the first calls `now_` holds the lists of two frames ago, so `keep` can reuse their
  // storage.
  now_.resize(static_cast<std::size_t>(std::max(drawn.CmdListsCount, 0)));
  for (std::size_t i = 0; i < now_.size(); ++i) keep(*drawn.CmdLists[i], now_[i]);

  const auto same_display = [&] {
    return std::memcmp(&last_pos_, &drawn.DisplayPos, sizeof(ImVec2)) == 0 &&
           std::memcmp(&last_size_, &drawn.DisplaySize, sizeof(ImVec2)) == 0 &&
           std::memcmp(&last_scale_, &drawn.FramebufferScale, sizeof(ImVec2)) == 0;
  };
  // Without an earlier frame, or with a new display position, size or scale, old pixel positions
  // mean nothing here and the whole framebuffer is damaged.
  whole_ = !have_last_ || !same_display();
  if (whole_) {
    add(bounds_);
  } else {
    // Lists in the same order compare command by command; from the first that differs (a window
    // opened, closed or raised) every list's pixels, before and now, are drawn again.
    std::size_t matched = 0;
    // Going from lists A, B, C to A, C, B, only A is compared in detail; the extents of B and C
    // are then added from both frames.
    while (matched < last_.size() && matched < now_.size() &&
           last_[matched].owner == now_[matched].owner) {
      compare_list(drawn, last_[matched], now_[matched], changed_textures);
      ++matched;
    }
    // Old lists may be measured with the new frame's display values, because this branch runs only
    // when those are unchanged.
    for (std::size_t i = matched; i < last_.size(); ++i) add_list_extent(drawn, last_[i]);
    for (std::size_t i = matched; i < now_.size(); ++i) add_list_extent(drawn, now_[i]);
  }
  // Runs in the whole-framebuffer case too, so that the next call has this frame to compare with.
  // Swapping passes the older buffers on for reuse.
  std::swap(last_, now_);
  last_pos_ = drawn.DisplayPos;
  last_size_ = drawn.DisplaySize;
  last_scale_ = drawn.FramebufferScale;
  have_last_ = true;
  return rects_;
}

}  // namespace kinu::ui
