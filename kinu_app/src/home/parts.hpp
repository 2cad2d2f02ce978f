// The pieces of the start screen, each drawn by its own file: the action column and the
// workspace block, the quick-create cards, the recent files table; and the labels they share.
#pragma once

#include <string_view>

#include "feature/context.hpp"
#include "home/start_screen.hpp"
#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/response.hpp"

namespace kinu::app::home {

// The start screen's text size (14, or just under 15 with the Classic fonts) and its small size.
float text_size(ui::Context& ctx);
float small_size(ui::Context& ctx);
// A size given for the plain fonts, or the one given for the Classic fonts while they are on.
float font_size(ui::Context& ctx, float plain, float classic);
ui::Color strong_text(ui::Context& ctx);
ui::Color weak_text(ui::Context& ctx);
// A one-line label in the proportional font, named by its text; with `centre_width`, in the
// middle of that width from the cursor.
ui::Response label(ui::Context& ctx, std::string_view text, float size, ui::Color colour,
                   float centre_width = 0);
// The text broken at blanks into lines no wider than the available width; one label in the tree.
void wrapped_label(ui::Context& ctx, std::string_view text, float size, ui::Color colour);

// The action column: New file, Open, Continue, the Home row; in the Modern layout then the
// workspace block.
void home_actions(const feature::FeatureContext& fc, HomeState& state);
// The workspace block: the two workspace rows, the note and "Show this screen at startup".
void workspace_choice(const feature::FeatureContext& fc);
// "Start a new file fast": the quick presets and More Presets, `width` wide from the cursor.
void quick_create_cards(const feature::FeatureContext& fc, float width);
// The heading, the filter and one row per recent project, `width` wide from the cursor.
void recent_files_table(const feature::FeatureContext& fc, HomeState& state, float width);

}  // namespace kinu::app::home
