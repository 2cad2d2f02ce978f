// The start screen, drawn instead of the working area while it is open: the start actions and
// the workspace choice, quick creation from presets, the recent projects and the way back to
// the open documents; and the Modern top bar's Home button.
#pragma once

#include <string>

#include "feature/context.hpp"
#include "home/home_button.hpp"
#include "home/state.hpp"
#include "home/texts.hpp"
#include "ui/context.hpp"

namespace kinu::app::home {

// What the screen reads of the application in this frame besides the feature context.
struct HomeView {
  HomeDocuments documents;
  float toast_reserve = 0;  // the height kept free at the bottom for the message toasts
};

// One frame of the whole screen into the central area. Everything it changes goes to the
// outbox: a new document, a project opened, an action run, the workspace, `show_home`, leaving.
void start_screen(const feature::FeatureContext& fc, HomeState& state, const HomeView& view);

}  // namespace kinu::app::home
