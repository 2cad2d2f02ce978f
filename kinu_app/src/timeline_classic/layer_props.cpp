// The Layer Properties window: its state, the checks that close it, the window and OK.
#include "timeline_classic/layer_props.hpp"

#include "app/classic/menus.hpp"
#include "app/classic/number_fields.hpp"
#include "app/classic/text_fields.hpp"
#include "doc/layer_ops.hpp"
#include "text.hpp"
#include "timeline_classic/layer_actions.hpp"
#include "timeline_classic/swatch_row.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/option_rows.hpp"

namespace kinu::app::timeline_classic {
namespace {

ui::Id state_id() { return ui::make_id("classic_tl_layer_properties"); }

bool same_colour(core::Rgba8 a, core::Rgba8 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

LayerPropsState layer_props_state(const DocSession& session, const core::Layer& layer, std::uint64_t pass) {
  LayerPropsState s;
  s.tl = session.edit_context;
  s.session = session.session_id;
  s.name = layer.name;
  s.opened_pass = pass;
  s.layer = layer.id;
  s.color = layer.color;
  s.visible = layer.visible;
  s.locked = layer.locked;
  s.outline = layer.outline;
  s.role = layer.role;
  return s;
}

void open_layer_properties(ui::Context& ctx, const DocSession& session, const core::Layer& layer) {
  ctx.memory().insert(state_id(), layer_props_state(session, layer, ctx.pass()));
}

bool layer_properties_showing(ui::Context& ctx) {
  const std::optional<LayerPropsState> s = ctx.memory().get<LayerPropsState>(state_id());
  return s && s->opened_pass + 1 >= ctx.pass();
}

void layer_properties_close(ui::Context& ctx) { ctx.memory().remove<LayerPropsState>(state_id()); }

bool layer_props_role_choosable(const core::LayerList& layers, const core::Layer& layer) {
  if (layer.kind != core::LayerKind::Normal && layer.kind != core::LayerKind::Raster) return false;
  return !core::mask_of(layers, layer.id);
}

void layer_props_choose_role(LayerPropsState& state, core::LayerRole role, const core::Layer& layer) {
  state.role = role;
  if (role == core::LayerRole::Mask && layer.role != core::LayerRole::Mask) {
    if (!state.locked) {
      state.locked = true;
      state.auto_locked = true;
    }
  } else if (state.auto_locked) {
    state.locked = layer.locked;
    state.auto_locked = false;
  }
}

void layer_props_set_lock(LayerPropsState& state, bool locked) {
  state.locked = locked;
  state.auto_locked = false;
}

LayerPropsOk layer_properties_ok(const core::Document& doc, const LayerPropsState& state, const core::Layer& layer) {
  LayerPropsOk ok;
  const std::string name(core::trim_white_space(state.name));
  if (name.empty()) {
    ok.refusal = layer_props_empty_name;
    return ok;
  }
  std::vector<core::Command> list;
  if (name != layer.name) list.emplace_back(core::Command::LayerRename{state.tl, state.layer, name});
  core::Command::LayerSetProps props{state.tl, state.layer, {}, {}, {}, {}, {}, {}};
  if (state.visible != layer.visible) props.visible = state.visible;
  if (state.locked != layer.locked) props.locked = state.locked;
  if (state.outline != layer.outline) props.outline = state.outline;
  if (!same_colour(state.color, layer.color)) props.color = state.color;
  if (props.visible || props.locked || props.outline || props.color) list.emplace_back(std::move(props));
  if (state.role == core::LayerRole::Mask && layer.role != core::LayerRole::Mask && state.locked) {
    for (core::Command& c : mask_and_lock_commands(doc, state.tl, state.layer)) list.push_back(std::move(c));
  } else if (state.role != layer.role) {
    list.emplace_back(core::Command::LayerSetRole{state.tl, state.layer, state.role});
  }
  if (!list.empty()) ok.batch = core::Command::Batch{layer_props_title, std::move(list)};
  return ok;
}

void host_layer_properties(const FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  std::optional<LayerPropsState> state = ctx.memory().get<LayerPropsState>(state_id());
  if (!state) return;
  if (fc.session == nullptr) {
    layer_properties_close(ctx);
    return;
  }
  const DocSession& s = *fc.session;
  const core::LayerList& layers = s.current_timeline();
  const core::Layer* found = layer_by_id(layers, state->layer);
  if (found == nullptr || s.session_id != state->session || s.edit_context != state->tl ||
      ctx.pass() > state->opened_pass + 1) {
    layer_properties_close(ctx);
    return;
  }
  state->opened_pass = ctx.pass();
  const core::Layer layer = *found;  // the snapshot this frame shows and compares with
  std::optional<std::string> mask_name;
  if (const auto mask = core::mask_of(layers, layer.id)) {
    if (const core::Layer* m = layer_by_id(layers, *mask)) mask_name = m->name;
  }

  bool open = true;
  std::optional<std::size_t> button;
  std::optional<ui::ScreenRect> shown;
  const ui::Vec2 size{layer_props_width, layer_props_height};
  const widgets::FloatingWindow window{state_id().with("window"), layer_props_title, ctx.screen_rect().center() - size / 2, size};
  if (widgets::begin_floating_window(window, open, shown)) {
    classic::field_label_cell(ctx, "Name", 60);
    widgets::same_line();
    const ui::Response name = classic::text_field_frame(ctx, state->name, 220, 22, state_id().with("name"));
    widgets::set_accessible_label(ctx, name, "Name");
    bool visible = state->visible;
    if (widgets::classic_checkbox(ctx, visible, "Show").changed) state->visible = visible;
    bool locked = state->locked;
    if (widgets::classic_checkbox(ctx, locked, "Lock").changed) layer_props_set_lock(*state, locked);
    if (layer_props_role_choosable(layers, layer)) {
      std::uint8_t role = static_cast<std::uint8_t>(state->role);
      static constexpr std::pair<core::LayerRole, const char*> roles[] = {
          {core::LayerRole::Normal, "Normal"}, {core::LayerRole::Guide, "Guide"}, {core::LayerRole::Mask, "Mask"}};
      for (const auto& [value, label] : roles) {
        const ui::Response r = widgets::radio_value_row(ctx, role, static_cast<std::uint8_t>(value), label);
        widgets::hover_text(ctx, r, layer_props_type_hover);
        if (r.changed) layer_props_choose_role(*state, value, layer);
      }
    } else {
      const ui::Response r = ui::allocate_exact_size(ctx, {200, 18}, ui::Sense::hover());
      const std::string kind = "Type: " + layer_kind_label(layer.kind, layer.role, mask_name);
      ui::Painter::current(ctx).text({r.rect.min.x, r.rect.center().y}, ui::Align2::left_center(), kind,
                                     ui::FontId{12, ui::FontFamily::proportional()}, ctx.style().visuals.text_color());
      widgets::widget_info_text_label(ctx, r, kind);
    }
    onion_colour_row(ctx, "Outline color", state->color);
    bool outline = state->outline;
    if (widgets::classic_checkbox(ctx, outline, "View layer as outlines").changed) state->outline = outline;
    const classic::DialogButton buttons[] = {{"OK", std::nullopt, std::nullopt, 0, true},
                                             {"Cancel", std::nullopt, std::nullopt, 1, true}};
    button = classic::dialog_button_row(ctx, buttons);
  }
  widgets::end_floating_window();

  if (button == 0) {
    const LayerPropsOk ok = layer_properties_ok(s.history.document(), *state, layer);
    if (ok.refusal) {
      fc.out.notice(NoticeLevel::Warn, *ok.refusal);
      ctx.memory().insert(state_id(), *state);
      return;
    }
    if (ok.batch) fc.out.apply(*ok.batch);
    layer_properties_close(ctx);
    return;
  }
  if (open && !button) {
    ctx.memory().insert(state_id(), *state);
    return;
  }
  layer_properties_close(ctx);
}

}  // namespace kinu::app::timeline_classic
