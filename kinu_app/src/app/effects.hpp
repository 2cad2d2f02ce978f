// The shell's side of the features' outbox: what each posted effect does to the application.
#pragma once

#include <vector>

#include "feature/outbox.hpp"

namespace kinu::doc {
class DocSession;
}

namespace kinu::app {

class App;

// Carries out a feature's outbox on the active session, in posting order.
void apply_effects(App& app, ui::Context& ctx, std::vector<feature::Effect> effects);
// An effect that acts on the active document, `session` (app/effects_document.cpp); one that
// acts on the application as a whole is left alone.
void apply_document_effect(App& app, ui::Context& ctx, doc::DocSession& session,
                           feature::Effect& posted);
// A posted one-shot edit: to its session (the active one unless it names another), then its
// follow-up with the session as the edit left it (app/posted_command.cpp).
void apply_posted_command(App& app, ui::Context& ctx, feature::effect::Apply posted);

}  // namespace kinu::app
