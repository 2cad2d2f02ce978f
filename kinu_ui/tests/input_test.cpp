// The frame's input list: window events to input events, plugins, and the
// sequencing that keeps a press and release of one frame from being lost.
#include "ui/input.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "imgui_fixture.hpp"
#include "ui/context.hpp"

namespace kinu::ui {
namespace {

SDL_Event key_event(bool down, SDL_Keycode sym, SDL_Scancode code, Uint16 mod,
                    bool repeat = false) {
  // Value-initialised, so every field not set below is zero.
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event button_event(bool down, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event wheel_event(float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  // Just the precise fields are filled and the whole-notch x and y stay zero, so the scroll
  // expectations hold only if the translator reads the precise ones.
  e.wheel.preciseX = x;
  e.wheel.preciseY = y;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return e;
}

// With down = false this builds the matching release.
PointerButtonEvent press(float x, float y, bool down = true) {
  return PointerButtonEvent{{x, y}, PointerButton::Primary, down, {}};
}

// Uses the same key as logical and physical one and never marks a repeat; tests that need either
// build the KeyEvent themselves.
KeyEvent key(Key k, bool down, Modifiers m = {}) { return KeyEvent{k, k, down, false, m}; }

TEST(KeyNames, EveryNameReadsBackAndAliasesAreAccepted) {
  for (std::size_t i = 0; i < key_count; ++i) {
    const Key k = static_cast<Key>(i);
    SCOPED_TRACE(std::string(key_name(k)));
    EXPECT_EQ(key_from_name(key_name(k)), k);
  }
  // Pins the number of keys, so a change to the enumeration has to be acknowledged here.
  EXPECT_EQ(key_count, 145u);
  struct Case {
    const char* name;
    std::optional<Key> key;
  };
  // Alternative spellings such as "ArrowRight" and the lower-case letter "q" are accepted, but
  // names are otherwise case-sensitive: "escape" finds nothing.
  const Case cases[] = {
      {"ArrowRight", Key::Right}, {"ArrowDown", Key::Down},
      {"Escape", Key::Escape},    {"q", Key::Q},
      {"0", Key::Num0},           {"F35", Key::F35},
      {"escape", std::nullopt},   {"Foo", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_from_name(c.name), c.key);
  }
}

TEST(EventTranslator, CtrlCopyCutPasteReplaceTheKeyPress) {
  std::optional<std::string> clipboard;
  // The reader captures the variable by reference, so the text assigned halfway through is what
  // the next Ctrl+V sees.
  EventTranslator t([&] { return clipboard; });
  RawInput in;
  t.translate(key_event(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL), 1, {}, in);
  t.translate(key_event(true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL), 1, {}, in);
  t.translate(key_event(false, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL), 1, {}, in);
  t.translate(key_event(true, SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL), 1, {},
              in);  // empty clipboard: nothing
  clipboard = "pasted";
  t.translate(key_event(true, SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL), 1, {}, in);
  t.translate(key_event(true, SDLK_x, SDL_SCANCODE_X, KMOD_LCTRL), 1, {}, in);
  t.translate(key_event(true, SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL | KMOD_LSHIFT), 1, {},
              in);  // not only Ctrl

  // Seven window events give six input events, as the paste from the empty clipboard adds none.
  // ASSERT guards the indexing that follows.
  ASSERT_EQ(in.events.size(), 6u);
  const auto* ctrl = std::get_if<KeyEvent>(&in.events[0]);
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->key, Key::ControlLeft);
  // Ctrl sets the command flag as well.
  EXPECT_TRUE(ctrl->modifiers.ctrl && ctrl->modifiers.command);
  EXPECT_TRUE(std::holds_alternative<CopyEvent>(in.events[1]));
  // Only the press of C turns into a copy; its release still arrives as an ordinary key event.
  const auto* release = std::get_if<KeyEvent>(&in.events[2]);
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->key, Key::C);
  EXPECT_FALSE(release->pressed);
  const auto* paste = std::get_if<PasteEvent>(&in.events[3]);
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->text, "pasted");
  EXPECT_TRUE(std::holds_alternative<CutEvent>(in.events[4]));
  const auto* shifted = std::get_if<KeyEvent>(&in.events[5]);
  ASSERT_NE(shifted, nullptr);
  EXPECT_EQ(shifted->key, Key::V);
  EXPECT_TRUE(shifted->modifiers.shift && shifted->modifiers.ctrl);
  // The list's own modifiers follow the last key event, which had Shift held.
  EXPECT_TRUE(in.modifiers.shift);
}

TEST(EventTranslator, PointerWheelAndKeysInPoints) {
  // Nothing is pasted in this test, so the clipboard reader can be an empty function.
  EventTranslator t({});
  RawInput in;
  const float points_per_unit = 0.5f;  // a zoom of 2
  t.translate(button_event(true, SDL_BUTTON_RIGHT, 100, 40), points_per_unit, {}, in);
  t.translate(wheel_event(1, 2), points_per_unit, {}, in);
  // A wheel event has no modifier field, so this press is what makes the next notch a zoom instead
  // of a scroll. It is itself event 2 in the list.
  t.translate(key_event(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL), points_per_unit, {}, in);
  t.translate(wheel_event(0, 1), points_per_unit, {}, in);
  t.translate(key_event(true, SDLK_z, SDL_SCANCODE_W, KMOD_LCTRL, true), points_per_unit, {},
              in);  // AZERTY: z on W

  ASSERT_EQ(in.events.size(), 5u);
  const auto* b = std::get_if<PointerButtonEvent>(&in.events[0]);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->button, PointerButton::Secondary);
  // The position is scaled to points: 100 * 0.5 = 50 and 40 * 0.5 = 20.
  EXPECT_EQ(b->pos, (Vec2{50, 20}));
  const auto* s = std::get_if<ScrollEvent>(&in.events[1]);
  ASSERT_NE(s, nullptr);
  // The horizontal sign is flipped and the vertical one kept. Notches have a fixed length in
  // points, so the zoom of 2 does not change the delta.
  EXPECT_EQ(s->delta, (Vec2{-scroll_points_per_notch, 2 * scroll_points_per_notch}));
  const auto* z = std::get_if<ZoomEvent>(&in.events[3]);
  ASSERT_NE(z, nullptr);
  EXPECT_FLOAT_EQ(z->factor, zoom_factor_per_notch);
  const auto* k = std::get_if<KeyEvent>(&in.events[4]);
  ASSERT_NE(k, nullptr);
  // The logical key comes from the key symbol and the physical one from the scancode.
  EXPECT_EQ(k->key, Key::Z);
  EXPECT_EQ(k->physical_key, Key::W);
  EXPECT_TRUE(k->repeat);
}

