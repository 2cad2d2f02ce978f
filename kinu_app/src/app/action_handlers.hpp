// The handlers of the action table's document-editing rows, one list per family, for the table
// in app_actions.cpp to take in.
#pragma once

#include <span>

#include "actions/menu_command.hpp"
#include "app/app.hpp"

namespace kinu::app {

using ActionHandler = void (*)(App&, MenuCommand, ui::Context*);

struct ActionHandlerEntry {
  ActionId id;
  ActionHandler handler;
};

// Runs the handler only while a document is open (the application always has one; a bare
// application in a test may not).
template <ActionHandler H>
void on_document(App& app, MenuCommand action, ui::Context* ctx) {
  if (!app.docs.empty()) H(app, action, ctx);
}

// Undo and redo, selection, delete, the stage clipboard, arrange, align, lines to fills, colours
// and brush sizes.
std::span<const ActionHandlerEntry> edit_action_handlers();
// Frames and keyframes, the frame clipboard, tweens, playback and navigation, layers, symbols
// and Auto-Keyframe.
std::span<const ActionHandlerEntry> timeline_action_handlers();

}  // namespace kinu::app
