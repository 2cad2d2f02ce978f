// The settings' making and ending, and notices: the one way a routine of the shell reports to the
// user.
#include "app/settings.hpp"

#include <chrono>

#include "diag/recorder.hpp"
#include "json.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {

Settings::Settings() = default;
Settings::~Settings() = default;

void notice(Settings& settings, notices::NoticeLevel level, std::string text,
            notices::NoticeCode code) {
  const auto now = std::chrono::steady_clock::now();
  if (diag::diag_is_recording()) {
    const bool repeat = notices::notice_repeats(settings.messages, level, text, now);
    core::json::Value payload{core::json::Value::Object{}};
    payload.insert("level", core::json::Value(std::string(notices::display_text(level))));
    payload.insert("text", core::json::Value(diag::redact_paths(text)));
    payload.insert("repeat", core::json::Value(repeat));
    diag::diag_record("notice", std::move(payload));
  }
  notices::add_notice(settings.messages, level, std::move(text), now, code);
}

}  // namespace kinu::app
