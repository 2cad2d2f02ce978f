// The shell's side of the features' outbox: what each posted effect does to the application.
#pragma once

#include <vector>

#include "feature/outbox.hpp"

namespace kinu::app {

class App;

// Carries out a feature's outbox on the active session, in posting order.
void apply_effects(App& app, ui::Context& ctx, std::vector<feature::Effect> effects);
// A posted one-shot edit: to its session (the active one unless it names another), then its
// follow-up with the session as the edit left it.
void apply_posted_command(App& app, ui::Context& ctx, feature::effect::Apply posted);

}  // namespace kinu::app