TEST_F(ImGuiFixture, PressAndReleaseOfOneFrameArriveInTwoFrames) {
  InputSequencer seq;
  ImGuiIO& io = ImGui::GetIO();
  // The move and the press fit in one frame. The release would be a second change of the same
  // button, so it waits, and the text behind it waits too, which keeps the order of the events.
  auto frame1 = seq.take_frame(
      {PointerMovedEvent{{10, 10}}, press(10, 10), press(10, 10, false), TextEvent{"a"}});
  ASSERT_EQ(frame1.size(), 2u);
  seq.feed(io, frame1, {});
  EXPECT_TRUE(io.MouseDown[0]);
  EXPECT_TRUE(seq.has_pending());

  // The held-back release comes first, before the next frame's own events.
  auto frame2 = seq.take_frame({TextEvent{"b"}});
  ASSERT_EQ(frame2.size(), 3u);
  EXPECT_FALSE(std::get<PointerButtonEvent>(frame2[0]).pressed);
  EXPECT_EQ(std::get<TextEvent>(frame2[1]).text, "a");
  EXPECT_EQ(std::get<TextEvent>(frame2[2]).text, "b");
  seq.feed(io, frame2, {});
  EXPECT_FALSE(io.MouseDown[0]);
  // The queue is empty once the release has been taken, so the text events need no third frame.
  EXPECT_FALSE(seq.has_pending());
}

