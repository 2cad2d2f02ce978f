// Building the environment object and the bug report's document summaries.
#include "diag/environment.hpp"

#include <sys/stat.h>

#include <cmath>

#include "archive/fs.hpp"
#include "command_json.hpp"
#include "diag/recorder.hpp"
#include "prefs/value_tree.hpp"

namespace kinu::app::diag {
namespace json = core::json;

namespace {

// Builds the JSON that describes the running program, its displays, the drawing settings and the
// open documents. current_environment_inputs asks the system for the executable path and the
// monitors, and diag_environment turns that result and the preferences into one object, reading
// the executable's size and time itself. Executable facts that cannot be read stay in the object
// as null, so the keys are the same in every case. The document summaries are built separately,
// from the sessions alone.
json::Value display_json(const ui::MonitorInfo& m) {
  json::Value d{json::Value::Object{}};
  d.insert("device", core::lossy_utf8(m.device_name));
  const auto& r = m.monitor_rect;
  d.insert("rect", json::Value(json::Value::Array{json::Value(r.left), json::Value(r.top),
                                                  json::Value(r.right), json::Value(r.bottom)}));
  d.insert("scale", prefs::field_value(static_cast<double>(m.scale)));
  d.insert("primary", m.primary);
  return d;
}

}  // namespace

EnvironmentInputs current_environment_inputs(double pixels_per_point) {
  EnvironmentInputs in;
  std::error_code ec;
  // The link names the running binary. With the error code a failed read does not throw; it leaves
  // the path empty, which later gives three null fields.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) in.exe = std::move(exe);
  in.displays = ui::enumerate_monitors();
  in.pixels_per_point = pixels_per_point;
  return in;
}

json::Value diag_environment(const prefs::Prefs& prefs, const EnvironmentInputs& inputs) {
  json::Value env{json::Value::Object{}};
  env.insert("app", "Velmora Zizuvora");
  env.insert("version", program_version);
  json::Value exe(nullptr), exe_bytes(nullptr), exe_modified(nullptr);
  if (inputs.exe) {
    // Only the last path component is written, not the folders above it.
    if (inputs.exe->has_filename()) exe = io::file_name_text(*inputs.exe);
    struct stat st {};
    // If the binary was deleted while running, Linux adds " (deleted)" to the link text. The stat
    // then finds no such file, and size and time stay null while the name is still written.
    if (::stat(inputs.exe->c_str(), &st) == 0) {
      exe_bytes = json::Value(static_cast<std::uint64_t>(st.st_size));
      // A time before 1970 is negative and would wrap in the unsigned cast, -1 becoming
      // 18446744073709551615, so it stays null.
      if (st.st_mtim.tv_sec >= 0)
        exe_modified = json::Value(static_cast<std::uint64_t>(st.st_mtim.tv_sec));
    }
  }
  env.insert("exe", std::move(exe));
  env.insert("exe_bytes", std::move(exe_bytes));
  env.insert("exe_modified_unix", std::move(exe_modified));
  env.insert("os", "linux");
  json::Value::Array displays;
  for (const auto& m : inputs.displays) displays.push_back(display_json(m));
  env.insert("displays", json::Value(std::move(displays)));
  env.insert("pixels_per_point", prefs::field_value(inputs.pixels_per_point));
  // Every kind other than Classic is written as "Modern".
  env.insert("workspace", prefs.workspace == prefs::WorkspaceKind::Classic ? "Classic" : "Modern");
  json::Value settings{json::Value::Object{}};
  settings.insert("brush", core::json_value(prefs.brush));
  settings.insert("pencil", core::json_value(prefs.pencil));
  settings.insert("brush_as_fill", prefs.brush_as_fill);
  settings.insert("object_drawing", prefs.object_drawing);
  settings.insert("stroke_color", prefs::field_value(prefs.stroke_color));
  settings.insert("fill_color", prefs::field_value(prefs.fill_color));
  settings.insert("auto_keyframe", prefs.auto_keyframe);
  settings.insert("use_wm_pointer", prefs.use_wm_pointer);
  env.insert("settings", std::move(settings));
  return env;
}

// The keys and their sources match those of the recorded "doc" event, so a summary can be matched
// with the lines of a recording.
std::vector<json::Value> bug_report_project_summary(const std::vector<doc::DocSession>& sessions) {
  std::vector<json::Value> out;
  out.reserve(sessions.size());
  for (const doc::DocSession& s : sessions) {
    json::Value d{json::Value::Object{}};
    d.insert("doc", s.session_id);
    d.insert("name", s.history.document().name);
    d.insert("fp", s.history.document().fingerprint());
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace kinu::app::diag
