// The GUI-script reader: every step kind in its object and array forms, the refusals with their
// texts and positions, an empty script, trailing text and the nesting limit.
#include "gui_script/script.hpp"

#include <string>

#include <gtest/gtest.h>

namespace kinu::app::gui_script {
namespace {

using core::Pt;

// One step written both ways, and the value both must give. The forms hold the bare step, since
// the test adds the list around it.
struct Accepted {
  const char* name;
  std::string object_form;
  std::string array_form;
  Step step;
};

TEST(GuiScriptReader, EveryStepReadsTheSameInBothForms) {
  // Array forms give fields by position after the tag, so the third flag after "F5" is the one the
  // object form calls `alt`. Fields left out take defaults: `drag_doc` without `steps` gives 6,
  // `wait` without `frames` gives 1. Some object rows put `do` after another key, where it must
  // still be found. 4294967295 is the largest count a u32 holds.
  const Accepted rows[] = {
      {"key", R"({"do": "key", "key": "F5", "alt": true})", R"(["key", "F5", false, false, true])",
       KeyStep{"F5", false, false, true}},
      {"key defaults", R"({"key": "Escape", "do": "key"})", R"(["key", "Escape"])",
       KeyStep{"Escape"}},
      {"text", R"({"do": "text", "text": "a\tb"})", R"(["text", "a\tb"])", TextStep{"a\tb"}},
      {"click_doc", R"({"at": [5, 5.5], "do": "click_doc", "right": true})",
       R"(["click_doc", [5, 5.5], false, false, true])",
       ClickDocStep{Pt{5, 5.5}, false, false, true}},
      {"double_click_doc", R"({"do": "double_click_doc", "at": [1, 2]})",
       R"(["double_click_doc", [1, 2]])", DoubleClickDocStep{Pt{1, 2}}},
      {"drag_doc default steps", R"({"do": "drag_doc", "from": [0, 0], "to": [10, 5]})",
       R"(["drag_doc", [0, 0], [10, 5]])", DragDocStep{Pt{0, 0}, Pt{10, 5}, 6, false, false}},
      {"drag_doc",
       R"({"do": "drag_doc", "from": [10, 10], "to": [200, 120], "steps": 12, "shift": true})",
       R"(["drag_doc", [10, 10], [200, 120], 12, false, true])",
       DragDocStep{Pt{10, 10}, Pt{200, 120}, 12, false, true}},
      {"drag_path_doc", R"({"do": "drag_path_doc", "points": [[1, 2], [3, 4]]})",
       R"(["drag_path_doc", [[1, 2], [3, 4]]])", DragPathDocStep{{Pt{1, 2}, Pt{3, 4}}}},
      {"drag_path_doc empty", R"({"do": "drag_path_doc", "points": []})",
       R"(["drag_path_doc", []])", DragPathDocStep{}},
      {"click_px", R"({"do": "click_px", "at": [10, 20.5], "right": true})",
       R"(["click_px", [10, 20.5], true])", ClickPxStep{WindowPx{10, 20.5f}, true}},
      {"hover_px", R"({"do": "hover_px", "at": [3, 4]})", R"(["hover_px", [3, 4]])",
       HoverPxStep{WindowPx{3, 4}}},
      {"hover_doc", R"({"do": "hover_doc", "at": [-3, 4e2]})", R"(["hover_doc", [-3, 4e2]])",
       HoverDocStep{Pt{-3, 400}}},
      {"colors", R"({"do": "colors", "stroke": "#ff8800", "fill": null})",
       R"(["colors", "#ff8800", null])", ColorsStep{"#ff8800", std::nullopt}},
      {"colors none", R"({"do": "colors"})", R"(["colors"])", ColorsStep{}},
      {"zoom", R"({"do": "zoom", "percent": 150, "at": [320, 240]})",
       R"(["zoom", 150, [320, 240]])", ZoomStep{150, Pt{320, 240}}},
      {"wait default", R"({"do": "wait"})", R"(["wait"])", WaitStep{1}},
      {"wait", R"({"do": "wait", "frames": 4294967295})", R"(["wait", 4294967295])",
       WaitStep{4294967295u}},
      {"screenshot", R"({"do": "screenshot", "path": "out/a.png"})",
       R"(["screenshot", "out/a.png"])", ScreenshotStep{"out/a.png"}},
      {"state", R"({"do": "state", "path": "s.json"})", R"(["state", "s.json"])",
       StateStep{"s.json"}},
      {"exit ignores other keys", R"({"do": "exit", "button": [1, {"x": 2}]})", R"(["exit"])",
       ExitStep{}},
  };
  for (const Accepted& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& form : {row.object_form, row.array_form}) {
      SCOPED_TRACE(form);
      // A script is a list at the top level, so a lone step has to be wrapped: `["wait"]` becomes
      // `[["wait"]]`. Unwrapped, the array form would be read as a list whose first step is a
      // string, and refused.
      auto steps = parse_gui_script("[" + form + "]");
      // The next lines read the parsed steps, which do not exist after a refusal. This ends the
      // whole test, so rows after the first refused one are not tried.
      ASSERT_TRUE(steps.has_value()) << steps.error().text();
      ASSERT_EQ(steps->size(), 1u);
      EXPECT_EQ(steps->front(), row.step);
    }
  }
}

TEST(GuiScriptReader, StepsKeepTheirOrderAndWhiteSpaceChangesNothing) {
  // An empty list is a valid script without steps, unlike empty text, which is refused. The second
  // text uses all four JSON white-space characters.
  for (const char* text : {"[]", " \r\n\t[ ]\n "}) {
    SCOPED_TRACE(text);
    auto steps = parse_gui_script(text);
    ASSERT_TRUE(steps.has_value());
    EXPECT_TRUE(steps->empty());
  }
  // Mixes an array step and an object step, so the form is settled step by step. The final line
  // break must not count as trailing text.
  auto steps = parse_gui_script("[\n  [\"wait\", 2],\n  {\"do\": \"exit\"}\n]\n");
  ASSERT_TRUE(steps.has_value());
  ASSERT_EQ(steps->size(), 2u);
  EXPECT_EQ((*steps)[0], Step(WaitStep{2}));
  EXPECT_EQ((*steps)[1], Step(ExitStep{}));
}

struct Refused {
  const char* name;
  std::string text;
  std::string message;
  std::size_t line;
  std::size_t column;
};

// The column depends on when a mistake is noticed. A bad field value is placed at the bracket that
// ends the step: in `[{"do": "wait", "frames": 2.0}]` the number ends at column 29 and the refusal
// says 30. An unknown tag is placed at the end of the tag's value, and a syntax error at the
// character that breaks the rule.
TEST(GuiScriptReader, RefusalsNameWhatIsWrongAndWhere) {
  const std::string tags =
      "one of `key`, `text`, `click_doc`, `double_click_doc`, `drag_doc`, `drag_path_doc`, `click_px`, `hover_px`, "
      "`hover_doc`, `colors`, `zoom`, `wait`, `screenshot`, `state`, `exit`";
  // Lengths in the array-form messages leave out the tag: `["hover_px", [1, 2], 3]` holds three
  // items but is reported as length 2. These texts bring their own outer brackets, as some rows
  // test the top level itself.
  const Refused rows[] = {
      {"empty text", "", "EOF while parsing a value", 1, 0},
      {"only white space", "  \n ", "EOF while parsing a value", 2, 1},
      {"an object at the top", R"({"do": "exit"})", "invalid type: map, expected a sequence", 1, 0},
      {"a number at the top", "12", "invalid type: integer `12`, expected a sequence", 1, 2},
      {"trailing text", "[] x", "trailing characters", 1, 4},
      {"a step that is a string", R"(["exit"])",
       "invalid type: string \"exit\", expected internally tagged enum Step", 1, 7},
      {"no do", R"([{"key": "F5"}])", "missing field `do`", 1, 14},
      {"empty array step", "[[]]", "missing field `do`", 1, 3},
      {"do twice", R"([{"do": "exit", "do": "exit"}])", "duplicate field `do`", 1, 21},
      {"do not a string", R"([{"do": 3}])",
       "invalid type: integer `3`, expected variant identifier", 1, 9},
      {"capital tag", "[\n {\"do\": \"Key\", \"key\": \"F5\"}]",
       "unknown variant `Key`, expected " + tags, 2, 13},
      {"unknown key", R"([{"do": "click_doc", "at": [5, 5], "button": 1}])",
       "unknown field `button`, expected one of `at`, `shift`, `ctrl`, `right`", 1, 47},
      {"capital key", R"([{"do": "wait", "Frames": 1}])",
       "unknown field `Frames`, expected `frames`", 1, 28},
      {"key twice", R"([{"do": "wait", "frames": 1, "frames": 2}])", "duplicate field `frames`", 1,
       41},
      {"missing required", R"([{"do": "zoom", "percent": 150}])", "missing field `at`", 1, 31},
      {"array form too short", R"([["drag_doc", [0, 0]]])",
       "invalid length 1, expected struct variant Step::DragDoc with 5 elements", 1, 21},
      {"array form too long", R"([["hover_px", [1, 2], 3]])",
       "invalid length 2, expected struct variant Step::HoverPx with 1 element", 1, 24},
      {"exit with a field", R"([["exit", 1]])",
       "invalid length 1, expected unit variant Step::Exit with 0 elements", 1, 12},
      {"count as float", R"([{"do": "wait", "frames": 2.0}])",
       "invalid type: floating point `2.0`, expected u32", 1, 30},
      {"negative count", R"([{"do": "wait", "frames": -1}])",
       "invalid value: integer `-1`, expected u32", 1, 29},
      {"count too large", R"([{"do": "wait", "frames": 4294967296}])",
       "invalid value: integer `4294967296`, expected u32", 1, 37},
      {"flag as 1", R"([{"do": "key", "key": "A", "ctrl": 1}])",
       "invalid type: integer `1`, expected a boolean", 1, 37},
      {"flag as null", R"([["key", "A", null]])", "invalid type: null, expected a boolean", 1, 19},
      {"point of three", R"([{"do": "hover_doc", "at": [1, 2, 3]}])",
       "invalid length 3, expected an array of two numbers", 1, 37},
      {"point of strings", R"([{"do": "hover_doc", "at": ["1", "2"]}])",
       "invalid type: string \"1\", expected f64", 1, 38},
      {"point not an array", R"([{"do": "click_px", "at": 5}])",
       "invalid type: integer `5`, expected an array of two numbers", 1, 28},
      {"text not a string", R"([{"do": "text", "text": 5}])",
       "invalid type: integer `5`, expected a string", 1, 26},
      {"one bad step in a list",
       "[\n  {\"do\": \"wait\"},\n  {\"do\": \"wait\", \"frames\": true},\n  {\"do\": \"exit\"}\n]",
       "invalid type: boolean `true`, expected u32", 3, 32},
      {"syntax error inside a field", R"([{"do": "text", "text": "a" "b"}])", "expected `,` or `}`",
       1, 29},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.name);
    auto steps = parse_gui_script(row.text);
    // `error()` may be read only once the parse is known to have failed. The checks after it do
    // not stop the test, so a wrong message and a wrong position show up together.
    ASSERT_FALSE(steps.has_value());
    EXPECT_EQ(steps.error().message, row.message);
    EXPECT_EQ(steps.error().line, row.line);
    EXPECT_EQ(steps.error().column, row.column);
  }
}

// An `exit` step ignores the key `x`, so depth alone can get these texts refused. Ignored values
// still count towards the limit.
TEST(GuiScriptReader, NestingDeeperThanTheLimitIsRefusedWithItsPosition) {
  // The script's array and the step's object are two levels; the field adds the rest.
  auto nested = [](std::size_t levels) {
    // With `levels` 3 this gives one inner pair: `[{"do": "exit", "x": []}]`. Below 2 the unsigned
    // subtraction would wrap round.
    return "[{\"do\": \"exit\", \"x\": " + std::string(levels - 2, '[') +
           std::string(levels - 2, ']') + "}]";
  };
  auto at_limit = parse_gui_script(nested(core::json::max_nesting));
  EXPECT_TRUE(at_limit.has_value()) << at_limit.error().text();
  auto deeper = parse_gui_script(nested(core::json::max_nesting + 1));
  ASSERT_FALSE(deeper.has_value());
  EXPECT_EQ(deeper.error().message, "recursion limit exceeded");
  EXPECT_EQ(deeper.error().line, 1u);
  // The text before the nested brackets is 21 characters long. One level over the limit means
  // `max_nesting - 1` opening brackets, so the last of them, the first one too deep, stands at
  // column 21 + `max_nesting` - 1.
  EXPECT_EQ(deeper.error().column, 20u + core::json::max_nesting);
  // Far deeper input ends the same way instead of exhausting the stack.
  auto far = parse_gui_script("[[\"text\", " + std::string(100000, '[') + "]");
  ASSERT_FALSE(far.has_value());
  // Nearly all these brackets are left open, so getting this message and not one about the end of
  // the text shows that reading stopped at the limit.
  EXPECT_EQ(far.error().message, "recursion limit exceeded");
}

}  // namespace
}  // namespace kinu::app::gui_script
