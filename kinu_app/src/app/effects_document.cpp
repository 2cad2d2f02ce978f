// What each effect a feature posted for the active document does to it: selection, frame, view,
// layers and the panels' edits.
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/app.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "doc/frame_actions.hpp"
#include "doc/frame_drag.hpp"
#include "gestures/marquee.hpp"

namespace kinu::app {

// `session` has to be the active document: most branches write to it directly, while AddLayer and
// PanelEdit go through `app` and its active document, and a different session would split the work
// between two. There is no final else, so an effect that matches no branch changes nothing.
void apply_document_effect(App& app, ui::Context& ctx, doc::DocSession& session,
                           feature::Effect& posted) {
  std::visit(
      [&](auto& e) {
        using E = std::remove_cvref_t<decltype(e)>;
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
          // The poster decides whether its edit counts as a change of the preferences; without the
          // mark the values change but the dirty flag stays as it was.
          if (e.mark_changed) app.settings().prefs_dirty = true;
        } else if constexpr (std::is_same_v<E, feature::effect::SetLayerRename>) {
          session.pending_rename = std::move(e.rename);
        } else if constexpr (std::is_same_v<E, feature::effect::AddLayer>) {
          // An effect without an anchor uses the active layer as its anchor.
          const std::optional<core::LayerId> made =
              app.add_layer(e.anchor ? e.anchor : session.active_layer_id, e.kind);
          // No layer may have been made, and then the selection stays. The active document is
          // asked for again, so the new layer is selected in whichever document is active after
          // the call.
          if (made && e.select) doc::select_layer(app.active_doc_mut(), *made);
        } else if constexpr (std::is_same_v<E, feature::effect::PanelEdit>) {
          const auto outcome = panel_edit_command(app.documents(), app.settings(), ctx,
                                                  std::move(e.command), e.merge_key);
          // A notice needs three things: an outcome, a message in it and a level from the poster.
          // Leaving out the level keeps the message quiet.
          if (outcome && outcome->message && e.outcome_notice)
            app.notice(*e.outcome_notice, *outcome->message);
        } else if constexpr (std::is_same_v<E, feature::effect::Select>) {
          // Ids belong to one document, so a selection that names a session is dropped when
          // another one is active by now. Without a session id it goes to the active document.
          if (!e.session_id || *e.session_id == session.session_id)
            session.selection = std::move(e.ids);
        } else if constexpr (std::is_same_v<E, feature::effect::SelectOnLayer>) {
          // The layer and the ids change together, and the frame selection is cleared so that no
          // range from before stays selected beside the new objects.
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

}  // namespace kinu::app
