// The shell's side of the document tab strips and the status bar: carrying out what a strip
// asked for, and capturing what the bar shows.
#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "dialogs/slot.hpp"
#include "pointers/pen_queue.hpp"
#include "tools/tool_state.hpp"
#include "workspace/doc_tabs.hpp"
#include "workspace/status_bar.hpp"

namespace kinu::app {

void App::carry_out_tab_requests(const workspace::TabRequests& requests) {
  if (requests.switch_to && *requests.switch_to < documents().docs.size() &&
      *requests.switch_to != active_index()) {
    commit_layer_rename(active_index());
    stop_playback();
    documents().active = *requests.switch_to;
  }
  if (requests.close) request_close_document(*requests.close);
  if (requests.new_document) {
    // The Classic strip proposes a numbered name, as New does; the Modern one plain "Untitled".
    dialogs().dialog = dialogs::default_new_document_settings(
        settings().prefs.workspace == prefs::WorkspaceKind::Classic
            ? suggested_document_name("Untitled")
            : std::string("Untitled"));
  }
  if (requests.leave_symbol) leave_symbol();
}

workspace::StatusInputs App::status_inputs() const {
  const doc::DocSession& s = active_doc();
  workspace::StatusInputs in;
  in.frame = s.current_frame;
  in.fps = s.history.document().stage.fps;
  in.zoom = s.view.zoom;
  in.tool = views().tool_state.tool;
  in.playback = {media().playback.has_value(), media().use_audio_clock, media().skipped_frames};
  const pointers::PenStats pen = pointers::pen_stats_snapshot();
  if (pen.last_sample) in.pen = {true, pen.last_sample->pressure, pen.last_sample->eraser};
  in.render_ms = media().last_stage_render_ms;
  in.messages = settings().messages;
  return in;
}

}  // namespace kinu::app
