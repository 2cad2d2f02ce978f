// The Modern tools panel body, the transform fields and the colour fields without a window: the
// tool buttons' order and hover texts with and without keys, the swap of the tool colours, what
// the transform fields read and what the commands of a transform edit refuse, the colour fields'
// table, values and alpha rounding, and the one instance edit both properties panels send.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "colour_ui/colour_fields.hpp"
#include "doc/object_edits.hpp"
#include "keymap/keymap.hpp"
#include "panels/tools_panel.hpp"
#include "panels/transform_fields.hpp"
#include "panels/values.hpp"
#include "panels_classic/props_values.hpp"
#include "widgets/drag_field.hpp"

namespace kinu::app {
namespace {

// These two are the stroke and fill colours of a default-constructed Prefs. The swap test asserts
// that before it swaps, so a changed default stops the test at its start and is not mistaken for a
// swap that went wrong.
constexpr core::Rgba8 tools_body_black{0, 0, 0, 255};
constexpr core::Rgba8 tools_body_blue{0x4f, 0x8f, 0xff, 255};
// The place has to name the spot where tools_body_scene puts its instance, the root timeline's
// first layer at frame 0. The edit commands are addressed by it, while tools_body_instance reads
// the result through indices, so the two must move together.
const doc::EditPlace tools_body_place{core::TimelineRef::root(), core::LayerId{1}, 0};

// The scene with the instance E13 of "Ball" at (5, 0) on Ink's key at 0.
core::Document tools_body_scene() {
  core::Document doc = core::fixture::scene();
  // The instance goes to the back of the key's elements, and tools_body_instance reads the back.
  // Anything pushed after it would be read in its place.
  core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys[0])
      .elements.push_back(core::fixture::instance(13, 30));
  return doc;
}

// Returns a reference into `doc`, so the document has to outlive it. It expects the last element
// of the first layer's first key to be an instance; std::get throws for any other kind of element.
const core::SymbolInstance& tools_body_instance(const core::Document& doc) {
  return std::get<core::SymbolInstance>(doc.root.layers[0]->keys.at(0)->elements.back()->type);
}

// A row's index is also its tool's enum value, and an empty key means that the keymap binds
// nothing to the tool. The keymaps differ at the Brush and the Pencil: Y is the Pencil in Modern
// but the Brush in Classic, where the Pencil has no key.
TEST(ToolsBody, TheButtonsFollowTheToolOrderAndNameTheirKeys) {
  const struct {
    tools::ToolKind tool;
    std::string_view name;
    std::string_view modern_key;   // the Modern keymap's first key of its Tool action
    std::string_view classic_key;  // the Classic one's
    std::string_view description;
  } rows[] = {
      {tools::ToolKind::Selection, "Selection", "V", "V",
       "Click to select, Shift+click to add, drag to move, drag on empty space for a marquee. Double-click a symbol to "
       "edit it."},
      {tools::ToolKind::Subselection, "Subselection", "A", "A",
       "Click a shape to show its points. Drag points or handles; double-click a curve to add a point; Delete removes "
       "the selected point."},
      {tools::ToolKind::FreeTransform, "Free Transform", "Q", "Q",
       "Drag inside to move, corners to scale (Shift keeps proportions), just outside corners to rotate."},
      {tools::ToolKind::Brush, "Brush", "B", "Y",
       "Pressure-sensitive brush. On paint layers it paints pixels."},
      {tools::ToolKind::Pencil, "Pencil", "Y", "",
       "Constant-width freehand line (pressure ignored)."},
      {tools::ToolKind::Pen, "Pen", "P", "P",
       "Click to add corner points; press and drag to pull out curve handles (Shift snaps to 45\u00b0). Click the first "
       "point to close the shape. Enter or double-click finishes an open path, Backspace removes the last point, Esc "
       "cancels."},
      {tools::ToolKind::Line, "Line", "N", "N",
       "Drag to draw a straight line. Shift snaps to 45\u00b0."},
      {tools::ToolKind::Rectangle, "Rectangle", "R", "R",
       "Drag to draw a rectangle. Shift draws a square."},
      {tools::ToolKind::Oval, "Oval", "O", "O", "Drag to draw an oval. Shift draws a circle."},
      {tools::ToolKind::Polygon, "Polygon / Star", "", "",
       "Drag from the center to draw a polygon or star (settings in Properties)."},
      {tools::ToolKind::PaintBucket, "Paint Bucket", "K", "K",
       "Click inside an area enclosed by lines to fill it with the fill color (small gaps are closed)."},
      {tools::ToolKind::Eyedropper, "Eyedropper", "I", "I",
       "Click a shape to pick its stroke and fill colors."},
      {tools::ToolKind::Eraser, "Eraser", "E", "E",
       "Drag over a drawing to erase the part you pass over (drawing layers: lines and fills; paint layers: pixels). "
       "Mode and size are in the tool options."},
      {tools::ToolKind::Hand, "Hand", "H", "H",
       "Drag to pan the view (or hold Space with any tool)."},
      {tools::ToolKind::Zoom, "Zoom", "Z", "Z",
       "Click to zoom in, Alt+click to zoom out. Ctrl+wheel zooms under the cursor anywhere."},
  };
  // The loop below walks the rows and not the tool names, so a new tool without a row would go
  // unnoticed if the counts were not compared here.
  ASSERT_EQ(std::size(rows), tools::tool_kind_names.size()) << "one button per tool";
  // The flag chooses the keymap, false for Modern and true for Classic. The empty second argument
  // means no user overrides, so the rows are checked against the default keys.
  const keymap::Keymap modern = keymap::resolve_keymap(false, {});
  const keymap::Keymap classic = keymap::resolve_keymap(true, {});
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<std::size_t>(row.tool), i) << "the buttons stand in tool order";
    // Builds the expected text from a row: the name, the key in brackets only if there is one, a
    // line break and the description. The Rectangle gives "Rectangle (R)" on its first line, the
    // Polygon just "Polygon / Star".
    const auto hover = [&](std::string_view key) {
      std::string text(row.name);
      if (!key.empty()) text += " (" + std::string(key) + ")";
      return text + "\n" + std::string(row.description);
    };
    EXPECT_EQ(panels::tool_button_hover(&modern, row.tool), hover(row.modern_key));
    EXPECT_EQ(panels::tool_button_hover(&classic, row.tool), hover(row.classic_key));
    EXPECT_EQ(panels::tool_button_hover(nullptr, row.tool), hover(""))
        << "without a keymap no brackets";
  }
  // Spelled out in full, so that the layout is also checked once without the `hover` helper above.
  EXPECT_EQ(panels::tool_button_hover(nullptr, tools::ToolKind::Brush),
            "Brush\nPressure-sensitive brush. On paint layers it paints pixels.");
}

