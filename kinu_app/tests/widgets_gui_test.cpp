// The widgets in a real window (Xvfb in CI), driven through the toolkit's raw-input hook
// and found by name in the accessibility tree: names, hover texts and states; dragging,
// typing and Escape in the number fields; choice rows; shortcut capture; the panel
// header; the colour popup's body.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "classic/number_fields.hpp"
#include "colour_ui/panel_scope.hpp"
#include "ui/access.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "ui_harness.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/colour_shield.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/option_rows.hpp"
#include "widgets/panel_header.hpp"
#include "widgets/scopes.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::widgets {
namespace {

using testing::FrameScript;

constexpr ui::ScreenRect panel{{0, 0}, {900, 700}};

using Gui = testing::WindowTest;

// Draws `body` at a fixed place of a panel.
void in_panel(ui::Context& ctx, ui::Vec2 at, const std::function<void()>& body) {
  // The cursor is set in screen coordinates after the panel has begun, so the first widget of
  // `body` starts exactly at `at`, whatever the panel's own padding.
  testing::begin_test_panel(ctx, "test_panel", panel);
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y));
  body();
  testing::end_test_panel(ctx);
}

// Null when no node has the name; the callers test for that, so a widget missing from the tree
// ends in a failed expectation rather than a crash.
const ui::AccessNode* named(ui::Context& ctx, std::string_view name) {
  return ctx.access().find(name);
}

// Draws one set of widgets in both looks, frames 1 and 2 modern, 3 and 4 Classic, and reads the
// tree on the second frame of each look.
TEST_F(Gui, NamesStatesAndValuesInTheTree) {
  double width = 1.23456;
  double height = 12;
  std::uint8_t kind = 0;
  bool checked = true;
  std::string tree;
  struct Seen {
    // The strings start empty and are filled when the node is found, so a lookup that fails cannot
    // pass for a match.
    std::optional<std::string> icon_name, icon_description, number_value, number_name;
    bool row_disabled = false, scoped_row_disabled = false;
    std::optional<ui::Toggled> check_toggled;
  } modern, classic;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    const bool is_classic = frame >= 3;
    set_classic_chrome_on(ctx, is_classic);
    in_panel(ctx, {20, 20}, [&] {
      // An icon button: described without a label, named by its hover text.
      const ui::Response icon = ui::allocate_exact_size(ctx, {24, 20}, ui::Sense::clicks());
      // The label given here is the empty string and the hover text follows. The test expects the
      // hover text to fill both the name and the description of the node.
      widget_info_enabled_button(ctx, icon, "", std::nullopt);
      hover_text(ctx, icon, "Align left edges");
      drag_field(ctx, drag_value_suffixed(width, 1.0, " px"));
      classic::number_field_body(ctx,
                                 classic::NumberFieldCapture{height, 1.0, 0, 100, "Height", {}});
      // Two ways for a row to be disabled: this one through its own arguments, the next through
      // the BeginDisabled scope around it. Both have to reach the tree as disabled.
      labelled_row(ctx, false, true, "Unavailable choice");
      ImGui::BeginDisabled();
      option_value_row(ctx, kind, 1, "Movie Clip");
      ImGui::EndDisabled();
      classic_checkbox(ctx, checked, "Snap to pixels");
    });
    Seen& seen = is_classic ? classic : modern;
    if (frame == 2 || frame == 4) {
      if (const auto* n = named(ctx, "Align left edges")) {
        seen.icon_name = n->name;
        seen.icon_description = n->description;
      }
      if (const auto* n = named(ctx, "Height")) {
        seen.number_value = n->value;
        seen.number_name = n->name;
      }
      if (const auto* n = named(ctx, "Unavailable choice")) seen.row_disabled = n->disabled;
      if (const auto* n = named(ctx, "Movie Clip")) seen.scoped_row_disabled = n->disabled;
      if (const auto* n = named(ctx, "Snap to pixels")) seen.check_toggled = n->toggled;
      // Written at frame 2 and again at frame 4, so the search after the run looks at the Classic
      // frame's tree.
      tree = ctx.access().to_json();
    }
    return frame < 4;
  };
  run("widget_names", script);
  for (const Seen* s : {&modern, &classic}) {
    SCOPED_TRACE(s == &modern ? "modern" : "classic");
    EXPECT_EQ(s->icon_name, "Align left edges");
    EXPECT_EQ(s->icon_description, "Align left edges");
    EXPECT_EQ(s->number_name, "Height");
    EXPECT_EQ(s->number_value, "12");
    EXPECT_TRUE(s->row_disabled);
    EXPECT_TRUE(s->scoped_row_disabled);
    EXPECT_EQ(s->check_toggled, ui::Toggled::True);
  }
  // The drag field was given no name to look it up by, so its node is sought in the JSON text. The
  // value there is the shown text, 1.23456 cut to "1.23" with its suffix.
  EXPECT_NE(tree.find("\"role\":\"spin_button\",\"value\":\"1.23 px\""), std::string::npos) << tree;
}

