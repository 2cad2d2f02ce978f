// document.json: the compact text of a whole document, written in one pass and read back in
// one streaming pass with the archive's input rules and a position in every failure.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "json.hpp"
#include "model.hpp"

namespace kinu::io {

// Appends the document's text: keys in writer order, no white space, the `schema` computed
// from the content (Document::required_schema), never the stored one. Writing into memory
// cannot fail.
void write_document_json(const core::Document& doc, std::string& out);

// Reads one document from the whole text; only white space may follow it. The result keeps
// the `schema` it was read with and carries no media bytes and no raster tiles; nothing of
// the model is checked beyond the JSON form.
std::expected<core::Document, core::json::Error> parse_document_json(std::string_view bytes);

}  // namespace kinu::io
