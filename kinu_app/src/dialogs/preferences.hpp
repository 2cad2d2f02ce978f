// The Preferences dialog: every row edits the live preferences in the frame it is used, with no
// Apply or Cancel; the labelled slider row it shares with the tool options; and the restore of
// the defaults, which keeps the recent files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "prefs/prefs.hpp"
#include "ui/context.hpp"
#include "ui/response.hpp"

namespace kinu::app::dialogs {

// A labelled slider over `value` in [min, max]: the toolkit's slider in the Modern chrome; in
// the Classic chrome a label with a number field, then the Classic slider below. Typed values
// are clamped (and rounded for whole numbers).
ui::Response slider_log_row(ui::Context& ctx, std::string_view label, double& value, double min,
                            double max, bool logarithmic);
ui::Response slider_log_row(ui::Context& ctx, std::string_view label, float& value, float min,
                            float max, bool logarithmic);
ui::Response slider_log_row(ui::Context& ctx, std::string_view label, std::uint64_t& value,
                            std::uint64_t min, std::uint64_t max, bool logarithmic);

// Every preference back to its default but the recent files.
void restore_default_prefs(prefs::Prefs& prefs);

struct PreferencesEdit {
  bool changed = false;   // something changed in this frame
  bool restored = false;  // "Restore default preferences" was clicked
};
// One frame of the body over the live preferences; `stored_in` is the preferences file.
PreferencesEdit preferences_body(ui::Context& ctx, prefs::Prefs& prefs,
                                 const std::optional<std::filesystem::path>& stored_in);

}  // namespace kinu::app::dialogs
