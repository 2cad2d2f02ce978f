// Backdrops beneath laid-out content, over the toolkit's library.
#include "widgets/backdrop.hpp"

#include <imgui.h>

#include <algorithm>

#include "ui/style.hpp"

namespace kinu::app::widgets {

// Splits the window's draw list into two channels, so a backdrop painted last still ends up
// beneath content drawn first. Ordinary drawing goes to channel 1, paint_beneath switches to
// channel 0 just for its callback, and the destructor merges them with 0 at the bottom.
// framed_group relies on this to place its content, measure it and then fill the frame behind it.
UnderlayScope::UnderlayScope(ui::Context& ctx)
    : ctx_(ctx),
      list_(ImGui::GetWindowDrawList()),
      layers_(std::make_unique<ImDrawListSplitter>()) {
  layers_->Split(list_, 2);
  layers_->SetCurrentChannel(list_, 1);
}

UnderlayScope::~UnderlayScope() { layers_->Merge(list_); }

void UnderlayScope::paint_beneath(const std::function<void(const ui::Painter&)>& paint) {
  layers_->SetCurrentChannel(list_, 0);
  paint(ui::Painter::current(ctx_));
  layers_->SetCurrentChannel(list_, 1);
}

ui::ScreenRect framed_group(ui::Context& ctx, float margin, const std::function<void()>& content) {
  UnderlayScope under(ctx);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x);
  ImGui::SetCursorScreenPos(ImVec2(start.x + margin, start.y + margin));
  ImGui::BeginGroup();
  if (content) content();
  ImGui::EndGroup();
  const ImVec2 end = ImGui::GetItemRectMax();
  // The frame spans the available width unless the content is wider. With start (10, 10), width
  // 200, margin 8 and content ending at (150, 40), it ends at (210, 48).
  const ui::ScreenRect frame{{start.x, start.y},
                             {std::max(start.x + width, end.x + margin), end.y + margin}};
  // The frame, margins included, takes its place in the layout as one item.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(frame.width(), frame.height()));
  const ui::Visuals& v = ctx.style().visuals;
  under.paint_beneath([&](const ui::Painter& p) {
    p.rect_filled(frame, ui::Rounding::from_points(v.widgets.noninteractive.rounding),
                  v.faint_bg_color);
  });
  return frame;
}

ui::Painter window_edge_painter(ui::Context& ctx) {
  ui::Painter p(ctx, ImGui::GetWindowDrawList(), ctx.screen_rect());
  p.set_opacity(ImGui::GetStyle().Alpha);
  return p;
}

}  // namespace kinu::app::widgets
