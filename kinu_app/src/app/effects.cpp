// The shell's side of the features: the context a feature reads while it draws, and what each
// effect it posted does to the application.
#include "app/effects.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "dialogs/slot.hpp"
#include "doc/frame_actions.hpp"
#include "doc/frame_drag.hpp"
#include "gestures/marquee.hpp"
#include "prefs/tool_options.hpp"
#include "timeline_classic/layer_props.hpp"
#include "tools/tool_state.hpp"

namespace kinu::app {

feature::FeatureContext App::feature_context(ui::Context& ctx, feature::Outbox& out) const {
  feature::FeatureContext fc{
      .ui = ctx,
      .session = documents().docs.empty() ? nullptr : &documents().docs[active_index()],
      .out = out};
  fc.prefs = &settings().prefs;
  fc.workspace = settings().prefs.workspace;
  fc.tools = &views().tool_state;
  fc.display_scale = ctx.native_pixels_per_point();
  fc.active_index = documents().docs.empty() ? 0 : active_index();
  fc.popup_open = views().popup_open;
  fc.playing = media().playback.has_value();
  fc.camera_preview = views().camera_preview;
  fc.layer_properties_showing = timeline_classic::layer_properties_showing(ctx);
  fc.canvas_back_at = views().canvas_back_at;
  fc.keymap = &settings().keymap;
  fc.action_refusal = [this](actions::MenuCommand action) { return action_refusal_reason(action); };
  fc.sound_cache = media().sound_cache.get();
  return fc;
}

// Effects of the features

void apply_effects(App& app, ui::Context& ctx, std::vector<feature::Effect> effects) {
  for (feature::Effect& posted : effects) {
    std::visit(
        [&](auto& e) {
          using E = std::remove_cvref_t<decltype(e)>;
          if constexpr (std::is_same_v<E, feature::effect::PostNotice>) {
            app.notice(e.level, std::move(e.text));
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::RunAction>) {
            app.run_action(e.action, &ctx);
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::CreateDocument>) {
            app.create_document(std::move(e.name), e.width, e.height, e.fps_text, e.background);
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::OpenPath>) {
            app.open_path(e.path);
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::LeaveHome>) {
            app.dialogs().home_visible = false;
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::ShiftViews>) {
            for (doc::DocSession& s : app.documents().docs) s.view.pan += e.by;
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::Apply>) {
            apply_posted_command(app, ctx, std::move(e));
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::EnterSymbol>) {
            app.enter_symbol(e.symbol);
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::EditInPlace>) {
            app.edit_in_place(e.layer, e.instance);
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::RelinkAsset>) {
            app.relink_asset(e.asset);
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::AddRecovered>) {
            app.add_recovered(std::move(e));
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::DiscardRecovery>) {
            std::error_code ignored;
            std::filesystem::remove(e.archive, ignored);
            std::filesystem::remove(e.meta, ignored);
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::NameLibraryItem>) {
            app.open_library_item_dialog(e);
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::OpenNewSymbol>) {
            app.dialogs().dialog = dialogs::dialog::NewSymbol{.name = std::move(e.name),
                                                              .folder = std::move(e.folder)};
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::ForSession>) {
            const auto it = std::find_if(
                app.documents().docs.begin(), app.documents().docs.end(),
                [&](const doc::DocSession& s) { return s.session_id == e.session_id; });
            feature::Outbox more;
            e.run(it == app.documents().docs.end() ? nullptr : &*it, more);
            apply_effects(app, ctx, more.take());
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::SetToolOptions>) {
            prefs::set_tool_options(app.settings().prefs, e.options);
            app.settings().prefs_dirty = true;
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::DropNotices>) {
            std::erase_if(app.settings().messages, [&](const notices::Notice& n) {
              return n.level == e.level && n.code == e.code;
            });
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::PenPathCommit>) {
            app.pen_path_commit(ctx, e.mode, std::nullopt);
            return;
          } else if constexpr (std::is_same_v<E, feature::effect::SetMotionPathPick>) {
            app.views().tool_state.motion_path_pick = e.pick;
            return;
          }
          // Everything else acts on the active document.
          if (app.documents().docs.empty()) return;
          doc::DocSession& session = app.active_doc_mut();
          if constexpr (std::is_same_v<E, feature::effect::SelectFrames>) {
            doc::apply_frame_pick(session, e.pick);
          } else if constexpr (std::is_same_v<E, feature::effect::SelectLayer>) {
            doc::select_layer(session, e.layer);
          } else if constexpr (std::is_same_v<E, feature::effect::StopPlayback>) {
            app.stop_playback();
          } else if constexpr (std::is_same_v<E, feature::effect::ScrubPreview>) {
            app.audio_scrub_preview(e.frame);
          } else if constexpr (std::is_same_v<E, feature::effect::EditPrefs>) {
            e.edit(app.settings().prefs);
            if (e.mark_changed) app.settings().prefs_dirty = true;
          } else if constexpr (std::is_same_v<E, feature::effect::SetLayerRename>) {
            session.pending_rename = std::move(e.rename);
          } else if constexpr (std::is_same_v<E, feature::effect::AddLayer>) {
            const std::optional<core::LayerId> made =
                app.add_layer(e.anchor ? e.anchor : session.active_layer_id, e.kind);
            if (made && e.select) doc::select_layer(app.active_doc_mut(), *made);
          } else if constexpr (std::is_same_v<E, feature::effect::PanelEdit>) {
            const auto outcome = panel_edit_command(app.documents(), app.settings(), ctx,
                                                    std::move(e.command), e.merge_key);
            if (outcome && outcome->message && e.outcome_notice)
              app.notice(*e.outcome_notice, *outcome->message);
          } else if constexpr (std::is_same_v<E, feature::effect::Select>) {
            if (!e.session_id || *e.session_id == session.session_id)
              session.selection = std::move(e.ids);
          } else if constexpr (std::is_same_v<E, feature::effect::SelectOnLayer>) {
            session.active_layer_id = e.layer;
            session.selection = std::move(e.ids);
            session.frame_selection.reset();
          } else if constexpr (std::is_same_v<E, feature::effect::SelectNode>) {
            session.node_selection = e.node;
          } else if constexpr (std::is_same_v<E, feature::effect::MarqueeSelect>) {
            if (gestures::marquee_select(session, e.from, e.to, e.additive))
              app.notice_static(notices::NoticeLevel::Info, gestures::marquee_other_layers_text);
          } else if constexpr (std::is_same_v<E, feature::effect::SetFrame>) {
            session.set_frame(e.frame);
          } else if constexpr (std::is_same_v<E, feature::effect::SetView>) {
            session.view = e.view;
          } else if constexpr (std::is_same_v<E, feature::effect::ViewFitted>) {
            session.view_fitted = true;
          }
        },
        posted);
  }
}

void apply_posted_command(App& app, ui::Context& ctx, feature::effect::Apply posted) {
  std::size_t index = app.active_index();
  if (posted.session_id) {
    const auto it =
        std::find_if(app.documents().docs.begin(), app.documents().docs.end(),
                     [&](const doc::DocSession& s) { return s.session_id == *posted.session_id; });
    // The edit names elements of that document only; with it closed there is nothing to change.
    if (it == app.documents().docs.end()) return;
    index = static_cast<std::size_t>(it - app.documents().docs.begin());
  }
  if (app.documents().docs.empty()) return;
  const std::string label = posted.command.label();
  auto result = posted.direct ? app.documents().docs[index].apply_command(std::move(posted.command))
                              : app.apply_ui_command_to(index, std::move(posted.command));
  if (!result) {
    app.notice(posted.refusal_level,
               posted.refusal_prefix.value_or(label + ": ") + result.error().display(),
               posted.refusal_code);
    if (!posted.on_refused) return;
    feature::Outbox more;
    posted.on_refused(app.documents().docs[index], more);
    apply_effects(app, ctx, more.take());
    return;
  }
  if (posted.then) doc::apply_frame_pick(app.documents().docs[index], *posted.then);
  if (posted.applied_notice)
    app.notice(notices::NoticeLevel::Info, std::move(*posted.applied_notice));
  if (!posted.on_applied) return;
  feature::Outbox more;
  posted.on_applied(app.documents().docs[index], *result, more);
  apply_effects(app, ctx, more.take());
}

}  // namespace kinu::app
