// The symbols an instance can show.
#include "doc/symbol_choices.hpp"

namespace kinu::app::doc {

std::vector<SymbolChoice> symbol_choices(const core::Document& doc) {
  std::vector<SymbolChoice> out;
  out.reserve(doc.symbols.size());
  for (const auto& [id, symbol] : doc.symbols) out.push_back(SymbolChoice{id, symbol->name});
  return out;
}

}  // namespace kinu::app::doc
