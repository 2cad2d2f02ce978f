// The Classic colour popup's body: the grid's size, the rules by which a pick changes
// the edited colour, and the picker's colour model.
#include "colour_ui/panel_scope.hpp"

#include <gtest/gtest.h>

namespace kinu::app::colour_ui {
namespace {

TEST(ColourPanel, SwatchGridHeight) {
  // A closed folder is 24 high however many own swatches exist. Open, it is 28 plus 14 per row:
  // twelve default rows, then one more for each started group of 21 own swatches, so 21 still need
  // one row and 22 need two.
  EXPECT_FLOAT_EQ(swatch_grid_height(false, 50), 24);
  EXPECT_FLOAT_EQ(swatch_grid_height(true, 0), 12 * 14 + 28);
  EXPECT_FLOAT_EQ(swatch_grid_height(true, 1), 13 * 14 + 28);
  EXPECT_FLOAT_EQ(swatch_grid_height(true, 21), 13 * 14 + 28);
  EXPECT_FLOAT_EQ(swatch_grid_height(true, 22), 14 * 14 + 28);
}

TEST(ColourPanel, SwatchesReplaceAllFourBytesAndThePickerKeepsAlpha) {
  core::Rgba8 colour{10, 20, 30, 40};
  bool set = true;
  ColourTarget target{colour, &set};
  EXPECT_FALSE(apply_swatch_colour(target, {10, 20, 30, 40})) << "the same colour is no change";
  EXPECT_TRUE(apply_swatch_colour(target, {10, 20, 30, 255})) << "alpha alone differs";
  EXPECT_EQ(colour, (core::Rgba8{10, 20, 30, 255}));

  // The bytes already match here, so the true result can come only from the flag going from off to
  // on.
  set = false;
  EXPECT_TRUE(apply_swatch_colour(target, {10, 20, 30, 255}))
      << "turning the set flag on is a change";
  EXPECT_TRUE(set);

  widgets::PickerState picker;
  picker.r = 200;
  picker.g = 100;
  picker.b = 0;
  EXPECT_TRUE(apply_picker_colour(target, picker));
  EXPECT_EQ(colour, (core::Rgba8{200, 100, 0, 255})) << "the picker never changes alpha";
  EXPECT_FALSE(apply_picker_colour(target, picker));

  core::Rgba8 plain{1, 2, 3, 4};
  ColourTarget no_flag{plain};
  EXPECT_FALSE(apply_swatch_colour(no_flag, plain));
}

TEST(ColourPanel, PickerModelKeepsHueOnGreyAndSaturationOnBlack) {
  struct Case {
    const char* name;
    core::Rgba8 colour;
    float hue, saturation, value;
  };
  widgets::PickerState p;
  p.hue = 123;
  p.saturation = 0.5f;
  p.value = 0.5f;
  p.r = p.g = p.b = 1;  // computed from some other colour
  // One picker state runs through the cases in order, so each expected hue may come from the row
  // before. Grey keeps red's 0, and black keeps magenta's 360 - 60 * 128 / 255, about 329.9.
  // Moving a row changes what its neighbours must expect.
  const Case cases[] = {
      {"red", {255, 0, 0, 255}, 0, 1, 1},
      {"grey keeps the hue", {128, 128, 128, 255}, 0, 0, 128 / 255.0f},
      {"green", {0, 255, 0, 255}, 120, 1, 1},
      {"blue", {0, 0, 255, 255}, 240, 1, 1},
      {"magenta wraps past 300", {255, 0, 128, 255}, 360 - 60 * 128 / 255.0f, 1, 1},
      {"black keeps hue and saturation", {0, 0, 0, 255}, 360 - 60 * 128 / 255.0f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refresh_picker_state(p, c.colour);
    EXPECT_NEAR(p.hue, c.hue, 1e-3);
    EXPECT_NEAR(p.saturation, c.saturation, 1e-6);
    EXPECT_NEAR(p.value, c.value, 1e-6);
    EXPECT_EQ(p.r, c.colour.r);
  }
  // Bytes equal to those it came from: left alone, even when the numbers were edited since.
  p.hue = 7;
  // Only red, green and blue decide whether the state is stale. The alpha of 10 differs from the
  // last case's 255, yet the edited hue of 7 survives.
  refresh_picker_state(p, {0, 0, 0, 10});
  EXPECT_EQ(p.hue, 7);
}

}  // namespace
}  // namespace kinu::app::colour_ui
