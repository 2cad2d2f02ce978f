// The accessibility descriptions of the program's widgets and the direct edits of their
// nodes, read back from the toolkit's tree.
#include "widgets/access.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "ui/window.hpp"

namespace kinu::app::widgets {
namespace {

using ui::Role;
using ui::Toggled;

// A context building its tree, without a window: the descriptions need none.
struct Tree : ::testing::Test {
  ui::Context ctx;
  ui::WindowFrame frame;
  void SetUp() override {
    // Switched on before the frame begins, so that the frame's tree is being built when a test
    // describes its widgets.
    ctx.set_accessibility(true);
    ctx.begin_frame(frame, ui::RawInput{}, 1.0f);
  }
  // Makes a response by hand in place of a drawn widget. The id comes from the given text, so two
  // widgets in one test need different texts or their descriptions would land on the same node.
  ui::Response widget(const char* id) {
    ui::Response r;
    r.id = ui::make_id(id);
    r.rect = {{10, 20}, {30, 40}};
    r.layer = ui::AreaLayer{ui::Order::Background, ui::make_id("panel")};
    r.sense = ui::Sense::clicks();
    return r;
  }
  // Fetches the node a description wrote. A missing node is reported as a failure and an empty
  // node is returned, so the caller's checks can go on without a null dereference. GoogleTest's
  // ASSERT macros cannot be used in a function that returns a value.
  const ui::AccessNode& node(const ui::Response& r) {
    const ui::AccessNode* n = ctx.access().node(r.id);
    EXPECT_NE(n, nullptr);
    // Static because the function returns a reference, which must outlive the call.
    static const ui::AccessNode none;
    return n ? *n : none;
  }
};

TEST_F(Tree, EveryRoutineGivesItsRoleNameStateAndValue) {
  struct Case {
    const char* name;
    // Takes a routine directly when the context and the response are its sole arguments. Routines
    // that need more are wrapped in a lambda that supplies the rest.
    std::function<void(ui::Context&, const ui::Response&)> describe;
    Role role;
    // An empty optional means that the node must have no name, not that the name goes unchecked.
    // Text labels rely on this: "Export" is expected as the value while the name stays unset.
    std::optional<std::string> node_name;
    std::optional<std::string> value;
    // Empty for widgets without an on/off state, which differs from Toggled::False: the eyedropper
    // that is off must report False.
    std::optional<Toggled> toggled;
    bool enabled;
  };
  // The two colours cover both ends of the alpha range: opaque red reads as "#ff0000ff" and the
  // transparent one as "#00000000", so alpha is always part of a well's value.
  const core::Rgba8 red{255, 0, 0, 255};
  const core::Rgba8 clear{0, 0, 0, 0};
  const Case cases[] = {
      {"close window", widget_info_close_window, Role::Button, "Close window", {}, {}, true},
      {"dialog title",
       [](auto& c, auto& r) { widget_info_text_label(c, r, "Export"); },
       Role::Label,
       {},
       "Export",
       {},
       true},
      {"export preview",
       [](auto& c, auto& r) { widget_info_export_preview(c, r, "Export preview, frame 3"); },
       Role::Image,
       "Export preview, frame 3",
       {},
       {},
       true},
      {"stage", widget_info_stage_canvas, Role::Canvas, "Stage canvas", {}, {}, true},
      {"horizontal ruler",
       widget_info_horizontal_ruler,
       Role::Canvas,
       "Horizontal ruler",
       {},
       {},
       true},
      {"vertical ruler", widget_info_vertical_ruler, Role::Canvas, "Vertical ruler", {}, {}, true},
      {"rulers hidden",
       widget_info_rulers_hidden,
       Role::Label,
       {},
       "Rulers hidden: the stage area is too small for them",
       {},
       true},
      {"zoom presets", widget_info_zoom_presets, Role::ComboBox, "Zoom presets", {}, {}, true},
      {"scene", widget_info_scene, Role::Image, "Scene", {}, {}, true},
      {"symbol", widget_info_symbol, Role::Image, "Symbol", {}, {}, true},
      {"clip button",
       [](auto& c, auto& r) {
         // This button keeps the Button role although it has an on/off state, which it reports
         // through toggled. The eyedropper, by contrast, becomes a CheckBox.
         widget_info_edit_bar_button(c, r, "Clip content outside the stage", true, true);
       },
       Role::Button,
       "Clip content outside the stage",
       {},
       Toggled::True,
       true},
      {"checked menu item",
       [](auto& c, auto& r) { widget_info_menu_formatted(c, r, "Snap to Objects", false, true); },
       Role::MenuItemCheckBox,
       "Snap to Objects",
       {},
       Toggled::True,
       false},
      {"home", widget_info_home, Role::Button, "Home", {}, {}, true},
      {"missing recent file",
       [](auto& c, auto& r) { widget_info_recent_file_row(c, r, "walk", true); },
       Role::Button,
       "walk (missing)",
       {},
       {},
       false},
      {"recent file being read",
       [](auto& c, auto& r) { widget_info_recent_file_row(c, r, "walk", false); },
       Role::Button,
       "walk",
       {},
       {},
       true},
      {"colour field", widget_info_color_field, Role::Slider, "Color field", {}, {}, true},
      {"eyedropper",
       [](auto& c, auto& r) { widget_info_eyedropper(c, r, false); },
       Role::CheckBox,
       "Eyedropper",
       {},
       Toggled::False,
       true},
      {"swatch folder",
       [](auto& c, auto& r) { widget_info_default_swatches_folder(c, r, true); },
       Role::Button,
       "Default Swatches folder",
       {},
       Toggled::True,
       true},
      {"swatches", widget_info_default_swatches, Role::Grid, "Default Swatches", {}, {}, true},
      {"no colour with a reason",
       [](auto& c, auto& r) { widget_info_colour_button(c, r, "No Color", no_colour_reason); },
       Role::Button,
       "No Color",
       {},
       {},
       false},
      {"stroke well",
       [&](auto& c, auto& r) { widget_info_stroke_fill_well(c, r, true, red); },
       Role::ColorWell,
       "Stroke",
       "#ff0000ff",
       {},
       true},
      {"fill target",
       [](auto& c, auto& r) { widget_info_stroke_fill_target(c, r, false, true); },
       Role::RadioButton,
       "Fill",
       {},
       Toggled::True,
       true},
      {"height caption",
       [](auto& c, auto& r) { widget_info_transform_panel(c, r, 1); },
       Role::Label,
       {},
       "H %",
       {},
       true},
      {"panel menu", widget_info_panel_menu_glyph, Role::Button, "\u2630", {}, {}, true},
      {"document close", widget_info_close_glyph, Role::Button, "\u00d7", {}, {}, true},
      {"inert menu title",
       [](auto& c, auto& r) { widget_info_label_or_button(c, r, "File", true); },
       Role::Label,
       {},
       "File",
       {},
       true},
      {"menu title",
       [](auto& c, auto& r) { widget_info_label_or_button(c, r, "File", false); },
       Role::Button,
       "File",
       {},
       {},
       true},
      {"colour button",
       [&](auto& c, auto& r) { widget_info_color(c, r, clear); },
       Role::ColorWell,
       "Color",
       "#00000000",
       {},
       true},
      {"align button without reason",
       [](auto& c, auto& r) { widget_info_enabled_button(c, r, "Align left", std::nullopt); },
       Role::Button,
       "Align left",
       {},
       {},
       true},
      {"library folder",
       [](auto& c, auto& r) { widget_info_library_folder(c, r, "Props"); },
       Role::Button,
       "Props (folder)",
       {},
       {},
       true},
      {"library item",
       [](auto& c, auto& r) { widget_info_library_item(c, r, "Ball", true); },
       Role::ListBoxOption,
       "Ball",
       {},
       Toggled::True,
       true},
      {"gap size",
       [](auto& c, auto& r) { widget_info_gap_size(c, r, "Close Small Gaps"); },
       Role::ComboBox,
       "Gap Size",
       "Close Small Gaps",
       {},
       true},
      {"section",
       [](auto& c, auto& r) { widget_info_section_header(c, r, "Position and Size"); },
       Role::DisclosureTriangle,
       "Position and Size",
       {},
       {},
       true},
      {"drop-down square button",
       [](auto& c, auto& r) {
         // The kind passed last decides the role. A DropDown turns the button into a ComboBox with
         // its current choice as the value, a Toggle into a CheckBox, and Plain leaves it a
         // Button.
         widget_info_square_button(c, r, "Gap size", true, square::DropDown{"Close Large Gaps"});
       },
       Role::ComboBox,
       "Gap size",
       "Close Large Gaps",
       {},
       true},
      {"toggle square button",
       [](auto& c, auto& r) {
         // Disabled and switched on at once: the on state must still be reported while the button
         // cannot be used.
         widget_info_square_button(c, r, "Object drawing", false, square::Toggle{true});
       },
       Role::CheckBox,
       "Object drawing",
       {},
       Toggled::True,
       false},
      {"plain square button",
       [](auto& c, auto& r) { widget_info_square_button(c, r, "Swap", true, square::Plain{}); },
       Role::Button,
       "Swap",
       {},
       {},
       true},
      {"empty label",
       [](auto& c, auto& r) { widget_info_button_text(c, r, ""); },
       Role::Button,
       {},
       {},
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name doubles as the widget id, so case names must be unique for each case to get a
    // node of its own.
    const ui::Response r = widget(c.name);
    c.describe(ctx, r);
    const ui::AccessNode& n = node(r);
    EXPECT_EQ(n.role, c.role);
    // Name, value and state are compared as optionals, so an unexpected extra name or value fails
    // just as a missing one does.
    EXPECT_EQ(n.name, c.node_name);
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(n.toggled, c.toggled);
    EXPECT_EQ(n.disabled, !c.enabled);
  }
}

TEST_F(Tree, ColourValueTextIsAlwaysNineCharacters) {
  EXPECT_EQ(colour_value_text({255, 0, 0, 255}), "#ff0000ff");
  EXPECT_EQ(colour_value_text({255, 255, 255, 255}), "#ffffffff");
  EXPECT_EQ(colour_value_text({0, 0, 0, 0}), "#00000000");
  // Channels below 16 need a leading zero to keep the length fixed: 10, 1, 16 and 171 give 0a, 01,
  // 10 and ab, in the order red, green, blue, alpha.
  EXPECT_EQ(colour_value_text({10, 1, 16, 171}), "#0a0110ab");
}

TEST_F(Tree, InfoReadoutJoinsTheTenTexts) {
  // The texts arrive already formatted and are joined as they stand, so "10.5" and "-4" appear
  // unchanged. Their order is size, position, the four colour channels, then the pointer position.
  const InfoReadout readout{"120", "80", "10.5", "-4", "255", "128", "0", "100", "33", "44"};
  EXPECT_EQ(info_readout_label(readout),
            "W 120, H 80, X 10.5, Y -4; R 255, G 128, B 0, A 100; pointer X 33, Y 44");
  const ui::Response r = widget("info");
  widget_info_info_panel(ctx, r, readout);
  EXPECT_EQ(node(r).role, Role::Group);
  // Compared with the same function's result, so the panel's name and the label cannot drift
  // apart.
  EXPECT_EQ(node(r).name, info_readout_label(readout));
}

TEST_F(Tree, NothingIsFormattedWhileTheTreeIsNotBuilt) {
  ctx.set_accessibility(false);
  // A new frame is needed because SetUp began the current one with the tree switched on.
  ctx.begin_frame(frame, ui::RawInput{}, 1.0f);
  const ui::Response r = widget("quiet");
  widget_info_recent_file_row(ctx, r, "walk", true);
  EXPECT_EQ(ctx.access().node(r.id), nullptr);
  EXPECT_TRUE(ctx.access().events().empty());
  // A name override without a node changes nothing and still hands the response back.
  EXPECT_EQ(&set_accessible_label_string(ctx, r, std::string("Width")), &r);

  // Events do not depend on the tree. An unclicked widget left none above, while a clicked one
  // must still report its label.
  ui::Response clicked = r;
  clicked.clicked = true;
  widget_info_recent_file_row(ctx, clicked, "walk", false);
  ASSERT_EQ(ctx.access().events().size(), 1u) << "a click reports its description";
  EXPECT_EQ(ctx.access().events()[0].info.label, "walk");
}

TEST_F(Tree, NameOverridesAndHoverTexts) {
  // An override replaces the description's name.
  const ui::Response field = widget("field");
  widget_info_button_text(ctx, field, "12");
  // The override comes after the description, since it replaces the name "12" that the description
  // has just written.
  EXPECT_EQ(set_accessible_label(ctx, field, "Width").id, field.id);
  EXPECT_EQ(node(field).name, "Width");

  // An icon button with an empty label takes its hover text as its name.
  const ui::Response icon = widget("icon");
  // The empty label leaves the node without a name, which is the gap the hover text then fills.
  // The second text must change neither the name nor the description.
  widget_info_enabled_button(ctx, icon, "", std::nullopt);
  hover_text_accessibility(ctx, icon.id, "Align left edges");
  hover_text_accessibility(ctx, icon.id, "A second text");
  EXPECT_EQ(node(icon).name, "Align left edges");
  EXPECT_EQ(node(icon).description, "Align left edges")
      << "the first hover text of the frame stays";

  // A labelled button keeps its name; a text label never takes one; a node named by another keeps
  // none.
  const ui::Response named = widget("named");
  widget_info_button_text(ctx, named, "Play");
  // The hover text becomes the description and leaves the existing name "Play" alone.
  hover_text_accessibility(ctx, named.id, "Play the timeline");
  EXPECT_EQ(node(named).name, "Play");
  EXPECT_EQ(node(named).description, "Play the timeline");

  const ui::Response label = widget("label");
  widget_info_text_label(ctx, label, "Document");
  hover_text_accessibility(ctx, label.id, "The document's settings");
  // A label has no name because its own text is its value. The hover text must not be mistaken for
  // a missing name here, so it goes to the description.
  EXPECT_EQ(node(label).name, std::nullopt);
  EXPECT_EQ(node(label).description, "The document's settings");

  const ui::Response by_caption = widget("by_caption");
  widget_info_button_text(ctx, by_caption, "");
  // Linked to its caption before the hover text arrives. The button has an empty label like the
  // icon above, but the link already names it, so the hover text must not become a name of its
  // own.
  set_labelled_by(ctx, by_caption, label.id);
  hover_text_accessibility(ctx, by_caption.id, "Frame rate");
  EXPECT_EQ(node(by_caption).name, std::nullopt);
  EXPECT_EQ(node(by_caption).labelled_by, std::vector<ui::Id>{label.id});
}

TEST_F(Tree, ToastIsALiveRegionWithItsBounds) {
  const ui::Id toast = ui::make_id("toast");
  // Creates the node first, because setting the toast's properties fills in an existing node and
  // does not add one.
  ctx.access().node_under(toast, ui::Id{});
  toast_accessibility_props(ctx, toast, ui::Live::Assertive, {{5, 6}, {105, 36}});
  const ui::AccessNode* n = ctx.access().node(toast);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->live, ui::Live::Assertive);
  // The bounds are the two corners and not a corner with a size: the toast is 100 wide and 30
  // high, yet the last two numbers are 105 and 36.
  EXPECT_EQ(n->bounds, (ui::BoundsD{5, 6, 105, 36}));
  // For an id without a node the call has to return without doing anything.
  toast_accessibility_props(ctx, ui::make_id("no such node"), ui::Live::Polite, {});
}

}  // namespace
}  // namespace kinu::app::widgets
