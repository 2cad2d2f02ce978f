// The project named last on the command line, read on a worker while the window starts up.
#pragma once

#include <expected>
#include <filesystem>
#include <future>
#include <memory>

#include "archive/open.hpp"
#include "render.hpp"

namespace kinu::app {

struct LaunchOptions;

// The project named last on the command line, the one that shows first, read on a worker while
// the window starts up, its first frame's images decoding meanwhile into `cache`.
struct EarlyProject {
  std::filesystem::path path;
  render::RenderCache cache;
  // Declared last so that it is destroyed first: its end waits for the worker using the rest.
  std::future<std::expected<io::LoadedProject, io::IoError>> opened;
};
// None without a project named.
std::shared_ptr<EarlyProject> begin_early_open(const LaunchOptions& options);

}  // namespace kinu::app
