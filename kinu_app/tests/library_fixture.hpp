// Library items added to a fixture document by the library tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "../../kinu_core/tests/model_fixture.hpp"

namespace kinu::app::testing {

// A symbol with one layer ("Layer 1", id × 100), holding a short stroke at frame 0 when `drawn`.
inline core::SharedSymbol add_library_symbol(core::Document& doc, std::uint64_t id,
                                             std::string name, std::string folder,
                                             core::SymbolKind kind = core::SymbolKind::Graphic,
                                             bool drawn = false) {
  auto s = std::make_shared<core::SymbolDef>();
  s->id = core::SymbolId{id};
  s->name = std::move(name);
  s->folder = std::move(folder);
  s->kind = kind;
  auto layer = core::fixture::layer(id * 100, "Layer 1");
  if (drawn) layer->keys[0] = core::fixture::key({core::fixture::path(id * 100 + 1, 0)});
  s->timeline.layers.push_back(layer);
  doc.symbols.emplace(s->id, s);
  return s;
}

}  // namespace kinu::app::testing
