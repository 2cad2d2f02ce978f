// The refusal check of all 111 actions, as the menus ask it every frame: a document of 20
// layers of 500 elements, a frame selection over three layers, copied frames and a stage
// clipboard; with nothing selected and with 50 elements selected on the active layer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "actions/refusals.hpp"
#include "kinu_core_bench_elements.hpp"

namespace {

using namespace kinu;

constexpr std::size_t layer_count = 20;
constexpr std::size_t elements_per_layer = 500;

// Layers and elements draw their ids from the one counter `doc.next_id`, so an id is never shared
// between them: each layer uses up 501, one for itself and 500 for its elements.
core::Document document() {
  core::Document doc = core::Document::create("Scene", 1920, 1080, 24, 1);
  // Drops the layer that `create` made, so that exactly `layer_count` remain.
  doc.root.layers.clear();
  for (std::size_t l = 0; l < layer_count; ++l) {
    auto layer = std::make_shared<core::Layer>(
        core::Layer::create(core::LayerId{doc.next_id++}, "Layer " + std::to_string(l + 1),
                            core::LayerKind::Normal, {}, 48));
    auto key = std::make_shared<core::Keyframe>();
    for (std::size_t i = 0; i < elements_per_layer; ++i)
      key->elements.push_back(core::bench::stroke(doc.next_id++));
    layer->keys[0] = key;
    // A keyframe object of its own, filled from the first, so each layer has keys at 0 and 24.
    layer->keys[24] = std::make_shared<core::Keyframe>(*key);
    doc.root.layers.push_back(layer);
  }
  doc.stage.guides.push_back(core::Guide{core::GuideAxis::Vertical, 960});
  return doc;
}

// One menu frame: every action asked once.
std::vector<app::actions::MenuCommand> every_action() {
  std::vector<app::actions::MenuCommand> actions;
  // Relies on the ids running from 0 to `action_count` - 1 without gaps. Align and ZoomPercent are
  // built with an argument; the rest need only their id.
  for (std::size_t i = 0; i < app::actions::action_count; ++i) {
    const auto id = static_cast<app::actions::ActionId>(i);
    if (id == app::actions::ActionId::Align) {
      actions.push_back(app::actions::MenuCommand::align(core::AlignOp::Left));
    } else if (id == app::actions::ActionId::ZoomPercent) {
      actions.push_back(app::actions::MenuCommand::zoom_percent(200));
    } else {
      actions.emplace_back(id);
    }
  }
  return actions;
}

// All setup stays ahead of the loop, so only the checks and their bookkeeping are timed.
void BM_RefusalsOfEveryAction(benchmark::State& state) {
  app::doc::DocSession session(document(), std::nullopt);
  const auto& layers = session.history.document().root.layers;
  session.active_layer_id = layers[1]->id;
  session.set_frame(30);
  session.frame_selection =
      app::doc::FrameSelection{{layers[1]->id, layers[2]->id, layers[3]->id}, 30, 40};
  // Frame 30 lies past the key at 24, so the selection is taken from that key.
  const auto& elements = layers[1]->keys.at(24)->elements;
  // Every seventh element is selected: 50 reach index 49 * 7 = 343. An argument above 72 would
  // index past the 500 elements.
  for (std::int64_t i = 0; i < state.range(0); ++i)
    session.selection.push_back(elements[static_cast<std::size_t>(i) * 7]->id());
  core::FramesClip clip;
  for (std::size_t l = 1; l <= 3; ++l)
    clip.layers.push_back(core::frames::copy_layer_frames(*layers[l], 20, 30));

  app::actions::RefusalView view;
  // The view holds pointers to `session` and `clip`, so both must outlive it.
  view.session = &session;
  view.stage_clipboard = true;
  view.frame_clipboard = app::actions::FrameClipboardView{&clip, session.session_id};
  const std::vector<app::actions::MenuCommand> actions = every_action();
  std::vector<double> frame_us;
  std::size_t refused = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Reset at each pass, so the counter reports one pass's refusals, not a sum over iterations.
    refused = 0;
    for (const app::actions::MenuCommand action : actions) {
      auto reason = app::actions::action_refusal(view, action);
      refused += reason.has_value();
      benchmark::DoNotOptimize(reason);
    }
    frame_us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  // Only the middle position needs to be in order; with an even number of passes this is the upper
  // of the two middle times, index 2 of 4.
  std::nth_element(frame_us.begin(), frame_us.begin() + frame_us.size() / 2, frame_us.end());
  state.counters["median_frame_us"] = frame_us.empty() ? 0.0 : frame_us[frame_us.size() / 2];
  state.counters["actions"] = static_cast<double>(actions.size());
  state.counters["refused"] = static_cast<double>(refused);
}
BENCHMARK(BM_RefusalsOfEveryAction)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
