// Pressing, dragging and releasing in a timeline frame grid.
#include "doc/frame_drag.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio_mix.hpp"
#include "audio_playback.hpp"

namespace kinu::app::doc {
namespace {

// Turns one frame of pointer input into an ordered list of steps, while the kind and progress of
// the drag live in a process-wide state between calls. frame_drag_move copies that state, lets
// press start a drag, dragging update it and release end it, then stores it if it changed. These
// three only read the session, so a pick they emit is not yet visible to later code in the same
// call. The session changes when apply_frame_pick carries out a pick.
std::int64_t saturate_i64(double v) {
  if (std::isnan(v)) return 0;
  // The largest 64-bit integer rounds up to 2^63 as a double, so the comparison must include
  // equality: converting 2^63 itself would be undefined.
  if (v >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
    return std::numeric_limits<std::int64_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// At 24 fps a frame has 2000 samples, so grid position 2.5 gives sample 5000.
std::int64_t sample_at(const FrameDragInput& in, float x) {
  return saturate_i64(grid_frame_position(in.geometry, x) * samples_per_frame(in.fps));
}

std::optional<std::size_t> row_of(const std::vector<core::LayerId>& rows, core::LayerId id) {
  const auto it = std::find(rows.begin(), rows.end(), id);
  if (it == rows.end()) return std::nullopt;
  return static_cast<std::size_t>(it - rows.begin());
}

// The anchor the session has once its frame selection is held at `c`.
std::optional<std::pair<core::LayerId, std::uint32_t>> anchor_after_hold(const DocSession& s,
                                                                         std::uint32_t c) {
  // The press has already queued a hold that the session has not yet made, so its effect on the
  // anchor is worked out here. With layers B and C selected over frames 2 to 4, the hold at frame
  // 8 and A active, the anchor becomes B at 8; a hold at frame 3 leaves it alone.
  const auto& sel = s.frame_selection;
  if (!sel || (c >= sel->start && c < sel->end)) return s.range_anchor;
  if (sel->layers.empty()) return std::nullopt;
  const bool active_among = s.active_layer_id && std::find(sel->layers.begin(), sel->layers.end(),
                                                           *s.active_layer_id) != sel->layers.end();
  return std::pair{active_among ? *s.active_layer_id : sel->layers.front(), c};
}

// Picks of one kind each, in FramePick's field order.
FramePick hold_pick(std::uint32_t c) {
  FramePick p;
  p.hold_at = c;
  return p;
}
FramePick frame_pick(std::uint32_t f, std::optional<FrameSelection> selection = std::nullopt) {
  FramePick p;
  p.frame = f;
  p.selection = std::move(selection);
  return p;
}
FramePick layer_pick(core::LayerId layer, std::uint32_t f, FrameSelection selection,
                     std::optional<std::pair<core::LayerId, std::uint32_t>> anchor) {
  FramePick p = frame_pick(f, std::move(selection));
  p.active_layer = layer;
  p.anchor = anchor;
  return p;
}

struct ClipHit {
  core::ClipId clip;
  std::int64_t press_sample = 0;
  std::uint64_t start = 0;
};

std::optional<ClipHit> clip_under(const DocSession& s, core::LayerId layer, std::int64_t sample) {
  const core::Layer* l = layer_by_id(s.current_timeline(), layer);
  if (l == nullptr || sample < 0) return std::nullopt;
  const auto at = static_cast<std::uint64_t>(sample);
  for (const core::AudioClip& c : l->clips) {
    // The first test keeps the unsigned subtraction from wrapping, and comparing the distance
    // avoids overflow in start + length. A clip at 1000 with length 500 is hit from 1000 to 1499.
    // Where clips overlap, the first stored one wins.
    if (c.start <= at && at - c.start < c.length) return ClipHit{c.id, sample, c.start};
  }
  return std::nullopt;
}

// Needs press_at to be set, and row_kinds to run parallel to row_layers. The cases are tried in
// order: ruler, audio clip, Shift extension, existing selection, then a plain selection.
void press(const FrameDragInput& in, const DocSession* s, std::optional<TimelineDrag>& drag,
           std::vector<FrameDragStep>& out) {
  const GridPoint at = *in.press_at;
  const std::uint32_t f = grid_frame_at(in.geometry, at.x);
  const std::optional<std::uint64_t> r = grid_row_at(in.geometry, at.y);
  // Queued before the press is sorted, so a press below the last row also stops playback and holds
  // the selection.
  out.emplace_back(frame_step::StopPlayback{});
  if (s != nullptr) out.emplace_back(hold_pick(s->current_frame));
  if (!r) {
    out.emplace_back(frame_pick(f));
    drag = drag::Scrub{};
    out.emplace_back(frame_step::ScrubPreview{f});
    return;
  }
  const std::size_t rows = in.row_layers.size();
  if (*r >= rows || s == nullptr) return;
  const core::LayerId L = in.row_layers[*r];
  std::optional<ClipHit> hit;
  if (in.row_kinds[*r] == core::LayerKind::Audio) hit = clip_under(*s, L, sample_at(in, at.x));
  const auto& sel = s->frame_selection;
  const bool in_sel = sel &&
                      std::find(sel->layers.begin(), sel->layers.end(), L) != sel->layers.end() &&
                      sel->start <= f && f < sel->end;
  // Selects the single pressed frame and makes it the anchor. Only a drag start opens a rubber
  // band; a click leaves the drag state alone.
  const auto plain_select = [&] {
    out.emplace_back(layer_pick(L, f, FrameSelection{{L}, f, f + 1}, std::pair{L, f}));
    if (in.drag_started) drag = drag::RangeSelect{f, *r};
  };
  // Tested before Shift and the selection, so pressing a clip picks no layer or frame. Both starts
  // begin equal, which lets release recognize a clip that was not moved.
  if (hit) {
    drag = drag::ClipMove{L, hit->clip, hit->press_sample, hit->start, hit->start};
    return;
  }
  // With the anchor at row 1, frame 7, a Shift-click at row 3, frame 4 selects rows 1 to 3 and
  // frames 4 to 7. If the anchor's layer is not shown, the clicked row stands in for its row but
  // its frame still counts. The pick carries no anchor, so the next Shift-click extends from the
  // same place.
  if (in.shift && !in.secondary) {
    const auto anchor =
        anchor_after_hold(*s, s->current_frame).value_or(std::pair{L, s->current_frame});
    const std::uint64_t anchor_row = row_of(in.row_layers, anchor.first).value_or(*r);
    const std::uint64_t lo = std::min(anchor_row, *r);
    const std::uint64_t hi = std::max(anchor_row, *r);
    FrameSelection extended{{}, std::min(f, anchor.second), std::max(f, anchor.second) + 1};
    for (std::uint64_t i = lo; i <= hi; ++i) extended.layers.push_back(in.row_layers[i]);
    out.emplace_back(layer_pick(L, f, std::move(extended), std::nullopt));
    return;
  }
  if (in.shift && in.secondary && !in_sel) {
    plain_select();
    return;
  }
  // Inside the selection a drag start moves the selected frames, a primary click reduces the
  // selection to the pressed frame, and a secondary click keeps it whole.
  if (in_sel) {
    if (in.drag_started) {
      drag = drag::FrameMove{f, f, *r, *r};
    } else if (!in.secondary) {
      plain_select();
    }
    return;
  }
  plain_select();
}

void dragging(const FrameDragInput& in, const DocSession* s, std::optional<TimelineDrag>& drag,
              std::vector<FrameDragStep>& out) {
  if (!drag) return;
  const GridPoint at = *in.drag_at;
  const std::uint32_t f = grid_frame_at(in.geometry, at.x);
  const std::optional<std::uint64_t> in_rows = grid_row_at(in.geometry, at.y);
  const std::uint64_t r = in_rows.value_or(0);
  const std::size_t rows = in.row_layers.size();
  if (std::holds_alternative<drag::Scrub>(*drag)) {
    out.emplace_back(frame_pick(f));
    // The preview is queued only when the frame differs from the session's, so a pointer at rest
    // does not repeat the sound.
    if (s != nullptr && f != s->current_frame) out.emplace_back(frame_step::ScrubPreview{f});
  } else if (const auto* band = std::get_if<drag::RangeSelect>(&*drag)) {
    // The band is rebuilt from its anchor each time, so it can shrink as well as grow. From anchor
    // row 2, frame 6, a pointer at row 0, frame 3 selects rows 0 to 2 and frames 3 to 6. A pointer
    // below the rows counts as the last row; without rows, rows - 1 would wrap.
    if (rows == 0) return;
    const std::uint64_t r2 = std::min<std::uint64_t>(r, rows - 1);
    FrameSelection sel{{}, std::min(f, band->anchor_frame), std::max(f, band->anchor_frame) + 1};
    for (std::uint64_t i = std::min(r2, band->anchor_row);
         i <= std::max(r2, band->anchor_row) && i < rows; ++i) {
      sel.layers.push_back(in.row_layers[i]);
    }
    out.emplace_back(frame_pick(f, std::move(sel)));
  } else if (auto* move = std::get_if<drag::FrameMove>(&*drag)) {
    // Only the drag state changes here; the command waits for the release. A pointer outside the
    // rows' area, where no row is reported, returns to the start row, so the move then shifts
    // frames alone.
    move->current_frame = f;
    move->current_row =
        !in_rows || rows == 0 ? move->start_row : std::min<std::uint64_t>(r, rows - 1);
  } else if (auto* clip = std::get_if<drag::ClipMove>(&*drag)) {
    // The distance between pointer and clip start is kept. A clip at 4000 grabbed at 5000 and
    // dragged to 9500 moves to 8500, which at 24 fps snaps down to 8000; with Alt it stays at
    // 8500.
    const std::int64_t s_now = sample_at(in, at.x);
    // In 128 bits: the two sample positions may lie at the ends of the 64-bit range.
    const __int128 moved = static_cast<__int128>(s_now) - clip->press_sample +
                           static_cast<__int128>(clip->start_at_press);
    std::uint64_t start =
        moved <= 0 ? 0
        : moved >= static_cast<__int128>(std::numeric_limits<std::uint64_t>::max())
            ? std::numeric_limits<std::uint64_t>::max()
            : static_cast<std::uint64_t>(moved);
    if (!in.alt) start = snap_to_frame_start(start, in.fps);
    clip->new_start = start;
  }
}

void release(const FrameDragInput& in, const DocSession* s, std::optional<TimelineDrag>& drag,
             std::vector<FrameDragStep>& out) {
  if (!drag) return;
  // The dragging steps have already carried the frame and selection, so only the state is cleared.
  if (std::holds_alternative<drag::Scrub>(*drag) ||
      std::holds_alternative<drag::RangeSelect>(*drag)) {
    drag.reset();
    return;
  }
  if (const auto* move = std::get_if<drag::FrameMove>(&*drag)) {
    // Copied first, because the pointer refers into the drag that the reset destroys. Resetting
    // before the checks ends the drag even when the move is refused.
    const drag::FrameMove m = *move;
    drag.reset();
    if (s == nullptr || !s->frame_selection) return;
    const FrameSelection& sel = *s->frame_selection;
    const auto d_r =
        static_cast<std::int64_t>(m.current_row) - static_cast<std::int64_t>(m.start_row);
    const auto d_f =
        static_cast<std::int64_t>(m.current_frame) - static_cast<std::int64_t>(m.start_frame);
    if (d_r == 0 && d_f == 0) return;
    std::vector<core::LayerId> to_layers;
    // One layer that is hidden or would leave the rows refuses the whole move. With rows A, B, C
    // and B and C selected, one row up gives A and B, while one row down would put C at row 3 and
    // is refused.
    for (const core::LayerId id : sel.layers) {
      const auto i = row_of(in.row_layers, id);
      if (!i) {
        out.emplace_back(frame_step::Warn{frames_not_shown_text});
        return;
      }
      const std::int64_t target = static_cast<std::int64_t>(*i) + d_r;
      if (target < 0 || target >= static_cast<std::int64_t>(in.row_layers.size())) {
        out.emplace_back(frame_step::Warn{frames_outside_text});
        return;
      }
      to_layers.push_back(in.row_layers[static_cast<std::size_t>(target)]);
    }
    const std::int64_t to = static_cast<std::int64_t>(sel.start) + d_f;
    if (to < 0) {
      out.emplace_back(frame_step::Warn{frames_outside_text});
      return;
    }
    const auto to_frame = static_cast<std::uint32_t>(to);
    // The selection takes a copy of to_layers here, before the command below moves the list away.
    FramePick then =
        frame_pick(to_frame, FrameSelection{to_layers, to_frame, to_frame + (sel.end - sel.start)});
    out.emplace_back(
        frame_step::Apply{core::Command::MoveFrames{s->edit_context, sel.layers, sel.start, sel.end,
                                                    std::move(to_layers), to_frame},
                          std::move(then)});
    return;
  }
  if (const auto* clip = std::get_if<drag::ClipMove>(&*drag)) {
    const drag::ClipMove c = *clip;
    drag.reset();
    // A clip back at its old start makes no command, and so no undo step.
    if (c.new_start == c.start_at_press) return;
    out.emplace_back(frame_step::Apply{
        core::Command::AudioSetClip{c.layer, c.clip, c.new_start, {}, {}, {}, {}, {}, {}},
        std::nullopt});
  }
  // A layer drag ends in its layer list.
}

}  // namespace

double samples_per_frame(core::Fps fps) {
  // The product is formed in double, so fractional results survive: 30000/1001 fps gives 1601.6
  // samples. A zero numerator counts as 1 to avoid dividing by zero.
  return static_cast<double>(audio::mix_rate_hz) * fps.den / std::max<std::uint32_t>(fps.num, 1);
}

std::uint64_t snap_to_frame_start(std::uint64_t sample, core::Fps fps) {
  return audio::mix_frame_of(audio::timeline_frame_of(sample, fps), fps);
}

void apply_frame_pick(DocSession& s, const FramePick& pick) {
  // An absent field leaves its part of the session as it is. The hold comes first because it acts
  // on the old selection.
  if (pick.hold_at) s.hold_frame_selection_at(*pick.hold_at);
  if (pick.active_layer) s.active_layer_id = pick.active_layer;
  // The selection first: a frame moved outside the old selection would otherwise collapse it
  // and move the anchor, which a rubber band and a moved selection keep.
  if (pick.selection) s.frame_selection = pick.selection;
  if (pick.frame) s.set_frame(*pick.frame);
  if (pick.anchor) s.range_anchor = pick.anchor;
  if (pick.clear_selection) s.frame_selection.reset();
}

std::vector<FrameDragStep> frame_drag_move(const FrameDragInput& in, const DocSession* session) {
  std::vector<FrameDragStep> out;
  std::optional<TimelineDrag> drag = timeline_drag_get();
  const std::optional<TimelineDrag> before = drag;
  // All three may run in one call. A drag opened by the press is then moved by the same frame's
  // pointer position before the release reads it.
  if (in.press_at) press(in, session, drag, out);
  if (in.drag_at) dragging(in, session, drag, out);
  if (in.released) release(in, session, drag, out);
  if (drag != before) timeline_drag_set(drag);
  return out;
}

}  // namespace kinu::app::doc
