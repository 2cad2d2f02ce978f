// Small shared routines: safe file names, toast candidates, pen contacts as mouse buttons,
// the selection upkeep of a session, tool flyout rows, symbol choices, one-line messages and
// the Classic list widths.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "classic/menu_lists.hpp"
#include "doc/file_name.hpp"
#include "doc/symbol_choices.hpp"
#include "keymap/tool_titles.hpp"
#include "notices/message_lines.hpp"
#include "panels/library.hpp"
#include "doc/selection.hpp"
#include "notices/toasts.hpp"
#include "pointers/pen_touches.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each expectation compares the whole result, so a forbidden character must give exactly one
// underscore and its neighbours must stay. The colon and the tab give two underscores, and the
// accented letter after them survives as a whole character.
TEST(FileNames, ForbiddenAndControlCharactersBecomeUnderscores) {
  EXPECT_EQ(doc::sanitize_file_name(":\t\u00e9"), "__\u00e9");
  EXPECT_EQ(doc::sanitize_file_name("a\\b/c:d*e?f\"g<h>i|j"), "a_b_c_d_e_f_g_h_i_j");
  // The length of 4 is passed because the text holds a NUL, at which construction from the bare
  // literal would stop. The NUL and the final DEL each become an underscore.
  EXPECT_EQ(doc::sanitize_file_name(std::string("x\0y\x7f", 4)), "x_y_");
  // These characters take two bytes each in UTF-8 but give one underscore each, so the replacement
  // works on characters, not bytes. U+00A0 is the first one past the range and stays.
  EXPECT_EQ(doc::sanitize_file_name("\u0085\u009f\u00a0"), "__\u00a0")
      << "U+0080 to U+009F are control characters";
  EXPECT_EQ(doc::sanitize_file_name("Walk cycle \u2014 v2."), "Walk cycle \u2014 v2.");
}

// The text defaults to a filler because the candidate tests tell notices apart by their index,
// never by their text.
notices::Notice notice(notices::NoticeLevel level, Clock::time_point at, std::string text = "n") {
  return notices::Notice{std::move(text), at, level};
}

// Drains the candidates into a list of indices into the notices, in the order they are offered.
// The loop tests the optional and not the number in it, so index 0 is collected like the others
// and only an empty result ends it.
std::vector<std::size_t> all_candidates(const std::vector<notices::Notice>& notices,
                                        const notices::ToastState& state, bool routine,
                                        Clock::time_point now) {
  notices::ToastCandidates c(notices, state, routine, now);
  std::vector<std::size_t> out;
  while (auto i = c.next()) out.push_back(*i);
  return out;
}

TEST(Toasts, CandidatesByAgeAndLevelFromTheNewest) {
  // One time point serves for the notices and the queries, so the ages are exact however slowly
  // the test runs.
  const auto now = Clock::now();
  const std::vector<notices::Notice> notices = {
      notice(notices::NoticeLevel::Error, now - 3600s),  // 0: an hour-old error
      notice(notices::NoticeLevel::Info, now - 6s),      // 1: too old
      notice(notices::NoticeLevel::Warn, now - 6s),      // 2: still young enough
      notice(notices::NoticeLevel::Done, now - 1s),      // 3: routine
      notice(notices::NoticeLevel::Info, now - 1s),      // 4
  };
  notices::ToastState state;
  // At six seconds the Info notice is out and the Warn notice is still in, so the age limit
  // depends on the level. The error passes at an hour.
  EXPECT_EQ(all_candidates(notices, state, true, now), (std::vector<std::size_t>{4, 3, 2, 0}));
  // Notices 3 and 4 are equally old, so the preference alone removes the Done notice and leaves
  // the Info one.
  EXPECT_EQ(all_candidates(notices, state, false, now), (std::vector<std::size_t>{4, 2, 0}));

  // An error at or before the dismissed one is no candidate any more, nor anything older.
  state.dismissed = notices[0].time;
  EXPECT_EQ(all_candidates(notices, state, true, now), (std::vector<std::size_t>{4, 3, 2}));

  // The notice on display skips the age test but not the level test.
  state.current = notices[1];
  // The notice on display keeps its place by age: index 1 comes last here and is not moved to the
  // front.
  EXPECT_EQ(all_candidates(notices, state, true, now), (std::vector<std::size_t>{4, 3, 2, 1}));
  state.current = notices[3];
  // Ten seconds on, notice 4 is 11 seconds old and notice 2 is 16, both too old, and the error is
  // still dismissed. Notice 3 is excused from the age test as the current one, so only the level
  // test can leave the list empty.
  EXPECT_EQ(all_candidates(notices, state, false, now + 10s), (std::vector<std::size_t>{}))
      << "a routine notice never shows with the preference off, even on display";
}

