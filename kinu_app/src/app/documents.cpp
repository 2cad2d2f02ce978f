// The open documents' queries.
#include "app/documents.hpp"

#include <algorithm>
#include <cassert>

namespace kinu::app {

// `active` may lie past the end, so it is clamped on each read: with 3 documents and `active` 5
// the result is 2. An empty list gives 0, which indexes nothing.
std::size_t Documents::active_index() const {
  return docs.empty() ? 0 : std::min(active, docs.size() - 1);
}

const doc::DocSession& Documents::active_doc() const {
  assert(!docs.empty() && "the session list is never empty while the application runs");
  return docs[active_index()];
}

doc::DocSession& Documents::active_doc_mut() {
  assert(!docs.empty() && "the session list is never empty while the application runs");
  return docs[active_index()];
}

}  // namespace kinu::app
