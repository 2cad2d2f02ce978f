// What the dialog host's sources share: the window one dialog shows in for a frame (defined with
// the host in app_dialogs.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kinu::ui {
class Context;
}

namespace kinu::app {

// The Classic frame's form: a title bar only, or the headed form of the unsaved changes prompts.
enum class DialogFrameKind : std::uint8_t { Titled, Headed };

// Shows `body` in the dialog's window for this frame: the Classic frame while the Classic
// chrome is on, else the toolkit's window with its title bar.
void dialog_window(ui::Context& ctx, const std::string& title, bool& open, DialogFrameKind kind,
                   const std::function<void()>& body);

}  // namespace kinu::app
