// Colour text, the HSV conversion and the picker's channels; the Pen tool's path, the bucket's gap
// labels and the free-transform handle text.
#include "colour/colour_text.hpp"
#include "colour/picker_channels.hpp"
#include "tools/pen_path.hpp"
#include "tools/tool_texts.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

TEST(ColourText, HexadecimalColours) {
  struct Row {
    const char* text;
    std::optional<colour::Rgb8> colour;
  };
  // Only white space at the ends is trimmed, including the no-break and em spaces, while a space
  // between digits is refused. "+f0000" has six characters, but a sign is no digit even if a
  // number parser would take it. A doubled digit is 17 times its value, so "f80" gives 255, 136,
  // 0.
  const Row rows[] = {
      {" \t#1A2b3C \n", colour::Rgb8{26, 43, 60}},
      {"abc", colour::Rgb8{170, 187, 204}},
      {"#f80", colour::Rgb8{255, 136, 0}},
      {"000000", colour::Rgb8{0, 0, 0}},
      {"\u00a0#FFFFFF\u2003", colour::Rgb8{255, 255, 255}},
      {"#12345", std::nullopt},
      {"12345g", std::nullopt},
      {"+f0000", std::nullopt},
      {"##fff", std::nullopt},
      {"#ff\u00e9", std::nullopt},
      {"f\u00e9f", std::nullopt},
      {"#1a2b3c4d", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"f 8 0", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(colour::parse_colour_text(row.text), row.colour);
  }
}

TEST(ColourText, HexadecimalRoundTrip) {
  for (int v = 0; v < 256; v += 15) {
    // Eight characters hold the hash sign, six digits and the terminating zero exactly. The middle
    // pair is written in capitals and the others in small letters, so one text mixes both.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02X%02x", v, 255 - v, v / 2);
    SCOPED_TRACE(text);
    EXPECT_EQ(colour::parse_colour_text(text),
              (colour::Rgb8{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
                            static_cast<std::uint8_t>(v / 2)}));
  }
}

TEST(ColourText, HsvToRgb) {
  struct Row {
    float h, s, v;
    colour::Rgb8 rgb;
  };
  // Hues outside 0 to 360 are wrapped: 720 + 90 acts as 90. For 210, 0.5, 0.8 the largest
  // component is 0.8 (204), the smallest 0.8 * 0.5 = 0.4 (102), and the middle one lies halfway at
  // 0.6 (153). The tiny negative hue becomes exactly 360 when a full turn is added in float, so
  // the conversion must accept 360 after wrapping too.
  const Row rows[] = {
      {0, 1, 1, {255, 0, 0}},
      {60, 1, 1, {255, 255, 0}},
      {120, 1, 1, {0, 255, 0}},
      {180, 1, 1, {0, 255, 255}},
      {240, 1, 1, {0, 0, 255}},
      {300, 1, 1, {255, 0, 255}},
      {360, 1, 1, {255, 0, 0}},
      {-120, 1, 1, {0, 0, 255}},
      {0, 0, 0.5f, {128, 128, 128}},
      {30, 1, 1, {255, 128, 0}},
      {210, 0.5f, 0.8f, {102, 153, 204}},
      {720 + 90, 1, 0.5f, {64, 128, 0}},
      {-1e-6f, 1, 1, {255, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.h << " " << row.s << " " << row.v);
    EXPECT_EQ(colour::hsv_to_rgb8(row.h, row.s, row.v), row.rgb);
  }
  EXPECT_EQ(colour::hsv_to_rgb8(-120, 1, 1), colour::hsv_to_rgb8(240, 1, 1));
  EXPECT_EQ(colour::hsv_to_rgb8(std::numeric_limits<float>::quiet_NaN(), 1, 1),
            (colour::Rgb8{255, 0, 0}))
      << "no hue reads as 0";
}

// Puts red in the lowest byte, then green and blue, and leaves the top byte zero. This is the
// layout that colour_channel_set returns, so the tests can compare its result with plain bytes.
std::uint32_t packed(colour::Rgb8 c) {
  return std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16;
}

TEST(PickerChannels, ValueDownToBlackAndBackKeepsTheHue) {
  colour::PickerColour c{0, 1, 1, 255, 0, 0};
  EXPECT_EQ(colour::colour_channel_set(c, colour::PickerChannel::Value, 0.0f), 0u);
  EXPECT_EQ(c.hue, 0.0f);
  EXPECT_EQ(c.saturation, 1.0f);
  EXPECT_EQ(colour::colour_channel_set(c, colour::PickerChannel::Value, 1.0f), packed({255, 0, 0}));
  // Through the components: black keeps hue and saturation.
  colour::PickerColour d{200, 0.75f, 0.5f, 0, 0, 0};
  // The bytes are already black while the stored value is still 0.5. Setting a component derives
  // the HSV numbers from the bytes, so the value drops to 0; hue and saturation cannot be told
  // from black and stay.
  colour::colour_channel_set(d, colour::PickerChannel::Red, 0.0f);
  EXPECT_EQ(d.hue, 200.0f);
  EXPECT_EQ(d.saturation, 0.75f);
  EXPECT_EQ(d.value, 0.0f);
}

TEST(PickerChannels, GreyKeepsTheHueAndLosesSaturation) {
  colour::PickerColour c{120, 1, 1, 0, 255, 0};
  colour::colour_channel_set(c, colour::PickerChannel::Red, 1.0f);
  EXPECT_EQ(c.hue, 60.0f) << "yellow";
  // Yellow plus full blue is white. The largest and smallest components are then equal, so the
  // saturation is 0 and no hue can be derived; the 60 from the step before remains.
  const std::uint32_t rgb = colour::colour_channel_set(c, colour::PickerChannel::Blue, 1.0f);
  EXPECT_EQ(rgb, packed({255, 255, 255}));
  EXPECT_EQ(c.hue, 60.0f);
  EXPECT_EQ(c.saturation, 0.0f);
  EXPECT_EQ(c.value, 1.0f);
}

TEST(PickerChannels, ChannelPositions) {
  struct Row {
    const char* name;
    colour::PickerColour start;
    colour::PickerChannel channel;
    float x;
    colour::PickerColour after;
  };
  // Hue, saturation and value rows recompute the bytes, and component rows recompute the HSV
  // numbers. Positions are clamped to 0 to 1 before use, and half of 255 rounds up to 128, so the
  // value becomes 128 / 255 and not 0.5. In the last row the hue is 240 + 60 * 255 / 255 = 300.
  const Row rows[] = {
      {"hue 1 is a full turn",
       {0, 1, 1, 255, 0, 0},
       colour::PickerChannel::Hue,
       1.0f,
       {360, 1, 1, 255, 0, 0}},
      {"hue a third",
       {0, 1, 1, 255, 0, 0},
       colour::PickerChannel::Hue,
       1.0f / 3.0f,
       {120, 1, 1, 0, 255, 0}},
      {"saturation clamped",
       {240, 1, 1, 0, 0, 255},
       colour::PickerChannel::Saturation,
       -2.0f,
       {240, 0, 1, 255, 255, 255}},
      {"half a component rounds up",
       {0, 0, 0, 0, 0, 0},
       colour::PickerChannel::Green,
       0.5f,
       {120, 1, 128.0f / 255.0f, 0, 128, 0}},
      {"value above 1 clamped",
       {0, 1, 0, 0, 0, 0},
       colour::PickerChannel::Value,
       7.0f,
       {0, 1, 1, 255, 0, 0}},
      {"not a number counts as 0",
       {0, 1, 1, 255, 0, 0},
       colour::PickerChannel::Red,
       std::numeric_limits<float>::quiet_NaN(),
       {0, 1, 0, 0, 0, 0}},
      {"blue wins over red",
       {0, 0, 1, 255, 255, 255},
       colour::PickerChannel::Green,
       0.0f,
       {300, 1, 1, 255, 0, 255}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    colour::PickerColour c = row.start;
    const std::uint32_t rgb = colour::colour_channel_set(c, row.channel, row.x);
    EXPECT_EQ(c, row.after);
    // The returned number must agree with the bytes left in the state, so a caller may use either.
    EXPECT_EQ(rgb, packed({c.r, c.g, c.b}));
  }
}

TEST(PickerChannels, ComponentsSurviveAHsvRoundTrip) {
  // Setting a component recomputes hue, saturation and value; setting the value again from them
  // gives the components back.
  for (int r = 0; r < 256; r += 51) {
    for (int g = 0; g < 256; g += 85) {
      for (int b = 0; b < 256; b += 17) {
        // Red and green are put in directly and blue is left at 0, so that setting blue is the
        // step that fills in the HSV numbers, which start at zero.
        colour::PickerColour c{0, 0, 0, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                               0};
        colour::colour_channel_set(c, colour::PickerChannel::Blue, static_cast<float>(b) / 255.0f);
        // Writing the value back unchanged still rebuilds all three bytes from the HSV numbers. A
        // rounding error in either direction would show here as a byte off by one.
        const std::uint32_t again =
            colour::colour_channel_set(c, colour::PickerChannel::Value, c.value);
        SCOPED_TRACE(::testing::Message() << r << "," << g << "," << b);
        EXPECT_EQ(again, packed({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(b)}));
      }
    }
  }
}

// Makes n nodes on a line, at (0, 0), (10, 5), (20, 10) and so on, each with an incoming handle of
// (-3, -1) and an outgoing one of (3, 1). The ids start at 40 so that a test can see them being
// renumbered from 0.
std::vector<core::PathNode> nodes(std::size_t n) {
  std::vector<core::PathNode> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 10.0 * static_cast<double>(i);
    out.push_back(
        core::PathNode{static_cast<std::uint32_t>(40 + i), {x, x * 0.5}, {-3, -1}, {3, 1}, 0.5f});
  }
  return out;
}

const core::Rgba8 ink{10, 20, 30, 255};
const core::Rgba8 wash{200, 100, 50, 128};

TEST(PenPath, OpenPathsLoseTheirOuterHandles) {
  // Fewer than two nodes make no path, and the closed flag does not change that for an empty list.
  EXPECT_FALSE(tools::pen_path_to_vector_path(nodes(1), false, {}));
  EXPECT_FALSE(tools::pen_path_to_vector_path({}, true, {}));
  // Both switches are on, so the missing fill below is due to the path being open and not to the
  // settings.
  const tools::PenShapeSettings settings{3.5, ink, wash, true, true};
  const auto path = tools::pen_path_to_vector_path(nodes(2), false, settings);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->id, core::ElementId{0});
  ASSERT_EQ(path->contours.size(), 1u);
  const core::Contour& c = path->contours[0];
  EXPECT_FALSE(c.closed);
  const std::vector<core::PathNode> want{{0, {0, 0}, {}, {3, 1}, 0.5f},
                                         {1, {10, 5}, {-3, -1}, {}, 0.5f}};
  EXPECT_EQ(c.nodes, want) << "ids renumbered, the dragged outer handles dropped";
  EXPECT_FALSE(path->fill) << "an open path has no fill";
  ASSERT_TRUE(path->stroke);
  // Only paint and width are set; the rest stays at the defaults of StrokeStyle. Comparing the
  // whole struct means that a further field set by the pen would fail the test.
  core::StrokeStyle stroke;
  stroke.paint = core::Paint{core::Paint::Solid{ink}};
  stroke.width = 3.5;
  EXPECT_EQ(*path->stroke, stroke)
      << "round caps and joins, miter 4, no variable width, tapers or nib";
  EXPECT_EQ(path->fill_rule, core::FillRule::NonZero);
  EXPECT_EQ(path->samples, nullptr);
}

TEST(PenPath, ClosedPathsByTheShapeSwitches) {
  struct Row {
    const char* name;
    bool use_stroke, use_fill;
    bool stroked, filled;
  };
  // With both switches off the path still gets a stroke, since otherwise the drawn shape would be
  // invisible.
  const Row rows[] = {
      {"both", true, true, true, true},
      {"fill only", false, true, false, true},
      {"stroke only", true, false, true, false},
      {"neither: still a stroke", false, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto path = tools::pen_path_to_vector_path(
        nodes(3), true, {2.0, ink, wash, row.use_stroke, row.use_fill});
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->contours[0].closed);
    // The first node's incoming handle shapes the segment that closes the path, so it must not be
    // dropped as it is on an open path.
    EXPECT_EQ(path->contours[0].nodes.front().hi, (core::Pt{-3, -1}))
        << "a closed path keeps every handle";
    EXPECT_EQ(path->stroke.has_value(), row.stroked);
    ASSERT_EQ(path->fill.has_value(), row.filled);
    if (row.filled) {
      EXPECT_EQ(*path->fill, core::Paint{core::Paint::Solid{wash}});
    }
  }
}

TEST(PenPath, StrokeWidthHasAFloor) {
  // Widths below 0.1 are raised to it. Not-a-number needs care, because each ordered comparison
  // with it is false: a plain test for "less than 0.1" would let it through.
  for (const double width : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), 0.05}) {
    SCOPED_TRACE(width);
    const auto path =
        tools::pen_path_to_vector_path(nodes(2), false, {width, ink, wash, true, true});
    ASSERT_TRUE(path && path->stroke);
    EXPECT_EQ(path->stroke->width, 0.1);
  }
  EXPECT_EQ(
      tools::pen_path_to_vector_path(nodes(2), false, {0.25, ink, wash, true, true})->stroke->width,
      0.25);
}

