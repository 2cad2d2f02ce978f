// The dialog windows over the toolkit's library.
#include "widgets/dialog_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ui/painter.hpp"

namespace kinu::app::widgets {
namespace {

constexpr float classic_corner = 6.0f;
constexpr ui::Shadow classic_shadow{{0, 6}, 28, 0, ui::Color::from_premultiplied(0, 0, 0, 120)};

// Whether the window begun last pushed the Classic frame's style (popped at its end).
thread_local std::vector<bool> classic_pushed;

}  // namespace

// Each call must be paired with end_dialog_window, even when it returns false, because the window
// and any pushed style stay open until then.
bool begin_dialog_window(ui::Context& ctx, const DialogWindow& window, bool* open) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  if (window.resizable) {
    // Place and size apply only on first use, so later frames keep what the user dragged. As
    // settings are not saved, a new run starts from these values again.
    if (window.first_pos)
      ImGui::SetNextWindowPos(ImVec2(window.first_pos->x, window.first_pos->y),
                              ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(window.first_size.x, window.first_size.y),
                             ImGuiCond_FirstUseEver);
  } else {
    flags |=
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
    // With a work area at (0, 20) sized 1280 × 700, Centre gives (640, 370) and BottomRight (1280,
    // 720). ScreenCentre uses the full viewport instead, menu bar included.
    const ImVec2 corner =
        window.anchor == DialogAnchor::BottomRight
            ? ImVec2(viewport->WorkPos.x + viewport->WorkSize.x,
                     viewport->WorkPos.y + viewport->WorkSize.y)
        : window.anchor == DialogAnchor::ScreenCentre
            ? ImVec2(viewport->Pos.x + viewport->Size.x / 2, viewport->Pos.y + viewport->Size.y / 2)
            : ImVec2(viewport->WorkPos.x + viewport->WorkSize.x / 2,
                     viewport->WorkPos.y + viewport->WorkSize.y / 2);
    // The pivot is the point of the window that lands on the anchor. At BottomRight with offset
    // (-10, -10) and the corner above, the window's own bottom-right corner sits at (1270, 710).
    const ImVec2 pivot =
        window.anchor == DialogAnchor::BottomRight ? ImVec2(1, 1) : ImVec2(0.5f, 0.5f);
    // Set every frame, so the window stays anchored as its contents change its size. Free sets no
    // position here.
    if (window.anchor != DialogAnchor::Free) {
      ImGui::SetNextWindowPos(ImVec2(corner.x + window.offset.x, corner.y + window.offset.y),
                              ImGuiCond_Always, pivot);
    }
  }
  if (window.classic_frame) {
    flags |= ImGuiWindowFlags_NoTitleBar;
    // The fill is painted below with the shadow, so that the shadow lies under it.
    // Side margins as the window's padding keep widgets that fill the width from growing the
    // window.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(window.classic_side_margin, 0));
    // Three style variables and one colour are pushed in this block; end_dialog_window pops
    // exactly that many, so both places must change together.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, classic_corner);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
  }
  // Pushed for plain windows too, so that nested dialogs each find their own entry at the end.
  classic_pushed.push_back(window.classic_frame);
  // The title is shown; the id after "###" keeps the window's place apart from its title.
  char name[160];
  std::snprintf(name, sizeof name, "%s###dlg%016llx", window.title.c_str(),
                static_cast<unsigned long long>(window.id.value));
  // The Classic frame has no title bar, hence no close button: `open` is not touched then, and the
  // caller's own bar must clear it.
  const bool shown = ImGui::Begin(name, window.classic_frame ? nullptr : open, flags);
  if (window.classic_frame) {
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const ui::ScreenRect rect = ui::ScreenRect::from_min_size({pos.x, pos.y}, {size.x, size.y});
    // Clipped to the screen rather than the window, since the shadow falls outside the window's
    // edges. Painting before the caller adds contents keeps it all beneath them.
    const ui::Painter painter(ctx, ImGui::GetWindowDrawList(), ctx.screen_rect());
    const ui::Rounding corners = ui::Rounding::from_points(classic_corner);
    painter.shadow(rect, corners, classic_shadow);
    painter.rect_filled(rect, corners, ctx.style().visuals.window_fill);
  }
  return shown;
}

// Closes the innermost dialog. The style is popped after the window ends, undoing the pushes made
// before it began.
void end_dialog_window() {
  ImGui::End();
  const bool classic = !classic_pushed.empty() && classic_pushed.back();
  if (!classic_pushed.empty()) classic_pushed.pop_back();
  if (classic) {
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
  }
}

ui::ScreenRect dialog_window_rect() {
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  return ui::ScreenRect::from_min_size({pos.x, pos.y}, {size.x, size.y});
}

// Construct it inside the window and let it go before end_dialog_window, as the clip stack belongs
// to the current window.
DialogWindowClip::DialogWindowClip() {
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  // The last argument, false, replaces the current clip instead of intersecting with it; an
  // intersection would still cut off the side margins.
  ImGui::PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), false);
}
DialogWindowClip::~DialogWindowClip() { ImGui::PopClipRect(); }

// Out-of-range input is clamped, so 1.2 shows a full bar.
void progress_bar(float fraction) {
  ImGui::ProgressBar(std::clamp(fraction, 0.0f, 1.0f), ImVec2(-1, 0), "");
}

}  // namespace kinu::app::widgets
