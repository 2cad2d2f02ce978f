// Painting beneath content laid out first: backdrops measured only once their content is placed
// (row stripes, a group's frame), and lines along an area's own edges.
#pragma once

#include <functional>
#include <memory>

#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

struct ImDrawList;
struct ImDrawListSplitter;

namespace kinu::app::widgets {

// While it lives, what the current window draws lies above what `paint_beneath` paints. Begin
// and end it in the same window.
class UnderlayScope {
 public:
  explicit UnderlayScope(ui::Context& ctx);
  ~UnderlayScope();
  UnderlayScope(const UnderlayScope&) = delete;
  UnderlayScope& operator=(const UnderlayScope&) = delete;
  void paint_beneath(const std::function<void(const ui::Painter&)>& paint);

 private:
  ui::Context& ctx_;
  ImDrawList* list_;
  std::unique_ptr<ImDrawListSplitter> layers_;
};

// `content` in a frame of the style's group look (the faint fill, the widgets' rounding), with
// `margin` inside it on every side and as wide as the space left; the frame is one item of the
// layout. Its rectangle.
ui::ScreenRect framed_group(ui::Context& ctx, float margin, const std::function<void()>& content);

// A painter into the window being drawn now, clipped to the screen only: for lines along the
// window's own edges, which stay beneath the windows above it (menus, popups).
ui::Painter window_edge_painter(ui::Context& ctx);

}  // namespace kinu::app::widgets
