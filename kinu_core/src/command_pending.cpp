// Kinds whose execution has not been built yet: apply refuses each by its label.
#include "command_exec.hpp"

namespace kinu::core::exec {

namespace {

// Builds the refusal shared by the asset, bitmap, camera and audio clip overloads of run. Each
// overload wraps its own command kind in a Command and passes it here, so the message starts with
// that command's label and the caller gets an unsupported error. The document parameter is unnamed
// and goes unused, so a refused command leaves the document as it was.
Result pending(Command command) {
  return std::unexpected(CoreError::unsupported(command.label() + " is not available yet."));
}

}  // namespace

// Asset and bitmap
Result run(Document&, const Command::AssetAdd& k) { return pending(Command{k}); }
Result run(Document&, const Command::AssetRename& k) { return pending(Command{k}); }
Result run(Document&, const Command::AssetSetFolder& k) { return pending(Command{k}); }
Result run(Document&, const Command::AssetRelink& k) { return pending(Command{k}); }
Result run(Document&, const Command::AssetDelete& k) { return pending(Command{k}); }
Result run(Document&, const Command::PlaceBitmap& k) { return pending(Command{k}); }

// Camera
Result run(Document&, const Command::CameraSet& k) { return pending(Command{k}); }
Result run(Document&, const Command::CameraRepairViews& k) { return pending(Command{k}); }

// Audio clip
Result run(Document&, const Command::AudioPlaceClip& k) { return pending(Command{k}); }
Result run(Document&, const Command::AudioSetClip& k) { return pending(Command{k}); }
Result run(Document&, const Command::AudioRemoveClip& k) { return pending(Command{k}); }

}  // namespace kinu::core::exec