TEST(ToolsBody, AKeyTheUserBindsShowsInTheHoverText) {
  // The Polygon has no default key and gains one; the Brush has B by default and is given an empty
  // list. The binding is written loosely, "shift + g", and the hover text shows it in its display
  // form, "Shift+G".
  const keymap::Keymap bound =
      keymap::resolve_keymap(false, {{"Tool.Polygon", {"shift + g"}}, {"Tool.Brush", {}}});
  EXPECT_EQ(
      panels::tool_button_hover(&bound, tools::ToolKind::Polygon),
      "Polygon / Star (Shift+G)\nDrag from the center to draw a polygon or star (settings in Properties).");
  EXPECT_EQ(panels::tool_button_hover(&bound, tools::ToolKind::Brush),
            "Brush\nPressure-sensitive brush. On paint layers it paints pixels.")
      << "an override without keys unbinds the tool";
}

TEST(ToolsBody, SwapExchangesTheToolColoursAndASecondSwapRestoresThem) {
  prefs::Prefs prefs;
  ASSERT_EQ(prefs.stroke_color, tools_body_black);
  ASSERT_EQ(prefs.fill_color, tools_body_blue);
  // A copy of the whole preferences, so the comparison after the second swap covers every compared
  // field and not just the two colours.
  const prefs::Prefs before = prefs;
  panels::swap_tool_colours(prefs);
  EXPECT_EQ(prefs.stroke_color, tools_body_blue);
  EXPECT_EQ(prefs.fill_color, tools_body_black);
  panels::swap_tool_colours(prefs);
  EXPECT_EQ(prefs, before) << "nothing else moved";
  EXPECT_EQ(panels::swap_label, "swap");
  EXPECT_EQ(panels::swap_hover, "Swap stroke and fill colors") << "no shortcut in the hover text";
}

