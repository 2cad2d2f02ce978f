#include "ui/frame_settle.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kinu::ui {
namespace {

constexpr auto default_idle_repaint = std::chrono::seconds(5);

// The library's caret: shown for 0.8 s of every 1.2 s, and steadily while its timer is below 0
// (just after an edit).
constexpr float caret_period_secs = 1.20f;
constexpr float caret_shown_secs = 0.80f;

template <class T>
void put(std::vector<unsigned char>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

void put_bytes(std::vector<unsigned char>& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// Everything the frame hands the GPU, and the popups open: equal texts draw equal pictures.
void output_of(const ImDrawData& drawn, std::vector<unsigned char>& out) {
  out.clear();
  put(out, drawn.DisplayPos);
  put(out, drawn.DisplaySize);
  put(out, drawn.FramebufferScale);
  for (int i = 0; i < drawn.CmdListsCount; ++i) {
    const ImDrawList& list = *drawn.CmdLists[i];
    put(out, list.CmdBuffer.Size);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      put(out, cmd.ClipRect);
      put(out, cmd.TextureId);
      put(out, cmd.VtxOffset);
      put(out, cmd.IdxOffset);
      put(out, cmd.ElemCount);
      put(out, cmd.UserCallback);
    }
    put(out, list.VtxBuffer.Size);
    put_bytes(out, list.VtxBuffer.Data,
              static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    put(out, list.IdxBuffer.Size);
    put_bytes(out, list.IdxBuffer.Data,
              static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
  }
  if (const ImGuiContext* g = ImGui::GetCurrentContext()) {
    for (const ImGuiPopupData& popup : g->OpenPopupStack) put(out, popup.PopupId);
  }
}

// A window of the library that is still being measured or fitted: it shows only in a later frame.
bool library_settling() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr) return false;
  for (const ImGuiWindow* w : g->Windows) {
    if (!w->Active && !w->WasActive) continue;
    if (w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0 ||
        w->HiddenFramesForRenderOnly > 0) {
      return true;
    }
    if (w->AutoFitFramesX > 0 || w->AutoFitFramesY > 0) return true;
  }
  // A programmatic activation is carried out by the next frame.
  return g->NavNextActivateId != 0;
}

}  // namespace

bool FrameSettler::after_frame(const ImDrawData& drawn, bool woken, bool textures_changed) {
  output_of(drawn, now_);
  const bool changed = !have_last_ || textures_changed || now_ != last_;
  last_.swap(now_);
  have_last_ = true;
  return woken || changed || library_settling();
}

std::optional<std::chrono::milliseconds> FrameSettler::library_deadline() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr || !g->IO.ConfigInputTextCursorBlink) return std::nullopt;
  if (g->ActiveId == 0 || g->ActiveId != g->InputTextState.ID) return std::nullopt;
  const float t = g->InputTextState.CursorAnim;
  float until = 0;
  if (t <= 0) {
    until = caret_shown_secs - t;
  } else {
    const float phase = std::fmod(t, caret_period_secs);
    until = phase <= caret_shown_secs ? caret_shown_secs - phase : caret_period_secs - phase;
  }
  // A hair past the change, so that the frame then finds it made.
  return std::chrono::milliseconds(static_cast<long>(std::ceil(until * 1000.0f)) + 1);
}

std::chrono::milliseconds idle_repaint_delay() {
  static const std::chrono::milliseconds delay = [] {
    const char* text = std::getenv("KINU_IDLE_REPAINT_MS");
    if (text == nullptr) return std::chrono::milliseconds(default_idle_repaint);
    const std::string_view s(text);
    long long ms = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), ms);
    if (ec != std::errc() || end != s.data() + s.size() || ms <= 0)
      return std::chrono::milliseconds(default_idle_repaint);
    return std::chrono::milliseconds(ms);
  }();
  return delay;
}

}  // namespace kinu::ui