TEST(InputSequencer, EachKeyAndButtonChangesOnlyOncePerFrame) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<std::size_t> per_frame;  // events taken in each frame until none wait
  };
  // A frame ends before an event that would hide an earlier change. A copy counts as a press of C,
  // so the release of C needs the next frame. In the last case the second release changes nothing
  // and joins the first, giving 1, 2, 1, while the move after them has to wait.
  const Case cases[] = {
      {"double click",
       {press(1, 1), press(1, 1, false), press(1, 1), press(1, 1, false)},
       {1, 1, 1, 1}},
      {"two buttons at once",
       {press(1, 1), PointerButtonEvent{{1, 1}, PointerButton::Secondary, true, {}}},
       {2}},
      {"repeats are no change",
       {key(Key::A, true), KeyEvent{Key::A, Key::A, true, true, {}}, key(Key::B, true)},
       {3}},
      {"copy then release of C", {CopyEvent{}, key(Key::C, false)}, {1, 1}},
      {"key tap",
       {key(Key::Escape, true), key(Key::Escape, false), key(Key::Escape, true)},
       {1, 1, 1}},
      // The press, the drag and the release of one slow frame: the press keeps its own place, the
      // drag is seen with the button held and the release where it ended.
      {"drag within a frame",
       {PointerMovedEvent{{1, 1}}, press(1, 1), PointerMovedEvent{{1, 9}},
        PointerMovedEvent{{1, 40}}, press(1, 40, false), PointerMovedEvent{{2, 40}}},
       {2, 2, 1, 1}},
      {"press and leave", {press(1, 1), PointerGoneEvent{}}, {1, 1}},
      {"a release that is no change",
       {press(1, 1), press(1, 1, false), press(1, 1, false), PointerMovedEvent{{3, 3}}},
       {1, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputSequencer seq;
    std::vector<std::size_t> taken;
    // The first call hands over all the events; the later ones pass an empty list and only drain
    // what was held back. The limit of 10 frames ends the loop if the queue never empties, and the
    // comparison then fails.
    taken.push_back(seq.take_frame(c.events).size());
    while (seq.has_pending() && taken.size() < 10) taken.push_back(seq.take_frame({}).size());
    EXPECT_EQ(taken, c.per_frame);
  }
}

TEST_F(ImGuiFixture, FeedSetsStatesAndModifiers) {
  InputSequencer seq;
  ImGuiIO& io = ImGui::GetIO();
  Modifiers ctrl;
  ctrl.ctrl = ctrl.command = true;
  auto events =
      seq.take_frame({key(Key::ControlLeft, true, ctrl), CopyEvent{}, PointerMovedEvent{{5, 6}}});
  // feed returns the modifiers in force after the frame's events, here those carried by the Ctrl
  // press, although the state passed in is empty.
  const Modifiers held = seq.feed(io, events, {});
  EXPECT_TRUE(held.ctrl);
  EXPECT_TRUE(io.KeyCtrl);
  EXPECT_FALSE(io.KeyShift);
  EXPECT_TRUE(io.KeysDown[static_cast<int>(Key::C)]) << "a copy event presses C for the library";
  // The library finds C through its key map, which the fixture filled, so the mapped slot has to
  // be down as well.
  EXPECT_TRUE(io.KeysDown[io.KeyMap[ImGuiKey_C]]);
  EXPECT_EQ(io.MousePos.x, 5);

  // A modifier-state event decides from where it stands; without events the given state holds.
  Modifiers shift;
  shift.shift = true;
  // The release still carries Ctrl, but the modifier event after it has the last word: Shift on,
  // Ctrl off.
  events = seq.take_frame({key(Key::C, false, ctrl), ModifiersEvent{shift}});
  seq.feed(io, events, {});
  EXPECT_TRUE(io.KeyShift);
  EXPECT_FALSE(io.KeyCtrl);
  EXPECT_FALSE(io.KeysDown[static_cast<int>(Key::C)]);
  // No event decides here, so the Ctrl state passed in applies and the Shift of the previous frame
  // does not linger.
  seq.feed(io, seq.take_frame({}), ctrl);
  EXPECT_TRUE(io.KeyCtrl);
  EXPECT_FALSE(io.KeyShift);
}

TEST_F(ImGuiFixture, LibraryButtonSeesAClickPressedAndReleasedInOneFrame) {
  InputSequencer seq;
  ImGuiIO& io = ImGui::GetIO();
  int clicks = 0;
  // The point (30, 30) lies inside the button, which covers 10 to 60 on both axes.
  std::vector<Event> first = {PointerMovedEvent{{30, 30}}, press(30, 30), press(30, 30, false)};
  // The library looks for the hovered window among those of earlier frames, so the window must
  // have been drawn before the click. Press arrives in frame 2 and release in frame 3; the frames
  // after that would reveal a second click.
  for (int frame = 0; frame < 6; ++frame) {
    // The list is moved from only in frame 2, and the other frames pass an empty one.
    seq.feed(io, seq.take_frame(frame == 2 ? std::move(first) : std::vector<Event>{}), {});
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 200));
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorScreenPos(ImVec2(10, 10));
    if (ImGui::Button("press", ImVec2(50, 50))) ++clicks;
    ImGui::End();
    ImGui::EndFrame();
  }
  EXPECT_EQ(clicks, 1);
}