// A pen whose button kinds come from a queue, with pen touch ids 7 and 8.
struct Pen {
  // The front is the kind of the next pen contact; each query that finds one uses it up.
  std::deque<std::uint8_t> queue;
  // Lives outside the hook, which updates it, because a contact can start in one frame and end in
  // another.
  std::uint8_t contact = 0;
  // The second callback keeps a pointer to this object, so the Pen must outlive the source it
  // returns. Sources made by later calls share the same queue.
  pointers::PenTouchSource queries() {
    return pointers::PenTouchSource{[](std::uint64_t id) { return id == 7 || id == 8; },
                                    [this]() -> std::optional<std::uint8_t> {
                                      // An empty queue answers with no value instead of kind 0, so
                                      // the hook can meet a pen contact without a known kind.
                                      if (queue.empty()) return std::nullopt;
                                      const std::uint8_t k = queue.front();
                                      queue.pop_front();
                                      return k;
                                    }};
  }
};

ui::Event touch(std::uint64_t id, ui::TouchPhase phase) {
  return ui::TouchEvent{1, id, phase, {5, 5}, 0.5f};
}
ui::Event button(bool down, ui::PointerButton b = ui::PointerButton::Primary) {
  return ui::PointerButtonEvent{{5, 5}, b, down, {}};
}

// The start of a pen touch takes its kind from the queue, and that kind then decides what happens
// to the button events that follow. Kind 1 keeps them but turns them from primary to secondary.
TEST(PenTouches, BarrelButtonContactsBecomeSecondaryClicks) {
  Pen pen;
  pen.queue = {1};
  std::vector<ui::Event> events = {touch(7, ui::TouchPhase::Start), button(true)};
  pointers::pen_touches_input_hook(events, pen.contact, pen.queries());
  ASSERT_EQ(events.size(), 2u);
  // The touch stays in the list but no longer counts as a start.
  EXPECT_EQ(std::get<ui::TouchEvent>(events[0]).phase, ui::TouchPhase::Move);
  EXPECT_EQ(std::get<ui::PointerButtonEvent>(events[1]).button, ui::PointerButton::Secondary);
  // The kind is remembered after the frame, as the queue is now empty and the release has yet to
  // come.
  EXPECT_EQ(pen.contact, 1);

  // The matching end and release, in a later frame.
  events = {touch(7, ui::TouchPhase::End), button(false)};
  pointers::pen_touches_input_hook(events, pen.contact, pen.queries());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<ui::TouchEvent>(events[0]).phase, ui::TouchPhase::Move);
  EXPECT_EQ(std::get<ui::PointerButtonEvent>(events[1]).button, ui::PointerButton::Secondary);
  EXPECT_FALSE(std::get<ui::PointerButtonEvent>(events[1]).pressed);
  // The release ends the contact, so the kind must not carry over to the next one.
  EXPECT_EQ(pen.contact, 0);
}

