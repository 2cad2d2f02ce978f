// The memory a render cache keeps for its next frame: layers of batches, masks and groups, mask
// coverages and the thin-line scratch, reused by a warm frame, dropped when the target changes
// size or the cache's frame memory is released, and the band workers' scratch kept per thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "alloc_probe.hpp"
#include "render_cairo.hpp"
#include "render_fixture.hpp"

namespace kinu::render {
namespace {

using namespace testing;

core::VectorPath kept_hairline(double x0, double y0, double x1, double y1) {
  core::VectorPath p;
  p.contours.push_back(polygon({{x0, y0}, {x1, y1}}, false));
  p.stroke = stroke_style(0.0, {20, 160, 40, 255});
  return p;
}

// Touching fills in one pass (one batch layer), and a hairline from near the top-left corner
// across the frame (the thin-line scratch, as large as the frame).
void add_plain_items(core::EvalScene& scene, double w, double h) {
  for (double x = 0; x + 8 <= w; x += 8) {
    scene.items.push_back(
        item(filled_rect(x + 0.5, h * 0.6, x + 8.5, h * 0.8, {30, 60, 200, 255}), 7));
  }
  scene.items.push_back(item(element(kept_hairline(0.5, 0.5, w - 1.0, h - 1.0)), 8));
}

// With `layers`: a group at half opacity over the whole frame, and content masked by a box in the
// middle; with `blends` also an item in multiply mode, so masked content starts from the backdrop.
core::EvalScene kept_scene(double w, double h, bool layers, bool blends) {
  core::EvalScene scene;
  add_plain_items(scene, w, h);
  if (!layers) return scene;
  scene.groups.push_back({std::nullopt, std::nullopt, std::nullopt, 0.5f, core::BlendMode::Normal});
  for (const auto& [x0, x1, pass] : {std::tuple{0.0, w * 0.6, 1u}, std::tuple{w * 0.4, w, 2u}}) {
    core::EvalItem it = item(filled_rect(x0, 0, x1, h, red), pass);
    it.group = 0;
    scene.items.push_back(it);
  }
  core::EvalMask mask;
  mask.items.push_back(item(filled_rect(w * 0.25, h * 0.25, w * 0.75, h * 0.75, black)));
  scene.masks.push_back(mask);
  core::EvalItem masked_item = item(filled_rect(0, 0, w, h * 0.5, green), 3);
  masked_item.mask = 0;
  scene.items.push_back(masked_item);
  if (blends) {
    core::EvalItem multiply =
        item(filled_rect(w * 0.1, h * 0.1, w * 0.3, h * 0.9, {128, 128, 128, 255}), 4);
    multiply.blend = core::BlendMode::Multiply;
    scene.items.push_back(multiply);
  }
  return scene;
}

struct KeptDrawn {
  Pixmap pixels;
  std::vector<std::string> notes;
  std::uint64_t peak = 0;
};

KeptDrawn kept_draw(RenderCache& cache, const core::EvalScene& scene, std::uint32_t w,
                    std::uint32_t h) {
  const core::Document doc;
  Pixmap p = blank(w, h, white);
  cache.notes.clear();
  render_frame(cache, doc, scene, {}, p, {});
  return {std::move(p), cache.notes, cache.peak_offscreen_bytes};
}

KeptDrawn kept_fresh(const core::EvalScene& scene, std::uint32_t w, std::uint32_t h) {
  RenderCache fresh = new_render_cache();
  fresh.band_count = 1;
  return kept_draw(fresh, scene, w, h);
}

TEST(FrameMemory, ReusesTheSmallestBufferThatHoldsAPixmapCleared) {
  FrameMemory memory;
  auto small = memory.pixmap(10, 10);
  auto large = memory.pixmap(20, 20);
  ASSERT_TRUE(small && large);
  small->fill(red);
  large->fill(red);
  const std::uint32_t* small_words = small->words();
  const std::uint32_t* large_words = large->words();
  memory.keep(std::move(*large));
  memory.keep(std::move(*small));
  EXPECT_EQ(memory.kept_bytes(), (100u + 400u) * 4);

  auto five = memory.pixmap(5, 5);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->words(), small_words);
  EXPECT_EQ(*five, blank(5, 5));        // transparent again, whatever the buffer held
  auto bigger = memory.pixmap(30, 30);  // no buffer holds it: the largest grows
  ASSERT_TRUE(bigger);
  EXPECT_EQ(*bigger, blank(30, 30));
  EXPECT_NE(bigger->words(), large_words);
  EXPECT_EQ(memory.kept_bytes(), 0u);

