// The shared interface values: the Classic flags, pointer requests, the colour popup's
// shared values, the library's key hand-over and the properties panel's memory.
#include "widgets/ui_state.hpp"

#include <gtest/gtest.h>

namespace kinu::app::widgets {
namespace {

// Holds one toolkit context for a whole test, so that values stored through it in one frame can be
// read back in a later one. GoogleTest builds a new fixture for each test, so nothing stored here
// reaches the next test.
struct SharedState : ::testing::Test {
  ui::Context ctx;
  ui::WindowFrame frame;
  // Starts another frame on the same context with empty input. The tests call it to make stored
  // values age, since many of them count only for a given frame.
  void next_frame() { ctx.begin_frame(frame, ui::RawInput{}, 1.0f); }
  void SetUp() override { next_frame(); }
};

TEST_F(SharedState, ClassicFlagsAreOffUntilWrittenAndIndependent) {
  EXPECT_FALSE(is_classic_chrome_on(ctx));
  EXPECT_FALSE(is_classic_fonts_on(ctx));
  // The Classic workspace with unusable font files.
  set_classic_chrome_on(ctx, true);
  set_classic_fonts_on(ctx, false);
  EXPECT_TRUE(is_classic_chrome_on(ctx));
  EXPECT_FALSE(is_classic_fonts_on(ctx));
  // Another type under the same id is another entry.
  ctx.memory().insert(ui::make_id(key::classic_fonts_on), 1);
  // The stored int is 1, so a lookup that went by id alone could not pass as the false flag
  // written above.
  EXPECT_FALSE(is_classic_fonts_on(ctx));
  set_classic_chrome_on(ctx, false);
  EXPECT_FALSE(is_classic_chrome_on(ctx));
}

TEST_F(SharedState, PointerRequestsLiveOneFrameAndTheWholeWindowWins) {
  const auto scrub = PointerRequest::of(PointerKind::Scrub);
  const auto hand = PointerRequest::of(PointerKind::PointingHand);
  pointer_asked_set(ctx, scrub);
  pointer_asked_set(ctx, hand);
  EXPECT_EQ(take_pointer_request(ctx), hand) << "the widget drawn later wins";
  // Taking a request removes it, so a second take in the same frame finds nothing.
  EXPECT_EQ(take_pointer_request(ctx), std::nullopt);

  pointer_asked_set(ctx, scrub);
  pointer_everywhere_set(ctx, PointerRequest::of(PointerKind::Dropper));
  EXPECT_EQ(take_pointer_request(ctx), PointerRequest::of(PointerKind::Dropper));
  // One take has to clear the scrub request as well as the window-wide one. If it cleared just the
  // winner, the scrub pointer would come out here.
  EXPECT_EQ(take_pointer_request(ctx), std::nullopt) << "both are gone";

  const auto ring = PointerRequest::of(PointerKind::Dropper, 2, 300);
  EXPECT_EQ(ring.kind(), 18);
  EXPECT_EQ(ring.variant(), 2);
  EXPECT_EQ(ring.size(), 300);
  // The kind sits in the low eight bits, the variant starts at bit 8 and the size at bit 16: 18 +
  // 512 + 19660800 = 19661330. A size of 300 also shows that the size field is wider than a byte.
  EXPECT_EQ(ring.packed, 18u | 2u << 8 | 300u << 16);
}

TEST_F(SharedState, OwnSwatchesAreRebuiltOnlyWhenThePreferenceDiffers) {
  set_classic_chrome_on(ctx, true);
  std::vector<core::Rgba8> prefs{{10, 20, 30, 255}, {1, 2, 3, 4}};
  colour_popup_frame_step(ctx, prefs, true);
  const auto first = own_swatches_get(ctx);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, prefs);
  EXPECT_TRUE(colour_outside_picks_get(ctx));

  colour_popup_frame_step(ctx, prefs, false);
  // This compares the pointers, not the colours, so an equal but newly built list would fail.
  EXPECT_EQ(own_swatches_get(ctx), first) << "an identical list stays shared";
  EXPECT_FALSE(colour_outside_picks_get(ctx));

