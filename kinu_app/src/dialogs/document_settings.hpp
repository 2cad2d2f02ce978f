// The Document Settings dialog: stage size, frame rate and background of the active document,
// applied together as one undo step "Document Settings".
#pragma once

#include <vector>

#include "color.hpp"
#include "command.hpp"
#include "dialogs/forms.hpp"
#include "model.hpp"
#include "ui/context.hpp"

namespace kinu::app::dialogs {

// What Apply sends for the form over the stage as it is now, in this order: the size, the
// background, the frame rate (with the form's scale_spans); each only when it differs. Empty:
// nothing changed.
std::vector<core::Command> document_settings_commands(const core::Stage& stage,
                                                      const DocumentSettingsForm& form,
                                                      core::Fps parsed);

// One frame of the body; true in the frame Apply was clicked (it is enabled only while the
// frame-rate text parses).
bool document_settings_body(ui::Context& ctx, DocumentSettingsForm& form);

}  // namespace kinu::app::dialogs
