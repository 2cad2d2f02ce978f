// The application's per-frame update with five open documents of 1,000 elements each, the
// steps before and after the interface (nothing is drawn here: there is no stage to draw yet).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "kinu_core_bench_elements.hpp"
#include "tools/tool_state.hpp"
#include "ui/context.hpp"

namespace {

using namespace kinu;

core::Document document_of(std::size_t elements) {
  core::Document doc = core::Document::create("Scene", 1920, 1080, 24, 1);
  core::Layer& layer = core::shared_layer_mut(doc.root.layers.front());
  core::Keyframe& key = core::shared_mut(layer.keys.mut().begin()->second);
  for (std::size_t i = 0; i < elements; ++i)
    key.elements.push_back(core::bench::stroke(doc.next_id++));
  return doc;
}

void BM_FrameUpdate(benchmark::State& state) {
  app::App application;
  for (int i = 0; i < 5; ++i)
    application.documents().docs.emplace_back(document_of(1000), std::nullopt);
  // Every document selected in full, so that the per-frame settling has work to look at.
  for (auto& s : application.documents().docs) {
    for (const auto& e : s.history.document().root.layers.front()->keys.begin()->second->elements) {
      s.selection.push_back(e->id());
    }
  }
  // The Classic workspace remembers its tool; already remembered, nothing is stored while this
  // runs.
  application.settings().prefs.last_tool = application.views().tool_state.tool;
  ui::Context ctx;
  std::vector<double> frame_us;
  for (auto _ : state) {
    ui::WindowFrame frame;
    const auto start = std::chrono::steady_clock::now();
    ctx.begin_frame(frame, ui::RawInput{}, 1.0f);
    application.update_before_interface(ctx, frame);
    application.update_after_interface(ctx, frame);
    frame_us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    benchmark::DoNotOptimize(frame);
  }
  std::nth_element(frame_us.begin(), frame_us.begin() + frame_us.size() / 2, frame_us.end());
  state.counters["median_frame_us"] = frame_us.empty() ? 0.0 : frame_us[frame_us.size() / 2];
}
BENCHMARK(BM_FrameUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
