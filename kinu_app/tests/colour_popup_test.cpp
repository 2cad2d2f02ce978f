// The colour panels without a window: the picker's channel model and hexadecimal text, the
// popup's tools row, size and place, the screen pick's pixel rules, the swatch grid and own
// swatches, where a colour edit goes, and the Classic tool flyout's press-and-hold latch.
#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "colour/colour_apply.hpp"
#include "colour/colour_text.hpp"
#include "colour/picker_channels.hpp"
#include "colour/swatches.hpp"
#include "colour_ui/picker.hpp"
#include "colour_ui/popup.hpp"
#include "colour_ui/screen_pick.hpp"
#include "colour_ui/tools_row.hpp"
#include "doc/session.hpp"
#include "panels_classic/tools_panel_groups.hpp"

namespace kinu::app {
namespace {

using core::Rgba8;

// The picker's channel model

TEST(ColourPicker, RedDownToBlackKeepsHueAndSaturationAndBrightnessBringsItBack) {
  // The value is 128 / 255 at first, and going back to 50 % gives 0.5 * 255 = 127.5, which rounds
  // up to the same 128. The red returns only because hue 0 and saturation 1 outlived the black.
  colour::PickerColour c;
  colour::picker_from_bytes(c, 128, 0, 0);
  EXPECT_EQ(c.hue, 0.0f);
  EXPECT_EQ(c.saturation, 1.0f);
  colour::colour_channel_set(c, colour::PickerChannel::Red, 0.0f);  // the red field set to 0
  EXPECT_EQ((colour::Rgb8{c.r, c.g, c.b}), (colour::Rgb8{0, 0, 0}));
  EXPECT_EQ(c.hue, 0.0f);
  EXPECT_EQ(c.saturation, 1.0f) << "black keeps the saturation";
  EXPECT_EQ(c.value, 0.0f);
  colour::colour_channel_set(c, colour::PickerChannel::Value, 50.0f / 100.0f);  // Brightness 50
  EXPECT_EQ((colour::Rgb8{c.r, c.g, c.b}), (colour::Rgb8{128, 0, 0}));
}

TEST(ColourPicker, HueFieldAt360ConvertsLikeRed) {
  colour::PickerColour c;
  colour::picker_from_bytes(c, 0, 255, 0);
  // A position of 1 is stored as hue 360 and not wrapped to 0, so a slider dragged to its end
  // stays there. Only the conversion to bytes treats 360 as red.
  colour::colour_channel_set(c, colour::PickerChannel::Hue, 360.0f / 360.0f);
  EXPECT_EQ(c.hue, 360.0f);
  EXPECT_EQ((colour::Rgb8{c.r, c.g, c.b}), (colour::Rgb8{255, 0, 0}));
}

TEST(ColourPicker, TheRedChannelsSquareChangesOnlyBlueAndGreen) {
  colour::PickerColour c;
  colour::picker_from_bytes(c, 90, 10, 200);
  // The square's x axis is blue, its y axis green, while red is on the bar.
  colour::colour_channel_set(c, colour::PickerChannel::Blue, 0.2f);
  // Positions scale by 255: 0.2 gives 51 and 0.8 gives 204. Red must stay at exactly 90, because a
  // component edit writes its own byte and then derives hue, saturation and value from the bytes,
  // not the other way round.
  colour::colour_channel_set(c, colour::PickerChannel::Green, 0.8f);
  EXPECT_EQ(c.r, 90);
  EXPECT_EQ(c.b, 51);
  EXPECT_EQ(c.g, 204);
}

TEST(ColourPicker, ChannelPositionsOnTheSliders) {
  // The HSV numbers and the bytes describe different colours on purpose. Each position must
  // therefore come from its own field: hue 180 / 360 = 0.5, red 51 / 255 = 0.2, green 102 / 255 =
  // 0.4.
  colour::PickerColour c{180, 0.25f, 0.5f, 51, 102, 255};
  EXPECT_FLOAT_EQ(colour::picker_channel_position(c, colour::PickerChannel::Hue), 0.5f);
  EXPECT_FLOAT_EQ(colour::picker_channel_position(c, colour::PickerChannel::Saturation), 0.25f);
  EXPECT_FLOAT_EQ(colour::picker_channel_position(c, colour::PickerChannel::Value), 0.5f);
  EXPECT_FLOAT_EQ(colour::picker_channel_position(c, colour::PickerChannel::Red), 0.2f);
  EXPECT_FLOAT_EQ(colour::picker_channel_position(c, colour::PickerChannel::Green), 0.4f);
  EXPECT_FLOAT_EQ(colour::picker_channel_position(c, colour::PickerChannel::Blue), 1.0f);
}

TEST(ColourPicker, CommittedHexTextsGiveGreenWithItsHue) {
  for (const char* text : {"0f0", "#00FF00"}) {
    SCOPED_TRACE(text);
    const auto rgb = colour::parse_colour_text(text);
    ASSERT_TRUE(rgb.has_value());
    // The state starts with unrelated numbers, so a field that the conversion failed to overwrite
    // would show up in the checks below.
    colour::PickerColour c{200, 0.1f, 0.1f, 1, 2, 3};
    colour::picker_from_bytes(c, rgb->r, rgb->g, rgb->b);
    EXPECT_EQ((colour::Rgb8{c.r, c.g, c.b}), (colour::Rgb8{0, 255, 0}));
    EXPECT_FLOAT_EQ(c.hue, 120.0f);
    EXPECT_FLOAT_EQ(c.saturation, 1.0f);
    EXPECT_FLOAT_EQ(c.value, 1.0f);
  }
}

TEST(ColourPicker, AlphaPercentages) {
  EXPECT_EQ(colour_ui::alpha_of_percent(50), 128) << "127.5 rounds up";
  // Byte 128 is 50.2 %, which rounds back to 50, so the percentage survives the trip through the
  // byte even though 50 % itself falls between two bytes.
  EXPECT_EQ(colour_ui::percent_of_alpha(128), 50);
  EXPECT_EQ(colour_ui::alpha_of_percent(100), 255);
  EXPECT_EQ(colour_ui::alpha_of_percent(0), 0);
  EXPECT_EQ(colour_ui::hex_digits(0xa1, 0x0b, 0xff), "A10BFF");
}

// The hexadecimal field's texts

TEST(HexColourField, AcceptedAndRefusedTexts) {
  // Three digits are doubled one by one, so "abc" reads as aa, bb, cc. Apart from the optional
  // hash sign and the spaces around the text, just three or six digits are a colour; four or
  // eight, which could carry an alpha, are refused.
  const struct {
    const char* text;
    std::optional<colour::Rgb8> colour;
  } rows[] = {
      {" #a1B2c3 ", colour::Rgb8{0xa1, 0xb2, 0xc3}},
      {"abc", colour::Rgb8{0xaa, 0xbb, 0xcc}},
      {"#123", colour::Rgb8{0x11, 0x22, 0x33}},
      {"#abcd", std::nullopt},
      {"#a1b2c3ff", std::nullopt},
      {"ggg", std::nullopt},
      {"#", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(colour::parse_colour_text(row.text), row.colour);
  }
}

TEST(ColourToolsRow, HexTextSetsTheBytesKeepsAlphaAndTurnsTheColourOn) {
  Rgba8 colour{1, 2, 3, 77};
  // The binding refers to the colour and edits it in place. A null flag pointer means that the
  // colour cannot be switched off, so here the bytes alone decide whether something changed.
  colour_ui::ColourBinding plain{colour, nullptr, "", true};
  EXPECT_TRUE(colour_ui::apply_hex_text(plain, "#123"));
  EXPECT_EQ(colour, (Rgba8{0x11, 0x22, 0x33, 77}));
  EXPECT_FALSE(colour_ui::apply_hex_text(plain, "#112233")) << "the same bytes";
  EXPECT_FALSE(colour_ui::apply_hex_text(plain, "not a colour"));
  EXPECT_EQ(colour, (Rgba8{0x11, 0x22, 0x33, 77}));

  bool enabled = false;
  // The colour already holds 11 22 33 from the edits above. With a flag bound, a valid text also
  // switches the colour on, and that alone counts as a change; the second call finds both the
  // bytes and the flag as wanted and returns false.
  colour_ui::ColourBinding nullable{colour, &enabled, "Fill", true};
  EXPECT_TRUE(colour_ui::apply_hex_text(nullable, "112233"))
      << "equal bytes, but the colour comes back";
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(colour_ui::apply_hex_text(nullable, "112233"));
  enabled = false;
  // The text is parsed before the flag is touched. Otherwise a half-typed value such as "#12345"
  // would bring a removed fill back.
  EXPECT_FALSE(colour_ui::apply_hex_text(nullable, "#12345"));
  EXPECT_FALSE(enabled) << "a text that is no colour changes nothing";
}

// The popup's size and place

TEST(ColourPopup, SizeFollowsTheFolderTheOwnSwatchesAndThePicker) {
  // The closed height equals the 26.4 and 3.2 of the open sum below around a closed grid of 24:
  // 26.4 + 24 + 3.2 = 53.6.
  EXPECT_FLOAT_EQ(colour_ui::colour_popup_size(false, 0, false).y, 53.6f);
  EXPECT_FLOAT_EQ(colour_ui::colour_popup_size(false, 0, false).x, 358.4f);
  const float open = colour_ui::colour_popup_size(true, 0, false).y;
  // Twelve default rows of 14 plus 28 make 196, and the popup adds 26.4 and 3.2 for 225.6. Own
  // swatches then grow it by 14 for each started row of 21, and the picker adds a fixed 170.4.
  EXPECT_FLOAT_EQ(open, 26.4f + 12 * 14 + 28 + 3.2f);
  EXPECT_FLOAT_EQ(colour_ui::colour_popup_size(true, 1, false).y, open + 14);
  EXPECT_FLOAT_EQ(colour_ui::colour_popup_size(true, 21, false).y, open + 14);
  EXPECT_FLOAT_EQ(colour_ui::colour_popup_size(true, 22, false).y, open + 28);
  EXPECT_FLOAT_EQ(colour_ui::colour_popup_size(true, 0, true).y, open + 170.4f);
}

TEST(ColourPopup, PlacedBelowItsButtonAboveNearTheBottomAndInsideTheWindow) {
  const ui::ScreenRect window{{0, 0}, {1600, 960}};
  // The position depends on the popup's size, so the size has to be known first: both the flip
  // above the button and the clamp at the right edge need it.
  const ui::Vec2 size{358.4f, 300};
  const colour_ui::PopupPlace below = colour_ui::place::BelowButton{};
  const auto at = [&](ui::ScreenRect button, const colour_ui::PopupPlace& where) {
    return colour_ui::colour_popup_position(where, button, size, window);
  };
  // The gap to the button is 3, so a bottom edge at 120 puts the popup at 123. For the button
  // ending at 820 the popup would reach 823 + 300 = 1123, past the window's 960, and so it goes
  // above, to 497.
  EXPECT_EQ(at({{100, 100}, {140, 120}}, below), (ui::Vec2{100, 123}));
  EXPECT_EQ(at({{100, 800}, {140, 820}}, below), (ui::Vec2{100, 800 - 3 - 300})) << "no room below";
  EXPECT_EQ(at({{1500, 100}, {1540, 120}}, below).x, 1600 - 358.4f) << "never past the right edge";
  // A point placement ignores the button, which is why an empty rectangle will do. The popup grows
  // upwards from the point: 500 - 300 = 200. For the point (-20, 100) both x = -20 and y = -200
  // are clamped to 0.
  EXPECT_EQ(at({}, colour_ui::place::At{{60, 500}}), (ui::Vec2{60, 200}))
      << "its bottom-left corner at the point";
  EXPECT_EQ(at({}, colour_ui::place::At{{-20, 100}}), (ui::Vec2{0, 0}))
      << "never past the top-left corner";
}

TEST(ColourPopup, OpensWithTheHueSaturationAndValueOfTheColour) {
  // A newly opened picker has no earlier state to keep, so black and grey get hue 0, and black
  // gets saturation 0 too. This differs from an edit within an open picker, where black keeps
  // both.
  const auto black = colour_ui::picker_state_of({0, 0, 0, 255});
  EXPECT_EQ(black, (colour::PickerColour{0, 0, 0, 0, 0, 0}));
  const auto grey = colour_ui::picker_state_of({77, 77, 77, 10});
  EXPECT_EQ(grey, (colour::PickerColour{0, 0, 77.0f / 255.0f, 77, 77, 77}));
  const auto blue = colour_ui::picker_state_of({0, 0, 255, 255});
  EXPECT_FLOAT_EQ(blue.hue, 240);
}

// The screen pick's pixels

TEST(ScreenPick, CanvasPixelsGiveTheirStraightColourOpaque) {
  EXPECT_EQ(colour_ui::canvas_pixel_colour({10, 20, 30, 255}), (Rgba8{10, 20, 30, 255}));
  // The pixel is premultiplied, so the colour is divided by its alpha: 64 * 255 / 128 = 127.5
  // rounds to 128, and 32 * 255 / 128 = 63.75 rounds to 64. The result is opaque whatever alpha
  // the pixel had.
  EXPECT_EQ(colour_ui::canvas_pixel_colour({64, 32, 0, 128}), (Rgba8{128, 64, 0, 255}))
      << "translucent: straight";
  EXPECT_EQ(colour_ui::canvas_pixel_colour({0, 0, 0, 0}), (Rgba8{0, 0, 0, 255}))
      << "transparent: black";
  EXPECT_EQ(colour_ui::window_pixel_colour({64, 32, 0, 128}), (Rgba8{128, 64, 0, 255}));
  // With alpha 0 there is nothing to divide by. A window pixel then keeps its bytes as they are
  // and only becomes opaque, while a canvas pixel becomes black.
  EXPECT_EQ(colour_ui::window_pixel_colour({9, 8, 7, 0}), (Rgba8{9, 8, 7, 255}));
}

TEST(ScreenPick, TheWindowPictureIsReadInPhysicalPixels) {
  ui::WindowImage image;
  image.width = 20;
  image.height = 20;
  image.rgba.assign(20 * 20 * 4, 0);
  // Rows run one after another with four bytes per pixel, so this is the offset of column 15 in
  // row 15. That is the pixel that the point (10, 10) reaches at a scale of 1.5.
  const std::size_t at = (15 * 20 + 15) * 4;
  image.rgba[at] = 200;
  image.rgba[at + 3] = 255;
  EXPECT_EQ(colour_ui::window_colour_at(image, 10, 10, 1.5f), (Rgba8{200, 0, 0, 255}))
      << "point (10, 10) at 1.5";
  // At this scale x = 14 becomes 21, beyond the 20 columns. Points past the far edges give no
  // colour, whereas negative ones are clamped to the first pixel.
  EXPECT_EQ(colour_ui::window_colour_at(image, 14, 1, 1.5f), std::nullopt) << "outside the picture";
  EXPECT_EQ(colour_ui::window_colour_at(image, -3, -3, 1.0f), (Rgba8{0, 0, 0, 255}))
      << "a negative point reads 0";
}

TEST(ScreenPick, TheCanvasPixelUnderAPoint) {
  const ui::ScreenRect canvas{{100, 50}, {300.4f, 150}};
  // The first two numbers are the canvas size in pixels, the last two the pixel in it. The size is
  // rounded, 200.4 to 200, and the position is cut down, 10.7 to 10.
  EXPECT_EQ(colour_ui::canvas_pick_pixel(canvas, {110.7f, 60}, 1.0f),
            (colour_ui::CanvasPickPixel{200, 100, 10, 10}));
  // Scaling comes before rounding: 200.4 * 2 = 400.8 gives 401 columns. Rounding the width first
  // would give 400, and the pick would disagree with the picture by one column.
  EXPECT_EQ(colour_ui::canvas_pick_pixel(canvas, {110, 60}, 2.0f),
            (colour_ui::CanvasPickPixel{401, 200, 20, 20}));
  EXPECT_EQ(colour_ui::canvas_pick_pixel(canvas, {99, 60}, 1.0f), std::nullopt);
  // The offset of 200.4 falls in column 200, but the last of the 200 columns is 199. A point
  // within the rectangle's fractional edge can thus still miss the picture.
  EXPECT_EQ(colour_ui::canvas_pick_pixel(canvas, {300.4f, 60}, 1.0f), std::nullopt)
      << "past the last pixel";
}

// Swatches

TEST(Swatches, TheDefaultPalette) {
  EXPECT_EQ(colour::default_swatch(1, 0), (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(colour::default_swatch(1, 11), (Rgba8{255, 255, 255, 255}));
  EXPECT_EQ(colour::default_swatch(3, 6), (Rgba8{0x00, 0x00, 0x99, 255}));
  EXPECT_EQ(colour::default_swatch(20, 11), (Rgba8{0xff, 0xff, 0xff, 255}));
  // Columns 0 and 2 are gaps in the palette and column 21 lies past its end; each gives no colour,
  // so callers must handle an empty result inside the grid as well.
  EXPECT_EQ(colour::default_swatch(0, 3), std::nullopt);
  EXPECT_EQ(colour::default_swatch(2, 3), std::nullopt);
  EXPECT_EQ(colour::default_swatch(21, 0), std::nullopt);
  std::size_t colours = 0;
  for (std::size_t c = 0; c < colour::swatch_columns; ++c) {
    for (std::size_t r = 0; r < colour::default_swatch_rows; ++r)
      colours += colour::default_swatch(c, r).has_value();
  }
  // Of the 21 columns, two are empty, which leaves 19 * 12 = 228 colours.
  EXPECT_EQ(colours, 228u);
  // Own swatches start below the twelve default rows and fill every column, the gaps included, so
  // 21 of them take one row and the 22nd opens another.
  EXPECT_EQ(colour::swatch_rows(0), 12u);
  EXPECT_EQ(colour::swatch_rows(21), 13u);
  EXPECT_EQ(colour::swatch_rows(22), 14u);
}

TEST(Swatches, CellsUnderThePointer) {
  const float cell = 12;
  // The position (13, 133) divided by the cell size of 12 is column 1, row 11, the palette's
  // white. The last argument is the number of own swatches, which decides how far down the grid
  // reaches.
  EXPECT_EQ(colour::swatch_at(1 * cell + 1, 11 * cell + 1, cell, 0),
            colour::SwatchPick(colour::swatch_pick::Colour{{255, 255, 255, 255}}));
  EXPECT_EQ(colour::swatch_at(0 * cell + 1, 1, cell, 0), colour::SwatchPick{})
      << "column 0 is empty";
  EXPECT_EQ(colour::swatch_at(2 * cell + 1, 1, cell, 0), colour::SwatchPick{})
      << "column 2 is empty";
  EXPECT_EQ(colour::swatch_at(21 * cell + 1, 1, cell, 0), colour::SwatchPick{});
  EXPECT_EQ(colour::swatch_at(-1, 1, cell, 0), colour::SwatchPick{});
  // Row 13 is the second own row, so column 4 is index 21 + 4 = 25, within the 30 own swatches.
  // Column 9 of the same row would be index 30, one past the list, and gives nothing.
  EXPECT_EQ(colour::swatch_at(4 * cell, 13 * cell + 2, cell, 30),
            colour::SwatchPick(colour::swatch_pick::Own{25}));
  EXPECT_EQ(colour::swatch_at(9 * cell, 13 * cell + 2, cell, 30), colour::SwatchPick{})
      << "an own cell past the list";
  // Thirty own swatches need two rows, so the grid has 14 rows and ends exactly at y = 14 * 12.
  EXPECT_EQ(colour::swatch_at(0, 14 * cell, cell, 30), colour::SwatchPick{})
      << "below the last row";
}

TEST(Swatches, AddingOwnSwatches) {
  std::vector<Rgba8> own;
  const auto added = colour::add_own_swatch(own, {255, 0, 0, 255});
  ASSERT_TRUE(std::holds_alternative<colour::SwatchAdded>(added));
  EXPECT_EQ(std::get<colour::SwatchAdded>(added).index, 0u);
  // A duplicate is refused and the list stays as it was. The comparison covers all four bytes, but
  // the message names only the six digits.
  const auto twice = colour::add_own_swatch(own, {255, 0, 0, 255});
  ASSERT_TRUE(std::holds_alternative<colour::SwatchRefused>(twice));
  EXPECT_EQ(std::get<colour::SwatchRefused>(twice).text, "#FF0000 is already in Swatches.");
  EXPECT_EQ(std::get<colour::SwatchRefused>(twice).level, notices::NoticeLevel::Info);
  EXPECT_TRUE(
      std::holds_alternative<colour::SwatchAdded>(colour::add_own_swatch(own, {255, 0, 0, 128})))
      << "alpha counts";
  EXPECT_EQ(own.size(), 2u);
  while (own.size() < 126) own.push_back({static_cast<std::uint8_t>(own.size()), 1, 2, 255});
  // The list was filled directly up to the limit of 126, six full rows of 21. The new colour is
  // not among the entries, so this refusal comes from the limit and not from the duplicate check.
  const auto full = colour::add_own_swatch(own, {9, 9, 9, 255});
  ASSERT_TRUE(std::holds_alternative<colour::SwatchRefused>(full));
  EXPECT_EQ(std::get<colour::SwatchRefused>(full).text,
            "Swatches holds at most 126 colours of your own: delete one to add another.");
  EXPECT_EQ(std::get<colour::SwatchRefused>(full).level, notices::NoticeLevel::Warn);
  EXPECT_EQ(own.size(), 126u);
}

// Where a colour edit goes

core::SharedElement closed_path(std::uint64_t id, bool filled) {
  core::SharedElement e = core::fixture::path(id, 0);
  core::VectorPath& p = core::fixture::as_path(*e);
  p.contours.front().closed = true;
  if (filled) p.fill = core::Paint{core::Paint::Linear{{0, 0}, {1, 0}, {{0.0f, {5, 6, 7, 255}}}}};
  return e;
}

// Makes a session whose document has one layer, with the elements in its key at frame 0. The
// default layers are dropped first so that layer 1 is the only one, and it is also made active.
// The next id is set to 100, above the ids the tests use, before the document is moved into the
// session. The selection keeps the order it was given.
doc::DocSession session_with(core::ElementList elements, std::vector<core::ElementId> selection) {
  core::Document doc = core::Document::create("Colours", 100, 100, 24, 1);
  doc.root.layers.clear();
  auto layer = core::fixture::layer(1, "Ink");
  layer->keys[0] = core::fixture::key(std::move(elements));
  doc.root.layers.push_back(layer);
  doc.next_id = 100;
  doc::DocSession s(std::move(doc), std::nullopt);
  s.active_layer_id = core::LayerId{1};
  s.selection = std::move(selection);
  return s;
}

TEST(ApplyColour, TargetsAreTheSelectedPathsOnly) {
  const doc::DocSession instances =
      session_with({core::fixture::instance(10, 30)}, {core::ElementId{10}});
  EXPECT_FALSE(colour::colour_targets(instances, false).has_value())
      << "instances go to the tool colours";
  const doc::DocSession none = session_with({closed_path(10, false)}, {});
  EXPECT_FALSE(colour::colour_targets(none, false).has_value());
  // The drawing order is 40, 11, 12 and the selection order is the reverse. The instance 11 is
  // skipped without spoiling the edit of the two paths beside it.
  const doc::DocSession two =
      session_with({closed_path(40, false), core::fixture::instance(11, 30), closed_path(12, true)},
                   {core::ElementId{12}, core::ElementId{11}, core::ElementId{40}});
  const auto at = colour::colour_targets(two, false);
  ASSERT_TRUE(at.has_value());
  ASSERT_EQ(at->paths.size(), 2u);
  EXPECT_EQ(at->paths[0].first, core::ElementId{40}) << "in drawing order";
  EXPECT_EQ(at->layer, core::LayerId{1});
  // The key lists the ids in ascending order, although the targets are in drawing order. Edits of
  // the same set thus share a key however the shapes were selected or stacked.
  EXPECT_EQ(colour::colour_merge_key("Fill", 7, *at), "colour_Fill_7_12_40");
}

TEST(ApplyColour, NoColourForTheToolFillKeepsItsColour) {
  prefs::Prefs prefs;
  const Rgba8 before = prefs.fill_color;
  // The middle field means "no colour". Applying it only turns the fill switch off; the 1, 2, 3
  // beside it is ignored, so the tool still has its former colour when the fill is switched on
  // again.
  const colour::ColourChange none{colour::ColourEditTarget::Fill, true, {1, 2, 3, 255}};
  colour::apply_tool_colours(prefs, std::span(&none, 1));
  EXPECT_FALSE(prefs.shape_use_fill);
  EXPECT_EQ(prefs.fill_color, before);
  // A change with a real colour does two things, storing the colour and switching the fill back
  // on. Without the second step the picked colour would have no visible effect.
  const colour::ColourChange red{colour::ColourEditTarget::Fill, false, {255, 0, 0, 255}};
  colour::apply_tool_colours(prefs, std::span(&red, 1));
  EXPECT_TRUE(prefs.shape_use_fill);
  EXPECT_EQ(prefs.fill_color, (Rgba8{255, 0, 0, 255}));
  EXPECT_TRUE(prefs.shape_use_stroke) << "the stroke untouched";
}

TEST(ApplyColour, BlackAndWhiteIsOneBatchOfTheStrokeBatchAndTheFill) {
  const doc::DocSession s = session_with({closed_path(10, false), closed_path(11, false)},
                                         {core::ElementId{10}, core::ElementId{11}});
  const auto at = colour::colour_targets(s, false);
  ASSERT_TRUE(at.has_value());
  const colour::ColourChange changes[] = {
      {colour::ColourEditTarget::Stroke, false, {0, 0, 0, 255}},
      {colour::ColourEditTarget::Fill, false, {255, 255, 255, 255}}};
  // The two changes become one command, so they are undone together. The stroke part is itself a
  // batch with a command for each of the two paths, while the fill part is a single command for
  // both, which gives two entries at the top level.
  const auto command = colour::colour_apply_command("Black and White", changes, *at, 3, 2.0);
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->merge_key, "colour_Black and White_3_10_11");
  const auto* batch = std::get_if<core::Command::Batch>(&command->command.kind);
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->label, "Black and White");
  ASSERT_EQ(batch->commands.size(), 2u);
  const auto* strokes = std::get_if<core::Command::Batch>(&batch->commands[0].kind);
  ASSERT_NE(strokes, nullptr);
  EXPECT_EQ(strokes->label, "Stroke");
  EXPECT_EQ(strokes->commands.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<core::Command::ElementSetFill>(batch->commands[1].kind));

  // With one change that yields one command, the outer batch is left out. Code that looks at the
  // result must therefore accept both a batch and a bare command.
  const colour::ColourChange fill_only{colour::ColourEditTarget::Fill, false, {1, 1, 1, 255}};
  const auto one = colour::colour_apply_command("Fill", std::span(&fill_only, 1), *at, 3, 2.0);
  ASSERT_TRUE(one.has_value());
  EXPECT_TRUE(std::holds_alternative<core::Command::ElementSetFill>(one->command.kind))
      << "one command as it is";

  // An open path is still a colour target, so the optional dereferenced below has a value. It is
  // the command that comes back empty, because no selected path can take the fill.
  core::SharedElement open = core::fixture::path(20, 0);
  const doc::DocSession opened = session_with({open}, {core::ElementId{20}});
  EXPECT_FALSE(colour::colour_apply_command("Fill", std::span(&fill_only, 1),
                                            *colour::colour_targets(opened, false), 0, 2.0)
                   .has_value())
      << "an open path gets no fill";
}

TEST(ApplyColour, TheColourATargetShows) {
  prefs::Prefs prefs;
  // With the fill switch off, the Brush and the Rectangle show the same stored colour but differ
  // in their flags. The first flag says whether the colour is on, the second whether it can be
  // removed.
  prefs.shape_use_fill = false;
  const auto none = std::optional<colour::ColourEditContext>{};
  EXPECT_EQ(
      colour::target_colour(none, colour::ColourEditTarget::Fill, prefs, tools::ToolKind::Brush),
      (colour::TargetColour{true, false, prefs.fill_color}))
      << "the Brush: a colour that cannot be removed";
  EXPECT_EQ(colour::target_colour(none, colour::ColourEditTarget::Fill, prefs,
                                  tools::ToolKind::Rectangle),
            (colour::TargetColour{false, true, prefs.fill_color}));
  // The first shape has no fill and the second has the gradient, so the search must go on past an
  // unfilled shape. The tool's own fill is off here, which proves that the answer comes from the
  // shapes.
  const doc::DocSession s = session_with({closed_path(10, false), closed_path(11, true)},
                                         {core::ElementId{10}, core::ElementId{11}});
  const auto at = colour::colour_targets(s, false);
  EXPECT_EQ(
      colour::target_colour(at, colour::ColourEditTarget::Fill, prefs, tools::ToolKind::Selection),
      (colour::TargetColour{true, true, {5, 6, 7, 255}}))
      << "the second shape's gradient by its first stop";
  EXPECT_EQ(colour::target_colour(at, colour::ColourEditTarget::Stroke, prefs,
                                  tools::ToolKind::Selection),
            (colour::TargetColour{true, true, {10, 20, 30, 255}}));
  // When no selected shape has a fill, the tool's colour is shown but marked as off, so the button
  // has a colour to offer.
  const doc::DocSession unfilled = session_with({closed_path(10, false)}, {core::ElementId{10}});
  EXPECT_EQ(
      colour::target_colour(colour::colour_targets(unfilled, false), colour::ColourEditTarget::Fill,
                            prefs, tools::ToolKind::Selection),
      (colour::TargetColour{false, true, prefs.fill_color}));
}

// The Classic tool flyout's latch, on a clock the test drives

TEST(ToolFlyout, AHoldOf045SecondsLatchesTheFlyoutAndItsReleaseChoosesNothing) {
  using namespace panels_classic;
  ToolGroupMemory memory;
  const std::size_t shapes = 4;
  // The last argument is how long the button has been held. A step does not open the flyout before
  // 0.45 seconds, but asks to be woken at 0.46: after 0.3 seconds that leaves 0.16. Without this
  // wake-up a still pointer might cause no further step.
  FlyoutHold step = flyout_hold_step(memory, shapes, 0.0);
  EXPECT_FALSE(step.open);
  ASSERT_TRUE(step.wake_after_secs.has_value());
  EXPECT_NEAR(*step.wake_after_secs, 0.46, 1e-9) << "the repaint lands just past the threshold";
  step = flyout_hold_step(memory, shapes, 0.3);
  EXPECT_FALSE(step.open);
  EXPECT_NEAR(*step.wake_after_secs, 0.16, 1e-9);
  EXPECT_FALSE(memory.latched);
  step = flyout_hold_step(memory, shapes, 0.45);
  EXPECT_TRUE(step.open);
  EXPECT_TRUE(memory.latched);
  EXPECT_EQ(memory.latched_group, shapes);
  // The latch set at 0.45 stops later steps of the same hold from opening the flyout again.
  step = flyout_hold_step(memory, shapes, 0.9);
  EXPECT_FALSE(step.open) << "opened once per hold";
  // The click has to be asked about before the release clears the latch. In the other order,
  // letting go after a hold would also choose the group's tool.
  EXPECT_FALSE(click_chooses(memory, shapes)) << "the release that ends the hold";
  EXPECT_TRUE(click_chooses(memory, 0)) << "another group's click";
  flyout_release(memory, 0);
  EXPECT_TRUE(memory.latched) << "only its own group's release clears it";
  flyout_release(memory, shapes);
  EXPECT_FALSE(memory.latched);
  EXPECT_TRUE(click_chooses(memory, shapes));
  EXPECT_FALSE(flyout_hold_step(memory, shapes, std::nullopt).open) << "not held";
}

}  // namespace
}  // namespace kinu::app