// Three gestures one after another: the plain field in frames 3 to 7, the whole-number field in 9
// to 14, the slider in 16 to 18. The frames before 3 let the widgets be drawn once, so that their
// places are known.
TEST_F(Gui, DraggingChangesTheValueBySpeedPerPoint) {
  double plain = 10;
  double whole = 10;
  std::uint8_t alpha = 200;
  // The draw step writes these and the next frame's input step aims by them. They hold nothing
  // useful until a first frame has been drawn.
  ui::ScreenRect plain_rect, whole_rect, slider_rect;
  std::vector<double> whole_values;
  int plain_changes = 0;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    const ui::Vec2 a = plain_rect.center();
    const ui::Vec2 b = whole_rect.center();
    switch (frame) {
      case 3:
        // The move comes before the press in the same frame, so the pointer is already on the
        // field when the button goes down.
        in.events.insert(in.events.end(), {testing::move_to(a), testing::primary(a, true)});
        break;
      case 4:
      case 5:
      // Offsets are counted from the press point, not from the last move: 10, 20, then 30 points.
      // At 0.5 per point the value ends at 10 + 15 = 25.
      case 6: in.events.push_back(testing::move_to(a + ui::Vec2{10.0f * (frame - 3), 0})); break;
      // Released where the last move ended, so the release adds no distance of its own.
      case 7: in.events.push_back(testing::primary(a + ui::Vec2{30, 0}, false)); break;
      case 9:
        in.events.insert(in.events.end(), {testing::move_to(b), testing::primary(b, true)});
        break;
      case 10:
      case 11:
      case 12:
      // Seven points at 0.25 are worth 1.75, so the steps come to 11.75, 13.5, 15.25 and 17. The
      // first three are not whole, which is what puts the field's rounding to the test.
      case 13: in.events.push_back(testing::move_to(b + ui::Vec2{7.0f * (frame - 9), 0})); break;
      case 14: in.events.push_back(testing::primary(b + ui::Vec2{28, 0}, false)); break;
      // The slider's knob dragged far past its right end.
      case 16:
        in.events.insert(in.events.end(), {testing::move_to(slider_rect.center()),
                                           testing::primary(slider_rect.center(), true)});
        break;
      case 17:
        in.events.push_back(testing::move_to(slider_rect.center() + ui::Vec2{400, 0}));
        break;
      case 18:
        in.events.push_back(testing::primary(slider_rect.center() + ui::Vec2{400, 0}, false));
        break;
      default: break;
    }
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    in_panel(ctx, {40, 40}, [&] {
      const ui::Response r = drag_field(ctx, drag_value_suffixed(plain, 0.5, ""));
      plain_rect = r.rect;
      // Adds 1 for each frame that reports a change, so this counts reports and not the size of
      // the change.
      plain_changes += r.changed;
      const ui::Response w = classic::whole_number_field_body(
          ctx, classic::NumberFieldCapture{whole, 0.25, 0, 100, "Frames", {}});
      whole_rect = w.rect;
      // Keeps the value at every reported change, so the steps in the middle of the drag are
      // checked as well as the end.
      if (w.changed) whole_values.push_back(whole);
      ui::rich_text_label(ctx, ui::RichText("Alpha"), ui::Color::white);
      // The limits are the whole range of the 8-bit type. A drag past the end has to stop at 255;
      // a value that wrapped round would come out small.
      slider_rect = slider_body(ctx, alpha, std::uint8_t{0}, std::uint8_t{255}, false).rect;
    });
    return frame < 20;
  };
  run("drag", script);
  EXPECT_DOUBLE_EQ(plain, 10 + 30 * 0.5) << "half a unit per point, measured from the press";
  EXPECT_GE(plain_changes, 2);
  EXPECT_DOUBLE_EQ(whole, 10 + 28 * 0.25);
  // Without this the loop below would pass on an empty list, having checked nothing.
  ASSERT_FALSE(whole_values.empty());
  for (double v : whole_values)
    EXPECT_EQ(v, std::round(v)) << "the whole-number field drags in whole numbers";
  EXPECT_EQ(alpha, 255) << "an 8-bit slider stops at its type's end";
}