  std::vector<std::uint8_t> bytes = memory.bytes(8);
  bytes.assign(8, 9);
  memory.keep(std::move(bytes));
  EXPECT_EQ(memory.bytes(6), std::vector<std::uint8_t>(6, 0));
  EXPECT_FALSE(memory.pixmap(0, 3));
}

// One cache draws a frame, the same again warm, at another size, warm again, and after its frame
// memory is released: each time exactly what a fresh cache draws.
TEST(FrameMemory, KeptFramesMatchFreshRenders) {
  const struct {
    const char* name;
    bool layers;
    bool blends;
    std::uint32_t bands;
  } cases[] = {{"layers", true, false, 1},
               {"layers over a blending scene", true, true, 1},
               {"one band", false, false, 1},
               {"three bands", false, false, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RenderCache cache = new_render_cache();
    cache.band_count = c.bands;
    const struct {
      const char* step;
      std::uint32_t w, h;
      bool release;
    } steps[] = {{"first", 96, 80, false},   {"warm", 96, 80, false},
                 {"smaller", 72, 60, false}, {"warm again", 72, 60, false},
                 {"larger", 120, 90, false}, {"released", 120, 90, true}};
    for (const auto& s : steps) {
      SCOPED_TRACE(s.step);
      if (s.release) cache.release_frame_memory();
      const core::EvalScene scene = kept_scene(s.w, s.h, c.layers, c.blends);
      const KeptDrawn got = kept_draw(cache, scene, s.w, s.h);
      const KeptDrawn want = kept_fresh(scene, s.w, s.h);
      EXPECT_TRUE(got.pixels == want.pixels) << "the pixels differ from a fresh render";
      EXPECT_EQ(got.notes, want.notes);
      EXPECT_EQ(got.peak, want.peak);
    }
    if (c.layers) {
      EXPECT_GT(cache.peak_offscreen_bytes, 0u);
    }
  }
}

TEST(FrameMemory, WarmFrameOfLayersAllocatesNothingLarge) {
  constexpr std::uint32_t side = 512;
  for (const bool blends : {false, true}) {
    SCOPED_TRACE(blends ? "over a blending scene" : "plain");
    const core::EvalScene scene = kept_scene(side, side, true, blends);
    RenderCache cache = new_render_cache();
    const KeptDrawn first = kept_draw(cache, scene, side, side);
    // At least the group layer over the whole frame, and the scratch or the mask's layers.
    EXPECT_GT(cache.frame_memory.kept_bytes(), std::uint64_t{side} * side * 4);
    Pixmap p = blank(side, side, white);
    {
      const core::Document doc;
      PeakAllocation probe;
      render_frame(cache, doc, scene, {}, p, {});
      // Each of those layers is side × side × 4 bytes; a warm frame makes none of them anew.
      EXPECT_LT(probe.peak_bytes(), std::uint64_t{side} * side / 2);
    }
    EXPECT_TRUE(p == first.pixels);
  }
}

TEST(FrameMemory, DroppedWhenTheTargetChangesSize) {
  const core::EvalScene large = kept_scene(400, 300, true, false);
  RenderCache cache = new_render_cache();
  kept_draw(cache, large, 400, 300);
  EXPECT_GT(cache.frame_memory.kept_bytes(), std::size_t{400} * 300 * 4);
  kept_draw(cache, kept_scene(40, 30, true, false), 40, 30);
  EXPECT_GT(cache.frame_memory.kept_bytes(), 0u);
  EXPECT_LT(cache.frame_memory.kept_bytes(),
            std::size_t{400} * 300);  // only what the small frame needs
  cache.release_frame_memory();
  EXPECT_EQ(cache.frame_memory.kept_bytes(), 0u);
}

// Each worker thread keeps one thin-line scratch through every band it draws, from run to run,
// until the workers' memory is released.
TEST(BandWorkers, KeepEachThreadsThinLineScratch) {
  constexpr std::size_t used = 1000;
  BandWorkers workers(3);
  std::mutex m;
  const std::thread::id caller = std::this_thread::get_id();
  // Per worker thread, the scratch capacity its first band of the run found.
  const auto run = [&] {
    std::map<std::thread::id, std::size_t> found;
    workers.run(12, [&](unsigned) {
      if (std::this_thread::get_id() == caller) return;
      ASSERT_TRUE(thin_line_scratch_kept());
      std::vector<std::uint32_t>& scratch = thin_line_scratch();
      const std::lock_guard lock(m);
      found.emplace(std::this_thread::get_id(), scratch.capacity());
      scratch.resize(used);
    });
    return found;
  };
  const auto first = run();
  for (const auto& [thread, capacity] : run()) {
    if (first.count(thread) != 0) {
      EXPECT_GE(capacity, used);
    }
  }
  workers.release_memory();
  for (const auto& [thread, capacity] : run()) EXPECT_EQ(capacity, 0u);
}

// Two callers' runs on one pool go on at once: a band of the first waits for the whole second run,
// which would never come were runs taken one at a time. Every band of each runs once, a caller
// draws only bands of its own run, and the threads are the pool's and the two callers.
TEST(BandWorkers, RunTwoCallersAtOnce) {
  BandWorkers workers(2);
  std::mutex m;
  std::condition_variable second_done;
  bool finished = false;
  struct Drawn {
    std::thread::id thread;
    int run;
    unsigned band;
  };
  std::vector<Drawn> drawn;
  const auto note = [&](int run, unsigned band) {
    const std::lock_guard lock(m);
    drawn.push_back({std::this_thread::get_id(), run, band});
  };
  bool waited_out = false;
  std::thread::id first_caller, second_caller;
  std::thread first([&] {
    first_caller = std::this_thread::get_id();
    workers.run(6, [&](unsigned band) {
      note(1, band);
      if (band != 0) return;
      std::unique_lock lock(m);
      waited_out = !second_done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; });
    });
  });
  // The second run starts once the first is under way.
  for (;;) {
    const std::lock_guard lock(m);
    if (!drawn.empty()) break;
  }
  std::thread second([&] {
    second_caller = std::this_thread::get_id();
    workers.run(9, [&](unsigned band) { note(2, band); });
    const std::lock_guard lock(m);
    finished = true;
    second_done.notify_all();
  });
  second.join();
  first.join();
  EXPECT_FALSE(waited_out) << "the second run waited for the first";
  std::map<std::pair<int, unsigned>, int> times;
  std::set<std::thread::id> threads;
  for (const Drawn& d : drawn) {
    ++times[{d.run, d.band}];
    threads.insert(d.thread);
    if (d.thread == first_caller) {
      EXPECT_EQ(d.run, 1) << "a caller draws its own bands only";
    }
    if (d.thread == second_caller) {
      EXPECT_EQ(d.run, 2) << "a caller draws its own bands only";
    }
  }
  EXPECT_EQ(times.size(), 15u);
  for (const auto& [band, n] : times)
    EXPECT_EQ(n, 1) << "run " << band.first << ", band " << band.second;
  EXPECT_LE(threads.size(), 4u);
}

}  // namespace
}  // namespace kinu::render
