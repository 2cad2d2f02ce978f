// The shell's side of the features' outbox: what each posted effect does to the application, and
// the merged panel edit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command.hpp"
#include "feature/context.hpp"

namespace kinu::app {

class App;

// Carries out a feature's outbox on the active session, in posting order.
void apply_effects(App& app, ui::Context& ctx, std::vector<Effect> effects);
// A posted one-shot edit: to its session (the active one unless it names another), then its
// follow-up with the session as the edit left it.
void apply_posted_command(App& app, ui::Context& ctx, effect::Apply posted);

// A panel edit: continuous edits under one merge key become one undo step, timed by the toolkit
// input's clock. An edit that needs an automatic keyframe goes the ordinary way, unmerged (its
// outcome then comes back empty). None when refused; the refusal is shown as a notice.
std::optional<core::ApplyOutcome> panel_edit_command(App& app, const ui::Context& ctx, core::Command command,
                                                     const std::string& merge_key);

}  // namespace kinu::app
