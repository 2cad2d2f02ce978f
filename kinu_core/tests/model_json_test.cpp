// The JSON form of the model: payload readers with their failure texts, the document reader's
// rules, the compact writer and the fingerprint, and round trips of every record.
#include "model_json.hpp"
#include "model_json_helpers.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "json_record.hpp"

namespace kinu::core {
namespace {

using namespace json_test;

// One row of a table for expect_cases. The expected text is written out in full, so any change in
// a reader's wording shows up as a failed row.
struct Case {
  const char* json;
  const char* result;  // "ok" or the failure text
};

// T has to be named at the call, since nothing in the arguments gives it away. Each row goes
// through payload_failure, which parses the text first and answers "bad fixture: ..." when it is
// not JSON, so a mistyped row cannot pass for an expected reader failure. It also checks that the
// failure carries no position.
template <class T>
void expect_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    // Every row fails at the same EXPECT line, so the trace is what tells which JSON text was
    // being read.
    SCOPED_TRACE(c.json);
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    EXPECT_EQ(payload_failure<T>(c.json), c.result);
  }
}

// Generic record and tagged-record rules

TEST(PayloadRecords, ObjectAndArrayForms) {
  // The two array lengths fail differently: [24] is too short and the message names the struct and
  // its size, while [24, 1, 9] is too long and the message speaks only of elements in sequence. A
  // number written 24.0 is a floating point value to the reader and is refused for a u32, whole or
  // not.
  const Case fps[] = {
      {R"({"num": 30000, "den": 1001})", "ok"},
      {R"({"num": 24, "den": 0})", "ok"},
      {R"({"num": 24})", "missing field `den`"},
      {R"({})", "missing field `num`"},
      {R"({"num": 24.0, "den": 1})", "invalid type: floating point `24.0`, expected u32"},
      {R"([24, 1])", "ok"},
      {R"([24])", "invalid length 1, expected struct Fps with 2 elements"},
      {R"([])", "invalid length 0, expected struct Fps with 2 elements"},
      {R"([24, 1, 9])", "invalid length 3, expected 2 elements in sequence"},
      {R"("24")", "invalid type: string \"24\", expected struct Fps"},
      {R"(true)", "invalid type: boolean `true`, expected struct Fps"},
      {R"({"num": 24, "den": 1, "extra": ["a", "b"]})", "ok"},  // an unknown key is never looked at
      {R"({"den": "x"})",
       "invalid type: string \"x\", expected u32"},  // a bad value before a missing key
  };
  expect_cases<Fps>(fps);
  // Both forms must give the same value, the array taking its elements in field order. Only the
  // form is checked: a den of 0 passes in the table above.
  EXPECT_EQ(payload<Fps>(R"({"num": 30000, "den": 1001})"), (Fps{30000, 1001}));
  EXPECT_EQ(payload<Fps>(R"([24, 1])"), (Fps{24, 1}));
}

// Only x and y are required. The other two fields have defaults, 1.0 and 0.0, which apply when the
// key is absent; a null is a value of the wrong type and not a way to ask for the default.
TEST(PayloadRecords, CameraStateDefaultsAndKeyOrder) {
  // [10] fails because y, the second required field, has no element. For the last row the payload
  // tree gives its keys in sorted order, so the "b" of x is reported although y stands first in
  // the text; the document reader goes by text order instead.
  const Case cases[] = {
      {R"({"x": 0, "y": 0, "zoom": null})", "invalid type: null, expected f64"},
      {R"({"y": 5})", "missing field `x`"},
      {R"([10])", "invalid length 1, expected struct CameraState with 4 elements"},
      {R"([1, 2, 3, 4, 5])", "invalid length 5, expected 4 elements in sequence"},
      {R"({"y": "a", "x": "b"})", "invalid type: string \"b\", expected f64"},  // smaller key first
  };
  expect_cases<CameraState>(cases);
  EXPECT_EQ(payload<CameraState>(R"({"x": 0, "y": 0})"), (CameraState{0, 0, 1.0, 0.0}));
  EXPECT_EQ(payload<CameraState>(R"({"x": 0, "y": 0, "zoom": 2})"), (CameraState{0, 0, 2.0, 0.0}));
  // An array may stop anywhere after the last required field: three elements set zoom to 1.5 and
  // leave the fourth field at 0.0, two leave both at their defaults.
  EXPECT_EQ(payload<CameraState>(R"([10, 20, 1.5])"), (CameraState{10, 20, 1.5, 0.0}));
  EXPECT_EQ(payload<CameraState>(R"([0, 0])"), (CameraState{0, 0, 1.0, 0.0}));
}

TEST(PayloadRecords, ColorEffectsAndGuides) {
  // A fixed-size array has two wordings as well: three numbers give "expected an array of length
  // 4", five give "expected 4 elements in sequence". A single number is not spread over the four
  // places.
  const Case fx[] = {
      {R"({"mul": [1, 1, 1], "add": [0, 0, 0, 0]})",
       "invalid length 3, expected an array of length 4"},
      {R"({"mul": [1, 1, 1, 1, 1], "add": [0, 0, 0, 0]})",
       "invalid length 5, expected 4 elements in sequence"},
      {R"({"add": [0, 0, 0, 0]})", "missing field `mul`"},
      {R"({"mul": 1, "add": [0, 0, 0, 0]})",
       "invalid type: integer `1`, expected an array of length 4"},
  };
  expect_cases<ColorFx>(fx);
  // Pins the defaults of ColorFx: four ones in mul and four zeros in add. Other expectations below
  // lean on ColorFx{} meaning this.
  EXPECT_EQ(payload<ColorFx>(R"({"mul": [1, 1, 1, 1], "add": [0, 0, 0, 0]})"), ColorFx{});
  // With two names the message joins them by "or"; lists of three or more, as for LineCap below,
  // are introduced by "expected one of".
  const Case guides[] = {
      {R"({"axis": "diagonal", "pos": 1})",
       "unknown variant `diagonal`, expected `horizontal` or `vertical`"},
      {R"({"pos": 1})", "missing field `axis`"},
  };
  expect_cases<Guide>(guides);
  EXPECT_EQ(payload<Guide>(R"({"axis": "vertical", "pos": 120.5})"),
            (Guide{GuideAxis::Vertical, 120.5}));
  // Inside the array form an enumeration is still given by its name, and the integer 40 is
  // accepted where an f64 is wanted.
  EXPECT_EQ(payload<Guide>(R"(["horizontal", 40])"), (Guide{GuideAxis::Horizontal, 40.0}));
}

// Numbers, texts, colours, points and lists

