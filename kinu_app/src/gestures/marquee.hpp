// The marquee's selection on a session: the shapes it crosses on the active layer are cut with a
// tentative step, and what it encloses there becomes (or joins) the selection.
#pragma once

#include "doc/session.hpp"
#include "model.hpp"

namespace kinu::app::gestures {

inline constexpr const char* marquee_other_layers_text =
    "Marquee selects objects on the current layer only (other layers were skipped).";

// Drops the part cut of an earlier marquee, cuts the active layer's shapes along the box from
// `from` to `to` (a tentative step kept while its parts stay selected), and selects the picked
// elements of the active layer followed by the parts; `additive` keeps the selection. True when
// something on another layer was picked and skipped.
bool marquee_select(doc::DocSession& session, core::Pt from, core::Pt to, bool additive);

}  // namespace kinu::app::gestures
