// A document name made safe to stand in a file name.
#pragma once

#include <string>
#include <string_view>

namespace kinu::app {

// Every character that may not stand in a file name (\ / : * ? " < > | and the control
// characters U+0000–U+001F and U+007F–U+009F) becomes "_"; everything else stays. The
// caller trims and falls back to a default name.
std::string sanitize_file_name(std::string_view name);

}  // namespace kinu::app
