/*
 * Carries the toolkit's per-frame state between the shell and the interface code, and keeps the
 * toolkit style in step with Dear ImGui's. `begin_frame` takes in the input and resets what
 * belongs to one frame; `end_frame` then saves the tooltip and focus that the next frame reads.
 * Theme styles sit behind shared pointers, so `style_make_mut` and `sync_style` detect a change by
 * pointer identity. Style scopes are a stack in which each entry holds what it needs to undo
 * itself. Queries about the pointer and keyboard also work without an ImGui context and then give
 * neutral answers.
 */
#include "ui/context.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kinu::ui {
namespace {

constexpr float min_zoom = 0.2f;
constexpr float max_zoom = 5.0f;

}  // namespace

Context::Context()
    : dark_style_(std::make_shared<Style>(default_style(true))),
      light_style_(std::make_shared<Style>(default_style(false))) {}

struct Context::LibraryStyle {
  ImGuiStyle style;
};

// Defined here because destroying `scoped_` deletes `LibraryStyle` objects, a type the header only
// declares.
Context::~Context() = default;

void Context::push_style(Style style) {
  Scoped scoped{std::move(style), nullptr, false};
  // Without an ImGui context the entry still goes on the stack, with no saved style and no font,
  // so `style()` sees it and the matching pop has nothing to restore.
  if (ImGui::GetCurrentContext()) {
    scoped.saved = std::make_unique<LibraryStyle>(LibraryStyle{ImGui::GetStyle()});
    apply_to_imgui(scoped.style, ImGui::GetStyle());
    // Text in the scope uses its body font; the face is baked for the next frame when new.
    if (ImGui::GetCurrentWindowRead()) {
      if (ImFont* f = font(scoped.style.text_style(TextStyle::Body)).font) {
        ImGui::PushFont(f);
        scoped.font_pushed = true;
      }
    }
  }
  scoped_.push_back(std::move(scoped));
}

void Context::pop_style() {
  assert(!scoped_.empty() && "pop_style without push_style");
  // Scopes must close in reverse order of opening: each one restores the ImGui style as it was at
  // its own push, not at the start of the frame.
  Scoped& top = scoped_.back();
  if (top.font_pushed) ImGui::PopFont();
  if (top.saved) ImGui::GetStyle() = top.saved->style;
  scoped_.pop_back();
}

StyleScope::StyleScope(Context& ctx, const StyleModifier& modify) : ctx_(ctx) {
  Style s = ctx.style();
  if (modify) modify(s);
  ctx.push_style(std::move(s));
}

StyleScope::StyleScope(Context& ctx, Style style) : ctx_(ctx) { ctx.push_style(std::move(style)); }

StyleScope::~StyleScope() { ctx_.pop_style(); }

void Context::set_zoom_factor(float zoom) {
  // `std::clamp` would let a NaN through, so a non-finite zoom is dropped and the former value
  // stays.
  if (!std::isfinite(zoom)) return;
  zoom_ = std::clamp(zoom, min_zoom, max_zoom);
}

std::optional<Vec2> Context::pointer_pos() const {
  if (!ImGui::GetCurrentContext()) return std::nullopt;
  const ImGuiIO& io = ImGui::GetIO();
  if (!ImGui::IsMousePosValid(&io.MousePos)) return std::nullopt;
  return Vec2{io.MousePos.x, io.MousePos.y};
}

std::optional<Vec2> Context::press_origin() const {
  // ImGui keeps the clicked position after the release, so the button state decides whether there
  // is an origin.
  if (!ImGui::GetCurrentContext() || !ImGui::GetIO().MouseDown[0]) return std::nullopt;
  const ImVec2 p = ImGui::GetIO().MouseClickedPos[0];
  return Vec2{p.x, p.y};
}

bool Context::primary_down() const {
  return ImGui::GetCurrentContext() && ImGui::GetIO().MouseDown[0];
}

float Context::click_distance() const {
  return ImGui::GetCurrentContext() ? ImGui::GetIO().MouseDragThreshold : 6.0f;
}

bool Context::wants_keyboard_input() const {
  return ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
}

Style& Context::style_make_mut(bool dark) {
  std::shared_ptr<Style>& slot = dark ? dark_style_ : light_style_;
  // `synced_style_` counts as a holder too. The first write after a sync therefore lands in a
  // fresh copy, whose new address makes `sync_style` apply it. Call this again for a later change
  // instead of keeping the reference.
  if (slot.use_count() > 1) slot = std::make_shared<Style>(*slot);
  return *slot;
}

void Context::sync_style() {
  std::shared_ptr<const Style> now = dark_ ? dark_style_ : light_style_;
  if (now == synced_style_) return;
  apply_to_imgui(*now, ImGui::GetStyle());
  synced_style_ = std::move(now);
}

void Context::begin_frame(WindowFrame& frame, RawInput input, float native_ppp) {
  ++pass_;
  frame_ = &frame;
  input_ = std::move(input);
  // Zero, negative and non-finite scales become 1, which keeps `pixels_per_point` positive.
  native_ppp_ = native_ppp > 0 && std::isfinite(native_ppp) ? native_ppp : 1.0f;
  access_.begin_pass(accessibility_);
  // A requested click reaches our widgets and the library's alike through the library's
  // programmatic activation, which its next frame carries out.
  if (const auto& action = access_.current_action(); action && ImGui::GetCurrentContext()) {
    if (action->second == AccessAction::Click) GImGui->NavNextActivateId = action->first.imgui_id();
  }
  areas_.begin_pass();
  interaction_.tooltip_shown_now = 0;
  interaction_.auto_ids.clear();
  for (const Event& ev : input_.events) {
    if (std::holds_alternative<PointerMovedEvent>(ev))
      interaction_.pointer_still_since = input_.time;
    if (const auto* t = std::get_if<TouchEvent>(&ev)) {
      if (t->phase == TouchPhase::Start) ++interaction_.touches_down;
      // The count stops at zero, so an end or cancel whose start was not seen cannot drive it
      // negative.
      if ((t->phase == TouchPhase::End || t->phase == TouchPhase::Cancel) &&
          interaction_.touches_down > 0) {
        --interaction_.touches_down;
      }
    }
  }
}

void Context::end_frame() {
  interaction_.tooltip_for = interaction_.tooltip_shown_now;
  if (ImGuiContext* g = ImGui::GetCurrentContext())
    interaction_.focused_id = g->NavWindow ? g->NavId : 0;
}

std::optional<std::string> Context::take_copied_text() {
  auto text = std::move(copied_text_);
  // Moving from an optional leaves it engaged; without the reset the next call would return a
  // moved-from string instead of none.
  copied_text_.reset();
  return text;
}

}  // namespace kinu::ui
