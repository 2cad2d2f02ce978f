// The one-line text edit over the library's text field.
#include "ui/text_edit.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/access.hpp"
#include "ui/context.hpp"
#include "ui/input.hpp"

namespace kinu::ui {
namespace {

constexpr const char* field_label = "##text";

ImVec4 im_color(Color c) { return ImGui::ColorConvertU32ToFloat4(c.to_imgui()); }

// The library's id of the field: its label hashed under the caller's id, as the library does
// for a label under a pushed id.
ImGuiID field_id(Id id) { return ImHashStr(field_label, 0, id.imgui_id()); }

}  // namespace

int resize_string_callback(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}

bool text_edit_focused(Id id) {
  return ImGui::GetCurrentContext() && GImGui->ActiveId == field_id(id);
}

bool escape_pressed() { return ImGui::IsKeyPressed(static_cast<int>(Key::Escape), false); }

Response add_text_edit(Context& ctx, TextEdit e) {
  IM_ASSERT(e.text && "a text edit needs the text it edits");
  const Style& style = ctx.style();
  const float font_h = ImGui::GetFontSize();
  const Vec2 size{std::max(e.min_size.x, e.desired_width + e.margin.left + e.margin.right),
                  std::max(e.min_size.y, font_h + e.margin.top + e.margin.bottom)};
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 at = window->DC.CursorPos;
  const ScreenRect outer = ScreenRect::from_min_size({at.x, at.y}, size);
  Painter::current(ctx).rect(outer, e.rounding, e.fill, e.stroke, StrokeKind::Inside);

  ImGuiContext& g = *GImGui;
  const ImGuiID iid = field_id(e.id);
  // The library's text field starts taking keys in this very frame when asked this way.
  if (e.take_focus && g.ActiveId != iid) g.NavActivateInputId = iid;
  // The field covers the box between the side margins; its own frame is invisible.
  const float inner_w = std::max(1.0f, size.x - e.margin.left - e.margin.right);
  ImGui::SetCursorScreenPos(ImVec2(outer.min.x + e.margin.left, outer.min.y));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(
      ImGuiCol_Text,
      im_color(e.text_color.value_or(style.visuals.widgets.inactive.fg_stroke.color)));
  ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, im_color(style.visuals.selection.bg_fill));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, std::max(0.0f, (size.y - font_h) / 2)));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushOverrideID(e.id.imgui_id());
  std::string& text = *e.text;
  const bool edited = ImGui::InputTextEx(
      field_label, nullptr, text.data(), static_cast<int>(text.capacity()) + 1,
      ImVec2(inner_w, size.y), ImGuiInputTextFlags_CallbackResize, resize_string_callback, &text);
  ImGui::PopID();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(3);
  const bool activated = ImGui::IsItemActivated();
  const bool deactivated = ImGui::IsItemDeactivated();
  const bool hovered = ImGui::IsItemHovered();
  if (e.select_all) {
    if (ImGuiInputTextState* state = ImGui::GetInputTextState(iid)) {
      if (state->Stb.select_start != 0 || state->Stb.select_end != state->CurLenW ||
          state->Stb.cursor != state->CurLenW) {
        state->SelectAll();
      }
    }
  }
  // The box, not only the text between the margins, is the widget's place on its line.
  window->DC.CursorPosPrevLine.x = outer.max.x;
  window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, outer.max.x);

  Response r;
  r.id = e.id;
  r.rect = outer;
  r.layer = current_layer(ctx);
  r.sense = Sense::clicks();
  r.enabled = (g.CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
  r.clip = ScreenRect{{window->ClipRect.Min.x, window->ClipRect.Min.y},
                      {window->ClipRect.Max.x, window->ClipRect.Max.y}};
  r.hovered = hovered;
  r.contains_pointer = hovered;
  r.has_focus = g.ActiveId == iid;
  r.pointer_down_on = r.has_focus && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  r.gained_focus = activated;
  r.lost_focus = deactivated;
  r.changed = edited;
  ctx.access().note_pointer(r);
  describe(ctx.access(), r, [&] {
    return WidgetInfo{Role::TextInput, r.enabled, {}, text, std::nullopt};
  });
  return r;
}

}  // namespace kinu::ui
