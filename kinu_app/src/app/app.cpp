// The application object: sessions, notices, commands from the interface, merged panel edits,
// and the per-frame update of the window.
#include "app/app.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <fstream>
#include <type_traits>
#include <variant>

#include "util/png.hpp"
#include "util/util.hpp"
#include "widgets/menu.hpp"

namespace kinu::app {
namespace {

std::expected<void, std::string> write_png_file(const std::filesystem::path& path, const ui::WindowImage& image) {
  auto png = io::encode_png(image.width, image.height, image.rgba, true);
  if (!png) return std::unexpected(io::io_error_text(png.error()));
  auto tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("cannot write '" + tmp.string() + "'");
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    if (!out.flush()) return std::unexpected("cannot write '" + tmp.string() + "'");
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace

App::App(ui::CreationContext&, LaunchOptions options) : options_(std::move(options)) {
  if (options_.screenshot) {
    screenshot_path_ = options_.screenshot->path;
    screenshot_frames_left_ = options_.screenshot->frames;
  }
  exit_after_screenshot_ = options_.exit_after_screenshot;
}

std::size_t App::active_index() const {
  return docs.empty() ? 0 : std::min(active, docs.size() - 1);
}

const DocSession& App::active_doc() const {
  assert(!docs.empty() && "the session list is never empty while the application runs");
  return docs[active_index()];
}

DocSession& App::active_doc_mut() {
  assert(!docs.empty() && "the session list is never empty while the application runs");
  return docs[active_index()];
}

void App::notice(NoticeLevel level, std::string text) {
  add_notice(messages, level, std::move(text), std::chrono::steady_clock::now());
}

PreparedCommand App::prepare_auto_keyframe(const DocSession& session, core::Command command) const {
  return app::prepare_auto_keyframe(session.history.document(), std::move(command), auto_keyframe);
}

bool App::apply_ui_command(core::Command command) {
  if (docs.empty()) return false;
  const std::string label = command.label();
  auto result = apply_ui_command_to(active_index(), std::move(command));
  if (!result) {
    notice(NoticeLevel::Error, label + ": " + result.error().display());
    return false;
  }
  return true;
}

core::ApplyResult App::apply_ui_command_to(std::size_t index, core::Command command) {
  assert(index < docs.size() && "callers pass an index taken from the session list");
  DocSession& session = docs[index];
  const bool hide_message = outcome_message_hidden(command);
  const std::vector<core::ElementId> selected = session.selection;
  PreparedCommand prepared = prepare_auto_keyframe(session, std::move(command));
  auto result = session.apply_command(std::move(prepared.command));
  if (!result) return result;
  if (prepared.auto_keyframe) {
    session.selection = selected;
    remap_element_ids(session.selection, prepared.auto_keyframe->ids);
    // The copy's points may be shown tweened differently; a node picked on the held frame does
    // not carry over.
    session.node_selection.reset();
    session.fix_context();
    notice(NoticeLevel::Done, auto_keyframe_notice(prepared.auto_keyframe->frame));
  }
  if (result->message && !hide_message) notice(NoticeLevel::Info, *result->message);
  return result;
}

std::optional<core::ApplyOutcome> panel_edit_command(App& app, const ui::Context& ctx, core::Command command,
                                                     const std::string& merge_key) {
  if (app.docs.empty()) return std::nullopt;
  DocSession& session = app.active_doc_mut();
  if (app.prepare_auto_keyframe(session, command).auto_keyframe) {
    // Its own step: a merged step must not swallow the keyframe insertion.
    if (!app.apply_ui_command(std::move(command))) return std::nullopt;
    return core::ApplyOutcome{};
  }
  const std::string label = command.label();
  auto result = session.apply_merged_edit(std::move(command), merge_key, ctx.time());
  if (!result) {
    app.notice(NoticeLevel::Error, label + ": " + result.error().display());
    return std::nullopt;
  }
  return std::move(*result);
}

FeatureContext App::feature_context(ui::Context& ctx, Outbox& out) const {
  return FeatureContext{ctx, docs.empty() ? nullptr : &docs[active_index()], out};
}

void App::apply_effects(const ui::Context& ctx, std::vector<Effect> effects) {
  for (Effect& posted : effects) {
    std::visit(
        [&](auto& e) {
          using E = std::remove_cvref_t<decltype(e)>;
          if constexpr (std::is_same_v<E, effect::PostNotice>) {
            notice(e.level, std::move(e.text));
            return;
          }
          // Everything else acts on the active document.
          if (docs.empty()) return;
          DocSession& session = active_doc_mut();
          if constexpr (std::is_same_v<E, effect::Apply>) {
            apply_ui_command(std::move(e.command));
          } else if constexpr (std::is_same_v<E, effect::PanelEdit>) {
            const auto outcome = panel_edit_command(*this, ctx, std::move(e.command), e.merge_key);
            if (outcome && outcome->message && e.outcome_notice) notice(*e.outcome_notice, *outcome->message);
          } else if constexpr (std::is_same_v<E, effect::Select>) {
            session.selection = std::move(e.ids);
          } else if constexpr (std::is_same_v<E, effect::SetFrame>) {
            session.set_frame(e.frame);
          } else if constexpr (std::is_same_v<E, effect::SetView>) {
            session.view = e.view;
          }
        },
        posted);
  }
}

void App::update(ui::Context& ctx, ui::WindowFrame& frame) {
  ++frame_count_;
  if (frame.close_requested()) exiting_ = true;

  if (frame_count_ % 30 == 1) frame.set_title(std::string("Untitled 1 \u2014 ") + std::string(app_title));
  draw_workspace(ctx);
  screenshot_step(frame);

  if (screenshot_done_->exchange(false)) {
    screenshot_path_.reset();
    if (exit_after_screenshot_) {
      exiting_ = true;
      frame.close();
    }
  }
  frame.request_repaint_after(std::chrono::seconds(5));
}

void App::screenshot_step(ui::WindowFrame& frame) {
  if (!screenshot_path_) return;
  if (screenshot_frames_left_ > 0) {
    --screenshot_frames_left_;
    frame.request_repaint();
    return;
  }
  if (screenshot_requested_) return;
  screenshot_requested_ = true;
  frame.request_screenshot([path = *screenshot_path_, done = screenshot_done_](ui::WindowImage image) {
    auto written = write_png_file(path, image);
    if (written) {
      std::fprintf(stderr, "screenshot saved to %s\n", path.string().c_str());
    } else {
      std::fprintf(stderr, "screenshot failed: %s\n", written.error().c_str());
    }
    done->store(true);
  });
  frame.request_repaint();
}

void App::draw_workspace(ui::Context&) {
  if (widgets::begin_main_menu_bar()) {
    for (const char* name : {"File", "Edit", "View", "Help"}) {
      if (widgets::begin_menu(name)) widgets::end_menu();
    }
    widgets::end_main_menu_bar();
  }
}

}  // namespace kinu::app