TEST(PenTouches, ContactsThatMustNotClickLoseTheirButtonsAndPointerGone) {
  Pen pen;
  pen.queue = {2};
  // The move between the start and the press shows that other pointer events leave the pending
  // kind alone.
  std::vector<ui::Event> events = {touch(8, ui::TouchPhase::Start), ui::PointerMovedEvent{{6, 6}},
                                   button(true)};
  pointers::pen_touches_input_hook(events, pen.contact, pen.queries());
  ASSERT_EQ(events.size(), 2u) << "the press is removed, the move stays";
  EXPECT_TRUE(std::holds_alternative<ui::PointerMovedEvent>(events[1]));

  // No new kind is queued, so the second call can only go by the contact kept from the first.
  events = {touch(8, ui::TouchPhase::End), button(false), ui::PointerGoneEvent{}};
  pointers::pen_touches_input_hook(events, pen.contact, pen.queries());
  ASSERT_EQ(events.size(), 1u) << "the release and the pointer gone are removed";
  EXPECT_TRUE(std::holds_alternative<ui::TouchEvent>(events[0]));
}

TEST(PenTouches, FingersAndAnEmptyQueueArePlain) {
  Pen pen;
  std::vector<ui::Event> events = {touch(3, ui::TouchPhase::Start), button(true)};
  pointers::pen_touches_input_hook(events, pen.contact, pen.queries());
  EXPECT_EQ(std::get<ui::TouchEvent>(events[0]).phase, ui::TouchPhase::Start)
      << "a finger passes unchanged";
  EXPECT_EQ(std::get<ui::PointerButtonEvent>(events[1]).button, ui::PointerButton::Primary);

  // A pen start with nothing queued counts as a plain contact; a finger between clears the pen.
  pen.queue = {};
  events = {touch(7, ui::TouchPhase::Start), button(true)};
  pointers::pen_touches_input_hook(events, pen.contact, pen.queries());
  EXPECT_EQ(std::get<ui::PointerButtonEvent>(events[1]).button, ui::PointerButton::Primary);
  pen.queue = {2};
  // Kind 2 would drop the press, as in the test above, if the touch with id 3 did not come between
  // the pen's start and the press.
  events = {touch(7, ui::TouchPhase::Start), touch(3, ui::TouchPhase::Move), button(true)};
  pointers::pen_touches_input_hook(events, pen.contact, pen.queries());
  EXPECT_EQ(events.size(), 3u) << "the finger's touch cleared the pending pen contact";
}

TEST(Selection, LayersAndElementsThatAreGoneLeaveTheSelection) {
  // Sets nothing but the id, which is all that the upkeep is compared on here.
  auto layer = [](std::uint64_t id) {
    auto l = std::make_shared<core::Layer>();
    l->id = core::LayerId{id};
    return core::SharedLayer(l);
  };
  const core::LayerList timeline = {layer(1), layer(2)};
  // The selection lists 2 before 1 while the timeline has 1 before 2, so the expected result shows
  // that the selection keeps its own order.
  std::optional<std::vector<core::LayerId>> layers =
      std::vector{core::LayerId{2}, core::LayerId{9}, core::LayerId{1}};
  doc::session_list_retain(layers, timeline);
  EXPECT_EQ(layers, (std::vector{core::LayerId{2}, core::LayerId{1}}));
  layers = std::vector{core::LayerId{9}};
  doc::session_list_retain(layers, timeline);
  EXPECT_EQ(layers, std::nullopt) << "no list, not an empty one";

  // Again the order differs from that of the surviving ids: 5 and 3 stay in selection order and 4
  // drops out.
  std::vector<core::ElementId> selected = {core::ElementId{5}, core::ElementId{3},
                                           core::ElementId{4}};
  doc::retain_selected_elements(selected, {core::ElementId{3}, core::ElementId{5}});
  EXPECT_EQ(selected, (std::vector{core::ElementId{5}, core::ElementId{3}}));
  // Unlike the optional layer list, this one is a plain vector and simply becomes empty.
  doc::retain_selected_elements(selected, {});
  EXPECT_TRUE(selected.empty());

  const std::vector<core::ElementId> ids = {core::ElementId{1}, core::ElementId{2},
                                            core::ElementId{3}};
  EXPECT_EQ(doc::session_entries_collect(ids, [](core::ElementId id) { return id.value != 2; }),
            (std::vector{core::ElementId{1}, core::ElementId{3}}));
}