// The call's result is used here just as a changed flag, so the test gets the field's place from
// the tree: it finds the caption, then the node labelled by it, and drags at the centre of that
// node's bounds.
TEST_F(Gui, ALabelledDragFieldIsNamedByItsLabelAndReportsADrag) {
  double x = 5;
  ui::ScreenRect field_rect;
  std::vector<bool> changes;
  std::optional<std::string> field_name, field_value;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    const ui::Vec2 a = field_rect.center();
    switch (frame) {
      case 3:
        in.events.insert(in.events.end(), {testing::move_to(a), testing::primary(a, true)});
        break;
      case 4:
      case 5: in.events.push_back(testing::move_to(a + ui::Vec2{6.0f * (frame - 3), 0})); break;
      case 6: in.events.push_back(testing::primary(a + ui::Vec2{12, 0}, false)); break;
      default: break;
    }
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    in_panel(ctx, {40, 40}, [&] { changes.push_back(labelled_drag_field(ctx, "X", x, " px")); });
    const ui::AccessNode* caption = named(ctx, "X");
    if (frame == 2 && caption != nullptr) {
      // Caption and field are looked for as siblings: among the children of the caption's parent,
      // the field is the one whose `labelled_by` holds the caption's id.
      for (const ui::Id id : ctx.access().node(caption->parent)->children) {
        const ui::AccessNode* n = ctx.access().node(id);
        if (n == nullptr || std::find(n->labelled_by.begin(), n->labelled_by.end(), caption->id) ==
                                n->labelled_by.end()) {
          continue;
        }
        // The node's bounds become the target of the press from frame 3 on, so they must be in the
        // same coordinates as the pointer events.
        field_rect = ui::ScreenRect{
            {static_cast<float>(n->bounds.left), static_cast<float>(n->bounds.top)},
            {static_cast<float>(n->bounds.right), static_cast<float>(n->bounds.bottom)}};
        // The caption's text is read from its `value`. This is reached when some node names the
        // caption as its label, so a match proves the link as well as the text.
        field_name = caption->value;
        field_value = n->value;
      }
    }
    return frame < 9;
  };
  run("labelled_drag", script);
  EXPECT_EQ(field_name, "X") << "the field is labelled by its caption";
  EXPECT_EQ(field_value, "5 px");
  EXPECT_DOUBLE_EQ(x, 5 + 12) << "one unit per point of drag";
  // The first entry is frame 1, two frames before the press.
  EXPECT_FALSE(changes.front()) << "nothing changed before the drag";
  EXPECT_NE(std::find(changes.begin(), changes.end(), true), changes.end());
}

// No row is drawn: the response is built by hand, so that the hovered flag and the pointer's place
// can be set apart from each other. Frame n tries case n - 2, which leaves frame 1 empty.
TEST_F(Gui, PointingHandNearTheEdgeOfAHoveredRow) {
  struct Case {
    float pointer_x;
    bool hovered;
    bool asked;
  };
  // The edge at x 200: within 9 points either side.
  const Case cases[] = {{209, true, true},
                        {191, true, true},
                        {210, true, false},
                        {189.5f, true, false},
                        {200, false, false}};
  std::vector<std::optional<PointerRequest>> asked;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    if (frame >= 2 && frame - 2 < static_cast<int>(std::size(cases))) {
      in.events.push_back(testing::move_to({cases[frame - 2].pointer_x, 50}));
    }
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    if (frame >= 2 && frame - 2 < static_cast<int>(std::size(cases))) {
      // The row spans x 100 to 300 and y 40 to 60, so the pointer, at y 50, is inside it in every
      // case. What differs is the distance from x 200: 9 points ask for the hand, 10 and 10.5 do
      // not, and 0 does not when the row is not hovered.
      ui::Response row;
      row.rect = ui::ScreenRect::from_min_size({100, 40}, {200, 20});
      row.hovered = cases[frame - 2].hovered;
      request_cursor_near_edge(ctx, row, 200);
      // Read in the same frame, straight after the call, so entry i of `asked` answers case i.
      asked.push_back(take_pointer_request(ctx));
    }
    return frame < 2 + static_cast<int>(std::size(cases));
  };
  run("edge_cursor", script);
  // Stops the test here on a mismatch, since the loop below uses one index for both lists.
  ASSERT_EQ(asked.size(), std::size(cases));
  for (std::size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(cases[i].pointer_x);
    EXPECT_EQ(asked[i], cases[i].asked
                            ? std::optional(PointerRequest::of(PointerKind::PointingHand))
                            : std::nullopt);
  }
}

// Clicks a field open, types, and ends typing with `end_key`.
struct TypeInto {
  std::string text;
  ui::Key end_key = ui::Key::Enter;
};

