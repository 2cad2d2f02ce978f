// The projects of the command line at start-up: the last one read early on a worker while the
// window starts up, then each opened into a session (else one new document), the images of the
// frame that shows decoding before the first frame.
#include <cstddef>
#include <future>
#include <memory>
#include <utility>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/early_open.hpp"
#include "app/media.hpp"
#include "app/launch.hpp"
#include "app/startup_steps.hpp"
#include "app/window_services.hpp"
#include "archive/open.hpp"
#include "diag/recorder.hpp"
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

void open_launch_projects(App& app, EarlyProject* early) {
  const auto& paths = app.services().launch.project_paths;
  bool first_frame_decoding = false;  // the early open's decodes are those of the frame that shows
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto& path = paths[i];
    if (early && i + 1 == paths.size() && early->path == path) {
      auto opened = early->opened.get();
      first_frame_decoding = opened.has_value();
      // The images decoding since go on into this cache.
      app.media().render_cache.bitmap_decodes = std::move(early->cache.bitmap_decodes);
      app.open_path(path, std::move(opened));
    } else {
      app.open_path(path);
    }
  }
  Documents& documents = app.documents();
  if (documents.docs.empty()) {
    documents.docs.emplace_back(app.first_untitled_document(), std::nullopt);
    documents.docs.back().journal_sink = &diag::recorder_journal();
    documents.active = 0;
  }
  // The images the first frame shows decode on workers while the recovery scan and the window's
  // first layout run; the first render takes them.
  if (!paths.empty() && !first_frame_decoding) {
    const doc::DocSession& s = app.active_doc();
    const core::Document& doc = s.history.document();
    render::start_bitmap_decodes(app.media().render_cache, doc,
                                 core::evaluate(doc, s.edit_context, s.current_frame, {}));
  }
}

}  // namespace kinu::app