TEST(PayloadValues, ColourTexts) {
  // The optional decides which half of the loop below runs: with a colour the value is compared
  // and failure is not looked at, without one the reading must fail with that text.
  struct ColourCase {
    const char* json;
    std::optional<Rgba8> colour;
    const char* failure;
  };
  const ColourCase cases[] = {
      {R"("#FF8000")", Rgba8{255, 128, 0, 255}, ""},
      {R"(" ff8000 ")", Rgba8{255, 128, 0, 255}, ""},
      {R"("#ff800080")", Rgba8{255, 128, 0, 128}, ""},
      {R"("ff8000ff")", Rgba8{255, 128, 0, 255}, ""},
      {"\"\\u00a0#ff8000\\u3000\"", Rgba8{255, 128, 0, 255},
       ""},                                        // Unicode white space at the ends
      {R"("#+f+0+8")", Rgba8{15, 0, 8, 255}, ""},  // a plus sign and one digit is a pair
      {R"("#f80")", std::nullopt, "invalid color '#f80'"},
      {R"("##ff8000")", std::nullopt, "invalid color '##ff8000'"},
      {R"("#ff80001")", std::nullopt, "invalid color '#ff80001'"},
      {R"("#ff80\u00e9")", std::nullopt, "invalid color '#ff80\u00e9'"},
      {R"("#f+8000")", std::nullopt, "invalid color '#f+8000'"},
      {R"("# ff8000")", std::nullopt, "invalid color '# ff8000'"},
      {R"("")", std::nullopt, "invalid color ''"},
      {R"(12)", std::nullopt, "invalid type: integer `12`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto v = json::parse(c.json);
    // The value is dereferenced on the next line, so the test has to stop here if the row is not
    // valid JSON.
    ASSERT_TRUE(v);
    auto colour = read_payload<Rgba8>(*v);
    if (c.colour) {
      // The streamed message is evaluated only when the assertion fails, so error() is not asked
      // of a reading that succeeded.
      ASSERT_TRUE(colour) << colour.error().message;
      EXPECT_EQ(*colour, *c.colour);
    } else {
      // Must be an ASSERT, because error() on the next line has a meaning only for a failed
      // reading.
      ASSERT_FALSE(colour);
      EXPECT_EQ(colour.error().message, c.failure);
    }
  }
  // The writer has one form where the reader takes several: a leading #, small letters and two
  // digits for each channel, so 1 becomes 01. Alpha is left out at 255 and written otherwise, as
  // 80 for 128 and 00 for 0. A colour read from " ff8000 " therefore does not come back as the
  // same text.
  EXPECT_EQ(compact(Rgba8{255, 128, 0, 255}), R"("#ff8000")");
  EXPECT_EQ(compact(Rgba8{255, 128, 0, 128}), R"("#ff800080")");
  EXPECT_EQ(compact(Rgba8{1, 2, 3, 0}), R"("#01020300")");
}

TEST(PayloadValues, PointsPenSamplesAndLists) {
  // Points are tuples and not records: the object form with x and y is refused, and so the
  // messages speak of a tuple of size 2 and name no struct.
  const Case points[] = {
      {R"([1])", "invalid length 1, expected a tuple of size 2"},
      {R"([])", "invalid length 0, expected a tuple of size 2"},
      {R"(["a", 2])", "invalid type: string \"a\", expected f64"},
      {R"([1, 2, 3])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"x": 1, "y": 2})", "invalid type: map, expected a tuple of size 2"},
  };
  expect_cases<Pt>(points);
  EXPECT_EQ(payload<Pt>("[1, 2.5]"), (Pt{1.0, 2.5}));

  // The third element is an f32 while a point's are f64, and the message names the type wanted at
  // that place. No element has a default, so five are too few.
  const Case samples[] = {
      {R"([0, 0, 0.5, 0, 0])", "invalid length 5, expected a tuple of size 6"},
      {R"([0, 0, "x", 0, 0, 0])", "invalid type: string \"x\", expected f32"},
      {R"([0, 0, 0.5, 0, 0, 16, 1])", "invalid length 7, expected 6 elements in sequence"},
  };
  expect_cases<PenSample>(samples);
  EXPECT_EQ(payload<PenSample>("[10, 20, 0.5, 0, 0, 16]"),
            (PenSample{10, 20, 0.5f, 0.0f, 0.0f, 16.0}));

  // A bare list has no record type for payload_failure to read, so the list codec is run over the
  // tree directly. The parse result is dereferenced unchecked, so the texts passed in must be
  // valid JSON.
  auto ids = [](const char* text) {
    auto r = json::read_tree(*json::parse(text), json::list_of(json::u64_codec));
    return r ? std::string("ok") : r.error().message;
  };
  EXPECT_EQ(ids("[1, 2]"), "ok");
  // A negative integer is the right kind of value but out of range, hence "invalid value"; a
  // number of another kind, such as 1.5, gives "invalid type".
  EXPECT_EQ(ids("[1, -2]"), "invalid value: integer `-2`, expected u64");
  EXPECT_EQ(ids("{}"), "invalid type: map, expected a sequence");
  // Keys that look like indices do not turn an object into a list.
  EXPECT_EQ(ids(R"({"0": 1})"), "invalid type: map, expected a sequence");
}

// Enumerations

TEST(PayloadEnums, NamesAndOneKeyObjects) {
  const Case fill_rule[] = {
      {R"("even_odd")", "ok"},
      {R"({"even_odd": null})", "ok"},
      {R"({"even_odd": {}})", "ok"},
      {R"("even\u005fodd")", "ok"},
      {R"("Even_Odd")", "unknown variant `Even_Odd`, expected `non_zero` or `even_odd`"},
      {R"("EVEN_ODD")", "unknown variant `EVEN_ODD`, expected `non_zero` or `even_odd`"},
      {R"(" even_odd")", "unknown variant ` even_odd`, expected `non_zero` or `even_odd`"},
      {R"({"even_odd": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"even_odd": []})", "invalid type: sequence, expected unit"},
      {R"({"nonzero": 1})", "unknown variant `nonzero`, expected `non_zero` or `even_odd`"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"non_zero": null, "even_odd": null})",
       "invalid value: map, expected map with a single key"},
      {R"(1)", "invalid type: integer `1`, expected string or map"},
      {R"(null)", "invalid type: null, expected string or map"},
  };
  expect_cases<FillRule>(fill_rule);
  // The table above shows only that this form is accepted; here the value it yields is checked
  // too.
  EXPECT_EQ(payload<FillRule>(R"({"even_odd": {}})"), FillRule::EvenOdd);
  EXPECT_EQ(payload<LoopMode>(R"("play_once_reverse")"), LoopMode::PlayOnceReverse);
  // The failure lists the names in the order of the name table, so reordering that table changes
  // the text.
  EXPECT_EQ(
      payload_failure<LoopMode>(R"("reverse_play_once")"),
      "unknown variant `reverse_play_once`, expected one of `loop`, `play_once`, `single_frame`, `loop_reverse`, "
      "`play_once_reverse`");
  EXPECT_EQ(payload<AlignOp>(R"("match_size")"), AlignOp::MatchSize);
  // Ties the enumerator's number to the name list checked next, where match_size is the fifteenth
  // name, at position 14 counted from 0. Adding or moving an operation in one place and not in the
  // other would break this pairing.
  EXPECT_EQ(static_cast<int>(AlignOp::MatchSize), 14);
  EXPECT_EQ(
      payload_failure<AlignOp>(R"("centre")"),
      "unknown variant `centre`, expected one of `left`, `horizontal_center`, `right`, `top`, `vertical_center`, "
      "`bottom`, `distribute_left`, `distribute_horizontal_center`, `distribute_right`, `distribute_top`, "
      "`distribute_vertical_center`, `distribute_bottom`, `match_width`, `match_height`, `match_size`, "
      "`space_horizontally`, `space_vertically`");
  EXPECT_EQ(payload_failure<LineCap>(R"("flat")"),
            "unknown variant `flat`, expected one of `butt`, `round`, `square`");
  EXPECT_EQ(payload<BlendMode>(R"("add")"), BlendMode::Add);
  EXPECT_EQ(payload<CameraRepairHow>(R"("whole_stage")"), CameraRepairHow::WholeStage);
  EXPECT_EQ(enum_name(LayerKind::Camera), "camera");
  EXPECT_EQ(enum_name(ArrangeOp::Backward), "backward");
  EXPECT_EQ(compact(LayerKind::Camera), R"("camera")");  // never the one-key object form

  // Runs read_unit_enum by itself on a list of names. It answers with the position of the name in
  // that list and not with an enumerator: visible_layers stands second, so 1 is expected.
  const auto one_key = json::parse(R"({"visible_layers": null})");
  ASSERT_TRUE(one_key);
  json::TreeSlot slot(*one_key);
  auto position = json::read_unit_enum(slot, sample_scope_names);
  ASSERT_TRUE(position);
  EXPECT_EQ(*position, 1u);
}

// A reference mixes both kinds of variant: root carries nothing and may be a bare name, symbol
// carries a u64 and needs the one-key object.
TEST(PayloadEnums, TimelineReferences) {
  // As with the colours, an empty ref means that the reading must fail with the given text.
  struct RefCase {
    const char* json;
    std::optional<TimelineRef> ref;
    const char* failure;
  };
  // The bare "symbol" is a known name without its value, so it fails as a unit variant and not as
  // an unknown one. Null is fine under root, where nothing is carried, but under symbol it is
  // checked as a u64 and refused.
  const RefCase cases[] = {
      {R"("root")", TimelineRef::root(), ""},
      {R"({"root": null})", TimelineRef::root(), ""},
      {R"({"symbol": 7})", TimelineRef::of(SymbolId{7}), ""},
      {R"({"root": 3})", std::nullopt, "invalid type: integer `3`, expected unit"},
      {R"("symbol")", std::nullopt, "invalid type: unit variant, expected newtype variant"},
      {R"({"symbol": null})", std::nullopt, "invalid type: null, expected u64"},
      {R"({"symbol": -1})", std::nullopt, "invalid value: integer `-1`, expected u64"},
      {R"("main")", std::nullopt, "unknown variant `main`, expected `root` or `symbol`"},
      {R"({"root": null, "symbol": 1})", std::nullopt,
       "invalid value: map, expected map with a single key"},
      {R"(null)", std::nullopt, "invalid type: null, expected string or map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // read_timeline_ref is called directly instead of through read_payload. The parse result is
    // used unchecked, so a row that is not valid JSON would go wrong here rather than fail
    // cleanly.
    auto ref = read_timeline_ref(*json::parse(c.json));
    if (c.ref) {
      ASSERT_TRUE(ref) << ref.error().message;
      EXPECT_EQ(*ref, *c.ref);
    } else {
      ASSERT_FALSE(ref);
      EXPECT_EQ(ref.error().message, c.failure);
    }
  }
}

// Transforms, rectangles, matrices and nibs

TEST(PayloadGeometry, TransformsRectanglesMatricesNibs) {
  // Pins the defaults: x and y must be given, the next two fields start at 1 and the last three at
  // 0. The expected values are written out in full so that a changed default in the struct cannot
  // change both sides of the comparison.
  EXPECT_EQ(payload<Xform>(R"({"x": 10, "y": 20})"), (Xform{10, 20, 1, 1, 0, 0, 0}));
  EXPECT_EQ(payload<Xform>(R"([10, 20])"), (Xform{10, 20, 1, 1, 0, 0, 0}));
  EXPECT_EQ(payload<Xform>(R"([10, 20, 2])"), (Xform{10, 20, 2, 1, 0, 0, 0}));
  // The unknown key is skipped whatever it holds, so a misnamed field leaves the defaults in place
  // without an error.
  EXPECT_EQ(payload<Xform>(R"({"x": 1, "y": 2, "scale": [true]})"), (Xform{1, 2, 1, 1, 0, 0, 0}));
  // A payload is parsed into a tree before it is read, and there the last value of a repeated key
  // wins, giving 3. The document reader meets both keys in the text and fails with "duplicate
  // field" instead.
  EXPECT_EQ(payload<Xform>(R"({"x": 1, "y": 2, "x": 3})"), (Xform{3, 2, 1, 1, 0, 0, 0}));
  // Numbers pass through as given: nothing is clamped, and a rot of 720 is not brought back into
  // one turn.
  const Xform extreme = payload<Xform>(R"({"x": 1e308, "y": -0.0, "rot": 720})");
  EXPECT_EQ(extreme.x, 1e308);
  // Negative zero compares equal to zero, so only the sign bit shows that the sign survived the
  // reading.
  EXPECT_TRUE(std::signbit(extreme.y));
  EXPECT_EQ(extreme.rot, 720.0);
  // Field names are matched by case too: "X" is an unknown key and is passed over, so x is then
  // missing. With several required fields absent, the first in field order is reported, x for an
  // empty object.
  const Case xform[] = {
      {R"([10])", "invalid length 1, expected struct Xform with 7 elements"},
      {R"({"x": 10})", "missing field `y`"},
      {R"({})", "missing field `x`"},
      {R"({"x": 1, "y": 2, "sx": null})", "invalid type: null, expected f64"},
      {R"({"y": "a", "x": "b"})", "invalid type: string \"b\", expected f64"},
      {R"([0, 0, 1, 1, 0, 0, 0, 0])", "invalid length 8, expected 7 elements in sequence"},
      {R"({"X": 1, "y": 2})", "missing field `x`"},
  };
  expect_cases<Xform>(xform);

  // The corners are kept as given, even with the second above and left of the first, so code that
  // uses a payload rectangle cannot count on x0 <= x1. All four fields are required.
  EXPECT_EQ(payload<Rect>(R"({"x0": 5, "y0": 5, "x1": 0, "y1": 0})"), (Rect{5, 5, 0, 0}));
  const Case rect[] = {
      {R"({"x0": 0, "y0": 0, "x1": 1})", "missing field `y1`"},
      {R"([0, 0, 1])", "invalid length 3, expected struct Rect with 4 elements"},
  };
  expect_cases<Rect>(rect);

  // A default Affine is the identity, but that default belongs to the whole struct and not to its
  // fields: an object or array lacking one of the six numbers fails. The matrix of zeros, which
  // has no inverse, is read without complaint.
  EXPECT_EQ(payload<Affine>(R"({"a": 1, "b": 0, "c": 0, "d": 1, "tx": 0, "ty": 0})"), Affine{});
  EXPECT_EQ(payload<Affine>(R"([1, 0, 0, 1, 0, 0])"), Affine{});
  EXPECT_EQ(payload<Affine>(R"([0, 0, 0, 0, 0, 0])"), (Affine{0, 0, 0, 0, 0, 0}));
  const Case affine[] = {
      {R"({"a": 1, "b": 0, "c": 0, "d": 1, "tx": 5})", "missing field `ty`"},
      {R"("identity")", "invalid type: string \"identity\", expected struct Affine"},
      {R"([1, 0, 0, 1, 0])", "invalid length 5, expected struct Affine with 6 elements"},
  };
  expect_cases<Affine>(affine);

  EXPECT_EQ(payload<Nib>(R"({"a": 1, "b": 0, "d": 1})"), Nib{});
  EXPECT_EQ(payload<Nib>(R"([1, 0, 1])"), Nib{});
  // Nib takes three elements, so "c" is an unknown key here and its 5 leaves no trace in the
  // result.
  EXPECT_EQ(payload<Nib>(R"({"a": 1, "b": 0, "c": 5, "d": 1})"), Nib{});
  const Case nib[] = {
      {R"({"a": 1, "d": 1})", "missing field `b`"},
      {R"([1, 0])", "invalid length 2, expected struct Nib with 3 elements"},
  };
  expect_cases<Nib>(nib);
}

// Paint

TEST(PayloadPaint, TagsVariantsAndStops) {
  // A tagged record is chosen by its tag, a name or a variant index; with three variants 3 is the
  // first index out of range, while -1 and 1.0 do not count as indices at all. In the array form
  // the tag comes first and is not counted: ["solid"] has length 0 and ["solid", "#0000ff", 1] has
  // length 2. Failures inside a stop come out with the stop's own message, with no hint of which
  // stop it was.
  const Case cases[] = {
      {R"({"color": "#ff0000"})", "missing field `kind`"},
      {R"([])", "missing field `kind`"},
      {R"("solid")", "invalid type: string \"solid\", expected internally tagged enum Paint"},
      {R"(null)", "invalid type: null, expected internally tagged enum Paint"},
      {R"({"kind": "Solid", "color": "#ff0000"})",
       "unknown variant `Solid`, expected one of `solid`, `linear`, `radial`"},
      {R"({"kind": 3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {R"({"kind": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"kind": 1.0})", "invalid type: floating point `1.0`, expected variant identifier"},
      {R"({"kind": "solid", "kind": "solid", "color": "#ff0000"})", "ok"},  // the last tag is kept
      {R"(["solid"])", "invalid length 0, expected struct variant Paint::Solid with 1 element"},
      {R"(["solid", "#0000ff", 1])", "invalid length 2, expected 1 element in sequence"},
      {R"({"kind": "linear", "start": [0, 0]})", "missing field `end`"},
      {R"({"kind": "linear"})", "missing field `start`"},
      {R"(["linear", [0, 0]])",
       "invalid length 1, expected struct variant Paint::Linear with 3 elements"},
      {R"(["linear", [0, 0], [1, 0], [], 9])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["radial", [50, 50], 25])",
       "invalid length 2, expected struct variant Paint::Radial with 4 elements"},
      {R"({"kind": "radial", "center": [0, 0], "radius": "5", "stops": []})",
       "invalid type: string \"5\", expected f64"},
      {R"({"kind": "radial", "center": [0, 0], "radius": 5, "stops": [{"offset": 0.5}]})",
       "missing field `color`"},
      {R"({"kind": "radial", "center": [0, 0], "radius": 5, "stops": [{"color": "#000000"}]})",
       "missing field `offset`"},
      {R"({"kind": "radial", "center": [0, 0], "radius": 5, "stops": [[0.5]]})",
       "invalid length 1, expected struct GradientStop with 2 elements"},
      {R"({"kind": "radial", "center": [0, 0], "radius": 5, "stops": ["#000000"]})",
       "invalid type: string \"#000000\", expected struct GradientStop"},
      {R"({"kind": "solid", "color": "red"})", "invalid color 'red'"},
  };
  expect_cases<Paint>(cases);

  const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  // The tag is found wherever it stands in the object, so a writer need not put it first.
  EXPECT_EQ(payload<Paint>(R"({"color": "#ff0000", "kind": "solid"})"), (Paint{Paint::Solid{red}}));
  EXPECT_EQ(payload<Paint>(R"({"kind": 0, "color": "#00ff00"})"), (Paint{Paint::Solid{green}}));
  EXPECT_EQ(payload<Paint>(R"(["solid", "#0000ff"])"), (Paint{Paint::Solid{blue}}));
  // The two stops are written in different forms, one as an array and one as an object with its
  // keys turned round. The form is chosen afresh for each nested record.
  const Paint linear = payload<Paint>(
      R"({"kind": "linear", "start": [0, 0], "end": [100, 0], "stops": [[0, "#000000"], {"color": "#ffffff", "offset": 1}]})");
  EXPECT_EQ(linear,
            (Paint{Paint::Linear{
                {0, 0}, {100, 0}, {{0.0f, {0, 0, 0, 255}}, {1.0f, {255, 255, 255, 255}}}}}));
  // The shape of a radial paint is optional: left out, null, or missing from the end of the array,
  // it comes out as nullopt. This differs from fields with a plain default, such as zoom above,
  // where null is an error.
  const Paint radial{Paint::Radial{{50, 50}, 25, {}, std::nullopt}};
  EXPECT_EQ(payload<Paint>(R"({"kind": "radial", "center": [50, 50], "radius": 25, "stops": []})"),
            radial);
  EXPECT_EQ(
      payload<Paint>(
          R"({"kind": "radial", "center": [50, 50], "radius": 25, "stops": [], "shape": null})"),
      radial);
  EXPECT_EQ(payload<Paint>(R"(["radial", [50, 50], 25, []])"), radial);
  // Offsets outside 0 to 1, stops out of order and a negative radius are all kept, so code that
  // draws such a paint has to cope with them.
  EXPECT_EQ(
      payload<Paint>(
          R"({"kind": "radial", "center": [0, 0], "radius": -5, "stops": [[2.5, "#ff0000"], [-1, "#00ff00"]]})"),
      (Paint{Paint::Radial{{0, 0}, -5, {{2.5f, red}, {-1.0f, green}}, std::nullopt}}));
  // Fields are looked up for the chosen variant only. Here center and shape belong to the radial
  // one and are ignored, even though 5 would be no valid shape.
  EXPECT_EQ(
      payload<Paint>(
          R"({"kind": "linear", "start": [0, 0], "end": [1, 0], "stops": [], "center": [9, 9], "shape": 5})"),
      (Paint{Paint::Linear{{0, 0}, {1, 0}, {}}}));
}

// Path nodes, contours, motion paths, strokes and vector paths

TEST(PayloadPaths, NodesContoursAndMotionPaths) {
  // Only id and p are required; the two points after them start out as Pt{} and the last number as
  // 1. A third array element therefore fills the first of those two points.
  EXPECT_EQ(payload<PathNode>(R"({"id": 1, "p": [10, 20]})"),
            (PathNode{1, {10, 20}, {}, {}, 1.0f}));
  EXPECT_EQ(payload<PathNode>(R"([1, [10, 20]])"), (PathNode{1, {10, 20}, {}, {}, 1.0f}));
  EXPECT_EQ(payload<PathNode>(R"([1, [10, 20], [-5, 0]])"),
            (PathNode{1, {10, 20}, {-5, 0}, {}, 1.0f}));
  // The expected value has to be the float literal: 0.1 as a double is a different number and
  // would not compare equal to what an f32 field holds.
  EXPECT_EQ(payload<PathNode>(R"({"id": 1, "p": [0, 0], "w": 0.1})").w, 0.1f);
  // 4294967296 is 2 to the power of 32, one more than a u32 can hold, and it is refused rather
  // than wrapped round to 0.
  const Case nodes[] = {
      {R"([1])", "invalid length 1, expected struct PathNode with 5 elements"},
      {R"({"p": [0, 0]})", "missing field `id`"},
      {R"({})", "missing field `id`"},
      {R"({"id": -1, "p": [0, 0]})", "invalid value: integer `-1`, expected u32"},
      {R"({"id": 4294967296, "p": [0, 0]})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"id": 1.5, "p": [0, 0]})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"id": 1, "p": [0, 0], "w": null})", "invalid type: null, expected f32"},
      {R"({"id": 1, "p": [0, 0, 0]})", "invalid length 3, expected 2 elements in sequence"},
  };
  expect_cases<PathNode>(nodes);

  EXPECT_EQ(payload<Contour>(R"({"nodes": []})"), Contour{});
  // The outer array is the contour and the inner one its empty node list. A single pair of
  // brackets is a contour without its required nodes, which fails in the table below.
  EXPECT_EQ(payload<Contour>(R"([[]])"), Contour{});
  // Two nodes with one id are accepted, so reading gives no promise that ids within a contour are
  // unique.
  const Contour shared_ids = payload<Contour>(
      R"({"nodes": [{"id": 1, "p": [0, 0]}, {"id": 1, "p": [5, 5]}], "closed": true})");
  EXPECT_EQ(shared_ids.nodes.size(), 2u);
  EXPECT_TRUE(shared_ids.closed);
  // Booleans are strict: neither 1 nor null stands for a truth value.
  const Case contours[] = {
      {R"({"closed": true})", "missing field `nodes`"},
      {R"({"nodes": [], "closed": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"nodes": [], "closed": null})", "invalid type: null, expected a boolean"},
      {R"([])", "invalid length 0, expected struct Contour with 2 elements"},
  };
  expect_cases<Contour>(contours);

  EXPECT_EQ(payload<MotionPath>(R"({"contour": {"nodes": []}})"), MotionPath{});
  // The contour is an array inside an object and its node is an object again, so the two forms can
  // be mixed at every level.
  EXPECT_EQ(
      payload<MotionPath>(R"({"contour": [[{"id": 0, "p": [0, 0]}], false], "orient": true})"),
      (MotionPath{Contour{{PathNode{0, {0, 0}, {}, {}, 1.0f}}, false}, true}));
  const Case motion[] = {
      {R"({"orient": true})", "missing field `contour`"},
      {R"([])", "invalid length 0, expected struct MotionPath with 2 elements"},
  };
  expect_cases<MotionPath>(motion);
}

TEST(PayloadPaths, StrokesAndVectorPaths) {
  // Written out field by field to pin the defaults behind paint and width: round cap and join, a
  // miter limit of 4 and no nib. The shorter texts below must all read as this value.
  const StrokeStyle black2{Paint{Paint::Solid{{0, 0, 0, 255}}},
                           2.0,
                           LineCap::Round,
                           LineJoin::Round,
                           4.0,
                           false,
                           0.0f,
                           0.0f,
                           std::nullopt};
  EXPECT_EQ(payload<StrokeStyle>(R"({"paint": {"kind": "solid", "color": "#000000"}, "width": 2})"),
            black2);
  // The third array element is the cap. Every field after it keeps its default, so only the cap
  // may differ.
  StrokeStyle butt = black2;
  butt.cap = LineCap::Butt;
  EXPECT_EQ(payload<StrokeStyle>(R"([{"kind": "solid", "color": "#000000"}, 2, "butt"])"), butt);
  EXPECT_EQ(payload<StrokeStyle>(
                R"({"paint": {"kind": "solid", "color": "#000000"}, "width": 2, "nib": null})"),
            black2);
  // Neither a negative width nor a miter limit of 0 is refused or corrected by the reader.
  const StrokeStyle odd = payload<StrokeStyle>(
      R"({"paint": {"kind": "solid", "color": "#000000"}, "width": -3, "miter_limit": 0})");
  EXPECT_EQ(odd.width, -3.0);
  EXPECT_EQ(odd.miter_limit, 0.0);
  // The cap has a default yet refuses null, while nib above takes null, because nib is optional
  // and the cap is not.
  const Case strokes[] = {
      {R"({"width": 2})", "missing field `paint`"},
      {R"({"paint": {"kind": "solid", "color": "#000000"}})", "missing field `width`"},
      {R"({"paint": {"kind": "solid", "color": "#000000"}, "width": 2, "cap": null})",
       "invalid type: null, expected string or map"},
      {R"({"paint": {"kind": "solid", "color": "#000000"}, "width": 2, "variable": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"([{"kind": "solid", "color": "#000000"}])",
       "invalid length 1, expected struct StrokeStyle with 9 elements"},
  };
  expect_cases<StrokeStyle>(strokes);

  // Wraps the path in an Element so that whole paths can be compared with Element::eq.
  auto path = [](const char* text) {
    Element e{payload<VectorPath>(text)};
    return e;
  };
  const Element empty = path(R"({"id": 7, "contours": []})");
  // This reference points into the element named above, which therefore has to be a variable and
  // not a temporary.
  const auto& p = std::get<VectorPath>(empty.type);
  EXPECT_EQ(p.id, ElementId{7});
  EXPECT_FALSE(p.stroke);
  EXPECT_FALSE(p.fill);
  EXPECT_EQ(p.fill_rule, FillRule::NonZero);
  EXPECT_FALSE(p.samples);
  // For stroke, fill and samples, null and a missing key mean the same.
  EXPECT_TRUE(Element::eq(
      empty, path(R"({"id": 7, "contours": [], "stroke": null, "fill": null, "samples": null})")));
  EXPECT_TRUE(Element::eq(empty, path(R"([7, []])")));
  EXPECT_EQ(std::get<VectorPath>(
                path(R"({"id": 7, "contours": [], "fill_rule": {"even_odd": null}})").type)
                .fill_rule,
            FillRule::EvenOdd);
  const Element sampled =
      path(R"({"id": 7, "contours": [], "samples": [[10, 20, 0.5, 0, 0, 16]]})");
  // Stops the test before the next line dereferences samples.
  ASSERT_TRUE(std::get<VectorPath>(sampled.type).samples);
  // The lists themselves are compared, through the pointer; comparing the pointers would only ask
  // whether both are one object.
  EXPECT_EQ(*std::get<VectorPath>(sampled.type).samples, (PenSamples{{10, 20, 0.5f, 0, 0, 16}}));
  // An empty list is not the same as none: samples is then set and points to an empty list,
  // whereas null leaves it unset. Code that only tests the pointer will see samples here.
  const Element kept_empty = path(R"({"id": 7, "contours": [], "samples": []})");
  ASSERT_TRUE(std::get<VectorPath>(kept_empty.type).samples);
  EXPECT_TRUE(std::get<VectorPath>(kept_empty.type).samples->empty());
  // A failure deep inside comes out as the inner reader gave it: a pen sample that is too short
  // reports a tuple of size 6 and says nothing of the path around it.
  const Case paths[] = {
      {R"({"contours": []})", "missing field `id`"},
      {R"({"id": 7})", "missing field `contours`"},
      {R"({"id": -1, "contours": []})", "invalid value: integer `-1`, expected u64"},
      {R"({"id": 7, "contours": [], "fill_rule": "evenodd"})",
       "unknown variant `evenodd`, expected `non_zero` or `even_odd`"},
      {R"({"id": 7, "contours": [], "samples": [[10, 20, 0.5]]})",
       "invalid length 3, expected a tuple of size 6"},
      {R"([7])", "invalid length 1, expected struct VectorPath with 6 elements"},
  };
  expect_cases<VectorPath>(paths);
}

// Placed elements and element kinds

TEST(PayloadElements, InstancesBitmapsAndRasters) {
  // id, link, symbol and xform are required, and the expected value spells out what the other six
  // fields default to. The xform brings its own defaults, so {"x": 1, "y": 2} is enough there.
  const SymbolInstance instance =
      payload<SymbolInstance>(R"({"id": 3, "link": 4, "symbol": 5, "xform": {"x": 1, "y": 2}})");
  EXPECT_EQ(instance, (SymbolInstance{ElementId{3}, 4, SymbolId{5}, Xform{1, 2}, Pt{}, ColorFx{},
                                      BlendMode::Normal, LoopMode::Loop, 0, ""}));
  EXPECT_EQ(payload<SymbolInstance>(R"([3, 4, 5, [1, 2]])"), instance);
  // smooth is on unless it is switched off, which is why both the missing key and an explicit
  // false are checked.
  EXPECT_TRUE(
      payload<BitmapElement>(R"({"id": 3, "link": 4, "asset": 5, "xform": [0, 0]})").smooth);
  EXPECT_FALSE(payload<BitmapElement>(
                   R"({"id": 3, "link": 4, "asset": 5, "xform": [0, 0], "smooth": false})")
                   .smooth);
  // In a payload a raster consists of its id alone. xform and tiles are unknown keys here, so even
  // a text in place of the tiles does no harm, and no pixels can arrive this way.
  EXPECT_EQ(payload<Raw>(R"({"id": 9, "xform": [0, 0], "tiles": "x"})").id, ElementId{9});
  // blend and name have defaults but are not optional, so null is refused for both. Three array
  // elements are too few because xform, the fourth, is required.
  const Case instances[] = {
      {R"({"id": 3, "link": 4})", "missing field `symbol`"},
      {R"({"id": 3, "link": 4, "symbol": 5, "xform": [0, 0], "blend": null})",
       "invalid type: null, expected string or map"},
      {R"({"id": 3, "link": 4, "symbol": 5, "xform": [0, 0], "name": null})",
       "invalid type: null, expected a string"},
      {R"([3, 4, 5])", "invalid length 3, expected struct SymbolInstance with 10 elements"},
      {R"([3, 4, 5, [0, 0], [0, 0], [[1, 1, 1, 1], [0, 0, 0, 0]], "normal", "loop", 0, "", 1])",
       "invalid length 11, expected 10 elements in sequence"},
  };
  expect_cases<SymbolInstance>(instances);
  const Case bitmaps[] = {
      {R"({"id": 3, "link": 4, "asset": 5, "xform": [0, 0], "smooth": null})",
       "invalid type: null, expected a boolean"},
      {R"([3, 4, 5])", "invalid length 3, expected struct BitmapElement with 8 elements"},
  };
  expect_cases<BitmapElement>(bitmaps);
  const Case rasters[] = {
      {R"([])", "invalid length 0, expected struct Raw with 1 element"},
      {R"([1, 2])", "invalid length 2, expected 1 element in sequence"},
  };
  expect_cases<Raw>(rasters);
}

TEST(PayloadElements, ElementTags) {
  // Four spellings of one element: tag first, tag last, array form and variant index 3. All must
  // end in the same variant with the same id.
  for (const char* text : {R"({"type": "raster", "id": 7})", R"({"id": 7, "type": "raster"})",
                           R"(["raster", 7])", R"({"type": 3, "id": 7})"}) {
    SCOPED_TRACE(text);
    const Element e = payload<Element>(text);
    ASSERT_TRUE(std::holds_alternative<Raw>(e.type));
    EXPECT_EQ(e.id(), ElementId{7});
  }
  // A bare "path" is refused, unlike the name of a plain enumeration, because every kind of
  // element carries fields. Once the tag is accepted, the chosen kind reports its own gaps, so
  // {"type": "path"} fails on the missing id.
  const Case cases[] = {
      {R"({"id": 7})", "missing field `type`"},
      {R"([])", "missing field `type`"},
      {R"({"type": "Raster", "id": 7})",
       "unknown variant `Raster`, expected one of `path`, `instance`, `bitmap`, `raster`"},
      {R"({"type": "group"})",
       "unknown variant `group`, expected one of `path`, `instance`, `bitmap`, `raster`"},
      {R"({"type": 4})", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"({"type": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"type": 0.0})", "invalid type: floating point `0.0`, expected variant identifier"},
      {R"("path")", "invalid type: string \"path\", expected internally tagged enum Element"},
      {R"(null)", "invalid type: null, expected internally tagged enum Element"},
      {R"({"type": "path"})", "missing field `id`"},
  };
  expect_cases<Element>(cases);
}

// Tweens, easing and rotation

TEST(PayloadTweens, TweensEasesAndRotations) {
  // Only kind is required; ease and rotate fall back to Ease{} and RotateMode{}. Even ["classic"],
  // an array of one element, is complete.
  EXPECT_EQ(payload<Tween>(R"({"kind": "classic"})"),
            (Tween{TweenKind::Classic, Ease{}, RotateMode{}}));
  EXPECT_EQ(payload<Tween>(R"(["classic"])"), (Tween{TweenKind::Classic, Ease{}, RotateMode{}}));
  EXPECT_EQ(
      payload<Tween>(
          R"({"kind": "shape", "ease": {"type": "hold"}, "rotate": {"mode": "ccw", "turns": 2}})"),
      (Tween{TweenKind::Shape, Ease{Ease::Hold{}}, RotateMode{RotateMode::Ccw{2}}}));
  // kind is a plain enumeration and may be a bare name, but ease is a tagged record: "linear" by
  // itself is refused, and so is null, since ease has a default but is not optional.
  const Case tweens[] = {
      {R"({"kind": "classic", "ease": null})",
       "invalid type: null, expected internally tagged enum Ease"},
      {R"({"kind": "classic", "ease": "linear"})",
       "invalid type: string \"linear\", expected internally tagged enum Ease"},
      {R"({"ease": {"type": "linear"}})", "missing field `kind`"},
      {R"([])", "invalid length 0, expected struct Tween with 3 elements"},
  };
  expect_cases<Tween>(tweens);

  // The linear ease has no fields, so the amount is an unknown key and is passed over. An array is
  // stricter: in ["hold", 1] below the extra element is an error.
  EXPECT_EQ(payload<Ease>(R"({"type": "linear", "amount": 5})"), Ease{});
  EXPECT_EQ(payload<Ease>(R"(["hold"])"), (Ease{Ease::Hold{}}));
  // Indices count from 0 in the order of the names listed in the failure text below, which makes
  // bezier 9 and hold 10. Inserting a variant anywhere but at the end would change the meaning of
  // numeric tags.
  EXPECT_EQ(payload<Ease>(R"({"type": 9, "x1": 0.42, "y1": 0, "x2": 0.58, "y2": 1})"),
            (Ease{Ease::Bezier{0.42f, 0.0f, 0.58f, 1.0f}}));
  EXPECT_EQ(payload<Ease>(R"(["bezier", 0.42, 0, 0.58, 1])"),
            (Ease{Ease::Bezier{0.42f, 0.0f, 0.58f, 1.0f}}));
  EXPECT_EQ(payload<Ease>(R"({"type": 1, "amount": 5})"), (Ease{Ease::Classic{5.0f}}));
  // An amount of -250 is stored as it is; the reader sets no limits on it.
  EXPECT_EQ(payload<Ease>(R"({"type": "classic", "amount": -250})"),
            (Ease{Ease::Classic{-250.0f}}));
  // There are eleven variants, so 11 is the first index out of range. The classic ease needs its
  // amount: an ease has a default only as a whole, not for the fields of a chosen variant.
  const Case eases[] = {
      {R"(["hold", 1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"type": "Linear"})",
       "unknown variant `Linear`, expected one of `linear`, `classic`, `quad_in`, `quad_out`, `quad_in_out`, "
       "`cubic_in`, `cubic_out`, `cubic_in_out`, `sine_in_out`, `bezier`, `hold`"},
      {R"({"type": 11})", "invalid value: integer `11`, expected variant index 0 <= i < 11"},
      {R"({"type": 1.0, "amount": 5})",
       "invalid type: floating point `1.0`, expected variant identifier"},
      {R"({"type": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"type": "classic"})", "missing field `amount`"},
      {R"({"type": "bezier", "y1": 0, "y2": 1})", "missing field `x1`"},
      {R"(["classic"])", "invalid length 0, expected struct variant Ease::Classic with 1 element"},
      {R"(["bezier", 0, 0, 1])",
       "invalid length 3, expected struct variant Ease::Bezier with 4 elements"},
  };
  expect_cases<Ease>(eases);

  // turns is read only by the variants that have it: auto drops the 3, while cw, here by its index
  // 2, keeps its 1.
  EXPECT_EQ(payload<RotateMode>(R"({"mode": "auto", "turns": 3})"),
            (RotateMode{RotateMode::Auto{}}));
  EXPECT_EQ(payload<RotateMode>(R"({"mode": 2, "turns": 1})"), (RotateMode{RotateMode::Cw{1}}));
  // turns is a u32, so 1.5 fails by type and -1 by value. A bare "none" is refused although that
  // variant needs no further data.
  const Case rotations[] = {
      {R"({"mode": "cw"})", "missing field `turns`"},
      {R"({"mode": "cw", "turns": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"mode": "cw", "turns": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"mode": 4})", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"(["ccw"])", "invalid length 0, expected struct variant RotateMode::Ccw with 1 element"},
      {R"("none")", "invalid type: string \"none\", expected internally tagged enum RotateMode"},
  };
  expect_cases<RotateMode>(rotations);
}

// Keyframes and frame clips

TEST(PayloadKeyframes, KeyframesAndClips) {
  // Every field of a keyframe has a default, so even {} and [] are complete, unlike the records
  // above that fail on an empty array. tween, camera and motion also take null.
  for (const char* text :
       {"{}", "[]", R"({"tween": null, "camera": null, "motion": null})",
        R"({"elements": [], "x": 1})", R"([[], null, "", null, null])", R"({"label": ""})"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Keyframe::eq(payload<Keyframe>(text), Keyframe{}));
  }
  const Keyframe labelled = payload<Keyframe>(
      R"({"label": "walk", "camera": [1, 2], "motion": {"contour": {"nodes": []}}})");
  EXPECT_EQ(labelled.label, "walk");
  EXPECT_EQ(labelled.camera, (CameraState{1, 2, 1, 0}));
  ASSERT_TRUE(labelled.motion);
  // The motion path sits behind a shared pointer, and a fresh reading must be its only owner. A
  // count above 1 would mean that something else still holds the same object.
  EXPECT_EQ(labelled.motion.use_count(), 1);
  // label and elements have defaults but refuse null, in contrast to the three optional fields. A
  // faulty element makes the whole keyframe fail, with the element's own message.
  const Case keys[] = {
      {R"({"label": null})", "invalid type: null, expected a string"},
      {R"({"elements": null})", "invalid type: null, expected a sequence"},
      {R"([[], null, "", null, null, null])", "invalid length 6, expected 5 elements in sequence"},
      {R"({"elements": [{"type": "raster"}]})", "missing field `id`"},
      {R"(5)", "invalid type: integer `5`, expected struct Keyframe"},
  };
  expect_cases<Keyframe>(keys);

  EXPECT_TRUE(payload<FramesClip>(R"({"layers": []})").layers.empty());
  // The first layer is an object and the second an array with a length of 0 and no keys; both are
  // accepted. Each entry of keys is a pair of offset and keyframe.
  const FramesClip clip =
      payload<FramesClip>(R"({"layers": [{"len": 3, "keys": [[1, {}]]}, [0, []]]})");
  // Stops the test before the layers are indexed, since an index past the end of a vector is
  // undefined behaviour.
  ASSERT_EQ(clip.layers.size(), 2u);
  EXPECT_EQ(clip.layers[0].len, 3u);
  ASSERT_EQ(clip.layers[0].keys.size(), 1u);
  EXPECT_EQ(clip.layers[0].keys[0].first,
            1u);  // not at offset 0: the paste refuses it, not the reader
  // The pair of offset and keyframe is a tuple, so it has no object form and needs exactly two
  // elements. Both fields of a layer are required as well: [3] lacks its keys.
  const Case clips[] = {
      {R"([])", "invalid length 0, expected struct FramesClip with 1 element"},
      {R"({})", "missing field `layers`"},
      {R"("clip")", "invalid type: string \"clip\", expected struct FramesClip"},
      {R"({"layers": [{}]})", "missing field `len`"},
      {R"({"layers": [[3]]})", "invalid length 1, expected struct ClipLayer with 2 elements"},
      {R"({"layers": [7]})", "invalid type: integer `7`, expected struct ClipLayer"},
      {R"({"layers": [{"len": 1, "keys": [{"offset": 0}]}]})",
       "invalid type: map, expected a tuple of size 2"},
      {R"({"layers": [{"len": 1, "keys": [[0]]}]})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"layers": [{"len": 1, "keys": [[0, {}, 1]]}]})",
       "invalid length 3, expected 2 elements in sequence"},
      {R"({"layers": [{"len": 1, "keys": [[-1, {}]]}]})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"layers": [{"len": 1, "keys": [[0.5, {}]]}]})",
       "invalid type: floating point `0.5`, expected u32"},
  };
  expect_cases<FramesClip>(clips);
}

// Assets, shapes and brushes

TEST(PayloadAssets, AssetsAndKinds) {
  // folder and source_name may be left out and become empty texts. The checksum "abc" is taken as
  // it stands, with no look at its length or digits.
  const Asset tree = payload<Asset>(
      R"({"id": 12, "name": "tree", "kind": {"type": "bitmap", "width": 640, "height": 480}, "sha256": "abc", "ext": "png"})");
  EXPECT_EQ(tree.id, AssetId{12});
  EXPECT_EQ(tree.folder, "");
  EXPECT_EQ(tree.source_name, "");
  EXPECT_EQ(tree.kind.type,
            (std::variant<AssetKind::Bitmap, AssetKind::Audio>(AssetKind::Bitmap{640, 480})));
  // A payload describes an asset but does not bring its bytes, so content stays unset after
  // reading and has to be filled in elsewhere.
  EXPECT_FALSE(tree.content);
  // In the array form folder cannot be skipped, because kind comes after it, so an empty text
  // holds its place. The last field, source_name, may be dropped, which is why six of seven
  // elements suffice.
  const Asset beep =
      payload<Asset>(R"([12, "beep", "", ["audio", 48000, 2, 96000], "abc", "wav"])");
  EXPECT_EQ(beep.kind.type,
            (std::variant<AssetKind::Bitmap, AssetKind::Audio>(AssetKind::Audio{48000, 2, 96000})));
  // The length in a failure is the position of the first required field left without an element,
  // not the size of the array. For [12, "beep"] folder takes its default at position 2 and kind is
  // missed at position 3, so the text says 3 although two elements were given.
  const Case assets[] = {
      {R"({"id": 12, "name": "tree", "folder": null, "kind": {"type": "bitmap", "width": 1, "height": 1}, "sha256": "", "ext": ""})",
       "invalid type: null, expected a string"},
      {R"([12, "beep"])", "invalid length 3, expected struct Asset with 7 elements"},
      {R"([12])", "invalid length 1, expected struct Asset with 7 elements"},
      {R"({"name": "tree"})", "missing field `id`"},
      {R"({"id": 12, "name": "tree", "sha256": "abc", "ext": "png"})", "missing field `kind`"},
  };
  expect_cases<Asset>(assets);
  // channels is a u16, which ends at 65535, so 70000 is out of range. Zero channels and zero
  // frames are accepted, so code that divides by them has to check first.
  const Case kinds[] = {
      {R"({"type": "audio", "sample_rate": 44100, "channels": 70000, "frames": 1})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"type": "audio", "sample_rate": 44100, "channels": 2.0, "frames": 1})",
       "invalid type: floating point `2.0`, expected u16"},
      {R"({"type": "audio", "sample_rate": 44100, "channels": 0, "frames": 1})", "ok"},
      {R"({"type": "video"})", "unknown variant `video`, expected `bitmap` or `audio`"},
      {R"({"type": 1, "sample_rate": 8000, "channels": 1, "frames": 0})", "ok"},
      {R"({"type": 2})", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"width": 640, "height": 480})", "missing field `type`"},
      {R"({"type": "bitmap", "width": 640})", "missing field `height`"},
      {R"(["bitmap", 640])",
       "invalid length 1, expected struct variant AssetKind::Bitmap with 2 elements"},
      {R"("bitmap")", "invalid type: string \"bitmap\", expected internally tagged enum AssetKind"},
      {R"(null)", "invalid type: null, expected internally tagged enum AssetKind"},
  };
  expect_cases<AssetKind>(kinds);
}

TEST(PayloadShapes, ShapesOfTheShapeCommand) {
  using Variant = decltype(ShapeKind::shape);
  EXPECT_EQ(payload<ShapeKind>(
                R"({"shape": "rectangle", "rect": {"x0": 0, "y0": 0, "x1": 100, "y1": 50}})")
                .shape,
            Variant(ShapeKind::Rectangle{Rect{0, 0, 100, 50}}));
  // fill is no field of the ellipse and is passed over as an unknown key, so the result equals one
  // read without it.
  EXPECT_EQ(
      payload<ShapeKind>(R"({"shape": "ellipse", "rect": [0, 0, 100, 50], "fill": true})").shape,
      Variant(ShapeKind::Ellipse{Rect{0, 0, 100, 50}}));
  EXPECT_EQ(payload<ShapeKind>(R"({"shape": 2, "from": [0, 0], "to": [1, 1]})").shape,
            Variant(ShapeKind::Line{{0, 0}, {1, 1}}));
  // star_ratio is optional: in an object it may be missing or null, and both readings must equal
  // this value.
  const ShapeKind pentagon{ShapeKind::Polygon{{0, 0}, 50, 5, 0, std::nullopt}};
  EXPECT_EQ(
      payload<ShapeKind>(
          R"({"shape": "polygon", "center": [0, 0], "radius": 50, "sides": 5, "rotation": 0})"),
      pentagon);
  EXPECT_EQ(
      payload<ShapeKind>(
          R"({"shape": "polygon", "center": [0, 0], "radius": 50, "sides": 5, "rotation": 0, "star_ratio": null})"),
      pentagon);
  // The array form needs the null written out. The same array without it fails in the table below
  // with length 4, although an object may omit the key; the shape of a radial paint is more
  // lenient and may be dropped from its array.
  EXPECT_EQ(payload<ShapeKind>(R"(["polygon", [0, 0], 50, 5, 0, null])"), pentagon);
  // A polygon with a negative radius and two sides passes, so whoever builds the outline has to
  // deal with such values.
  EXPECT_EQ(
      payload<ShapeKind>(
          R"({"shape": "polygon", "center": [0, 0], "radius": -1, "sides": 2, "rotation": 0, "star_ratio": 0.5})"),
      (ShapeKind{ShapeKind::Polygon{{0, 0}, -1, 2, 0, 0.5}}));
  const Case cases[] = {
      {R"({"shape": "line", "to": [10, 0]})", "missing field `from`"},
      {R"(["polygon", [0, 0], 50, 5, 0])",
       "invalid length 4, expected struct variant ShapeKind::Polygon with 5 elements"},
      {R"({"shape": "polygon", "center": [0, 0], "radius": 50, "sides": 5.5, "rotation": 0})",
       "invalid type: floating point `5.5`, expected u32"},
      {R"({"shape": "circle", "rect": [0, 0, 1, 1]})",
       "unknown variant `circle`, expected one of `rectangle`, `ellipse`, `line`, `polygon`"},
      {R"({"shape": "Rectangle", "rect": [0, 0, 1, 1]})",
       "unknown variant `Rectangle`, expected one of `rectangle`, `ellipse`, `line`, `polygon`"},
      {R"({"shape": 4})", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"("rectangle")",
       "invalid type: string \"rectangle\", expected internally tagged enum ShapeKind"},
      {R"(["rectangle"])",
       "invalid length 0, expected struct variant ShapeKind::Rectangle with 1 element"},
      {R"(["line", [0, 0]])",
       "invalid length 1, expected struct variant ShapeKind::Line with 2 elements"},
      {R"({"shape": "polygon", "center": [0, 0]})", "missing field `radius`"},
  };
  expect_cases<ShapeKind>(cases);
}

TEST(PayloadBrushes, BrushSettingsAndRasterBrushes) {
  // Only size and color are required. The nine other values are written out to pin the defaults,
  // and #102030 gives the bytes 16, 32 and 48 with alpha 255.
  const BrushSettings brush = payload<BrushSettings>(R"({"size": 4, "color": "#102030"})");
  EXPECT_EQ(brush,
            (BrushSettings{
                4.0, {16, 32, 48, 255}, 0.3f, 0.15f, 1.0f, true, 0.0f, 0.0f, 0.6, false, false}));
  // size and color are the first two fields here, so an array of two is complete. A raster brush
  // has its color in fifth place and cannot be shortened in this way.
  EXPECT_EQ(payload<BrushSettings>(R"([4, "#102030"])"), brush);
  const RasterBrush raster = payload<RasterBrush>(R"({"size": 4, "color": "#102030"})");
  EXPECT_EQ(raster,
            (RasterBrush{4.0, 0.8f, 1.0f, 1.0f, {16, 32, 48, 255}, false, true, false, 0.12f}));
  // A negative size and a gamma of 100 are kept as given, and so is a raster brush spacing of 0
  // below. Code that steps along a stroke by the spacing must guard against zero itself.
  const BrushSettings odd =
      payload<BrushSettings>(R"({"size": -1, "color": "#000000", "pressure_gamma": 100})");
  EXPECT_EQ(odd.size, -1.0);
  EXPECT_EQ(odd.pressure_gamma, 100.0f);
  EXPECT_EQ(payload<RasterBrush>(R"({"size": 4, "color": "#000000", "spacing": 0})").spacing, 0.0f);
  const Case brushes[] = {
      {R"({"size": 4, "color": "#000000", "use_pressure": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"size": 4, "color": "#000000", "merge": null})",
       "invalid type: null, expected a boolean"},
      {R"([4])", "invalid length 1, expected struct BrushSettings with 11 elements"},
      {R"([])", "invalid length 0, expected struct BrushSettings with 11 elements"},
      {R"({"color": "#000000"})", "missing field `size`"},
      {R"({})", "missing field `size`"},
      {R"({"size": 1})", "missing field `color`"},
      {R"(4)", "invalid type: integer `4`, expected struct BrushSettings"},
  };
  expect_cases<BrushSettings>(brushes);
  // The color is the fifth field, behind three numbers with defaults. In [4, "#000000"] the text
  // therefore lands on the first of those numbers and fails as an f32. In [4] the three defaults
  // are filled in and the color is missed at position 4, so the text says length 4, just as it
  // does for four given elements.
  const Case rasters[] = {
      {R"([4, "#000000"])", "invalid type: string \"#000000\", expected f32"},
      {R"([])", "invalid length 0, expected struct RasterBrush with 9 elements"},
      {R"([4, 0.8, 1, 1])", "invalid length 4, expected struct RasterBrush with 9 elements"},
      {R"([4])", "invalid length 4, expected struct RasterBrush with 9 elements"},
      {R"([4, 0.8, 1, 1, "#000000", false, true, false, 0.1, 0])",
       "invalid length 10, expected 9 elements in sequence"},
  };
  expect_cases<RasterBrush>(rasters);
}

}  // namespace
}  // namespace kinu::core