TEST(TransformFields, TheFieldsReadDecimalsAndNothingThatIsNotAFiniteNumber) {
  double value = 1.5 * panels::scale_percent;
  ASSERT_EQ(value, 150.0) << "a scale of 1.5 shows 150";
  // The field is only built, never drawn. Its speed, range and parser can be read straight from
  // the returned value, which is why no window is needed.
  const ui::DragValue field = widgets::drag_value_suffixed(value, 1.0, "\u00b0");
  EXPECT_EQ(field.speed, 1.0) << "one unit per point of drag";
  EXPECT_TRUE(std::isinf(field.min) && std::isinf(field.max)) << "any number is taken";
  // An empty result means that the text gives no value. Spaces around a number and an exponent are
  // accepted; text after the number, as in "12 px", is not. "1e400" is well formed but larger than
  // a double can hold, so it is turned down along with "inf" and "nan".
  const struct {
    const char* typed;
    std::optional<double> read;
  } rows[] = {{"160", 160.0},          {" -12.5 ", -12.5},      {"150", 150.0},
              {"1e3", 1000.0},         {"inf", std::nullopt},   {"nan", std::nullopt},
              {"1e400", std::nullopt}, {"12 px", std::nullopt}, {"", std::nullopt}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    EXPECT_EQ(field.parser(row.typed), row.read);
  }
  // The exact comparison holds because the division gives the double nearest to 1.6, which is also
  // what the literal is. Multiplying by 0.01 instead need not end on the same bits.
  EXPECT_EQ(160.0 / panels::scale_percent, 1.6) << "160 stores a scale of 1.6";
}

TEST(TransformFields, TheCommandsOfATransformEditRefuseWhatIsOutOfRange) {
  const core::Document scene = tools_body_scene();
  const core::SymbolInstance& inst = tools_body_instance(scene);
  // The first two numbers of a transform are the position and the next two the scale as a factor.
  // The refusal speaks in percent: a factor of 20000 is reported as 2000000%, twice the limit of
  // 1000000%.
  const struct {
    const char* name;
    core::Xform xform;
    std::optional<core::CoreError> refusal;
  } rows[] = {
      {"turned", {5, 0, 1.6, 1, 45, 10, 0}, std::nullopt},
      {"far away",
       {2000000, 0, 1, 1, 0, 0, 0},
       core::CoreError::invalid(
           "The instance cannot be transformed that far: its position (2000000, 0) is more than "
           "1000000 px from the origin.")},
      {"scaled past the limit",
       {5, 0, 20000, 1, 0, 0, 0},
       core::CoreError::invalid(
           "The instance cannot be transformed that far: its scale (2000000% by 100%) is beyond "
           "1000000%.")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The working values start from the instance itself and only the transform is replaced, so a
    // refusal can come from nothing but the transform.
    panels::InstanceValues v = panels::instance_values(inst);
    v.xform = row.xform;
    // Each row edits its own copy. The scene stays as it was, both for the next row and for the
    // comparison after a refusal.
    core::Document doc = scene;
    const auto applied = doc.apply(panels::instance_set_command(tools_body_place, inst, v));
    if (row.refusal) {
      // This has to stop the test when the edit was accepted, because the next line reads an error
      // that exists only after a refusal.
      ASSERT_FALSE(applied.has_value());
      EXPECT_EQ(applied.error(), *row.refusal);
      EXPECT_TRUE(core::Document::eq(doc, scene)) << "a refusal changes nothing";
    } else {
      ASSERT_TRUE(applied.has_value()) << applied.error().display();
      EXPECT_EQ(tools_body_instance(doc).xform, row.xform);
    }
  }
  // A bitmap's transform goes with its alpha in one replacement.
  const core::BitmapElement bitmap =
      std::get<core::BitmapElement>(core::fixture::bitmap(14, 40)->type);
  const core::Xform moved{7, 8, 0.5, 2, 30, -15, 0};
  // The command is a temporary, so its payload is taken by value; a reference into it would dangle
  // after this statement. The command is examined here but not applied to a document.
  const auto replace = std::get<core::Command::ElementReplace>(
      panels::bitmap_replace_command(tools_body_place, bitmap, moved, 100).kind);
  EXPECT_EQ(std::get<core::BitmapElement>(replace.element.type).xform, moved);
}

TEST(ColourFields, TheChannelTable) {
  // The rows follow the enum's order, and the loop checks that by comparing each channel with its
  // index. Other tests rely on the same order when they cast an index to a channel.
  const struct {
    colour::PickerChannel channel;
    const char* radio;
    const char* name;
    const char* bar;
    const char* unit;
    double max;
    double scale;
  } rows[] = {
      {colour::PickerChannel::Hue, "H:", "Hue", "Hue bar", "\u00b0", 360, 360},
      {colour::PickerChannel::Saturation, "S:", "Saturation", "Saturation bar", " %", 100, 100},
      {colour::PickerChannel::Value, "B:", "Brightness", "Brightness bar", " %", 100, 100},
      {colour::PickerChannel::Red, "R:", "Red", "Red bar", "", 255, 255},
      {colour::PickerChannel::Green, "G:", "Green", "Green bar", "", 255, 255},
      {colour::PickerChannel::Blue, "B:", "Blue", "Blue bar", "", 255, 255},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<std::size_t>(row.channel), i);
    const colour_ui::ChannelField& f = colour_ui::channel_field(row.channel);
    EXPECT_EQ(f.channel, row.channel);
    EXPECT_EQ(colour_ui::channel_radio_text(row.channel), row.radio);
    EXPECT_EQ(f.name, row.name);
    EXPECT_EQ(colour_ui::channel_bar_name(row.channel), row.bar);
    EXPECT_EQ(f.unit, row.unit);
    EXPECT_EQ(f.max, row.max);
    EXPECT_EQ(f.scale, row.scale);
  }
  // The two "B:" rows are two channels with two names.
  EXPECT_EQ(colour_ui::channel_radio_text(colour::PickerChannel::Value),
            colour_ui::channel_radio_text(colour::PickerChannel::Blue));
  // The radio text cannot tell the two rows apart, so the bar name has to. The window test finds
  // these radio buttons by "Blue bar" and "Brightness bar".
  EXPECT_NE(colour_ui::channel_bar_name(colour::PickerChannel::Value),
            colour_ui::channel_bar_name(colour::PickerChannel::Blue));
}