// The click starts at frame `first`; the text follows at `first` + 3, the end key goes down at + 4
// and up at + 5. With `first` = 3 that is text at 6, key at 7 and 8. The field has to be open for
// typing by the time the text comes.
void click_type_end(int frame, ui::RawInput& in, ui::Vec2 at, const TypeInto& t, int first) {
  testing::click_in_frames(frame, in, at, first);
  if (frame == first + 3) in.events.push_back(testing::typed(t.text));
  if (frame == first + 4) in.events.push_back(testing::key(t.end_key, true));
  if (frame == first + 5) in.events.push_back(testing::key(t.end_key, false));
}

// Each case runs its own script with its own value: click the field, type, end with Enter or
// Escape. It covers two fields, the drag field and the dialogs' number field, which differ in when
// typed text reaches the value.
TEST_F(Gui, TypedTextKeepsAnUntouchedValueAndEscapeRestores) {
  struct Case {
    const char* name;
    double start;
    TypeInto typing;
    double expected;
    bool number_field;  // the dialogs' field, whose typed text applies only when typing ends
  };
  // "1.23" is just what the field shows for 1.23456, so typing it must not round the stored value.
  // "nan" and "inf" are spellings many number parsers accept, yet the old value has to stay. The
  // number field is given the range 0 to 100, so 500 ends as 100.
  const Case cases[] = {
      {"its own text", 1.23456, {"1.23"}, 1.23456, false},
      {"a new number", 1.23456, {"2.5"}, 2.5, false},
      {"not a number", 4, {"nan"}, 4, false},
      {"infinity", 4, {"inf"}, 4, false},
      {"grouped digits", 4, {"1 000"}, 1000, false},
      {"escape restores", 20, {"50", ui::Key::Escape}, 20, false},
      {"escape in the number field", 20, {"50", ui::Key::Escape}, 20, true},
      {"enter in the number field", 20, {"50"}, 50, true},
      {"above the range", 20, {"500"}, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double value = c.start;
    ui::ScreenRect rect;
    int changes = 0;
    bool edited = false;
    std::optional<double> while_typing;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      click_type_end(frame, in, rect.center(), c.typing, 3);
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      in_panel(ctx, {40, 40}, [&] {
        const ui::Response r =
            c.number_field ? classic::number_field_body(
                                 ctx, classic::NumberFieldCapture{value, 1, 0, 100, "Field", {}})
                           : drag_field(ctx, drag_value_suffixed(value, 1, ""));
        // Only the first frame's place is kept, so the click aims at the closed field and does not
        // shift if the field is laid out differently while open.
        if (frame == 1) rect = r.rect;
        changes += r.changed;
        // Remembered over the frames, because the focus may be gone again by the time the run
        // ends.
        edited = edited || r.has_focus;
        // Frame 6 is the one that brings the text; the end key comes at frame 7. A value that has
        // moved already was applied while typing.
        if (frame == 6) while_typing = value;  // typed, not yet ended
      });
      return frame < 12;
    };
    run("typing", script);
    EXPECT_TRUE(edited) << "a click opened the field for typing";
    EXPECT_EQ(value, c.expected);
    if (c.number_field) {
      EXPECT_EQ(while_typing, c.start) << "typed text applies only when typing ends";
      // One report per edit that moves the value: 20 to 50, or 20 to the limit 100. Escape brings
      // 20 back and must report none.
      EXPECT_EQ(changes, c.expected == c.start ? 0 : 1);
    }
  }
}

