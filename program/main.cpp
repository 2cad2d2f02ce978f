// The program entry: parses the command line, describes the window and runs the studio.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/display.hpp"
#include "app/early_open.hpp"
#include "app/launch.hpp"
#include "app/memory.hpp"
#include "diag/panic.hpp"
#include "ui/shell.hpp"

int main(int argc, char** argv) {
  using namespace kinu;
  // Before any thread starts, which takes its arena then.
  app::set_allocator_limits();
  // First thing after: a fault anywhere later still reaches a running recording.
  app::diag::install_panic_hook();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  app::ParsedCommandLine parsed = app::parse_command_line(args);
  if (parsed.help) {
    std::fputs(app::usage_text().c_str(), stdout);
    return 0;
  }

  std::optional<std::string> config_dir;
  if (const char* dir = std::getenv("KINU_CONFIG_DIR")) config_dir = dir;
  const auto state_file = app::window_state_location(config_dir, app::user_data_home());

  ui::WindowDesc desc;
  desc.title = std::string(app::app_title);
  desc.app_id = std::string(app::app_id);
  desc.activate = !parsed.no_activate;
  // The automated runs open at the default size, so that their pictures never depend on an earlier
  // run, and leave the kept geometry as they found it; --display places the window itself.
  const bool automated = app::automated_run(parsed.options);
  desc.restore_geometry = !automated && !parsed.options.display;
  desc.keep_geometry = !automated;
  if (parsed.options.display) {
    if (auto size = app::initial_window_size(ui::enumerate_monitors(), *parsed.options.display,
                                             app::default_window_size)) {
      desc.inner_width = static_cast<int>(size->width);
      desc.inner_height = static_cast<int>(size->height);
    }
  }

  // The project that shows first is read, and its images decoded, while the window starts up.
  std::shared_ptr<app::EarlyProject> early = app::begin_early_open(parsed.options);
  auto result =
      ui::run_native(desc, state_file,
                     [options = std::move(parsed.options), early](ui::CreationContext& context)
                         -> std::expected<std::unique_ptr<ui::AppInterface>, ui::UiError> {
                       return std::make_unique<app::App>(context, options, early);
                     });
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().text.c_str());
    return 1;
  }
  return app::requested_exit_status();
}