TEST(ColourFields, ValuesShownAndHandedBack) {
  colour::PickerColour dark_red{};
  colour::picker_from_bytes(dark_red, 128, 0, 0);
  // In channel order: hue, saturation, brightness, red, green, blue. The brightness of a red of
  // 128 is 128 / 255, or 50.196 %, and is shown as the whole number 50.
  const double shown[] = {0, 100, 50, 128, 0, 0};
  for (std::size_t i = 0; i < std::size(shown); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(colour_ui::channel_shown_value(dark_red, static_cast<colour::PickerChannel>(i)),
              shown[i]);
  }
  // Red down to 0 keeps the hue and saturation of black; brightness 50 brings the colour back.
  colour::PickerColour c = dark_red;
  colour_ui::channel_value_store(c, colour::PickerChannel::Red, 0);
  EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(c.hue, 0.0f);
  EXPECT_EQ(c.saturation, 1.0f);
  // Black bytes alone carry no hue or saturation, so this works only because the colour kept them.
  // Half of 255 is 127.5, which rounds to the 128 it started from; with the saturation lost the
  // result would be a grey.
  colour_ui::channel_value_store(c, colour::PickerChannel::Value, 50);
  EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{128, 0, 0}));
  // The hue field's top, 360, is a full turn: red again.
  colour_ui::channel_value_store(c, colour::PickerChannel::Hue, 360);
  // The hue stays at 360 and is not wrapped to 0, although both give the same red. Wrapped, the
  // field would jump from its top to its bottom as the user reached it.
  EXPECT_EQ(c.hue, 360.0f);
  EXPECT_EQ(colour_ui::channel_shown_value(c, colour::PickerChannel::Hue), 360.0);
  EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{128, 0, 0}));
  colour_ui::channel_value_store(c, colour::PickerChannel::Green, 255);
  EXPECT_EQ(c.g, 255);
}

TEST(ColourFields, AlphaPercentsRoundHalfAwayFromZeroAndStayInTheirRange) {
  // The alpha is the percent times 2.55: 50 gives 127.5 and rounds up to 128, 0.1 gives 0.255 and
  // falls to 0, 0.2 gives 0.51 and becomes 1. Values beyond either end stop at 0 or 255.
  // Not-a-number has to be caught before the conversion, since turning it into an integer is
  // undefined; it gives 0.
  const struct {
    double percent;
    int alpha;
  } typed[] = {{50, 128},  {0, 0},      {100, 255},
               {150, 255}, {-5, 0},     {0.1, 0},
               {0.2, 1},   {99.9, 255}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& row : typed) {
    SCOPED_TRACE(row.percent);
    EXPECT_EQ(colour_ui::alpha_of_percent(row.percent), row.alpha);
  }
  EXPECT_EQ(colour_ui::percent_of_alpha(128), 50) << "50.196 rounds to 50";
  EXPECT_EQ(colour_ui::percent_of_alpha(0), 0);
  EXPECT_EQ(colour_ui::percent_of_alpha(255), 100);
  // The 256 alphas share 101 whole percents, so the round trip cannot be exact; one percent is
  // worth 2.55 steps of the byte. The counter is an int because an 8-bit one could never pass 255
  // and the loop would not end.
  for (int a = 0; a <= 255; ++a) {
    // A percent shown and typed back moves the byte by less than a percent's worth.
    const int back =
        colour_ui::alpha_of_percent(colour_ui::percent_of_alpha(static_cast<std::uint8_t>(a)));
    EXPECT_LE(std::abs(back - a), 2) << a;
  }
}

