// The feature context's reading of the active session.
#include "feature/context.hpp"

#include "doc/session.hpp"

namespace kinu::app::feature {

const core::Document* FeatureContext::document() const {
  return session ? &session->history.document() : nullptr;
}

}  // namespace kinu::app::feature
