// Execution of the command kinds: one `run` overload per kind, defined in the kind's family
// source (command_<family>.cpp, as the kind traits name it); `Document::apply` hands every kind
// to this overload set, so a kind without its overload does not compile. Included by the family
// sources only, with what they share: the checks, the edit targets and the value checks.
#pragma once

#include "command.hpp"
#include "command_checks.hpp"
#include "command_targets.hpp"
#include "validate.hpp"

#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>

namespace kinu::core::exec {

using Result = std::expected<ApplyOutcome, CoreError>;

// Refuses a command whose frame positions need more frames than a timeline may have.
std::expected<void, CoreError> check_frame_extent(std::optional<std::uint64_t> extent);

// Whether a command's id list names `id`.
inline bool listed(const Command::Ids& ids, ElementId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Document and stage
Result run(Document& doc, const Command::DocumentRename& k);
Result run(Document& doc, const Command::StageSetSize& k);
Result run(Document& doc, const Command::StageSetBackground& k);
Result run(Document& doc, const Command::StageSetGuides& k);
Result run(Document& doc, const Command::SetFps& k);

// Layers
Result run(Document& doc, const Command::LayerCreate& k);
Result run(Document& doc, const Command::LayerDelete& k);
Result run(Document& doc, const Command::LayerRename& k);
Result run(Document& doc, const Command::LayerReorder& k);
Result run(Document& doc, const Command::LayerSetProps& k);
Result run(Document& doc, const Command::LayerSetParent& k);
Result run(Document& doc, const Command::LayerSetRole& k);
Result run(Document& doc, const Command::LayerDuplicate& k);

// Frames, keyframes, paste and move
Result run(Document& doc, const Command::InsertFrames& k);
Result run(Document& doc, const Command::RemoveFrames& k);
Result run(Document& doc, const Command::InsertKeyframe& k);
Result run(Document& doc, const Command::ClearKeyframe& k);
Result run(Document& doc, const Command::ConvertToKeyframes& k);
Result run(Document& doc, const Command::ClearFrames& k);
Result run(Document& doc, const Command::PasteFrames& k);
Result run(Document& doc, const Command::MoveFrames& k);
Result run(Document& doc, const Command::ReverseFrames& k);
Result run(Document& doc, const Command::SetSpanEnd& k);
Result run(Document& doc, const Command::SetLabel& k);

// Drawing
Result run(Document& doc, const Command::BrushStroke& k);
Result run(Document& doc, const Command::Erase& k);
Result run(Document& doc, const Command::SelectPart& k);
Result run(Document& doc, const Command::MergeDown& k);
Result run(Document& doc, const Command::ConvertLinesToFills& k);
Result run(Document& doc, const Command::DrawShape& k);

// Raster
Result run(Document& doc, const Command::RasterStroke& k);
Result run(Document& doc, const Command::RasterFill& k);

// Element
Result run(Document& doc, const Command::ElementAdd& k);
Result run(Document& doc, const Command::ElementDelete& k);
Result run(Document& doc, const Command::ElementTransform& k);
Result run(Document& doc, const Command::ElementAlign& k);
Result run(Document& doc, const Command::ElementSetFill& k);
Result run(Document& doc, const Command::ElementSetStroke& k);
Result run(Document& doc, const Command::ElementSetBlend& k);
Result run(Document& doc, const Command::ElementArrange& k);
Result run(Document& doc, const Command::ElementReplace& k);

// Path node
Result run(Document& doc, const Command::PathEditNode& k);
Result run(Document& doc, const Command::PathInsertNode& k);
Result run(Document& doc, const Command::PathDeleteNode& k);

// Fill
Result run(Document& doc, const Command::PaintBucket& k);
Result run(Document& doc, const Command::FillRegion& k);

// Tween
Result run(Document& doc, const Command::TweenSetMotionPath& k);
Result run(Document& doc, const Command::TweenMotionPathFromShape& k);
Result run(Document& doc, const Command::TweenSet& k);

// Symbol
Result run(Document& doc, const Command::SymbolFromSelection& k);
Result run(Document& doc, const Command::SymbolCreateEmpty& k);
Result run(Document& doc, const Command::PlaceInstance& k);
Result run(Document& doc, const Command::SymbolRename& k);
Result run(Document& doc, const Command::SymbolSetKind& k);
Result run(Document& doc, const Command::SymbolSetFolder& k);
Result run(Document& doc, const Command::SymbolDuplicate& k);
Result run(Document& doc, const Command::SymbolDelete& k);

// Instance and lip-sync
Result run(Document& doc, const Command::InstanceSet& k);
Result run(Document& doc, const Command::LipSyncPose& k);

// Asset and bitmap
Result run(Document& doc, const Command::AssetAdd& k);
Result run(Document& doc, const Command::AssetRename& k);
Result run(Document& doc, const Command::AssetSetFolder& k);
Result run(Document& doc, const Command::AssetRelink& k);
Result run(Document& doc, const Command::AssetDelete& k);
Result run(Document& doc, const Command::PlaceBitmap& k);

// Camera
Result run(Document& doc, const Command::CameraSet& k);
Result run(Document& doc, const Command::CameraRepairViews& k);

// Audio clip
Result run(Document& doc, const Command::AudioPlaceClip& k);
Result run(Document& doc, const Command::AudioSetClip& k);
Result run(Document& doc, const Command::AudioRemoveClip& k);

// Batch (command.cpp)
Result run(Document& doc, const Command::Batch& k);

}  // namespace kinu::core::exec