  prefs[1].a = 5;
  colour_popup_frame_step(ctx, prefs, false);
  EXPECT_NE(own_swatches_get(ctx), first) << "one alpha byte differs";
  EXPECT_EQ(*own_swatches_get(ctx), prefs);
}

TEST_F(SharedState, LeavingTheClassicWorkspaceClosesTheColourPopup) {
  set_classic_chrome_on(ctx, true);
  ColourPopupRecord record;
  record.button = ui::make_id("fill_button");
  record.shown_pass = ctx.pass();
  colour_popup_set(ctx, record);
  EXPECT_TRUE(colour_popup_open(ctx));
  EXPECT_TRUE(colour_popup_open_for(ctx, record.button));
  EXPECT_FALSE(colour_popup_open_for(ctx, ui::make_id("stroke_button")));
  next_frame();
  // A popup shown in frame n counts as open in n and n + 1. Nothing renews shown_pass here, so in
  // n + 2 it is closed.
  EXPECT_TRUE(colour_popup_open(ctx)) << "shown in the previous frame";
  next_frame();
  EXPECT_FALSE(colour_popup_open(ctx));

  set_classic_chrome_on(ctx, false);
  colour_popup_frame_step(ctx, {}, false);
  // The step must remove the record itself, which is more than the popup no longer counting as
  // open.
  EXPECT_EQ(colour_popup_get(ctx), std::nullopt);
}

TEST_F(SharedState, LibraryKeysAreUsedOnlyInTheFrameThatTookThem) {
  EXPECT_FALSE(library_takes_keys(ctx, ctx.pass())) << "the library was not drawn";
  struct PanelState {
    int scroll = 7;
  };
  ClassicLibraryArea area;
  area.pass = ctx.pass();
  area.accepts_keys = true;
  classic_library_area_state(ctx, PanelState{}, area);
  EXPECT_EQ(ctx.memory().get<PanelState>(ui::make_id(key::classic_library_panel))->scroll, 7);
  // The list announces in frame n that it accepts keys, and the answer turns positive in n + 1.
  EXPECT_FALSE(library_takes_keys(ctx, ctx.pass())) << "only in the next frame";
  next_frame();
  EXPECT_TRUE(library_takes_keys(ctx, ctx.pass()).has_value());

  classic_library_keys_set(ctx, {}, ctx.pass());
  EXPECT_EQ(classic_library_keys_get(ctx), std::nullopt) << "nothing stored without keys";
  classic_library_keys_set(ctx, {{LibraryKeyCode::Next, false}, {LibraryKeyCode::Next, true}},
                           ctx.pass());
  const auto keys = classic_library_keys_for_this_frame(ctx);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys[1].repeat);
  EXPECT_EQ(classic_library_keys_get(ctx), std::nullopt) << "taken out";

  classic_library_keys_set(ctx, {{LibraryKeyCode::Delete, false}}, ctx.pass());
  next_frame();
  EXPECT_TRUE(classic_library_keys_for_this_frame(ctx).empty())
      << "keys of an earlier frame are dropped";
  // Asking for stale keys also erases them, so they cannot turn up later.
  EXPECT_EQ(classic_library_keys_get(ctx), std::nullopt);
  next_frame();
  // The area was recorded three frames ago by now, and its permission held just for the frame
  // after it was drawn.
  EXPECT_FALSE(library_takes_keys(ctx, ctx.pass())) << "the list was not drawn again";
}

TEST_F(SharedState, PropertiesMemoryIsCreatedWithTheSnapshotAndTheObjectTab) {
  struct Snapshot {
    int revision = 0;
  };
  using Memory = ClassicPropertiesMemory<Snapshot>;
  const ui::Id id = ui::make_id(key::classic_properties_panel);
  classic_properties_panel_state(ctx, Snapshot{3});
  auto memory = ctx.memory().get<Memory>(id);
  ASSERT_TRUE(memory.has_value());
  ASSERT_TRUE(memory->last.has_value());
  EXPECT_EQ(memory->last->revision, 3);
  EXPECT_EQ(memory->tab, properties_tab_object);
  EXPECT_EQ(memory->pending, 0);

  // Over an existing entry the call swaps snapshot 4 for 5 and ends on the object tab, while the
  // stored 2 survives as the pending value.
  ctx.memory().insert(id, Memory{Snapshot{4}, 2, 3});
  classic_properties_panel_state(ctx, Snapshot{5});
  memory = ctx.memory().get<Memory>(id);
  EXPECT_EQ(memory->last->revision, 5);
  EXPECT_EQ(memory->tab, properties_tab_object);
  EXPECT_EQ(memory->pending, 2) << "the panel's own byte is kept";
}

}  // namespace
}  // namespace kinu::app::widgets
