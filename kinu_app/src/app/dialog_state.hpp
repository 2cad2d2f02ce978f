// The dialog slot and the start screen: the one dialog open, whether the start screen shows, and
// what it keeps for the run. The shell changes it: actions open dialogs, the dialog host closes
// them, the start screen comes and goes.
#pragma once

#include <memory>
#include <optional>

// Behind a pointer: only the sources that open, draw or close a dialog include the slot's header
// (dialogs/slot.hpp), and only those that draw the start screen its header.
namespace kinu::app::dialogs {
struct Dialog;
}
namespace kinu::app::home {
struct HomeState;
}

namespace kinu::app {

struct DialogState {
  // No dialog, the start screen hidden, its state fresh (app/dialog_state.cpp).
  DialogState();
  ~DialogState();
  DialogState(const DialogState&) = delete;
  DialogState& operator=(const DialogState&) = delete;

  // The one dialog open, held in `owned` (complete in app/dialog_state.cpp) and named by
  // reference.
 private:
  struct Owned;
  std::unique_ptr<Owned> owned;

 public:
  std::optional<dialogs::Dialog>& dialog;
  bool home_visible = false;
  // The start screen's filter and its recent-file details, kept for the whole run.
  std::unique_ptr<home::HomeState> home;
  // The start screen showed in the previous frame.
  bool home_was_visible = false;
  // The toolkit clock of the first workspace frame after the start screen.
  std::optional<double> workspace_shown_at;
};

}  // namespace kinu::app
