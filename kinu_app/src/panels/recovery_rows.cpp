// The rows of the recovery list and what their buttons do.
#include "panels/recovery_rows.hpp"

#include "archive/open.hpp"
#include "actions/action_lists.hpp"
#include "feature/outbox.hpp"
#include "notices/notices.hpp"
#include "panels/rows.hpp"
#include "util/util.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::panels {
namespace {

// Lists an autosaved copy with its age and turns its two buttons into outbox requests.
// recovery_row writes the texts and calls recovery_prompt, which opens the project itself on
// Recover and hands the loaded document on, or passes both file paths on for Discard. The result
// comes back through `handled`, which keeps its value when opening fails.
constexpr std::string_view keep_hint =
    "Save the document to keep it (the recovery copy stays until you save or close).";

}  // namespace

std::uint64_t recovery_age_minutes(std::chrono::system_clock::time_point now,
                                   std::uint64_t saved_unix) {
  using namespace std::chrono;
  const auto now_secs = duration_cast<seconds>(now.time_since_epoch()).count();
  // Compared as seconds before any conversion: a stored time beyond what the clock can hold
  // is simply in the future.
  if (now_secs < 0 || saved_unix >= static_cast<std::uint64_t>(now_secs)) return 0;
  // The check above leaves `now_secs` the larger, so the unsigned difference cannot wrap; 200
  // seconds give 3 minutes.
  return (static_cast<std::uint64_t>(now_secs) - saved_unix) / 60;
}

std::string recovery_age_line(const io::RecoveryEntry& entry,
                              std::chrono::system_clock::time_point now) {
  return entry.meta.doc_name + " \u2014 autosaved " +
         std::to_string(recovery_age_minutes(now, entry.meta.saved_unix)) + " min ago";
}

void recovery_prompt(const feature::FeatureContext& fc, const io::RecoveryEntry& entry,
                     std::size_t index, std::optional<std::size_t>& handled) {
  ui::Context& ctx = fc.ui;
  const ui::Response recover = button(ctx, "Recover");
  widgets::hover_text(ctx, recover, keep_hint);
  if (recover.clicked) {
    // The file is read right here, in the frame of the click, so the outcome is known before
    // anything is posted.
    auto opened = io::open_project(entry.project_path);
    if (!opened) {
      // The entry stays listed, so that it can still be discarded.
      fc.out.notice(notices::NoticeLevel::Error,
                    "Recovery failed: " + io::io_error_text(opened.error()));
    } else {
      feature::effect::AddRecovered added;
      added.document = std::move(opened->document);
      if (entry.meta.original_path)
        added.file_path = std::filesystem::path(*entry.meta.original_path);
      added.session_id = entry.meta.session;
      // Only `document` has been moved out of `opened`, so its warnings can still be read. A
      // summary comes back when there is something to tell, and it raises the notice from Info to
      // Warn.
      if (auto summary = actions::message_with_warnings("Recovered '" + entry.meta.doc_name + "'",
                                                        opened->warnings)) {
        added.level = notices::NoticeLevel::Warn;
        added.notice = *summary + " " + std::string(keep_hint);
      } else {
        added.level = notices::NoticeLevel::Info;
        added.notice = "Recovered. " + std::string(keep_hint);
      }
      fc.out.add_recovered(std::move(added));
      handled = index;
    }
  }
  widgets::same_line();
  const ui::Response discard = button(ctx, "Discard");
  widgets::hover_text(ctx, discard, "Delete this recovery copy permanently");
  if (discard.clicked) {
    // Both paths go along, the project's and its metadata's, so that neither file is left behind.
    fc.out.discard_recovery(entry.project_path, entry.meta_path);
    handled = index;
  }
}

void recovery_row(const feature::FeatureContext& fc, const io::RecoveryEntry& entry,
                  std::size_t index, std::optional<std::size_t>& handled) {
  ui::Context& ctx = fc.ui;
  // Keyed by session and not by `index`, which shifts for the later rows once an earlier entry is
  // dropped.
  widgets::IdScope scope(ui::make_id("recovery_row", entry.meta.session));
  label(ctx, recovery_age_line(entry, std::chrono::system_clock::now()));
  if (entry.meta.original_path) label(ctx, "Original file: " + *entry.meta.original_path);
  recovery_prompt(fc, entry, index, handled);
}

}  // namespace kinu::app::panels
