// Reading a GUI script's steps.
#include "gui_script/script.hpp"

#include <fstream>
#include <iterator>
#include <string>

namespace kinu::app::gui_script {
namespace {

void write_log_line(const std::filesystem::path& script, const std::string& line) {
  std::filesystem::path log = script;
  log += ".log";
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << line << '\n';
}

}  // namespace

GuiScriptRun load_gui_script(const std::filesystem::path& path) {
  GuiScriptRun run{path, {}, 0};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    write_log_line(path, "ERROR could not read the script: cannot open '" + path.string() + "'");
    return run;
  }
  std::string text((std::istreambuf_iterator<char>(in)), {});
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  auto parsed = core::json::parse(text);
  if (!parsed) {
    write_log_line(path, "ERROR could not read the script: " + parsed.error().text());
    return run;
  }
  if (parsed->kind() != core::json::Kind::array) {
    write_log_line(path, "ERROR could not read the script: the script must be a JSON array of steps");
    return run;
  }
  run.steps = std::move(parsed->as_array());
  return run;
}

}  // namespace kinu::app::gui_script
