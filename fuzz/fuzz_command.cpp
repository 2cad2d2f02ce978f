// Commands from outside: one command's JSON text (parsed, then read_command) and command scripts,
// each applied to a copy of the sample animation as Run Command applies them. Applying to a copy
// must never reach the document it was copied from, whose records the copy shares.
#include <optional>

#include "command_json.hpp"
#include "harness.hpp"
#include "json.hpp"
#include "sample_document.hpp"
#include "script.hpp"
#include "validate.hpp"

namespace kinu::fuzz {

namespace {

struct Start {
  core::Document doc;  // what every input starts from
  core::Document
      twin;  // built again by the same commands: equal to `doc`, sharing none of its records
};

std::optional<Start> start;

// Applies in order until a refusal; what applied must still pass the load checks. The first
// command's copy shares every record of the sample, so a change that reaches the original shows
// as a difference from the twin, found without writing either out; a later command's original
// is compared with itself by its fingerprints, before and after.
void apply_all(const std::vector<core::Command>& commands) {
  core::Document doc = start->doc.clone();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const std::string before = i == 0 ? std::string() : doc.fingerprint();
    core::Document work = doc.clone();
    const bool applied = work.apply(commands[i]).has_value();
    const bool reached =
        i == 0 ? !core::Document::eq_saved(doc, start->twin) : doc.fingerprint() != before;
    if (reached) finding("a command applied to a copy changed the original");
    if (!applied) return;
    doc = std::move(work);
  }
  for (const core::LoadProblem& problem : core::validate_document(doc)) {
    if (problem.blocking) finding("commands made a document that would not open");
  }
}

}  // namespace

void fuzz_prepare() {
  start = Start{sample_document().doc, sample_document().doc};
  if (!core::Document::eq_saved(start->doc, start->twin))
    finding("the sample is not the same on every call");
}

void fuzz_one(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  if (auto value = core::json::parse(text)) {
    if (auto command = core::read_command(*value)) apply_all({*command});
  }
  auto steps = core::parse_command_script(text);
  if (!steps) return;
  std::vector<core::Command> commands;
  for (std::size_t i = 0; i < steps->size(); ++i) {
    auto command = core::decode_script_command(i + 1, (*steps)[i]);
    if (!command) return;  // the whole script is refused
    commands.push_back(std::move(*command));
  }
  apply_all(commands);
}

}  // namespace kinu::fuzz
