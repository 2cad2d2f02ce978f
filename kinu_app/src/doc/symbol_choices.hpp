// The symbols an instance can show: what the properties panels offer to swap an instance to.
#pragma once

#include <string>
#include <vector>

#include "model.hpp"

namespace kinu::app::doc {

struct SymbolChoice {
  core::SymbolId id;
  std::string name;
  bool operator==(const SymbolChoice&) const = default;
};

// Every symbol of the document, in ascending id order, with a copy of its name.
std::vector<SymbolChoice> symbol_choices(const core::Document& doc);

}  // namespace kinu::app::doc
