// What the shell does to the open documents for the interface, over the parts it needs: commands
// applied with their automatic keyframe and notices, the half-typed layer rename, new elements
// and layers, entering and leaving symbols, and the name a new document is offered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/documents.hpp"
#include "app/settings.hpp"
#include "command.hpp"
#include "doc/ui_command.hpp"

namespace kinu::ui {
class Context;
}

namespace kinu::app {

struct DialogState;
struct Media;
struct ViewStates;

// prepare_auto_keyframe under the preference.
doc::PreparedCommand prepare_auto_keyframe(const Settings& settings, const doc::DocSession& session,
                                           core::Command command);
// The id the command's first new object will get on the active document: after the copies
// an automatic keyframe would make first.
std::uint64_t next_created_id(const Documents& documents, const Settings& settings,
                              const core::Command& command);
// Applies to the session at `index` and reports automatic keyframes and the outcome's
// message; the caller reports a failure.
core::ApplyResult apply_ui_command_to(Documents& documents, Settings& settings, std::size_t index,
                                      core::Command command);
// Applies to the active document; a failure is shown as "{label}: {error}". False when it
// was refused (or no document is open).
bool apply_ui_command(Documents& documents, Settings& settings, core::Command command);
// Applies the session's half-typed layer name, if any.
void commit_layer_rename(Documents& documents, Settings& settings, std::size_t index);
// A panel edit: continuous edits under one merge key become one undo step, timed by the toolkit
// input's clock. An edit that needs an automatic keyframe goes the ordinary way, unmerged (its
// outcome then comes back empty). None when refused; the refusal is shown as a notice.
std::optional<core::ApplyOutcome> panel_edit_command(Documents& documents, Settings& settings,
                                                     const ui::Context& ctx, core::Command command,
                                                     const std::string& merge_key);
// One undo step of "element.add" on the active layer; the added elements become the selection.
// Nothing without an active layer.
void add_elements_as_batch(Documents& documents, Settings& settings, std::string label,
                           const core::ElementList& elements);
// A layer of the kind above the anchor (named the Classic way there); its id when one was made.
std::optional<core::LayerId> add_layer(Documents& documents, ViewStates& views, Settings& settings,
                                       std::optional<core::LayerId> anchor, core::LayerKind kind);
void enter_symbol(Documents& documents, Media& media, Settings& settings, core::SymbolId symbol);
void edit_in_place(Documents& documents, Media& media, Settings& settings, core::LayerId layer,
                   core::ElementId element);
void leave_symbol(Documents& documents, Media& media, Settings& settings);
// Modern: the base unchanged. Classic: "Untitled-{n}", the smallest n no open document is named.
std::string suggested_document_name(const Documents& documents, const DialogState& dialogs,
                                    const Settings& settings, const std::string& base);

}  // namespace kinu::app