TEST(InputPlugins, RemoveAndRewriteEventsInOrder) {
  Context ctx;
  InputPlugins plugins;
  std::vector<std::string> ran;
  plugins.add("drop_text", [&](Context&, RawInput& in) {
    ran.push_back("drop_text");
    // Later plugins see the list as this one leaves it, without the text events.
    std::erase_if(in.events, [](const Event& e) { return std::holds_alternative<TextEvent>(e); });
  });
  plugins.add("escape_is_delete", [&](Context&, RawInput& in) {
    ran.push_back("escape_is_delete");
    // Iterates by reference, so the key is rewritten in the list itself.
    for (Event& e : in.events) {
      if (auto* k = std::get_if<KeyEvent>(&e); k && k->key == Key::Escape) k->key = Key::Delete;
    }
  });
  RawInput in;
  in.events = {TextEvent{"x"}, key(Key::Escape, true), TextEvent{"y"}};
  plugins.run(ctx, in);
  // Of three events the two texts are dropped, and the Escape that remains has become Delete.
  ASSERT_EQ(in.events.size(), 1u);
  EXPECT_EQ(std::get<KeyEvent>(in.events[0]).key, Key::Delete);
  EXPECT_EQ(ran, (std::vector<std::string>{"drop_text", "escape_is_delete"}));

  // Adding a name again replaces that plugin where it stands; removing one stops it.
  plugins.add("drop_text", [&](Context&, RawInput&) { ran.push_back("replaced"); });
  EXPECT_TRUE(plugins.remove("escape_is_delete"));
  EXPECT_FALSE(plugins.remove("escape_is_delete"));
  EXPECT_FALSE(plugins.contains("escape_is_delete"));
  // Forgets the first run, so that the check below sees only what runs now.
  ran.clear();
  in.events = {TextEvent{"x"}, key(Key::Escape, true)};
  plugins.run(ctx, in);
  EXPECT_EQ(ran, (std::vector<std::string>{"replaced"}));
  // The replacement leaves the input alone, so the text survives, and with the second plugin gone
  // Escape stays Escape.
  EXPECT_EQ(in.events.size(), 2u);
  EXPECT_EQ(std::get<KeyEvent>(in.events[1]).key, Key::Escape);
}

}  // namespace
}  // namespace kinu::ui