// Both properties panels build their instance edit with one builder: the same edit of the same
// instance gives the same command from either panel's working values.
TEST(ObjectEdits, BothPanelsSendTheSameInstanceSetForTheSameEdit) {
  core::SymbolInstance inst = std::get<core::SymbolInstance>(core::fixture::instance(13, 30)->type);
  // Colour, loop mode, first frame and name are all set to distinctive values, so that a builder
  // which dropped one of them or fell back to a default would show up in the comparisons below.
  inst.color.mul = {0.5f, 0.5f, 0.5f, 0.75f};
  inst.color.add = {0.25f, 0, 0, 0};
  inst.loop_mode = core::LoopMode::PlayOnce;
  inst.first_frame = 3;
  inst.name = "ball";
  panels::InstanceValues modern = panels::instance_values(inst);
  panels_classic::InstanceEdit classic = panels_classic::instance_edit(inst);
  // The same edit is made in both panels' working values, a new name and another symbol.
  // Everything else is left as read from the instance and has to come through unchanged.
  modern.name = classic.name = "spinning ball";
  modern.swap = classic.swap = core::SymbolId{31};
  const auto m = std::get<core::Command::InstanceSet>(
      panels::instance_set_command(tools_body_place, inst, modern).kind);
  const auto c = std::get<core::Command::InstanceSet>(
      panels_classic::instance_set_command(tools_body_place, inst, classic).kind);
  // The reference for both panels, built directly with the document's own builder from the
  // instance's fields and the two edited values.
  const auto shared = std::get<core::Command::InstanceSet>(
      doc::instance_settings_command(tools_body_place, inst.id,
                                     {inst.xform, inst.color, inst.loop_mode, inst.first_frame,
                                      "spinning ball", core::SymbolId{31}})
          .kind);
  for (const auto* set : {&m, &c}) {
    SCOPED_TRACE(set == &m ? "Modern" : "Classic");
    EXPECT_EQ(set->tl, shared.tl);
    EXPECT_EQ(set->layer, shared.layer);
    EXPECT_EQ(set->frame, shared.frame);
    // The id and, further down, the first frame are compared with literals, so they are checked
    // independently of the shared builder.
    EXPECT_EQ(set->id, core::ElementId{13});
    EXPECT_EQ(set->xform, shared.xform);
    // Neither panel's edit carries a pivot; the command leaves it unset.
    EXPECT_FALSE(set->pivot.has_value());
    EXPECT_EQ(set->color, shared.color);
    EXPECT_EQ(set->loop_mode, shared.loop_mode);
    EXPECT_EQ(set->first_frame, std::optional<std::uint32_t>{3});
    EXPECT_EQ(set->name, shared.name);
    EXPECT_EQ(set->symbol, shared.symbol);
  }
  // And a bitmap's alpha from either panel is one replacement.
  const core::BitmapElement bitmap =
      std::get<core::BitmapElement>(core::fixture::bitmap(14, 40)->type);
  const auto from_classic = std::get<core::Command::ElementReplace>(
      panels_classic::bitmap_alpha_command(tools_body_place, bitmap, 40).kind);
  // The Modern builder takes a transform along with the alpha, so the bitmap's own is passed to
  // make this an edit of the alpha alone, as the Classic command is.
  const auto from_modern = std::get<core::Command::ElementReplace>(
      panels::bitmap_replace_command(tools_body_place, bitmap, bitmap.xform, 40).kind);
  EXPECT_TRUE(core::Element::eq(from_classic.element, from_modern.element));
  // The equality above would also hold if both panels were wrong in the same way, so the value is
  // pinned too: 40 percent becomes 0.4 in the fourth multiplier, the alpha.
  EXPECT_EQ(std::get<core::BitmapElement>(from_classic.element.type).color.mul[3], 0.4f);
}

}  // namespace
}  // namespace kinu::app