// Covers both ways to choose a row: a pointer click on the radio row at frames 3 and 4, then click
// actions sent through the accessibility tree to the other rows.
TEST_F(Gui, ChoiceRowsTakeClicksAndActivations) {
  std::uint8_t brush = 0;
  std::uint8_t fill_scope = 0;
  std::string rate = "24";
  std::vector<int> changed_frames;
  bool checked_in_click_frame = false;
  ui::ScreenRect radio_rect;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    const ui::Vec2 at = radio_rect.center();
    if (frame == 3)
      in.events.insert(in.events.end(), {testing::move_to(at), testing::primary(at, true)});
    if (frame == 4) in.events.push_back(testing::primary(at, false));
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    set_classic_chrome_on(ctx, true);
    in_panel(ctx, {40, 40}, [&] {
      const ui::Response a = option_value_row(ctx, brush, 0, "Paint Normal");
      const ui::Response b = option_value_row(ctx, brush, 1, "Paint Fills");
      const ui::Response radio = radio_value_row(ctx, fill_scope, 1, "All visible layers");
      radio_rect = radio.rect;
      const ui::Response t = text_value_row(ctx, rate, "30", "30");
      // Each row that reports a change adds the current frame, so the length of the list is the
      // number of changes over the whole run.
      for (const ui::Response* r : {&a, &b, &radio, &t}) {
        if (r->changed) changed_frames.push_back(frame);
      }
      if (radio.clicked) {
        // Looked up within the clicked frame, after the row has been drawn. A row that wrote its
        // state to the tree before taking the click would still show the old choice here.
        if (const auto* n = ctx.access().find("All visible layers"))
          checked_in_click_frame = n->toggled == ui::Toggled::True;
      }
    });
    // Activations through the tree: the selected row (no change), then the others.
    if (frame == 6)
      ctx.access().request_action(ctx.access().find("Paint Normal")->id, ui::AccessAction::Click);
    // The request is made after this frame's rows have returned, so a row can answer it in a later
    // frame at the earliest. The requests are two frames apart, and the run goes on to frame 12,
    // to leave room for that.
    if (frame == 8)
      ctx.access().request_action(ctx.access().find("Paint Fills")->id, ui::AccessAction::Click);
    if (frame == 10)
      ctx.access().request_action(ctx.access().find("30")->id, ui::AccessAction::Click);
    return frame < 12;
  };
  run("rows", script);
  EXPECT_EQ(fill_scope, 1);
  EXPECT_TRUE(checked_in_click_frame)
      << "the Classic radio row shows its choice in the frame it is clicked";
  EXPECT_EQ(brush, 1);
  EXPECT_EQ(rate, "30");
  // The three are the radio row, "Paint Fills" and "30". "Paint Normal" was activated while
  // `brush` was already 0.
  EXPECT_EQ(changed_frames.size(), 3u) << "activating the selected row changes nothing";
}

// A strip button takes a press and release on itself; a press that began elsewhere and is
// released over it is a drag, never its click.
TEST_F(Gui, AStripButtonIsClickedOnlyByAPressOnIt) {
  struct Row {
    const char* name;
    bool classic;
    bool press_on_button;
    bool clicked;
  };
  const Row rows[] = {
      {"modern, click", false, true, true},
      {"modern, drag from beside it", false, false, false},
      {"classic, click", true, true, true},
      {"classic, drag from beside it", true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Lives through all frames of a row's run and is not cleared between them, so a click in any
    // frame is still seen after the run.
    std::optional<std::size_t> slot;
    ui::ScreenRect button_rect;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      const ui::Vec2 on = button_rect.center();
      // The other start is 120 points below the button's centre, beside the button but within the
      // panel.
      const ui::Vec2 start = row.press_on_button ? on : ui::Vec2{on.x, on.y + 120};
      if (frame == 3)
        in.events.insert(in.events.end(), {testing::move_to(start), testing::primary(start, true)});
      // Both kinds of case get the same three steps, with the release on the button. When the
      // press was on it too, this move goes nowhere, so the place of the press is the one
      // difference.
      if (frame == 4) in.events.push_back(testing::move_to(on));
      if (frame == 5) in.events.push_back(testing::primary(on, false));
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      set_classic_chrome_on(ctx, row.classic);
      in_panel(ctx, {40, 40}, [&] {
        const StripButton ok{"OK", std::nullopt, std::nullopt, 0, true};
        strip_button(slot, ctx, 0, ok);
        // Takes the place of the last item drawn, so it has to follow `strip_button` with no other
        // widget between them.
        button_rect = ui::last_item_response(ctx).rect;
      });
      return frame < 8;
    };
    run("strip", script);
    EXPECT_EQ(slot.has_value(), row.clicked);
  }
}

