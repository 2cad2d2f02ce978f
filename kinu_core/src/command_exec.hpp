// Execution of the command kinds that live in their family's own source file; Document::apply
// dispatches each of them here.
#pragma once

#include "command.hpp"

#include <expected>
#include <type_traits>

namespace kinu::core::exec {

using Result = std::expected<ApplyOutcome, CoreError>;

// Whether Document::apply hands kind K to this namespace.
template <typename K>
constexpr bool family_kind =
    std::is_same_v<K, Command::BrushStroke> ||
    std::is_same_v<K, Command::Erase> ||
    std::is_same_v<K, Command::SelectPart> ||
    std::is_same_v<K, Command::MergeDown> ||
    std::is_same_v<K, Command::ConvertLinesToFills> ||
    std::is_same_v<K, Command::DrawShape> ||
    std::is_same_v<K, Command::RasterStroke> ||
    std::is_same_v<K, Command::RasterFill> ||
    std::is_same_v<K, Command::ElementAdd> ||
    std::is_same_v<K, Command::ElementDelete> ||
    std::is_same_v<K, Command::ElementTransform> ||
    std::is_same_v<K, Command::ElementAlign> ||
    std::is_same_v<K, Command::ElementSetFill> ||
    std::is_same_v<K, Command::ElementSetStroke> ||
    std::is_same_v<K, Command::ElementSetBlend> ||
    std::is_same_v<K, Command::ElementArrange> ||
    std::is_same_v<K, Command::ElementReplace> ||
    std::is_same_v<K, Command::PathEditNode> ||
    std::is_same_v<K, Command::PathInsertNode> ||
    std::is_same_v<K, Command::PathDeleteNode> ||
    std::is_same_v<K, Command::PaintBucket> ||
    std::is_same_v<K, Command::FillRegion> ||
    std::is_same_v<K, Command::TweenSetMotionPath> ||
    std::is_same_v<K, Command::TweenMotionPathFromShape> ||
    std::is_same_v<K, Command::TweenSet> ||
    std::is_same_v<K, Command::SymbolFromSelection> ||
    std::is_same_v<K, Command::SymbolCreateEmpty> ||
    std::is_same_v<K, Command::PlaceInstance> ||
    std::is_same_v<K, Command::SymbolRename> ||
    std::is_same_v<K, Command::SymbolSetKind> ||
    std::is_same_v<K, Command::SymbolSetFolder> ||
    std::is_same_v<K, Command::SymbolDuplicate> ||
    std::is_same_v<K, Command::SymbolDelete> ||
    std::is_same_v<K, Command::InstanceSet> ||
    std::is_same_v<K, Command::LipSyncPose> ||
    std::is_same_v<K, Command::AssetAdd> ||
    std::is_same_v<K, Command::AssetRename> ||
    std::is_same_v<K, Command::AssetSetFolder> ||
    std::is_same_v<K, Command::AssetRelink> ||
    std::is_same_v<K, Command::AssetDelete> ||
    std::is_same_v<K, Command::PlaceBitmap> ||
    std::is_same_v<K, Command::CameraSet> ||
    std::is_same_v<K, Command::CameraRepairViews> ||
    std::is_same_v<K, Command::AudioPlaceClip> ||
    std::is_same_v<K, Command::AudioSetClip> ||
    std::is_same_v<K, Command::AudioRemoveClip>;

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

}  // namespace kinu::core::exec
