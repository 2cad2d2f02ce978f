// The dialogs about the studio's settings, drawn for the dialog host: Preferences, Keyboard
// Shortcuts and the Messages window.
#include <chrono>
#include <string>

#include "app/app.hpp"
#include "app/dialog_host.hpp"
#include "app/settings.hpp"
#include "dialogs/frame.hpp"
#include "dialogs/messages.hpp"
#include "dialogs/preferences.hpp"
#include "dialogs/shortcuts.hpp"
#include "dialogs/slot.hpp"
#include "prefs/prefs.hpp"
#include "prefs/store.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"
#include "widgets/dialog_window.hpp"
#include "widgets/scopes.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app {
namespace {

// Draws three settings windows and applies what the user did in them after the window's body has
// been drawn. The bodies hand back an edit or a flag through a captured local, and the methods
// then change the preferences, the keymap or the message list. Capturing a shortcut spans several
// frames, with the chosen row kept in the dialog's own state between them.
constexpr ui::Vec2 messages_size{560, 360};

}  // namespace

void App::show_preferences(ui::Context& ctx, const std::string& title, bool& open) {
  dialogs::PreferencesEdit edit;
  dialog_window(ctx, title, open, DialogFrameKind::Titled, [&] {
    edit = dialogs::preferences_body(ctx, settings().prefs, prefs::prefs_path());
  });
  if (edit.changed) preferences_changed(ctx, edit.restored);
}

void App::show_messages(ui::Context& ctx, dialogs::dialog::Messages& d, bool& open) {
  const bool classic = widgets::is_classic_chrome_on(ctx);
  const ui::ScreenRect screen = ctx.screen_rect();
  widgets::DialogWindow window{.id = ui::make_id("kinu_messages"),
                               .title = "Messages",
                               .anchor = widgets::DialogAnchor::Free,
                               .classic_frame = classic,
                               .resizable = true,
                               .first_size = messages_size};
  // Half the size is taken from the centre to get the top left corner: on a 1280 by 800 screen at
  // the origin, 640, 400 less 280, 180 gives 360, 220.
  if (classic) window.first_pos = screen.center() - messages_size / 2;
  bool clear = false;
  const auto now = std::chrono::steady_clock::now();
  if (widgets::begin_dialog_window(ctx, window, &open)) {
    if (classic) {
      dialogs::draw_dialog_frame(ctx, {.title = "Messages", .open = &open}, [&] {
        clear = dialogs::messages_classic_body(ctx, d.filter, settings().messages, now);
      });
    } else {
      clear = dialogs::messages_modern_body(ctx, d.filter, settings().messages, now);
    }
  }
  // Called whether or not begin_dialog_window returned true.
  widgets::end_dialog_window();
  // Emptied only now, since the body above was still reading the list.
  if (clear) settings().messages.clear();
}

void App::show_shortcuts(ui::Context& ctx, dialogs::dialog::KeyboardShortcuts& d, bool& open) {
  const bool classic_workspace = settings().prefs.workspace == prefs::WorkspaceKind::Classic;
  // A reference, so edits go straight into the preferences of the workspace in use and leave the
  // other workspace's overrides alone.
  prefs::KeymapOverrides& overrides = classic_workspace ? settings().prefs.classic_keymap_overrides
                                                        : settings().prefs.keymap_overrides;
  dialogs::ShortcutsEdit edit;
  dialog_window(ctx, "Keyboard Shortcuts", open, DialogFrameKind::Titled, [&] {
    edit =
        dialogs::keyboard_shortcuts_dialog(ctx, settings().keymap, classic_workspace, d.capturing);
  });
  if (edit.reset) {
    overrides.clear();
    rebuild_keymap();
    settings().prefs_dirty = true;
  }
  if (edit.change) {
    // Capturing starts in the next frame, so the click that chose the row binds nothing.
    d.capturing = edit.change;
    return;
  }
  if (!d.capturing) return;
  const auto pressed = widgets::capture_pressed_shortcut(ctx);
  // With no key pressed in this frame the row stays armed for the next one.
  if (!pressed) return;
  if (dialogs::capture_into_overrides(overrides, *d.capturing, pressed->key, pressed->modifiers)) {
    rebuild_keymap();
    settings().prefs_dirty = true;
  }
  // Capturing ends after one press, even when the overrides did not take it.
  d.capturing.reset();
}

}  // namespace kinu::app
