// A document name made safe to stand in a file name, the default project file name, and the
// warning after a save that had to replace a file of an older project format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "model.hpp"

namespace kinu::app::doc {

// Every character that may not stand in a file name (\ / : * ? " < > | and the control
// characters U+0000–U+001F and U+007F–U+009F) becomes "_"; everything else stays. The
// caller trims and falls back to a default name.
std::string sanitize_file_name(std::string_view name);

// The sanitized name, trimmed, without trailing full stops; "Untitled" when nothing is left.
std::string file_stem_for_document(std::string_view document_name);

// The path as chosen, or with ".kinu" added when its file name has no extension (no dot after
// its first character).
std::filesystem::path with_project_extension(std::filesystem::path path);

// The text of the Warn notice after a save that kept a format backup; `old_schema` is the
// replaced file's project format (1 when the save reported none), `backup_name` the backup's
// file name, `format2_features` the names of the format-2 features the document uses
// (save_warning_collect).
std::string save_compat_warning(const core::Document& document, std::uint32_t old_schema,
                                std::string_view backup_name,
                                std::span<const std::string> format2_features);

}  // namespace kinu::app::doc
