// The dialog slot and the start screen's state, created with the application.
#include "app/dialog_state.hpp"

#include "dialogs/slot.hpp"
#include "home/state.hpp"

namespace kinu::app {

struct DialogState::Owned {
  std::optional<dialogs::Dialog> dialog;
};

DialogState::DialogState()
    : owned(std::make_unique<Owned>()),
      dialog(owned->dialog),
      home(std::make_unique<home::HomeState>()) {}

DialogState::~DialogState() = default;

}  // namespace kinu::app
