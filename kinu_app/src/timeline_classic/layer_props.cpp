// The Layer Properties window: its state, the checks that close it, the window and OK.
#include "timeline_classic/layer_props.hpp"

#include "colour_ui/popup.hpp"
#include "doc/layer_ops.hpp"
#include "feature/outbox.hpp"
#include "notices/notices.hpp"
#include "text.hpp"
#include "timeline_classic/layer_actions.hpp"
#include "ui/id.hpp"

namespace kinu::app::timeline_classic {
namespace {

// Keeps the edits of one layer in toolkit memory under a single id, so opening the window for
// another layer replaces the earlier state. Each frame the host works on a copy: it checks that
// the session, timeline and layer still match, refreshes the read-only part, draws the window,
// then stores the copy back or removes it. OK compares the edited fields with the layer as it is
// now and emits commands for the differences alone.
ui::Id state_id() { return ui::make_id("classic_tl_layer_properties"); }

bool same_colour(core::Rgba8 a, core::Rgba8 b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The name of the mask that covers the layer in that timeline, or none.
std::optional<std::string> covering_mask_name(const core::LayerList& layers, core::LayerId layer) {
  const auto mask = core::mask_of(layers, layer);
  if (!mask) return std::nullopt;
  const core::Layer* m = doc::layer_by_id(layers, *mask);
  return m ? std::optional<std::string>(m->name) : std::nullopt;
}

}  // namespace

LayerPropsState layer_props_state(const doc::DocSession& session, const core::Layer& layer,
                                  std::uint64_t pass) {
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
  // Fills the fields that track the live layer; the host repeats this call each frame, while the
  // fields copied above keep the user's edits.
  layer_props_follow_layer(s, session.current_timeline(), layer);
  return s;
}

void layer_props_follow_layer(LayerPropsState& state, const core::LayerList& layers,
                              const core::Layer& layer) {
  state.kind = layer.kind;
  state.masked_by = covering_mask_name(layers, layer.id);
  state.layer_role = layer.role;
  state.layer_locked = layer.locked;
}

void open_layer_properties(ui::Context& ctx, const doc::DocSession& session,
                           const core::Layer& layer) {
  ctx.memory().insert(state_id(), layer_props_state(session, layer, ctx.pass()));
}

bool layer_properties_showing(ui::Context& ctx) {
  const std::optional<LayerPropsState> s = ctx.memory().get<LayerPropsState>(state_id());
  // State stamped in pass 10 counts as showing in passes 10 and 11, and no longer in 12 unless the
  // host has stamped it again.
  return s && s->opened_pass + 1 >= ctx.pass();
}

void layer_properties_close(ui::Context& ctx) { ctx.memory().remove<LayerPropsState>(state_id()); }

LayerPropsOk layer_properties_ok(const core::Document& doc, const LayerPropsState& state,
                                 const core::Layer& layer) {
  LayerPropsOk ok;
  // The trimmed name is what gets checked, compared and stored, so a name of spaces is refused and
  // added outer spaces alone are no change.
  const std::string name(core::trim_white_space(state.name));
  if (name.empty()) {
    ok.refusal = layer_props_empty_name;
    return ok;
  }
  std::vector<core::Command> list;
  if (name != layer.name)
    list.emplace_back(core::Command::LayerRename{state.tl, state.layer, name});
  core::Command::LayerSetProps props{state.tl, state.layer, {}, {}, {}, {}, {}, {}};
  if (state.visible != layer.visible) props.visible = state.visible;
  if (state.locked != layer.locked) props.locked = state.locked;
  if (state.outline != layer.outline) props.outline = state.outline;
  if (!same_colour(state.color, layer.color)) props.color = state.color;
  // Tests for presence, not value: hiding the layer stores `false` and still needs the command.
  if (props.visible || props.locked || props.outline || props.color)
    list.emplace_back(std::move(props));
  // Turning a layer into a mask with the lock ticked uses the helper that also locks what it
  // masks; any other change of type sets the role alone.
  if (state.role == core::LayerRole::Mask && layer.role != core::LayerRole::Mask && state.locked) {
    for (core::Command& c : doc::mask_and_lock_commands(doc, state.tl, state.layer))
      list.push_back(std::move(c));
  } else if (state.role != layer.role) {
    list.emplace_back(core::Command::LayerSetRole{state.tl, state.layer, state.role});
  }
  // With no differences both members stay empty, which the host takes as a plain close.
  if (!list.empty()) ok.batch = core::Command::Batch{layer_props_title, std::move(list)};
  return ok;
}

void host_layer_properties(const feature::FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  std::optional<LayerPropsState> state = ctx.memory().get<LayerPropsState>(state_id());
  if (!state) return;
  if (fc.session == nullptr) {
    layer_properties_close(ctx);
    return;
  }
  const doc::DocSession& s = *fc.session;
  const core::LayerList& layers = s.current_timeline();
  const core::Layer* found = doc::layer_by_id(layers, state->layer);
  // The pass test catches a host that was not run for a while: last stamped in pass 20 and next
  // run in 22, 22 > 21 closes the window instead of reviving old edits.
  if (found == nullptr || s.session_id != state->session || s.edit_context != state->tl ||
      ctx.pass() > state->opened_pass + 1) {
    layer_properties_close(ctx);
    return;
  }
  state->opened_pass = ctx.pass();
  const core::Layer layer = *found;  // the snapshot this frame shows and compares with
  layer_props_follow_layer(*state, layers, layer);
  // Clears the previous choice, so only a button pressed in this frame can act below.
  state->apply.reset();

  bool open = true;
  classic::classic_layer_properties_window(
      ctx, classic::ClassicWindowSettings{state_id().with("window"), &open}, layer_props_title,
      layer_props_width, layer_props_height, [&](float item_spacing_y) {
        // The outline colour is stored opaque, so its popup offers no alpha.
        classic::layer_properties_content(
            ctx, *state, item_spacing_y,
            colour_ui::classic_colour_popup(colour_ui::place::BelowButton{}, {}, false));
      });

  if (state->apply == classic::LayerPropsChoice::Apply) {
    const LayerPropsOk ok = layer_properties_ok(s.history.document(), *state, layer);
    if (ok.refusal) {
      fc.out.notice(notices::NoticeLevel::Warn, *ok.refusal);
      // The state goes back into memory with its edits, so the window stays open for the name to
      // be corrected.
      state->apply.reset();
      ctx.memory().insert(state_id(), *state);
      return;
    }
    if (ok.batch) fc.out.apply(*ok.batch);
    layer_properties_close(ctx);
    return;
  }
  // Reached without OK: the state survives only if the window was not closed and no other choice
  // was made; otherwise the edits are dropped.
  if (open && !state->apply) {
    ctx.memory().insert(state_id(), *state);
    return;
  }
  layer_properties_close(ctx);
}

}  // namespace kinu::app::timeline_classic
