// The open documents and what belongs to them for the run: the sessions in tab order, the active
// one, the stage and frame clipboards and the recovered copies. The shell changes it: opening,
// closing and switching documents, the actions, the features' posted edits.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "archive/recovery.hpp"
#include "doc/session.hpp"
#include "doc/stage_clip.hpp"

namespace kinu::app {

struct Documents {
  // The open documents in tab order; the active one is at the smaller of `active` and the last
  // index.
  std::vector<doc::DocSession> docs;
  std::size_t active = 0;
  // Absent until the first copy.
  std::optional<doc::StageClipboard> stage_clipboard;
  std::optional<doc::FrameClipboard> frame_clipboard;
  // The recovery copies found at start-up, newest first: what the Recover Unsaved Work dialog
  // offers (it is put into the dialog slot with them).
  std::vector<io::RecoveryEntry> recovered_copies;
  std::optional<std::filesystem::path> recovery_folder;
  // A save succeeded with a warning or kept a format backup; the Unsaved Changes dialog keeps the
  // window open after Save All when it is set.
  bool save_warning = false;

  std::size_t active_index() const;
  // The list must not be empty.
  const doc::DocSession& active_doc() const;
  doc::DocSession& active_doc_mut();
};

}  // namespace kinu::app
