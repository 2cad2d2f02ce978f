// Kinds whose execution has not been built yet: apply refuses each by its label.
#include "command_exec.hpp"

namespace kinu::core::exec {

namespace {

Result pending(Command command) {
  return std::unexpected(CoreError::unsupported(command.label() + " is not available yet."));
}

}  // namespace

// Drawing
Result run(Document&, const Command::BrushStroke& k) { return pending(Command{k}); }
Result run(Document&, const Command::Erase& k) { return pending(Command{k}); }
Result run(Document&, const Command::SelectPart& k) { return pending(Command{k}); }
Result run(Document&, const Command::MergeDown& k) { return pending(Command{k}); }
Result run(Document&, const Command::ConvertLinesToFills& k) { return pending(Command{k}); }
Result run(Document&, const Command::DrawShape& k) { return pending(Command{k}); }

// Element
Result run(Document&, const Command::ElementAdd& k) { return pending(Command{k}); }
Result run(Document&, const Command::ElementDelete& k) { return pending(Command{k}); }
Result run(Document&, const Command::ElementTransform& k) { return pending(Command{k}); }
Result run(Document&, const Command::ElementAlign& k) { return pending(Command{k}); }
Result run(Document&, const Command::ElementSetFill& k) { return pending(Command{k}); }
Result run(Document&, const Command::ElementSetStroke& k) { return pending(Command{k}); }
Result run(Document&, const Command::ElementSetBlend& k) { return pending(Command{k}); }
Result run(Document&, const Command::ElementArrange& k) { return pending(Command{k}); }
Result run(Document&, const Command::ElementReplace& k) { return pending(Command{k}); }

// Path node
Result run(Document&, const Command::PathEditNode& k) { return pending(Command{k}); }
Result run(Document&, const Command::PathInsertNode& k) { return pending(Command{k}); }
Result run(Document&, const Command::PathDeleteNode& k) { return pending(Command{k}); }

}  // namespace kinu::core::exec