TEST(ToolTexts, GapLabels) {
  struct Row {
    double px;
    const char* label;
  };
  // A named size matches within a small tolerance: 1e-10 away from 6 still gets the name, 1e-5
  // away does not. Other sizes are written as the number itself, without a trailing ".0".
  const Row rows[] = {
      {0, "Don't close gaps"},   {-0.0, "Don't close gaps"},
      {6, "Close small gaps"},   {6.0000000001, "Close small gaps"},
      {16, "Close medium gaps"}, {40 - 1e-10, "Close large gaps"},
      {5.9, "5.9 px"},           {3, "3 px"},
      {2.5, "2.5 px"},           {6.00001, "6.00001 px"},
      {100, "100 px"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.px);
    EXPECT_EQ(tools::gap_size_label(row.px), row.label);
  }
}

TEST(ToolTexts, TransformHandles) {
  using H = tools::TransformHandle;
  EXPECT_EQ(tools::transform_handle_text({H::Move{}}), "Move");
  EXPECT_EQ(tools::transform_handle_text({H::Rotate{}}), "Rotate");
  // Unlike the gap labels, these texts keep ".0" on whole numbers and the sign of a negative zero.
  // Very large values switch to an exponent, as in 1e20.
  EXPECT_EQ(tools::transform_handle_text({H::Scale{1.0, -0.5}}), "Scale { ax: 1.0, ay: -0.5 }");
  EXPECT_EQ(tools::transform_handle_text({H::Skew{0.0, 0.1}}), "Skew { ax: 0.0, ay: 0.1 }");
  EXPECT_EQ(tools::transform_handle_text({H::Scale{-0.0, 1e20}}), "Scale { ax: -0.0, ay: 1e20 }");
  EXPECT_EQ(tools::transform_handle_text(
                {H::Skew{std::numeric_limits<double>::infinity(), std::nan("")}}),
            "Skew { ax: inf, ay: NaN }");
}

}  // namespace
}  // namespace kinu::app
