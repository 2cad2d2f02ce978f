// The dialog slot and the start screen's state, created with the application.
#include "app/dialog_state.hpp"

#include "home/state.hpp"

namespace kinu::app {

DialogState::DialogState() : home(std::make_unique<home::HomeState>()) {}

DialogState::~DialogState() = default;

}  // namespace kinu::app
