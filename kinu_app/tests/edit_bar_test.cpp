// The edit bar's texts: the breadcrumbs of nested symbols, the typed zoom, the rotation button's
// hover text and shortcut hovers.
#include <gtest/gtest.h>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/edit_bar.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {
namespace {

TEST(EditBar, TypedZoomPercentages) {
  // An empty percent marks text that must be refused. Positive numbers outside the range are
  // clamped (0.5 to 2, 9000 to 6400) and fractions rounded (12.5 to 13), but zero and negatives
  // are errors, not raised to 2.
  const struct {
    const char* typed;
    std::optional<std::uint16_t> percent;
  } rows[] = {
      {"150 %", 150}, {" 150", 150}, {"0.5", 2},  {"9000", 6400}, {"12.5%%", 13},
      {"abc", {}},    {"0", {}},     {"-20", {}}, {"%", {}},      {"inf", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    const auto got = zoom_field_percent(row.typed);
    if (row.percent) {
      // The ASSERT stops the test before the dereference below; error() is evaluated only when the
      // check fails.
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, *row.percent);
    } else {
      ASSERT_FALSE(got);
    }
  }
  // The message quotes the typed text without its outer blanks.
  EXPECT_EQ(zoom_field_percent(" abc ").error(),
            "'abc' is not a zoom percentage; type a number such as 150.");
  EXPECT_EQ(zoom_field_percent("-20").error(),
            "'-20' is not a zoom percentage; type a number such as 150.");
}

TEST(EditBar, RotationHoverTexts) {
  const std::string still =
      "The stage is not rotated (View \u203a Rotate View rotates it); this resets the rotation.";
  EXPECT_EQ(rotation_button_hover(0), still);
  // A tiny leftover angle counts as no rotation, so the text doesn't claim a turn of 0 degrees.
  EXPECT_EQ(rotation_button_hover(1e-7), still);
  // Angles past a half turn are shown as the shorter negative one: 350 - 360 = -10.
  EXPECT_EQ(
      rotation_button_hover(350),
      "The stage is rotated -10\u00b0. Click to set the rotation back to 0\u00b0 (the zoom is kept).");
  EXPECT_EQ(
      rotation_button_hover(44.6),
      "The stage is rotated 45\u00b0. Click to set the rotation back to 0\u00b0 (the zoom is kept).");
}

TEST(EditBar, HoversNameTheFirstShortcut) {
  EXPECT_EQ(hover_with_shortcut(keymap::classic_default_keymap(), actions::ActionId::CenterStage,
                                "Center the Stage"),
            "Center the Stage (Ctrl+0)");
  EXPECT_EQ(
      hover_with_shortcut(keymap::modern_default_keymap(), actions::ActionId::ZoomIn, "Zoom in"),
      "Zoom in (Ctrl+Equals)");
  // With no shortcut bound, the label stays bare, without empty parentheses.
  EXPECT_EQ(hover_with_shortcut(keymap::Keymap{}, actions::ActionId::ZoomIn, "Zoom in"), "Zoom in");
}

TEST(EditBar, BreadcrumbsOfNestedSymbols) {
  core::Document doc = core::fixture::scene();
  auto dot = std::make_shared<core::SymbolDef>();
  dot->id = core::SymbolId{50};
  dot->name = "Dot";
  dot->kind = core::SymbolKind::MovieClip;
  // Symbol 50 must be in the document before the session is built from it, as its name and kind
  // are looked up later.
  doc.symbols.emplace(dot->id, dot);
  doc::DocSession s(doc, std::nullopt);
  EXPECT_EQ(breadcrumb_names(s), std::vector<std::string>{"Scene 1"});
  // Kinds leave out the scene, so kind i belongs to name i + 1.
  EXPECT_TRUE(breadcrumb_kinds(s).empty());

  doc::EditPathEntry into_ball;
  into_ball.timeline = core::TimelineRef::of(core::SymbolId{30});
  // The path holds the timelines passed through, the default entry being the scene; the one now
  // open is in edit_context and becomes the last crumb.
  s.edit_path = {doc::EditPathEntry{}, into_ball};
  s.edit_context = core::TimelineRef::of(core::SymbolId{50});
  EXPECT_EQ(breadcrumb_names(s), (std::vector<std::string>{"Scene 1", "Ball", "Dot"}));
  EXPECT_EQ(breadcrumb_kinds(s), (std::vector<core::SymbolKind>{core::SymbolKind::Graphic,
                                                                core::SymbolKind::MovieClip}));

  // No symbol has id 77, so the crumb falls back to the id and the trail keeps its length.
  s.edit_context = core::TimelineRef::of(core::SymbolId{77});
  EXPECT_EQ(breadcrumb_names(s), (std::vector<std::string>{"Scene 1", "Ball", "symbol 77"}));
}

}  // namespace
}  // namespace kinu::app
