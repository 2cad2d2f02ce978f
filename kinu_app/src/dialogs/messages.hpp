// The Messages window: every notice of this run, newest first, filtered by a search text, with
// a Clear button; the Modern body (a toolbar row) and the Classic one (a search field and a
// button row).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notices/notices.hpp"
#include "ui/context.hpp"

namespace kinu::app::dialogs {

inline constexpr std::string_view messages_explanation =
    "All messages of this session, newest first. Routine ones (Undo, Saved\u2026) appear only here and in the status "
    "bar unless Preferences shows them as pop-ups.";
inline constexpr std::string_view messages_clear_hover =
    "Removes the messages from this list (the diagnostic recording keeps them)";

// "done", "info", "warning", "error".
std::string_view message_level_name(notices::NoticeLevel level);
// "{} s ago" below a minute, else "{} min ago" in whole minutes.
std::string message_age_text(std::uint64_t seconds);
// The indexes of the notices a search shows, newest first: those whose lower-cased text holds
// the lower-cased search (all for an empty search).
std::vector<std::size_t> shown_messages(std::span<const notices::Notice> messages,
                                        std::string_view search);

// One frame of the window's body; true when Clear was clicked.
bool messages_modern_body(ui::Context& ctx, std::string& search,
                          std::span<const notices::Notice> messages,
                          std::chrono::steady_clock::time_point now);
bool messages_classic_body(ui::Context& ctx, std::string& search,
                           std::span<const notices::Notice> messages,
                           std::chrono::steady_clock::time_point now);

}  // namespace kinu::app::dialogs
