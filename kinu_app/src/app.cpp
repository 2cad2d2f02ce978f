// The application object: sessions, notices, commands from the interface, merged panel edits,
// and the per-frame update of the window.
#include "app.hpp"

#include <imgui.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <fstream>
#include <type_traits>
#include <variant>

#include "util/png.hpp"
#include "util/util.hpp"

namespace kinu::app {
namespace {

// Carries interface commands to the open sessions, keeps the notice list and advances the window
// once per frame. A command passes through prepare_auto_keyframe, which may wrap it in a batch
// that first inserts a keyframe and rewrites its element ids to the predicted copies. The session
// then applies it, and errors and messages come back as notices. Panel edits take a merging path
// unless they need such a keyframe. The screenshot runs across several frames: a countdown, one
// request, then a shared flag that its callback sets and update reads.
std::expected<void, std::string> write_png_file(const std::filesystem::path& path, const ui::WindowImage& image) {
  auto png = io::encode_png(image.width, image.height, image.rgba, true);
  if (!png) return std::unexpected(io::io_error_text(png.error()));
  // The image goes to a sibling file first and is renamed at the end, so a failed write leaves an
  // existing file at `path` as it was. The suffix is appended, not swapped: "a.png" gives
  // "a.png.tmp".
  auto tmp = path;
  tmp += ".tmp";
  {
    // The enclosing block destroys the stream, and so closes the file, before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("cannot write '" + tmp.string() + "'");
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // Flushing here brings out errors that buffering held back, such as a full disk. The
    // destructor would drop them.
    if (!out.flush()) return std::unexpected("cannot write '" + tmp.string() + "'");
  }
  std::error_code ec;
  // The overload with an error code reports failure as a value, in line with the function's
  // result, where the other one throws.
  std::filesystem::rename(tmp, path, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

template <class K, class... Ks>
inline constexpr bool is_one_of = (std::is_same_v<K, Ks> || ...);

using C = core::Command;

// The kind traits of the command vocabulary: whose tl, layer and frame name where they edit
// content, and whose `ids` list names elements.
using core::has_edit_target;
using core::has_id_list;

// An id that is not in the map stays unchanged, so elements outside the held keyframe keep their
// identity.
void remap_id(core::ElementId& id, const ElementIdMap& map) {
  const auto it = map.find(id);
  if (it != map.end()) id = it->second;
}

// Outcome messages of these kinds are not shown: they report what the user just saw happen.
bool outcome_message_hidden(const core::Command& command) {
  return std::holds_alternative<C::RasterStroke>(command.kind) || std::holds_alternative<C::PathInsertNode>(command.kind);
}

}  // namespace

std::string_view display_text(NoticeLevel level) {
  switch (level) {
    case NoticeLevel::Done: return "Done";
    case NoticeLevel::Info: return "Info";
    case NoticeLevel::Warn: return "Warn";
    case NoticeLevel::Error: return "Error";
  }
  // Reached by a value outside the four enumerators, since the switch has no default.
  return "Info";
}

std::optional<EditTarget> command_edit_target(const core::Command& command) {
  if (const auto* batch = std::get_if<C::Batch>(&command.kind)) {
    std::optional<EditTarget> found;
    for (const auto& member : batch->commands) {
      // Leading folder moves belong to a new symbol and do not count.
      if (std::holds_alternative<C::SymbolSetFolder>(member.kind)) continue;
      const auto target = command_edit_target(member);
      // One member without a target, or with a different one, leaves the whole batch without a
      // target. Two edits at frame 4 of one layer give that frame; edits at frames 4 and 5 give
      // none.
      if (!target || (found && *found != *target)) return std::nullopt;
      found = target;
    }
    // Still empty when the batch has no members or holds nothing but folder moves.
    return found;
  }
  return std::visit(
      [](const auto& k) -> std::optional<EditTarget> {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (has_edit_target<K>) {
          return EditTarget{k.tl, k.layer, k.frame};
        } else {
          return std::nullopt;
        }
      },
      command.kind);
}

void remap_command_elements(core::Command& command, const ElementIdMap& ids) {
  if (ids.empty()) return;
  std::visit(
      [&](auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (has_id_list<K>) {
          for (auto& id : k.ids) remap_id(id, ids);
        } else if constexpr (std::is_same_v<K, C::ElementReplace>) {
          // The replacement carries a whole element, so its id is read out, mapped and written
          // back.
          core::ElementId id = k.element.id();
          remap_id(id, ids);
          k.element.set_id(id);
        } else if constexpr (is_one_of<K, C::PathEditNode, C::PathInsertNode, C::PathDeleteNode>) {
          remap_id(k.element, ids);
        } else if constexpr (std::is_same_v<K, C::InstanceSet>) {
          remap_id(k.id, ids);
        } else if constexpr (std::is_same_v<K, C::Batch>) {
          // Batches can nest, so each member is rewritten by the same rules.
          for (auto& member : k.commands) remap_command_elements(member, ids);
        }
      },
      command.kind);
}

std::string merge_ids_text(std::vector<core::ElementId> ids) {
  // Sorting comes first because std::unique removes equal neighbours only. It also makes the text
  // independent of the order of selection.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string out;
  for (auto id : ids) {
    out += '_';
    out += std::to_string(id.value);
  }
  return out;
}

App::App(ui::CreationContext&, LaunchOptions options) : options_(std::move(options)) {
  if (options_.screenshot) {
    screenshot_path_ = options_.screenshot->path;
    screenshot_frames_left_ = options_.screenshot->frames;
  }
  exit_after_screenshot_ = options_.exit_after_screenshot;
}

std::size_t App::active_index() const {
  // `active` may point past the end, for example after the list shrank: 5 with three documents
  // gives 2. An empty list gives 0, which is not a valid index, so callers check for that first.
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
  // Printed before the repeat check, so a repeated warning reaches stderr each time while the list
  // keeps one entry. Passing data() to %s relies on display_text returning string literals, which
  // end in a null.
  if (level >= NoticeLevel::Warn) std::fprintf(stderr, "[%s] %s\n", display_text(level).data(), text.c_str());
  const auto now = std::chrono::steady_clock::now();
  if (!messages.empty()) {
    Notice& last = messages.back();
    const std::chrono::duration<double> since = now - last.time;
    if (last.level == level && last.text == text && since.count() < notice_repeat_secs) {
      // Refreshing the time lets a steady run of repeats stay one entry: at 0, 1.5 and 3 seconds,
      // each is within two seconds of the one before.
      last.time = now;
      return;
    }
  }
  if (messages.size() >= message_list_max) messages.erase(messages.begin());
  messages.push_back(Notice{std::move(text), now, level});
}

PreparedCommand App::prepare_auto_keyframe(const DocSession& session, core::Command command) const {
  const auto target = auto_keyframe ? command_edit_target(command) : std::nullopt;
  if (!target) return {std::move(command), std::nullopt};
  const core::Document& doc = session.history.document();
  const auto layers = doc.timeline(target->tl);
  if (!layers) return {std::move(command), std::nullopt};
  const auto found = core::find_layer(**layers, target->layer);
  if (!found) return {std::move(command), std::nullopt};
  const core::Layer* layer = *found;
  const auto held = layer->keyframe_at(target->frame);
  // The frame must lie inside the layer and after the keyframe that holds it. With a keyframe at
  // 10 and a length of 20, frame 14 is wrapped; frame 10 is already a keyframe and frame 20 is
  // past the end.
  const bool wrap = held && held->frame != target->frame && target->frame < layer->length &&
                    layer->kind != core::LayerKind::Audio && layer->kind != core::LayerKind::Folder;
  if (!wrap) return {std::move(command), std::nullopt};

  // "timeline.insert_keyframe" gives the copies consecutive ids from the document's next id, in
  // the held keyframe's element order.
  AutoKeyframe record{target->frame, {}};
  std::uint64_t next = doc.next_id;
  // With a next id of 40 and held elements 7 and 9, the map is 7 to 40 and 9 to 41. The prediction
  // depends on the insertion being the first to take ids, and must change together with the way it
  // numbers its copies.
  for (const auto& e : held->key->elements) record.ids.emplace(e->id(), core::ElementId{next++});

  // Taken before the command is moved away; the batch then carries the label of the user's own
  // edit.
  std::string label = command.label();
  // Once the keyframe exists, the target frame holds the copies, so the command has to name those
  // and not the held elements.
  remap_command_elements(command, record.ids);
  C::Batch batch{std::move(label), {}};
  // The insertion has to come first, because the edit after it names elements that do not exist
  // until then.
  batch.commands.push_back(C::InsertKeyframe{target->tl, {target->layer}, target->frame, false});
  batch.commands.push_back(std::move(command));
  return {core::Command{std::move(batch)}, std::move(record)};
}

bool App::apply_ui_command(core::Command command) {
  if (docs.empty()) return false;
  // The label is read before the move, since the failure text below still needs it.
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
  // This and the selection are read up front: the command is moved away below, and the selection
  // is rebuilt from the user's own choice.
  const bool hide_message = outcome_message_hidden(command);
  const std::vector<core::ElementId> selected = session.selection;
  PreparedCommand prepared = prepare_auto_keyframe(session, std::move(command));
  auto result = session.apply_command(std::move(prepared.command));
  // A refusal leaves here before the selection is touched or a keyframe is announced.
  if (!result) return result;
  if (prepared.auto_keyframe) {
    session.selection = selected;
    // Moves the selection onto the copies: with 7 mapped to 40, a selected 7 becomes 40.
    for (auto& id : session.selection) remap_id(id, prepared.auto_keyframe->ids);
    // The copy's points may be shown tweened differently; a node picked on the held frame does
    // not carry over.
    session.node_selection.reset();
    session.fix_context();
    notice(NoticeLevel::Done, "Auto-Keyframe: frame " + std::to_string(prepared.auto_keyframe->frame + std::uint64_t{1}) +
                                  " is now a keyframe, so the frames before it keep their pose.");
  }
  if (result->message && !hide_message) notice(NoticeLevel::Info, *result->message);
  return result;
}

std::optional<core::ApplyOutcome> panel_edit_command(App& app, const ui::Context& ctx, core::Command command,
                                                     const std::string& merge_key) {
  if (app.docs.empty()) return std::nullopt;
  DocSession& session = app.active_doc_mut();
  // This call is just a test on a copy of the command. The original goes on to apply_ui_command,
  // which prepares it again.
  if (app.prepare_auto_keyframe(session, command).auto_keyframe) {
    // Its own step: a merged step must not swallow the keyframe insertion.
    if (!app.apply_ui_command(std::move(command))) return std::nullopt;
    // The empty outcome still means success, unlike nullopt; any message was already shown while
    // the command was applied.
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

void App::update(ui::Context& ctx, ui::Frame& frame) {
  ++frame_count_;
  if (frame.close_requested()) exiting_ = true;

  // Sets the title on frames 1, 31, 61 and so on, not on each frame.
  if (frame_count_ % 30 == 1) frame.set_title(std::string("Untitled 1 \u2014 ") + std::string(app_title));
  draw_workspace(ctx);
  screenshot_step(frame);

  // Reads and clears the flag in one step, so a finished screenshot is handled once. Dropping the
  // path then keeps screenshot_step idle.
  if (screenshot_done_->exchange(false)) {
    screenshot_path_.reset();
    if (exit_after_screenshot_) {
      exiting_ = true;
      frame.close();
    }
  }
  // Asks for another frame within five seconds even when no input arrives.
  frame.request_repaint_after(std::chrono::seconds(5));
}

void App::screenshot_step(ui::Frame& frame) {
  if (!screenshot_path_) return;
  if (screenshot_frames_left_ > 0) {
    // A count of 3 uses up three frames, and the request goes out on the fourth. Each one asks for
    // a repaint so that the countdown does not wait for input.
    --screenshot_frames_left_;
    frame.request_repaint();
    return;
  }
  // The path stays set until the callback has finished, so this flag is what stops a second
  // request in the meantime.
  if (screenshot_requested_) return;
  screenshot_requested_ = true;
  // The callback holds its own copy of the path and a share of the flag, so it needs nothing from
  // App when it runs.
  frame.request_screenshot([path = *screenshot_path_, done = screenshot_done_](ui::WindowImage image) {
    auto written = write_png_file(path, image);
    if (written) {
      std::fprintf(stderr, "screenshot saved to %s\n", path.string().c_str());
    } else {
      std::fprintf(stderr, "screenshot failed: %s\n", written.error().c_str());
    }
    // Set after a failure as well, so a run that exits after its screenshot still ends.
    done->store(true);
  });
  frame.request_repaint();
}

void App::draw_workspace(ui::Context&) {
  // Dear ImGui wants the matching End call for the menu bar and for each menu only when its Begin
  // returned true, hence the nesting.
  if (ImGui::BeginMainMenuBar()) {
    if (ImGui::BeginMenu("File")) ImGui::EndMenu();
    if (ImGui::BeginMenu("Edit")) ImGui::EndMenu();
    if (ImGui::BeginMenu("View")) ImGui::EndMenu();
    if (ImGui::BeginMenu("Help")) ImGui::EndMenu();
    ImGui::EndMainMenuBar();
  }
}

}  // namespace kinu::app