// Draws no widget: each frame's events go in and `capture_pressed_shortcut` is asked in the same
// frame. The inputs sit on odd frames, with an empty frame between them.
TEST_F(Gui, ShortcutCaptureReadsTheFramesEvents) {
  ui::Modifiers ctrl;
  // The events carry ctrl and command together, while the shortcuts expected below hold command
  // alone: a captured Ctrl chord comes back with the one flag.
  ctrl.ctrl = ctrl.command = true;
  ui::Modifiers shift_ctrl = ctrl;
  shift_ctrl.shift = true;
  ui::Modifiers alt;
  alt.alt = true;
  std::map<int, std::optional<Shortcut>> captured;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    // Two candidates in one frame. The copy event stands first and is read as command+C, so the F5
    // press after it is not the answer.
    if (frame == 3)
      in.events.insert(in.events.end(), {ui::CopyEvent{}, testing::key(ui::Key::F5, true)});
    // A release with no press before it. Ctrl+V still has to be captured from this, whereas the
    // same release with Shift held, at frame 11, gives nothing.
    if (frame == 5) in.events.push_back(testing::key(ui::Key::V, false, ctrl));
    // A pointer move and plain typed text are no shortcut, so the result has to be empty although
    // the frame has events.
    if (frame == 7)
      in.events.insert(in.events.end(), {testing::move_to({5, 5}), testing::typed("q")});
    if (frame == 9) in.events.push_back(testing::key(ui::Key::K, true, alt));
    if (frame == 11) in.events.push_back(testing::key(ui::Key::V, false, shift_ctrl));
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    captured[frame] = capture_pressed_shortcut(ctx);
    return frame < 12;
  };
  run("capture", script);
  ui::Modifiers command;
  command.command = true;
  EXPECT_EQ(captured[3], (Shortcut{ui::Key::C, command})) << "the copy event came first";
  EXPECT_EQ(captured[5], (Shortcut{ui::Key::V, command})) << "Ctrl+V with nothing to paste";
  EXPECT_EQ(captured[7], std::nullopt);
  EXPECT_EQ(captured[9], (Shortcut{ui::Key::K, alt}));
  EXPECT_EQ(captured[11], std::nullopt) << "Shift+Ctrl+V released";
}

// Draws three headers, each in a child window of a set width, and measures their heights. Then it
// reads from the tree which of them carry a hover text.
TEST_F(Gui, PanelHeaderSizesAndHoverTexts) {
  struct Seen {
    float height = 0;
    bool found = false;
    std::optional<std::string> description;
  };
  Seen plain, cut, detailed;
  const std::string long_name = "A very long symbol name that cannot fit";
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    testing::begin_test_panel(ctx, "header_panel", {{0, 0}, {300, 600}});
    // With the usual spacing the layout cursor would move on by more than the header's height, and
    // the measured heights would be off by that gap.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    // The child window's width decides whether a name fits: 280 points hold "Shape", 70 are too
    // few for the long name. The height of 100 leaves room for the tallest header, 54 points.
    auto header = [&](const char* id, const PanelHeader& h, float width, Seen& seen) {
      ImGui::BeginChild(id, ImVec2(width, 100), false, ImGuiWindowFlags_NoScrollbar);
      const float top = ImGui::GetCursorScreenPos().y;
      panel_header(ctx, h, [](const ui::Painter& p, ui::ScreenRect sq, ui::Color c) {
        p.rect_filled(sq, {}, c);
      });
      // The height is the way the layout cursor went down during the call, so it includes whatever
      // space the header leaves below itself.
      seen.height = ImGui::GetCursorScreenPos().y - top;
      ImGui::EndChild();
    };
    header("plain", PanelHeader{"Shape", std::nullopt, std::nullopt, std::nullopt}, 280, plain);
    header("cut", PanelHeader{long_name, std::nullopt, std::nullopt, "Movie clip symbol"}, 70, cut);
    header("detailed", PanelHeader{"walk.kinu", "Document", "Document settings", std::nullopt}, 280,
           detailed);
    ImGui::PopStyleVar();
    testing::end_test_panel(ctx);
    if (frame == 2) {
      // Pairs the text of each label with its record. The detailed header is looked up by its
      // third string, not by its name.
      for (auto [text, seen] : {std::pair{std::string("Shape"), &plain}, std::pair{long_name, &cut},
                                std::pair{std::string("Document settings"), &detailed}}) {
        if (const ui::AccessNode* n = ctx.access().find(text, ui::Role::Label)) {
          seen->found = true;
          seen->description = n->description;
        }
      }
    }
    return frame < 3;
  };
  run("header", script);
  EXPECT_FLOAT_EQ(plain.height, 31 + 2);
  EXPECT_FLOAT_EQ(detailed.height, 52 + 2);
  // Needed beside the checks below: an empty description is what `Seen` starts with, so a label
  // that was not found would otherwise pass for one without a hover text.
  EXPECT_TRUE(plain.found && cut.found && detailed.found);
  EXPECT_EQ(plain.description, std::nullopt) << "a name that fits and no hover: no hover text";
  // The cut name comes first in full, and the header's own hover text follows on a new line.
  EXPECT_EQ(cut.description, long_name + "\nMovie clip symbol");
  EXPECT_EQ(detailed.description, std::nullopt);
}

