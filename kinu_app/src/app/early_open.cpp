// The early open of the project named last on the command line, on a worker.
#include "app/early_open.hpp"

#include <future>
#include <memory>

#include "app/launch.hpp"
#include "archive/open.hpp"
#include "eval.hpp"
#include "jobs/thread.hpp"
#include "render.hpp"

namespace kinu::app {

std::shared_ptr<EarlyProject> begin_early_open(const LaunchOptions& options) {
  if (options.project_paths.empty()) return nullptr;
  auto early = std::make_shared<EarlyProject>();
  early->path = options.project_paths.back();
  early->cache = render::new_render_cache();
  EarlyProject* e = early.get();
  early->opened = std::async(std::launch::async, [e] {
    jobs::name_current_thread("kinu-early-open");
    auto loaded = io::open_project(e->path);
    if (loaded) {
      // A session opens on the main timeline's first frame.
      const core::Document& doc = loaded->document;
      render::start_bitmap_decodes(e->cache, doc,
                                   core::evaluate(doc, core::TimelineRef::root(), 0, {}));
    }
    return loaded;
  });
  return early;
}

}  // namespace kinu::app
