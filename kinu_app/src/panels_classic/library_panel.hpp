// The Classic library panel: the active document's symbols and media in three columns (Name,
// Use Count, Type) under a preview and a search row, sorted by a click on a column's header,
// with its keys, toolbar, drag to the stage, and the requests of the frame carried out after
// everything is drawn.
#pragma once

#include <vector>

#include "feature/context.hpp"
#include "library/items.hpp"
#include "panels_classic/library_list.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::panels_classic {

// Draws the panel into `region` (the library panel's whole area) and carries out its requests.
// `keys_allowed` is the shell's word that no dialog but the pen diagnostics and no Layer
// Properties window is up; the library takes keys only then (and while no Pen path is drawn).
void classic_library_panel_show(const feature::FeatureContext& fc, library::LibraryState& shared,
                                ui::ScreenRect region, bool keys_allowed);

// Carries out the frame's requests in order: the selection, the message, the closed folders, the
// dialogs and the commands of drops.
void run_library_requests(const feature::FeatureContext& fc, library::LibraryState& shared,
                          ClassicLibraryState& state, const core::Document& doc,
                          const std::vector<LibraryEntry>& entries,
                          const std::vector<LibraryRequest>& requests);

}  // namespace kinu::app::panels_classic
