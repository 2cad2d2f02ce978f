/*
 * Checks the SVG helpers by exact results: notes that merge repeats, path commands written as
 * text, contours prepared for filling, and bitmaps recoloured into PNG bytes. The note tests run
 * in steps, because folding the counts into the text changes how later notes are matched. The path
 * tests feed points through one matrix for the text and a second one for the bounding box. The
 * fill tests build contours from small helpers and look at which contours, handles and ids
 * survive. Bitmap results are decoded again, so the comparison is on pixels and not on compressed
 * bytes.
 */
#include "svg/svg.hpp"

#include "util/png.hpp"
#include "../../kinu_core/tests/non_finite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kinu::io {
namespace {

using core::Contour;
using core::PathNode;
using core::Pt;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

TEST(SvgNotes, RepeatsAreCounted) {
  SvgNotes notes;
  add_note(notes, std::string("logo"), "some text", "skipped");
  add_note(notes, std::string("other"), "some text", "skipped");
  add_note(notes, std::string("logo"), "some text", "approximated");
  add_note(notes, std::string("logo"), "some text", "skipped");
  add_note(notes, std::nullopt, "some text", "skipped");
  add_note(notes, std::string("logo"), "some text", "skipped");
  // Label, text and verb must all agree for a repeat. The six calls leave four notes, since
  // "other", "approximated" and the missing label each differ in one part, and the first note is
  // counted three times.
  ASSERT_EQ(notes.notes.size(), 4u);
  EXPECT_EQ(notes.counts, (std::vector<std::uint32_t>{3, 1, 1, 1}));
  EXPECT_EQ(svg_note_text(notes.notes[0]), "Skipped (logo): some text");
  EXPECT_EQ(svg_note_text(notes.notes[3]), "Skipped: some text");
  // The verb is put first with its initial raised, so an empty verb leaves just the colon and the
  // text.
  EXPECT_EQ(svg_note_text(SvgNote{std::nullopt, "", "bare"}), ": bare");

  append_repeat_counts(notes);
  EXPECT_EQ(notes.notes[0].text, "some text (3 times)");
  EXPECT_EQ(notes.notes[1].text, "some text");
  EXPECT_TRUE(notes.counts.empty());
  // The first fold emptied the counts, so a second one finds nothing to append and the suffix is
  // not doubled.
  append_repeat_counts(notes);
  EXPECT_EQ(notes.notes[0].text, "some text (3 times)");

  // After the fold the counts are refilled first; the extended text no longer matches a repeat.
  add_note(notes, std::string("logo"), "some text", "skipped");
  EXPECT_EQ(notes.notes.size(), 5u);
  EXPECT_EQ(notes.counts, (std::vector<std::uint32_t>{1, 1, 1, 1, 1}));
}

TEST(SvgNotes, CountsStopAtTheirMaximum) {
  SvgNotes notes;
  add_note(notes, std::nullopt, "x", "noted");
  // Starts one below the limit: the first repeat reaches the maximum and the second must stay
  // there, where plain unsigned addition would wrap to 0.
  notes.counts[0] = std::numeric_limits<std::uint32_t>::max() - 1;
  add_note(notes, std::nullopt, "x", "noted");
  add_note(notes, std::nullopt, "x", "noted");
  EXPECT_EQ(notes.counts[0], std::numeric_limits<std::uint32_t>::max());
}

TEST(SvgNotes, FoldingSkipsNotesBeyondTheCounts) {
  // Three notes but two counts. A count of 1 adds no suffix, and the third note has no count to
  // read, so folding must stop at the shorter list.
  SvgNotes notes{{{std::nullopt, "k", "x"}, {std::nullopt, "k", "y"}, {std::nullopt, "k", "z"}},
                 {1, 3}};
  append_repeat_counts(notes);
  EXPECT_EQ(notes.notes[0].text, "x");
  EXPECT_EQ(notes.notes[1].text, "y (3 times)");
  EXPECT_EQ(notes.notes[2].text, "z");
  EXPECT_TRUE(notes.counts.empty());
}

// Starts from empty path data and an identity box matrix, so the result is the text of one
// command, including the space written after it.
std::string command_text(char letter, std::vector<Pt> points, core::Affine path = {}) {
  SvgPathData data;
  svg_path_command(path, core::Affine{}, data, letter, points);
  return data.d;
}

TEST(SvgPathCommand, NumberTexts) {
  struct Case {
    double value;
    const char* text;
  };
  // Plain digits run from 0.0001 up to just below 1e15; outside that range the exponent form is
  // used. Negative zero loses its sign, and 0.1 + 0.2 keeps the 17 digits needed to read back the
  // same double.
  const Case cases[] = {
      {12.0, "12"},
      {0.5, "0.5"},
      {-3.25, "-3.25"},
      {0.0001, "0.0001"},
      {0.00009, "9e-5"},
      {0.00001, "1e-5"},
      {1e15, "1e15"},
      {999999999999999.0, "999999999999999"},
      {2.5e15, "2.5e15"},
      {-0.0, "0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-1e-7, "-1e-7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(command_text('L', {{c.value, 1.0}}), std::string("L ") + c.text + " 1 ");
  }
  // A coordinate that is not finite spoils both mapped coordinates.
  EXPECT_EQ(command_text('L', {{inf, 1.0}}), "L 0 0 ");
  EXPECT_EQ(command_text('L', {{nan, nan}}), "L 0 0 ");
}

TEST(SvgPathCommand, MapsPointsAndWidensTheBox) {
  SvgPathData data;
  const core::Affine shift{1, 0, 0, 1, 10, 0};
  const core::Affine twice{2, 0, 0, 2, 0, 0};
  // The first matrix gives the written point and the second is applied to that result for the box:
  // (1, 2) is written as 11 2 and enters the box as (22, 4).
  svg_path_command(shift, twice, data, 'M', {{1, 2}});
  svg_path_command(shift, twice, data, 'C', {{0, 0}, {3, -1}, {nan, 5}});
  svg_path_command(shift, twice, data, 'Z', {});
  EXPECT_EQ(data.d, "M 11 2 C 10 0 13 -1 0 0 Z ");
  ASSERT_TRUE(data.has_point);
  // Bounds in the doubled space; the point that is not a number left them alone.
  EXPECT_EQ(data.bounds, (core::Rect{20, -2, 26, 4}));
}

PathNode node(double x, double y, Pt hi = {}, Pt ho = {}) {
  PathNode n;
  // An id no result should contain, so the checks for 0 and 2 prove that nodes are renumbered.
  n.id = 99;
  n.p = {x, y};
  n.hi = hi;
  n.ho = ho;
  return n;
}

Contour open(std::vector<PathNode> nodes) { return Contour{std::move(nodes), false}; }

core::Paint red() { return core::Paint{core::Paint::Solid{core::Rgba8{255, 0, 0, 255}}}; }

TEST(SvgFillPath, ClosesOpenSubpathsAndFoldsARepeatedEnd) {
  const core::VectorPath triangle = svg_fill_path(
      core::FillRule::EvenOdd,
      {open({node(0, 0), node(10, 0), node(0, 10, {1, 1}), node(0, 0, {2, 3})})}, red());
  ASSERT_EQ(triangle.contours.size(), 1u);
  const Contour& c = triangle.contours[0];
  EXPECT_TRUE(c.closed);
  ASSERT_EQ(c.nodes.size(), 3u);
  EXPECT_EQ(c.nodes[0].hi, (Pt{2, 3}));  // the folded end's in-handle
  EXPECT_EQ(c.nodes[2].hi, (Pt{1, 1}));
  EXPECT_EQ(c.nodes[0].id, 0u);
  EXPECT_EQ(c.nodes[2].id, 2u);
  EXPECT_EQ(triangle.fill, red());
  EXPECT_EQ(triangle.fill_rule, core::FillRule::EvenOdd);
  EXPECT_FALSE(triangle.stroke);
  EXPECT_EQ(triangle.samples, nullptr);

  // Two nodes with a curved handle enclose area and stay two nodes once closed.
  const core::VectorPath lens =
      svg_fill_path(core::FillRule::NonZero, {open({node(0, 0, {}, {5, 5}), node(10, 0)})}, red());
  ASSERT_EQ(lens.contours.size(), 1u);
  EXPECT_TRUE(lens.contours[0].closed);
  EXPECT_EQ(lens.contours[0].nodes.size(), 2u);
}

TEST(SvgFillPath, FlatShapesGiveNothingToFill) {
  // Each subpath on a line of its own, handles included.
  const core::VectorPath flat = svg_fill_path(core::FillRule::NonZero,
                                              {open({node(0, 0), node(5, 5, {1, 1}), node(10, 10)}),
                                               Contour{{node(0, 3), node(7, 3, {-1, 0})}, true}},
                                              red());
  // Handles are offsets from their node: (7, 3) with in-handle (-1, 0) has its control point at
  // (6, 3), still on the line y = 3.
  EXPECT_TRUE(flat.contours.empty());
  EXPECT_FALSE(flat.fill);

  const core::VectorPath dropped =
      svg_fill_path(core::FillRule::NonZero,
                    {open({node(1, 1)}), open({node(4, 4), node(4, 4), node(4, 4)})}, red());
  EXPECT_TRUE(dropped.contours.empty());
}

TEST(SvgFillPath, FlatSubpathKeptBesideOneWithAreaWithIdsRunningOn) {
  const core::VectorPath both = svg_fill_path(
      core::FillRule::NonZero,
      {open({node(0, 0), node(10, 0)}), Contour{{node(0, 0), node(10, 0), node(10, 10)}, true}},
      red());
  ASSERT_EQ(both.contours.size(), 2u);
  EXPECT_EQ(both.contours[0].nodes.size(), 2u);
  // Ids count through the whole path: the flat contour takes 0 and 1, so the triangle starts at 2.
  EXPECT_EQ(both.contours[1].nodes[0].id, 2u);
  EXPECT_EQ(both.contours[1].nodes[2].id, 4u);
  EXPECT_TRUE(both.fill);
}

TEST(SvgFillPath, NotANumberNeverCountsAsTheFirstPoint) {
  // NaN compares unequal to everything, so the middle node keeps this subpath from collapsing to
  // one repeated point.
  const core::VectorPath p =
      svg_fill_path(core::FillRule::NonZero, {open({node(0, 0), node(nan, 0), node(0, 0)})}, red());
  // Not dropped as degenerate, but no usable area either.
  EXPECT_TRUE(p.contours.empty());
}

// Premultiplied pixels: opaque red-grey, half-transparent blue, fully transparent.
render::Pixmap three_pixels() {
  const std::vector<std::uint8_t> premultiplied = {200, 100, 50, 255, 0, 0, 64, 128, 0, 0, 0, 0};
  return *render::Pixmap::from_rgba(3, 1, premultiplied);
}

// Uses EXPECT with an empty result on failure, because the ASSERT macros need a function that
// returns void.
std::vector<std::uint8_t> decoded(
    const std::expected<std::vector<std::uint8_t>, std::string>& png) {
  EXPECT_TRUE(png) << (png ? "" : png.error());
  if (!png) return {};
  auto image = decode_png(*png, 16);
  EXPECT_TRUE(image);
  return image ? image->rgba : std::vector<std::uint8_t>{};
}

TEST(SvgBitmapPng, RecoloursOnlyWhenColoursChange) {
  core::ColorFx half_alpha;
  half_alpha.mul[3] = 0.5f;
  // Alpha alone is left to the image's opacity: the pixels are only made straight.
  EXPECT_EQ(decoded(svg_bitmap_png(half_alpha, three_pixels())),
            (std::vector<std::uint8_t>{200, 100, 50, 255, 0, 0, 128, 128, 0, 0, 0, 0}));

  // Keeps the halved alpha and adds offsets on a 0 to 1 scale. The blue pixel's red goes from 0 to
  // 0.5 × 255 = 127.5, stored as 128.
  core::ColorFx tint = half_alpha;
  tint.add = {0.5f, 0, 0, 0.25f};
  // Red: 200/255 + 0.5 clamps to 255; alpha 255 × 0.5 + 63.75 = 191.25 → 191, and
  // 128 × 0.5 + 63.75 = 127.75 → 128; the transparent pixel stays transparent.
  EXPECT_EQ(decoded(svg_bitmap_png(tint, three_pixels())),
            (std::vector<std::uint8_t>{255, 100, 50, 191, 128, 0, 128, 128, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace kinu::io
