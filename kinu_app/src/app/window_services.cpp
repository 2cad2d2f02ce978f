// The window's services for the run, created with the application.
#include "app/window_services.hpp"

#include "diag/events/frame.hpp"
#include "gui_script/player.hpp"
#include "selftest/pen_selftest.hpp"

namespace kinu::app {

WindowServices::WindowServices() : diag_state(std::make_unique<diag::events::DiagFrameState>()) {}

WindowServices::~WindowServices() = default;

}  // namespace kinu::app
