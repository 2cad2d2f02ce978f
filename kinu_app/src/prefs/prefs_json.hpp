// The JSON form of the preferences: the two readers of a preferences object and the indented
// text of prefs.json, with the layout and setting records stored in it.
//
// Reading is strict: the first value of a wrong kind or out of range fails the whole object with
// one error text; nothing is clamped (that is `sanitise`'s work). Absent keys take the default
// record's values; unknown top-level keys are kept in `extra_keys`.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app::prefs {

// The value reader: a tree parsed from prefs.json (objects in key order, each key once). The
// error text has no position.
std::expected<Prefs, std::string> prefs_from_value(const core::json::Value& value);
// The text reader: the bytes of a preferences file. The error text ends in
// " at line {line} column {column}"; a key given twice in one object is refused.
std::expected<Prefs, std::string> prefs_from_text(std::string_view text);

// The members set aside for keys the reader does not know, in reading order, as `extra_keys`
// holds them: ordered by the bytes of the key; of two equal keys the later value stays.
std::map<std::string, core::json::Value> content_map_to_json(
    std::vector<std::pair<std::string, core::json::Value>> members);

// The text of prefs.json: two spaces per level, the 52 keys in their order (`classic_layout_all`
// and `written_by` left out when none), then `extra_keys`; no line break after the last brace.
std::string prefs_pretty_text(const Prefs& prefs);

// The value stored under "classic_layout" of a parsed object, or nullptr.
const core::json::Value* classic_layout_lookup(const core::json::Value& object);

}  // namespace kinu::app::prefs