// Gives the panel its tools row, swatch grid and picker as callbacks. They record the places the
// panel hands them and return a scripted pick per frame, so the test sees both the layout and what
// the panel does with each pick.
TEST_F(Gui, ColourPanelAppliesWhatItsRowsPick) {
  using namespace colour_ui;
  core::Rgba8 colour{10, 20, 30, 40};
  bool colour_set = true;
  ColourPopupRecord record;
  record.picker_shown = 1;
  // A single own swatch: index 0 exists, and index 5, picked at frame 3, lies outside the list.
  const auto own = std::make_shared<const SwatchList>(SwatchList{{1, 2, 3, 4}});
  ui::ScreenRect panel_rect, grid_rect;
  float picker_left = 0, picker_top = 0, cell = 0;
  std::map<int, std::pair<bool, bool>> outcome;  // frame: changed, close
  std::map<int, core::Rgba8> colours;
  // The callbacks are not told the frame, so the draw step stores it here before it runs the
  // panel.
  int frame_now = 0;
  ColourPanelParts parts;
  parts.tools_row = [&](ui::Context&, ui::ScreenRect r, ColourTarget&, ColourPopupRecord&) {
    panel_rect = r;
    return false;
  };
  parts.swatch_grid = [&](ui::Context&, ui::ScreenRect r, ui::Id, const SwatchList&,
                          float c) -> SwatchPick {
    grid_rect = r;
    cell = c;
    // The same four channels as the starting colour, so this pick has nothing to change.
    if (frame_now == 2) return swatch::Default{{10, 20, 30, 40}};
    if (frame_now == 3) return swatch::Own{5};
    if (frame_now == 4) return swatch::Own{0};
    return {};
  };
  parts.colour_picker = [&](ui::Context&, ui::Id, float left, float top, PickerState& p,
                            std::uint8_t&) {
    picker_left = left;
    picker_top = top;
    if (frame_now != 5) return false;
    // Sets red, green and blue and leaves the rest of the picker's state as the panel handed it
    // over; the alpha expected afterwards rests on that.
    p.r = 200;
    p.g = 0;
    p.b = 0;
    return true;
  };
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    frame_now = frame;
    ui::AreaOptions area;
    area.id = std::string(colour_popup_area);
    area.order = ui::Order::Foreground;
    area.fixed_pos = ui::Vec2{100, 100};
    // Fresh for every frame, and read after the panel has run, so each outcome holds what that one
    // frame did.
    bool changed = false, close = false;
    ColourPanelInputs in{{320, 420},
                         changed,
                         ColourTarget{colour, &colour_set},
                         record,
                         own,
                         true,
                         ui::make_id("velmora_swatch_folder_open", "tools"),
                         close,
                         ui::make_id("fill_button")};
    colour_panel_scope(ctx, area, in, parts);
    outcome[frame] = {changed, close};
    colours[frame] = colour;
    return frame < 6;
  };
  run("colour_panel", script);
  // The recorded places are those of the last frame drawn, since each frame overwrites them.
  EXPECT_FLOAT_EQ(grid_rect.min.x, panel_rect.min.x + 3.2f);
  EXPECT_FLOAT_EQ(grid_rect.min.y, panel_rect.min.y + 26.4f);
  EXPECT_FLOAT_EQ(grid_rect.max.x, panel_rect.max.x - 1.6f);
  // 182 + 28 = 210 points, at the cell size of 14 checked next.
  EXPECT_FLOAT_EQ(grid_rect.height(), 13 * 14 + 28) << "one row of own swatches";
  EXPECT_FLOAT_EQ(cell, 14);
  EXPECT_FLOAT_EQ(picker_left, panel_rect.min.x);
  EXPECT_FLOAT_EQ(picker_top, grid_rect.max.y + 8);
  EXPECT_EQ(outcome[2], std::pair(false, true))
      << "the same colour: no change, but the popup closes";
  EXPECT_EQ(outcome[3], std::pair(false, false))
      << "an own swatch outside the list changes nothing";
  // The own swatch differs from the current colour, so it both changes the colour and closes the
  // popup.
  EXPECT_EQ(outcome[4], std::pair(true, true));
  EXPECT_EQ(colours[4], (core::Rgba8{1, 2, 3, 4})) << "a swatch brings its alpha";
  // A change made in the picker leaves the popup open, unlike a swatch pick.
  EXPECT_EQ(outcome[5], std::pair(true, false));
  // The 4 is the alpha that the swatch brought at frame 4, not the 40 the test began with.
  EXPECT_EQ(colours[5], (core::Rgba8{200, 0, 0, 4})) << "the picker keeps the alpha";
}

