// Checks and repairs for a document read from a file, which has not passed through the command
// layer: the guide repair, then the structural checks that decide whether it may open.
#pragma once

#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kinu::core {

// One finding of the load checks: a sentence for the user, and whether it stops the file opening.
struct LoadProblem {
  // What a reader of the findings tells apart: an asset whose bytes did not come with the file,
  // which the project reader reports with a note of its own.
  enum class Kind : std::uint8_t { Other, MissingAssetData };

  std::string text;
  bool blocking = true;
  Kind kind = Kind::Other;
  bool operator==(const LoadProblem&) const = default;
};

// The limits a loaded document is held to (the same the command layer keeps on edits).
inline constexpr std::uint32_t stage_side_max_px = 16384;
inline constexpr std::size_t guide_count_max = 1000;
inline constexpr double guide_pos_max_px = 1'000'000.0;
inline constexpr int parent_steps_max = 16;

// Value checks that the load checks share with the commands.

bool has_non_finite(const ColorFx& fx);
// Classic amount or Bézier numbers; the other eases hold no numbers.
bool has_non_finite(const Ease& ease);
// Points and handles only; width factors are not looked at.
bool nodes_all_finite(const std::vector<PathNode>& nodes);
// "guide position {} is not a number between -1000000 and 1000000 px" for the first bad guide.
std::optional<std::string> check_guide_positions(const std::vector<Guide>& guides);

// Drops unreadable guides, keeps at most 1000 and pulls far ones back to ±1,000,000; returns the
// sentence telling the user what changed, or none when the guides needed nothing.
std::optional<std::string> repair_guides(Document& doc);

// Every finding, blocking ones first in check order, then the warnings in the order found.
// Changes nothing and never stops early.
std::vector<LoadProblem> validate_document(const Document& doc);

}  // namespace kinu::core
