// The prompts between unsaved work and its loss: Recover Unsaved Work at start-up, and Unsaved
// Changes before a tab closes or the program ends. The bodies draw and report the button
// pressed; the dialog host carries it out.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/context.hpp"

namespace kinu::app::dialogs {

// The three buttons of both Unsaved Changes prompts, in their order: "Save" / "Save All and
// Exit", "Don't Save" / "Exit Without Saving", "Cancel".
enum class UnsavedChoice : std::uint8_t { Save, Discard, Cancel };

// "Save changes to '{label}' before closing?" and its buttons.
std::optional<UnsavedChoice> unsaved_changes_body(ui::Context& ctx, std::string_view label);
// The documents with unsaved changes as "• {label}" lines, and the exit buttons.
std::optional<UnsavedChoice> unsaved_exit_body(ui::Context& ctx,
                                               std::span<const std::string> labels);

// The recovery list: the explanation, each copy in a framed group drawn by `row`, then "Decide
// later"; true when that was clicked.
bool recover_body(ui::Context& ctx, std::size_t copies,
                  const std::function<void(std::size_t)>& row);

}  // namespace kinu::app::dialogs