TEST(ToolTitleRows, TitlesWithEveryKeyOnceInKeymapOrder) {
  // Only Shift varies between the bindings; the other two modifier flags stay false.
  const auto bind = [](tools::ToolKind tool, ui::Key key, bool shift = false) {
    return keymap::KeyBinding{actions::MenuCommand::tool(tool),
                              keymap::Shortcut{false, shift, false, key}};
  };
  // Brush is bound three times and its last binding repeats the first, so its row must list B
  // once, then Shift+B.
  const keymap::Keymap keymap{
      bind(tools::ToolKind::Brush, ui::Key::B), bind(tools::ToolKind::Hand, ui::Key::H),
      bind(tools::ToolKind::Brush, ui::Key::B, true), bind(tools::ToolKind::Brush, ui::Key::B)};
  // The rows follow this order and not the keymap's. Polygon and FreeTransform have no binding and
  // still get a row, with empty key text.
  const tools::ToolKind tools[] = {tools::ToolKind::Brush, tools::ToolKind::Polygon,
                                   tools::ToolKind::Hand, tools::ToolKind::FreeTransform};
  EXPECT_EQ(keymap::tool_title_rows(tools, keymap),
            (std::vector<keymap::ToolTitleRow>{{"Brush Tool", "B, Shift+B"},
                                               {"PolyStar Tool", ""},
                                               {"Hand Tool", "H"},
                                               {"Free Transform Tool", ""}}));
  EXPECT_TRUE(keymap::tool_title_rows({}, keymap).empty());
}

TEST(SymbolChoices, EverySymbolInIdOrderWithItsName) {
  core::Document doc = core::fixture::scene();
  auto dot = std::make_shared<core::SymbolDef>();
  dot->id = core::SymbolId{7};
  dot->name = "Dot";
  // The scene already holds symbol 30, so adding 7 afterwards shows that the choices are sorted by
  // id and not by time of insertion.
  doc.symbols.emplace(dot->id, dot);
  EXPECT_EQ(
      doc::symbol_choices(doc),
      (std::vector<doc::SymbolChoice>{{core::SymbolId{7}, "Dot"}, {core::SymbolId{30}, "Ball"}}));
  EXPECT_TRUE(doc::symbol_choices(core::Document::create("Empty", 10, 10, 24, 1)).empty());
}

TEST(MessageSingleLine, NonEmptyTrimmedLines) {
  // In the first row the carriage return is trimmed along with the spaces, and the line holding
  // one space disappears, which leaves two lines out of the text.
  const struct {
    const char* name;
    std::string_view text;
    std::vector<std::string> lines;
  } rows[] = {
      {"two sentences with a blank line and stray spaces",
       "  Saved.  \r\n \n\t Backup kept. \n",
       {"Saved.", "Backup kept."}},
      {"one line", "Done.", {"Done."}},
      {"white space only", " \n\r\n\t ", {}},
      {"empty", "", {}},
      {"a no-break space is white space too", "\u00a0Moved\u00a0", {"Moved"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(notices::message_single_line(row.text), row.lines);
  }
}

TEST(ClassicMenuLists, ARowIsItsLabelWithMarginsAndItsShortcut) {
  EXPECT_FLOAT_EQ(classic::classic_menu_row_width(100, std::nullopt), 156)
      << "46 before the label, 10 after";
  // The parts add up as 46 + 100 + 10 + 28 + 30 = 214.
  EXPECT_FLOAT_EQ(classic::classic_menu_row_width(100, 30), 214)
      << "a shortcut adds its width and 28";
  // An empty label still takes both margins, 46 + 10 = 56.
  EXPECT_FLOAT_EQ(classic::classic_menu_row_width(0, std::nullopt), 56);
}

TEST(ClassicLibraryHeader, CountTexts) {
  EXPECT_EQ(panels::library_count_text(0), "Empty library");
  // Only a count of one takes the singular, and zero has a wording of its own.
  EXPECT_EQ(panels::library_count_text(1), "1 item");
  EXPECT_EQ(panels::library_count_text(12), "12 items");
}

}  // namespace
}  // namespace kinu::app
