// The keys loop of the per-frame update: clipboard keys, Space and V, the keys a dialog, the Layer
// Properties window or the start screen takes (and the one dialog that leaves them to the
// workspace), the Pen tool's own keys, Escape, the shortcuts of the keymap and the arrow keys'
// nudge.
#include <variant>

#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/workspace_parts.hpp"
#include "colour_ui/popup.hpp"
#include "dialogs/slot.hpp"
#include "gestures/pen_tool.hpp"
#include "keymap/keymap.hpp"
#include "timeline_classic/layer_props.hpp"

namespace kinu::app {
namespace {

constexpr double nudge_step = 1.0;
constexpr double nudge_step_shift = 10.0;

// The letter a clipboard event of the toolkit stands for.
std::optional<ui::Key> clipboard_letter(const ui::Event& e) {
  if (std::holds_alternative<ui::CopyEvent>(e)) return ui::Key::C;
  if (std::holds_alternative<ui::CutEvent>(e)) return ui::Key::X;
  if (std::holds_alternative<ui::PasteEvent>(e)) return ui::Key::V;
  return std::nullopt;
}

bool clears_clip_key(ui::Key k) {
  using K = ui::Key;
  return k == K::Insert || k == K::Delete || k == K::Copy || k == K::Cut || k == K::Paste ||
         k == K::C || k == K::V || k == K::X;
}

}  // namespace

bool App::only_unblocking_dialog() const {
  return dialogs().dialog &&
         std::holds_alternative<dialogs::dialog::PenDiagnostics>(*dialogs().dialog);
}

bool dialog_takes_keys(const App& app) {
  return app.dialogs().dialog && !app.only_unblocking_dialog();
}

void App::handle_keys(ui::Context& ctx, const std::vector<ui::Event>& events) {
  // An open colour popup takes the keys as a text field does.
  const bool text_focus = ctx.wants_keyboard_input() || colour_ui::colour_popup_is_open(ctx);
  // The Layer Properties window of the Classic timeline comes with that timeline.
  const bool layer_properties = timeline_classic::layer_properties_showing(ctx);
  const bool shortcuts_blocked =
      dialog_takes_keys(*this) || dialogs().home_visible || text_focus || layer_properties;
  for (const ui::Event& event : events) {
    if (const auto* f = std::get_if<ui::FocusEvent>(&event); f != nullptr && !f->focused) {
      views().clip_key.reset();
      views().paste_seen = false;
      continue;
    }
    if (const auto letter = clipboard_letter(event)) {
      if (std::holds_alternative<ui::PasteEvent>(event)) views().paste_seen = true;
      if (views().clip_key == letter) continue;
      views().clip_key = letter;
      if (shortcuts_blocked) continue;
      if (auto action =
              keymap::keymap_find(settings().keymap, keymap::Shortcut{true, false, false, *letter}))
        run_action(*action, &ctx);
      continue;
    }
    const auto* k = std::get_if<ui::KeyEvent>(&event);
    if (k == nullptr) continue;
    if (!k->pressed) {
      if (clears_clip_key(k->key)) views().clip_key.reset();
      if (k->key != ui::Key::Space && k->key != ui::Key::V) continue;
    }
    if (k->key == ui::Key::Space) {
      if (!text_focus) views().tool_state.space_held = k->pressed;
      continue;
    }
    if (k->key == ui::Key::V) {
      if (k->pressed) {
        views().paste_seen = true;
      } else {
        const bool seen = views().paste_seen;
        views().paste_seen = false;
        if (seen || k->modifiers.shift || k->modifiers.alt) continue;
        // The toolkit delivered neither the press of V nor a paste event.
        if (k->modifiers.command && !shortcuts_blocked) {
          if (auto action = keymap::keymap_find(settings().keymap,
                                                keymap::Shortcut{true, false, false, ui::Key::V}))
            run_action(*action, &ctx);
        }
        continue;
      }
    }
    if (text_focus) continue;
    if (dialogs().dialog) {
      if (const auto* ks = std::get_if<dialogs::dialog::KeyboardShortcuts>(&*dialogs().dialog);
          ks != nullptr && ks->capturing)
        continue;
    }
    // A dialog takes precedence over the Layer Properties window, which may stay open under it.
    if (dialog_takes_keys(*this)) {
      // Escape closes an open popup over the dialog first, then the dialog.
      if (k->key == ui::Key::Escape && views().popup_open) {
        ui::close_top_popup();
      } else if (k->key == ui::Key::Escape) {
        dialogs().dialog.reset();
      }
      continue;
    }
    if (layer_properties) {
      if (k->key == ui::Key::Escape && k->pressed) timeline_classic::layer_properties_close(ctx);
      continue;
    }
    if (dialogs().home_visible) {
      if (k->repeat) continue;
      const auto action = keymap::keymap_lookup(settings().keymap, k->key, k->modifiers);
      if (action &&
          (action->id == actions::ActionId::NewDocument || action->id == actions::ActionId::Open ||
           action->id == actions::ActionId::Quit)) {
        run_action(*action, &ctx);
      }
      continue;
    }
    if (k->key == ui::Key::Escape && settings().prefs.workspace == prefs::WorkspaceKind::Classic &&
        views().text_focus_at_end)
      continue;
    // The Pen tool's own keys come before every other use of the key.
    if (const auto pen_key = gestures::pen_path_key(views().tool_state, k->key, k->modifiers)) {
      switch (*pen_key) {
        case gestures::PenKey::Cancel:
          pen_path_commit(ctx, gestures::PenCommitMode::Cancel, std::nullopt);
          break;
        case gestures::PenKey::Finish:
          pen_path_commit(ctx, gestures::PenCommitMode::Open, std::nullopt);
          break;
        case gestures::PenKey::RemoveLast: {
          gestures::PenOutcome removed = gestures::pen_path_backspace(views().tool_state);
          for (gestures::PenNotice& n : removed.notices) notice(n.level, std::move(n.text));
          break;
        }
      }
      continue;
    }
    if (k->key == ui::Key::Escape) {
      // An open menu or popup takes the Escape and closes; the selection and gesture stay.
      if (views().popup_open) {
        ui::close_top_popup();
        continue;
      }
      views().pending_canvas_press = 0;
      if (!tools::gesture_idle(views().tool_state.gesture)) {
        views().tool_state.gesture = tools::gesture::Idle{};
      } else if (!documents().docs.empty() && !views().tool_state.motion_path_pick) {
        // An armed motion-path pick takes this Escape instead (the canvas cancels it).
        doc::DocSession& s = active_doc_mut();
        s.selection.clear();
        s.node_selection.reset();
        s.frame_selection.reset();
      }
      continue;
    }
    if (const auto action = keymap::keymap_lookup(settings().keymap, k->key, k->modifiers)) {
      if (k->repeat && action->id != actions::ActionId::NextFrame &&
          action->id != actions::ActionId::PrevFrame)
        continue;
      run_action(*action, &ctx);
      continue;
    }
    const double step = k->modifiers.shift ? nudge_step_shift : nudge_step;
    if (k->modifiers.command) continue;
    switch (k->key) {
      case ui::Key::Left: nudge_selection(-step, 0); break;
      case ui::Key::Right: nudge_selection(step, 0); break;
      case ui::Key::Up: nudge_selection(0, -step); break;
      case ui::Key::Down: nudge_selection(0, step); break;
      default: break;
    }
  }
}

void App::nudge_selection(double dx, double dy) {
  if (documents().docs.empty()) return;
  const doc::DocSession& s = active_doc();
  if (s.selection.empty() || !s.active_layer_id) return;
  core::Affine move;
  move.tx = dx;
  move.ty = dy;
  apply_ui_command(core::Command::ElementTransform{s.edit_context, *s.active_layer_id,
                                                   s.current_frame, s.selection, move});
}

}  // namespace kinu::app
