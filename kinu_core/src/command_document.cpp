// Document and stage commands: the document name, the stage size, background and guides, and the
// frame rate with its optional re-timing of every timeline.
#include "command_exec.hpp"

#include "text.hpp"
#include "time.hpp"

#include <string>
#include <utility>

namespace kinu::core::exec {

Result run(Document& doc, const Command::DocumentRename& k) {
  auto name = validate_name(k.name, "Document name");
  if (!name) return std::unexpected(name.error());
  doc.name = std::move(*name);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::StageSetSize& k) {
  if (k.width == 0 || k.height == 0 || k.width > stage_side_max_px ||
      k.height > stage_side_max_px) {
    return refuse("Stage size must be between 1 and " + std::to_string(stage_side_max_px) +
                  " pixels.");
  }
  doc.stage.width = k.width;
  doc.stage.height = k.height;
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::StageSetBackground& k) {
  doc.stage.background = k.color;
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::StageSetGuides& k) {
  if (k.guides.size() > guide_count_max) {
    return refuse("A document holds at most " + std::to_string(guide_count_max) + " guides; " +
                  std::to_string(k.guides.size()) + " were given.");
  }
  if (auto bad = check_guide_positions(k.guides))
    return refuse("The guides were not changed: " + *bad + ".");
  doc.stage.guides = k.guides;
  return ApplyOutcome{};
}

// Document::set_fps: stores the reduced rate and, when asked, re-times every timeline so that
// the animation keeps its duration in seconds.
Result run(Document& doc, const Command::SetFps& k) {
  const auto rate = check_fps(k.fps.num, k.fps.den);
  if (!rate) return refuse(rate.error());
  const Fps old_rate = doc.stage.fps;
  doc.stage.fps = *rate;
  if (!k.scale_spans || *rate == old_rate) return ApplyOutcome{};

  if (auto done = rescale_spans(*rate, old_rate, doc.root.layers, "main timeline"); !done)
    return refuse(done.error());
  for (auto& [id, slot] : doc.symbols) {
    SymbolDef& symbol = shared_mut(slot);
    if (auto done = rescale_spans(*rate, old_rate, symbol.timeline.layers,
                                  "symbol " + single_quoted(symbol.name));
        !done) {
      return refuse(done.error());
    }
  }
  ApplyOutcome outcome;
  outcome.message = "Re-timed keyframes from " + old_rate.to_text() + " to " + rate->to_text() +
                    " fps; audio keeps its time positions.";
  return outcome;
}

}  // namespace kinu::core::exec
