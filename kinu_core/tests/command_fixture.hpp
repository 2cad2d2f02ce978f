// Applying commands in tests: to a copy, as the history does, with the checks every refusal and
// success must pass.
#pragma once

#include "command.hpp"
#include "model_fixture.hpp"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::core::fixture {

using Build = std::function<Document()>;

inline Command::Layers ids(std::initializer_list<std::uint64_t> values) {
  Command::Layers out;
  for (auto v : values) out.push_back(LayerId{v});
  return out;
}

// Applies the command to a copy of a fresh build; the build itself must come out unchanged,
// compared with another fresh build so that a change leaking through a shared record shows.
inline Document apply_ok(const Build& build, const Command& command,
                         const ApplyOutcome& expected = {}) {
  const Document original = build();
  Document work = original.clone();
  const auto result = work.apply(command);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().display());
  if (result) {
    EXPECT_EQ(*result, expected);
  }
  EXPECT_TRUE(Document::eq(original, build()))
      << "the applied command changed the original document";
  return work;
}

// Whether a refused command leaves its own copy as it was: every refusal but those that follow
// earlier changes (batch members, later layers of a multi-layer edit).
enum class Copy : bool { Unchanged, MayChange };

inline void expect_refusal(const Build& build, const Command& command, const CoreError& error,
                           Copy copy = Copy::Unchanged) {
  const Document original = build();
  Document work = original.clone();
  const auto result = work.apply(command);
  ASSERT_FALSE(result.has_value()) << "accepted; expected: " << error.display();
  EXPECT_EQ(result.error(), error) << result.error().display();
  EXPECT_TRUE(Document::eq(original, build()))
      << "the refused command changed the original document";
  if (copy == Copy::Unchanged) {
    EXPECT_TRUE(Document::eq(work, build())) << "the refused command changed its copy";
  }
}

inline SharedSymbol symbol_def(std::uint64_t id, std::string name, LayerList layers) {
  auto def = std::make_shared<SymbolDef>();
  def->id = SymbolId{id};
  def->name = std::move(name);
  def->timeline.layers = std::move(layers);
  return def;
}

// An instance at (x, 0), paired for tweens by `link` (its own id when 0).
inline SharedElement placed_instance(std::uint64_t id, std::uint64_t symbol, double x,
                                     std::uint64_t link = 0) {
  auto element = instance(id, symbol);
  auto& placed = std::get<SymbolInstance>(element->type);
  placed.xform.x = x;
  placed.link = link == 0 ? id : link;
  return element;
}

inline const Layer& layer_of(const Document& doc, std::uint64_t id,
                             TimelineRef tl = TimelineRef::root()) {
  return **find_layer(**doc.timeline(tl), LayerId{id});
}

inline std::vector<std::uint32_t> key_frames(const Layer& layer) {
  std::vector<std::uint32_t> frames;
  for (const auto& [frame, key] : layer.keys) frames.push_back(frame);
  return frames;
}

inline std::vector<std::string> layer_names(const LayerList& layers) {
  std::vector<std::string> names;
  for (const auto& layer : layers) names.push_back(layer->name);
  return names;
}

inline Command::Ids element_ids(std::initializer_list<std::uint64_t> values) {
  Command::Ids out;
  for (auto v : values) out.push_back(ElementId{v});
  return out;
}

// The elements of the key at `frame` of a main-timeline layer, and their ids in drawing order.
inline const ElementList& key_elements(const Document& doc, std::uint64_t layer,
                                       std::uint32_t frame = 0) {
  return layer_of(doc, layer).keys.at(frame)->elements;
}

inline std::vector<std::uint64_t> key_element_ids(const Document& doc, std::uint64_t layer,
                                                  std::uint32_t frame = 0) {
  std::vector<std::uint64_t> out;
  for (const auto& e : key_elements(doc, layer, frame)) out.push_back(e->id().value);
  return out;
}

// The elements and ids of the key at frame 0 of the scene's "Ink" layer (L1).
inline const ElementList& ink_elements(const Document& doc) { return key_elements(doc, 1); }
inline std::vector<std::uint64_t> ink_ids(const Document& doc) { return key_element_ids(doc, 1); }

inline ApplyOutcome created_elements(std::initializer_list<std::uint64_t> values) {
  ApplyOutcome outcome;
  for (auto v : values) outcome.created.push_back(AnyId::of(ElementId{v}));
  return outcome;
}

inline ApplyOutcome with_message(std::string message) {
  ApplyOutcome outcome;
  outcome.message = std::move(message);
  return outcome;
}

inline ApplyOutcome created_layer(std::uint64_t id) {
  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(LayerId{id}));
  return outcome;
}

}  // namespace kinu::core::fixture
