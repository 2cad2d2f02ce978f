// The projects of the command line opened at start-up, the last one from the early open, else one
// new document; the images of the frame that shows start decoding before the first frame.
#include <cstddef>
#include <utility>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/early_open.hpp"
#include "app/media.hpp"
#include "app/startup_steps.hpp"
#include "app/window_services.hpp"
#include "archive/open.hpp"
#include "diag/recorder.hpp"
#include "eval.hpp"
#include "render.hpp"

namespace kinu::app {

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
