// The document tab strips of both workspaces: one tab per open session with its unsaved mark
// and close button, the new-document button, and in the Modern workspace the breadcrumb of the
// symbol being edited with its Back button. The strips only draw and report what was asked; the
// shell carries the requests out.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/session.hpp"
#include "prefs/layout.hpp"

namespace kinu::ui {
class Context;
}

namespace kinu::app::workspace {

// What a strip asked for in one frame; a later request of a kind replaces an earlier one.
struct TabRequests {
  std::optional<std::size_t> switch_to;
  std::optional<std::size_t> close;
  bool new_document = false;  // the New Document dialog
  bool leave_symbol = false;  // Back to the parent timeline
  bool operator==(const TabRequests&) const = default;
};

inline constexpr std::string_view back_button_text = "\u2b05 Back";
// Fixed: it does not follow the keymap.
inline constexpr std::string_view back_button_hover =
    "Return to the parent timeline (Ctrl+Shift+E)";
inline constexpr std::string_view close_tab_hover = "Close document";
inline constexpr std::string_view new_tab_hover = "New document";
inline constexpr std::string_view breadcrumb_separator = " \u203a ";

// The Modern tab's title: the file stem of the session's path (the name without its last
// extension; a name whose only dot is its first character stays whole), else the document's
// name, with " •" while the session is not saved.
std::string document_tab_title(const doc::DocSession& session);
// "Scene", the symbols entered through from the outermost (main-timeline entries skipped), then
// the symbol being edited; a symbol that no longer exists gives an empty part. Just "Scene" on
// the main timeline.
std::vector<std::string> breadcrumb_parts(const doc::DocSession& session);
// "Editing: Scene › Walk › Leg" while a symbol is edited in the Modern workspace; none otherwise.
std::optional<std::string> breadcrumb_text(const doc::DocSession& session,
                                           prefs::WorkspaceKind workspace);

// The Modern strip in the current horizontal row. `active` is the valid active index.
TabRequests document_tabs(ui::Context& ctx, std::span<const doc::DocSession> sessions,
                          std::size_t active, prefs::WorkspaceKind workspace);
// The Classic strip over the current area (the "doc_tabs" bar): Classic tabs titled with "*" for
// unsaved changes, the file path as hover text, and "+".
TabRequests classic_document_tabs(ui::Context& ctx, std::span<const doc::DocSession> sessions,
                                  std::size_t active);

}  // namespace kinu::app::workspace