// The pointer rests on each of four widgets in turn until tooltips would show.
TEST_F(Gui, HoverTextsShowByWorkspaceAndEnabledState) {
  struct Seen {
    bool tooltip = false;
    std::optional<std::string> description;
    std::optional<std::string> disabled_hover_text;
  };
  // enabled widget + hover_text, enabled + disabled_hover_text, disabled + disabled_hover_text
  std::map<std::pair<bool, int>, Seen> seen;  // (classic, widget)
  ui::ScreenRect rects[3];
  int target = 0;
  bool classic = false;
  double rest_since = -1;
  bool done = false;
  FrameScript script;
  // This run is paced by the clock and not by frame numbers: six rests of over 0.9 s each come to
  // more than 5.4 s, which can take a great many quick frames.
  script.max_frames = 100000;
  int moved_to = -1;  // (classic × 3 + widget) the pointer went to last; a move restarts the rest
  script.input = [&](int, ui::RawInput& in) {
    // One number for each look and widget: 0 to 2 modern, 3 to 5 Classic. The second widget in
    // Classic is 3 + 1 = 4.
    const int now = (classic ? 3 : 0) + target;
    // Before the first draw the places are empty, so there is nowhere to move to yet. Afterwards
    // the pointer moves once per target and then stays still, as a rest requires.
    if (rects[target].is_positive() && moved_to != now) {
      in.events.push_back(testing::move_to(rects[target].center()));
      moved_to = now;
      rest_since = -1;  // the rest starts with this frame's move, however late it comes
    }
  };
  script.draw = [&](int, ui::Context& ctx, ui::WindowFrame&) {
    set_classic_chrome_on(ctx, classic);
    in_panel(ctx, {40, 40}, [&] {
      const ui::Response a = ui::allocate_exact_size(ctx, {120, 24}, ui::Sense::clicks());
      widget_info_button_text(ctx, a, "Enabled");
      hover_text(ctx, a, "Explains the enabled button");
      const ui::Response b = ui::allocate_exact_size(ctx, {120, 24}, ui::Sense::clicks());
      widget_info_button_text(ctx, b, "Also enabled");
      disabled_hover_text(ctx, b, "Why it would be unavailable");
      // The scope has to cover both the widget and its hover call, and end before the next frame's
      // widgets.
      ImGui::BeginDisabled();
      const ui::Response c = ui::allocate_exact_size(ctx, {120, 24}, ui::Sense::clicks());
      widget_info_button_text(ctx, c, "Disabled");
      disabled_hover_text_string(ctx, c, std::string("Nothing is selected"));
      ImGui::EndDisabled();
      rects[0] = a.rect;
      rects[1] = b.rect;
      rects[2] = c.rect;
    });
    // The rest starts once the pointer is on the target, not while a slow first frame is drawn.
    if (rest_since < 0 && moved_to == (classic ? 3 : 0) + target) rest_since = ctx.time();
    // The tooltip delay is 0.5 s; a little more lets the layer appear in the painted order.
    if (rest_since >= 0 && ctx.time() - rest_since > 0.9) {
      Seen& s = seen[{classic, target}];
      // The same tooltip id is asked for whichever widget is the target, so the answer belongs to
      // the widget the pointer has been resting on.
      s.tooltip =
          ctx.areas().is_visible(ui::AreaLayer{ui::Order::Tooltip, ui::make_id("kinu_tooltip")});
      const char* names[] = {"Enabled", "Also enabled", "Disabled"};
      if (const auto* n = ctx.access().find(names[target])) {
        s.description = n->description;
        s.disabled_hover_text = n->disabled_hover_text;
      }
      // Ends this rest before the target moves on. `moved_to` still holds the old number then, so
      // no new rest can start until the input step has moved the pointer.
      rest_since = -1;
      if (++target == 3) {
        target = 0;
        // Tested before `classic` is set on the next line. In the other order the run would end
        // after the modern round.
        if (classic) done = true;
        classic = true;
      }
    }
    return !done;
  };
  run("hover", script);
  for (bool c : {false, true}) {
    SCOPED_TRACE(c ? "classic" : "modern");
    // A pair that was not visited would come back as an empty record, and the checks that expect a
    // tooltip would fail on it.
    auto at = [&](int widget) { return seen[std::pair{c, widget}]; };
    EXPECT_TRUE(at(0).tooltip);
    EXPECT_EQ(at(0).description, "Explains the enabled button");
    EXPECT_FALSE(at(1).tooltip) << "a reason shows only on a disabled widget";
    EXPECT_EQ(at(1).description, std::nullopt);
    EXPECT_TRUE(at(2).tooltip);
    EXPECT_EQ(at(2).description, std::nullopt) << "a reason is not the widget's description";
    // On an enabled widget the reason is kept out of the tree as well as off the screen.
    EXPECT_EQ(at(1).disabled_hover_text, std::nullopt);
    EXPECT_EQ(at(2).disabled_hover_text, "Nothing is selected")
        << "the tree holds a disabled widget's reason apart from its description";
  }
}

}  // namespace
}  // namespace kinu::app::widgets
